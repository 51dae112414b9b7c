// Window classes and the one top-level window, under their USER32 names:
// RegisterClassExA with the predefined icon and cursor, the window's life
// (CreateWindowExA, ShowWindow, UpdateWindow, DestroyWindow), its
// rectangles, its resizing when the window system reports a new size, the
// update region with InvalidateRect, BeginPaint and EndPaint, and default
// window processing.
// Deliberately small: one window at a time, no child windows, a fixed frame
// (WindowFrame in backend.h), and an update region kept as one bounding
// rectangle.
#include "layer.h"

#include <cstring>
#include <strings.h>

namespace {

// Outer size of a window created with CW_USEDEFAULT as its width.
constexpr int DefaultOuterWidth = 640;
constexpr int DefaultOuterHeight = 480;

constexpr int MaxClasses = 16;
constexpr int MaxName = 256;
constexpr ATOM FirstClassAtom = 0xC000;

// The ids of the predefined icons and cursors that LoadIconA and LoadCursorA
// accept (IDI_APPLICATION to IDI_INFORMATION, IDC_ARROW to IDC_HELP).
constexpr std::uintptr_t FirstPredefinedId = 32512;
constexpr std::uintptr_t LastPredefinedId = 32651;

struct WindowClass {
    bool used;
    char name[MaxName];
    UINT style;
    WNDPROC procedure;
    HBRUSH background;
};

// The client area's size is the pixels' own (clientRect in gdi.cpp).
struct Window {
    bool exists;
    HWND handle;
    int classIndex;
    DWORD style;
    bool visible;
    bool destroying;
    bool updatePending;
    bool erasePending;
    RECT update;
};

struct Windows {
    WindowClass classes[MaxClasses];
    Window window;
    unsigned windowsCreated;
    int defaultProcessingDepth; // DefWindowProcA calls under way
};

Windows windows;

Window* windowFrom(HWND handle)
{
    if (!handle || !windows.window.exists || handle != windows.window.handle)
        return nullptr;
    return &windows.window;
}

const WindowClass& classOf(const Window& window)
{
    return windows.classes[window.classIndex];
}

LRESULT send(Window& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return deliver(window.handle, message, wParam, lParam, false);
}

int findClass(LPCSTR name)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(name);
    if (value < 0x10000) {
        const int k = int(value) - FirstClassAtom;
        return k >= 0 && k < MaxClasses && windows.classes[k].used ? k : -1;
    }
    for (int k = 0; k < MaxClasses; ++k) {
        const WindowClass& c = windows.classes[k];
        // Class names compare without regard to case, as in Win32.
        if (c.used && strcasecmp(c.name, name) == 0)
            return k;
    }
    return -1;
}

RECT windowRectAround(POINT clientOrigin, int clientWidth, int clientHeight)
{
    return {clientOrigin.x - WindowFrame.left, clientOrigin.y - WindowFrame.top,
            clientOrigin.x + clientWidth + WindowFrame.right,
            clientOrigin.y + clientHeight + WindowFrame.bottom};
}

// ---- Invalidation and erasing ------------------------------------------

void invalidate(Window& window, const RECT& area, bool erase)
{
    const RECT clipped = intersection(area, clientRect());
    if (!window.visible || isEmpty(clipped))
        return;
    window.update = window.updatePending ? boundingBox(window.update, clipped) : clipped;
    window.updatePending = true;
    window.erasePending = window.erasePending || erase;
}

// The erase of a window that was just shown or sized, made at once (before
// anything posted meanwhile is taken from the queue), with a device context
// limited to the invalid area. The area stays invalid: WM_PAINT comes later.
void eraseNow(Window& window)
{
    if (!window.updatePending || !window.erasePending)
        return;
    window.erasePending = false;
    const HDC context = openDeviceContext(false, window.update);
    send(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
    closePaintContext(context);
}

// The one handle that stands for every predefined icon (or cursor); null,
// with the reason, for anything from a module's own resources.
HICON predefinedResource(HINSTANCE instance, LPCSTR name, std::uintptr_t handle,
                         const char* refusal)
{
    const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(name);
    if (instance || id < FirstPredefinedId || id > LastPredefinedId) {
        fail(ERROR_NOT_SUPPORTED, refusal);
        return nullptr;
    }
    return reinterpret_cast<HICON>(handle);
}

} // namespace

// ---- Shared with the layer's other files ------------------------------------

HWND currentWindow()
{
    return windows.window.exists ? windows.window.handle : nullptr;
}

bool windowExists(HWND handle)
{
    return windowFrom(handle) != nullptr;
}

bool windowShown()
{
    return windows.window.exists && windows.window.visible;
}

