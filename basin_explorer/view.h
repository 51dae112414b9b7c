// The view of the complex plane that the client area shows, its per-pass
// mapping from sample to start point, and the arithmetic of a click. Pure
// arithmetic on single-precision values: no platform header.
#pragma once

#include "newton/newton.h"

struct ViewState {
    float centreX;
    float centreY;
    float halfWidth;
};

// The view the program starts with: centred on the origin, half-width 1.
constexpr ViewState InitialView = {0.0f, 0.0f, 1.0f};

// Written only by recentreOnClick, zoomIn and zoomOut; InitialView at
// process start.
extern ViewState currentView;

struct FrameMapping {
    float left;
    float top;
    float step;
};

FrameMapping mapFrame(ViewState view, int width, int height);
ComplexF startPointAt(FrameMapping mapping, int i, int j);

// Edges of the estimated client rectangle, then the cursor; screen pixels.
void recentreOnClick(float left, float right, float top, float bottom, float cursorX,
                     float cursorY);
void zoomIn();
void zoomOut();

// A rectangle without width or height would make the re-centred view NaN for
// the rest of the run; such a click is ignored whole.
bool clickRectangleHasArea(float left, float right, float top, float bottom);
