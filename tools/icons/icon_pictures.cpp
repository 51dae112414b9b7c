// Icon pictures from basin_core and orbit_core: the same kernels the
// programs run, sampled at icon resolution.
#include "icon_pictures.h"

#include "basin_explorer/newton.h"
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

// Visits of every orbit to every icon pixel, filled by the point sink.
struct OrbitVisits {
    long points;
    int visits[IconSize][IconSize][OrbitCount];
};

OrbitVisits orbitVisits;

// The view's orientation: angle to the right, momentum upwards. Momentum is
// never reduced, so points outside the square are dropped.
void countVisit(void*, float x, float y)
{
    const int orbit = int(orbitVisits.points++ / StepsPerOrbit);
    const double column = std::floor(double(x) / TwoPi * IconSize);
    const double row = std::floor((1.0 - double(y) / TwoPi) * IconSize);
    if (column < 0 || column >= IconSize || row < 0 || row >= IconSize)
        return;
    ++orbitVisits.visits[int(row)][int(column)][orbit];
}

} // namespace

void drawBasinIcon(IconImage& image)
{
    usePalette(image, StandardPalette);
    // currentView has not been touched yet: it is the program's initial view.
    const FrameMapping mapping = mapFrame(currentView, IconSize, IconSize);
    for (int y = 0; y < IconSize; ++y) {
        for (int x = 0; x < IconSize; ++x) {
            const int count = iterateNewton(startPointAt(mapping, x, y));
            const COLORREF colour = count <= NewtonStepLimit ? colourForCount(count) : 0;
            image.index[y][x] = std::uint8_t(nearestPaletteIndex(rgbOf(colour), image.palette));
        }
    }
}

void drawOrbitIcon(IconImage& image)
{
    usePalette(image, StandardPalette);
    // The rainbow of the standard palette's bright colours: red, yellow,
    // lime, aqua, blue, fuchsia, by the seed's place in its family.
    const std::uint8_t rainbow[] = {9, 11, 10, 14, 12, 13};
    const int rainbowSize = int(sizeof rainbow);

    orbitVisits = {};
    const double savedKick = kick;
    kick = OrbitIconKick;
    drawOrbitField(countVisit, nullptr);
    kick = savedKick;

    for (int y = 0; y < IconSize; ++y) {
        for (int x = 0; x < IconSize; ++x) {
            int best = -1;
            int bestVisits = 0;
            for (int orbit = 0; orbit < OrbitCount; ++orbit) {
                if (orbitVisits.visits[y][x][orbit] > bestVisits) {
                    best = orbit;
                    bestVisits = orbitVisits.visits[y][x][orbit];
                }
            }
            image.index[y][x] =
                best < 0 ? 0
                         : rainbow[(best % OrbitsPerFamily) * rainbowSize / OrbitsPerFamily];
        }
    }
}
