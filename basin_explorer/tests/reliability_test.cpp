// basin_explorer under storms and at the limits of its arithmetic, on the
// headless backend: WinMain runs for real while the test queues hundreds of
// clicks or size changes in one go, as a user does while a render pass holds
// the program, drives the half-width to zero and to infinity, and shrinks
// the client area to nothing. Nothing may be merged, lost, reordered, crash
// or hang; the view must be the arithmetic of the input in order, the
// picture that of the final view and size.
#include "basin_explorer/platform/headless.h"
#include "basin_explorer/view.h"
#include "clicked_view.h"
#include "headless_run.h"
#include "message_log.h"
#include "picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Client areas small enough that hundreds of render passes stay quick under
// the sanitizers; the storm itself is queued during the first, full-size pass.
constexpr int StormWidth = 64;
constexpr int StormHeight = 48;

struct Click {
    BackendButton button;
    POINT pressedAt; // client point of the press, carried in lParam
    POINT handledAt; // client point of the cursor when the click is handled
};

// What the test plays, and what it sees. Plain statics: the recorder and the
// idle function are plain function pointers.
struct Script {
    void (*duringFirstRender)(); // queues a storm while the first pass runs
    std::vector<void (*)()> idleSteps; // one per wait of the program, in order
    const std::vector<Click>* clicks;
    size_t clicksHandled;
    bool firstRenderSeen;
    std::vector<ViewState> renderedViews; // currentView at each render request
    std::vector<long> pixelCallsBefore;   // SetPixel calls before each render
    long pixelCallsAtEnd;
};

Script script;

bool isButtonDown(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
}

// Keeps in the log only what the storm tests hold against their tables:
// clicks, frame recalculations and the requests. The paint messages and the
// platform's own erases that come between are the layer's business.
void record(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool posted)
{
    const bool request = posted && (message == WM_ERASEBKGND || message == WM_TCARD);
    const bool click = posted && (isButtonDown(message) || message == WM_LBUTTONUP ||
                                  message == WM_RBUTTONUP);
    if (request || click || message == WM_NCCALCSIZE)
        logMessage(window, message, wParam, lParam, posted);
    if (posted && isButtonDown(message) && script.clicks &&
        script.clicksHandled < script.clicks->size()) {
        // The cursor moves on while the click waits: it is read when handled.
        const POINT at = (*script.clicks)[script.clicksHandled++].handledAt;
        headlessWarpPointer(at.x, at.y);
    }
    if (posted && message == WM_TCARD) {
        script.renderedViews.push_back(currentView);
        script.pixelCallsBefore.push_back(headlessSetPixelCalls());
        if (!script.firstRenderSeen && script.duringFirstRender)
            script.duringFirstRender();
        script.firstRenderSeen = true;
    }
}

void onIdle(int idleCount)
{
    script.pixelCallsAtEnd = headlessSetPixelCalls();
    if (size_t(idleCount) < script.idleSteps.size())
        script.idleSteps[size_t(idleCount)]();
    else
        headlessQuit(RunEnded);
}

int runProgram()
{
    return ::runProgram(onIdle, record);
}

void resetScript()
{
    script = Script();
}

void queueClicks(const std::vector<Click>& clicks, size_t first, size_t count)
{
    for (size_t k = first; k < first + count && k < clicks.size(); ++k) {
        headlessPress(clicks[k].button, clicks[k].pressedAt.x, clicks[k].pressedAt.y);
        headlessRelease(clicks[k].button, clicks[k].pressedAt.x, clicks[k].pressedAt.y);
    }
}

// The view that clicks [first, first + count) make of `view`, in the window
// as it is now: the estimated rectangle is the outer one less the fixed
// margins, which on this layer is the client rectangle itself.
ViewState clickedView(ViewState view, const std::vector<Click>& clicks, size_t first,
                      size_t count)
{
    RECT outer;
    GetWindowRect(headlessTopWindow(), &outer);
    const ScreenRect client =
        estimatedClientRect({int(outer.left), int(outer.top), int(outer.right), int(outer.bottom)});
    for (size_t k = first; k < first + count; ++k)
        view = ::clickedView(view, client, client.left + clicks[k].handledAt.x,
                           client.top + clicks[k].handledAt.y,
                           clicks[k].button == BackendLeft ? zoomIn : zoomOut);
    return view;
}

