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
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr double WindowAppearsSeconds = 20;
constexpr double PictureAppearsSeconds = 30;
constexpr double ProgramEndsSeconds = 10;
// Without a display the answer comes at once: no retrying, no waiting for a
// server to appear.
constexpr double GivesUpSeconds = 1;
// Looks at the cursor every 10 ms, for 5 s at most.
constexpr int CursorAppearsPolls = 500;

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

    // Closes the window as a window manager does; the program must end with
    // exit code 0 and nothing on stderr.
    void expectClosedWithExitCode0()
    {
        sendDeleteWindow(session.connection, window);
        int status = 0;
        ASSERT_TRUE(waitForExit(program, ProgramEndsSeconds, status)) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(readStderr(program), "");
    }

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
    expectClosedWithExitCode0();
}

// Screens of other depths: at 30 bits (10 a channel) the picture is the same
// as at 24, through start-up, a click and a resize; at 8 bits (a colour map)
// no exact picture can be had, and the program says so in one line.
class WindowGuiThirtyBitScreen : public WindowGuiTest {
protected:
    const char* screen() const override { return "1024x768x30"; }
};

TEST_F(WindowGuiThirtyBitScreen, ThirtyBitsShowThePictureOfTwentyFour)
{
    expectPicture(InitialView, "start-up");
    const Geometry area = client();
    const int clickX = area.x + 120;
    const int clickY = area.y + 90;
    ASSERT_TRUE(xdotool(session.display, "mousemove --sync " + std::to_string(clickX) + " " +
                                             std::to_string(clickY) + " click 1"));
    const ViewState clicked = clickedView(InitialView, area, clickX, clickY, zoomIn);
    expectPicture(clicked, "after a left click");
    XResizeWindow(session.connection, window, 401, 233);
    XSync(session.connection, False);
    expectPicture(clicked, "after a resize");
    expectClosedWithExitCode0();
}

// A client area beyond 8K UHD, as a desktop over several screens gives it:
// the whole of it shows its picture, the last columns and rows included.
class WindowGuiHugeScreen : public WindowGuiTest {
protected:
    const char* screen() const override { return "8064x4480x24"; }
};

TEST_F(WindowGuiHugeScreen, An8000By4400ClientAreaShowsItsWholePicture)
{
    XMoveResizeWindow(session.connection, window, 0, 0, 8000, 4400);
    XSync(session.connection, False);
    const PictureWait wait = waitForPicture(session.connection, window, InitialView, 8000, 4400, 120);
    EXPECT_EQ(wait.differing, 0) << describe(wait);
    expectClosedWithExitCode0();
}

