// What reaches the screen: the program runs on the headless backend with a
// screen of the backend's own, to which every present copies only what
// changed since the one before. Presents come every few thousand pixels, so
// a pass shows itself column by column in many partial presents; after each
// one the screen must hold exactly the client area's pixels (no column lost,
// none stale), also when the window is resized while a pass runs.
#include "basin_explorer/platform/backends/headless/headless.h"
#include "basin_explorer/view.h"
#include "clicked_view.h"
#include "headless_run.h"
#include "picture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {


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

int runWatched(const Watch& setUp)
{
    headlessReset();
    currentView = InitialView;
    watch = setUp;
    layerSetPresentInterval(0);
    headlessKeepScreen(checkScreen, nullptr);
    headlessOnIdle(onIdle, nullptr);
    return callWinMain();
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
    const ScreenRect client = {ClientLeft, ClientTop, ClientLeft + ClientWidth,
                               ClientTop + ClientHeight};
    const ViewState clicked = clickedView(InitialView, client, ClientLeft + ClientWidth / 2,
                                          ClientTop + ClientHeight / 2, zoomIn);
    expectPicture(clicked, ClientWidth, ClientHeight, "after the click");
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

// Writes and fills in any order, each shown by the present after the
// message that made it: columns left in one colour by a fill of the whole
// client area go to the screen without being read, and must still be
// exactly the pixels once anything has been written into them.
TEST(Presenting, ScatteredWritesAndFillsReachTheScreen)
{
    HWND window = headlessWindow(61, 37);
    ShowWindow(window, SW_SHOW);
    layerSetPresentInterval(0);
    headlessKeepScreen(nullptr, nullptr);
    HBRUSH grey = CreateSolidBrush(0x808080);
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    const RECT whole = {0, 0, 61, 37};
    const RECT middle = {20, 5, 31, 30};
    struct Step {
        const char* name;
        void (*act)(HDC context, HBRUSH grey, HBRUSH white, const RECT& whole,
                    const RECT& middle);
    };
    const Step steps[] = {
        {"a fill of the whole client area",
         [](HDC dc, HBRUSH g, HBRUSH, const RECT& w, const RECT&) { FillRect(dc, &w, g); }},
        {"pixels in columns out of order",
         [](HDC dc, HBRUSH, HBRUSH, const RECT&, const RECT&) {
             SetPixel(dc, 40, 3, 0x0000FF);
             SetPixel(dc, 7, 30, 0x00FF00);
             SetPixel(dc, 40, 4, 0xFF0000);
             SetPixel(dc, 60, 36, 0x123456);
             SetPixel(dc, 0, 0, 0x654321);
         }},
        {"a fill of part of some columns",
         [](HDC dc, HBRUSH, HBRUSH wh, const RECT&, const RECT& m) { FillRect(dc, &m, wh); }},
        {"a pixel inside that part, and one beside it",
         [](HDC dc, HBRUSH, HBRUSH, const RECT&, const RECT&) {
             SetPixel(dc, 25, 10, 0x00FFFF);
             SetPixel(dc, 33, 10, 0xFF00FF);
         }},
        {"a pixel, the whole client area again, then a pixel in the same column",
         [](HDC dc, HBRUSH g, HBRUSH, const RECT& w, const RECT&) {
             SetPixel(dc, 40, 2, 0x00FF00);
             FillRect(dc, &w, g);
             SetPixel(dc, 40, 20, 0x0000FF);
         }},
    };
    HDC context = GetDC(window);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(context, grey, white, whole, middle);
        PostMessageA(window, 0x0400, 0, 0); // WM_USER
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        EXPECT_EQ(headlessScreenDifferences(), 0);
    }
    ReleaseDC(window, context);
    DeleteObject(grey);
    DeleteObject(white);
}

// Every band that a present puts through a backend's stage, pasted into
// rows of the client area's width where the band says it belongs.
struct Bands {
    int width;
    int stagePixels;
    std::vector<std::uint32_t> pasted;
    std::vector<RECT> bands;
    bool overfull; // a band held more pixels than the stage
};

void pasteBand(void* context, const RECT& band, const std::uint32_t* rows)
{
    Bands& b = *static_cast<Bands*>(context);
    b.bands.push_back(band);
    const int width = band.right - band.left;
    if (std::int64_t(width) * (band.bottom - band.top) > b.stagePixels)
        b.overfull = true;
    // Only the rows and columns of the client area: a band beyond it fails
    // the checks of its place.
    const LONG height = LONG(b.pasted.size() / b.width);
    for (LONG y = band.top; y < band.bottom && y < height; ++y)
        for (int x = 0; x < width && band.left + x < b.width; ++x)
            b.pasted[std::size_t(y) * b.width + band.left + x] =
                rows[std::size_t(y - band.top) * width + x];
}

// The rows of an area through a backend's stage: the bands follow each
// other from the area's top to its bottom, each as many whole rows as the
// stage holds (the last the rest), in the format the backend asks for.
TEST(Presenting, AnAreaGoesThroughTheStageInBandsOfWholeRows)
{
    constexpr int Width = 700;
    constexpr int Height = 900;
    HWND window = headlessWindow(Width, Height);
    HDC context = GetDC(window);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            SetPixel(context, x, y, COLORREF(x * 7 + y * 131072 + (x ^ y)) & 0xFFFFFF);
    ReleaseDC(window, context);
    // Blue in the low byte, an opaque alpha.
    const PixelFormat swapped = {16, 8, 0, 0xFF000000, 8, 8, 8};
    struct Case {
        const char* name;
        int stagePixels;
        RECT area;
        int bands;
    };
    const int wholeRows = StagePixels / Width;
    const Case cases[] = {
        {"the whole client area: full bands, then the rest", StagePixels, {0, 0, Width, Height},
         (Height + wholeRows - 1) / wholeRows},
        {"as many rows as the stage holds, at an odd place", StagePixels,
         {3, 5, 3 + 512, 5 + 512}, 1},
        {"one row more than the stage holds", StagePixels, {9, 0, 9 + 512, 513}, 2},
        {"one column", StagePixels, {699, 0, 700, Height}, 1},
        {"a row wider than the stage", 511, {0, 0, 512, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bands b = {Width, c.stagePixels,
                   std::vector<std::uint32_t>(std::size_t(Width) * Height, 0), {}, false};
        headlessStageBands(c.stagePixels, swapped, pasteBand, &b);
        layerPresent(c.area);
        headlessStageBands(0, swapped, nullptr, nullptr);
        ASSERT_EQ(int(b.bands.size()), c.bands);
        EXPECT_FALSE(b.overfull);
        LONG next = c.area.top;
        for (const RECT& band : b.bands) {
            EXPECT_EQ(band.left, c.area.left);
            EXPECT_EQ(band.right, c.area.right);
            EXPECT_EQ(band.top, next);
            next = band.bottom;
        }
        if (b.bands.empty())
            continue;
        EXPECT_EQ(next, c.area.bottom);
        long wrong = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const COLORREF c0 = layerPixel(x, y);
                const bool inside =
                    x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
                const std::uint32_t expected =
                    inside ? (c0 >> 16 & 0xFF) | (c0 & 0xFF00) | (c0 & 0xFF) << 16 | 0xFF000000
                           : 0;
                wrong += b.pasted[std::size_t(y) * Width + x] != expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
