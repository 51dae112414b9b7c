// orbit_animator.exe on Wine, an independent implementation of Win32 and
// WGL, on a private Xvfb with no window manager: the window "Veltrane" has
// a 500 x 500 client area with its frame's corner at the screen's top-left,
// its pictures are the orbit field at kicks of the schedule and move on from
// frame to frame, -geometry changes none of it, and closing the window ends
// the process with exit code 0. Where there can be no window (no display, a
// GLUT option without its argument) the program ends at once with one line
// on stderr and exit code 1.
//
// Without a window manager Wine's X window is the client area alone, and
// Wine's own frame around it is 4 pixels left, right and bottom and 23 on
// top: a frame at (0, 0) puts the client area at (4, 23).
// GoogleTest first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "orbit_animator/tests/orbit_x_picture.h"
#include "tools/testing/wine.h"
#include "tools/testing/x_session_test.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string ExePath = WINDOWS_BUILD_DIR "/bin/orbit_animator.exe";
const char* const WinePrefix = WINE_PREFIX_DIR;
constexpr int FrameLeft = 4;
constexpr int FrameTop = 23;

// The rasters of one sweep, made once for every test of this process.
const std::vector<OrbitPicture>& sweep()
{
    static const std::vector<OrbitPicture> rasters = rasterSweep();
    return rasters;
}

class WineOrbit : public XSessionTest {
protected:
    void SetUp() override
    {
        if (!onPath("x86_64-w64-mingw32-objdump"))
            GTEST_SKIP() << "mingw-w64 not found (Debian g++-mingw-w64-x86-64); "
                            "orbit_animator.exe is not built";
        ASSERT_FALSE(readFile(ExePath).empty()) << ExePath << " was not built";
        wine = wineBinary();
        if (wine.empty())
            GTEST_SKIP() << "Wine (Debian wine64) not found; orbit_animator.exe is not run";
        ASSERT_FALSE(readFile(std::string(WinePrefix) + "/system.reg").empty())
            << "no Wine prefix in " << WinePrefix << " (the wine_prefix_create test makes it)";
        XSessionTest::SetUp();
    }

    void TearDown() override
    {
        endProgram(program);
        if (!wine.empty())
            endWinePrefix(wine, WinePrefix);
        XSessionTest::TearDown();
    }

    // Starts the program and waits for its window (Wine takes a few seconds
    // to bring up its own services first).
    Window start(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> words = {ExePath};
        words.insert(words.end(), arguments.begin(), arguments.end());
        program = startProgram(wine, words, wineEnvironment(WinePrefix, session.display), true);
        if (program.pid <= 0)
            return 0;
        return waitForWindow(session.connection, "Veltrane", nullptr, 60);
    }

    // The first picture with some points on it, and when it was read.
    bool waitForFrame(Window window, OrbitPicture& shot, int& others, double& seconds,
                      const OrbitPicture* differentFrom)
    {
        struct timespec began;
        clock_gettime(CLOCK_MONOTONIC, &began);
        do {
            if (!grabOrbitPicture(session.connection, window, shot, others))
                return false;
            if (shot.count() >= 1000 && (differentFrom == nullptr || shot != *differentFrom)) {
                seconds = secondsSince(startTime);
                return true;
            }
            sleepFor(0.02);
        } while (secondsSince(began) < 20);
        return false;
    }

    void expectPlacedAtTheTopLeft(Window window)
    {
        const Geometry client = windowGeometry(session.connection, window);
        EXPECT_EQ(client.x, FrameLeft);
        EXPECT_EQ(client.y, FrameTop);
        EXPECT_EQ(client.width, OrbitSide);
        EXPECT_EQ(client.height, OrbitSide);
    }

