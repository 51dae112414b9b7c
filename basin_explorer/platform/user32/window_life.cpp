// The one top-level window, under its USER32 names: its life
// (CreateWindowExA, ShowWindow, UpdateWindow, DestroyWindow, IsWindow), its
// rectangles and the cursor (GetClientRect, GetWindowRect, GetCursorPos),
// and its resizing when the window system reports a new size. Deliberately
// small: one window at a time, no child
// windows, a fixed frame (WindowFrame in backend.h). The client area's size
// is the surface's own (clientRect in surface/surface.cpp); the update region is
// painting.cpp's.
#include "basin_explorer/platform/user32/layer.h"

namespace {

// Outer size of a window created with CW_USEDEFAULT as its width.
constexpr int DefaultOuterWidth = 640;
// Goes with the default width: when the width is CW_USEDEFAULT, the caller's height is ignored and
// the outer size is 640 x 480.
constexpr int DefaultOuterHeight = 480;

struct Window {
    bool exists;
    HWND handle;
    int classIndex;
    DWORD style;
    bool visible;
    // Set before WM_DESTROY is sent, so that a DestroyWindow called from within that message
    // returns at once instead of tearing down twice.
    bool destroying;
};

struct WindowLife {
    Window window;
    // Outlives the window: DestroyWindow clears only `window`, so the next window gets another
    // handle and a stale one no longer matches.
    unsigned windowsCreated;
};

WindowLife life;

// Every use of a handle goes through this check. The pointer is to the one static record, which
// DestroyWindow clears in place, so after any message to the window the handle has to be looked up
// again rather than the pointer trusted.
Window* windowFrom(HWND handle)
{
    if (!handle || !life.window.exists || handle != life.window.handle)
        return nullptr;
    return &life.window;
}

RECT windowRectAround(POINT clientOrigin, int clientWidth, int clientHeight)
{
    return {clientOrigin.x - WindowFrame.left, clientOrigin.y - WindowFrame.top,
            clientOrigin.x + clientWidth + WindowFrame.right,
            clientOrigin.y + clientHeight + WindowFrame.bottom};
}

} // namespace

// ---- Shared with the layer's other files ------------------------------------

bool windowExists(HWND handle)
{
    return windowFrom(handle) != nullptr;
}

bool windowShown()
{
    return life.window.exists && life.window.visible;
}

int windowClass(HWND handle)
{
    const Window* window = windowFrom(handle);
    return window ? window->classIndex : -1;
}

// The window procedure may destroy the window while it handles the message; callers that go on
// afterwards check windowFrom first.
LRESULT sendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return deliver(window, message, wParam, lParam, false);
}

