// What the layer's tests on the headless backend share: a fresh layer with
// one shown window of the test window's size and the white class brush,
// every delivered message logged, and small helpers to register a class,
// fill the client area and dispatch what waits. For the tests beside each
// part of the layer (user32/tests, surface/tests); no test of its own.
#pragma once

#include "basin_explorer/platform/backends/headless/headless.h"
#include "basin_explorer/tests/message_log.h"
#include "basin_explorer/tests/test_window.h"

#include <gtest/gtest.h>

inline constexpr COLORREF White = 0xFFFFFF;
inline constexpr UINT First = 0x0400; // WM_USER: numbers of the test's own
inline constexpr UINT Second = 0x0401;
inline constexpr UINT Third = 0x0402;


inline ATOM registerClass(const char* name, UINT style, HBRUSH background)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = style;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return RegisterClassExA(&windowClass);
}

inline HBRUSH whiteBrush()
{
    return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

inline void fillClient(HWND window, COLORREF colour)
{
    HDC context = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(context, &client, brush);
    DeleteObject(brush);
    ReleaseDC(window, context);
}

inline void drain()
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
