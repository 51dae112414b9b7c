// The Win32-like layer: window classes, the one top-level window, the
// thread's message queue in Win32's retrieval order, sent and posted
// messages, default window processing, device contexts over the client
// area's pixels and solid brushes, under their Win32 names. It knows no
// window system: the backend (backend.h) opens the window, reports its events
// and shows the pixels.
// Deliberately small: one thread, one window at a time, no child windows, a
// fixed frame (4 px left and right, 19 px top, 6 px bottom), and an update
// region kept as one bounding rectangle.
#include "backend.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr LONG FrameLeft = 4;
constexpr LONG FrameTop = 19;
constexpr LONG FrameRight = 4;
constexpr LONG FrameBottom = 6;

// Outer size of a window created with CW_USEDEFAULT as its width.
constexpr int DefaultOuterWidth = 640;
constexpr int DefaultOuterHeight = 480;

constexpr int MaxClasses = 16;
constexpr int MaxName = 256;
// Windows' own default limit of messages waiting in one thread's queue; a
// storm of size changes during a long render pass posts two for each.
constexpr int QueueCapacity = 10000;
constexpr int MaxDeviceContexts = 16;
constexpr int MaxBrushes = 64;
// Events taken from the backend in one look at the queue; the rest wait
// there until the next look.
constexpr int MaxEventsPerPump = 256;

// Handles are small numbers in ranges of their own, so that no handle equals
// another kind's handle, a null pointer or a typical wParam (0, 1, MK_ flags).
constexpr std::uintptr_t WindowHandleBase = 0x10000;
constexpr std::uintptr_t DeviceContextBase = 0x20000;
constexpr std::uintptr_t BrushBase = 0x30000;
constexpr std::uintptr_t StockObjectBase = 0x38000;
constexpr std::uintptr_t IconHandle = 0x40000;
constexpr std::uintptr_t CursorHandle = 0x40010;
constexpr std::uintptr_t ModuleHandle = 0x400000;
constexpr ATOM FirstClassAtom = 0xC000;

// The ids of the predefined icons and cursors that LoadIconA and LoadCursorA
// accept (IDI_APPLICATION to IDI_INFORMATION, IDC_ARROW to IDC_HELP).
constexpr std::uintptr_t FirstPredefinedId = 32512;
constexpr std::uintptr_t LastPredefinedId = 32651;

// The clock is read only every ClockCheckInterval pixel writes (a power of
// two), and the pixels go to the screen when PresentInterval has passed.
constexpr long ClockCheckInterval = 4096;
constexpr std::int64_t PresentIntervalNs = 30 * 1000 * 1000;

struct WindowClass {
    bool used;
    char name[MaxName];
    UINT style;
    WNDPROC procedure;
    HBRUSH background;
};

struct Window {
    bool exists;
    HWND handle;
    int classIndex;
    DWORD style;
    int clientWidth;
    int clientHeight;
    bool visible;
    bool destroying;
    bool updatePending;
    bool erasePending;
    RECT update;
};

struct MessageList {
    MSG items[QueueCapacity];
    int count;
};

struct DeviceContext {
    bool inUse;
    bool wholeClient; // from GetDC: follows the client area when it is resized
    RECT clip;
};

struct Brush {
    bool inUse;
    COLORREF colour;
};

struct Presentation {
    long pixelCallsShown; // layer.pixelCalls when the pixels last went to the screen
    bool changed;         // a fill or a resize since then
    std::int64_t lastShownNs;
};

struct LastError {
    DWORD code;
    char text[MaxName]; // the cause of the last failure, when it is known in detail
};

struct Layer {
    WindowClass classes[MaxClasses];
    Window window;
    unsigned windowsCreated;
    MessageList posted;
    MessageList input;
    bool quitPending;
    int quitCode;
    WPARAM buttons; // MK_ flags of the mouse buttons held
    DeviceContext deviceContexts[MaxDeviceContexts];
    Brush brushes[MaxBrushes];
    long pixelCalls;
    Presentation presentation;
    LastError lastError;
    LayerSpy spy;
    COLORREF pixels[MaxClientWidth * MaxClientHeight];
};