// Bit for bit, so that infinities and NaNs compare as the arithmetic made them.
void expectSameView(ViewState actual, ViewState expected, const char* caption)
{
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
        << caption << ": view (" << actual.centreX << ", " << actual.centreY << ", "
        << actual.halfWidth << "), expected (" << expected.centreX << ", " << expected.centreY
        << ", " << expected.halfWidth << ")";
}

// The render passes from `first` on, each held to a full pass of the view it
// was asked for.
void expectFullPasses(size_t first, int width, int height, const char* caption)
{
    const size_t passes = script.renderedViews.size();
    for (size_t k = first; k < passes; ++k) {
        const long after = k + 1 < passes ? script.pixelCallsBefore[k + 1] : script.pixelCallsAtEnd;
        const long writes = after - script.pixelCallsBefore[k];
        if (writes != settledSamples(script.renderedViews[k], width, height)) {
            ADD_FAILURE() << caption << ": render pass " << k << " wrote " << writes
                          << " pixels, not one per settled sample";
            return;
        }
    }
}

// The log entries of one click: the press, its pair with the press's own
// parameters, and the release.
void appendClick(std::vector<Logged>& sequence, const Click& click)
{
    const bool left = click.button == BackendLeft;
    const WPARAM held = left ? MK_LBUTTON : MK_RBUTTON;
    const LPARAM point = MAKELPARAM(click.pressedAt.x, click.pressedAt.y);
    sequence.push_back({left ? UINT(WM_LBUTTONDOWN) : UINT(WM_RBUTTONDOWN), Posted, held, point});
    sequence.push_back({WM_ERASEBKGND, Posted, held, point});
    sequence.push_back({WM_TCARD, Posted, held, point});
    sequence.push_back({left ? UINT(WM_LBUTTONUP) : UINT(WM_RBUTTONUP), Posted, 0, point});
}

// The start-up pair, whose frame lParam the log holds first.
std::vector<Logged> startUpSequence()
{
    const LPARAM frame = messageLog().empty() ? 0 : messageLog()[0].lParam;
    return {{WM_NCCALCSIZE, Sent, FALSE, AnyLParam},
            {WM_ERASEBKGND, Posted, FALSE, frame},
            {WM_TCARD, Posted, FALSE, frame}};
}

// A resize to width x height in the log: the recalculation (its lParam from
// the log entry at `at`) and the pair that carries its parameters.
void appendResize(std::vector<Logged>& sequence, size_t at)
{
    const LPARAM frame = at < messageLog().size() ? messageLog()[at].lParam : 0;
    sequence.push_back({WM_NCCALCSIZE, Sent, TRUE, frame});
    sequence.push_back({WM_ERASEBKGND, Posted, TRUE, frame});
    sequence.push_back({WM_TCARD, Posted, TRUE, frame});
}

