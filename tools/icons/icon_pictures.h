// The pictures of the two programs' icons, each drawn at the size asked for
// by the program's own arithmetic and reduced to the 16-colour standard
// palette. No file handling here (icon_files.h) and no platform code.
#pragma once

#include "icon_files.h"

// The basins of z^3 - 1 in the view basin_explorer starts with, as the
// program paints them into a client area of `size` x `size`.
void drawBasinIcon(IconImage& image, int size);

// The kick of the standard-map icon: just below the break-up of the last
// invariant circle (about 0.9716), so islands and the chaotic sea show side
// by side.
constexpr double OrbitIconKick = 0.97;

// The orbit field of orbit_animator at OrbitIconKick over its [0, TwoPi]
// square view at `size` x `size`, each pixel in the colour of the orbit that
// visits it most (the earliest orbit of a tie).
void drawOrbitIcon(IconImage& image, int size);