Layer layer;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

DWORD tickCount()
{
    return DWORD(nowNs() / 1000000);
}

void fail(DWORD code, const char* detail)
{
    layer.lastError.code = code;
    std::snprintf(layer.lastError.text, sizeof layer.lastError.text, "%s", detail ? detail : "");
}

int clampInt(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

bool isEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

RECT intersection(const RECT& a, const RECT& b)
{
    RECT r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (isEmpty(r))
        r = {0, 0, 0, 0};
    return r;
}

RECT boundingBox(const RECT& a, const RECT& b)
{
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

RECT clientRect()
{
    return {0, 0, layer.window.clientWidth, layer.window.clientHeight};
}

Window* windowFrom(HWND handle)
{
    if (!handle || !layer.window.exists || handle != layer.window.handle)
        return nullptr;
    return &layer.window;
}

const WindowClass& classOf(const Window& window)
{
    return layer.classes[window.classIndex];
}

// ---- Device contexts and brushes -----------------------------------------

HDC openDeviceContext(bool wholeClient, const RECT& clip)
{
    for (int k = 0; k < MaxDeviceContexts; ++k) {
        DeviceContext& dc = layer.deviceContexts[k];
        if (!dc.inUse) {
            dc = {true, wholeClient, intersection(clip, clientRect())};
            return reinterpret_cast<HDC>(DeviceContextBase + k);
        }
    }
    fail(ERROR_NOT_ENOUGH_MEMORY, "every device context is in use");
    return nullptr;
}

DeviceContext* deviceContextFrom(HDC handle)
{
    const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(handle) - DeviceContextBase;
    if (k >= std::uintptr_t(MaxDeviceContexts) || !layer.deviceContexts[k].inUse)
        return nullptr;
    return &layer.deviceContexts[k];
}

// The pixel at (x, y) of a device context, or null outside its clip.
COLORREF* pixelOf(const DeviceContext* dc, int x, int y)
{
    if (!dc || x < dc->clip.left || y < dc->clip.top || x >= dc->clip.right ||
        y >= dc->clip.bottom)
        return nullptr;
    return layer.pixels + std::size_t(y) * layer.window.clientWidth + x;
}

// Stock brushes in the order of their GetStockObject numbers, WHITE_BRUSH
// (0) to BLACK_BRUSH (4); NULL_BRUSH (5) paints nothing.
constexpr COLORREF StockBrushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};

// The brush's colour; false for a brush that paints nothing or is no brush.
bool brushColour(HBRUSH brush, COLORREF* colour)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(brush);
    if (value - StockObjectBase < sizeof StockBrushColours / sizeof StockBrushColours[0]) {
        *colour = StockBrushColours[value - StockObjectBase];
        return true;
    }
    const std::uintptr_t k = value - BrushBase;
    if (k < std::uintptr_t(MaxBrushes) && layer.brushes[k].inUse) {
        *colour = layer.brushes[k].colour;
        return true;
    }
    return false;
}

void fillArea(const RECT& area, COLORREF colour)
{
    const int width = layer.window.clientWidth;
    for (LONG y = area.top; y < area.bottom; ++y) {
        COLORREF* row = layer.pixels + std::size_t(y) * width;
        for (LONG x = area.left; x < area.right; ++x)
            row[x] = colour;
    }
    layer.presentation.changed = true;
}

// ---- Presentation -------------------------------------------------------

void presentNow()
{
    Window& window = layer.window;
    if (!window.exists || !window.visible)
        return;
    backendPresent(layer.pixels, window.clientWidth, window.clientHeight);
    layer.presentation.pixelCallsShown = layer.pixelCalls;
    layer.presentation.changed = false;
    layer.presentation.lastShownNs = nowNs();
}

void presentIfChanged()
{
    if (layer.presentation.changed || layer.pixelCalls != layer.presentation.pixelCallsShown)
        presentNow();
}

