// The picture that one render pass of a view leaves in a freshly erased
// client area, computed from the kernel and the view arithmetic alone, and
// the checks of the headless backend's client area against it. Nothing here
// reads a real window: the X tests take their own screenshots.
#pragma once

#include "basin_explorer/view.h"

#include <vector>

// Row by row, width pixels to a row: the band colour of each settled sample,
// black (0) for the others.
std::vector<COLORREF> expectedPicture(ViewState view, int width, int height);
// Samples of the (width + 1) x (height + 1) grid that settle: the SetPixel
// calls of one full render pass, the clipped last column and row included.
long settledSamples(ViewState view, int width, int height);

// Every pixel of the headless client area against `expected` (row by row,
// width pixels to a row); a failure names the caption and the first pixel
// that differs.
void expectPixels(const std::vector<COLORREF>& expected, int width, const char* caption);
// The headless top window's client area is width x height and holds the
// picture of `view`.
void expectPicture(ViewState view, int width, int height, const char* caption);
