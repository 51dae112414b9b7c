// The Win32-like layer on its own, on the headless backend: the order in
// which messages are taken, creation and frame, default processing, device
// contexts, brushes, class registration and its errors, and what a resize
// does to the pixels.
#include "basin_explorer/platform/backends/headless/headless.h"
#include "message_log.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr COLORREF White = 0xFFFFFF;
constexpr UINT First = 0x0400; // WM_USER: numbers of the test's own
constexpr UINT Second = 0x0401;
constexpr UINT Third = 0x0402;


ATOM registerClass(const char* name, UINT style, HBRUSH background)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return RegisterClassExA(&windowClass);
}

HBRUSH whiteBrush()
{
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

void fillClient(HWND window, COLORREF colour)
{
    HDC context = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(context, &client, brush);
    DeleteObject(brush);
    ReleaseDC(window, context);
}

// ---- Expected message sequences ---------------------------------------------

// Only the latest pointer position waits as a move; a press keeps its place.
const Expected PointerMovesSeq[] = {
    {WM_MOUSEMOVE, Posted | CheckWParam | CheckLParam, 0, MAKELPARAM(3, 4)},
    {WM_RBUTTONDOWN, Posted | CheckWParam | CheckLParam, MK_RBUTTON, MAKELPARAM(3, 4)},
    {WM_MOUSEMOVE, Posted | CheckWParam | CheckLParam, MK_RBUTTON, MAKELPARAM(5, 6)},
};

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

// Takes every message that waits, dispatching each; the log shows them.
void drain()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

class LayerTest : public ::testing::Test {
protected:
    // A shown window of a 300 x 300 outer size with the white class brush,
    // the messages of its creation done.
    void SetUp() override
    {
        headlessReset();
        ASSERT_TRUE(registerClass("Test", CS_HREDRAW | CS_VREDRAW, whiteBrush()));
        window = CreateWindowExA(0, "Test", "test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                 CW_USEDEFAULT, 300, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWDEFAULT);
        UpdateWindow(window);
        // The show erased the client area white; the tests start from black.
        fillClient(window, 0);
        clearLog(log);
        layerSetSpy(logMessage, &log);
    }

    void TearDown() override { headlessReset(); }

    HWND window = nullptr;
    MessageLog log;
};

TEST_F(LayerTest, PostedMessagesThenTheQuitFlagThenInputThenPaint)
{
    headlessPress(BackendLeft, 5, 6);
    PostMessageA(window, First, 1, 2);
    PostQuitMessage(5);
    // Posted after the quit, taken before it: WM_QUIT is made only when no
    // posted message waits.
    PostMessageA(window, Second, 3, 4);
    InvalidateRect(window, nullptr, FALSE);
    struct Taken {
        UINT message;
        WPARAM wParam;
    };
    const Taken expected[] = {
        {First, 1}, {Second, 3}, {WM_QUIT, 5}, {WM_LBUTTONDOWN, MK_LBUTTON}, {WM_PAINT, 0}};
    MSG msg;
    for (const Taken& taken : expected) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, taken.message);
        EXPECT_EQ(msg.wParam, taken.wParam);
        EXPECT_EQ(msg.hwnd, taken.message == WM_QUIT ? nullptr : window);
    }
    // WM_PAINT stays until the window is validated, which dispatching does.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    DispatchMessageA(&msg);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(LayerTest, PeekWithoutRemovingAndWithAFilter)
{
    PostMessageA(window, First, 0, 0);
    PostMessageA(window, Second, 0, 0);
    PostMessageA(window, Third, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, First);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, Second, Third, PM_REMOVE));
    EXPECT_EQ(msg.message, Second);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, First);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, Third);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// Looking at the quit message leaves it pending, with its exit code, until a
// look that removes it; then nothing waits.
TEST_F(LayerTest, PeekWithoutRemovingLeavesTheQuitMessagePending)
{
    PostQuitMessage(7);
    MSG msg;
    for (UINT removal : {PM_NOREMOVE, PM_NOREMOVE, PM_REMOVE}) {
        SCOPED_TRACE(removal == PM_REMOVE ? "removing" : "not removing");
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, removal));
        EXPECT_EQ(msg.message, UINT(WM_QUIT));
        EXPECT_EQ(msg.wParam, WPARAM(7));
    }
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// As on Windows, a thread's queue holds up to 10,000 messages; the next post
// is refused with FALSE rather than dropped in silence, and none is lost.
TEST_F(LayerTest, AFullQueueRefusesThePostAndKeepsEveryMessageInOrder)
{
    const int capacity = 10000;
    for (int k = 0; k < capacity; ++k)
        ASSERT_TRUE(PostMessageA(window, First, WPARAM(k), 0)) << k;
    EXPECT_FALSE(PostMessageA(window, Second, 0, 0));
    MSG msg;
    for (int k = 0; k < capacity; ++k) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        ASSERT_EQ(msg.message, UINT(First));
        ASSERT_EQ(msg.wParam, WPARAM(k));
    }
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(LayerTest, OnlyTheLatestPointerMoveWaits)
{
    headlessMovePointer(1, 2);
    headlessMovePointer(3, 4);
    headlessPress(BackendRight, 3, 4);
    headlessMovePointer(5, 6);
    drain();
    expectSequence(log, PointerMovesSeq, "pointer moves");
}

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

