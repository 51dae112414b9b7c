// basin_explorer under storms and at the limits of its arithmetic, on the
// headless backend: WinMain runs for real while the test queues hundreds of
// clicks or size changes in one go, as a user does while a render pass holds
// the program, drives the half-width to zero and to infinity, and shrinks
// the client area to nothing. Nothing may be merged, lost, reordered, crash
// or hang; the view must be the arithmetic of the input in order, the
// picture that of the final view and size.
#include "basin_explorer/platform/backends/headless/headless.h"
#include "basin_explorer/view.h"
#include "clicked_view.h"
#include "headless_run.h"
#include "message_log.h"
#include "picture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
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

// What the test plays, and what it sees: the context of the recorder and of
// the idle function.
struct Script {
    std::function<void()> duringFirstRender; // queues a storm while the first pass runs
    std::vector<std::function<void()>> idleSteps; // one per wait of the program, in order
    const std::vector<Click>* clicks;
    size_t clicksHandled;
    bool firstRenderSeen;
    std::vector<ViewState> renderedViews; // currentView at each render request
    std::vector<long> pixelCallsBefore;   // SetPixel calls before each render
    long pixelCallsAtEnd;
    MessageLog log;
};

bool isButtonDown(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
}

// Keeps in the log only what the storm tests hold against their tables:
// clicks, frame recalculations and the requests. The paint messages and the
// platform's own erases that come between are the layer's business.
void record(void* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool posted)
{
    Script& script = *static_cast<Script*>(context);
    const bool request = posted && (message == WM_ERASEBKGND || message == WM_TCARD);
    const bool click = posted && (isButtonDown(message) || message == WM_LBUTTONUP ||
                                  message == WM_RBUTTONUP);
    if (request || click || message == WM_NCCALCSIZE)
        logMessage(&script.log, window, message, wParam, lParam, posted);
    if (posted && isButtonDown(message) && script.clicks &&
        script.clicksHandled < script.clicks->size()) {
        // The cursor moves on while the click waits: it is read when handled.
        const POINT at = (*script.clicks)[script.clicksHandled++].handledAt;
        headlessWarpPointer(at.x, at.y);
    }
    if (posted && message == WM_TCARD) {
        script.renderedViews.push_back(currentView);
        script.pixelCallsBefore.push_back(layerSetPixelCalls());
        if (!script.firstRenderSeen && script.duringFirstRender)
            script.duringFirstRender();
        script.firstRenderSeen = true;
    }
}

void onIdle(void* context, int idleCount)
{
    Script& script = *static_cast<Script*>(context);
    script.pixelCallsAtEnd = layerSetPixelCalls();
    if (size_t(idleCount) < script.idleSteps.size())
        script.idleSteps[size_t(idleCount)]();
    else
        headlessQuit(RunEnded);
}

