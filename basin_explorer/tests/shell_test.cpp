// The window shell on the headless backend: WinMain runs for real, the test
// plays the user once the program first waits, and every message that
// reaches the window procedure is held against a captioned table. Then the
// pixels that the run leaves in the client area.
#include "basin_explorer/platform/headless.h"
#include "basin_explorer/view.h"
#include "clicked_view.h"
#include "headless_run.h"
#include "message_log.h"
#include "picture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The headless desktop puts the client area of a 300 x 300 window at
// (44, 49), so its outer rectangle is (40, 30) to (340, 330).
constexpr int ClientLeft = 44;
constexpr int ClientTop = 49;
constexpr int ClientWidth = 292;
constexpr int ClientHeight = 275;

struct Run {
    void (*action)();
    bool logStartUp;
};

Run run;

void onIdle(int idleCount)
{
    if (idleCount != 0) {
        headlessQuit(RunEnded);
        return;
    }
    if (!run.logStartUp)
        clearMessageLog();
    if (run.action)
        run.action();
}

// Runs the program from the initial view. The action plays the user once,
// at the first moment the program waits after start-up; the log then holds
// only what followed (or everything, with logStartUp). The run ends at the
// next wait with RunEnded unless the action ends it first.
int runProgram(void (*action)(), bool logStartUp = false)
{
    run = {action, logStartUp};
    return ::runProgram(onIdle, logMessage);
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

// The lParam of the WM_NCCALCSIZE that the log holds first: the pair posted
// in its handling carries it unchanged.
LPARAM frameLParam()
{
    for (const Logged& entry : messageLog())
        if (entry.message == WM_NCCALCSIZE)
            return entry.lParam;
    ADD_FAILURE() << "no WM_NCCALCSIZE in the log";
    return 0;
}

constexpr LPARAM ClickPoint = MAKELPARAM(100, 50);

void leftClick()
{
    headlessPress(BackendLeft, 100, 50);
}

class ShellTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // No device context and no brush outlives a message.
        EXPECT_EQ(headlessOpenDeviceContexts(), 0);
        EXPECT_EQ(headlessLiveBrushes(), 0);
        headlessReset();
        currentView = InitialView;
    }
};

TEST_F(ShellTest, StartUpUpToTheFirstFinishedRender)
{
    EXPECT_EQ(runProgram(nullptr, true), RunEnded);
    const LPARAM frame = frameLParam();
    // CreateWindowExA posts the pair while it recalculates the frame;
    // ShowWindow erases the new window at once and UpdateWindow paints it
    // (validating only), before the loop takes the pair.
    expectSequence({{WM_GETMINMAXINFO, Sent, 0, AnyLParam},
                    {WM_NCCREATE, Sent, 0, AnyLParam},
                    {WM_NCCALCSIZE, Sent, FALSE, AnyLParam},
                    {WM_CREATE, Sent, 0, AnyLParam},
                    {WM_SHOWWINDOW, Sent, TRUE, 0},
                    {WM_ERASEBKGND, Sent, AnyWParam, 0},
                    {WM_PAINT, Sent, 0, 0},
                    {WM_ERASEBKGND, Posted, FALSE, frame},
                    {WM_TCARD, Posted, FALSE, frame}},
                   "start-up");
    EXPECT_STREQ(headlessClassName(), "Orbelin1");
    EXPECT_STREQ(headlessTitle(), "Orbelin1");
    EXPECT_TRUE(headlessShown());
    RECT outer;
    ASSERT_TRUE(GetWindowRect(headlessTopWindow(), &outer));
    EXPECT_EQ(outer.left, ClientLeft - 4);
    EXPECT_EQ(outer.top, ClientTop - 19);
    EXPECT_EQ(outer.right - outer.left, 300);
    EXPECT_EQ(outer.bottom - outer.top, 300);
    expectView(InitialView);
}

