// orbit_animator as a user meets it: the real program in a real window on a
// private Xvfb with Mesa's software GL, inspected through X requests and a
// screenshot, closed the way a window manager closes it.
// GoogleTest first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "orbit_animator/tests/orbit_x_picture.h"
#include "tools/testing/x_session_test.h"

#include <X11/Xutil.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char* const ProgramPath = ORBIT_ANIMATOR_PATH;
constexpr int Side = OrbitSide;
typedef OrbitPicture Picture;

class OrbitWindowTest : public XSessionTest {
protected:
    Window start(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& changes = {})
    {
        std::vector<std::string> environment = displayEnvironment(session.display);
        environment.insert(environment.end(), changes.begin(), changes.end());
        program = startProgram(ProgramPath, arguments, environment, false);
        return waitForWindow(session.connection, "Veltrane", nullptr, 20);
    }
};

TEST_F(OrbitWindowTest, TitlePlacementAndClass)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> changes;
    };
    const Case cases[] = {
        {"no arguments", {}, {}},
        // glutInit reads the option; the geometry set after it wins.
        {"-geometry 200x200+50+50", {"-geometry", "200x200+50+50"}, {}},
        // As in a Wayland session with Xwayland: DISPLAY is what counts.
        {"beside a Wayland display", {}, {"WAYLAND_DISPLAY=wayland-7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Window window = start(c.arguments, c.changes);
        ASSERT_NE(window, 0u) << "no viewable window titled Veltrane";

        const Geometry placed = windowGeometry(session.connection, window);
        ASSERT_GT(placed.width, 0) << "the window's geometry cannot be read";
        EXPECT_EQ(placed.x, 0);
        EXPECT_EQ(placed.y, 0);
        EXPECT_EQ(placed.width, 500);
        EXPECT_EQ(placed.height, 500);

        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", window);
        int code = 0;
        EXPECT_EQ(commandOutput("xprop -display " + session.display + " -id " + id + " WM_CLASS",
                                code, 10),
                  "WM_CLASS(STRING) = \"orbit_animator\", \"Veltrane\"\n");
        endProgram(program);
    }
}

TEST_F(OrbitWindowTest, ScreenshotsAreTheFieldAtKicksOfTheSchedule)
{
    const Window window = start({});
    ASSERT_NE(window, 0u);

    // The window may be blank until the first frame is shown; a later shot
    // must show another frame, as the kick moves on at every idle pass.
    Picture shots[2];
    int others[2] = {0, 0};
    struct timespec began;
    clock_gettime(CLOCK_MONOTONIC, &began);
    do {
        ASSERT_TRUE(grabOrbitPicture(session.connection, window, shots[0], others[0]));
    } while (shots[0].count() < 1000 && secondsSince(began) < 20);
    ASSERT_GE(shots[0].count(), 1000u) << "no frame appeared";
    // Some way into the sweep, where chaotic layers show every bit of the map.
    struct timespec second = {1, 500000000};
    nanosleep(&second, nullptr);
    do {
        ASSERT_TRUE(grabOrbitPicture(session.connection, window, shots[1], others[1]));
    } while (shots[1] == shots[0] && secondsSince(began) < 20);
    endProgram(program);
    ASSERT_NE(shots[1], shots[0]) << "the picture does not change";

    // Raster the field at every kick of one sweep: each shot must be one of
    // them, and far closer to it than to any other.
    const std::vector<OrbitPicture> sweep = rasterSweep();
    OrbitMatch matches[2];
    for (int i = 0; i < 2; ++i)
        matches[i] = matchOrbitField(sweep, shots[i]);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first frame shown" : "a later frame");
        std::printf("shot %d: best match at kick %.17g, similarity %.4f, next best %.4f\n", i,
                    matches[i].kick, matches[i].best, matches[i].second);
        EXPECT_EQ(others[i], 0) << "pixels that are neither black nor white";
        EXPECT_GT(matches[i].best, 0.95);
        EXPECT_LT(matches[i].second, matches[i].best - 0.2);
    }
    EXPECT_NE(matches[0].kick, matches[1].kick);
}

TEST_F(OrbitWindowTest, ClosingTheWindowEndsWithExitCodeZero)
{
    const Window window = start({});
    ASSERT_NE(window, 0u);
    sendDeleteWindow(session.connection, window);
    int status = 0;
    ASSERT_TRUE(waitForExit(program, 10, status)) << "still running after the window was closed";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Where no window system can be used the program names what is missing, in
// one line, at once: on X11 freeglut's display, on Wayland the compositor's.
TEST(OrbitWithoutDisplay, FailsAtOnceWithOneLine)
{
    const std::string runtime = makeTemporaryDirectory("orbit_no_wayland");
    struct Case {
        const char* name;
        std::vector<std::string> changes;
        std::vector<std::string> arguments;
        std::string line; // empty: any one line that names the display
    };
    const Case cases[] = {
        {"DISPLAY and WAYLAND_DISPLAY unset", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {},
         "orbit_animator: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are "
         "unset)\n"},
        {"DISPLAY without a server", {"DISPLAY=" + deadDisplay(), "SDL_VIDEODRIVER"}, {}, ""},
        {"an empty -display beside DISPLAY", {"DISPLAY=:0", "SDL_VIDEODRIVER"}, {"-display", ""},
         "orbit_animator: no display to open a window on (an empty -display was given)\n"},
        {"a Wayland display that is not there",
         {"DISPLAY", "WAYLAND_DISPLAY=wayland-7", "XDG_RUNTIME_DIR=" + runtime, "SDL_VIDEODRIVER"},
         {}, ""},
        {"an empty DISPLAY counts as unset",
         {"DISPLAY=", "WAYLAND_DISPLAY=wayland-7", "XDG_RUNTIME_DIR=" + runtime, "SDL_VIDEODRIVER"},
         {}, ""},
        {"Wayland without XDG_RUNTIME_DIR",
         {"DISPLAY", "WAYLAND_DISPLAY=wayland-7", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"}, {},
         "orbit_animator: XDG_RUNTIME_DIR is unset: it holds the socket of the Wayland display "
         "\"wayland-7\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run = runToEnd(ProgramPath, c.changes, 10, c.arguments);
        EXPECT_EQ(brokenNoDisplayPromise(run), "");
        if (!c.line.empty()) {
            EXPECT_EQ(run.stderrText, c.line);
        }
    }
    removeTree(runtime);
}

} // namespace