TEST(WindowGuiScreenDepth, EightBitsEndWithOneLineAndExitCode1)
{
    XSession session;
    std::string error;
    ASSERT_TRUE(startXSession(session, error, "1024x768x8")) << error;
    const Finished run =
        runToEnd(BASIN_EXPLORER_PATH, displayEnvironment(session.display), ProgramEndsSeconds);
    stopXSession(session);
    ASSERT_TRUE(run.ended) << "still running at depth 8";
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    const std::string& errors = run.stderrText;
    EXPECT_NE(errors.find("depth of 8 bits"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// The cursor as the server shows it: size, hot spot and ARGB pixels.
struct CursorPicture {
    int width = 0;
    int height = 0;
    int xHot = 0;
    int yHot = 0;
    std::vector<unsigned long> pixels;
};

bool operator==(const CursorPicture& a, const CursorPicture& b)
{
    return a.width == b.width && a.height == b.height && a.xHot == b.xHot && a.yHot == b.yHot &&
           a.pixels == b.pixels;
}

CursorPicture cursorNow(Display* display)
{
    CursorPicture picture;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image)
        return picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.xHot = image->xhot;
    picture.yHot = image->yhot;
    picture.pixels.assign(image->pixels, image->pixels + image->width * image->height);
    XFree(image);
    return picture;
}

// The cursor with the pointer moved to (x, y) on the screen.
CursorPicture cursorAt(Display* display, int x, int y)
{
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
    return cursorNow(display);
}

// The cursor over a window of this test's own that shows the font cursor
// `shape`, near the screen's bottom-right corner.
CursorPicture fontCursor(Display* display, unsigned shape)
{
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.cursor = XCreateFontCursor(display, shape);
    const Window sample = XCreateWindow(display, DefaultRootWindow(display), 944, 688, 80, 80, 0,
                                        CopyFromParent, InputOnly, CopyFromParent,
                                        CWOverrideRedirect | CWCursor, &attributes);
    XMapRaised(display, sample);
    const CursorPicture picture = cursorAt(display, 984, 728);
    XDestroyWindow(display, sample);
    XFreeCursor(display, attributes.cursor);
    XSync(display, False);
    return picture;
}

// With no window manager the root window's cursor is the server's X; over
// the client area the class's arrow must show.
TEST_F(WindowGuiTest, TheClientAreaShowsTheArrowCursor)
{
    Display* x = session.connection;
    int eventBase = 0;
    int errorBase = 0;
    ASSERT_TRUE(XFixesQueryExtension(x, &eventBase, &errorBase)) << "no XFixes on the server";
    int major = 0;
    int minor = 0;
    XFixesQueryVersion(x, &major, &minor);
    expectPicture(InitialView, "start-up");
    const Geometry area = client();
    // A corner of the screen that the window leaves bare.
    const int bareX = area.x > 8 ? 2 : 1021;
    const int bareY = area.y > 8 ? 2 : 765;
    const CursorPicture root = cursorAt(x, bareX, bareY);
    const CursorPicture arrow = fontCursor(x, XC_left_ptr);
    ASSERT_GT(arrow.width, 0) << "the server gave no cursor image";
    ASSERT_FALSE(arrow == root);
    // The program sets its cursor when it learns that the pointer came in.
    CursorPicture overClient = cursorAt(x, area.x + area.width / 2, area.y + area.height / 2);
    for (int k = 0; k < CursorAppearsPolls && !(overClient == arrow); ++k) {
        usleep(10000);
        overClient = cursorNow(x);
    }
    EXPECT_TRUE(overClient == arrow) << "the cursor over the client area is no arrow"
                                     << (overClient == root ? " but the root window's" : "");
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

// SDL_VIDEODRIVER as a user may have it set, with and without an X display.
// Only a driver that puts a window on a desktop will do: the others would
// run with no window to see or close. Wherever no window can be had, one
// line says why, naming the display that was tried.
class WindowGuiVideoDriver : public XSessionTest {};

TEST_F(WindowGuiVideoDriver, OnlyADesktopDriverOpensTheWindowElseOneLineAndExitCode1)
{
    // A runtime folder without a Wayland socket in it.
    const std::string runtime = makeTemporaryDirectory("basin_runtime");
    ASSERT_FALSE(runtime.empty());
    struct Case {
        const char* name;
        const char* driver;         // SDL_VIDEODRIVER, or null: unset
        bool display;               // DISPLAY names the private Xvfb, or is unset
        bool runtimeFolder;         // XDG_RUNTIME_DIR is set, or unset
        const char* waylandDisplay; // WAYLAND_DISPLAY, or null: unset
        const char* cause;          // null: the window opens
    };
    const Case cases[] = {
        {"unset, no display", nullptr, false, true, nullptr,
         "(DISPLAY and WAYLAND_DISPLAY are unset)"},
        {"unset, a display", nullptr, true, true, nullptr, nullptr},
        {"unset, a Wayland display that is not there", nullptr, false, true, "basin-absent-0",
         "the Wayland display \"basin-absent-0\" cannot be opened: "},
        {"empty, no display", "", false, true, nullptr, "(DISPLAY and WAYLAND_DISPLAY are unset)"},
        {"empty, a display", "", true, true, nullptr, nullptr},
        {"x11, no display", "x11", false, true, nullptr, "(DISPLAY is unset)"},
        {"x11, a display", "x11", true, true, nullptr, nullptr},
        {"dummy, no display", "dummy", false, true, nullptr,
         "SDL_VIDEODRIVER asks for \"dummy\", which shows no window on a desktop"},
        {"dummy, a display", "dummy", true, true, nullptr,
         "SDL_VIDEODRIVER asks for \"dummy\", which shows no window on a desktop"},
        {"offscreen, a display", "offscreen", true, true, nullptr,
         "SDL_VIDEODRIVER asks for \"offscreen\", which shows no window on a desktop"},
        {"evdev, a display", "evdev", true, true, nullptr,
         "SDL_VIDEODRIVER asks for \"evdev\", which shows no window on a desktop"},
        {"wayland, no runtime folder", "wayland", false, false, nullptr,
         "the Wayland display \"wayland-0\" needs XDG_RUNTIME_DIR, which is unset"},
        {"wayland beside an X display", "wayland", true, true, nullptr,
         "the Wayland display \"wayland-0\" cannot be opened: "},
        {"wayland with WAYLAND_DISPLAY", "wayland", true, true, "basin-absent-0",
         "the Wayland display \"basin-absent-0\" cannot be opened: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> environment =
            displayEnvironment(c.display ? session.display : std::string());
        environment.push_back(c.runtimeFolder ? "XDG_RUNTIME_DIR=" + runtime : "XDG_RUNTIME_DIR");
        if (c.driver)
            environment.push_back(std::string("SDL_VIDEODRIVER=") + c.driver);
        if (c.waylandDisplay)
            environment.push_back(std::string("WAYLAND_DISPLAY=") + c.waylandDisplay);
        if (c.cause) {
            const Finished run = runToEnd(BASIN_EXPLORER_PATH, environment, GivesUpSeconds);
            const std::string& errors = run.stderrText;
            EXPECT_TRUE(run.ended) << "still running " << GivesUpSeconds << " s after start";
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1)
                << "wait status " << run.status;
            EXPECT_EQ(errors.rfind("basin_explorer: the window could not be created: ", 0), 0u)
                << errors;
            EXPECT_NE(errors.find(c.cause), std::string::npos) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            // The display that was tried is named, not another one.
            if (c.display && std::strcmp(c.driver ? c.driver : "", "wayland") == 0) {
                EXPECT_EQ(errors.find(session.display), std::string::npos) << errors;
            }
            continue;
        }
        program = startProgram(BASIN_EXPLORER_PATH, {}, environment, true);
        const Window window =
            waitForWindow(session.connection, "Orbelin1", "Orbelin1", WindowAppearsSeconds);
        EXPECT_NE(window, Window(0)) << "no window appeared";
        if (window)
            sendDeleteWindow(session.connection, window);
        int status = 0;
        EXPECT_TRUE(waitForExit(program, ProgramEndsSeconds, status)) << "did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        endProgram(program);
    }
    removeTree(runtime);
}

} // namespace
