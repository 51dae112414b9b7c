// The seam inside the Win32-like layer. A backend puts the one window on a
// screen (or keeps it in memory), turns what the window system reports into
// BackendEvents and shows the client area's pixels; the layer does all the
// rest (classes, the queue, default processing, device contexts). Exactly one
// backend is linked into a program, chosen by CMake. This header is not for
// the window shell: it sees only win32.h.
#pragma once

#include "win32.h"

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

// Rows of pixels on their way to the screen, where a backend cannot write
// into the screen's own memory, go this many pixels at a time: 1 MiB.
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

// The next event of the window system; with wait, blocks until there is one.
// Returns false when none is there.
bool backendNextEvent(BackendEvent* event, bool wait);

// Shows the client area, width x height pixels, on the screen. `changed`
// (inside the client area, never empty) is what changed since the last
// present; the backend fetches it, or more, with layerCopyPixels.
void backendPresent(int width, int height, RECT changed);

#ifdef _WIN32
// On Windows, where USER32 keeps the window and the backend does nothing but
// present: the window whose client area the next presents go to, told each
// time a device context of it is opened.
void backendPresentInto(HWND window);
#endif

// ---- Offered by the layer to backends and their test controls -----------

// Everything back to the state at process start: no class, no window, an
// empty queue, every counter 0.
void layerReset();
// The window, or null when there is none.
HWND currentWindow();
// A pixel layout for layerCopyPixels: 32 bits a pixel, each 8-bit channel at
// its shift, and `fill` set in every pixel (an opaque alpha, say).
// COLORREF's own 0x00BBGGRR is {0, 8, 16, 0}; X11's and SDL's usual
// 0x00RRGGBB is {16, 8, 0, 0}; a canvas's RGBA bytes are {0, 8, 16, 0xFF000000}.
struct LayerPixelFormat {
    int redShift;
    int greenShift;
    int blueShift;
    std::uint32_t fill;
};
constexpr LayerPixelFormat ColorrefPixels = {0, 8, 16, 0};

// The client area's pixels in `area`, row by row from its top, into rows
// `pitch` bytes apart (a multiple of 4) starting at the area's top-left
// pixel. The part of `area` outside the client area is left as it was.
void layerCopyPixels(const RECT& area, void* rows, int pitch, LayerPixelFormat format);
// The pixel at (x, y) of the client area as it is in memory, for tests;
// CLR_INVALID outside the client area.
COLORREF layerPixel(int x, int y);
// Every SetPixel call, inside the client area or not.
long layerSetPixelCalls();
// During a render pass what changed is shown at most once per interval (a
// frame of a 60 Hz screen unless set); 0 shows it every few thousand pixels.
void layerSetPresentInterval(long nanoseconds);
int layerOpenDeviceContexts();
int layerLiveBrushes();
// True while DefWindowProcA runs: a message delivered meanwhile comes from
// default processing.
bool layerInDefaultProcessing();

// Called, with the context given with it, before every delivery of a message
// to a window procedure; posted is true for a message that the loop took from
// the queue and dispatched, false for one sent directly.
typedef void (*LayerSpy)(void* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         bool posted);
void layerSetSpy(LayerSpy spy, void* context);
