// Controls of the headless backend, for tests: a window whose client area
// lives in memory, and counters of what the render pass asked of it.
#pragma once

#include "win32.h"

// The largest client area the in-memory backends hold (8K UHD).
constexpr int MaxClientWidth = 7680;
constexpr int MaxClientHeight = 4320;

// A fresh window with the given client size, every pixel 0 (black).
HWND headlessWindow(int clientWidth, int clientHeight);
COLORREF headlessPixel(int x, int y);
long headlessSetPixelCalls();
int headlessOpenDeviceContexts();
