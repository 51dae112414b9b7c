// The orbit field as a 500 x 500 window shows it, and the search for the
// kick of the schedule whose field a screenshot shows. Shared by the tests
// of the X window, of the Wine window and of the browser canvas; nothing here
// reads a screen (orbit_x_picture.h does, for the X tests).
#pragma once

#include <bitset>
#include <cstddef>
#include <vector>

constexpr int OrbitSide = 500;
// The white pixels, row by row from the top.
typedef std::bitset<OrbitSide * OrbitSide> OrbitPicture;

// The pixels that the orbit field at this kick lights: the orthographic
// matrix and the viewport transform in single precision, then the pixel
// whose square holds the point. Points on a pixel's edge may land one pixel
// off in a rasteriser; the matching tolerates that.
void rasterOrbitField(double kick, OrbitPicture& picture);

struct OrbitMatch {
    int index = -1;    // of the kick in one sweep, 0 for KickStart
    double kick = 0;
    double best = 0;   // Jaccard similarity of the shot and the best raster
    double second = 0; // and of the next best
};

// The fields at the 681 kicks of one sweep, rastered once, for tests that
// match several shots.
std::vector<OrbitPicture> rasterSweep();
OrbitMatch matchOrbitField(const std::vector<OrbitPicture>& sweep, const OrbitPicture& shot);
// The same search for one shot, rastering each kick as it goes.
OrbitMatch matchOrbitField(const OrbitPicture& shot);
