// The window tests' view of orbit_animator's picture: a 500 x 500 window's
// white pixels read through X, the orbit field rastered the way GL places
// its points, and the kick of the schedule whose field a picture is. Test
// support, shared by every test that watches the real program.
#pragma once

// GoogleTest before this header: Xlib's macros (None, Bool) break its own.
#include <X11/Xlib.h>

#include <bitset>
#include <vector>

constexpr int OrbitSide = 500;
typedef std::bitset<OrbitSide * OrbitSide> OrbitPicture;

// The window's white pixels, rows from the top; `others` counts the pixels
// that are neither white nor black. False when the window cannot be read.
bool grabOrbitPicture(Display* display, Window window, OrbitPicture& white, int& others);

// The field at `k` as GL draws it into the 500 x 500 view of [0, TwoPi]^2:
// the orthographic matrix and the viewport transform in single precision,
// then the pixel whose square holds the point. Points on a pixel's edge may
// land one pixel off in the rasteriser; the matching tolerates that.
void rasterOrbitField(double k, OrbitPicture& raster);

struct ScheduleMatch {
    int index = -1;    // of the kick in one sweep, 0 for KickStart
    double kick = 0;
    double best = 0;   // Jaccard similarity of the white pixels
    double second = 0; // the best similarity to any other kick
};

// The fields at the 681 kicks of one sweep, rastered once.
std::vector<OrbitPicture> rasterSweep();
ScheduleMatch matchSchedule(const std::vector<OrbitPicture>& sweep, const OrbitPicture& shot);
