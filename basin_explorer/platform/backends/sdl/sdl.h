// What the files of the SDL backend share, for them alone: the state
// that sdl.cpp keeps (the window, the present path, the stage) and the calls
// of the X11, Wayland and framebuffer sides.
// Not for the layer, which sees backend.h, nor for the other backends.
//
//   sdl.cpp      SDL's start-up and driver choice, the window, the backend
//                calls
//   events.cpp   SDL's events turned into BackendEvents
//   x11.cpp      the X connection and window that SDL opened, presenting
//                through X: the visual's pixel format, the image shared with
//                the server, XPutImage in pieces; the connection's error
//                handlers
//   sdl_framebuffer.cpp  presenting through SDL's window framebuffer, at the
//                depths that X does not take
//   wayland.cpp  the look at a Wayland display before SDL starts, presenting
//                into shared memory (wayland_present.cpp), the pointer in pixels
//                (wayland_pointer.cpp), the end of a lost connection
#pragma once

#include "basin_explorer/platform/backend.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>

// How the window's pixels reach the screen, chosen once for each window by
// the driver that SDL started; sdl.cpp's table holds each path's calls.
enum PresentPath {
    NoPresentPath,
    PresentThroughX,        // X11 at depth 24 or 30: XShmPutImage or XPutImage
    PresentIntoFramebuffer, // X11 at other depths: SDL's window framebuffer
    PresentThroughWayland,  // Wayland: shared-memory buffers of our own
};

struct Sdl {
    bool started;
    bool onWayland; // SDL started its Wayland driver, else its X11 one
    // The display the driver opened, for messages: DISPLAY's value, or the
    // Wayland display's name.
    char displayName[160];
    PresentPath path;
    SDL_Window* window;
    Uint32 windowId;
    // Every path of presenting copies through it when it must; a window
    // presents one way only.
    std::uint32_t stage[StagePixels];
    // The arrow that stands for every predefined cursor of the layer.
    SDL_Cursor* arrow;
    // The client size last reported to the layer, in pixels.
    int clientWidth;
    int clientHeight;
    // An event that a resize reported before it is the next to go.
    BackendEvent pending;
    char failure[512];
};

extern Sdl sdl;

// ---- sdl.cpp ----------------------------------------------------------------

// Client pixels to one of SDL's window units: the output's scale on
// Wayland, else 1.
int pixelsPerPoint();

// ---- events.cpp -------------------------------------------------------------

// The BackendEvent that an SDL event of the window makes; false for one
// that makes none.
bool translateEvent(const SDL_Event& in, BackendEvent* event);

// ---- x11.cpp ----------------------------------------------------------------

// Before SDL starts: the handlers of X errors and of a lost connection.
void installXErrorHandlers();
// The X connection and window of SDL's window, once it is open.
void noteXWindow(void* display, unsigned long window);
// Whether SDL's window is an X window that this side knows.
bool xWindowKnown();
// For SDL's event filter: ends the program when another client destroys the
// window.
void endIfXWindowDestroyed(const SDL_SysWMmsg* message);
// Whether the window's X visual can show the layer's pixels exactly; if so,
// presents go through X from now on.
bool prepareXPath();
// A present of `area` of a width x height client area to the X window: in
// the shared image where there is one, else through the stage.
bool xPresentTarget(int width, int height, RECT area, PresentTarget* target);
void xPutBand(const RECT& band);
void xEndPresent();
// A shared image larger than width x height goes back to the system; the
// next present makes one of the size it needs.
void xGiveBack(int width, int height);
// The window's place and size and the pointer's place, asked of the X
// server; the window's depth, 0 when it cannot be had.
POINT xClientOrigin();
RECT xClientRect();
POINT xCursorPos();
int xWindowDepth();
// The X path's image and GC go, and the window with them: from here on its
// DestroyNotify and late errors are the program's own doing. The next
// window finds its own path.
void forgetXWindow();

// ---- sdl_framebuffer.cpp ----------------------------------------------------

// A present of `area` of a width x height client area into SDL's window
// framebuffer, straight or through the stage.
bool framebufferPresentTarget(int width, int height, RECT area, PresentTarget* target);
void framebufferPutBand(const RECT& band);
void framebufferEndPresent();
void forgetFramebuffer();

// ---- wayland.cpp ------------------------------------------------------------

// The Wayland display that SDL would open, for messages: WAYLAND_SOCKET=N
// where a socket is handed over, else WAYLAND_DISPLAY's name or the
// default's. `text` holds it where it is made.
const char* waylandDisplayName(char* text, std::size_t size);
// Before SDL starts: null when the Wayland display `name` (or the socket in
// WAYLAND_SOCKET) can be connected to and answers, and a display named
// offers a seat; else why not, written into `why`.
const char* refuseWaylandDisplay(const char* name, char* why, std::size_t size);
// SDL's wl_display and the window's wl_surface, once the window is open.
void noteWaylandWindow(void* display, void* surface);
// Ends the program with one line when the Wayland connection has failed.
void endIfWaylandLost();
// What presents need; null, or why the window cannot show pixels.
const char* prepareWaylandPath();
// A present of `area` of a width x height client area into a shared-memory
// buffer; the end of the present shows it.
bool waylandPresentTarget(int width, int height, RECT area, PresentTarget* target);
void waylandPutBand(const RECT& band);
void waylandEndPresent();
// The client area has width x height pixels and the program is idle.
void waylandGiveBack(int width, int height);
// The window was shown or hidden.
void showWaylandWindow(bool shown);
// A window event came: SDL's decorations may have been drawn anew.
void showWaylandDecorations();
// The pointer's place in client pixels, as exact as the compositor tells
// it; false where only SDL's whole units are known.
bool waylandPointerPos(POINT* pixel);
void forgetWaylandPath();
