// orbit_animator as a native Wayland client, with no X server to fall back
// on: the real program in Debian's weston, nested in a private Xvfb (weston's
// output read back from the Xvfb's screen, pixel for pixel), its window
// found in weston's scene graph. The window opens without DISPLAY, with its
// application id, and animates; held at one kick it shows the very pixels
// of the X11 window at that kick; at output scale 2 every point is one pixel
// of the screen; the close button ends it with 0, the compositor killed with
// one line and 1 (label "slow": twenty times), a compositor without a seat
// is refused in one. Skipped with one line where weston is not installed.
// GoogleTest first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>

#include "orbit_animator/tests/orbit_x_picture.h"
#include "tools/testing/weston_session_test.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const ProgramPath = ORBIT_ANIMATOR_PATH;
const char* const Title = "Veltrane";
constexpr double WindowAppearsSeconds = 20;
constexpr double ProgramEndsSeconds = 10;
// The idle calls after which the held schedule stops: kick 0.1 + 200 x 0.005,
// well into the layers of chaos, where every bit of the map shows.
const char* const HeldKick = "ORBIT_ANIMATOR_TEST_IDLE_CALLS=200";

// The shades of `area` of the screen (orbitShades).
std::vector<unsigned char> screenPixels(Display* display, const Geometry& area)
{
    return orbitShades(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height);
}

std::size_t whiteCount(const std::vector<unsigned char>& pixels)
{
    return std::size_t(std::count(pixels.begin(), pixels.end(), 1));
}

// The screen until `area` shows a picture with `minimumWhite` white pixels
// and the same twice in a row (the held field has been drawn), or the time
// is out.
std::vector<unsigned char> settledPixels(Display* display, const Geometry& area,
                                         std::size_t minimumWhite, double seconds)
{
    const double deadline = monotonicSeconds() + secondsUnderLoad(seconds);
    std::vector<unsigned char> last;
    for (;;) {
        std::vector<unsigned char> now = screenPixels(display, area);
        if (whiteCount(now) >= minimumWhite && now == last)
            return now;
        if (monotonicSeconds() > deadline)
            return now;
        last = now;
        sleepFor(0.2);
    }
}

class OrbitWaylandTest : public WestonSessionTest {
protected:
    // weston nested in the Xvfb, the pointer parked on its panel, the
    // program on it alone (no DISPLAY), and its window's client area once
    // weston shows it.
    void startNested(int scale = 1, const std::vector<std::string>& changes = {})
    {
        startWestonNested(800, 600, scale);
        if (HasFatalFailure())
            return;
        parkPointer();
        if (HasFatalFailure())
            return;
        std::vector<std::string> environment = waylandEnvironment(weston);
        environment.insert(environment.end(), changes.begin(), changes.end());
        startOnWeston(ProgramPath, {}, environment, Title, WindowAppearsSeconds);
    }
};

TEST_F(OrbitWaylandTest, OpensWithoutDisplayAnimatesAndShowsTheFieldOfTheSchedule)
{
    startNested();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(area.width, 500);
    EXPECT_EQ(area.height, 500);
    // The desktop file's name, orbit_animator.desktop, as Wayland desktops
    // match windows to their menu entries.
    EXPECT_EQ(westonApplicationId(weston, Title), "orbit_animator");
    // A first frame, and a later one that differs, as the kick moves on.
    const double deadline = monotonicSeconds() + secondsUnderLoad(20);
    std::vector<unsigned char> first;
    do
        first = screenPixels(session.connection, area);
    while (whiteCount(first) < 1000 && monotonicSeconds() < deadline);
    ASSERT_GE(whiteCount(first), 1000u) << "no frame appeared";
    sleepFor(1.5);
    std::vector<unsigned char> later;
    do
        later = screenPixels(session.connection, area);
    while (later == first && monotonicSeconds() < deadline);
    ASSERT_NE(later, first) << "the picture does not change";

    const std::vector<OrbitPicture> sweep = rasterSweep();
    const std::vector<unsigned char>* shots[] = {&first, &later};
    for (const std::vector<unsigned char>* shot : shots) {
        int others = 0;
        const OrbitMatch match = matchOrbitField(sweep, orbitPictureOf(*shot, others));
        EXPECT_EQ(others, 0) << "pixels that are neither black nor white";
        EXPECT_GT(match.best, 0.95) << "at kick " << match.kick;
        EXPECT_LT(match.second, match.best - 0.2);
    }
    EXPECT_EQ(readStderr(program), "");
}

