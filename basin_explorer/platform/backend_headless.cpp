// The headless backend: a window that exists only in memory, a pointer and a
// desktop that the test moves, and events that the test queues. Presenting
// only counts; the pixels stay in the layer, where the test reads them.
#include "headless.h"

#include <cstdio>

namespace {

// As many events as SDL's own queue holds: a test may queue a storm of
// hundreds of clicks (a press and a release each) while the program is busy,
// and the stand-in for the window system must not be what loses them.
constexpr int EventCapacity = 65535;
constexpr int MaxEmptyIdles = 100;
constexpr POINT DefaultDesktopPlace = {44, 49};

struct Headless {
    POINT desktopPlace;
    bool desktopPlaceSet;
    const char* refusal;
    bool open;
    bool shown;
    char className[256];
    char title[256];
    POINT clientOrigin;
    // The size the window has now; the layer learns it from the
    // BackendResized queued with each change.
    int clientWidth;
    int clientHeight;
    POINT cursor;
    BackendEvent events[EventCapacity];
    int firstEvent;
    int eventCount;
    HeadlessIdle idle;
    void* idleContext;
    int idleCount;
    int emptyIdles; // idle calls in a row that queued nothing
    int presents;
};

Headless headless;

void queue(const BackendEvent& event)
{
    if (headless.eventCount == EventCapacity) {
        std::fprintf(stderr, "headless backend: more than %d events queued\n", EventCapacity);
        return;
    }
    headless.events[(headless.firstEvent + headless.eventCount++) % EventCapacity] = event;
}

void movePointer(int x, int y)
{
    headless.cursor = {headless.clientOrigin.x + x, headless.clientOrigin.y + y};
}

BackendEvent pointerEvent(BackendEventKind kind, BackendButton button, int x, int y)
{
    BackendEvent event = {};
    event.kind = kind;
    event.button = button;
    event.x = x;
    event.y = y;
    return event;
}

} // namespace

// ---- The backend ------------------------------------------------------------

const char* backendOpenWindow(const char* className, const char* title, bool placeByDesktop,
                              int x, int y, int* clientWidth, int* clientHeight)
{
    if (headless.refusal) {
        const char* refusal = headless.refusal;
        headless.refusal = nullptr;
        return refusal;
    }
    headless.open = true;
    headless.shown = false;
    std::snprintf(headless.className, sizeof headless.className, "%s", className);
    std::snprintf(headless.title, sizeof headless.title, "%s", title);
    const POINT place = headless.desktopPlaceSet ? headless.desktopPlace : DefaultDesktopPlace;
    headless.clientOrigin = placeByDesktop ? place : POINT{x, y};
    headless.clientWidth = *clientWidth;
    headless.clientHeight = *clientHeight;
    return nullptr;
}

void backendShowWindow(bool shown)
{
    headless.shown = shown;
}

void backendCloseWindow()
{
    headless.open = false;
    headless.shown = false;
}

POINT backendClientOrigin()
{
    return headless.clientOrigin;
}

RECT backendClientRect()
{
    const POINT origin = headless.clientOrigin;
    return {origin.x, origin.y, origin.x + headless.clientWidth,
            origin.y + headless.clientHeight};
}

POINT backendCursorPos()
{
    return headless.cursor;
}

bool backendNextEvent(BackendEvent* event, bool wait)
{
    if (headless.eventCount == 0 && wait) {
        if (headless.idle)
            headless.idle(headless.idleContext, headless.idleCount++);
        if (headless.eventCount == 0) {
            // An idle function may act without events (invalidate, say):
            // the layer looks at its queue again before it waits once more.
            if (headless.idle && ++headless.emptyIdles < MaxEmptyIdles)
                return false;
            *event = {};
            event->kind = BackendQuitRequested;
            event->exitCode = HeadlessScriptEnded;
            return true;
        }
        headless.emptyIdles = 0;
    }
    if (headless.eventCount == 0)
        return false;
    *event = headless.events[headless.firstEvent];
    headless.firstEvent = (headless.firstEvent + 1) % EventCapacity;
    --headless.eventCount;
    return true;
}

void backendPresent(const COLORREF*, int, int)
{
    ++headless.presents;
}

// ---- Test controls ----------------------------------------------------------

void headlessReset()
{
    layerReset();
    headless = {};
}

HWND headlessWindow(int clientWidth, int clientHeight)
{
    headlessReset();
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "HeadlessWindow";
    RegisterClassExA(&windowClass);
    return CreateWindowExA(0, "HeadlessWindow", "", WS_OVERLAPPEDWINDOW, 0, 0,
                           clientWidth + WindowFrame.left + WindowFrame.right,
                           clientHeight + WindowFrame.top + WindowFrame.bottom, nullptr, nullptr,
                           nullptr, nullptr);
}

COLORREF headlessPixel(int x, int y)
{
    RECT client;
    if (!GetClientRect(layerWindow(), &client) || x < 0 || y < 0 || x >= client.right ||
        y >= client.bottom)
        return CLR_INVALID;
    return layerPixels()[long(y) * client.right + x];
}

void headlessDesktopPlace(int x, int y)
{
    headless.desktopPlace = {x, y};
    headless.desktopPlaceSet = true;
}

void headlessRefuseWindows(const char* reason)
{
    headless.refusal = reason;
}

void headlessOnIdle(HeadlessIdle idle, void* context)
{
    headless.idle = idle;
    headless.idleContext = context;
}

void headlessPress(BackendButton button, int x, int y)
{
    movePointer(x, y);
    queue(pointerEvent(BackendButtonDown, button, x, y));
}

void headlessRelease(BackendButton button, int x, int y)
{
    movePointer(x, y);
    queue(pointerEvent(BackendButtonUp, button, x, y));
}

void headlessMovePointer(int x, int y)
{
    movePointer(x, y);
    queue(pointerEvent(BackendPointerMoved, BackendLeft, x, y));
}

void headlessWarpPointer(int x, int y)
{
    movePointer(x, y);
}

void headlessKey(int virtualKey, bool down)
{
    BackendEvent event = {};
    event.kind = down ? BackendKeyDown : BackendKeyUp;
    event.key = virtualKey;
    queue(event);
}

void headlessResize(int clientWidth, int clientHeight)
{
    headlessMoveAndResize(headless.clientOrigin.x, headless.clientOrigin.y, clientWidth,
                          clientHeight);
}

void headlessMoveAndResize(int x, int y, int clientWidth, int clientHeight)
{
    headless.clientOrigin = {x, y};
    headless.clientWidth = clientWidth;
    headless.clientHeight = clientHeight;
    BackendEvent event = {};
    event.kind = BackendResized;
    event.width = clientWidth;
    event.height = clientHeight;
    queue(event);
}

void headlessClose()
{
    BackendEvent event = {};
    event.kind = BackendCloseRequested;
    queue(event);
}

void headlessQuit(int exitCode)
{
    BackendEvent event = {};
    event.kind = BackendQuitRequested;
    event.exitCode = exitCode;
    queue(event);
}

bool headlessShown()
{
    return headless.shown;
}

const char* headlessClassName()
{
    return headless.className;
}

const char* headlessTitle()
{
    return headless.title;
}

int headlessPresents()
{
    return headless.presents;
}
