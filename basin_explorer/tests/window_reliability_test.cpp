// basin_explorer as a user meets it, where only a real window shows it: the
// program on the SDL backend in a private Xvfb, driven with real input
// (xdotool clicks, X resize requests) and checked from screenshots against
// the picture that the arithmetic gives. A storm of clicks and one of size
// changes; the window or its display lost from outside; and (label "slow")
// one start-click-close under valgrind's memcheck and twenty losses of each
// kind.
// GoogleTest first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "basin_explorer/platform/backends/sdl/exit_texts.h"
#include "basin_explorer/view.h"
#include "x_picture.h"
#include "tools/testing/memcheck.h"
#include "tools/testing/x_session_test.h"

#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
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

// A click that waits in the queue while the window is moved and resized
// about the pointer, as a drag of its top-left corner does, is mapped with
// the window's rectangle as it is when the click is handled: origin and size
// of one moment. The program is held while the click, 600 other input events
// and then the move and resize reach it, so that it handles the click before it
// takes the size change; the pointer is the centre of both rectangles, so
// the click zooms in about the centre.
TEST_F(BasinWindowTest, AClickHandledAfterAMoveAndResizeUsesTheRectangleOfOneMoment)
{
    const Window window = start(ProgramPath, {}, 30);
    ASSERT_NE(window, 0u);
    const Geometry before = {0, 0, 1000, 740};
    const Geometry after = {300, 270, 400, 200};
    const int x = before.x + before.width / 2;
    const int y = before.y + before.height / 2;
    ASSERT_EQ(x, after.x + after.width / 2);
    ASSERT_EQ(y, after.y + after.height / 2);
    XMoveResizeWindow(session.connection, window, before.x, before.y, unsigned(before.width),
                      unsigned(before.height));
    XSync(session.connection, False);
    const PictureWait resized = waitForPicture(session.connection, window, InitialView,
                                               before.width, before.height, 30);
    ASSERT_EQ(resized.differing, 0) << describe(resized);
    ASSERT_TRUE(xdotool(session.display,
                        "mousemove --sync " + std::to_string(x) + " " + std::to_string(y)));
    // 600 events that the program takes one by one and that change nothing:
    // middle-button presses and releases. Keys would do the same, once the
    // window had the focus that no window manager gives it here.
    kill(program.pid, SIGSTOP);
    const bool delivered = xdotool(session.display, "click --delay 0 1") &&
                           xdotool(session.display, "click --repeat 300 --delay 0 2");
    XMoveResizeWindow(session.connection, window, after.x, after.y, unsigned(after.width),
                      unsigned(after.height));
    XSync(session.connection, False);
    kill(program.pid, SIGCONT);
    ASSERT_TRUE(delivered) << "xdotool failed";
    const Geometry now = windowGeometry(session.connection, window);
    ASSERT_EQ(now.x, after.x);
    ASSERT_EQ(now.width, after.width);
    const PictureWait wait =
        waitForPicture(session.connection, window, clickedView(InitialView, after, x, y, zoomIn),
                       after.width, after.height, 30);
    EXPECT_EQ(wait.differing, 0) << "not the picture of a click at the centre: "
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

// ---- The window or its display lost from outside ---------------------------

// However the program loses its window, it ends within this time with one
// line; a spin or a hang runs into it.
constexpr double LossEndsSeconds = 2;

struct Loss {
    const char* name;
    void (*act)(XSession& session, Window window);
    const char* line; // what the program says, before the display's name
    // The program held to one core, and the loss comes while it presents the
    // columns of a long pass (requests about the window then fail before
    // the program reads that it has gone); otherwise once it is idle.
    bool duringLongPass;
};

const Loss Losses[] = {
    {"the X server ends", endServer, XConnectionLostText, false},
    {"the client is killed", killClient, XConnectionLostText, false},
    {"another client destroys the window", destroyWindow, XWindowDestroyedText, false},
    {"another client destroys the window during a long pass", destroyWindow, XWindowDestroyedText,
     true},
};

// The size that gives the program, on one core, a pass of many presents.
constexpr int LongPassWidth = 1920;
constexpr int LongPassHeight = 1080;

// Grows the window and waits until its picture has changed twice (the
// erase, then the first columns of the pass); false when it did not.
bool startLongPass(XSession& session, Window window)
{
    Display* display = session.connection;
    int damageEvents = 0;
    int damageErrors = 0;
    if (!XDamageQueryExtension(display, &damageEvents, &damageErrors))
        return false;
    const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XMoveResizeWindow(display, window, 0, 0, LongPassWidth, LongPassHeight);
    XFlush(display);
    int changes = 0;
    const double start = monotonicSeconds();
    while (changes < 2 && monotonicSeconds() - start < 10) {
        while (changes < 2 && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            changes += event.type == damageEvents + XDamageNotify;
        }
        struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 50);
    }
    XDamageDestroy(display, damage);
    XFlush(display);
    return changes == 2;
}

