// The view that a click makes, computed as the window shell computes it, for
// the tests that click a window: the shell's estimate of the client
// rectangle and the cursor, both in screen coordinates, then the zoom.
// Arithmetic only: no window.
#pragma once

#include "basin_explorer/view.h"

struct ScreenRect {
    int left;
    int top;
    int right;
    int bottom;
};

// What the shell takes for the client area of a window with this outer
// rectangle: the outer one less its fixed margins (4 left and right, 19 on
// top and 6 at the bottom), whatever the real frame is.
ScreenRect estimatedClientRect(ScreenRect outer);

// The view that a click at screen point (x, y) makes of `view` in a window
// whose estimated client rectangle is `client`; zoom is zoomIn or zoomOut.
// currentView is left as it was.
ViewState clickedView(ViewState view, ScreenRect client, int x, int y, void (*zoom)());
