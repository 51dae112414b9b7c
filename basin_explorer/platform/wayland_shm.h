// The client area's pixels to a Wayland compositor in shared memory
// (wl_shm), as the compositor's software clients show theirs, on a window
// that SDL keeps: its connection, its xdg_toplevel, its events and its
// decorations. The pixels go to a surface of this unit's own, a subsurface
// that covers the window's surface exactly: SDL 2.26 adds damage of its
// whole surface after every frame of the compositor's, and a compositor
// repaints what is damaged and not covered by an opaque surface above it,
// so on SDL's surface every present would repaint the whole window. The
// window's surface keeps an unchanging black buffer of the client area's
// size, which maps the window and takes the pointer: this unit's surface
// takes no input.
//
// A present is two calls: waylandShmRows gives the rows that `area` of the
// client area goes into, and once they are written waylandShmPut shows that
// area. Not a backend: it knows no layer and no SDL; the SDL backend's
// Wayland side calls it.
#pragma once

#include "backend.h"

#include <cstdint>

struct wl_display;
struct wl_surface;

// Where `area` of the client area goes: its top-left pixel at `first`, each
// row `pitch` bytes after the one above, every row of `area` at once, in
// `format`.
struct WaylandShmRows {
    char* first;
    int pitch;
    LayerPixelFormat format;
};

// Binds what presents need on SDL's connection, under the window's surface
// `window`; null on success, else why the window cannot show pixels.
const char* waylandShmOpen(wl_display* display, wl_surface* window);
// Everything goes; the next window opens again.
void waylandShmClose();
// The window was shown or hidden: a hidden window's surface has no buffer,
// and one is attached to it again only once it is shown.
void waylandShmShown(bool shown);
// The rows for `area` of a width x height client area, `scale` pixels to
// each of the compositor's units. Outside `area` the rows hold what was
// shown last, at this size. False when no buffer can be had.
bool waylandShmRows(int width, int height, int scale, const RECT& area, WaylandShmRows* rows);
// Shows `area` of the rows that waylandShmRows gave, written since.
void waylandShmPut(const RECT& area);
