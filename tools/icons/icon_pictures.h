// The pictures of the two programs' icons, each drawn at 32 x 32 by the
// program's own arithmetic and reduced to the 16-colour standard palette.
// No file handling here (icon_files.h) and no platform code.
#pragma once

#include "icon_files.h"

// The basins of z^3 - 1 in the view basin_explorer starts with.
void drawBasinIcon(IconImage& image);

// The kick of the standard-map icon: just below the break-up of the last
// invariant circle (about 0.9716), so islands and the chaotic sea show side
// by side.
constexpr double OrbitIconKick = 0.97;

// The orbit field of orbit_animator at OrbitIconKick over its [0, TwoPi]
// square view, each pixel in the colour of the orbit that visits it most.
void drawOrbitIcon(IconImage& image);