// During a long render pass: shows the columns drawn so far, and returns
// SetPixel's result. Out of line and called last, so that SetPixel's common
// path saves no registers for it.
[[gnu::noinline, gnu::cold]] COLORREF presentIfDue(COLORREF result)
{
    if (nowNs() - layer.presentation.lastShownNs >= PresentIntervalNs)
        presentNow();
    return result;
}

// ---- Delivery -----------------------------------------------------------

LRESULT deliver(Window& window, UINT message, WPARAM wParam, LPARAM lParam, bool posted)
{
    const HWND handle = window.handle;
    if (layer.spy)
        layer.spy(handle, message, wParam, lParam, posted);
    return classOf(window).procedure(handle, message, wParam, lParam);
}

LRESULT send(Window& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return deliver(window, message, wParam, lParam, false);
}

bool append(MessageList& list, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (list.count == QueueCapacity) {
        fail(ERROR_NOT_ENOUGH_QUOTA, "the message queue is full");
        return false;
    }
    list.items[list.count++] = {window, message, wParam, lParam, tickCount(), {0, 0}};
    return true;
}

bool matches(const MSG& msg, HWND window, UINT first, UINT last)
{
    if (window && msg.hwnd != window)
        return false;
    return (first == 0 && last == 0) || (msg.message >= first && msg.message <= last);
}

bool take(MessageList& list, MSG* msg, HWND window, UINT first, UINT last, bool remove)
{
    for (int k = 0; k < list.count; ++k) {
        if (!matches(list.items[k], window, first, last))
            continue;
        *msg = list.items[k];
        if (remove) {
            std::memmove(list.items + k, list.items + k + 1, sizeof(MSG) * (list.count - k - 1));
            --list.count;
        }
        return true;
    }
    return false;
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
    if (DeviceContext* dc = deviceContextFrom(context))
        dc->inUse = false;
}

bool paintDue(HWND filter, UINT first, UINT last)
{
    const Window& window = layer.window;
    if (!window.exists || !window.updatePending)
        return false;
    const MSG paint = {window.handle, WM_PAINT, 0, 0, 0, {0, 0}};
    return matches(paint, filter, first, last);
}

// ---- Resizing -----------------------------------------------------------

// Moves the pixels to rows of the new width, keeping what stays inside the
// client area at its place and making the new part black.
void relayoutPixels(int oldWidth, int oldHeight, int newWidth, int newHeight)
{
    COLORREF* pixels = layer.pixels;
    const int keepWidth = oldWidth < newWidth ? oldWidth : newWidth;
    const int keepHeight = oldHeight < newHeight ? oldHeight : newHeight;
    auto moveRow = [&](int y) {
        std::memmove(pixels + std::size_t(y) * newWidth, pixels + std::size_t(y) * oldWidth,
                     sizeof(COLORREF) * keepWidth);
        for (int x = keepWidth; x < newWidth; ++x)
            pixels[std::size_t(y) * newWidth + x] = 0;
    };
    // Rows move down in memory when the width grows, up when it shrinks.
    if (newWidth > oldWidth) {
        for (int y = keepHeight - 1; y >= 0; --y)
            moveRow(y);
    } else {
        for (int y = 0; y < keepHeight; ++y)
            moveRow(y);
    }
    for (std::size_t k = std::size_t(keepHeight) * newWidth;
         k < std::size_t(newHeight) * newWidth; ++k)
        pixels[k] = 0;
}

RECT windowRectAround(POINT clientOrigin, int clientWidth, int clientHeight)
{
    return {clientOrigin.x - FrameLeft, clientOrigin.y - FrameTop,
            clientOrigin.x + clientWidth + FrameRight, clientOrigin.y + clientHeight + FrameBottom};
}

