// The window shell on the headless backend: WinMain runs for real, the test
// plays the user once the program first waits, and every message that
// reaches the window procedure is held against a captioned table. Then the
// pixels that the run leaves in the client area.
#include "basin_explorer/platform/backends/headless/headless.h"
#include "basin_explorer/view.h"
#include "clicked_view.h"
#include "headless_run.h"
#include "message_log.h"
#include "picture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Run {
    void (*action)();
    bool logStartUp;
    MessageLog* log;
};

void onIdle(void* context, int idleCount)
{
    const Run& run = *static_cast<const Run*>(context);
    if (idleCount != 0) {
        headlessQuit(RunEnded);
        return;
    }
    if (!run.logStartUp)
        clearLog(*run.log);
    if (run.action)
        run.action();
}

// Runs the program from the initial view. The action plays the user once,
// at the first moment the program waits after start-up; the log then holds
// only what followed (or everything, with logStartUp). The run ends at the
// next wait with RunEnded unless the action ends it first.
int runProgram(MessageLog& log, void (*action)(), bool logStartUp = false)
{
    clearLog(log);
    Run run = {action, logStartUp, &log};
    return ::runProgram(onIdle, &run, logMessage, &log);
}

// The view that a click at the client point (x, y) makes of `view`: on this
// layer the shell's estimate of the client rectangle is the client area.
ViewState clickedView(ViewState view, int x, int y, void (*zoom)())
{
    const ScreenRect client = {ClientLeft, ClientTop, ClientLeft + ClientWidth,
                               ClientTop + ClientHeight};
    return ::clickedView(view, client, ClientLeft + x, ClientTop + y, zoom);
}

void expectView(ViewState expected)
{
    EXPECT_EQ(currentView.centreX, expected.centreX);
    EXPECT_EQ(currentView.centreY, expected.centreY);
    EXPECT_EQ(currentView.halfWidth, expected.halfWidth);
}

constexpr LPARAM ClickPoint = MAKELPARAM(100, 50);

// ---- Expected message sequences ---------------------------------------------

// Start-up up to the first finished render. CreateWindowExA posts the pair
// while it recalculates the frame, with that recalculation's parameters;
// ShowWindow erases the new window at once and UpdateWindow paints it
// (validating only), before the loop takes the pair.
std::vector<Expected> startUpSeq(LPARAM frame)
{
    return {
        {WM_GETMINMAXINFO, Sent | CheckWParam, 0, 0},
        {WM_NCCREATE, Sent | CheckWParam, 0, 0},
        {WM_NCCALCSIZE, Sent | CheckWParam | CheckLParam, FALSE, frame},
        {WM_CREATE, Sent | CheckWParam, 0, 0},
        {WM_SHOWWINDOW, Sent | CheckWParam | CheckLParam, TRUE, 0},
        {WM_ERASEBKGND, Sent | CheckLParam, 0, 0},
        {WM_PAINT, Sent | CheckWParam | CheckLParam, 0, 0},
        {WM_ERASEBKGND, Posted | CheckWParam | CheckLParam, FALSE, frame},
        {WM_TCARD, Posted | CheckWParam | CheckLParam, FALSE, frame},
    };
}

// A left click: the press, then the pair with the click's own parameters.
const Expected LeftClickSeq[] = {
    {WM_LBUTTONDOWN, Posted | CheckWParam | CheckLParam, MK_LBUTTON, ClickPoint},
    {WM_ERASEBKGND, Posted | CheckWParam | CheckLParam, MK_LBUTTON, ClickPoint},
    {WM_TCARD, Posted | CheckWParam | CheckLParam, MK_LBUTTON, ClickPoint},
};

// A right click, likewise.
const Expected RightClickSeq[] = {
    {WM_RBUTTONDOWN, Posted | CheckWParam | CheckLParam, MK_RBUTTON, ClickPoint},
    {WM_ERASEBKGND, Posted | CheckWParam | CheckLParam, MK_RBUTTON, ClickPoint},
    {WM_TCARD, Posted | CheckWParam | CheckLParam, MK_RBUTTON, ClickPoint},
};

