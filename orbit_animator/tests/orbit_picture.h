// The orbit field as a 500 x 500 window shows it, and the search for the
// kick of the schedule whose field a screenshot shows. Shared by the tests
// of the X window and of the browser canvas; nothing here reads a screen.
#pragma once

#include <bitset>
#include <cstddef>

constexpr int OrbitSide = 500;
// The white pixels, row by row from the top.
typedef std::bitset<OrbitSide * OrbitSide> OrbitPicture;

// The pixels that the orbit field at this kick lights.
void rasterOrbitField(double kick, OrbitPicture& picture);

struct OrbitMatch {
    double kick = 0;
    double best = 0;   // Jaccard similarity of the shot and the best raster
    double second = 0; // and of the next best
};

// The kick of one sweep of the schedule whose raster is most like the shot.
OrbitMatch matchOrbitField(const OrbitPicture& shot);
