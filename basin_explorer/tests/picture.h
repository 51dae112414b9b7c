// The picture that one render pass of a view leaves in a freshly erased
// client area, computed from the kernel and the view arithmetic alone.
#pragma once

#include "basin_explorer/view.h"

#include <vector>

// The view the program starts with: centred on the origin, half-width 1.
constexpr ViewState InitialView = {0.0f, 0.0f, 1.0f};

// Row by row, width pixels to a row: the band colour of each settled sample,
// black (0) for the others.
std::vector<COLORREF> expectedPicture(ViewState view, int width, int height);
