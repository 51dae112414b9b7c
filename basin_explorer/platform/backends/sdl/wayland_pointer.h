// Where the pointer is over a window that SDL keeps on Wayland, in the
// client area's own pixels: the compositor sends its place in fixed-point
// numbers of its units (wl_fixed_t, 1/256 of a unit), which at an output
// scale above 1 fall between whole units, and SDL 2.26 rounds them to whole
// units; a pointer of this unit's own on the seat keeps them as they came.
// Not a backend: it knows no layer and no SDL; the SDL backend's Wayland
// side calls it, and falls back on SDL's whole units where it has nothing.
#pragma once

struct wl_display;
struct wl_surface;

// Binds a pointer of its own on the first seat of SDL's connection, for the
// window's surface `window`; false where the compositor offers none.
bool waylandPointerOpen(wl_display* display, wl_surface* window);
void waylandPointerClose();
// The pixel that the pointer is at, `scale` pixels to each of the
// compositor's units, as the compositor last told it; false while the
// pointer is not over the window's surface.
bool waylandPointerPixel(int scale, int* x, int* y);
// The pixel, `scale` pixels to a unit, that holds the place `units` (in
// wl_fixed_t) along one axis. A place reached in whole pixels comes as the
// nearest 1/256 of a unit, which may lie just before its pixel: it counts
// as that pixel, for any scale below 256.
int waylandPixelAt(int units, int scale);
