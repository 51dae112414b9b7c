// The seam inside the Win32-like layer. A backend puts the one window on a
// screen (or keeps it in memory), turns what the window system reports into
// BackendEvents and shows the client area's pixels; the layer does all the
// rest (classes, the queue, default processing, device contexts). Exactly one
// backend is linked into a program, chosen by CMake. This header holds what
// a backend provides and the types it needs for that (with the layer's types
// alone: types.h, or <windows.h> on Windows), nothing else: a backend is a
// driver, called by the layer, and calls nothing of it. Not for the window
// shell, which sees only win32.h, nor for tests, which read the layer
// through probes.h.
#pragma once

// <windows.h> on Windows, types.h elsewhere (cmake/CompileFlags.cmake).
#include LAYER_TYPES_HEADER

#include <cstdint>

// The largest client area the layer takes, X11's largest window; its pixel
// memory is mapped as the client area grows. A window system that reports
// a larger one is clipped to it.
constexpr int MaxClientWidth = 32767;
constexpr int MaxClientHeight = 32767;

// The fixed frame that the layer reckons around every client area, whatever
// the window system draws: its widths in pixels on each side, the caption
// counted in the top.
struct FrameWidths {
    int left;
    int top;
    int right;
    int bottom;
};
constexpr FrameWidths WindowFrame = {4, 19, 4, 6};

// A backend that cannot have the pixels written into the screen's own memory
// stages them, this many pixels at a time (1 MiB): its band of rows.
constexpr int StagePixels = 256 * 1024;

enum BackendEventKind {
    BackendNoEvent,
    BackendButtonDown,
    BackendButtonUp,
    BackendPointerMoved,
    BackendKeyDown,
    BackendKeyUp,
    BackendResized,        // the client area now has width x height pixels
    BackendExposed,        // part of the window was uncovered: show the pixels again
    BackendCloseRequested, // the desktop asks the window to close
    BackendQuitRequested,  // someone outside the program asks it to quit with exitCode
};

enum BackendButton { BackendLeft, BackendMiddle, BackendRight };

struct BackendEvent {
    BackendEventKind kind;
    int button;  // BackendButton, for button events
    int x;       // pointer position in client coordinates, for pointer events
    int y;
    int key;     // virtual-key code, for key events
    bool repeat; // the key was already down
    int width;   // new client size, for BackendResized
    int height;
    int exitCode; // for BackendQuitRequested
};

// ---- Provided by each backend -------------------------------------------

// Opens the window, hidden. The client size is asked for in *clientWidth and
// *clientHeight and comes back as the window system gave it. With
// placeByDesktop the desktop chooses the place, otherwise the client area's
// top-left corner goes to (x, y) on the screen. Returns null on success, or
// a one-line description of why no window could be had.
const char* backendOpenWindow(const char* className, const char* title, bool placeByDesktop,
                              int x, int y, int* clientWidth, int* clientHeight);
void backendShowWindow(bool shown);
void backendCloseWindow();

// Screen coordinates, read at the moment of the call.
POINT backendClientOrigin();
POINT backendCursorPos();
// The client area on the screen: its origin and its size read together, at
// the moment of the call. The size may be ahead of the last BackendResized
// that the layer has taken; the two always belong to one moment.
RECT backendClientRect();

// The next event of the window system, waiting for one up to waitMs
// milliseconds (0: not at all; BackendWaitForever: until there is one).
// Returns false when none came. A wait for a while takes no processor time
// meanwhile.
constexpr int BackendWaitForever = -1;
bool backendNextEvent(BackendEvent* event, int waitMs);

// The client area has width x height pixels and the program has been idle
// since its size last changed: memory that the backend kept for larger
// sizes goes back to the system.
void backendGiveBack(int width, int height);

// ---- Presenting ---------------------------------------------------------
//
// The surface decides what goes to the screen and when. It asks the backend
// where to write (backendPresentTarget), writes the pixels there itself in
// the format asked for, a band of target.bandRows rows at a time from
// target.rows, hands each band over (backendPutBand), and ends the present
// (backendEndPresent). The backend calls nothing of the layer.

// A pixel layout: 32 bits a pixel, each channel `bits` wide (8 to 16) at its
// shift, and `fill` set in every pixel (an opaque alpha, say). A channel of
// more than 8 bits is widened by repeating its high bits below it, so that 0
// and 255 stay black and full. COLORREF's own 0x00BBGGRR is ColorrefPixels;
// X11's and SDL's usual 0x00RRGGBB is {16, 8, 0, 0, 8, 8, 8}; a canvas's RGBA
// bytes are {0, 8, 16, 0xFF000000, 8, 8, 8}.
struct PixelFormat {
    int redShift;
    int greenShift;
    int blueShift;
    std::uint32_t fill;
    int redBits;
    int greenBits;
    int blueBits;
};
constexpr PixelFormat ColorrefPixels = {0, 8, 16, 0, 8, 8, 8};

// Where one present goes.
struct PresentTarget {
    // What is written: the changed area asked for, or more (all of a buffer
    // that holds nothing yet), clipped to what the screen holds. Never
    // larger than the client area.
    RECT area;
    // Where area's top-left pixel goes, and the bytes from one row to the
    // next (a multiple of 4); null when nothing need be written (the
    // backend only counts presents).
    void* rows;
    int pitch;
    PixelFormat format;
    // Rows written at a time: each band of area, this many rows from its
    // top (the last one the rest), is written from `rows` again and put
    // before the next. At least area's height where the rows are the
    // screen's own memory.
    int bandRows;
};

// The target of a backend that cannot write into the screen's own memory:
// rows of area's width in `stage` (StagePixels pixels), as many whole rows
// at a time as it holds. False where area is empty or one of its rows is
// wider than the stage.
inline bool stagedTarget(const RECT& area, std::uint32_t* stage, PixelFormat format,
                         PresentTarget* target)
{
    const int width = area.right - area.left;
    if (width <= 0 || width > StagePixels)
        return false;
    target->area = area;
    target->rows = stage;
    target->pitch = width * 4;
    target->format = format;
    target->bandRows = StagePixels / width;
    return true;
}

// Whether the first present at a new size costs the window system buffers
// of that size, far more than another present: the surface then makes it at
// a render pass's first look, while the workers compute the columns ahead.
// Where it costs no more (a canvas, whose own thread is the pass's slower
// side), the pass's presents come as they fall due.
extern const bool BackendNewSizeCostsBuffers;

// Whether a device context given back presents what changed at once. On
// Windows, where USER32 keeps the window and the layer learns of no message
// handled, the release is the layer's last word before the thread may wait:
// it presents there. Elsewhere a release presents when a frame is due, and
// the wait presents the rest.
extern const bool BackendPresentsAtRelease;

// The place for a present of `changed` (inside the client area of width x
// height pixels, never empty). False when nothing can be shown now (no
// window, a row wider than the backend's stage).
bool backendPresentTarget(int width, int height, RECT changed, PresentTarget* target);
// `band` (a part of target.area, band.top - area.top a multiple of
// bandRows) is written at target.rows: show it.
void backendPutBand(const RECT& band);
// The last band of the present is put.
void backendEndPresent();

// Windows' backend alone, where USER32 keeps the window and the backend
// does nothing but present: the window whose client area the next presents
// go to, told each time a device context of it is opened.
void backendPresentInto(HWND window);
