// The orbit field as the window shows it, and the kick a picture shows.
#include "orbit_animator/tests/orbit_picture.h"

#include "orbit_animator/kick_schedule.h"
#include "orbit_animator/standard_map.h"

#include <X11/Xutil.h>

#include <cmath>

bool grabOrbitPicture(Display* display, Window window, OrbitPicture& white, int& others)
{
    XImage* image = XGetImage(display, window, 0, 0, OrbitSide, OrbitSide, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    white.reset();
    others = 0;
    for (int row = 0; row < OrbitSide; ++row)
        for (int column = 0; column < OrbitSide; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row) & 0xFFFFFF;
            if (pixel == 0xFFFFFF)
                white.set(size_t(row * OrbitSide + column));
            else if (pixel != 0)
                ++others;
        }
    XDestroyImage(image);
    return true;
}

namespace {

void rasterPoint(void* context, float x, float y)
{
    const float scale = float(2.0 / TwoPi);
    const float half = OrbitSide / 2;
    const float column = std::floor((scale * x - 1.0f) * half + half);
    const float rowUp = std::floor((scale * y - 1.0f) * half + half);
    if (column < 0 || column >= OrbitSide || rowUp < 0 || rowUp >= OrbitSide)
        return;
    static_cast<OrbitPicture*>(context)->set(
        size_t((OrbitSide - 1 - int(rowUp)) * OrbitSide + int(column)));
}

} // namespace

void rasterOrbitField(double k, OrbitPicture& raster)
{
    const double saved = kick;
    raster.reset();
    kick = k;
    drawOrbitField(rasterPoint, &raster);
    kick = saved;
}

std::vector<OrbitPicture> rasterSweep()
{
    std::vector<OrbitPicture> sweep(681);
    double k = KickStart;
    for (OrbitPicture& raster : sweep) {
        rasterOrbitField(k, raster);
        k = nextKick(k);
    }
    return sweep;
}

ScheduleMatch matchSchedule(const std::vector<OrbitPicture>& sweep, const OrbitPicture& shot)
{
    ScheduleMatch match;
    double k = KickStart;
    for (size_t n = 0; n < sweep.size(); ++n, k = nextKick(k)) {
        const double similarity =
            double((sweep[n] & shot).count()) / double((sweep[n] | shot).count());
        if (similarity > match.best) {
            match.second = match.best;
            match.best = similarity;
            match.index = int(n);
            match.kick = k;
        } else if (similarity > match.second) {
            match.second = similarity;
        }
    }
    return match;
}