TEST_F(ShellTest, ClicksRecentreThenZoomAndPostThePairWithTheClicksParameters)
{
    struct Case {
        const char* name;
        void (*press)();
        UINT message;
        WPARAM keyState;
        void (*zoom)();
    };
    const Case cases[] = {
        {"left click zooms in", leftClick, WM_LBUTTONDOWN, MK_LBUTTON, zoomIn},
        {"right click zooms out", [] { headlessPress(BackendRight, 100, 50); }, WM_RBUTTONDOWN,
         MK_RBUTTON, zoomOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runProgram(c.press);
        expectSequence({{c.message, Posted, c.keyState, ClickPoint},
                        {WM_ERASEBKGND, Posted, c.keyState, ClickPoint},
                        {WM_TCARD, Posted, c.keyState, ClickPoint}},
                       c.name);
        expectView(clickedView(InitialView, 100, 50, c.zoom));
    }
}

TEST_F(ShellTest, OtherInputGetsDefaultProcessingOnly)
{
    runProgram([] {
        headlessPress(BackendMiddle, 10, 20);
        headlessRelease(BackendMiddle, 10, 20);
        headlessRelease(BackendLeft, 30, 40);
        headlessRelease(BackendRight, 30, 40);
        headlessMovePointer(50, 60);
        headlessKey('A', true);
        headlessKey('A', false);
    });
    // TranslateMessage adds the character of the key press.
    expectSequence({{WM_MBUTTONDOWN, Posted, MK_MBUTTON, MAKELPARAM(10, 20)},
                    {WM_MBUTTONUP, Posted, 0, MAKELPARAM(10, 20)},
                    {WM_LBUTTONUP, Posted, 0, MAKELPARAM(30, 40)},
                    {WM_RBUTTONUP, Posted, 0, MAKELPARAM(30, 40)},
                    {WM_MOUSEMOVE, Posted, 0, MAKELPARAM(50, 60)},
                    {WM_KEYDOWN, Posted, 'A', 1},
                    {WM_CHAR, Posted, 'a', 1},
                    {WM_KEYUP, Posted, 'A', LPARAM(0xC0000001u)}},
                   "middle button, releases, move and key");
    expectView(InitialView);
    expectPicture(InitialView, ClientWidth, ClientHeight, "picture after other input");
}

TEST_F(ShellTest, AResizeErasesAtOnceAndRendersAtTheNewSize)
{
    runProgram([] { headlessResize(400, 300); });
    const LPARAM frame = frameLParam();
    // The platform's erase comes before the pair is taken; the paint that
    // follows the render only validates.
    expectSequence({{WM_NCCALCSIZE, Sent, TRUE, AnyLParam},
                    {WM_SIZE, Sent, SIZE_RESTORED, MAKELPARAM(400, 300)},
                    {WM_ERASEBKGND, Sent, AnyWParam, 0},
                    {WM_ERASEBKGND, Posted, TRUE, frame},
                    {WM_TCARD, Posted, TRUE, frame},
                    {WM_PAINT, Posted, 0, 0}},
                   "resize");
    expectPicture(InitialView, 400, 300, "picture after resize");
}

TEST_F(ShellTest, TwoQuickPressesAreTwoZoomSteps)
{
    runProgram([] {
        headlessPress(BackendLeft, 100, 50);
        headlessRelease(BackendLeft, 100, 50);
        headlessPress(BackendLeft, 100, 50);
        headlessRelease(BackendLeft, 100, 50);
    });
    // Posted requests come before waiting input: each press is rendered
    // before the next is taken, and no double click is made of the second.
    expectSequence({{WM_LBUTTONDOWN, Posted, MK_LBUTTON, ClickPoint},
                    {WM_ERASEBKGND, Posted, MK_LBUTTON, ClickPoint},
                    {WM_TCARD, Posted, MK_LBUTTON, ClickPoint},
                    {WM_LBUTTONUP, Posted, 0, ClickPoint},
                    {WM_LBUTTONDOWN, Posted, MK_LBUTTON, ClickPoint},
                    {WM_ERASEBKGND, Posted, MK_LBUTTON, ClickPoint},
                    {WM_TCARD, Posted, MK_LBUTTON, ClickPoint},
                    {WM_LBUTTONUP, Posted, 0, ClickPoint}},
                   "two quick presses");
    const ViewState once = clickedView(InitialView, 100, 50, zoomIn);
    expectView(clickedView(once, 100, 50, zoomIn));
    EXPECT_EQ(currentView.halfWidth, 0.25f);
}

TEST_F(ShellTest, AWaitingClickUsesTheCursorWhereItIsWhenHandled)
{
    runProgram([] {
        headlessPress(BackendLeft, 100, 50);
        headlessWarpPointer(200, 150);
    });
    expectView(clickedView(InitialView, 200, 150, zoomIn));
}

TEST_F(ShellTest, AClickOnAClientAreaWithoutWidthChangesNothing)
{
    runProgram([] {
        headlessResize(0, 275);
        headlessPress(BackendLeft, 0, 50);
    });
    const LPARAM frame = frameLParam();
    // Nothing to erase in an empty client area, and no pair for the click.
    expectSequence({{WM_NCCALCSIZE, Sent, TRUE, AnyLParam},
                    {WM_SIZE, Sent, SIZE_RESTORED, MAKELPARAM(0, 275)},
                    {WM_ERASEBKGND, Posted, TRUE, frame},
                    {WM_TCARD, Posted, TRUE, frame},
                    {WM_LBUTTONDOWN, Posted, MK_LBUTTON, MAKELPARAM(0, 50)}},
                   "click without area");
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
        EXPECT_EQ(runProgram(c.quit), c.exitCode);
        expectSequence({}, c.name);
        EXPECT_TRUE(IsWindow(headlessTopWindow()));
    }
}