void resizeClient(int width, int height)
{
    Window& window = life.window;
    // Clamped before the comparison, so a report beyond the maximum is no change for a client area
    // already at it.
    width = clampInt(width, 0, MaxClientWidth);
    height = clampInt(height, 0, MaxClientHeight);
    // Read before surfaceResize, since clientRect gives the surface's present size.
    const RECT old = clientRect();
    const int oldWidth = old.right;
    const int oldHeight = old.bottom;
    if (!window.exists || (width == oldWidth && height == oldHeight))
        return;
    const POINT origin = backendClientOrigin();
    NCCALCSIZE_PARAMS params;
    WINDOWPOS position = {window.handle, nullptr, 0, 0, 0, 0, 0};
    // As WM_NCCALCSIZE with TRUE expects: [0] the new window rectangle, [1] the old one, [2] the
    // old client area. All three use the origin of now, so a move that came with the resize does
    // not show in them.
    params.rgrc[1] = windowRectAround(origin, oldWidth, oldHeight);
    params.rgrc[2] = {origin.x, origin.y, origin.x + oldWidth, origin.y + oldHeight};
    params.rgrc[0] = windowRectAround(origin, width, height);
    position.x = params.rgrc[0].left;
    position.y = params.rgrc[0].top;
    position.cx = params.rgrc[0].right - params.rgrc[0].left;
    position.cy = params.rgrc[0].bottom - params.rgrc[0].top;
    params.lppos = &position;

    // Done before the messages, so that a procedure asking GetClientRect during WM_NCCALCSIZE or
    // WM_SIZE already gets the new size.
    surfaceResize(width, height);
    trimUpdateRegion();

    // A copy, because `window` refers to the record that DestroyWindow clears; its handle would
    // then be null.
    const HWND handle = window.handle;
    sendToWindow(handle, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    if (!windowFrom(handle))
        return;
    sendToWindow(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if (!windowFrom(handle))
        return;
    const UINT style = classStyle(window.classIndex);
    if (((style & CS_HREDRAW) && width != oldWidth) || ((style & CS_VREDRAW) && height != oldHeight)) {
        invalidate(clientRect(), true);
    } else {
        // The uncovered columns, then the uncovered rows. From 100 x 80 to 107 x 80 the first is
        // {100, 0, 107, 80} and the second, {0, 80, 107, 80}, has no rows. A direction that shrank
        // gives a rectangle whose far edge lies before its near one.
        invalidate({oldWidth, 0, width, height}, true);
        invalidate({0, oldHeight, width, height}, true);
    }
    eraseNow();
}

// Forgets the window without sending messages or closing anything, and restarts the count from
// which handles are made.
void resetWindows()
{
    life = {};
}

HWND currentWindow()
{
    return life.window.exists ? life.window.handle : nullptr;
}

// ---- USER32: the window's life ----------------------------------------------

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param)
{
    const int classIndex = className ? findClass(className) : -1;
    if (classIndex < 0) {
        fail(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
        return nullptr;
    }
    if (parent || life.window.exists) {
        fail(ERROR_NOT_SUPPORTED, "this window system holds one top-level window at a time");
        return nullptr;
    }
    if (width == CW_USEDEFAULT) {
        width = DefaultOuterWidth;
        height = DefaultOuterHeight;
    }
    // The size asked for is the outer one; a window smaller than its frame gets a client area of 0
    // rather than a negative size.
    int clientWidth =
        clampInt(width - (WindowFrame.left + WindowFrame.right), 0, MaxClientWidth);
    int clientHeight =
        clampInt(height - (WindowFrame.top + WindowFrame.bottom), 0, MaxClientHeight);
    // x alone decides; y is not compared with CW_USEDEFAULT.
    const bool placeByDesktop = x == CW_USEDEFAULT;
    // Opened before the record is filled, so a refusal leaves no window behind. The client size
    // goes by pointer, and the surface is opened with what it holds after the call.
    const char* refusal = backendOpenWindow(
        classNameOf(classIndex), windowName ? windowName : "", placeByDesktop,
        x + WindowFrame.left, y + WindowFrame.top, &clientWidth, &clientHeight);
    if (refusal) {
        fail(ERROR_DEVICE_NOT_AVAILABLE, refusal);
        return nullptr;
    }

    Window& window = life.window;
    window = {};
    window.exists = true;
    ++life.windowsCreated;
    // The count is already raised: the first window gets WindowHandleBase + 4, the second
    // WindowHandleBase + 8.
    window.handle = reinterpret_cast<HWND>(WindowHandleBase + 4 * life.windowsCreated);
    window.classIndex = classIndex;
    window.style = style;
    validateAll();
    surfaceOpen(clientWidth, clientHeight);
    const HWND handle = window.handle;

    const RECT client = clientRect();
    // Built from the client area actually opened, so it can differ from the arguments, for
    // instance after clamping.
    const RECT outer = windowRectAround(backendClientOrigin(), client.right, client.bottom);
    MINMAXINFO limits = {{0, 0},
                         {outer.right - outer.left, outer.bottom - outer.top},
                         {outer.left, outer.top},
                         {WindowFrame.left + WindowFrame.right, WindowFrame.top + WindowFrame.bottom},
                         {MaxClientWidth + WindowFrame.left + WindowFrame.right,
                          MaxClientHeight + WindowFrame.top + WindowFrame.bottom}};
    sendToWindow(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    CREATESTRUCTA create = {param,  instance, menu, parent,     height,    width,
                            y,      x,        LONG(style), windowName, className, exStyle};
    // Each step asks first whether the window still exists: a procedure that destroyed it in one
    // message is sent none of the following ones.
    if (windowFrom(handle) &&
        !sendToWindow(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        if (windowFrom(handle))
            DestroyWindow(handle);
        // Set after DestroyWindow, whose messages run the window procedure and could change the
        // last error.
        fail(ERROR_NOT_SUPPORTED, "the window procedure refused WM_NCCREATE");
        return nullptr;
    }
    // A copy for the procedure to adjust; the result is not read back, as the frame is fixed.
    RECT proposed = outer;
    if (windowFrom(handle))
        sendToWindow(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
    if (windowFrom(handle) &&
        sendToWindow(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        fail(ERROR_NOT_SUPPORTED, "the window procedure refused WM_CREATE");
        return nullptr;
    }
    // Reached when the procedure destroyed the window without refusing a message.
    if (!windowFrom(handle)) {
        fail(ERROR_INVALID_WINDOW_HANDLE, "the window was destroyed while it was created");
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL IsWindow(HWND handle)
{
    return windowExists(handle);
}

// Every show command but SW_HIDE shows the window in its normal state.
BOOL ShowWindow(HWND handle, int showCommand)
{
    Window* window = windowFrom(handle);
    if (!window)
        return FALSE;
    const bool wasVisible = window->visible;
    const bool show = showCommand != SW_HIDE;
    // Showing a shown window, or hiding a hidden one, sends no message and repaints nothing.
    if (show == wasVisible)
        return wasVisible;
    // Sent while `visible` still has its old value, so windowShown gives the earlier state during
    // the message.
    sendToWindow(handle, WM_SHOWWINDOW, show, 0);
    if (!windowFrom(handle))
        return wasVisible;
    backendShowWindow(show);
    window->visible = show;
    surfaceShown(show);
    if (show) {
        invalidate(clientRect(), true);
        eraseNow();
    } else {
        // A hidden window keeps no paint pending; showing it invalidates the whole client area
        // again.
        validateAll();
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND handle)
{
    if (!windowFrom(handle))
        return FALSE;
    // Goes straight to the procedure, ahead of whatever waits in the queue.
    if (paintPending())
        sendToWindow(handle, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL DestroyWindow(HWND handle)
{
    Window* window = windowFrom(handle);
    if (!window) {
        fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
        return FALSE;
    }
    if (window->destroying)
        return TRUE;
    window->destroying = true;
    // Hidden directly, without the WM_SHOWWINDOW that ShowWindow would send.
    if (window->visible) {
        backendShowWindow(false);
        window->visible = false;
        surfaceShown(false);
    }
    // The record is cleared only at the end, so the handle is still valid for IsWindow and
    // GetClientRect during both messages.
    sendToWindow(handle, WM_DESTROY, 0, 0);
    sendToWindow(handle, WM_NCDESTROY, 0, 0);
    backendCloseWindow();
    // Input for the window goes with it; posted messages stay and find no
    // window when they are dispatched.
    dropInput();
    closeDeviceContexts();
    surfaceClose();
    validateAll();
    *window = {};
    return TRUE;
}

// ---- USER32: rectangles -----------------------------------------------------

BOOL GetClientRect(HWND handle, LPRECT rect)
{
    if (!windowFrom(handle) || !rect)
        return FALSE;
    *rect = clientRect();
    return TRUE;
}

// The window's rectangle now, as Win32 gives it. Not the origin of now with
// the size of the last resize taken from the queue: a click that waited
// behind a move and resize of the top-left corner would be mapped with a
// rectangle the window never had.
BOOL GetWindowRect(HWND handle, LPRECT rect)
{
    if (!windowFrom(handle) || !rect)
        return FALSE;
    const RECT client = backendClientRect();
    *rect = windowRectAround({client.left, client.top}, client.right - client.left,
                             client.bottom - client.top);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    *point = backendCursorPos();
    return TRUE;
}