void resizeClient(Window& window, int width, int height)
{
    width = clampInt(width, 0, MaxClientWidth);
    height = clampInt(height, 0, MaxClientHeight);
    const int oldWidth = window.clientWidth;
    const int oldHeight = window.clientHeight;
    if (width == oldWidth && height == oldHeight)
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

    relayoutPixels(oldWidth, oldHeight, width, height);
    window.clientWidth = width;
    window.clientHeight = height;
    for (DeviceContext& dc : layer.deviceContexts)
        dc.clip = dc.wholeClient ? clientRect() : intersection(dc.clip, clientRect());
    if (window.updatePending)
        window.update = intersection(window.update, clientRect());
    layer.presentation.changed = true;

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

// ---- Events from the backend -------------------------------------------

constexpr UINT ButtonDownMessages[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
constexpr UINT ButtonUpMessages[] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
constexpr WPARAM ButtonFlags[] = {MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};

void queueInput(UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageList& input = layer.input;
    // Like Win32, only the latest pointer position waits as a move.
    if (message == WM_MOUSEMOVE && input.count > 0 &&
        input.items[input.count - 1].message == WM_MOUSEMOVE) {
        input.items[input.count - 1].wParam = wParam;
        input.items[input.count - 1].lParam = lParam;
        return;
    }
    append(input, layer.window.handle, message, wParam, lParam);
}

void handleEvent(const BackendEvent& event)
{
    if (event.kind == BackendQuitRequested) {
        // Queued for the thread, like PostThreadMessage from another program.
        append(layer.posted, nullptr, WM_QUIT, WPARAM(event.exitCode), 0);
        return;
    }
    Window* window = layer.window.exists ? &layer.window : nullptr;
    if (!window)
        return;
    const int button = clampInt(event.button, BackendLeft, BackendRight);
    const LPARAM point = MAKELPARAM(event.x, event.y);
    switch (event.kind) {
    case BackendButtonDown:
        layer.buttons |= ButtonFlags[button];
        queueInput(ButtonDownMessages[button], layer.buttons, point);
        break;
    case BackendButtonUp:
        layer.buttons &= ~ButtonFlags[button];
        queueInput(ButtonUpMessages[button], layer.buttons, point);
        break;
    case BackendPointerMoved:
        queueInput(WM_MOUSEMOVE, layer.buttons, point);
        break;
    case BackendKeyDown:
        // Repeat count 1; bit 30 tells that the key was already down.
        queueInput(WM_KEYDOWN, WPARAM(event.key), event.repeat ? 0x40000001 : 1);
        break;
    case BackendKeyUp:
        queueInput(WM_KEYUP, WPARAM(event.key), LPARAM(0xC0000001u));
        break;
    case BackendResized:
        resizeClient(*window, event.width, event.height);
        break;
    case BackendExposed:
        // The layer keeps the pixels: uncovering erases nothing.
        presentNow();
        break;
    case BackendCloseRequested:
        PostMessageA(window->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case BackendNoEvent:
    case BackendQuitRequested:
        break;
    }
}

// Takes what the backend has, without waiting. Input stops coming in while
// the input queue is nearly full; it waits in the backend meanwhile.
void pumpBackend()
{
    BackendEvent event;
    for (int k = 0; k < MaxEventsPerPump && layer.input.count < QueueCapacity - 1; ++k) {
        if (!backendNextEvent(&event, false))
            return;
        handleEvent(event);
    }
}

bool messageWaits()
{
    return layer.posted.count > 0 || layer.quitPending || layer.input.count > 0 ||
           paintDue(nullptr, 0, 0);
}

// The character that TranslateMessage makes of a key, as an unshifted US
// keyboard gives it; 0 for keys without one.
char characterFor(WPARAM key)
{
    if (key >= 'A' && key <= 'Z')
        return char(key - 'A' + 'a');
    if (key >= '0' && key <= '9')
        return char(key);
    switch (key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    default: return 0;
    }
}

int findClass(LPCSTR name)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(name);
    if (value < 0x10000) {
        const int k = int(value) - FirstClassAtom;
        return k >= 0 && k < MaxClasses && layer.classes[k].used ? k : -1;
    }
    for (int k = 0; k < MaxClasses; ++k) {
        const WindowClass& c = layer.classes[k];
        // Class names compare without regard to case, as in Win32.
        if (c.used && strcasecmp(c.name, name) == 0)
            return k;
    }
    return -1;
}

struct ErrorText {
    DWORD code;
    const char* text;
};

const ErrorText ErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
    {ERROR_DEVICE_NOT_AVAILABLE, "The device is not ready for use."},
};

} // namespace

