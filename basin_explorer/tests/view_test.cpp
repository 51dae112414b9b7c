// The view: its frame mapping and the click arithmetic.
#include "basin_explorer/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float Inf = std::numeric_limits<float>::infinity();

// currentView as the process found it, read before any test writes it:
// view.cpp initialises it as a constant, before this file's dynamic
// initialisation runs.
const ViewState startingView = currentView;

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { currentView = InitialView; }
};

// The program starts centred on the origin with half-width 1: the picture
// spans -1 to 1 across.
TEST_F(ViewTest, InitialView)
{
    EXPECT_EQ(startingView.centreX, 0.0f);
    EXPECT_EQ(startingView.centreY, 0.0f);
    EXPECT_EQ(startingView.halfWidth, 1.0f);
    EXPECT_EQ(InitialView.centreX, startingView.centreX);
    EXPECT_EQ(InitialView.centreY, startingView.centreY);
    EXPECT_EQ(InitialView.halfWidth, startingView.halfWidth);
}

TEST_F(ViewTest, MappingOf200By100)
{
    const FrameMapping mapping = mapFrame(currentView, 200, 100);
    EXPECT_EQ(mapping.left, -1.0f);
    EXPECT_EQ(mapping.top, 0.5f);
    EXPECT_EQ(mapping.step, 0.01f);

    const ComplexF topLeft = startPointAt(mapping, 0, 0);
    EXPECT_EQ(topLeft.re, -1.0f);
    EXPECT_EQ(topLeft.im, 0.5f);
    const ComplexF farCorner = startPointAt(mapping, 200, 100);
    EXPECT_FLOAT_EQ(farCorner.re, 1.0f);
    EXPECT_FLOAT_EQ(farCorner.im, -0.5f);
    // i x step + left rounded once: 200 x 0.01f - 1 lies below 1.
    EXPECT_EQ(farCorner.re, 0.99999994f);
}

TEST_F(ViewTest, SquareClientShowsTheSameSpanBothWays)
{
    const ViewState view = {0.25f, -0.5f, 0.125f};
    const FrameMapping mapping = mapFrame(view, 256, 256);
    EXPECT_EQ(mapping.left, 0.125f);
    EXPECT_EQ(mapping.top, -0.375f);
    EXPECT_EQ(startPointAt(mapping, 256, 256).re, 0.375f);
    EXPECT_EQ(startPointAt(mapping, 256, 256).im, -0.625f);
}

TEST_F(ViewTest, ZeroSizes)
{
    const FrameMapping noWidth = mapFrame(currentView, 0, 100);
    EXPECT_EQ(noWidth.step, Inf);
    EXPECT_EQ(noWidth.top, Inf);

    const FrameMapping nothing = mapFrame(currentView, 0, 0);
    EXPECT_EQ(nothing.step, Inf);
    EXPECT_TRUE(std::isnan(nothing.top));

    const FrameMapping noHeight = mapFrame({0.0f, 0.75f, 1.0f}, 100, 0);
    EXPECT_EQ(noHeight.top, 0.75f);
    EXPECT_EQ(noHeight.step, 0.02f);
}

TEST_F(ViewTest, ClickAtTheMiddleOnlyZooms)
{
    currentView = {0.25f, -0.5f, 0.5f};
    // Estimated rectangle 10..310 x 20..295; the middle is (160, 157.5).
    recentreOnClick(10, 310, 20, 295, 160, 157.5f);
    zoomIn();
    EXPECT_EQ(currentView.centreX, 0.25f);
    EXPECT_EQ(currentView.centreY, -0.5f);
    EXPECT_EQ(currentView.halfWidth, 0.25f);
}

TEST_F(ViewTest, ClickAtTheTopLeftCornerMovesToTheViewsCorner)
{
    const float left = 104, right = 395, top = 219, bottom = 493;
    recentreOnClick(left, right, top, bottom, left, top);
    const float a = float((double(bottom - top) + 1) / (double(right - left) + 1));
    EXPECT_EQ(currentView.centreX, -1.0f);
    EXPECT_EQ(currentView.centreY, a);
    EXPECT_EQ(currentView.halfWidth, 1.0f);
}

TEST_F(ViewTest, RecentreUsesTheHalfWidthBeforeTheZoom)
{
    // A quarter of the way across: the centre moves by half the old half-width.
    recentreOnClick(0, 400, 0, 399, 100, 199.5f);
    zoomOut();
    EXPECT_EQ(currentView.centreX, -0.5f);
    EXPECT_EQ(currentView.halfWidth, 2.0f);
}

TEST_F(ViewTest, ZoomInThenOutRestoresTheHalfWidth)
{
    for (float halfWidth : {1.0f, 3.0e-7f, 123.456f, 1.0e30f}) {
        currentView.halfWidth = halfWidth;
        zoomIn();
        zoomOut();
        EXPECT_EQ(currentView.halfWidth, halfWidth);
    }
}

TEST_F(ViewTest, RepeatedZoomsUnderflowAndOverflowWithoutBounds)
{
    for (int k = 0; k < 160; ++k)
        zoomIn();
    EXPECT_EQ(currentView.halfWidth, 0.0f);
    currentView.halfWidth = 1.0f;
    for (int k = 0; k < 140; ++k)
        zoomOut();
    EXPECT_EQ(currentView.halfWidth, Inf);
}

TEST_F(ViewTest, RectangleWithoutAreaIsRecognised)
{
    EXPECT_TRUE(clickRectangleHasArea(4, 296, 19, 294));
    EXPECT_FALSE(clickRectangleHasArea(4, 4, 19, 294));
    EXPECT_FALSE(clickRectangleHasArea(4, 296, 19, 19));
}

} // namespace
