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
// A present is two calls: waylandShmTarget gives the place that the
// present is written into, a buffer's own memory, and once it is written
// waylandShmPut shows it. Part of the SDL backend's Wayland side, which
// calls it; it knows no SDL.
#pragma once

#include "basin_explorer/platform/backend.h"

struct wl_display;
struct wl_surface;

// Binds what presents need on SDL's connection, under the window's surface
// `window`; null on success, else why the window cannot show pixels.
const char* waylandShmOpen(wl_display* display, wl_surface* window);
// Everything goes; the next window opens again.
void waylandShmClose();
// The window was shown or hidden: a hidden window's surface has no buffer,
// and one is attached to it again only once it is shown.
void waylandShmShown(bool shown);
// Where a present of `area` of a width x height client area goes, `scale`
// pixels to each of the compositor's units: all rows at once, into a
// buffer that holds what was shown last outside the target's area. That
// area is `area`, or all of the client area where the buffer holds nothing
// of this size yet. False when no buffer can be had.
bool waylandShmTarget(int width, int height, int scale, const RECT& area, PresentTarget* target);
// Shows the target's area, written since waylandShmTarget.
void waylandShmPut();
// Commits the window's surface again, with the buffer it has, where the
// picture shown last has width x height pixels (a new size waits for its
// present): libdecor draws SDL's decorations into synchronised subsurfaces
// of it, whose new state shows only at its next commit.
void waylandShmCommitWindow(int width, int height);
// The client area has width x height pixels and the program is idle: the
// memory of buffers of larger sizes goes back to the system (the picture
// shown moves into a buffer of this size).
void waylandShmGiveBack(int width, int height);
// Why a flush of this unit's found the connection gone (EPIPE where the
// compositor has closed it), else 0. libwayland-client makes only a failed
// read the display's error.
int waylandShmLost();
