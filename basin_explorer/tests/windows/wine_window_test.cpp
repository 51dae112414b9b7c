// basin_explorer.exe on Wine, an independent implementation of Win32, on a
// private Xvfb with no window manager: the window shows exactly the render
// pass's picture of the initial view at the client size Wine gives, a left
// click turns it into the picture of the view that click makes, a resize
// redraws that view at the new size, and closing the window ends the process
// with exit code 0. The expected pictures are computed here from the kernel
// and the view arithmetic.
//
// Without a window manager, Wine's X window is the client area alone, and the
// Win32 window rectangle is that area grown by Wine's own frame: 4 pixels
// left, right and bottom, 23 pixels (border and caption) on top.
#include "windows_build.h"

#include "basin_explorer/tests/x_picture.h"
#include "basin_explorer/view.h"
#include "tools/testing/wine.h"
#include "tools/testing/x_session_test.h"

#include <string>

#include <sys/wait.h>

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

        program =
            startProgram(wine, {exePath}, wineEnvironment(WinePrefix, session.display), true);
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

    // The program's window once Wine has mapped it, with its place and size
    // on screen.
    bool waitForProgramWindow(double timeoutSeconds)
    {
        window = waitForWindow(session.connection, "Orbelin1", nullptr, timeoutSeconds);
        if (window == 0)
            return false;
        client = windowGeometry(session.connection, window);
        return true;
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

} // namespace
