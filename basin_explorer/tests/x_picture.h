// The X window tests' view of basin_explorer's picture: poll the screen where
// a window is until it shows the expected picture of a view, and the view
// that a real click at a screen point makes. Reads the screen only; starting
// the server and the program is tools/testing/x_session.h's. Not in
// basin_test_support: the sanitizer unit tests link that, and Xlib with it
// has no place there.
#pragma once

#include "basin_explorer/tests/clicked_view.h"
#include "basin_explorer/tests/picture.h"
#include "basin_explorer/view.h"
#include "tools/testing/x_session.h"

#include <string>

struct PictureWait {
    // Pixels that differed in the last read of the window: 0 once it showed
    // the picture, -1 when it was never read at the expected size.
    long differing = -1;
    long pixels = 0; // of the expected picture
    // The first differing pixel of the last read, row by row.
    int firstX = -1;
    int firstY = -1;
    COLORREF firstSeen = 0;
    COLORREF firstExpected = 0;
};

// Polls until `window` is width x height and the screen where it lies shows
// the picture of `view`, or until the timeout; what the last read found.
PictureWait waitForPicture(Display* display, Window window, ViewState view, int width,
                           int height, double timeoutSeconds);
// "" when the picture was shown; otherwise what differed, on one line.
std::string describe(const PictureWait& wait);

// The view that a click at screen point (x, y) makes of `view`, as the
// program computes it from its window rectangle less the fixed margins: on
// the SDL backend under X that is the client area `area` itself.
ViewState clickedView(ViewState view, const Geometry& area, int x, int y, void (*zoom)());
