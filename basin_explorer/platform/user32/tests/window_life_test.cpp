// The layer's window on the headless backend: the messages of its creation
// and its fixed frame, default processing, the paint of an invalid area,
// the close, and what a size change invalidates.
#include "basin_explorer/platform/user32/tests/layer_test.h"

namespace {

// ---- Expected message sequences ---------------------------------------------

// CreateWindowExA of a hidden window: the limits, the creation and the frame.
const Expected CreationSeq[] = {
    {WM_GETMINMAXINFO, Sent | CheckWParam, 0, 0},
    {WM_NCCREATE, Sent | CheckWParam, 0, 0},
    {WM_NCCALCSIZE, Sent | CheckWParam, FALSE, 0},
    {WM_CREATE, Sent | CheckWParam, 0, 0},
};

// An invalid area painted by default processing: BeginPaint sends the erase
// with the paint's device context.
const Expected PaintSeq[] = {
    {WM_PAINT, Posted | CheckWParam | CheckLParam, 0, 0},
    {WM_ERASEBKGND, Sent | DefaultProcessing | CheckLParam, 0, 0},
};

// WM_CLOSE to default processing destroys the window.
const Expected CloseSeq[] = {
    {WM_DESTROY, Sent | DefaultProcessing | CheckWParam | CheckLParam, 0, 0},
    {WM_NCDESTROY, Sent | DefaultProcessing | CheckWParam | CheckLParam, 0, 0},
};


TEST_F(LayerTest, CreationMessagesAndTheFixedFrame)
{
    headlessReset();
    clearLog(log);
    layerSetSpy(logMessage, &log);
    ASSERT_TRUE(registerClass("Framed", 0, whiteBrush()));
    HWND placed = CreateWindowExA(0, "Framed", "", WS_OVERLAPPEDWINDOW, 100, 50, 300, 300, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(placed, nullptr);
    expectSequence(log, CreationSeq, "creation");
    // The frame recalculation proposed the outer rectangle asked for.
    recalculationProposing(log, {100, 50, 400, 350});
    RECT client;
    ASSERT_TRUE(GetClientRect(placed, &client));
    EXPECT_EQ(client.right, ClientWidth);
    EXPECT_EQ(client.bottom, ClientHeight);
    RECT outer;
    ASSERT_TRUE(GetWindowRect(placed, &outer));
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.top, 50);
    EXPECT_EQ(outer.right, 400);
    EXPECT_EQ(outer.bottom, 350);
    // Default processing of WM_NCCALCSIZE takes the same frame off.
    RECT proposed = outer;
    SendMessageA(placed, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(proposed.left, 100 + WindowFrame.left);
    EXPECT_EQ(proposed.top, 50 + WindowFrame.top);
    EXPECT_EQ(proposed.right, 400 - WindowFrame.right);
    EXPECT_EQ(proposed.bottom, 350 - WindowFrame.bottom);
    // Created hidden: nothing is erased or painted until it is shown.
    EXPECT_FALSE(headlessShown());
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}


TEST_F(LayerTest, DefaultProcessing)
{
    struct Case {
        const char* name;
        UINT message;
        bool deviceContextAsWParam;
        LRESULT result;
        COLORREF corner; // pixel (0, 0) afterwards, the client area black before
    };
    const Case cases[] = {
        {"erase with a device context fills with the class brush", WM_ERASEBKGND, true, 1, White},
        {"erase with no device context paints nothing", WM_ERASEBKGND, false, 1, 0},
        {"WM_TCARD does nothing", WM_TCARD, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillClient(window, 0);
        HDC context = GetDC(window);
        const WPARAM wParam = c.deviceContextAsWParam ? reinterpret_cast<WPARAM>(context) : MK_LBUTTON;
        EXPECT_EQ(DefWindowProcA(window, c.message, wParam, 0), c.result);
        EXPECT_EQ(layerPixel(0, 0), c.corner);
        EXPECT_EQ(layerPixel(ClientWidth - 1, ClientHeight - 1), c.corner);
        ReleaseDC(window, context);
    }
}


TEST_F(LayerTest, PaintErasesOnlyTheInvalidAreaAndValidates)
{
    const RECT invalid = {10, 20, 30, 40};
    InvalidateRect(window, &invalid, TRUE);
    drain();
    expectSequence(log, PaintSeq, "paint");
    EXPECT_EQ(layerPixel(10, 20), White);
    EXPECT_EQ(layerPixel(29, 39), White);
    EXPECT_EQ(layerPixel(30, 39), 0u);
    EXPECT_EQ(layerPixel(29, 40), 0u);
    EXPECT_EQ(layerPixel(9, 20), 0u);
    EXPECT_EQ(layerOpenDeviceContexts(), 0);
}


TEST_F(LayerTest, CloseDestroysTheWindow)
{
    EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
    expectSequence(log, CloseSeq, "close");
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageA(window, First, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}


// A resize invalidates the whole client area where the class asks for a
// redraw in the direction that changed, else only what it uncovers; the
// erase then paints the invalid part with the class brush.
TEST(LayerResize, TheClassStyleDecidesWhatASizeChangeInvalidates)
{
    struct Case {
        const char* name;
        UINT style;
        int width; // from ClientWidth x ClientHeight
        int height;
        bool whole; // else only the new columns or rows
    };
    const Case cases[] = {
        {"both styles, only the width grows", CS_HREDRAW | CS_VREDRAW, ClientWidth + 7,
         ClientHeight, true},
        {"both styles, only the height grows", CS_HREDRAW | CS_VREDRAW, ClientWidth,
         ClientHeight + 5, true},
        {"both styles, only the width shrinks", CS_HREDRAW | CS_VREDRAW, ClientWidth - 9,
         ClientHeight, true},
        {"CS_HREDRAW, only the height grows", CS_HREDRAW, ClientWidth, ClientHeight + 5, false},
        {"CS_VREDRAW, only the width grows", CS_VREDRAW, ClientWidth + 7, ClientHeight, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headlessReset();
        ASSERT_TRUE(registerClass("Styled", c.style, whiteBrush()));
        HWND window = CreateWindowExA(0, "Styled", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300,
                                      nullptr, nullptr, nullptr, nullptr);
        ShowWindow(window, SW_SHOW);
        drain();
        fillClient(window, 0);
        headlessResize(c.width, c.height);
        drain();
        const COLORREF kept = c.whole ? White : 0;
        EXPECT_EQ(layerPixel(0, 0), kept);
        EXPECT_EQ(layerPixel(ClientWidth - 10, ClientHeight - 1), kept);
        // What the resize added is erased either way.
        EXPECT_EQ(layerPixel(c.width - 1, c.height - 1), White);
    }
    headlessReset();
}

} // namespace
