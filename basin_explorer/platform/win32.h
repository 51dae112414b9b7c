// The seam between the window code and the platform. On Windows it is
// <windows.h> itself, with one change: the client area's drawing goes to the
// project's own surface (below). Elsewhere it declares, under the Win32
// names, the few types, constants and functions that the window shell and
// the render pass use, implemented by the project's own layer (platform/ and
// a backend); the types among them, all that a backend sees, are types.h's.
// Only what the program needs is declared; values are those of Win32.
#pragma once

#ifdef _WIN32
#include <windows.h>

// GDI's SetPixel on a window costs some hundred nanoseconds a call, a pass
// some two million calls. So on Windows, too, GetDC, ReleaseDC, FillRect and
// SetPixel go to the layer's surface (platform/user32/gdi.cpp,
// gdi_win32.cpp and platform/surface/), which keeps the client area's
// pixels in memory and puts what changed into the window with one GDI copy
// (platform/backends/win32/win32.cpp) at most once a 60 Hz
// frame during a pass and whenever a context is given back. Everything else
// (the class, the window, the queue, default processing, rectangles, the
// cursor, brushes) stays USER32's and GDI32's own. The routing is done here,
// by name, rather than at link time: the calls then stay the calls that the
// window shell and the render pass write, and the import tables name only
// the system's DLLs. A device context that is not the surface's goes on to
// GDI. WaitMessage comes to the layer too
// (platform/user32/wait_message_win32.cpp), so that an idle window gives
// back the memory of its larger sizes. The system's own calls, for the
// layer's use:
inline int systemReleaseDC(HWND window, HDC context)
{
    return ReleaseDC(window, context);
}
inline int systemFillRect(HDC context, const RECT* rect, HBRUSH brush)
{
    return FillRect(context, rect, brush);
}
inline COLORREF systemSetPixel(HDC context, int x, int y, COLORREF colour)
{
    return SetPixel(context, x, y, colour);
}
inline BOOL systemWaitMessage()
{
    return WaitMessage();
}

HDC layerGetDC(HWND window);
int layerReleaseDC(HWND window, HDC context);
int layerFillRect(HDC context, const RECT* rect, HBRUSH brush);
COLORREF layerSetPixel(HDC context, int x, int y, COLORREF colour);
BOOL layerWaitMessage();
#define GetDC layerGetDC
#define ReleaseDC layerReleaseDC
#define FillRect layerFillRect
#define SetPixel layerSetPixel
#define WaitMessage layerWaitMessage

#else

#include "basin_explorer/platform/types.h"

#include <cstdarg>
#include <cstdint>

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

#define TRUE 1
#define FALSE 0

#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_GETMINMAXINFO 0x0024
#define WM_TCARD 0x0052
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_SYSCOMMAND 0x0112

#define SC_CLOSE 0xF060
#define SIZE_RESTORED 0

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_MBUTTON 0x0010

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002

#define WS_OVERLAPPED 0x00000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_VISIBLE 0x10000000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

#define CW_USEDEFAULT ((int)0x80000000)

#define SW_HIDE 0
#define SW_SHOW 5
#define SW_SHOWDEFAULT 10

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5

#define CLR_INVALID 0xFFFFFFFF

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000

#define ERROR_SUCCESS 0
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_NOT_SUPPORTED 50
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_NOT_ENOUGH_QUOTA 1816
#define ERROR_DEVICE_NOT_AVAILABLE 4319

// Resource identifiers as integer "strings", as Win32 passes them.
#define MAKEINTRESOURCEA(i) ((LPSTR)((std::uintptr_t)((WORD)(i))))
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDC_ARROW MAKEINTRESOURCEA(32512)

#define MAKELPARAM(l, h) ((LPARAM)(DWORD)((WORD)(l) | ((DWORD)(WORD)(h) << 16)))

#define RGB(r, g, b) ((COLORREF)((r) | ((g) << 8) | ((b) << 16)))

// The program's entry, called by the start-up code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand);

// KERNEL32
HINSTANCE GetModuleHandleA(LPCSTR moduleName);
DWORD GetLastError();
void SetLastError(DWORD error);
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                     LPSTR buffer, DWORD size, va_list* arguments);

// USER32
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, LPVOID param);
BOOL ShowWindow(HWND window, int showCommand);
BOOL UpdateWindow(HWND window);
BOOL DestroyWindow(HWND window);
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC context);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetCursorPos(LPPOINT point);
int FillRect(HDC context, const RECT* rect, HBRUSH brush);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL IsWindow(HWND window);

// GDI32
HGDIOBJ GetStockObject(int object);
HBRUSH CreateSolidBrush(COLORREF colour);
BOOL DeleteObject(HGDIOBJ object);
COLORREF SetPixel(HDC context, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC context, int x, int y);

#endif
