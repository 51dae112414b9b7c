// orbit_animator when its display fails it: the real program on a private
// Xvfb, its window lost from outside after the first frames (the server
// ends, the client is killed, another client destroys the window), or its
// context refused at start (-indirect, which Xvfb does not serve); the
// window destroyed twenty times (label "slow"; also under emulation). Each
// time the program must end at once with exit code 1 and one line on
// stderr that names the display and the cause.
// GoogleTest first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "orbit_animator/tests/orbit_x_picture.h"
#include "tools/testing/x_session.h"

#include <sys/wait.h>

#include <string>

namespace {

const char* const ProgramPath = ORBIT_ANIMATOR_PATH;

// However the program loses its display, it ends within this time.
constexpr double LossEndsSeconds = 2;

// A window minimised (unmapped) when another client destroys it: the
// program draws nothing into it meanwhile, so no present can fail.
void unmapThenDestroyWindow(XSession& session, Window window)
{
    XUnmapWindow(session.connection, window);
    XFlush(session.connection);
    sleepFor(0.3);
    destroyWindow(session, window);
}

// The program's exit and what it said, against the one line it owes.
std::string brokenPromise(bool ended, int status, const std::string& said,
                          const std::string& line)
{
    if (!ended)
        return "still running " + std::to_string(int(LossEndsSeconds)) + " s after the loss";
    if (!WIFEXITED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 1)
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (said != line)
        return "said \"" + said + "\", not \"" + line + "\"";
    return "";
}

struct Loss {
    const char* name;
    void (*act)(XSession& session, Window window);
    const char* line; // what the program says, before the display's name
};

// The program on a private Xvfb, `loss` once its frames are shown; empty
// when it then kept its promise, else what went wrong.
std::string brokenAfter(const Loss& loss)
{
    XSession session;
    std::string error;
    if (!startXSession(session, error))
        return error;
    const std::string display = session.display;
    Program program = startProgram(ProgramPath, {}, displayEnvironment(session.display), true);
    const Window window = waitForWindow(session.connection, "Veltrane", nullptr, 20);
    std::string broken = window == 0 ? "no viewable window titled Veltrane" : "";
    // Frames are being drawn and presented when the loss comes.
    OrbitPicture shot;
    int others = 0;
    struct timespec began;
    clock_gettime(CLOCK_MONOTONIC, &began);
    while (window != 0 && grabOrbitPicture(session.connection, window, shot, others) &&
           shot.count() < 1000 && secondsSince(began) < 20)
        sleepFor(0.05);
    if (broken.empty() && shot.count() < 1000)
        broken = "no frame shown before the loss";
    if (broken.empty()) {
        loss.act(session, window);
        int status = 0;
        const bool ended = waitForExit(program, LossEndsSeconds, status);
        broken = brokenPromise(ended, status, readStderr(program),
                               std::string("orbit_animator: ") + loss.line + " \"" + display +
                                   "\"\n");
    }
    endProgram(program);
    stopXSession(session);
    return broken;
}

const Loss DestroyedWindow = {"another client destroys the window", destroyWindow,
                              "the window was destroyed on the display"};

TEST(OrbitDisplayLoss, LosingTheWindowOrItsDisplayEndsWithOneLineAndExitCode1)
{
    const Loss losses[] = {
        {"the X server ends", endServer, "lost the connection to the display"},
        {"the client is killed", killClient, "lost the connection to the display"},
        DestroyedWindow,
        {"another client destroys the window while it is unmapped", unmapThenDestroyWindow,
         "the window was destroyed on the display"},
    };
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.name);
        EXPECT_EQ(brokenAfter(loss), "");
    }
}

// The window destroyed mid-animation, twenty times: the swap into it may
// fail first as GLX's own error (GLXBadDrawable), which is the same loss
// (seen under emulation, where the timing differs: this test runs there too).
TEST(OrbitDisplayLoss, TheWindowDestroyedTwentyTimes)
{
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        ASSERT_EQ(brokenAfter(DestroyedWindow), "");
    }
}

// Xvfb, like Xorg since 1.20, serves no indirect GLX context unless started
// with +iglx.
TEST(OrbitDisplayLoss, AnIndirectContextRefusedEndsWithOneLineAndExitCode1)
{
    XSession session;
    std::string error;
    ASSERT_TRUE(startXSession(session, error)) << error;
    Program program =
        startProgram(ProgramPath, {"-indirect"}, displayEnvironment(session.display), true);
    int status = 0;
    const bool ended = waitForExit(program, 10, status);
    EXPECT_EQ(brokenPromise(ended, status, readStderr(program),
                            "orbit_animator: no indirect OpenGL context (-indirect) on the "
                            "display \"" +
                                session.display + "\"\n"),
              "");
    endProgram(program);
    stopXSession(session);
}

} // namespace
