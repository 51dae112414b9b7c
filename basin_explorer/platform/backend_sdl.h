// What the two files of the SDL backend share, for them alone: the state
// that backend_sdl.cpp keeps (the window, its X11 connection, the window
// surface last drawn into, the stage) and the calls of the X11 side. Not for
// the layer, which sees backend.h, nor for the other backends.
//
//   backend_sdl.cpp      SDL's start-up and driver choice, the window, events
//                        and their translation, the backend calls
//   backend_sdl_x11.cpp  presenting through X: the visual's pixel format, the
//                        image shared with the server, XPutImage in pieces;
//                        the X connection's error handlers
#pragma once

#include "backend.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdint>


// What presents into SDL's window surface keep; the X path keeps its own.
struct SurfacePresenter {
    // The window surface last drawn into: a new one (after a resize) shows
    // nothing yet, so the whole client area goes into it.
    SDL_Surface* surface;
    int surfaceWidth;
    int surfaceHeight;
    // A surface over `stage`, for window surfaces whose pixels are not
    // 32 bits of 8-bit channels (15- and 16-bit screens): SDL converts.
    SDL_Surface* staged;
};

struct Sdl {
    bool started;
    SDL_Window* window;
    Uint32 windowId;
    SurfacePresenter presenter;
    // Either way of presenting copies through it when it must; a window
    // presents one way only.
    std::uint32_t stage[StagePixels];
    // The arrow that stands for every predefined cursor of the layer.
    SDL_Cursor* arrow;
    // The X11 connection and window, when SDL runs on X11.
    Display* display;
    ::Window xWindow;
    // The client size last reported to the layer.
    int clientWidth;
    int clientHeight;
    char failure[512];
};

extern Sdl sdl;

// ---- backend_sdl_x11.cpp ----------------------------------------------------

// Before SDL starts: the handlers of X errors and of a lost connection.
void installXErrorHandlers();
// SDL's event filter: ends the program when another client destroys the window.
int watchForDestroyedWindow(void*, SDL_Event* event);
// Whether the window's X visual can show the layer's pixels exactly; if so,
// presents go through X from now on.
bool prepareXPath();
bool presentsThroughX();
// `area` of a width x height client area to the X window.
void putThroughX(int width, int height, RECT area);
// The X path's image and GC go; the next window finds its own path.
void forgetXPath();
