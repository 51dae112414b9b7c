// The pictures of the two programs' icons, each drawn at 32 x 32 by the
// program's own arithmetic and reduced to the 16-colour standard palette.
// No file handling here (icon_files.h) and no platform code.
#pragma once

#include "icon_files.h"

// The basins of z^3 - 1 in the view basin_explorer starts with.
void drawBasinIcon(IconImage& image);
