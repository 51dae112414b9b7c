#include "orbit_picture.h"

#include "orbit_animator/kick_schedule.h"
#include "orbit_animator/standard_map.h"

#include <cmath>
#include <memory>

namespace {

// Where GL puts a point of the view [0, TwoPi]^2 in a 500 x 500 window: the
// orthographic matrix and the viewport transform in single precision, then
// the pixel whose square holds the point. Points on a pixel edge may land
// one pixel off in a software rasteriser; the similarity tolerates that.
void rasterPoint(void* context, float x, float y)
{
    const float scale = float(2.0 / TwoPi);
    const float column = std::floor((scale * x - 1.0f) * 250.0f + 250.0f);
    const float rowUp = std::floor((scale * y - 1.0f) * 250.0f + 250.0f);
    if (column < 0 || column >= OrbitSide || rowUp < 0 || rowUp >= OrbitSide)
        return;
    static_cast<OrbitPicture*>(context)->set(
        std::size_t((OrbitSide - 1 - int(rowUp)) * OrbitSide + int(column)));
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

OrbitMatch matchOrbitField(const OrbitPicture& shot)
{
    std::unique_ptr<OrbitPicture> raster(new OrbitPicture);
    OrbitMatch match;
    double k = KickStart;
    for (int n = 0; n < 681; ++n, k = nextKick(k)) {
        rasterOrbitField(k, *raster);
        const double similarity =
            double((*raster & shot).count()) / double((*raster | shot).count());
        if (similarity > match.best) {
            match.second = match.best;
            match.best = similarity;
            match.kick = k;
        } else if (similarity > match.second) {
            match.second = similarity;
        }
    }
    return match;
}
