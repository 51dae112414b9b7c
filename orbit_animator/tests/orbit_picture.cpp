#include "orbit_picture.h"

#include "orbit_animator/kick_schedule.h"
#include "orbit_animator/standard_map.h"

#include <cmath>
#include <memory>

namespace {

constexpr int SweepLength = 681;

void rasterPoint(void* context, float x, float y)
{
    const float scale = float(2.0 / TwoPi);
    const float half = OrbitSide / 2;
    const float column = std::floor((scale * x - 1.0f) * half + half);
    const float rowUp = std::floor((scale * y - 1.0f) * half + half);
    if (column < 0 || column >= OrbitSide || rowUp < 0 || rowUp >= OrbitSide)
        return;
    static_cast<OrbitPicture*>(context)->set(
        std::size_t((OrbitSide - 1 - int(rowUp)) * OrbitSide + int(column)));
}

double similarity(const OrbitPicture& raster, const OrbitPicture& shot)
{
    return double((raster & shot).count()) / double((raster | shot).count());
}

void consider(OrbitMatch& match, int index, double k, double score)
{
    if (score > match.best) {
        match.second = match.best;
        match.best = score;
        match.index = index;
        match.kick = k;
    } else if (score > match.second) {
        match.second = score;
    }
}

} // namespace

void rasterOrbitField(double k, OrbitPicture& picture)
{
    picture.reset();
    const double saved = kick;
    kick = k;
    drawOrbitField(rasterPoint, &picture);
    kick = saved;
}

std::vector<OrbitPicture> rasterSweep()
{
    std::vector<OrbitPicture> sweep(SweepLength);
    double k = KickStart;
    for (OrbitPicture& raster : sweep) {
        rasterOrbitField(k, raster);
        k = nextKick(k);
    }
    return sweep;
}

OrbitMatch matchOrbitField(const std::vector<OrbitPicture>& sweep, const OrbitPicture& shot)
{
    OrbitMatch match;
    double k = KickStart;
    for (int n = 0; n < int(sweep.size()); ++n, k = nextKick(k))
        consider(match, n, k, similarity(sweep[std::size_t(n)], shot));
    return match;
}

OrbitMatch matchOrbitField(const OrbitPicture& shot)
{
    std::unique_ptr<OrbitPicture> raster(new OrbitPicture);
    OrbitMatch match;
    double k = KickStart;
    for (int n = 0; n < SweepLength; ++n, k = nextKick(k)) {
        rasterOrbitField(k, *raster);
        consider(match, n, k, similarity(*raster, shot));
    }
    return match;
}