TEST_F(LayerTest, DeviceContextWritesStayInsideTheClientArea)
{
    HDC context = GetDC(window);
    EXPECT_EQ(layerOpenDeviceContexts(), 1);
    EXPECT_EQ(SetPixel(context, ClientWidth - 1, ClientHeight - 1, 0x123456), 0x123456u);
    EXPECT_EQ(GetPixel(context, ClientWidth - 1, ClientHeight - 1), 0x123456u);
    struct Outside {
        int x;
        int y;
    };
    for (const Outside& p : {Outside{ClientWidth, 0}, Outside{0, ClientHeight}, Outside{-1, 0},
                             Outside{0, -1}})
        EXPECT_EQ(SetPixel(context, p.x, p.y, 0x123456), CLR_INVALID) << p.x << "," << p.y;
    // The right and bottom edges of a fill are exclusive.
    const RECT area = {1, 2, 4, 6};
    HBRUSH brush = CreateSolidBrush(0x0000FF);
    EXPECT_EQ(layerLiveBrushes(), 1);
    EXPECT_NE(FillRect(context, &area, brush), 0);
    EXPECT_EQ(layerPixel(1, 2), 0x0000FFu);
    EXPECT_EQ(layerPixel(3, 5), 0x0000FFu);
    EXPECT_EQ(layerPixel(4, 5), 0u);
    EXPECT_EQ(layerPixel(3, 6), 0u);
    EXPECT_EQ(layerPixel(0, 2), 0u);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(layerLiveBrushes(), 0);
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(ReleaseDC(window, context), 1);
    EXPECT_EQ(layerOpenDeviceContexts(), 0);
    // A released context writes nothing.
    EXPECT_EQ(SetPixel(context, 0, 0, 0x123456), CLR_INVALID);
    EXPECT_EQ(layerPixel(0, 0), 0u);
}

TEST_F(LayerTest, AFailedFillLeavesTheAreaAsItWas)
{
    HDC context = GetDC(window);
    HBRUSH brushes[64];
    for (HBRUSH& brush : brushes)
        brush = CreateSolidBrush(0x00FF00);
    EXPECT_EQ(CreateSolidBrush(0), nullptr);
    const RECT area = {0, 0, 5, 5};
    EXPECT_EQ(FillRect(context, &area, nullptr), 0);
    EXPECT_EQ(FillRect(nullptr, &area, brushes[0]), 0);
    EXPECT_EQ(layerPixel(0, 0), 0u);
    for (HBRUSH brush : brushes)
        DeleteObject(brush);
    ReleaseDC(window, context);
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

std::string lastErrorText()
{
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, text, sizeof text, nullptr);
    return text;
}