// One run on a fresh server: the program up with its first picture, then
// the loss. "" when it ended as promised; otherwise what it did instead.
std::string loseOnce(const Loss& loss, double* seconds)
{
    XSession session;
    std::string error;
    const bool started = loss.duringLongPass ? startXSession(session, error, "1920x1080x24")
                                             : startXSession(session, error);
    if (!started)
        return error;
    Program program =
        loss.duringLongPass
            ? startProgram(pathTo("taskset"),
                           {"-c", std::to_string(oneCpuOfThisProcess()), ProgramPath},
                           displayEnvironment(session.display), true)
            : startProgram(ProgramPath, {}, displayEnvironment(session.display), true);
    const std::string display = session.display;
    std::string broken;
    const Window window = waitForWindow(session.connection, "Orbelin1", nullptr, 30);
    PictureWait shown;
    if (window != 0) {
        const Geometry area = windowGeometry(session.connection, window);
        shown = waitForPicture(session.connection, window, InitialView, area.width, area.height,
                               30);
    }
    int status = 0;
    if (shown.differing != 0) {
        broken = "no start-up picture: " + describe(shown);
    } else if (loss.duringLongPass && !startLongPass(session, window)) {
        broken = "no pass after the window grew";
    } else {
        struct timespec began;
        clock_gettime(CLOCK_MONOTONIC, &began);
        loss.act(session, window);
        const bool ended = waitForExit(program, LossEndsSeconds, status);
        *seconds = secondsSince(began);
        const std::string said = readStderr(program);
        const std::string line = std::string("basin_explorer: ") + loss.line + " \"" + display +
                                 "\"\n";
        if (!ended)
            broken = "still running " + std::to_string(int(LossEndsSeconds)) + " s after the loss";
        else if (!WIFEXITED(status))
            broken = "ended by signal " + std::to_string(WTERMSIG(status));
        else if (WEXITSTATUS(status) != 1)
            broken = "exit code " + std::to_string(WEXITSTATUS(status));
        else if (said != line)
            broken = "said \"" + said + "\", not \"" + line + "\"";
    }
    endProgram(program);
    stopXSession(session);
    return broken;
}

TEST(BasinWindowLoss, LosingTheWindowOrItsDisplayEndsWithOneLineAndExitCode1)
{
    for (const Loss& loss : Losses) {
        SCOPED_TRACE(loss.name);
        double seconds = 0;
        EXPECT_EQ(loseOnce(loss, &seconds), "");
        std::printf("%s: ended %.3f s after the loss\n", loss.name, seconds);
    }
}

// A race between the loss and what the program is doing shows only now and
// then: every kind, twenty times.
TEST(BasinWindowLoss, LosingTheWindowOrItsDisplayTwentyTimesEachNeverFails)
{
    constexpr int Runs = 20;
    for (const Loss& loss : Losses) {
        SCOPED_TRACE(loss.name);
        int failures = 0;
        double slowest = 0;
        for (int run = 0; run < Runs; ++run) {
            double seconds = 0;
            const std::string broken = loseOnce(loss, &seconds);
            slowest = std::max(slowest, seconds);
            if (!broken.empty() && failures++ == 0)
                ADD_FAILURE() << "run " << run + 1 << ": " << broken;
        }
        std::printf("%s: %d runs, %d failures, slowest end %.3f s after the loss\n", loss.name,
                    Runs, failures, slowest);
        EXPECT_EQ(failures, 0);
    }
}

} // namespace