// ---- Offered to backends and test controls --------------------------------

void layerReset()
{
    fillArea(clientRect(), 0);
    for (WindowClass& c : layer.classes)
        c = {};
    layer.window = {};
    layer.windowsCreated = 0;
    layer.posted.count = 0;
    layer.input.count = 0;
    layer.quitPending = false;
    layer.quitCode = 0;
    layer.buttons = 0;
    for (DeviceContext& dc : layer.deviceContexts)
        dc = {};
    for (Brush& brush : layer.brushes)
        brush = {};
    layer.pixelCalls = 0;
    layer.presentation = {};
    layer.lastError = {};
    layer.spy = nullptr;
}

HWND layerWindow()
{
    return layer.window.exists ? layer.window.handle : nullptr;
}

const COLORREF* layerPixels()
{
    return layer.pixels;
}

long layerSetPixelCalls()
{
    return layer.pixelCalls;
}

int layerOpenDeviceContexts()
{
    int open = 0;
    for (const DeviceContext& dc : layer.deviceContexts)
        open += dc.inUse;
    return open;
}

int layerLiveBrushes()
{
    int live = 0;
    for (const Brush& brush : layer.brushes)
        live += brush.inUse;
    return live;
}

void layerSetSpy(LayerSpy spy)
{
    layer.spy = spy;
}

// ---- KERNEL32 -------------------------------------------------------------

HINSTANCE GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName) {
        fail(ERROR_NOT_SUPPORTED, "only the program's own module is known");
        return nullptr;
    }
    return reinterpret_cast<HINSTANCE>(ModuleHandle);
}

DWORD GetLastError()
{
    return layer.lastError.code;
}

void SetLastError(DWORD error)
{
    layer.lastError.code = error;
    layer.lastError.text[0] = 0;
}

// Only system messages, into the caller's buffer. The layer's own detail of
// the last failure (the window system's words) stands in for the fixed text.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     va_list*)
{
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) ||
        !buffer || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = nullptr;
    if (messageId == layer.lastError.code && layer.lastError.text[0])
        text = layer.lastError.text;
    for (const ErrorText& entry : ErrorTexts)
        if (!text && entry.code == messageId)
            text = entry.text;
    if (!text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t length = std::strlen(text);
    if (length >= size) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    std::memcpy(buffer, text, length + 1);
    return DWORD(length);
}

// ---- USER32: classes and the window ------------------------------------