// The program held at one kick, on Wayland and then on the Xvfb itself
// (X11, freeglut): the same GLUT calls give the same pixels.
TEST_F(OrbitWaylandTest, HeldAtOneKickTheSamePixelsAsTheX11Window)
{
    startNested(1, {HeldKick});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(area.width, 500);
    const std::vector<unsigned char> onWayland = settledPixels(session.connection, area, 1000, 20);
    endProgram(program);
    stopWeston(weston);

    program = startProgram(ProgramPath, {}, {"DISPLAY=" + session.display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", HeldKick},
                           true);
    const Window window = waitForWindow(session.connection, Title, nullptr, WindowAppearsSeconds);
    ASSERT_NE(window, 0u) << "no X11 window";
    const Geometry placed = windowGeometry(session.connection, window);
    const std::vector<unsigned char> onX11 =
        settledPixels(session.connection, {placed.x, placed.y, 500, 500}, 1000, 20);

    ASSERT_EQ(onX11.size(), onWayland.size());
    std::size_t differing = 0;
    for (std::size_t k = 0; k < onX11.size(); ++k)
        differing += onX11[k] != onWayland[k];
    EXPECT_EQ(differing, 0u) << "of " << onX11.size() << " pixels, " << whiteCount(onX11)
                             << " white on X11, " << whiteCount(onWayland) << " on Wayland";
    int others = 0;
    const OrbitMatch match = matchOrbitField(orbitPictureOf(onWayland, others));
    EXPECT_EQ(match.index, 200) << "the field of kick " << match.kick;
}

// At output scale 2 the drawing buffer has the output's pixels: 1000 x 1000
// for the 500 x 500 window, every point one pixel. A buffer of 500 x 500
// scaled up by the compositor would show each point as a 2 x 2 block (every
// aligned block of four alike), or blurred into greys.
class OrbitWaylandScale2 : public OrbitWaylandTest {
protected:
    const char* screen() const override { return "1700x1300x24"; }
};

TEST_F(OrbitWaylandScale2, EveryPointIsOnePixelOfTheScreen)
{
    startNested(2, {HeldKick});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(area.width, 1000);
    ASSERT_EQ(area.height, 1000);
    const std::vector<unsigned char> pixels = settledPixels(session.connection, area, 1000, 20);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 2), 0) << "grey pixels: scaled up";
    // Aligned blocks of four that are neither all black nor all white.
    std::size_t mixed = 0;
    for (int row = 0; row < 1000; row += 2)
        for (int column = 0; column < 1000; column += 2) {
            const std::size_t at = std::size_t(row) * 1000 + std::size_t(column);
            const int white = pixels[at] + pixels[at + 1] + pixels[at + 1000] + pixels[at + 1001];
            mixed += white != 0 && white != 4;
        }
    EXPECT_GT(mixed, whiteCount(pixels) / 4) << "points of 2 x 2 pixels: the buffer was scaled up";
}

TEST_F(OrbitWaylandTest, TheCloseButtonEndsItWithExitCodeZero)
{
    startNested();
    if (HasFatalFailure())
        return;
    sleepFor(0.5);
    ASSERT_TRUE(westonClickClose(weston, area));
    int status = 0;
    ASSERT_TRUE(waitForExit(program, ProgramEndsSeconds, status)) << "still running after close";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(readStderr(program), "");
}

// weston killed while the program animates: one line that names the display
// and the loss, exit code 1, within a moment. Empty when it kept that promise.
class OrbitWaylandLoss : public OrbitWaylandTest {
protected:
    std::string killCompositor()
    {
        startNested();
        if (HasFatalFailure())
            return "no window";
        sleepFor(0.3);
        kill(weston.compositor.pid, SIGKILL);
        int status = 0;
        const double deadline = secondsUnderLoad(2);
        const bool ended = waitForExit(program, deadline, status);
        const std::string errors = readStderr(program);
        stopWeston(weston);
        const std::string display = "Wayland display \"" + weston.socket + "\"";
        const std::string broken =
            brokenWaylandPromise(ended, deadline, status, errors, display, "lost the connection");
        if (!broken.empty())
            return broken;
        const std::string line = "orbit_animator: lost the connection to the " + display;
        if (errors.compare(0, line.size(), line) != 0)
            return "not one line \"" + line + " (...)\": \"" + errors + "\"";
        return std::string();
    }
};

TEST_F(OrbitWaylandLoss, TheCompositorKilledEndsItWithOneLine)
{
    EXPECT_EQ(killCompositor(), "");
}

TEST_F(OrbitWaylandLoss, TheCompositorKilledTwentyTimes)
{
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        ASSERT_EQ(killCompositor(), "");
    }
}

// weston's headless backend offers no seat, where SDL's Wayland driver
// would crash inside SDL_Init: one line, exit code 1, at once.
TEST(OrbitWaylandNoSeat, OneLineNamingTheDisplayAndExitCode1)
{
    if (!onPath("weston"))
        GTEST_SKIP() << "weston is not installed (Debian's weston): no Wayland tests";
    WestonSession weston;
    std::string error;
    ASSERT_TRUE(startWeston(weston, "", 640, 480, error)) << error;
    const Finished run = runToEnd(ProgramPath, waylandEnvironment(weston), 10);
    stopWeston(weston);
    EXPECT_EQ(brokenNoDisplayPromise(run), "");
    EXPECT_EQ(run.stderrText, "orbit_animator: no seat (no pointer, no keyboard) on the Wayland "
                              "display \"" + weston.socket + "\"\n");
}

} // namespace
