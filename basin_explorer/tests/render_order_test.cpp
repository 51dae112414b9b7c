// The fast render pass against the plain one, call for call: this test
// links the pass against a recording device context of its own (GetDC,
// GetClientRect, SetPixel, ReleaseDC), so it sees every SetPixel in order
// and which thread made it. Each case's expected calls come from a plain
// loop here over iterateNewton and colourForCount, sample by sample.
#include "basin_explorer/render.h"

#include "basin_explorer/view.h"

#include <gtest/gtest.h>

#include <limits>
#include <pthread.h>
#include <vector>

namespace {

struct PixelCall {
    int x;
    int y;
    COLORREF colour;
    bool operator==(const PixelCall& other) const
    {
        return x == other.x && y == other.y && colour == other.colour;
    }
};

struct Recorder {
    int clientWidth;
    int clientHeight;
    pthread_t passThread;
    std::vector<PixelCall> calls;
    int getDC;
    int releaseDC;
    long callsAfterRelease;
    long callsFromOtherThreads;
};

Recorder recorder;

HWND recordingWindow()
{
    return reinterpret_cast<HWND>(&recorder);
}

HDC recordingContext()
{
    return reinterpret_cast<HDC>(&recorder.calls);
}

} // namespace

HDC GetDC(HWND window)
{
    ++recorder.getDC;
    return window == recordingWindow() ? recordingContext() : nullptr;
}

int ReleaseDC(HWND, HDC)
{
    ++recorder.releaseDC;
    return 1;
}

BOOL GetClientRect(HWND, LPRECT rect)
{
    *rect = {0, 0, recorder.clientWidth, recorder.clientHeight};
    return TRUE;
}

COLORREF SetPixel(HDC context, int x, int y, COLORREF colour)
{
    if (context != recordingContext() || recorder.releaseDC > 0)
        ++recorder.callsAfterRelease;
    if (!pthread_equal(pthread_self(), recorder.passThread))
        ++recorder.callsFromOtherThreads;
    recorder.calls.push_back({x, y, colour});
    return colour;
}

namespace {

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// What the pass must write: every settled sample of the (width + 1) x
// (height + 1) grid, column by column, each column top to bottom.
std::vector<PixelCall> expectedCalls(ViewState view, int width, int height)
{
    std::vector<PixelCall> calls;
    const FrameMapping mapping = mapFrame(view, width, height);
    for (int i = 0; i <= width; ++i)
        for (int j = 0; j <= height; ++j) {
            const int count = iterateNewton(startPointAt(mapping, i, j));
            if (count <= NewtonStepLimit)
                calls.push_back({i, j, colourForCount(count)});
        }
    return calls;
}

void recordPass(ViewState view, int width, int height, bool fastest, NewtonIsa isa, bool onWorkers)
{
    recorder.clientWidth = width;
    recorder.clientHeight = height;
    recorder.passThread = pthread_self();
    recorder.calls.clear();
    recorder.getDC = 0;
    recorder.releaseDC = 0;
    recorder.callsAfterRelease = 0;
    recorder.callsFromOtherThreads = 0;
    currentView = view;
    if (fastest)
        renderView(recordingWindow());
    else
        renderViewUsing(recordingWindow(), isa, onWorkers);
    EXPECT_EQ(recorder.getDC, 1);
    EXPECT_EQ(recorder.releaseDC, 1);
    EXPECT_EQ(recorder.callsAfterRelease, 0);
    EXPECT_EQ(recorder.callsFromOtherThreads, 0);
}

struct Pass {
    const char* name;
    bool fastest; // renderView itself
    NewtonIsa isa;
    bool onWorkers;
};

const Pass passes[] = {
    {"renderView", true, NewtonIsaPlain, false},
    {"plain, one thread", false, NewtonIsaPlain, false},
    {"plain kernel on the workers", false, NewtonIsaPlain, true},
    {"SSE2, one thread", false, NewtonIsaSse2, false},
    {"SSE2 on the workers", false, NewtonIsaSse2, true},
    {"AVX2, one thread", false, NewtonIsaAvx2, false},
    {"AVX2 on the workers", false, NewtonIsaAvx2, true},
};

void expectEveryPassWrites(ViewState view, int width, int height)
{
    const std::vector<PixelCall> expected = expectedCalls(view, width, height);
    for (const Pass& pass : passes) {
        if (!newtonIsaSupported(pass.isa))
            continue;
        SCOPED_TRACE(pass.name);
        recordPass(view, width, height, pass.fastest, pass.isa, pass.onWorkers);
        ASSERT_EQ(recorder.calls.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(recorder.calls[k], expected[k])
                << "call " << k << ": (" << recorder.calls[k].x << ", " << recorder.calls[k].y
                << ") " << recorder.calls[k].colour << ", expected (" << expected[k].x << ", "
                << expected[k].y << ") " << expected[k].colour;
    }
}

struct Case {
    const char* name;
    ViewState view;
    int width;
    int height;
};

TEST(FastPass, WritesWhatThePlainPassWritesInItsOrder)
{
    const ViewState initial = {0.0f, 0.0f, 1.0f};
    const Case cases[] = {
        {"initial view, 1920 x 1080", initial, 1920, 1080},
        {"initial view, 640 x 480", initial, 640, 480},
        {"initial view, 293 x 275", initial, 293, 275},
        {"initial view, 2 x 2", initial, 2, 2},
        {"initial view, 1 x 1", initial, 1, 1},
        {"one column", initial, 1, 300},
        {"one row", initial, 300, 1},
        {"0 x 0: one NaN sample", initial, 0, 0},
        {"zero width", initial, 0, 40},
        {"zero height", initial, 40, 0},
        {"negative width: no samples", initial, -1, 40},
        {"half-width 1e-6 on the basins' boundary", {-0.4f, 0.3f, 1e-6f}, 320, 200},
        {"half-width 1e-30 beside 0", {0.0f, 0.0f, 1e-30f}, 64, 48},
        {"half-width 1e-30 away from 0", {0.3f, -0.2f, 1e-30f}, 64, 48},
        {"half-width 1e30", {0.0f, 0.0f, 1e30f}, 200, 150},
        {"NaN centre", {NaN, 0.0f, 1.0f}, 50, 40},
        {"NaN half-width", {0.0f, 0.0f, NaN}, 50, 40},
        {"infinite centre", {0.0f, -Inf, 1.0f}, 50, 40},
        {"infinite half-width", {0.0f, 0.0f, Inf}, 50, 40},
        {"wider than the stored counts", {0.0f, 0.0f, 1.0f}, MaxPassWidth + 1, 1},
        {"taller than the stored counts", {0.0f, 0.0f, 1.0f}, 2, MaxPassHeight + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectEveryPassWrites(c.view, c.width, c.height);
    }
}

TEST(FastPass, PassesBackToBackEachSeeTheirOwnView)
{
    // Views that alternate, so stale counts or a stale mapping would show.
    const ViewState views[] = {{0.0f, 0.0f, 1.0f}, {0.6f, -0.3f, 0.01f}, {-1.0f, 1.0f, 3.0f}};
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const ViewState view = views[round % 3];
        const int width = 97 + round % 5;
        const int height = 61 + round % 7;
        recordPass(view, width, height, true, NewtonIsaPlain, false);
        ASSERT_EQ(recorder.calls, expectedCalls(view, width, height));
    }
}

} // namespace
