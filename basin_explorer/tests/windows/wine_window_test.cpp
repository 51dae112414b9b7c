// basin_explorer.exe on Wine, an independent implementation of Win32, on a
// private Xvfb with no window manager: the window shows exactly the render
// pass's picture of the initial view at the client size Wine gives, a left
// click turns it into the picture of the view that click makes, a resize
// redraws that view at the new size, and closing the window ends the process
// with exit code 0; the same at a 1920 x 1080 client area, where the
// pixels reach the window through the program's own surface in a few large
// copies; and a long pass, on one processor at 3840 x 2160, shows its first
// columns before it ends. The expected pictures are computed here from the
// kernel and the view arithmetic.
//
// Without a window manager, Wine's X window is the client area alone, and the
// Win32 window rectangle is that area grown by Wine's own frame: 4 pixels
// left, right and bottom, 23 pixels (border and caption) on top.
#include "windows_build.h"

#include "basin_explorer/tests/x_picture.h"
#include "basin_explorer/view.h"
#include "tools/testing/memory_steps.h"
#include "tools/testing/wine.h"
#include "tools/testing/x_session_test.h"

#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

constexpr int WindowSize = 300; // outer width and height that the program asks for
constexpr int FrameLeft = 4;
constexpr int FrameRight = 4;
constexpr int FrameTop = 23;
constexpr int FrameBottom = 4;

// One Wine session: Xvfb, the test run's shared prefix, the program.
class WineWindow : public XSessionTest {
protected:
    void SetUp() override
    {
        REQUIRE_WINDOWS_BUILD("x86_64-w64-mingw32-objdump");
        wine = wineBinary();
        if (wine.empty())
            GTEST_SKIP() << "Wine (Debian wine64) not found; basin_explorer.exe is not run";
        ASSERT_FALSE(readFile(std::string(WinePrefix) + "/system.reg").empty())
            << "no Wine prefix in " << WinePrefix << " (the wine_prefix_create test makes it)";
        XSessionTest::SetUp();
        if (HasFatalFailure())
            return;

        // The launcher's words, if any, then Wine's loader and the program.
        std::vector<std::string> command = launcher();
        if (!command.empty() && command.front().empty())
            GTEST_SKIP() << "no launcher for this test (taskset, Debian util-linux)";
        command.push_back(wine);
        command.push_back(exePath);
        const std::string path = command.front();
        command.erase(command.begin());
        program = startProgram(path, command, wineEnvironment(WinePrefix, session.display), true);
        ASSERT_GT(program.pid, 0);
        wineStarted = true;
    }

    void TearDown() override
    {
        endProgram(program);
        // The next test in the prefix brings up Wine's services afresh, on
        // its own display.
        if (wineStarted)
            endWinePrefix(wine, WinePrefix);
        XSessionTest::TearDown();
    }

    // What starts Wine's loader: nothing but the loader unless a fixture says.
    virtual std::vector<std::string> launcher() const { return {}; }

    // The program's window once Wine has mapped it, with its place and size
    // on screen; false at once when the program has ended without one.
    bool waitForProgramWindow(double timeoutSeconds)
    {
        const double deadline = monotonicSeconds() + timeoutSeconds;
        int status = 0;
        do {
            window = waitForWindow(session.connection, "Orbelin1", nullptr, 1);
            if (window != 0) {
                client = windowGeometry(session.connection, window);
                return true;
            }
        } while (!waitForExit(program, 0, status) && monotonicSeconds() < deadline);
        return false;
    }

    // Moves and sizes the X window, which without a window manager is the
    // client area alone; Wine follows.
    void placeClientArea(int x, int y, int width, int height)
    {
        std::string said;
        ASSERT_TRUE(xdotool(session.display,
                            "windowmove " + std::to_string(window) + " " + std::to_string(x) +
                                " " + std::to_string(y) + " windowsize " +
                                std::to_string(window) + " " + std::to_string(width) + " " +
                                std::to_string(height),
                            &said))
            << said;
    }

    // A click at (x, y) of the client area; the view it makes of `view`,
    // from Wine's window rectangle.
    ViewState clickAt(ViewState view, const Geometry& area, int x, int y, int button)
    {
        const int cursorX = area.x + x;
        const int cursorY = area.y + y;
        std::string said;
        EXPECT_TRUE(xdotool(session.display,
                            "mousemove " + std::to_string(cursorX) + " " +
                                std::to_string(cursorY) + " click " + std::to_string(button),
                            &said))
            << said;
        const ScreenRect outer = {area.x - FrameLeft, area.y - FrameTop,
                                  area.x + area.width + FrameRight,
                                  area.y + area.height + FrameBottom};
        return clickedView(view, estimatedClientRect(outer), cursorX, cursorY,
                           button == 1 ? zoomIn : zoomOut);
    }