// Middle button, releases, a move and a key: default processing only.
// TranslateMessage adds the character of the key press.
const Expected OtherInputSeq[] = {
    {WM_MBUTTONDOWN, Posted | CheckWParam | CheckLParam, MK_MBUTTON, MAKELPARAM(10, 20)},
    {WM_MBUTTONUP, Posted | CheckWParam | CheckLParam, 0, MAKELPARAM(10, 20)},
    {WM_LBUTTONUP, Posted | CheckWParam | CheckLParam, 0, MAKELPARAM(30, 40)},
    {WM_RBUTTONUP, Posted | CheckWParam | CheckLParam, 0, MAKELPARAM(30, 40)},
    {WM_MOUSEMOVE, Posted | CheckWParam | CheckLParam, 0, MAKELPARAM(50, 60)},
    {WM_KEYDOWN, Posted | CheckWParam | CheckLParam, 'A', 1},
    {WM_CHAR, Posted | CheckWParam | CheckLParam, 'a', 1},
    {WM_KEYUP, Posted | CheckWParam | CheckLParam, 'A', LPARAM(0xC0000001u)},
};

// A resize to 400 x 300. The platform's erase comes before the pair, which
// carries the recalculation's parameters; the paint that follows the render
// only validates.
std::vector<Expected> resizeSeq(LPARAM frame)
{
    return {
        {WM_NCCALCSIZE, Sent | CheckWParam | CheckLParam, TRUE, frame},
        {WM_SIZE, Sent | CheckWParam | CheckLParam, SIZE_RESTORED, MAKELPARAM(400, 300)},
        {WM_ERASEBKGND, Sent | CheckLParam, 0, 0},
        {WM_ERASEBKGND, Posted | CheckWParam | CheckLParam, TRUE, frame},
        {WM_TCARD, Posted | CheckWParam | CheckLParam, TRUE, frame},
        {WM_PAINT, Posted | CheckWParam | CheckLParam, 0, 0},
    };
}

// Two quick presses of the left button. Posted requests come before waiting
// input: each press is rendered before the next is taken, and no double
// click is made of the second.
const Expected TwoPressesSeq[] = {
    {WM_LBUTTONDOWN, Posted | CheckWParam | CheckLParam, MK_LBUTTON, ClickPoint},
    {WM_ERASEBKGND, Posted | CheckWParam | CheckLParam, MK_LBUTTON, ClickPoint},
    {WM_TCARD, Posted | CheckWParam | CheckLParam, MK_LBUTTON, ClickPoint},
    {WM_LBUTTONUP, Posted | CheckWParam | CheckLParam, 0, ClickPoint},
    {WM_LBUTTONDOWN, Posted | CheckWParam | CheckLParam, MK_LBUTTON, ClickPoint},
    {WM_ERASEBKGND, Posted | CheckWParam | CheckLParam, MK_LBUTTON, ClickPoint},
    {WM_TCARD, Posted | CheckWParam | CheckLParam, MK_LBUTTON, ClickPoint},
    {WM_LBUTTONUP, Posted | CheckWParam | CheckLParam, 0, ClickPoint},
};

// A shrink to no width, then a click there. Nothing to erase in an empty
// client area, and no pair for the click.
std::vector<Expected> clickWithoutAreaSeq(LPARAM frame)
{
    return {
        {WM_NCCALCSIZE, Sent | CheckWParam | CheckLParam, TRUE, frame},
        {WM_SIZE, Sent | CheckWParam | CheckLParam, SIZE_RESTORED, MAKELPARAM(0, ClientHeight)},
        {WM_ERASEBKGND, Posted | CheckWParam | CheckLParam, TRUE, frame},
        {WM_TCARD, Posted | CheckWParam | CheckLParam, TRUE, frame},
        {WM_LBUTTONDOWN, Posted | CheckWParam | CheckLParam, MK_LBUTTON, MAKELPARAM(0, 50)},
    };
}

// The desktop's close request: default processing turns the command into
// WM_CLOSE and WM_CLOSE into the window's destruction.
const Expected CloseSeq[] = {
    {WM_SYSCOMMAND, Posted | CheckWParam | CheckLParam, SC_CLOSE, 0},
    {WM_CLOSE, Sent | DefaultProcessing | CheckWParam | CheckLParam, 0, 0},
    {WM_DESTROY, Sent | DefaultProcessing | CheckWParam | CheckLParam, 0, 0},
    {WM_NCDESTROY, Sent | DefaultProcessing | CheckWParam | CheckLParam, 0, 0},
};

