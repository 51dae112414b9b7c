// A 500 x 500 orbit_animator window's picture read through X, for the tests
// that watch the real program on an X server (natively or under Wine).
#pragma once

#include "orbit_picture.h"

// GoogleTest before this header: Xlib's macros (None, Bool) break its own.
#include <X11/Xlib.h>

#include <vector>

// The `width` x `height` pixels at (x, y) of `drawable`, row by row: 1
// white, 0 black, 2 any other colour. Empty when they cannot be read.
std::vector<unsigned char> orbitShades(Display* display, Drawable drawable, int x, int y, int width,
                                       int height);

// The white pixels of the first 500 x 500 shades; `others` counts those
// that are neither white nor black.
OrbitPicture orbitPictureOf(const std::vector<unsigned char>& shades, int& others);

// The window's white pixels, rows from the top; `others` counts the pixels
// that are neither white nor black. False when the window cannot be read.
bool grabOrbitPicture(Display* display, Window window, OrbitPicture& white, int& others);