int runProgram(Script& script)
{
    clearLog(script.log);
    return ::runProgram(onIdle, &script, record, &script);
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
    GetWindowRect(layerWindow(), &outer);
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
void expectFullPasses(const Script& script, size_t first, int width, int height,
                      const char* caption)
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

// What the storm tests log of one click: the press, its pair with the
// press's own parameters, and the release.
void appendClick(std::vector<Expected>& sequence, const Click& click)
{
    const bool left = click.button == BackendLeft;
    const WPARAM held = left ? MK_LBUTTON : MK_RBUTTON;
    const LPARAM point = MAKELPARAM(click.pressedAt.x, click.pressedAt.y);
    const unsigned checked = Posted | CheckWParam | CheckLParam;
    sequence.push_back({left ? UINT(WM_LBUTTONDOWN) : UINT(WM_RBUTTONDOWN), checked, held, point});
    sequence.push_back({WM_ERASEBKGND, checked, held, point});
    sequence.push_back({WM_TCARD, checked, held, point});
    sequence.push_back({left ? UINT(WM_LBUTTONUP) : UINT(WM_RBUTTONUP), checked, 0, point});
}

// The frame recalculation of one size change, as the layer sends it.
Expected recalculationTo(const MessageLog& log, int width, int height)
{
    return {WM_NCCALCSIZE, Sent | CheckWParam | CheckLParam, TRUE,
            recalculationProposing(log, outerFor(width, height))};
}

// The pair posted while the recalculation was handled, with its parameters.
void appendPairOf(std::vector<Expected>& sequence, const Expected& recalculation)
{
    const unsigned checked = Posted | CheckWParam | CheckLParam;
    sequence.push_back({WM_ERASEBKGND, checked, recalculation.wParam, recalculation.lParam});
    sequence.push_back({WM_TCARD, checked, recalculation.wParam, recalculation.lParam});
}

// Start-up: the recalculation of the 300 x 300 window, then its pair.
std::vector<Expected> startUpSequence(const MessageLog& log)
{
    const RECT outer = outerFor(ClientWidth, ClientHeight);
    const Expected recalculation = {WM_NCCALCSIZE, Sent | CheckWParam | CheckLParam, FALSE,
                                    recalculationProposing(log, outer)};
    std::vector<Expected> sequence = {recalculation};
    appendPairOf(sequence, recalculation);
    return sequence;
}

// A resize to width x height: the recalculation and the pair that carries
// its parameters.
void appendResize(std::vector<Expected>& sequence, const MessageLog& log, int width, int height)
{
    const Expected recalculation = recalculationTo(log, width, height);
    sequence.push_back(recalculation);
    appendPairOf(sequence, recalculation);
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
    void TearDown() override
    {
        EXPECT_EQ(layerOpenDeviceContexts(), 0);
        EXPECT_EQ(layerLiveBrushes(), 0);
        headlessReset();
        currentView = InitialView;
    }

    Script script{};
};

TEST_F(ReliabilityTest, ClickStormDuringARenderPassBecomesOneZoomStepPerClickInOrder)
{
    constexpr size_t Clicks = 200;
    unsigned state = 7;
    std::vector<Click> stormClicks;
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
    script.duringFirstRender = [&stormClicks] {
        headlessResize(StormWidth, StormHeight);
        queueClicks(stormClicks, 0, stormClicks.size());
    };
    ASSERT_EQ(runProgram(script), RunEnded);

    std::vector<Expected> expected = startUpSequence(script.log);
    appendResize(expected, script.log, StormWidth, StormHeight);
    for (const Click& click : stormClicks)
        appendClick(expected, click);
    expectSequence(script.log, expected, "200 queued clicks");
    EXPECT_EQ(script.clicksHandled, Clicks);
    std::printf("clicks queued %zu (%zu left, %zu right), handled %zu, render passes %zu\n",
                Clicks, lefts, Clicks - lefts, script.clicksHandled,
                script.renderedViews.size());

    // Render passes: start-up, resize, then one per click.
    ASSERT_EQ(script.renderedViews.size(), Clicks + 2);
    for (size_t k = 0; k < Clicks && !HasFailure(); ++k)
        expectSameView(script.renderedViews[k + 2], clickedView(InitialView, stormClicks, 0, k + 1),
                       ("pass of click " + std::to_string(k)).c_str());
    expectFullPasses(script, 1, StormWidth, StormHeight, "click storm");
    const ViewState final = clickedView(InitialView, stormClicks, 0, Clicks);
    expectSameView(currentView, final, "after the storm");
    expectPicture(final, StormWidth, StormHeight, "after the storm");
}

TEST_F(ReliabilityTest, ResizeStormPostsOnePairPerSizeAndEndsWithThePictureOfTheLastSize)
{
    constexpr int Sizes = 50;
    // Growing and shrinking, never the same size twice in a row (an unchanged
    // size is no frame recalculation).
    POINT sizes[Sizes];
    for (int k = 0; k < Sizes; ++k)
        sizes[k] = {20 + (k * 37) % 61, 10 + (k * 23) % 47};
    script.duringFirstRender = [&sizes] {
        for (const POINT& size : sizes)
            headlessResize(size.x, size.y);
    };
    ASSERT_EQ(runProgram(script), RunEnded);

    // All 50 recalculations come in before the first of their pairs is taken.
    std::vector<Expected> expected = startUpSequence(script.log);
    std::vector<Expected> recalculations;
    for (const POINT& size : sizes)
        recalculations.push_back(recalculationTo(script.log, int(size.x), int(size.y)));
    expected.insert(expected.end(), recalculations.begin(), recalculations.end());
    for (const Expected& recalculation : recalculations)
        appendPairOf(expected, recalculation);
    expectSequence(script.log, expected, "50 size changes in a row");
    const POINT last = sizes[Sizes - 1];
    std::printf("size changes %d, render passes %zu, final client %ld x %ld\n", Sizes,
                script.renderedViews.size(), long(last.x), long(last.y));
    ASSERT_EQ(script.renderedViews.size(), size_t(Sizes) + 1);
    // Each pass renders the view at the size the window has when it runs.
    expectFullPasses(script, 1, int(last.x), int(last.y), "resize storm");
    expectPicture(InitialView, int(last.x), int(last.y), "after the resize storm");
}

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
        script = Script();
        std::vector<Click> extremeClicks;
        // Off the centre, so that every click also moves the centre.
        for (size_t k = 0; k < c.firstCount + c.secondCount; ++k)
            extremeClicks.push_back({k < c.firstCount ? c.first : c.second, {29, 9}, {29, 9}});
        const size_t extremePhase = c.firstCount; // clicks in the first phase
        std::vector<ViewState> phaseViews;
        script.clicks = &extremeClicks;
        // One wait per phase: queue a phase, and when it is done note the view.
        script.idleSteps = {
            [] { headlessResize(Width, Height); },
            [&] { queueClicks(extremeClicks, 0, extremePhase); },
            [&] {
                phaseViews.push_back(currentView);
                queueClicks(extremeClicks, extremePhase, extremeClicks.size() - extremePhase);
            },
        };
        ASSERT_EQ(runProgram(script), RunEnded);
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
        expectFullPasses(script, 2, Width, Height, c.name);
        expectPicture(final, Width, Height, c.name);
        // Checked per case: the next run resets the backend and these counts.
        EXPECT_EQ(layerOpenDeviceContexts(), 0);
        EXPECT_EQ(layerLiveBrushes(), 0);
    }
}

