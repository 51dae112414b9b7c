// The render pass through the headless backend's in-memory client area.
#include "basin_explorer/render.h"

#include "basin_explorer/platform/headless.h"
#include "basin_explorer/view.h"
#include "picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { currentView = InitialView; }
};

TEST_F(RenderTest, InitialViewPictureAt292By275)
{
    HWND window = headlessWindow(292, 275);
    renderView(window);
    expectPixels(expectedPicture(currentView, 292, 275), 292, "initial view at 292 x 275");
    // One write per settled sample, the clipped last column and row included.
    EXPECT_EQ(layerSetPixelCalls(), settledSamples(currentView, 292, 275));
    EXPECT_EQ(layerOpenDeviceContexts(), 0);
}

TEST_F(RenderTest, GridHasOneMoreColumnAndRowThanTheClientArea)
{
    struct Case {
        const char* name;
        int width;
        int height;
        long writes; // settled samples of the (width + 1) x (height + 1) grid
    };
    // Zero widths give NaN start points, which settle after one step.
    const Case cases[] = {
        {"0 x 0: one NaN sample", 0, 0, 1},
        {"0 x 5: one column of NaN samples", 0, 5, 6},
        {"2 x 2: nine samples", 2, 2, -1},
        {"7 x 0: one row along the centre line", 7, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = headlessWindow(c.width, c.height);
        renderView(window);
        const long writes =
            c.writes >= 0 ? c.writes : settledSamples(currentView, c.width, c.height);
        EXPECT_EQ(layerSetPixelCalls(), writes);
        EXPECT_EQ(layerOpenDeviceContexts(), 0);
    }
}

TEST_F(RenderTest, TwoByTwoChangesOnlyItsFourPixels)
{
    currentView = {0.5f, 0.25f, 0.75f};
    HWND window = headlessWindow(2, 2);
    renderView(window);
    const FrameMapping mapping = mapFrame(currentView, 2, 2);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(headlessPixel(x, y), colourForCount(iterateNewton(startPointAt(mapping, x, y))));
}

TEST_F(RenderTest, UnsettledSamplesWriteNothing)
{
    // A view of only unsettled start points, close to 0 on the negative axis.
    currentView = {-0x1.0p-16f, 0.0f, 0x1.0p-20f};
    HWND window = headlessWindow(4, 4);
    renderView(window);
    EXPECT_EQ(layerSetPixelCalls(), settledSamples(currentView, 4, 4));
    EXPECT_EQ(layerSetPixelCalls(), 0);
}

TEST_F(RenderTest, FastPassPaintsWhatThePlainPassPaints)
{
    // A view with every band and unsettled samples, at an odd size.
    currentView = {-0.3f, 0.2f, 0.8f};
    const int width = 401;
    const int height = 303;
    HWND window = headlessWindow(width, height);
    renderViewUsing(window, NewtonIsaPlain, false);
    std::vector<COLORREF> plain;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plain.push_back(headlessPixel(x, y));
    const long plainWrites = layerSetPixelCalls();

    window = headlessWindow(width, height);
    renderView(window);
    long differences = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differences += headlessPixel(x, y) != plain[std::size_t(y) * width + x];
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(layerSetPixelCalls(), plainWrites);
    EXPECT_EQ(layerOpenDeviceContexts(), 0);
}

} // namespace
