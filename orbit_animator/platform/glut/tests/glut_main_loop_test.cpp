// The order of the main loop's passes, with recording steps linked in place
// of Windows' (main_loop.h): messages first, then the pending redisplay,
// then idle (or a wait when there is no idle callback), then the error
// report.
#include "main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the steps did, in order, and what the recorded world holds.
std::vector<std::string> steps;
int waitingMessages = 0;
int paintMessages = 0; // of the waiting ones, the first few ask for a redisplay
bool redisplayPending = false;
bool idlePostsRedisplay = false;
bool displayPostsRedisplay = false;

} // namespace

// The steps main_loop.h leaves to the platform.
bool dispatchWaitingMessage()
{
    if (waitingMessages == 0)
        return false;
    --waitingMessages;
    if (paintMessages > 0) {
        --paintMessages;
        redisplayPending = true;
        steps.push_back("paint");
    } else {
        steps.push_back("message");
    }
    return true;
}

void waitForMessage()
{
    steps.push_back("wait");
}

void reportGlErrors()
{
    steps.push_back("errors");
}

namespace {

void display()
{
    steps.push_back("display");
    if (displayPostsRedisplay)
        redisplayPending = true;
}

void idle()
{
    steps.push_back("idle");
    if (idlePostsRedisplay)
        redisplayPending = true;
}


struct Case {
    const char* name;
    int messages;
    int paints;
    bool pending;
    bool withIdle;
    bool withErrors;
    bool idlePosts;
    bool displayPosts;
    int passes;
    std::vector<std::string> expected;
};

const Case cases[] = {
    {"waiting messages first, then the pending redisplay, then idle", 2, 0, true, true, false,
     false, false, 1, {"message", "message", "display", "idle"}},
    {"a paint among the messages is drawn in the same pass", 2, 1, false, true, false, false,
     false, 1, {"paint", "message", "display", "idle"}},
    {"no redisplay pending: idle alone", 0, 0, false, true, false, false, false, 1, {"idle"}},
    {"idle's redisplay is drawn before idle runs again", 0, 0, true, true, false, true, false,
     3, {"display", "idle", "display", "idle", "display", "idle"}},
    {"no idle callback: the loop waits for a message", 0, 0, true, false, false, false, false,
     2, {"display", "wait", "wait"}},
    {"no idle callback, but a frame due: no wait", 0, 0, true, false, false, false, true, 2,
     {"display", "display"}},
    {"-gldebug: errors reported after the callbacks", 1, 0, true, true, true, false, false, 1,
     {"message", "display", "idle", "errors"}},
};

TEST(GlutMainLoop, PassesRunInGlutsOrder)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        waitingMessages = c.messages;
        paintMessages = c.paints;
        redisplayPending = c.pending;
        idlePostsRedisplay = c.idlePosts;
        displayPostsRedisplay = c.displayPosts;
        for (int pass = 0; pass < c.passes; ++pass)
            runMainLoopPass(display, c.withIdle ? idle : nullptr, c.withErrors,
                            redisplayPending);
        EXPECT_EQ(steps, c.expected);
    }
}

TEST(GlutMainLoop, TheFlagIsClearedBeforeTheDisplayCallbackRuns)
{
    // A display callback that asks for the next frame keeps its request.
    steps.clear();
    waitingMessages = 0;
    redisplayPending = true;
    displayPostsRedisplay = true;
    runMainLoopPass(display, nullptr, false, redisplayPending);
    EXPECT_TRUE(redisplayPending);

    displayPostsRedisplay = false;
    runMainLoopPass(display, nullptr, false, redisplayPending);
    EXPECT_FALSE(redisplayPending);
    const std::vector<std::string> expected = {"display", "display", "wait"};
    EXPECT_EQ(steps, expected);
}

} // namespace