// The one handle that stands for every predefined icon (or cursor); null,
// with the reason, for anything from a module's own resources.
static HICON predefinedResource(HINSTANCE instance, LPCSTR name, std::uintptr_t handle,
                                const char* refusal)
{
    const std::uintptr_t id = reinterpret_cast<std::uintptr_t>(name);
    if (instance || id < FirstPredefinedId || id > LastPredefinedId) {
        fail(ERROR_NOT_SUPPORTED, refusal);
        return nullptr;
    }
    return reinterpret_cast<HICON>(handle);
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
        WindowClass& c = layer.classes[k];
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

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param)
{
    const int classIndex = className ? findClass(className) : -1;
    if (classIndex < 0) {
        fail(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
        return nullptr;
    }
    if (parent || layer.window.exists) {
        fail(ERROR_NOT_SUPPORTED, "this window system holds one top-level window at a time");
        return nullptr;
    }
    if (width == CW_USEDEFAULT) {
        width = DefaultOuterWidth;
        height = DefaultOuterHeight;
    }
    int clientWidth = clampInt(width - (FrameLeft + FrameRight), 0, MaxClientWidth);
    int clientHeight = clampInt(height - (FrameTop + FrameBottom), 0, MaxClientHeight);
    const bool placeByDesktop = x == CW_USEDEFAULT;
    const char* refusal =
        backendOpenWindow(layer.classes[classIndex].name, windowName ? windowName : "",
                          placeByDesktop, x + FrameLeft, y + FrameTop, &clientWidth, &clientHeight);
    if (refusal) {
        fail(ERROR_DEVICE_NOT_AVAILABLE, refusal);
        return nullptr;
    }

    Window& window = layer.window;
    window = {};
    window.exists = true;
    ++layer.windowsCreated;
    window.handle = reinterpret_cast<HWND>(WindowHandleBase + 4 * layer.windowsCreated);
    window.classIndex = classIndex;
    window.style = style;
    window.clientWidth = clampInt(clientWidth, 0, MaxClientWidth);
    window.clientHeight = clampInt(clientHeight, 0, MaxClientHeight);
    fillArea(clientRect(), 0);
    const HWND handle = window.handle;

    const RECT outer = windowRectAround(backendClientOrigin(), window.clientWidth,
                                        window.clientHeight);
    MINMAXINFO limits = {{0, 0},
                         {outer.right - outer.left, outer.bottom - outer.top},
                         {outer.left, outer.top},
                         {FrameLeft + FrameRight, FrameTop + FrameBottom},
                         {MaxClientWidth + FrameLeft + FrameRight,
                          MaxClientHeight + FrameTop + FrameBottom}};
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
    return windowFrom(handle) != nullptr;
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
    layer.input.count = 0;
    layer.buttons = 0;
    for (DeviceContext& dc : layer.deviceContexts)
        dc.inUse = false;
    *window = {};
    return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect)
{
    const Window* window = windowFrom(handle);
    if (!window || !rect)
        return FALSE;
    *rect = {0, 0, window->clientWidth, window->clientHeight};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, LPRECT rect)
{
    const Window* window = windowFrom(handle);
    if (!window || !rect)
        return FALSE;
    *rect = windowRectAround(backendClientOrigin(), window->clientWidth, window->clientHeight);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    *point = backendCursorPos();
    return TRUE;
}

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
    DeviceContext* dc = paint ? deviceContextFrom(paint->hdc) : nullptr;
    if (dc && !dc->wholeClient)
        dc->inUse = false;
    return TRUE;
}

// ---- USER32: messages ------------------------------------------------------

// Retrieval order: posted messages in the order posted; then the quit flag;
// then input; then WM_PAINT while part of the window is invalid. WM_PAINT
// stays until the window is validated.
BOOL PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT removeMsg)
{
    if (!msg)
        return FALSE;
    const bool remove = (removeMsg & PM_REMOVE) != 0;
    pumpBackend();
    if (take(layer.posted, msg, window, first, last, remove))
        return TRUE;
    const MSG quit = {nullptr, WM_QUIT, WPARAM(layer.quitCode), 0, tickCount(), {0, 0}};
    if (layer.quitPending && matches(quit, window, first, last)) {
        *msg = quit;
        if (remove)
            layer.quitPending = false;
        return TRUE;
    }
    if (take(layer.input, msg, window, first, last, remove))
        return TRUE;
    if (paintDue(window, first, last)) {
        *msg = {layer.window.handle, WM_PAINT, 0, 0, tickCount(), {0, 0}};
        return TRUE;
    }
    return FALSE;
}

