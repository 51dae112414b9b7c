// What the files of the Win32-like layer share, for them alone: the handle
// ranges, small rectangle helpers and the few calls by which one file of the
// layer reaches the state that another keeps. Neither the window shell nor a
// backend includes it; they see win32.h and backend.h.
//
//   messages.cpp           the queue, its retrieval order, delivery, the backend pump
//   classes.cpp            window classes, the predefined icon and cursor, the module
//   window_life.cpp        the window's life (create, show, destroy), its rectangles,
//                          its resizing when the window system reports a new size
//   painting.cpp           the update region, invalidation, the erase of a window
//                          shown or sized, BeginPaint and EndPaint
//   default_processing.cpp DefWindowProcA
//   gdi.cpp                device contexts and brushes: handles and thin calls
//   surface.cpp            the client area's pixels and when they reach the screen
//   errors.cpp             the last error and its texts
//
// On Windows only gdi.cpp and surface.cpp are built, with backend_win32.cpp:
// USER32 keeps the window and everything else.
#pragma once

#include "basin_explorer/platform/backend.h"
#include "basin_explorer/clock.h"

#include <cstdint>

// Handles are small numbers in ranges of their own, so that no handle equals
// another kind's handle, a null pointer or a typical wParam (0, 1, MK_ flags).
// On Windows the device contexts' numbers are none of GDI's either: GDI's
// handles carry their kind in bits 16 to 22, 1 for a device context.
constexpr std::uintptr_t WindowHandleBase = 0x10000;
constexpr std::uintptr_t DeviceContextBase = 0x20000;
constexpr std::uintptr_t BrushBase = 0x30000;
constexpr std::uintptr_t StockObjectBase = 0x38000;
constexpr std::uintptr_t IconHandle = 0x40000;
constexpr std::uintptr_t CursorHandle = 0x40010;
constexpr std::uintptr_t ModuleHandle = 0x400000;

constexpr int MaxDeviceContexts = 16;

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

// ---- classes.cpp ------------------------------------------------------------

// The class's index, or -1: by name (without regard to case) or by atom.
int findClass(LPCSTR name);
const char* classNameOf(int classIndex);
UINT classStyle(int classIndex);
WNDPROC classProcedure(int classIndex);
HBRUSH classBackground(int classIndex);
void resetClasses();

// ---- window_life.cpp --------------------------------------------------------

bool windowExists(HWND window);
bool windowShown();
// The class of the window, or -1 when there is none.
int windowClass(HWND window);
// The window system has given the client area a new size.
void resizeClient(int width, int height);
LRESULT sendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void resetWindows();

// ---- painting.cpp -----------------------------------------------------------

// Part of the window waits to be painted.
bool paintPending();
// Adds the part of area inside the client area to the update region of a
// shown window; erase asks for WM_ERASEBKGND before the paint.
void invalidate(const RECT& area, bool erase);
// The update region, trimmed to a client area that has shrunk.
void trimUpdateRegion();
// Nothing waits to be painted (a hidden or destroyed window).
void validateAll();
// The erase of a window that was just shown or sized, made at once.
void eraseNow();
void resetPainting();

// ---- default_processing.cpp ------------------------------------------------

void resetDefaultProcessing();

// ---- gdi.cpp ----------------------------------------------------------------

// A device context clipped to clip and the client area; fromGetDC for one
// that ReleaseDC gives back, which grows with the client area.
HDC openDeviceContext(bool fromGetDC, const RECT& clip);
// Gives back a device context from openDeviceContext without fromGetDC;
// any other handle is left alone.
void closePaintContext(HDC context);
// The clip of a device context; false when the handle is none.
bool deviceContextClip(HDC context, RECT* clip);
// Every device context given back.
void closeDeviceContexts();
void resetGdi();

// ---- surface.cpp ------------------------------------------------------------

// The pixels lie in strips of StripWidth columns, each strip row after row:
// pixel (x, y) is StripWidth * y after the top of its column.
constexpr int StripWidth = 8;

// The client area: {0, 0, width, height}, empty when there is no window.
RECT clientRect();
// A client area of this size for a new window, every pixel black.
void surfaceOpen(int width, int height);
// The new size, keeping the pixels that stay inside (the new part is
// black); drawing slots follow.
void surfaceResize(int width, int height);
// No client area any more.
void surfaceClose();
// What happened, for the surface to decide what reaches the screen when.
void surfaceShown(bool shown);
void surfaceExposed();         // the window system lost what it showed
void surfaceContextReleased(); // a device context was given back
void surfaceMessageHandled();  // a dispatched message's procedure returned
void surfaceAboutToWait();     // the thread blocks until a message comes
// The drawing slot of device context k: its clip (inside the client area)
// and whether it takes the whole client area after a resize.
void surfaceOpenSlot(int slot, const RECT& clip, bool followsClient);
void surfaceCloseSlot(int slot);
RECT surfaceSlotClip(int slot);
// Fills rect, clipped to the slot.
void surfaceFill(int slot, const RECT& rect, COLORREF colour);
// Sets the pixel where it lies inside the slot's clip: the colour stored,
// or CLR_INVALID. Any slot number is accepted; one not in use clips all.
COLORREF surfaceSetPixel(std::uintptr_t slot, int x, int y, COLORREF colour);
// The pixel at (x, y) inside the slot's clip, or CLR_INVALID.
COLORREF surfacePixel(int slot, int x, int y);
#ifdef _WIN32
// The window's client size as USER32 gives it, when a context is opened.
void surfaceFollowWindow(int width, int height);
#endif
// No client area and nothing changed; the present interval is the default.
void resetSurface();
