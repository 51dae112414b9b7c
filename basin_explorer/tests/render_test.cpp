// The render pass through the headless backend's in-memory client area.
#include "basin_explorer/render.h"

#include "basin_explorer/platform/backends/headless/headless.h"
#include "basin_explorer/view.h"
#include "basin_explorer/worker_pool.h"
#include "picture.h"
#include "poll_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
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
            EXPECT_EQ(layerPixel(x, y), colourForCount(iterateNewton(startPointAt(mapping, x, y))));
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
            plain.push_back(layerPixel(x, y));
    const long plainWrites = layerSetPixelCalls();

    window = headlessWindow(width, height);
    renderView(window);
    long differences = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differences += layerPixel(x, y) != plain[std::size_t(y) * width + x];
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(layerSetPixelCalls(), plainWrites);
    EXPECT_EQ(layerOpenDeviceContexts(), 0);
}

// A worker that stalls on the first column it takes, until `released`, as
// a worker whose core another process takes does.
struct Stall {
    std::atomic<bool> armed;
    std::atomic<int> column; // -1 until a worker stalls
    std::atomic<bool> released;
    std::atomic<bool> gaveUp; // released by no one within the deadline
};

Stall stall;

void stallTheFirstColumn(int column)
{
    int none = -1;
    if (!stall.armed || !stall.column.compare_exchange_strong(none, column))
        return;
    stall.gaveUp = !pollUntil([] { return stall.released.load(); });
}

// Beyond 8K UHD: the layer maps the pixels of a client area this size, and
// the pass goes round its ring of column slots, as many as its columns'
// counts fit in the static storage. Every pixel, the last columns and rows
// included, holds what the plain kernel gives; the expected counts are
// computed on every core the test has. Also with a worker stalled on the
// first column it takes (at the start of the pass), released only once the
// pass has returned: the ring fills up behind it, the pass computes the
// stalled column itself into storage of its own, and the columns of the
// last slot, read after that, must still be their own.
TEST_F(RenderTest, AClientAreaBeyond8KGetsItsWholePicture)
{
    const int width = 8000;
    const int height = 4400;
    const int columns = width + 1;
    const int rows = height + 1;
    const FrameMapping mapping = mapFrame(currentView, width, height);
    std::vector<std::uint8_t> counts(std::size_t(columns) * rows);
    const int threads = std::max(1, int(std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = t; i < columns; i += threads)
                for (int j = 0; j < rows; ++j)
                    counts[std::size_t(i) * rows + j] =
                        std::uint8_t(iterateNewton(startPointAt(mapping, i, j)));
        });
    for (std::thread& worker : workers)
        worker.join();
    const long settled = long(std::count_if(counts.begin(), counts.end(), [](std::uint8_t c) {
        return c <= NewtonStepLimit;
    }));

    struct Case {
        const char* name;
        bool stalled;
    };
    const Case cases[] = {
        {"every worker running", false},
        {"a worker stalled on the first column it takes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stalled && workerCount() == 0)
            continue;
        HWND window = headlessWindow(width, height);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        ASSERT_EQ(client.right, width);
        ASSERT_EQ(client.bottom, height);
        stall.armed = c.stalled;
        stall.column = -1;
        stall.released = false;
        stall.gaveUp = false;
        setWorkerColumnHook(stallTheFirstColumn);
        renderView(window);
        const int stalledColumn = stall.column;
        stall.released = true;
        waitForWorkers();
        setWorkerColumnHook(nullptr);
        stall.armed = false;
        if (c.stalled) {
            ASSERT_GE(stalledColumn, 0) << "no worker took a column";
            EXPECT_FALSE(stall.gaveUp) << "the pass waited for the stalled worker";
        }
        EXPECT_EQ(layerSetPixelCalls(), settled);
        long differences = 0;
        int firstX = -1;
        int firstY = -1;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y) {
                const int count = counts[std::size_t(x) * rows + y];
                const COLORREF expected = count <= NewtonStepLimit ? colourForCount(count) : 0;
                if (layerPixel(x, y) != expected && differences++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        EXPECT_EQ(differences, 0) << "first at (" << firstX << ", " << firstY
                                  << "); the stalled column " << stalledColumn;
        EXPECT_EQ(layerOpenDeviceContexts(), 0);
    }
}

} // namespace