// What waits on the screen is shown before the thread blocks.
BOOL WaitMessage()
{
    presentIfChanged();
    for (;;) {
        pumpBackend();
        if (messageWaits())
            return TRUE;
        BackendEvent event;
        if (backendNextEvent(&event, true))
            handleEvent(event);
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        if (const char character = characterFor(msg->wParam))
            append(layer.posted, msg->hwnd, WM_CHAR, WPARAM(character), msg->lParam);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    Window* window = msg ? windowFrom(msg->hwnd) : nullptr;
    if (!window)
        return 0;
    const LRESULT result = deliver(*window, msg->message, msg->wParam, msg->lParam, true);
    presentIfChanged();
    return result;
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = windowFrom(handle);
    return window ? send(*window, message, wParam, lParam) : 0;
}

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (handle && !windowFrom(handle)) {
        fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
        return FALSE;
    }
    return append(layer.posted, handle, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    layer.quitPending = true;
    layer.quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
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
            *rect = {rect->left + FrameLeft, rect->top + FrameTop, rect->right - FrameRight,
                     rect->bottom - FrameBottom};
        return 0;
    }
    case WM_ERASEBKGND: {
        // Paints only through a device context; any other wParam (the
        // flags of a posted request, say) paints nothing. Either way the
        // background counts as erased when the class has a brush.
        const HBRUSH background = classOf(*window).background;
        if (!background)
            return 0;
        if (const DeviceContext* dc = deviceContextFrom(reinterpret_cast<HDC>(wParam))) {
            const RECT area = dc->clip;
            FillRect(reinterpret_cast<HDC>(wParam), &area, background);
        }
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

// ---- USER32 and GDI32: drawing -------------------------------------------

HDC GetDC(HWND handle)
{
    if (!windowFrom(handle)) {
        fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
        return nullptr;
    }
    return openDeviceContext(true, clientRect());
}

int ReleaseDC(HWND, HDC context)
{
    DeviceContext* dc = deviceContextFrom(context);
    if (!dc || !dc->wholeClient)
        return 0;
    dc->inUse = false;
    return 1;
}

HGDIOBJ GetStockObject(int object)
{
    if (object < WHITE_BRUSH || object > NULL_BRUSH)
        return nullptr;
    return reinterpret_cast<HGDIOBJ>(StockObjectBase + object);
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    for (int k = 0; k < MaxBrushes; ++k) {
        Brush& brush = layer.brushes[k];
        if (!brush.inUse) {
            brush = {true, colour & 0x00FFFFFF};
            return reinterpret_cast<HBRUSH>(BrushBase + k);
        }
    }
    fail(ERROR_NOT_ENOUGH_MEMORY, "every brush is in use");
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(object);
    if (value - StockObjectBase <= std::uintptr_t(NULL_BRUSH))
        return TRUE; // stock objects are never freed
    const std::uintptr_t k = value - BrushBase;
    if (k >= std::uintptr_t(MaxBrushes) || !layer.brushes[k].inUse)
        return FALSE;
    layer.brushes[k].inUse = false;
    return TRUE;
}

// The right and bottom edges are exclusive; the fill is clipped to the
// device context.
int FillRect(HDC context, const RECT* rect, HBRUSH brush)
{
    const DeviceContext* dc = deviceContextFrom(context);
    if (!dc || !rect)
        return 0;
    if (reinterpret_cast<std::uintptr_t>(brush) == StockObjectBase + NULL_BRUSH)
        return 1;
    COLORREF colour;
    if (!brushColour(brush, &colour))
        return 0;
    fillArea(intersection(*rect, dc->clip), colour);
    return 1;
}

// A plain store into the client area's pixels; the render pass calls this
// once per settled sample, so it does nothing else but count the call (the
// count lets the screen be brought up to date about every 30 ms).
COLORREF SetPixel(HDC context, int x, int y, COLORREF colour)
{
    COLORREF result = CLR_INVALID;
    if (COLORREF* pixel = pixelOf(deviceContextFrom(context), x, y)) {
        result = colour & 0x00FFFFFF;
        *pixel = result;
    }
    if ((++layer.pixelCalls & (ClockCheckInterval - 1)) == 0)
        return presentIfDue(result);
    return result;
}

COLORREF GetPixel(HDC context, int x, int y)
{
    const COLORREF* pixel = pixelOf(deviceContextFrom(context), x, y);
    return pixel ? *pixel : CLR_INVALID;
}
