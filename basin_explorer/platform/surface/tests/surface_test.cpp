// The surface through the layer's device contexts on the headless backend:
// writes clipped to the client area, a fill that fails, the pixels a resize
// keeps, and when what changed goes to the screen.
#include "basin_explorer/platform/user32/tests/layer_test.h"

namespace {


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
