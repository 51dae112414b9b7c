// What the files of the Win32-like layer share, for them alone: the handle
// ranges, small rectangle helpers and the few calls by which one file of the
// layer reaches the state that another keeps. Neither the window shell nor a
// backend includes it; they see win32.h and backend.h.
//
//   messages.cpp  the queue, its retrieval order, delivery, the backend pump
//   windows.cpp   classes, the window's life, rectangles, resizing,
//                 invalidation and painting, default window processing
//   gdi.cpp       device contexts, brushes and the GDI calls that draw
//   pixels.cpp    the client area's pixels, their layout, what changed, presenting
//   errors.cpp    the last error and its texts
#pragma once

#include "backend.h"

#include <chrono>
#include <cstdint>

// Handles are small numbers in ranges of their own, so that no handle equals
// another kind's handle, a null pointer or a typical wParam (0, 1, MK_ flags).
constexpr std::uintptr_t WindowHandleBase = 0x10000;
constexpr std::uintptr_t DeviceContextBase = 0x20000;
constexpr std::uintptr_t BrushBase = 0x30000;
constexpr std::uintptr_t StockObjectBase = 0x38000;
constexpr std::uintptr_t IconHandle = 0x40000;
constexpr std::uintptr_t CursorHandle = 0x40010;
constexpr std::uintptr_t ModuleHandle = 0x400000;

inline std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline int clampInt(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

inline bool isEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The common part of two rectangles; the empty rectangle at 0 when they do
// not overlap.
inline RECT intersection(const RECT& a, const RECT& b)
{
    RECT r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (isEmpty(r))
        r = {0, 0, 0, 0};
    return r;
}

// The smallest rectangle holding both.
inline RECT boundingBox(const RECT& a, const RECT& b)
{
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// ---- errors.cpp -------------------------------------------------------------

// Records a failure for GetLastError; detail, when given, is the text that
// FormatMessageA then gives for the code.
void fail(DWORD code, const char* detail);
void resetErrors();

// ---- messages.cpp -----------------------------------------------------------

// Calls the window's procedure, after the test spy; posted tells whether the
// message was taken from the queue.
LRESULT deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool posted);
// Input waiting for the window goes with it; so does the state of the buttons.
void dropInput();
void resetQueue();

// ---- windows.cpp ------------------------------------------------------------

// The window, or null when there is none.
HWND currentWindow();
bool windowExists(HWND window);
bool windowShown();
WNDPROC windowProcedure(HWND window);
// Part of the window waits to be painted.
bool paintPending();
// The window system has given the client area a new size.
void resizeClient(int width, int height);
void resetWindows();

// ---- gdi.cpp ----------------------------------------------------------------

// A device context clipped to clip and the client area; wholeClient for one
// from GetDC, which grows with the client area.
HDC openDeviceContext(bool wholeClient, const RECT& clip);
// Gives back a device context from openDeviceContext without wholeClient;
// any other handle is left alone.
void closePaintContext(HDC context);
// The clip of a device context; false when the handle is none.
bool deviceContextClip(HDC context, RECT* clip);
// The pixels moved, were filled or were shown: each device context asks for
// its next column's address again.
void forgetColumns();
// The client area has a new size: a device context from GetDC takes all of
// it, any other keeps what of its clip lies inside.
void followClientArea();
// Every device context given back.
void closeDeviceContexts();
void resetGdi();

// ---- pixels.cpp -------------------------------------------------------------

// The pixels lie in strips of StripWidth columns, each strip row after row:
// pixel (x, y) is StripWidth * y after the top of its column.
constexpr int StripWidth = 8;

// The client area: {0, 0, width, height}, empty when there is no window.
RECT clientRect();
// A client area of this size for a new window, every pixel black.
void openClientArea(int width, int height);
// The new size, keeping the pixels that stay inside (the new part is
// black); device contexts follow.
void resizeClientArea(int width, int height);
// No client area any more; every device context is given back.
void closeClientArea();
// Fills an area that lies inside the client area.
void fillArea(const RECT& area, COLORREF colour);
// The address of the top pixel of column x, inside the client area, which
// is about to be written; noted for the next present.
COLORREF* columnToWrite(int x);
// The pixel at (x, y), inside the client area.
COLORREF pixelAt(int x, int y);
// Whether what changed has waited a frame; starts the wait when a change
// is first seen.
bool changesHaveWaited();
// Shows what changed since the last present, if anything did and the window
// is shown.
void presentNow();
// Shows what changed once it has waited a frame, or at once with the
// present interval 0.
void presentIfFrameDue();
// Shows the whole client area (the window system lost what it showed).
void presentWhole();
// No client area and nothing changed; the present interval is the default.
void resetPixels();
