// The window shell of basin_explorer: WinMain registers the class, creates
// and shows the window and runs the message loop; windowProc turns frame
// recalculations and clicks into view changes and pairs of requests that the
// window posts to itself (erase, then render). Written against the Win32
// names only, so it builds unchanged on Windows and on the project's own
// layer. It never draws in answer to WM_PAINT and keeps no state of its own:
// the window handle lives in WinMain, the view in currentView.
#include "platform/win32.h"
#include "render.h"
#include "view.h"

#include <cstdio>
#include <cstring>

namespace {

const char ClassName[] = "Orbelin1";

// The render request borrows WM_TCARD's number; nothing else uses it here.
constexpr UINT RenderRequest = WM_TCARD;

// The frame that the click estimate assumes, whatever the platform's real
// frame and caption are.
constexpr LONG MarginLeft = 4;
constexpr LONG MarginRight = 4;
constexpr LONG MarginTop = 19;
constexpr LONG MarginBottom = 6;

// Both requests carry the triggering message's own parameters; no handler
// reads them.
void postRequests(HWND window, WPARAM wParam, LPARAM lParam)
{
    PostMessageA(window, WM_ERASEBKGND, wParam, lParam);
    PostMessageA(window, RenderRequest, wParam, lParam);
}

// The whole client area, through a context of its own: the context that a
// platform erase carries covers only the area to repaint.
void fillBlack(HWND window)
{
    HDC context = GetDC(window);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    // Should the rectangle not be had, nothing is filled.
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    FillRect(context, &client, black);
    ReleaseDC(window, context);
    DeleteObject(black);
}

// The cursor is read now, not from lParam: a click that waited in the queue
// zooms about where the cursor is when it is handled.
void handleClick(HWND window, WPARAM wParam, LPARAM lParam, void (*zoom)())
{
    POINT cursor;
    GetCursorPos(&cursor);
    RECT outer;
    GetWindowRect(window, &outer);
    const float left = float(outer.left + MarginLeft);
    const float right = float(outer.right - MarginRight);
    const float top = float(outer.top + MarginTop);
    const float bottom = float(outer.bottom - MarginBottom);
    // Without width or height the re-centred view would be NaN for good.
    if (!clickRectangleHasArea(left, right, top, bottom))
        return;
    // Re-centre first, so that the click maps with the half-width of the
    // picture that was clicked.
    recentreOnClick(left, right, top, bottom, float(cursor.x), float(cursor.y));
    zoom();
    postRequests(window, wParam, lParam);
}

// One line on stderr with the platform's words for the last error.
int reportNoWindow(const char* what)
{
    char cause[256] = "";
    const DWORD error = GetLastError();
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                        0, cause, sizeof cause, nullptr))
        std::snprintf(cause, sizeof cause, "error %lu", static_cast<unsigned long>(error));
    // System messages end with a line break on Windows.
    std::size_t length = std::strlen(cause);
    while (length > 0 && (cause[length - 1] == '\n' || cause[length - 1] == '\r'))
        cause[--length] = 0;
    std::fprintf(stderr, "basin_explorer: %s: %s\n", what, cause);
    return 1;
}

} // namespace

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case RenderRequest:
        renderView(window);
        break;
    case WM_ERASEBKGND:
        fillBlack(window);
        break;
    case WM_LBUTTONDOWN:
        handleClick(window, wParam, lParam, zoomIn);
        break;
    case WM_RBUTTONDOWN:
        handleClick(window, wParam, lParam, zoomOut);
        break;
    case WM_NCCALCSIZE:
        postRequests(window, wParam, lParam);
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    WNDCLASSEXA windowClass;
    // The record's own size: 48 bytes on 32-bit Windows, 80 on 64-bit.
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = ClassName;
    windowClass.hIconSm = windowClass.hIcon;
    // Without a window the loop would wait for a quit that never comes.
    if (!RegisterClassExA(&windowClass))
        return reportNoWindow("the window class could not be registered");

    // The pair posted during creation draws the first picture.
    HWND window = CreateWindowExA(0, ClassName, ClassName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 300, 300, nullptr, nullptr, instance, nullptr);
    if (!window)
        return reportNoWindow("the window could not be created");
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG msg;
    for (;;) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return int(msg.wParam);
}
