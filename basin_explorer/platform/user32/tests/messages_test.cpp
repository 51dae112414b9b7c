// The layer's message queue on the headless backend: the order in which
// posted messages, the quit flag, input and paints are taken, peeking with
// and without removing, a full queue, and pointer moves that wait as one.
#include "basin_explorer/platform/user32/tests/layer_test.h"

namespace {

// ---- Expected message sequences ---------------------------------------------

// Only the latest pointer position waits as a move; a press keeps its place.
const Expected PointerMovesSeq[] = {
    {WM_MOUSEMOVE, Posted | CheckWParam | CheckLParam, 0, MAKELPARAM(3, 4)},
    {WM_RBUTTONDOWN, Posted | CheckWParam | CheckLParam, MK_RBUTTON, MAKELPARAM(3, 4)},
    {WM_MOUSEMOVE, Posted | CheckWParam | CheckLParam, MK_RBUTTON, MAKELPARAM(5, 6)},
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

} // namespace
