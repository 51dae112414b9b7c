// basin_explorer as a user meets it, where only a real window shows it: the
// program on the SDL backend in a private Xvfb, driven with real input
// (xdotool clicks, X resize requests) and checked from screenshots against
// the picture that the arithmetic gives. A storm of clicks and one of size
// changes, and (label "slow") one start-click-close under valgrind's
// memcheck.
// GoogleTest first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "basin_explorer/view.h"
#include "x_picture.h"
#include "tools/testing/memcheck.h"
#include "tools/testing/x_session_test.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const ProgramPath = BASIN_EXPLORER_PATH;

class BasinWindowTest : public XSessionTest {
protected:
    void SetUp() override
    {
        currentView = InitialView;
        XSessionTest::SetUp();
    }
    void TearDown() override
    {
        XSessionTest::TearDown();
        currentView = InitialView;
    }

    // The program's window once it shows the start-up picture, or 0.
    Window start(const std::string& path, const std::vector<std::string>& arguments,
                 double timeoutSeconds)
    {
        program = startProgram(path, arguments, displayEnvironment(session.display), false);
        const Window window =
            waitForWindow(session.connection, "Orbelin1", nullptr, timeoutSeconds);
        if (window == 0)
            return 0;
        area = windowGeometry(session.connection, window);
        const PictureWait wait = waitForPicture(session.connection, window, InitialView,
                                                area.width, area.height, timeoutSeconds);
        EXPECT_EQ(wait.differing, 0)
            << "the start-up picture is not that of the initial view: " << describe(wait);
        return wait.differing == 0 ? window : 0;
    }

    void closeAndExpectExitZero(Window window, double timeoutSeconds)
    {
        sendDeleteWindow(session.connection, window);
        int status = 0;
        ASSERT_TRUE(waitForExit(program, timeoutSeconds, status))
            << "still running after the window was closed";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }

    Geometry area;
};

// 200 clicks sent in one go while the program is held, as a long render pass
// holds it (here it is stopped, so that on a fast machine too every click
// waits): all 400 button events pile up in the X server and in SDL's queue.
// Each click must then be one zoom step in order; a click lost, merged or
// swapped leaves another centre, and so another picture.
TEST_F(BasinWindowTest, ClickStormEndsOnThePictureOfEveryClickInOrder)
{
    constexpr int Clicks = 200;
    const Window window = start(ProgramPath, {}, 30);
    ASSERT_NE(window, 0u);

    // Off the centre, so that every click moves the centre as well.
    const int x = area.x + area.width * 2 / 3;
    const int y = area.y + area.height / 4;
    std::string commands = "mousemove " + std::to_string(x) + " " + std::to_string(y);
    unsigned state = 11;
    int lefts = 0;
    ViewState expected = InitialView;
    for (int k = 0; k < Clicks; ++k) {
        state = state * 1103515245u + 12345u;
        const bool left = (state >> 16) % 2 != 0;
        lefts += left;
        // No delay: xdotool otherwise waits 100 ms after each click.
        commands += left ? " click --delay 0 1" : " click --delay 0 3";
        expected = clickedView(expected, area, x, y, left ? zoomIn : zoomOut);
    }
    struct timespec began;
    clock_gettime(CLOCK_MONOTONIC, &began);
    kill(program.pid, SIGSTOP);
    const bool delivered = xdotool(session.display, commands);
    const double sent = secondsSince(began);
    kill(program.pid, SIGCONT);
    EXPECT_TRUE(delivered) << "xdotool failed";
    const PictureWait wait =
        waitForPicture(session.connection, window, expected, area.width, area.height, 120);
    std::printf("%d clicks (%d left, %d right) sent in %.3f s to the held program; picture of all %d after %.1f s; "
                "client %d x %d; VmHWM %ld kB\n",
                Clicks, lefts, Clicks - lefts, sent, Clicks, secondsSince(began), area.width,
                area.height, statusKilobytes(program.pid, "VmHWM"));
    EXPECT_EQ(wait.differing, 0) << "the picture is not that of the 200 clicks in order: "
                                 << describe(wait);
    closeAndExpectExitZero(window, 10);
}

// 50 resize requests in a row while the program is held: whatever the window
// system reports of them (SDL may fold waiting size changes into the last),
// the picture that stays is that of the last size.
TEST_F(BasinWindowTest, ResizeStormEndsOnThePictureOfTheLastSize)
{
    constexpr int Sizes = 50;
    const Window window = start(ProgramPath, {}, 30);
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    kill(program.pid, SIGSTOP);
    for (int k = 0; k < Sizes; ++k) {
        width = 120 + (k * 71) % 331;
        height = 90 + (k * 43) % 257;
        XResizeWindow(session.connection, window, unsigned(width), unsigned(height));
        XFlush(session.connection);
    }
    kill(program.pid, SIGCONT);
    const PictureWait wait =
        waitForPicture(session.connection, window, InitialView, width, height, 60);
    const Geometry now = windowGeometry(session.connection, window);
    std::printf("%d size changes; final client %d x %d, window %d x %d; VmHWM %ld kB\n", Sizes,
                width, height, now.width, now.height, statusKilobytes(program.pid, "VmHWM"));
    EXPECT_EQ(wait.differing, 0) << "the picture is not that of the last size: "
                                 << describe(wait);
    closeAndExpectExitZero(window, 10);
}

// One start-click-close under memcheck. Counted against the program: an
// invalid access or use of an uninitialised value in its own code (the shell,
// the render pass and the Win32-like layer are all linked into it), and a
// definitely lost block that its own code allocated. SDL, X and D-Bus keep
// blocks of their own; those are listed, not counted.
TEST_F(BasinWindowTest, StartClickCloseUnderMemcheckHasNoFaultOfItsOwn)
{
    char report[] = "/tmp/basin_memcheck_XXXXXX";
    const int fd = mkstemp(report);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::vector<std::string> command = memcheckCommand(report, ProgramPath);
    ASSERT_FALSE(command.empty()) << "valgrind is not on PATH";
    const Window window =
        start(command[0], std::vector<std::string>(command.begin() + 1, command.end()), 240);
    ASSERT_NE(window, 0u) << "no start-up picture under valgrind";

    const int x = area.x + 100;
    const int y = area.y + 50;
    EXPECT_TRUE(xdotool(session.display,
                        "mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
    const PictureWait wait = waitForPicture(session.connection, window,
                                            clickedView(InitialView, area, x, y, zoomIn),
                                            area.width, area.height, 240);
    EXPECT_EQ(wait.differing, 0) << "no picture of the clicked view under valgrind: "
                                 << describe(wait);
    closeAndExpectExitZero(window, 240);

    std::vector<MemcheckError> errors;
    std::string reason;
    const bool read = readMemcheckReport(report, errors, reason);
    std::remove(report);
    ASSERT_TRUE(read) << reason;
    std::string others;
    for (const MemcheckError& error : programsOwnErrors(errors, ProgramPath, others))
        ADD_FAILURE() << "the program's own: " << describeError(error);
    std::printf("%zu errors in the report\n%s", errors.size(), others.c_str());
}

} // namespace