    static constexpr const char* WinePrefix = WINE_PREFIX_DIR;

    std::string wine;
    bool wineStarted = false;
    Window window = 0;
    Geometry client;
};

TEST_F(WineWindow, DrawsAtStartUpOnAClickAndOnAResizeAndExitsWithZeroOnClose)
{
    ASSERT_TRUE(waitForProgramWindow(90)) << "no \"Orbelin1\" window appeared; Wine said: "
                                          << readStderr(program);
    // Wine's frame, measured: the 300 x 300 window has a 292 x 273 client area.
    EXPECT_EQ(client.width, WindowSize - FrameLeft - FrameRight);
    EXPECT_EQ(client.height, WindowSize - FrameTop - FrameBottom);

    ASSERT_EQ(describe(waitForPicture(session.connection, window, InitialView, client.width,
                                      client.height, 20)),
              "")
        << "initial picture";

    // A left click at a point of the client area, in screen coordinates.
    const int cursorX = client.x + 200;
    const int cursorY = client.y + 80;
    std::string clicked;
    ASSERT_TRUE(xdotool(session.display,
                        "mousemove " + std::to_string(cursorX) + " " + std::to_string(cursorY) +
                            " click 1",
                        &clicked))
        << clicked;
    // The view that the click makes, from Wine's window rectangle.
    const ScreenRect outer = {client.x - FrameLeft, client.y - FrameTop,
                              client.x + client.width + FrameRight,
                              client.y + client.height + FrameBottom};
    const ViewState afterClick =
        clickedView(InitialView, estimatedClientRect(outer), cursorX, cursorY, zoomIn);
    EXPECT_EQ(describe(waitForPicture(session.connection, window, afterClick, client.width,
                                      client.height, 20)),
              "")
        << "picture after the left click";

    // A new size, as a window manager would set it: Wine erases the window
    // while it recalculates the frame, before the pair posted then is taken,
    // so the new picture stays.
    std::string resized;
    ASSERT_TRUE(xdotool(session.display, "windowsize " + std::to_string(window) + " 400 300",
                        &resized))
        << resized;
    EXPECT_EQ(describe(waitForPicture(session.connection, window, afterClick, 400, 300, 20)),
              "")
        << "picture after the resize to 400 x 300";

    sendDeleteWindow(session.connection, window);
    int status = 0;
    ASSERT_TRUE(waitForExit(program, 20, status)) << "the program did not end on close";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A screen that holds a 1920 x 1080 client area and Wine's frame around it.
class FullHdWineWindow : public WineWindow {
protected:
    const char* screen() const override { return "2000x1200x24"; }
};

TEST_F(FullHdWineWindow, ShowsThePassesPicturesAtStartUpAfterClicksAndAfterAResize)
{
    ASSERT_TRUE(waitForProgramWindow(90)) << "no \"Orbelin1\" window appeared; Wine said: "
                                          << readStderr(program);
    placeClientArea(10, 40, 1920, 1080);
    ASSERT_EQ(describe(waitForPicture(session.connection, window, InitialView, 1920, 1080, 30)),
              "")
        << "picture of the first frame recalculation at 1920 x 1080";
    const Geometry area = windowGeometry(session.connection, window);

    struct Click {
        const char* name;
        int x;
        int y;
        int button;
    };
    const Click clicks[] = {
        {"left click off the centre", 1400, 300, 1},
        {"second left click, near the left edge", 30, 1000, 1},
        {"right click", 960, 540, 3},
    };
    ViewState view = InitialView;
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.name);
        view = clickAt(view, area, c.x, c.y, c.button);
        EXPECT_EQ(describe(waitForPicture(session.connection, window, view, 1920, 1080, 30)), "");
    }

    placeClientArea(10, 40, 1280, 1024);
    EXPECT_EQ(describe(waitForPicture(session.connection, window, view, 1280, 1024, 30)), "")
        << "picture after the resize to 1280 x 1024";
}

// The rectangles of the window's damage, as the X server reports each
// change of its pixels, from the first until none has come for
// quietSeconds (or limitSeconds have passed).
std::vector<XRectangle> damageUntilQuiet(Display* display, int damageEventBase,
                                         double quietSeconds, double limitSeconds)
{
    std::vector<XRectangle> areas;
    const double start = monotonicSeconds();
    double last = start;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEventBase + XDamageNotify) {
                areas.push_back(reinterpret_cast<XDamageNotifyEvent&>(event).area);
                last = monotonicSeconds();
            }
        }
        const double now = monotonicSeconds();
        if ((!areas.empty() && now - last >= quietSeconds) || now - start >= limitSeconds)
            return areas;
        struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 20);
    }
}

