// The X window tests' view of basin_explorer's picture: poll the screen where
// a window is until it shows the expected picture of a view, and the view
// that a real click at a screen point makes. Reads the screen only; starting
// the server and the program is tools/testing/x_session.h's. Not in
// basin_test_support: the sanitizer unit tests link that, and Xlib with it
// has no place there.
#pragma once

#include "basin_explorer/tests/clicked_view.h"
#include "basin_explorer/tests/picture.h"
#include "basin_explorer/view.h"
#include "tools/testing/x_session.h"

#include <string>
#include <vector>

struct PictureWait {
    // Pixels that differed in the last read of the window: 0 once it showed
    // the picture, -1 when it was never read at the expected size.
    long differing = -1;
    long pixels = 0; // of the expected picture
    // The first differing pixel of the last read, row by row.
    int firstX = -1;
    int firstY = -1;
    COLORREF firstSeen = 0;
    COLORREF firstExpected = 0;
};

// Polls until `window` is width x height and the screen where it lies shows
// the picture of `view`, or until the timeout; what the last read found.
// The screen's pixels mean what the window's visual and colour map make of
// them, as a user sees them while the window has the colour map installed;
// the picture is held at the precision of that visual (the top 5 or 6 bits
// of a channel at depth 16, 8 at depth 24 and 30).
PictureWait waitForPicture(Display* display, Window window, ViewState view, int width,
                           int height, double timeoutSeconds);
// The same for a fixed area of the screen in the root window's colours (a
// nested compositor's output shows its windows there).
PictureWait waitForPictureIn(Display* display, const Geometry& area, ViewState view,
                             double timeoutSeconds);

// The colours a user sees in `area` of the screen (0x00BBGGRR, the top 8
// bits of each channel) through `window`'s visual and colour map, or the
// root window's for window 0. False when the area lies (partly) off the
// screen.
bool shownPixels(Display* display, Window window, const Geometry& area,
                 std::vector<COLORREF>& shown);
// Pixels of `area` on the screen whose channels, at the full depth of
// `window`'s visual (10 bits at depth 30), are not those of `picture`
// (0x00BBGGRR, 8 bits a channel) widened as the program widens them: the 8
// bits on top and their high bits repeated below, so that 0 and 255 are
// black and full and the top 8 bits give the colour back. -1 where the
// area cannot be read; `first` is the index of the first that differs.
long differingAtFullDepth(Display* display, Window window, const Geometry& area,
                          const std::vector<COLORREF>& picture, long* first);
// `picture` as exactly as `window`'s visual can show it: each channel cut
// to the visual's bits (at depth 16 the pass's colours are truncated).
std::vector<COLORREF> asShownBy(Display* display, Window window, std::vector<COLORREF> picture);
// "" when the picture was shown; otherwise what differed, on one line.
std::string describe(const PictureWait& wait);

// The clicks the window tests make, one of each button, at pixels of the
// client area that lie inside the 292 x 275 client area of the start.
struct ClientClick {
    const char* name;
    int x; // in the client area
    int y;
    const char* button; // xdotool's number of the button
    void (*zoom)();
};
const ClientClick ClientClicks[] = {
    {"left click zooms in", 100, 50, "1", zoomIn},
    {"right click zooms out", 200, 180, "3", zoomOut},
};

// The view that a click at screen point (x, y) makes of `view`, as the
// program computes it from its window rectangle less the fixed margins: on
// the SDL backend under X that is the client area `area` itself.
ViewState clickedView(ViewState view, const Geometry& area, int x, int y, void (*zoom)());
