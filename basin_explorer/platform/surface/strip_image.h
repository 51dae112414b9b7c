// The strip image: the client area's pixels in memory, in their layout of
// strips, and their copy out to a screen. It keeps the memory (address
// space from the system for the largest client area, its pages used as the
// image grows, and given back beyond what the image needs when asked), the
// columns that a fill of the whole image left in one colour (not in memory
// at all until something writes there), the layout before a resize until
// its pixels are needed (moved in place then, or wiped by a fill of the
// whole image), and the copy of an area into rows of any 32-bit pixel
// format. It knows no device contexts,
// no clip and no screen: the surface (surface.cpp) decides what is written
// where and when it is shown.
//
// The pixels are 0x00BBGGRR values in strips of StripWidth columns: strip
// after strip, each strip row after row, StripWidth pixels to a row (half a
// cache line). A render pass writes column after column, each from the top:
// in this order its writes walk down one strip, two rows to a line, and the
// strip (about a processor's first-level cache at 1080 rows) is still at
// hand for its next columns, where rows of the client width would take a new
// line (and at 4K a new page) for every pixel. Eight columns measured faster
// than four (whose rows copy slowly) and sixteen (whose strip no longer fits
// that cache). Rows go out only when the screen is given what changed: a
// strip row is one short copy.
#pragma once

#include "basin_explorer/platform/backend.h"
#include "basin_explorer/platform/rects.h"

#include <cstddef>

// Pixel (x, y) is StripWidth * y after the top of its column.
constexpr int StripWidth = 8;

int imageWidth();
int imageHeight();
// An image of this size (clamped to MaxClientWidth x MaxClientHeight),
// every pixel black; 0 x 0 when the system has no memory for it.
void imageOpen(int width, int height);
// The new size, keeping the pixels that stay inside (the new part black),
// moved once something reads or writes them. False, with the size as it
// was, when the system has no memory for it.
bool imageResize(int width, int height);
// 0 x 0; the memory stays mapped for the next image.
void imageClose();
// The memory beyond what the image's size needs goes back to the system
// (the earlier layout moved first, if it was still pending); the pixels
// stay as they are.
void imageGiveBack();
// `area`, inside the image, in one colour.
void imageFill(const RECT& area, COLORREF colour);
// The top pixel of column x (inside the image), ready to be written: the
// column's pixels lie StripWidth apart, and stay where they are until the
// image is resized, filled or closed.
COLORREF* imageColumn(int x);
// The pixel at (x, y), inside the image.
COLORREF imagePixel(int x, int y);
// `area`'s pixels (inside the image) in `format`, row by row from its top,
// into rows `pitch` bytes apart starting at `rows`.
void imageCopy(const RECT& area, void* rows, int pitch, const PixelFormat& format);

// ---- For tests ----------------------------------------------------------------

// The pixel memory in use: written or committed since it was last given
// back, in whole 2 MiB pages.
std::size_t imageHeldBytes();
// Closes the image and unmaps its memory; from then on address space of at
// most `bytes` for each new mapping (0: the largest client area's), as a
// system that grants no more gives it: a resize beyond it maps new memory
// and moves the pixels there.
void imageLimitReservation(std::size_t bytes);
