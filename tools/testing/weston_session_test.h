// The fixture of the tests that run a program on weston nested in a private
// Xvfb: SetUp skips the test where weston is not installed, then starts the
// Xvfb (x_session_test.h); TearDown ends the program the test started in
// `program`, the compositor and the server. A test starts weston with
// startWestonNested and its program with startOnWeston, which waits for the
// window and keeps its client area in `area`. Test support, header only: it
// needs GoogleTest, which the benchmarks that share weston_session do not
// link.
#pragma once

#include "tools/testing/weston_session.h"
#include "tools/testing/x_session_test.h"

#include <string>
#include <vector>

class WestonSessionTest : public XSessionTest {
protected:
    void SetUp() override
    {
        if (!onPath("weston"))
            GTEST_SKIP() << "weston is not installed (Debian's weston): no Wayland tests";
        XSessionTest::SetUp();
    }

    void TearDown() override
    {
        endProgram(program);
        stopWeston(weston);
        XSessionTest::TearDown();
    }

    // weston nested in the Xvfb with an output of width x height of its
    // units at the screen's top-left corner, each unit scale x scale pixels.
    void startWestonNested(int width, int height, int scale = 1)
    {
        std::string error;
        ASSERT_TRUE(startWeston(weston, session.display, width, height, error, scale)) << error;
    }

    // The program `path` with `arguments` on the compositor, with the
    // environment changes `environment` (waylandEnvironment's and more), and
    // its window titled `title` once weston shows it, within `seconds`.
    void startOnWeston(const std::string& path, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, const char* title,
                       double seconds)
    {
        program = startProgram(path, arguments, environment, true);
        ASSERT_GT(program.pid, 0) << "cannot start " << path;
        area = waitForWestonWindow(weston, title, anyArea, Geometry(), seconds);
        ASSERT_GT(area.width, 0) << "no " << title << " window appeared in weston";
    }

    // The pointer on weston's panel, away from every picture: weston draws
    // its cursor into the output that the test reads.
    void parkPointer()
    {
        ASSERT_TRUE(westonPointerTo(weston, weston.outputWidth * weston.scale / 2, 16 * weston.scale));
    }

    WestonSession weston;
    Geometry area; // the window's client area, on the output and so on the Xvfb's screen
};
