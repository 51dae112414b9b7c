// Icon pictures from basin_core and orbit_core: the same kernels the
// programs run, sampled at icon resolution.
#include "icon_pictures.h"

#include "basin_explorer/newton/newton.h"
#include "basin_explorer/view.h"
#include "orbit_animator/standard_map.h"

#include <cmath>

namespace {

Rgb rgbOf(COLORREF colour)
{
    return {std::uint8_t(colour & 0xFF), std::uint8_t((colour >> 8) & 0xFF),
            std::uint8_t((colour >> 16) & 0xFF)};
}

void usePalette(IconImage& image, const Rgb* palette)
{
    for (int k = 0; k < IconColours; ++k)
        image.palette[k] = palette[k];
}

constexpr int OrbitCount = 2 * OrbitsPerFamily;
static_assert(OrbitCount <= 127, "an orbit's number is kept in a signed byte");

// The orbit that visits each pixel most, found one orbit at a time: the
// field emits every orbit's points together, so the visits of the orbit
// under way are folded into the best so far when its successor begins.
struct OrbitVisits {
    int size;
    long points;
    int orbit;                                     // the orbit under way
    int current[MaxIconSize][MaxIconSize];         // its visits to each pixel
    int best[MaxIconSize][MaxIconSize];            // most visits by an earlier orbit
    std::int8_t bestOrbit[MaxIconSize][MaxIconSize]; // that orbit, or -1 for none
};

OrbitVisits orbitVisits;

// Strictly more visits replace the best, so the earliest orbit wins a tie.
void foldOrbitUnderWay()
{
    OrbitVisits& v = orbitVisits;
    for (int y = 0; y < v.size; ++y) {
        for (int x = 0; x < v.size; ++x) {
            if (v.current[y][x] > v.best[y][x]) {
                v.best[y][x] = v.current[y][x];
                v.bestOrbit[y][x] = std::int8_t(v.orbit);
            }
            v.current[y][x] = 0;
        }
    }
}

// The view's orientation: angle to the right, momentum upwards. Momentum is
// never reduced, so points outside the square are dropped.
void countVisit(void*, float x, float y)
{
    OrbitVisits& v = orbitVisits;
    const int orbit = int(v.points++ / StepsPerOrbit);
    if (orbit != v.orbit) {
        foldOrbitUnderWay();
        v.orbit = orbit;
    }
    const double column = std::floor(double(x) / TwoPi * v.size);
    const double row = std::floor((1.0 - double(y) / TwoPi) * v.size);
    if (column < 0 || column >= v.size || row < 0 || row >= v.size)
        return;
    ++v.current[int(row)][int(column)];
}

} // namespace

void drawBasinIcon(IconImage& image, int size)
{
    image.size = size;
    usePalette(image, StandardPalette);
    // currentView has not been touched yet: it is the program's initial view.
    const FrameMapping mapping = mapFrame(currentView, size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int count = iterateNewton(startPointAt(mapping, x, y));
            const COLORREF colour = count <= NewtonStepLimit ? colourForCount(count) : 0;
            image.index[y][x] = std::uint8_t(nearestPaletteIndex(rgbOf(colour), image.palette));
        }
    }
}

void drawOrbitIcon(IconImage& image, int size)
{
    image.size = size;
    usePalette(image, StandardPalette);
    // The rainbow of the standard palette's bright colours: red, yellow,
    // lime, aqua, blue, fuchsia, by the seed's place in its family.
    const std::uint8_t rainbow[] = {9, 11, 10, 14, 12, 13};
    const int rainbowSize = int(sizeof rainbow);

    OrbitVisits& v = orbitVisits;
    v.size = size;
    v.points = 0;
    v.orbit = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            v.current[y][x] = 0;
            v.best[y][x] = 0;
            v.bestOrbit[y][x] = -1;
        }
    }
    const double savedKick = kick;
    kick = OrbitIconKick;
    drawOrbitField(countVisit, nullptr);
    kick = savedKick;
    foldOrbitUnderWay();

    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int best = v.bestOrbit[y][x];
            image.index[y][x] =
                best < 0 ? 0
                         : rainbow[(best % OrbitsPerFamily) * rainbowSize / OrbitsPerFamily];
        }
    }
}