// The program and Wine on one processor, at a 3840 x 2160 client area: a
// pass then takes many 60 Hz frames, and must show its columns as it goes,
// not only at its end. Wine puts a window's drawing on the X screen only
// when its thread next looks at its queue or, while it draws, once 50 ms
// have passed since it last did: the pass must be long beside that for its
// early columns to reach X before its end whatever the machine's load.
class OneCoreWineWindow : public WineWindow {
protected:
    const char* screen() const override { return "3900x2240x24"; }
    std::vector<std::string> launcher() const override { return {pathTo("taskset"), "-c", std::to_string(oneCpuOfThisProcess())}; }
};

TEST_F(OneCoreWineWindow, ALongPassShowsItsFirstColumnsBeforeItEnds)
{
    ASSERT_TRUE(waitForProgramWindow(90)) << "no \"Orbelin1\" window appeared; Wine said: "
                                          << readStderr(program);
    placeClientArea(10, 40, 3840, 2160);
    ASSERT_EQ(describe(waitForPicture(session.connection, window, InitialView, 3840, 2160, 60)),
              "");
    const Geometry area = windowGeometry(session.connection, window);

    int damageEventBase = 0;
    int errorBase = 0;
    ASSERT_TRUE(XDamageQueryExtension(session.connection, &damageEventBase, &errorBase));
    XDamageCreate(session.connection, window, XDamageReportRawRectangles);
    XSync(session.connection, False);
    const ViewState clicked = clickAt(InitialView, area, 1400, 1000, 1);
    const std::vector<XRectangle> areas =
        damageUntilQuiet(session.connection, damageEventBase, 1.0, 30);

    // The erase comes as the whole client area, then the pass's presents,
    // each of the columns written since the one before (Wine may join
    // changes that reach it within one of its own flushes). The last, at
    // the pass's end, must start right of column 0: the first columns were
    // on the screen before the pass ended.
    std::string seen;
    for (const XRectangle& r : areas)
        seen += " " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                std::to_string(r.width) + "x" + std::to_string(r.height);
    ASSERT_GE(areas.size(), 2u) << seen;
    EXPECT_GT(areas.back().x, 0) << "the columns came all at once:" << seen;
    EXPECT_EQ(areas.back().x + areas.back().width, 3840) << seen;
    EXPECT_EQ(describe(waitForPicture(session.connection, window, clicked, 3840, 2160, 30)), "");
}

// The memory of basin_explorer.exe's process (Wine's loader and libraries,
// the program, the window surface Wine keeps for the window) as the window
// grows through large sizes and shrinks again, read from /proc: while it
// grows, at most what it held at start plus the program's pixels and Wine's
// window surface of the largest size plus MemorySlackBytes; once it has
// shrunk and waited a second without input, at most twice what it held at
// start plus the two frames of the size it has now. The wait takes next to
// no processor time, and the picture is still the window's afterwards.
class LargeWineWindow : public WineWindow {
protected:
    const char* screen() const override { return "8192x4608x24"; }
};

constexpr long MemorySlackBytes = 32L << 20;
constexpr double IdleCpuSeconds = 0.2;

TEST_F(LargeWineWindow, GivesBackTheMemoryOfLargeSizesOnceShrunkAndIdle)
{
    ASSERT_TRUE(waitForProgramWindow(90)) << "no \"Orbelin1\" window appeared; Wine said: "
                                          << readStderr(program);
    ASSERT_EQ(describe(waitForPicture(session.connection, window, InitialView, client.width,
                                      client.height, 20)),
              "");
    int damageEventBase = 0;
    int errorBase = 0;
    ASSERT_TRUE(XDamageQueryExtension(session.connection, &damageEventBase, &errorBase));
    XDamageCreate(session.connection, window, XDamageReportRawRectangles);
    // Wine's loader and libraries counted from what the process held at
    // start: once while it grows, twice once idle.
    const MemoryLimits limits = {1, MemorySlackBytes, 2, 0, IdleCpuSeconds};
    auto resize = [&](const MemoryStep& step) {
        placeClientArea(0, 0, step.width, step.height);
        damageUntilQuiet(session.connection, damageEventBase, 0.4, 60);
        const Geometry area = windowGeometry(session.connection, window);
        return AreaSize{area.width, area.height};
    };
    auto afterIdle = [&](const MemoryStep& step) {
        EXPECT_EQ(describe(waitForPicture(session.connection, window, InitialView, step.width,
                                          step.height, 30)),
                  "")
            << "picture after the memory went back at " << step.width << " x " << step.height;
    };
    ASSERT_NO_FATAL_FAILURE(expectMemoryThroughSteps(program.pid, limits, resize, afterIdle));
    const Geometry area = windowGeometry(session.connection, window);
    const ViewState clicked = clickAt(InitialView, area, 100, 120, 1);
    EXPECT_EQ(describe(waitForPicture(session.connection, window, clicked, area.width,
                                      area.height, 30)),
              "")
        << "a click after the memory went back";
}

} // namespace
