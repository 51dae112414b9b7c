// The thread's message queue under its USER32 names: posted messages and
// input in Win32's retrieval order, PeekMessageA, WaitMessage,
// TranslateMessage, DispatchMessageA, SendMessageA, PostMessageA and
// PostQuitMessage, and the pump that turns the backend's events into input
// messages, size changes and quit requests. One thread, one queue; no
// message filters beyond a window and a range, no hooks, no timers.
#include "basin_explorer/platform/user32/layer.h"

#include <cstring>

namespace {

// Windows' own default limit of messages waiting in one thread's queue; a
// storm of size changes during a long render pass posts two for each.
constexpr int QueueCapacity = 10000;
// Events taken from the backend in one look at the queue; the rest wait
// there until the next look.
constexpr int MaxEventsPerPump = 256;
constexpr std::int64_t GiveBackAfterNs = std::int64_t(GiveBackAfterMs) * 1000 * 1000;

constexpr UINT ButtonDownMessages[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
constexpr UINT ButtonUpMessages[] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
constexpr WPARAM ButtonFlags[] = {MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};

struct MessageList {
    MSG items[QueueCapacity];
    int count;
};

struct Queue {
    MessageList posted;
    MessageList input;
    bool quitPending;
    int quitCode;
    WPARAM buttons; // MK_ flags of the mouse buttons held
    DeliverySpy spy;
    void* spyContext;
};

Queue queue;

DWORD tickCount()
{
    return DWORD(nowNs() / 1000000);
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

bool paintDue(HWND filter, UINT first, UINT last)
{
    if (!paintPending())
        return false;
    const MSG paint = {currentWindow(), WM_PAINT, 0, 0, 0, {0, 0}};
    return matches(paint, filter, first, last);
}

// ---- Events from the backend -------------------------------------------

void queueInput(UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageList& input = queue.input;
    // Like Win32, only the latest pointer position waits as a move.
    if (message == WM_MOUSEMOVE && input.count > 0 &&
        input.items[input.count - 1].message == WM_MOUSEMOVE) {
        input.items[input.count - 1].wParam = wParam;
        input.items[input.count - 1].lParam = lParam;
        return;
    }
    append(input, currentWindow(), message, wParam, lParam);
}

void handleEvent(const BackendEvent& event)
{
    if (event.kind == BackendQuitRequested) {
        // Queued for the thread, like PostThreadMessage from another program.
        append(queue.posted, nullptr, WM_QUIT, WPARAM(event.exitCode), 0);
        return;
    }
    const HWND window = currentWindow();
    if (!window)
        return;
    const int button = clampInt(event.button, BackendLeft, BackendRight);
    const LPARAM point = MAKELPARAM(event.x, event.y);
    switch (event.kind) {
    case BackendButtonDown:
        queue.buttons |= ButtonFlags[button];
        queueInput(ButtonDownMessages[button], queue.buttons, point);
        break;
    case BackendButtonUp:
        queue.buttons &= ~ButtonFlags[button];
        queueInput(ButtonUpMessages[button], queue.buttons, point);
        break;
    case BackendPointerMoved:
        queueInput(WM_MOUSEMOVE, queue.buttons, point);
        break;
    case BackendKeyDown:
        // Repeat count 1; bit 30 tells that the key was already down.
        queueInput(WM_KEYDOWN, WPARAM(event.key), event.repeat ? 0x40000001 : 1);
        break;
    case BackendKeyUp:
        queueInput(WM_KEYUP, WPARAM(event.key), LPARAM(0xC0000001u));
        break;
    case BackendResized:
        resizeClient(event.width, event.height);
        break;
    case BackendExposed:
        // The layer keeps the pixels: uncovering erases nothing.
        surfaceExposed();
        break;
    case BackendCloseRequested:
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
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
    for (int k = 0; k < MaxEventsPerPump && queue.input.count < QueueCapacity - 1; ++k) {
        if (!backendNextEvent(&event, 0))
            return;
        handleEvent(event);
    }
}

bool messageWaits()
{
    return queue.posted.count > 0 || queue.quitPending || queue.input.count > 0 ||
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

} // namespace

// ---- Shared with the layer's other files ------------------------------------

LRESULT deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool posted)
{
    const int classIndex = windowClass(window);
    if (classIndex < 0)
        return 0;
    const WNDPROC procedure = classProcedure(classIndex);
    if (queue.spy)
        queue.spy(queue.spyContext, window, message, wParam, lParam, posted);
    return procedure(window, message, wParam, lParam);
}

void dropInput()
{
    queue.input.count = 0;
    queue.buttons = 0;
}

void resetQueue()
{
    queue.posted.count = 0;
    queue.input.count = 0;
    queue.quitPending = false;
    queue.quitCode = 0;
    queue.buttons = 0;
    queue.spy = nullptr;
    queue.spyContext = nullptr;
}

void setDeliverySpy(DeliverySpy spy, void* context)
{
    queue.spy = spy;
    queue.spyContext = context;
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
    if (take(queue.posted, msg, window, first, last, remove))
        return TRUE;
    const MSG quit = {nullptr, WM_QUIT, WPARAM(queue.quitCode), 0, tickCount(), {0, 0}};
    if (queue.quitPending && matches(quit, window, first, last)) {
        *msg = quit;
        if (remove)
            queue.quitPending = false;
        return TRUE;
    }
    if (take(queue.input, msg, window, first, last, remove))
        return TRUE;
    if (paintDue(window, first, last)) {
        *msg = {currentWindow(), WM_PAINT, 0, 0, tickCount(), {0, 0}};
        return TRUE;
    }
    return FALSE;
}

// What waits on the screen is shown before the thread blocks. After a
// resize the thread waits at most until it has been idle for
// GiveBackAfterNs, and then gives back the memory of larger sizes.
BOOL WaitMessage()
{
    std::int64_t idleSince = nowNs();
    for (;;) {
        pumpBackend();
        if (messageWaits())
            return TRUE;
        // Also what an event taken meanwhile asked for (an expose).
        surfaceAboutToWait();
        int waitMs = BackendWaitForever;
        if (surfaceMayGiveBack()) {
            const std::int64_t left = idleSince + GiveBackAfterNs - nowNs();
            if (left <= 0) {
                surfaceGiveBack();
                continue;
            }
            waitMs = int((left + 999999) / 1000000);
        }
        BackendEvent event;
        if (backendNextEvent(&event, waitMs)) {
            handleEvent(event);
            idleSince = nowNs();
        }
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        if (const char character = characterFor(msg->wParam))
            append(queue.posted, msg->hwnd, WM_CHAR, WPARAM(character), msg->lParam);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !windowExists(msg->hwnd))
        return 0;
    const LRESULT result = deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam, true);
    surfaceMessageHandled();
    return result;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return windowExists(window) ? deliver(window, message, wParam, lParam, false) : 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window && !windowExists(window)) {
        fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
        return FALSE;
    }
    return append(queue.posted, window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    queue.quitPending = true;
    queue.quitCode = exitCode;
}