    void closeAndExpectExitCodeZero(Window window)
    {
        sendDeleteWindow(session.connection, window);
        int status = 0;
        ASSERT_TRUE(waitForExit(program, 20, status)) << "still running after the close";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    std::string wine;
    struct timespec startTime = {0, 0};
};

TEST_F(WineOrbit, ShowsTheFieldAtKicksOfTheScheduleFrameAfterFrameAndExitsWithZeroOnClose)
{
    sweep();
    clock_gettime(CLOCK_MONOTONIC, &startTime);
    const Window window = start({});
    ASSERT_NE(window, 0u) << "no window \"Veltrane\" appeared; Wine said: "
                          << readStderr(program);
    expectPlacedAtTheTopLeft(window);

    OrbitPicture shots[2];
    int others[2] = {0, 0};
    double seconds[2] = {0, 0};
    ASSERT_TRUE(waitForFrame(window, shots[0], others[0], seconds[0], nullptr))
        << "no frame appeared";
    // Some way into the sweep, where chaotic layers show every bit of the map.
    sleepFor(1.5);
    ASSERT_TRUE(waitForFrame(window, shots[1], others[1], seconds[1], &shots[0]))
        << "the picture does not change";

    OrbitMatch matches[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first frame read" : "a later frame");
        matches[i] = matchOrbitField(sweep(), shots[i]);
        std::printf("shot %d at %.2f s: best match at kick %.17g (index %d), similarity %.4f, "
                    "next best %.4f\n",
                    i, seconds[i], matches[i].kick, matches[i].index, matches[i].best,
                    matches[i].second);
        EXPECT_EQ(others[i], 0) << "pixels that are neither black nor white";
        EXPECT_GT(matches[i].best, 0.95);
        EXPECT_LT(matches[i].second, matches[i].best - 0.2);
    }
    EXPECT_NE(matches[0].index, matches[1].index);
    // One kick step per frame: the frames shown between the two shots.
    const int frames = (matches[1].index - matches[0].index + 681) % 681;
    std::printf("%d frames in %.2f s: %.1f frames per second under Wine\n", frames,
                seconds[1] - seconds[0], frames / (seconds[1] - seconds[0]));

    closeAndExpectExitCodeZero(window);
}

TEST_F(WineOrbit, GeometryOptionChangesNeitherPlaceNorSize)
{
    // glutInit takes the option; the program's own geometry comes after it.
    clock_gettime(CLOCK_MONOTONIC, &startTime);
    const Window window = start({"-geometry", "200x200+50+50"});
    ASSERT_NE(window, 0u) << "no window \"Veltrane\" appeared; Wine said: "
                          << readStderr(program);
    expectPlacedAtTheTopLeft(window);
    OrbitPicture shot;
    int others = 0;
    double seconds = 0;
    ASSERT_TRUE(waitForFrame(window, shot, others, seconds, nullptr)) << "no frame appeared";
    EXPECT_GT(matchOrbitField(sweep(), shot).best, 0.95);
    closeAndExpectExitCodeZero(window);
}

TEST(WineOrbitWithoutWindow, EndsWithOneLineAndExitCodeOne)
{
    if (!onPath("x86_64-w64-mingw32-objdump"))
        GTEST_SKIP() << "mingw-w64 not found; orbit_animator.exe is not built";
    const std::string wine = wineBinary();
    if (wine.empty())
        GTEST_SKIP() << "Wine (Debian wine64) not found; orbit_animator.exe is not run";
    struct Case {
        const char* name;
        const char* arguments;
        const char* line;
    };
    // Without a display, as glutInit reads the line before any window; the C
    // runtime writes its text-mode line ending, CR LF.
    const Case cases[] = {
        {"no display", "", "orbit_animator: cannot create the window\r\n"},
        {"-geometry without its argument", " -iconic -geometry",
         "orbit_animator: -geometry must be followed by an argument\r\n"},
        {"-display without its argument", " -display",
         "orbit_animator: -display must be followed by an argument\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string said;
        EXPECT_EQ(runUnderWine(wine, WinePrefix, "'" + ExePath + "'" + c.arguments, 60, &said), 1);
        EXPECT_EQ(withoutWineClientErrors(said), c.line);
    }
}

} // namespace
