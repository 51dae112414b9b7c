// A 500 x 500 orbit_animator window's picture read through X, for the tests
// that watch the real program on an X server (natively or under Wine).
#pragma once

#include "orbit_picture.h"

// GoogleTest before this header: Xlib's macros (None, Bool) break its own.
#include <X11/Xlib.h>

// The window's white pixels, rows from the top; `others` counts the pixels
// that are neither white nor black. False when the window cannot be read.
bool grabOrbitPicture(Display* display, Window window, OrbitPicture& white, int& others);