TEST_F(ReliabilityTest, AClientAreaWithoutPixelsRendersAndTakesClicksWithoutFault)
{
    struct Case {
        const char* name;
        int width;
        int height;
    };
    const Case cases[] = {
        {"0 x 0", 0, 0},
        {"0 x 30", 0, 30},
        {"40 x 0", 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script = Script();
        // Shrink to nothing, click both buttons there, then grow again.
        script.idleSteps = {
            [&c] { headlessResize(c.width, c.height); },
            [] {
                headlessPress(BackendLeft, 0, 0);
                headlessRelease(BackendLeft, 0, 0);
                headlessPress(BackendRight, 3, 2);
                headlessRelease(BackendRight, 3, 2);
            },
            [] { headlessResize(40, 30); },
        };
        ASSERT_EQ(runProgram(script), RunEnded);
        // The estimated rectangle has no width or no height: the clicks are
        // left alone rather than turn the view into NaN for good.
        const unsigned checked = Posted | CheckWParam | CheckLParam;
        std::vector<Expected> expected = startUpSequence(script.log);
        appendResize(expected, script.log, c.width, c.height);
        expected.push_back({WM_LBUTTONDOWN, checked, MK_LBUTTON, MAKELPARAM(0, 0)});
        expected.push_back({WM_LBUTTONUP, checked, 0, MAKELPARAM(0, 0)});
        expected.push_back({WM_RBUTTONDOWN, checked, MK_RBUTTON, MAKELPARAM(3, 2)});
        expected.push_back({WM_RBUTTONUP, checked, 0, MAKELPARAM(3, 2)});
        appendResize(expected, script.log, 40, 30);
        expectSequence(script.log, expected, c.name);
        expectSameView(currentView, InitialView, c.name);
        expectPicture(InitialView, 40, 30, c.name);
        // Checked per case: the next run resets the backend and these counts.
        EXPECT_EQ(layerOpenDeviceContexts(), 0);
        EXPECT_EQ(layerLiveBrushes(), 0);
    }
}

// A click at the centre of a large client area waits behind 600 key events
// while the window is moved and resized about the same point, as a drag of
// its top-left corner does. The program takes the click before the size
// change: the rectangle it maps the click with must still be one the window
// had, origin and size of one moment, so that the click zooms in about the
// centre.
TEST_F(ReliabilityTest, AClickTakenBeforeAMoveAndResizeIsMappedWithTheRectangleOfOneMoment)
{
    constexpr int BeforeWidth = 4000;
    constexpr int BeforeHeight = 3000;
    constexpr int AfterWidth = 2000;
    constexpr int AfterHeight = 1000;
    constexpr int Keys = 300; // a press and a release each
    RECT before = {};
    POINT afterOrigin = {};
    // Pressed at the centre of the large area; handled with the pointer at
    // the same place on the screen, the centre of the small one.
    const std::vector<Click> centreClick = {
        {BackendLeft, {BeforeWidth / 2, BeforeHeight / 2}, {AfterWidth / 2, AfterHeight / 2}}};
    script.clicks = &centreClick;
    script.idleSteps = {
        [] { headlessResize(BeforeWidth, BeforeHeight); },
        [&] {
            GetWindowRect(layerWindow(), &before);
            queueClicks(centreClick, 0, 1);
            for (int k = 0; k < Keys; ++k) {
                headlessKey('A' + k % 26, true);
                headlessKey('A' + k % 26, false);
            }
            afterOrigin.x = before.left + WindowFrame.left + (BeforeWidth - AfterWidth) / 2;
            afterOrigin.y = before.top + WindowFrame.top + (BeforeHeight - AfterHeight) / 2;
            headlessMoveAndResize(afterOrigin.x, afterOrigin.y, AfterWidth, AfterHeight);
        },
    };
    ASSERT_EQ(runProgram(script), RunEnded);

    // The click is handled first; the new size comes in with the next look
    // at the queue, and its pair follows the click's.
    const WPARAM held = MK_LBUTTON;
    const LPARAM point = MAKELPARAM(BeforeWidth / 2, BeforeHeight / 2);
    const RECT movedOuter = {afterOrigin.x - WindowFrame.left, afterOrigin.y - WindowFrame.top,
                             afterOrigin.x + AfterWidth + WindowFrame.right,
                             afterOrigin.y + AfterHeight + WindowFrame.bottom};
    const Expected moved = {WM_NCCALCSIZE, Sent | CheckWParam | CheckLParam, TRUE,
                            recalculationProposing(script.log, movedOuter)};
    const unsigned checked = Posted | CheckWParam | CheckLParam;
    std::vector<Expected> expected = startUpSequence(script.log);
    appendResize(expected, script.log, BeforeWidth, BeforeHeight);
    expected.push_back({WM_LBUTTONDOWN, checked, held, point});
    expected.push_back(moved);
    expected.push_back({WM_ERASEBKGND, checked, held, point});
    expected.push_back({WM_TCARD, checked, held, point});
    appendPairOf(expected, moved);
    expected.push_back({WM_LBUTTONUP, checked, 0, point});
    expectSequence(script.log, expected, "a click, keys, a move and resize");
    const ViewState clicked = clickedView(InitialView, centreClick, 0, 1);
    std::printf("view after the click (%g, %g, %g)\n", double(currentView.centreX),
                double(currentView.centreY), double(currentView.halfWidth));
    expectSameView(currentView, clicked, "after the click");
    EXPECT_EQ(currentView.halfWidth, 0.5f);
    expectPicture(clicked, AfterWidth, AfterHeight, "after the move and resize");
}

} // namespace
