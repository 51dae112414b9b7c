// Icon pictures from basin_core (and orbit_core): the same kernels the
// programs run, sampled once per icon pixel.
#include "icon_pictures.h"

#include "basin_explorer/newton.h"
#include "basin_explorer/view.h"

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