WNDPROC windowProcedure(HWND handle)
{
    const Window* window = windowFrom(handle);
    return window ? classOf(*window).procedure : nullptr;
}

bool paintPending()
{
    return windows.window.exists && windows.window.updatePending;
}

void resizeClient(int width, int height)
{
    Window& window = windows.window;
    width = clampInt(width, 0, MaxClientWidth);
    height = clampInt(height, 0, MaxClientHeight);
    const RECT old = clientRect();
    const int oldWidth = old.right;
    const int oldHeight = old.bottom;
    if (!window.exists || (width == oldWidth && height == oldHeight))
        return;
    const POINT origin = backendClientOrigin();
    NCCALCSIZE_PARAMS params;
    WINDOWPOS position = {window.handle, nullptr, 0, 0, 0, 0, 0};
    params.rgrc[1] = windowRectAround(origin, oldWidth, oldHeight);
    params.rgrc[2] = {origin.x, origin.y, origin.x + oldWidth, origin.y + oldHeight};
    params.rgrc[0] = windowRectAround(origin, width, height);
    position.x = params.rgrc[0].left;
    position.y = params.rgrc[0].top;
    position.cx = params.rgrc[0].right - params.rgrc[0].left;
    position.cy = params.rgrc[0].bottom - params.rgrc[0].top;
    params.lppos = &position;

    resizeClientArea(width, height);
    if (window.updatePending)
        window.update = intersection(window.update, clientRect());

    const HWND handle = window.handle;
    send(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    if (!windowFrom(handle))
        return;
    send(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if (!windowFrom(handle))
        return;
    const UINT style = classOf(window).style;
    if (((style & CS_HREDRAW) && width != oldWidth) || ((style & CS_VREDRAW) && height != oldHeight)) {
        invalidate(window, clientRect(), true);
    } else {
        invalidate(window, {oldWidth, 0, width, height}, true);
        invalidate(window, {0, oldHeight, width, height}, true);
    }
    eraseNow(window);
}

void resetWindows()
{
    for (WindowClass& c : windows.classes)
        c = {};
    windows.window = {};
    windows.windowsCreated = 0;
    windows.defaultProcessingDepth = 0;
}

// ---- Offered to backends and test controls --------------------------------

void layerReset()
{
    resetGdi();
    resetWindows();
    resetQueue();
    resetErrors();
}

HWND layerWindow()
{
    return currentWindow();
}

bool layerInDefaultProcessing()
{
    return windows.defaultProcessingDepth > 0;
}

// ---- KERNEL32 and USER32: the module's resources and classes ----------------

HINSTANCE GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName) {
        fail(ERROR_NOT_SUPPORTED, "only the program's own module is known");
        return nullptr;
    }
    return reinterpret_cast<HINSTANCE>(ModuleHandle);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    return predefinedResource(instance, name, IconHandle, "only the predefined icons are known");
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    return predefinedResource(instance, name, CursorHandle,
                              "only the predefined cursors are known");
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
        !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        reinterpret_cast<std::uintptr_t>(windowClass->lpszClassName) < 0x10000 ||
        std::strlen(windowClass->lpszClassName) >= std::size_t(MaxName)) {
        fail(ERROR_INVALID_PARAMETER, nullptr);
        return 0;
    }
    if (findClass(windowClass->lpszClassName) >= 0) {
        fail(ERROR_CLASS_ALREADY_EXISTS, nullptr);
        return 0;
    }
    for (int k = 0; k < MaxClasses; ++k) {
        WindowClass& c = windows.classes[k];
        if (c.used)
            continue;
        c.used = true;
        std::strcpy(c.name, windowClass->lpszClassName);
        c.style = windowClass->style;
        c.procedure = windowClass->lpfnWndProc;
        c.background = windowClass->hbrBackground;
        return ATOM(FirstClassAtom + k);
    }
    fail(ERROR_NOT_ENOUGH_MEMORY, "too many window classes");
    return 0;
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
    if (parent || windows.window.exists) {
        fail(ERROR_NOT_SUPPORTED, "this window system holds one top-level window at a time");
        return nullptr;
    }
    if (width == CW_USEDEFAULT) {
        width = DefaultOuterWidth;
        height = DefaultOuterHeight;
    }
    int clientWidth =
        clampInt(width - (WindowFrame.left + WindowFrame.right), 0, MaxClientWidth);
    int clientHeight =
        clampInt(height - (WindowFrame.top + WindowFrame.bottom), 0, MaxClientHeight);
    const bool placeByDesktop = x == CW_USEDEFAULT;
    const char* refusal = backendOpenWindow(
        windows.classes[classIndex].name, windowName ? windowName : "", placeByDesktop,
        x + WindowFrame.left, y + WindowFrame.top, &clientWidth, &clientHeight);
    if (refusal) {
        fail(ERROR_DEVICE_NOT_AVAILABLE, refusal);
        return nullptr;
    }

    Window& window = windows.window;
    window = {};
    window.exists = true;
    ++windows.windowsCreated;
    window.handle = reinterpret_cast<HWND>(WindowHandleBase + 4 * windows.windowsCreated);
    window.classIndex = classIndex;
    window.style = style;
    openClientArea(clientWidth, clientHeight);
    const HWND handle = window.handle;

    const RECT client = clientRect();
    const RECT outer = windowRectAround(backendClientOrigin(), client.right, client.bottom);
    MINMAXINFO limits = {{0, 0},
                         {outer.right - outer.left, outer.bottom - outer.top},
                         {outer.left, outer.top},
                         {WindowFrame.left + WindowFrame.right, WindowFrame.top + WindowFrame.bottom},
                         {MaxClientWidth + WindowFrame.left + WindowFrame.right,
                          MaxClientHeight + WindowFrame.top + WindowFrame.bottom}};
    send(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    CREATESTRUCTA create = {param,  instance, menu, parent,     height,    width,
                            y,      x,        LONG(style), windowName, className, exStyle};
    if (windowFrom(handle) && !send(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        if (windowFrom(handle))
            DestroyWindow(handle);
        fail(ERROR_NOT_SUPPORTED, "the window procedure refused WM_NCCREATE");
        return nullptr;
    }
    RECT proposed = outer;
    if (windowFrom(handle))
        send(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
    if (windowFrom(handle) && send(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        fail(ERROR_NOT_SUPPORTED, "the window procedure refused WM_CREATE");
        return nullptr;
    }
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
    if (show == wasVisible)
        return wasVisible;
    send(*window, WM_SHOWWINDOW, show, 0);
    if (!windowFrom(handle))
        return wasVisible;
    backendShowWindow(show);
    window->visible = show;
    if (show) {
        invalidate(*window, clientRect(), true);
        eraseNow(*window);
    } else {
        window->updatePending = false;
        window->erasePending = false;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND handle)
{
    Window* window = windowFrom(handle);
    if (!window)
        return FALSE;
    if (window->updatePending)
        send(*window, WM_PAINT, 0, 0);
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
    if (window->visible) {
        backendShowWindow(false);
        window->visible = false;
    }
    send(*window, WM_DESTROY, 0, 0);
    send(*window, WM_NCDESTROY, 0, 0);
    backendCloseWindow();
    // Input for the window goes with it; posted messages stay and find no
    // window when they are dispatched.
    dropInput();
    closeClientArea();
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

// ---- USER32: invalidation and painting --------------------------------------

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase)
{
    Window* window = windowFrom(handle);
    if (!window)
        return FALSE;
    invalidate(*window, rect ? *rect : clientRect(), erase != FALSE);
    return TRUE;
}

HDC BeginPaint(HWND handle, LPPAINTSTRUCT paint)
{
    Window* window = windowFrom(handle);
    if (!window || !paint)
        return nullptr;
    const RECT area = window->updatePending ? window->update : RECT{0, 0, 0, 0};
    const bool erase = window->erasePending;
    window->updatePending = false;
    window->erasePending = false;
    *paint = {};
    paint->hdc = openDeviceContext(false, area);
    paint->rcPaint = area;
    if (erase)
        paint->fErase = send(*window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (paint)
        closePaintContext(paint->hdc);
    return TRUE;
}

// ---- USER32: default window processing --------------------------------------

namespace {

LRESULT defaultProcessing(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = windowFrom(handle);
    if (!window)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCCALCSIZE: {
        RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                            : reinterpret_cast<RECT*>(lParam);
        if (rect)
            *rect = {rect->left + WindowFrame.left, rect->top + WindowFrame.top,
                     rect->right - WindowFrame.right, rect->bottom - WindowFrame.bottom};
        return 0;
    }
    case WM_ERASEBKGND: {
        // Paints only through a device context; any other wParam (the
        // flags of a posted request, say) paints nothing. Either way the
        // background counts as erased when the class has a brush.
        const HBRUSH background = classOf(*window).background;
        if (!background)
            return 0;
        RECT area;
        if (deviceContextClip(reinterpret_cast<HDC>(wParam), &area))
            FillRect(reinterpret_cast<HDC>(wParam), &area, background);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(handle, &paint);
        EndPaint(handle, &paint);
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageA(handle, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    default:
        return 0;
    }
}

} // namespace

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++windows.defaultProcessingDepth;
    const LRESULT result = defaultProcessing(handle, message, wParam, lParam);
    --windows.defaultProcessingDepth;
    return result;
}