TEST(LayerErrors, ClassRegistrationAndWindowCreation)
{
    headlessReset();
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = 48; // 32-bit Windows' size of the record
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "Sized";
    EXPECT_EQ(RegisterClassExA(&windowClass), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    EXPECT_NE(registerClass("Twice", 0, nullptr), 0);
    EXPECT_EQ(registerClass("TWICE", 0, nullptr), 0); // names compare without case
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_EQ(lastErrorText(), "Class already exists.");

    EXPECT_EQ(CreateWindowExA(0, "Unknown", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(lastErrorText(), "Cannot find window class.");

    headlessRefuseWindows("cannot open display :42");
    EXPECT_EQ(CreateWindowExA(0, "Twice", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(lastErrorText(), "cannot open display :42");
    headlessReset();
}

// A buffer one byte short of the text and its terminating zero gets
// nothing, not even in the bytes past its end; one that holds both gets them.
TEST(LayerErrors, FormatMessageWritesNothingPastTheBuffer)
{
    headlessReset();
    EXPECT_NE(registerClass("Twice", 0, nullptr), 0);
    EXPECT_EQ(registerClass("Twice", 0, nullptr), 0);
    const char text[] = "Class already exists.";
    const DWORD length = DWORD(sizeof text - 1);
    struct Case {
        const char* name;
        DWORD size;
        DWORD result;
    };
    const Case cases[] = {
        {"as long as the text", length, 0},
        {"the text and its zero", length + 1, length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, ERROR_CLASS_ALREADY_EXISTS, 0, buffer, c.size, nullptr),
                  c.result);
        if (c.result == 0) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        } else {
            EXPECT_STREQ(buffer, text);
        }
        for (std::size_t k = c.size; k < sizeof buffer; ++k)
            ASSERT_EQ(buffer[k], '#') << "byte " << k << " past a buffer of " << c.size;
    }
    headlessReset();
}

TEST(LayerResize, PixelsKeepTheirPlaceAndOnlyNewAreaIsErased)
{
    headlessReset();
    // No CS_HREDRAW | CS_VREDRAW: only what the resize uncovers is invalid.
    ASSERT_TRUE(registerClass("Plain", 0, whiteBrush()));
    HWND window = CreateWindowExA(0, "Plain", "", WS_OVERLAPPEDWINDOW, 0, 0,
                                  4 + WindowFrame.left + WindowFrame.right,
                                  3 + WindowFrame.top + WindowFrame.bottom, nullptr, nullptr,
                                  nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    drain();
    HDC context = GetDC(window);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(context, x, y, COLORREF(10 * y + x + 1));
    ReleaseDC(window, context);

    struct Step {
        const char* name;
        bool greyFirst; // the whole client area filled grey before the resize
        int width;
        int height;
        // 'k': the value drawn before (10y + x + 1), 'W': white, 'G': grey
        const char* rows;
    };
    // What a resize uncovers is erased with the class brush; what stays
    // inside keeps its pixels, also those a fill of the whole client area
    // left in one colour.
    const Step steps[] = {
        {"two columns wider", false, 6, 3, "kkkkWW" "kkkkWW" "kkkkWW"},
        {"one row taller", false, 6, 4, "kkkkWW" "kkkkWW" "kkkkWW" "WWWWWW"},
        {"smaller", false, 3, 2, "kkk" "kkk"},
        // Two whole strips of eight columns and one more: the fill leaves
        // the two out of memory, in one colour.
        {"wider, to seventeen columns", false, 17, 2,
         "kkkWWWWWWWWWWWWWW" "kkkWWWWWWWWWWWWWW"},
        {"all grey, then wider", true, 25, 2,
         "GGGGGGGGGGGGGGGGGWWWWWWWW" "GGGGGGGGGGGGGGGGGWWWWWWWW"},
    };
    constexpr COLORREF Grey = 0x808080;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.greyFirst)
            fillClient(window, Grey);
        headlessResize(step.width, step.height);
        drain();
        for (int y = 0; y < step.height; ++y) {
            for (int x = 0; x < step.width; ++x) {
                const char kind = step.rows[y * step.width + x];
                const COLORREF expected = kind == 'W'   ? White
                                          : kind == 'G' ? Grey
                                                        : COLORREF(10 * y + x + 1);
                EXPECT_EQ(layerPixel(x, y), expected) << x << "," << y;
            }
        }
    }
    headlessReset();
}

// Changes reach the screen once they have waited the present interval (a
// frame), after the message that made them, and in any case before the
// thread waits for the next message.
TEST_F(LayerTest, PixelsGoToTheScreenAfterADispatchedMessageThatChangedThem)
{
    layerSetPresentInterval(0);
    PostMessageA(window, First, 0, 0);
    drain(); // shows what the set-up drew
    const int before = headlessPresents();
    PostMessageA(window, First, 0, 0);
    drain();
    EXPECT_EQ(headlessPresents(), before); // nothing changed, nothing shown
    HDC context = GetDC(window);
    SetPixel(context, 1, 1, White);
    ReleaseDC(window, context);
    PostMessageA(window, First, 0, 0);
    drain();
    EXPECT_EQ(headlessPresents(), before + 1);
}

TEST_F(LayerTest, PixelsGoToTheScreenBeforeTheThreadWaits)
{
    // An interval no test outlasts: only the wait can show the change.
    layerSetPresentInterval(3600L * 1000 * 1000 * 1000);
    HDC context = GetDC(window);
    SetPixel(context, 1, 1, White);
    ReleaseDC(window, context);
    PostMessageA(window, First, 0, 0);
    drain();
    const int before = headlessPresents();
    WaitMessage(); // nothing queued: the backend ends the wait with a quit
    EXPECT_EQ(headlessPresents(), before + 1);
}

} // namespace
