// The expected picture of a render pass, and the checks of the headless
// client area against it.
#include "picture.h"

#include "basin_explorer/platform/backends/headless/headless.h"

#include <gtest/gtest.h>

#include <string>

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

long settledSamples(ViewState view, int width, int height)
{
    const FrameMapping mapping = mapFrame(view, width, height);
    long settled = 0;
    for (int i = 0; i <= width; ++i)
        for (int j = 0; j <= height; ++j)
            settled += iterateNewton(startPointAt(mapping, i, j)) <= NewtonStepLimit;
    return settled;
}

void expectPixels(const std::vector<COLORREF>& expected, int width, const char* caption)
{
    long wrong = 0;
    std::string first;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const int x = int(k % width);
        const int y = int(k / width);
        if (layerPixel(x, y) != expected[k] && wrong++ == 0)
            first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    EXPECT_EQ(wrong, 0) << caption << ": pixels differ, " << first;
}

void expectPicture(ViewState view, int width, int height, const char* caption)
{
    RECT client;
    ASSERT_TRUE(GetClientRect(layerWindow(), &client)) << caption;
    ASSERT_EQ(client.right, width) << caption;
    ASSERT_EQ(client.bottom, height) << caption;
    expectPixels(expectedPicture(view, width, height), width, caption);
}
