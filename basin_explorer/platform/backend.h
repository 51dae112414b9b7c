// The seam inside the Win32-like layer. A backend puts the one window on a
// screen (or keeps it in memory), turns what the window system reports into
// BackendEvents and shows the client area's pixels; the layer does all the
// rest (classes, the queue, default processing, device contexts). Exactly one
// backend is linked into a program, chosen by CMake. This header is not for
// the window shell: it sees only win32.h.
#pragma once

#include "win32.h"

// The largest client area the layer holds in memory (8K UHD); a window system
// that reports a larger one is clipped to it.
constexpr int MaxClientWidth = 7680;
constexpr int MaxClientHeight = 4320;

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

// Puts the client area's pixels (0x00BBGGRR, rows of width pixels, top row
// first) on the screen.
void backendPresent(const COLORREF* pixels, int width, int height);

// ---- Offered by the layer to backends and their test controls -----------

// Everything back to the state at process start: no class, no window, an
// empty queue, every counter 0.
void layerReset();
HWND layerWindow();
// The client area's pixels, rows of the client width.
const COLORREF* layerPixels();
// Every SetPixel call, inside the client area or not.
long layerSetPixelCalls();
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