// A fixed pseudo-random sequence (a linear congruential generator), so that a
// failure repeats.
unsigned nextRandom(unsigned& state)
{
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

class ReliabilityTest : public ::testing::Test {
protected:
    void SetUp() override { resetScript(); }
    void TearDown() override
    {
        EXPECT_EQ(headlessOpenDeviceContexts(), 0);
        EXPECT_EQ(headlessLiveBrushes(), 0);
        headlessReset();
        currentView = InitialView;
        resetScript();
    }
};

std::vector<Click> stormClicks;

TEST_F(ReliabilityTest, ClickStormDuringARenderPassBecomesOneZoomStepPerClickInOrder)
{
    constexpr size_t Clicks = 200;
    unsigned state = 7;
    stormClicks.clear();
    size_t lefts = 0;
    for (size_t k = 0; k < Clicks; ++k) {
        const BackendButton button = nextRandom(state) % 2 ? BackendLeft : BackendRight;
        lefts += button == BackendLeft;
        const POINT pressed = {LONG(nextRandom(state) % StormWidth), LONG(nextRandom(state) % StormHeight)};
        const POINT handled = {LONG(nextRandom(state) % StormWidth), LONG(nextRandom(state) % StormHeight)};
        stormClicks.push_back({button, pressed, handled});
    }
    script.clicks = &stormClicks;
    // While the start-up picture is rendered at full size: shrink the window,
    // then the whole storm, every press with its release.
    script.duringFirstRender = [] {
        headlessResize(StormWidth, StormHeight);
        queueClicks(stormClicks, 0, stormClicks.size());
    };
    ASSERT_EQ(runProgram(), RunEnded);

    std::vector<Logged> expected = startUpSequence();
    appendResize(expected, 3);
    for (const Click& click : stormClicks)
        appendClick(expected, click);
    expectSequence(expected, "200 queued clicks");
    EXPECT_EQ(script.clicksHandled, Clicks);
    std::printf("clicks queued %zu (%zu left, %zu right), handled %zu, render passes %zu\n",
                Clicks, lefts, Clicks - lefts, script.clicksHandled,
                script.renderedViews.size());

    // Render passes: start-up, resize, then one per click.
    ASSERT_EQ(script.renderedViews.size(), Clicks + 2);
    for (size_t k = 0; k < Clicks && !HasFailure(); ++k)
        expectSameView(script.renderedViews[k + 2], clickedView(InitialView, stormClicks, 0, k + 1),
                       ("pass of click " + std::to_string(k)).c_str());
    expectFullPasses(1, StormWidth, StormHeight, "click storm");
    const ViewState final = clickedView(InitialView, stormClicks, 0, Clicks);
    expectSameView(currentView, final, "after the storm");
    expectPicture(final, StormWidth, StormHeight, "after the storm");
}

TEST_F(ReliabilityTest, ResizeStormPostsOnePairPerSizeAndEndsWithThePictureOfTheLastSize)
{
    constexpr int Sizes = 50;
    // Growing and shrinking, never the same size twice in a row (an unchanged
    // size is no frame recalculation).
    static POINT sizes[Sizes];
    for (int k = 0; k < Sizes; ++k)
        sizes[k] = {20 + (k * 37) % 61, 10 + (k * 23) % 47};
    script.duringFirstRender = [] {
        for (const POINT& size : sizes)
            headlessResize(size.x, size.y);
    };
    ASSERT_EQ(runProgram(), RunEnded);

    // All 50 recalculations come in before the first of their pairs is taken.
    std::vector<Logged> expected = startUpSequence();
    for (int k = 0; k < Sizes; ++k) {
        const size_t at = 3 + size_t(k);
        const LPARAM frame = at < messageLog().size() ? messageLog()[at].lParam : 0;
        expected.push_back({WM_NCCALCSIZE, Sent, TRUE, frame});
    }
    for (int k = 0; k < Sizes; ++k) {
        expected.push_back({WM_ERASEBKGND, Posted, TRUE, expected[3 + size_t(k)].lParam});
        expected.push_back({WM_TCARD, Posted, TRUE, expected[3 + size_t(k)].lParam});
    }
    expectSequence(expected, "50 size changes in a row");
    const POINT last = sizes[Sizes - 1];
    std::printf("size changes %d, render passes %zu, final client %ld x %ld\n", Sizes,
                script.renderedViews.size(), long(last.x), long(last.y));
    ASSERT_EQ(script.renderedViews.size(), size_t(Sizes) + 1);
    // Each pass renders the view at the size the window has when it runs.
    expectFullPasses(1, int(last.x), int(last.y), "resize storm");
    expectPicture(InitialView, int(last.x), int(last.y), "after the resize storm");
}

std::vector<Click> extremeClicks;
size_t extremePhase; // clicks in the first phase
std::vector<ViewState> phaseViews;

TEST_F(ReliabilityTest, ZoomingToZeroAndToInfinityStaysTheArithmetic)
{
    struct Case {
        const char* name;
        BackendButton first;
        size_t firstCount;
        BackendButton second;
        size_t secondCount;
        float halfWidthBetween; // the half-width after the first phase
    };
    const Case cases[] = {
        // 2^-150 rounds to zero, and zero doubled stays zero.
        {"160 in, then 140 out", BackendLeft, 160, BackendRight, 140, 0.0f},
        // 2^128 overflows, and infinity halved stays infinite.
        {"140 out, then 160 in", BackendRight, 140, BackendLeft, 160, INFINITY},
    };
    constexpr int Width = 40;
    constexpr int Height = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScript();
        extremeClicks.clear();
        // Off the centre, so that every click also moves the centre.
        for (size_t k = 0; k < c.firstCount + c.secondCount; ++k)
            extremeClicks.push_back({k < c.firstCount ? c.first : c.second, {29, 9}, {29, 9}});
        extremePhase = c.firstCount;
        phaseViews.clear();
        script.clicks = &extremeClicks;
        // One wait per phase: queue a phase, and when it is done note the view.
        script.idleSteps = {
            [] { headlessResize(Width, Height); },
            [] { queueClicks(extremeClicks, 0, extremePhase); },
            [] {
                phaseViews.push_back(currentView);
                queueClicks(extremeClicks, extremePhase, extremeClicks.size() - extremePhase);
            },
        };
        ASSERT_EQ(runProgram(), RunEnded);
        ASSERT_EQ(script.clicksHandled, extremeClicks.size());
        ASSERT_EQ(phaseViews.size(), 1u);
        ASSERT_EQ(script.renderedViews.size(), extremeClicks.size() + 2);

        const ViewState between = clickedView(InitialView, extremeClicks, 0, c.firstCount);
        EXPECT_EQ(between.halfWidth, c.halfWidthBetween);
        expectSameView(phaseViews[0], between, "after the first phase");
        const ViewState final =
            clickedView(between, extremeClicks, c.firstCount, c.secondCount);
        expectSameView(currentView, final, "after the second phase");
        std::printf("%s: half-width %g after the first phase, view (%g, %g, %g) at the end\n",
                    c.name, double(phaseViews[0].halfWidth), double(currentView.centreX),
                    double(currentView.centreY), double(currentView.halfWidth));
        expectFullPasses(2, Width, Height, c.name);
        expectPicture(final, Width, Height, c.name);
        // Checked per case: the next run resets the backend and these counts.
        EXPECT_EQ(headlessOpenDeviceContexts(), 0);
        EXPECT_EQ(headlessLiveBrushes(), 0);
    }
}