// Part of the window invalidated from outside: the paint's default
// processing sends the erase with the paint's device context.
const Expected PlatformEraseSeq[] = {
    {WM_PAINT, Posted | CheckWParam | CheckLParam, 0, 0},
    {WM_ERASEBKGND, Sent | DefaultProcessing | CheckLParam, 0, 0},
};

void leftClick()
{
    headlessPress(BackendLeft, 100, 50);
}

class ShellTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // No device context and no brush outlives a message.
        EXPECT_EQ(layerOpenDeviceContexts(), 0);
        EXPECT_EQ(layerLiveBrushes(), 0);
        headlessReset();
        currentView = InitialView;
    }

    MessageLog log;
};

TEST_F(ShellTest, StartUpUpToTheFirstFinishedRender)
{
    EXPECT_EQ(runProgram(log, nullptr, true), RunEnded);
    const LPARAM frame = recalculationProposing(log, outerFor(ClientWidth, ClientHeight));
    expectSequence(log, startUpSeq(frame), "start-up");
    EXPECT_STREQ(headlessClassName(), "Orbelin1");
    EXPECT_STREQ(headlessTitle(), "Orbelin1");
    EXPECT_TRUE(headlessShown());
    RECT outer;
    ASSERT_TRUE(GetWindowRect(layerWindow(), &outer));
    EXPECT_EQ(outer.left, ClientLeft - WindowFrame.left);
    EXPECT_EQ(outer.top, ClientTop - WindowFrame.top);
    EXPECT_EQ(outer.right - outer.left, 300);
    EXPECT_EQ(outer.bottom - outer.top, 300);
    expectView(InitialView);
}

// The shell's fixed margins and the layer's frame are chosen equal: the
// shell, reading the outer rectangle less its margins, finds the client
// area the layer made, so a click anywhere in it, corners included, maps
// through that client area itself (a margin one off would move every view).
TEST_F(ShellTest, ClicksMapThroughTheLayersClientArea)
{
    struct Case {
        const char* name;
        POINT point;
    };
    const Case cases[] = {
        {"the top-left pixel", {0, 0}},
        {"the bottom-right pixel", {ClientWidth - 1, ClientHeight - 1}},
        {"off centre", {17, 200}},
    };
    static POINT clicked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicked = c.point;
        runProgram(log, [] { headlessPress(BackendLeft, clicked.x, clicked.y); });
        expectView(clickedView(InitialView, c.point.x, c.point.y, zoomIn));
    }
}

