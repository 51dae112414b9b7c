// What reaches the screen: the program runs on the headless backend with a
// screen of the backend's own, to which every present copies only what
// changed since the one before. Presents come every few thousand pixels, so
// a pass shows itself column by column in many partial presents; after each
// one the screen must hold exactly the client area's pixels (no column lost,
// none stale), also when the window is resized while a pass runs.
#include "basin_explorer/platform/headless.h"
#include "basin_explorer/view.h"
#include "picture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int ClientWidth = 292;
constexpr int ClientHeight = 275;
constexpr int RunEnded = 99;

struct Watch {
    int presents;
    int partialPresents;        // narrower than the client area
    int presentsNotOnScreen;    // after which the screen differed from the pixels
    long firstDifferences;      // pixels that differed after the first such present
    int resizeAtPresent;        // 0: none
    int resizeWidth;
    int resizeHeight;
    void (*action)();
};

Watch watch;

void checkScreen(void*, RECT changed)
{
    ++watch.presents;
    RECT client;
    GetClientRect(layerWindow(), &client);
    if (changed.right - changed.left < client.right)
        ++watch.partialPresents;
    const long differences = headlessScreenDifferences();
    if (differences != 0 && watch.presentsNotOnScreen++ == 0)
        watch.firstDifferences = differences;
    // Queued now, in the middle of a pass: the program takes it when the
    // pass is over.
    if (watch.presents == watch.resizeAtPresent)
        headlessResize(watch.resizeWidth, watch.resizeHeight);
}

void onIdle(void*, int idleCount)
{
    if (idleCount == 0 && watch.action)
        watch.action();
    else if (idleCount > 0 || !watch.action)
        headlessQuit(RunEnded);
}

char emptyCommandLine[] = "";

int runWatched(const Watch& setUp)
{
    headlessReset();
    currentView = InitialView;
    watch = setUp;
    headlessPresentInterval(0);
    headlessKeepScreen(checkScreen, nullptr);
    headlessOnIdle(onIdle, nullptr);
    return WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOWDEFAULT);
}

void leftClickAtCentre()
{
    headlessPress(BackendLeft, ClientWidth / 2, ClientHeight / 2);
    headlessRelease(BackendLeft, ClientWidth / 2, ClientHeight / 2);
}

void expectEveryPresentOnScreen(const char* caption)
{
    EXPECT_EQ(watch.presentsNotOnScreen, 0)
        << caption << ": after " << watch.presentsNotOnScreen << " of " << watch.presents
        << " presents the screen differed from the pixels (" << watch.firstDifferences
        << " pixels after the first)";
    // The passes were shown as they ran, a few columns at a time.
    EXPECT_GT(watch.partialPresents, 4) << caption;
}

TEST(Presenting, EveryPartialPresentLeavesTheScreenEqualToThePixels)
{
    EXPECT_EQ(runWatched({0, 0, 0, 0, 0, 0, 0, leftClickAtCentre}), RunEnded);
    expectEveryPresentOnScreen("start-up and a left click");
    // The headless desktop puts the client area at (44, 49).
    currentView = InitialView;
    recentreOnClick(44.0f, float(44 + ClientWidth), 49.0f, float(49 + ClientHeight),
                    float(44 + ClientWidth / 2), float(49 + ClientHeight / 2));
    zoomIn();
    expectPicture(currentView, ClientWidth, ClientHeight, "after the click");
    EXPECT_EQ(headlessScreenDifferences(), 0);
}

TEST(Presenting, AResizeDuringAPassLosesNoColumn)
{
    struct Case {
        const char* name;
        int resizeAtPresent;
        int width;
        int height;
    };
    // The first pass presents every 4096 settled samples or so: the third
    // present is in its first columns, the tenth well inside it.
    const Case cases[] = {
        {"narrower and taller, early in the pass", 3, 171, 340},
        {"wider and shorter, midway", 10, 405, 96},
        {"wider and taller, midway", 10, 333, 301},
        {"to one column", 6, 1, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runWatched({0, 0, 0, 0, c.resizeAtPresent, c.width, c.height, nullptr}),
                  RunEnded);
        EXPECT_GE(watch.presents, c.resizeAtPresent);
        expectEveryPresentOnScreen(c.name);
        expectPicture(InitialView, c.width, c.height, c.name);
        EXPECT_EQ(headlessScreenDifferences(), 0);
    }
}

} // namespace