TEST_F(ReliabilityTest, AClientAreaWithoutPixelsRendersAndTakesClicksWithoutFault)
{
    struct Case {
        const char* name;
        int width;
        int height;
    };
    static const Case cases[] = {
        {"0 x 0", 0, 0},
        {"0 x 30", 0, 30},
        {"40 x 0", 40, 0},
    };
    static const Case* current;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScript();
        current = &c;
        // Shrink to nothing, click both buttons there, then grow again.
        script.idleSteps = {
            [] { headlessResize(current->width, current->height); },
            [] {
                headlessPress(BackendLeft, 0, 0);
                headlessRelease(BackendLeft, 0, 0);
                headlessPress(BackendRight, 3, 2);
                headlessRelease(BackendRight, 3, 2);
            },
            [] { headlessResize(40, 30); },
        };
        ASSERT_EQ(runProgram(), RunEnded);
        // The estimated rectangle has no width or no height: the clicks are
        // left alone rather than turn the view into NaN for good.
        std::vector<Logged> expected = startUpSequence();
        appendResize(expected, 3);
        expected.push_back({WM_LBUTTONDOWN, Posted, MK_LBUTTON, MAKELPARAM(0, 0)});
        expected.push_back({WM_LBUTTONUP, Posted, 0, MAKELPARAM(0, 0)});
        expected.push_back({WM_RBUTTONDOWN, Posted, MK_RBUTTON, MAKELPARAM(3, 2)});
        expected.push_back({WM_RBUTTONUP, Posted, 0, MAKELPARAM(3, 2)});
        appendResize(expected, 10);
        expectSequence(expected, c.name);
        expectSameView(currentView, InitialView, c.name);
        expectPicture(InitialView, 40, 30, c.name);
        // Checked per case: the next run resets the backend and these counts.
        EXPECT_EQ(headlessOpenDeviceContexts(), 0);
        EXPECT_EQ(headlessLiveBrushes(), 0);
    }
}

} // namespace