TEST_F(ShellTest, CloseDestroysTheWindowAndExitsWithZero)
{
    EXPECT_EQ(runProgram(headlessClose), 0);
    expectSequence({{WM_SYSCOMMAND, Posted, SC_CLOSE, 0},
                    {WM_CLOSE, Sent, 0, 0},
                    {WM_DESTROY, Sent, 0, 0},
                    {WM_NCDESTROY, Sent, 0, 0}},
                   "close");
    EXPECT_EQ(headlessTopWindow(), nullptr);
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
        headlessOnIdle([](int) { ADD_FAILURE() << "the program waited without a window"; });
        testing::internal::CaptureStderr();
        const int exitCode = callWinMain();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(exitCode, 1);
    }
}

// ---- Pixels ---------------------------------------------------------------

TEST_F(ShellTest, AfterStartUpTheClientAreaHoldsThePictureOfTheInitialView)
{
    runProgram(nullptr);
    expectPicture(InitialView, ClientWidth, ClientHeight, "start-up picture");
}

TEST_F(ShellTest, AfterALeftClickTheClientAreaHoldsThePictureOfTheClickedView)
{
    runProgram(leftClick);
    expectPicture(clickedView(InitialView, 100, 50, zoomIn), ClientWidth, ClientHeight,
                  "picture after a left click");
}

constexpr RECT Invalid = {10, 20, 60, 45};

TEST_F(ShellTest, APlatformEraseAloneLeavesBlackWithTheRepaintedAreaWhite)
{
    runProgram([] { InvalidateRect(headlessTopWindow(), &Invalid, TRUE); });
    // The black fill covers the whole client area; default processing then
    // paints the repainted area with the class's white brush.
    expectSequence({{WM_PAINT, Posted, 0, 0}, {WM_ERASEBKGND, Sent, AnyWParam, 0}},
                   "platform erase");
    std::vector<COLORREF> expected(std::size_t(ClientWidth) * ClientHeight, 0);
    for (int y = Invalid.top; y < Invalid.bottom; ++y)
        for (int x = Invalid.left; x < Invalid.right; ++x)
            expected[std::size_t(y) * ClientWidth + x] = 0xFFFFFF;
    expectPixels(expected, ClientWidth, "after a platform erase");
}

} // namespace
