// basin_explorer end to end: the real program in a real window on its own
// Xvfb, driven with real input (xdotool) and a small X client, and checked
// from screenshots against the picture computed from the kernel and the
// view arithmetic.
// GoogleTest first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>

#include "basin_explorer/tests/x_picture.h"
#include "basin_explorer/view.h"
#include "tools/testing/x_session_test.h"

#include <X11/Xutil.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr double WindowAppearsSeconds = 20;
constexpr double PictureAppearsSeconds = 30;
constexpr double ProgramEndsSeconds = 10;
// Without a display the answer comes at once: no retrying, no waiting for a
// server to appear.
constexpr double GivesUpSeconds = 1;

class WindowGuiTest : public XSessionTest {
protected:
    void SetUp() override
    {
        XSessionTest::SetUp();
        if (HasFatalFailure())
            return;
        program = startProgram(BASIN_EXPLORER_PATH, {}, displayEnvironment(session.display), true);
        ASSERT_GT(program.pid, 0) << "cannot start " << BASIN_EXPLORER_PATH;
        window = waitForWindow(session.connection, nullptr, "Orbelin1", WindowAppearsSeconds);
        ASSERT_NE(window, Window(0)) << "no Orbelin1 window appeared";
    }

    void TearDown() override
    {
        int status = 0;
        if (program.pid > 0 && !waitForExit(program, 0, status) && window)
            sendDeleteWindow(session.connection, window);
        waitForExit(program, ProgramEndsSeconds, status);
        XSessionTest::TearDown();
    }

    Geometry client() { return windowGeometry(session.connection, window); }

    // Waits until the client area shows `view` at the window's current size:
    // the render pass may still be running when the first shots are taken.
    void expectPicture(ViewState view, const char* caption)
    {
        const Geometry area = client();
        const PictureWait wait = waitForPicture(session.connection, window, view, area.width,
                                                area.height, PictureAppearsSeconds);
        EXPECT_EQ(wait.differing, 0) << caption << ": " << describe(wait);
    }

    Window window = 0;
};

TEST_F(WindowGuiTest, TheWindowAppearsWithItsNameSizeAndPicture)
{
    XClassHint hint = {nullptr, nullptr};
    ASSERT_TRUE(XGetClassHint(session.connection, window, &hint));
    EXPECT_STREQ(hint.res_name, "Orbelin1");
    EXPECT_STREQ(hint.res_class, "Orbelin1");
    XFree(hint.res_name);
    XFree(hint.res_class);
    char* title = nullptr;
    ASSERT_TRUE(XFetchName(session.connection, window, &title));
    EXPECT_STREQ(title, "Orbelin1");
    XFree(title);
    const Geometry area = client();
    EXPECT_EQ(area.width, 292);
    EXPECT_EQ(area.height, 275);
    expectPicture(InitialView, "start-up");
}

TEST_F(WindowGuiTest, ClicksZoomAboutThePointer)
{
    expectPicture(InitialView, "start-up");
    const Geometry area = client();
    struct Case {
        const char* name;
        int x; // in the client area
        int y;
        const char* button;
        void (*zoom)();
    };
    const Case cases[] = {
        {"left click zooms in", 100, 50, "1", zoomIn},
        {"right click zooms out", 200, 180, "3", zoomOut},
    };
    ViewState view = InitialView;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int x = area.x + c.x;
        const int y = area.y + c.y;
        ASSERT_TRUE(xdotool(session.display, "mousemove --sync " + std::to_string(x) + " " +
                                                 std::to_string(y) + " click " + c.button));
        view = clickedView(view, client(), x, y, c.zoom);
        expectPicture(view, c.name);
    }
}

TEST_F(WindowGuiTest, AResizeRedrawsAtTheNewSize)
{
    expectPicture(InitialView, "start-up");
    XResizeWindow(session.connection, window, 400, 300);
    XSync(session.connection, False);
    const Geometry area = client();
    EXPECT_EQ(area.width, 400);
    EXPECT_EQ(area.height, 300);
    expectPicture(InitialView, "after the resize");
}

TEST_F(WindowGuiTest, UncoveringTheWindowShowsThePictureAgain)
{
    expectPicture(InitialView, "start-up");
    const Geometry area = client();
    Display* x = session.connection;
    // A plain white window of another client over part of the picture.
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(x, DefaultScreen(x));
    Window cover = XCreateWindow(x, DefaultRootWindow(x), area.x + 20, area.y + 20, 120, 100, 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(x, cover);
    XSync(x, False);
    XDestroyWindow(x, cover);
    XSync(x, False);
    expectPicture(InitialView, "after uncovering");
}

TEST_F(WindowGuiTest, ACloseFromTheWindowManagerEndsTheProgramWithExitCode0)
{
    expectPicture(InitialView, "start-up");
    sendDeleteWindow(session.connection, window);
    int status = 0;
    ASSERT_TRUE(waitForExit(program, ProgramEndsSeconds, status)) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readStderr(program), "");
}

TEST(WindowGuiNoDisplay, OneLineOnStderrAndExitCode1)
{
    struct Case {
        const char* name;
        const char* display;
        const char* cause;
    };
    const Case cases[] = {
        {"no display at all", "", "DISPLAY and WAYLAND_DISPLAY are unset"},
        {"a display that cannot be opened", ":-1", "SDL could not open the display \":-1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run =
            runToEnd(BASIN_EXPLORER_PATH, displayEnvironment(c.display), GivesUpSeconds);
        const std::string& errors = run.stderrText;
        ASSERT_TRUE(run.ended) << "not started, or still running " << GivesUpSeconds
                               << " s after start without a window";
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 1);
        EXPECT_NE(errors.find(c.cause), std::string::npos) << errors;
        EXPECT_EQ(errors.rfind("basin_explorer: the window could not be created: ", 0), 0u)
            << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

} // namespace
