// The expected picture of a render pass.
#include "picture.h"

std::vector<COLORREF> expectedPicture(ViewState view, int width, int height)
{
    std::vector<COLORREF> picture(std::size_t(width) * height, 0);
    const FrameMapping mapping = mapFrame(view, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int count = iterateNewton(startPointAt(mapping, x, y));
            if (count <= NewtonStepLimit)
                picture[std::size_t(y) * width + x] = colourForCount(count);
        }
    }
    return picture;
}
