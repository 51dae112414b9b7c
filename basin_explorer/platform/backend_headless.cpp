// The headless backend: one window whose client area is an array in static
// storage. Nothing is shown; tests read the pixels back.
#include "headless.h"

namespace {

struct HeadlessState {
    int clientWidth;
    int clientHeight;
    long setPixelCalls;
    int openDeviceContexts;
    COLORREF pixels[MaxClientWidth * MaxClientHeight];
};

HeadlessState headless;

HWND theWindow()
{
    return reinterpret_cast<HWND>(&headless);
}

HDC theDeviceContext()
{
    return reinterpret_cast<HDC>(&headless.pixels);
}

bool insideClient(int x, int y)
{
    return x >= 0 && y >= 0 && x < headless.clientWidth && y < headless.clientHeight;
}

} // namespace

HWND headlessWindow(int clientWidth, int clientHeight)
{
    headless.clientWidth = clientWidth;
    headless.clientHeight = clientHeight;
    headless.setPixelCalls = 0;
    headless.openDeviceContexts = 0;
    for (long k = 0; k < long(clientWidth) * clientHeight; ++k)
        headless.pixels[k] = 0;
    return theWindow();
}

COLORREF headlessPixel(int x, int y)
{
    return headless.pixels[long(y) * headless.clientWidth + x];
}

long headlessSetPixelCalls()
{
    return headless.setPixelCalls;
}

int headlessOpenDeviceContexts()
{
    return headless.openDeviceContexts;
}

HDC GetDC(HWND window)
{
    if (window != theWindow())
        return nullptr;
    ++headless.openDeviceContexts;
    return theDeviceContext();
}

int ReleaseDC(HWND window, HDC context)
{
    if (window != theWindow() || context != theDeviceContext())
        return 0;
    --headless.openDeviceContexts;
    return 1;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    if (window != theWindow())
        return FALSE;
    *rect = {0, 0, headless.clientWidth, headless.clientHeight};
    return TRUE;
}

COLORREF SetPixel(HDC context, int x, int y, COLORREF colour)
{
    ++headless.setPixelCalls;
    if (context != theDeviceContext() || !insideClient(x, y))
        return COLORREF(-1);
    headless.pixels[long(y) * headless.clientWidth + x] = colour;
    return colour;
}