TEST_F(ShellTest, ClicksRecentreThenZoomAndPostThePairWithTheClicksParameters)
{
    struct Case {
        const char* name;
        void (*press)();
        const Expected (&sequence)[3];
        void (*zoom)();
    };
    const Case cases[] = {
        {"left click zooms in", leftClick, LeftClickSeq, zoomIn},
        {"right click zooms out", [] { headlessPress(BackendRight, 100, 50); }, RightClickSeq,
         zoomOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runProgram(log, c.press);
        expectSequence(log, c.sequence, c.name);
        expectView(clickedView(InitialView, 100, 50, c.zoom));
    }
}

TEST_F(ShellTest, OtherInputGetsDefaultProcessingOnly)
{
    runProgram(log, [] {
        headlessPress(BackendMiddle, 10, 20);
        headlessRelease(BackendMiddle, 10, 20);
        headlessRelease(BackendLeft, 30, 40);
        headlessRelease(BackendRight, 30, 40);
        headlessMovePointer(50, 60);
        headlessKey('A', true);
        headlessKey('A', false);
    });
    expectSequence(log, OtherInputSeq, "middle button, releases, move and key");
    expectView(InitialView);
    expectPicture(InitialView, ClientWidth, ClientHeight, "picture after other input");
}

TEST_F(ShellTest, AResizeErasesAtOnceAndRendersAtTheNewSize)
{
    runProgram(log, [] { headlessResize(400, 300); });
    expectSequence(log, resizeSeq(recalculationProposing(log, outerFor(400, 300))), "resize");
    expectPicture(InitialView, 400, 300, "picture after resize");
}

TEST_F(ShellTest, TwoQuickPressesAreTwoZoomSteps)
{
    runProgram(log, [] {
        headlessPress(BackendLeft, 100, 50);
        headlessRelease(BackendLeft, 100, 50);
        headlessPress(BackendLeft, 100, 50);
        headlessRelease(BackendLeft, 100, 50);
    });
    expectSequence(log, TwoPressesSeq, "two quick presses");
    const ViewState once = clickedView(InitialView, 100, 50, zoomIn);
    expectView(clickedView(once, 100, 50, zoomIn));
    EXPECT_EQ(currentView.halfWidth, 0.25f);
}

TEST_F(ShellTest, AWaitingClickUsesTheCursorWhereItIsWhenHandled)
{
    runProgram(log, [] {
        headlessPress(BackendLeft, 100, 50);
        headlessWarpPointer(200, 150);
    });
    expectView(clickedView(InitialView, 200, 150, zoomIn));
}

TEST_F(ShellTest, AClickOnAClientAreaWithoutWidthChangesNothing)
{
    runProgram(log, [] {
        headlessResize(0, ClientHeight);
        headlessPress(BackendLeft, 0, 50);
    });
    const LPARAM frame = recalculationProposing(log, outerFor(0, ClientHeight));
    expectSequence(log, clickWithoutAreaSeq(frame), "click without area");
    expectView(InitialView);
}

TEST_F(ShellTest, AQuitWithParameterNEndsTheLoopUndispatched)
{
    struct Case {
        const char* name;
        void (*quit)();
        int exitCode;
    };
    const Case cases[] = {
        {"quit 7", [] { headlessQuit(7); }, 7},
        {"quit 0", [] { headlessQuit(0); }, 0},
        {"quit -3", [] { headlessQuit(-3); }, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runProgram(log, c.quit), c.exitCode);
        expectSequence(log, {}, c.name);
        EXPECT_TRUE(IsWindow(layerWindow()));
    }
}

TEST_F(ShellTest, CloseDestroysTheWindowAndExitsWithZero)
{
    EXPECT_EQ(runProgram(log, headlessClose), 0);
    expectSequence(log, CloseSeq, "close");
    EXPECT_EQ(layerWindow(), nullptr);
    EXPECT_FALSE(headlessShown());
}

TEST_F(ShellTest, WithoutAWindowOneLineOnStderrAndExitCode1)
{
    struct Case {
        const char* name;
        void (*prepare)();
        const char* line;
    };
    const Case cases[] = {
        {"no display", [] { headlessRefuseWindows("no display :99"); },
         "basin_explorer: the window could not be created: no display :99\n"},
        {"class taken",
         [] {
             WNDCLASSEXA taken = {};
             taken.cbSize = sizeof taken;
             taken.lpfnWndProc = DefWindowProcA;
             taken.lpszClassName = "Orbelin1";
             RegisterClassExA(&taken);
         },
         "basin_explorer: the window class could not be registered: Class already exists.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headlessReset();
        c.prepare();
        headlessOnIdle([](void*, int) { ADD_FAILURE() << "the program waited without a window"; },
                       nullptr);
        testing::internal::CaptureStderr();
        const int exitCode = callWinMain();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(exitCode, 1);
    }
}

// ---- Pixels ---------------------------------------------------------------

TEST_F(ShellTest, AfterStartUpTheClientAreaHoldsThePictureOfTheInitialView)
{
    runProgram(log, nullptr);
    expectPicture(InitialView, ClientWidth, ClientHeight, "start-up picture");
}

TEST_F(ShellTest, AfterALeftClickTheClientAreaHoldsThePictureOfTheClickedView)
{
    runProgram(log, leftClick);
    expectPicture(clickedView(InitialView, 100, 50, zoomIn), ClientWidth, ClientHeight,
                  "picture after a left click");
}

constexpr RECT Invalid = {10, 20, 60, 45};

TEST_F(ShellTest, APlatformEraseAloneLeavesBlackWithTheRepaintedAreaWhite)
{
    runProgram(log, [] { InvalidateRect(layerWindow(), &Invalid, TRUE); });
    expectSequence(log, PlatformEraseSeq, "platform erase");
    // The black fill covers the whole client area; default processing then
    // paints the repainted area with the class's white brush.
    std::vector<COLORREF> expected(std::size_t(ClientWidth) * ClientHeight, 0);
    for (int y = Invalid.top; y < Invalid.bottom; ++y)
        for (int x = Invalid.left; x < Invalid.right; ++x)
            expected[std::size_t(y) * ClientWidth + x] = 0xFFFFFF;
    expectPixels(expected, ClientWidth, "after a platform erase");
}

} // namespace
