// What the files of the layer's USER32 part share, for them alone: the
// handle ranges and the few calls by which one file reaches the state that
// another keeps; the surface's calls come with surface/surface.h. Neither
// the window shell nor a backend includes it; the shell sees win32.h, a
// backend backend.h and types.h.
//
//   messages.cpp           the queue, its retrieval order, delivery, the backend pump
//   classes.cpp            window classes, the predefined icon and cursor, the module
//   window_life.cpp        the window's life (create, show, destroy), its rectangles,
//                          its resizing when the window system reports a new size
//   painting.cpp           the update region, invalidation, the erase of a window
//                          shown or sized, BeginPaint and EndPaint
//   default_processing.cpp DefWindowProcA
//   gdi.cpp                device contexts: handles and thin calls
//   gdi_own.cpp            brushes, SetPixel, GetPixel and GetDC's window, off Windows
//   gdi_win32.cpp          the same against GDI32 and USER32, on Windows
//   errors.cpp             the last error and its texts
//   wait_message_win32.cpp WaitMessage on real Windows: the idle give-back, then
//                          the system's own wait
//
// On Windows only gdi.cpp, gdi_win32.cpp and wait_message_win32.cpp are
// built, with the surface and backends/win32: USER32 keeps the window and
// everything else.
#pragma once

#include "basin_explorer/platform/clock.h"
#include "basin_explorer/platform/backend.h"
#include "basin_explorer/platform/win32.h"
#include "basin_explorer/platform/surface/surface.h"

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
// Called before every delivery (probes.h's LayerSpy).
typedef void (*DeliverySpy)(void* context, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam, bool posted);
void setDeliverySpy(DeliverySpy spy, void* context);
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
// The window, or null when there is none.
HWND currentWindow();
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

// True while DefWindowProcA runs.
bool inDefaultProcessing();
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
int openDeviceContextCount();
// Every device context given back, without the surface hearing of it.
void resetDeviceContexts();
// The device context in use at a slot of the surface, or -1.
int openSlotOf(HDC handle);

// The surface's slot of a device context handle; MaxDeviceContexts or more
// for anything else. A slot not in use has an empty clip there, so SetPixel
// needs no test of its own.
inline std::uintptr_t slotOf(HDC handle)
{
    return reinterpret_cast<std::uintptr_t>(handle) - DeviceContextBase;
}

// ---- gdi_own.cpp, or gdi_win32.cpp on Windows -------------------------------
//
// What GDI's drawing depends on that the system keeps on Windows and the
// layer elsewhere: the brushes, the window behind GetDC, and the contexts
// that are not the layer's.

// The brush's colour; false for a brush that paints nothing or is no brush.
bool brushColour(HBRUSH brush, COLORREF* colour);
bool paintsNothing(HBRUSH brush);
// Every device context is in use: the error recorded.
void failNoDeviceContext();
// The window of a GetDC call ready for a context of its client area; false,
// with the error recorded, for a handle that is no window.
bool clientContextReady(HWND window);
// ReleaseDC and FillRect of a device context that is not the layer's.
int releaseOtherContext(HWND window, HDC context);
int fillOtherContext(HDC context, const RECT* rect, HBRUSH brush);
int liveBrushCount();
// Every device context and brush given back; the surface is left as it is.
void resetGdi();
