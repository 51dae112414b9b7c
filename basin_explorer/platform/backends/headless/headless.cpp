// The headless backend: a window that exists only in memory, a pointer and a
// desktop that the test moves, and events that the test queues. Presenting
// counts, and for a test that asks for it copies what changed to a screen of
// its own, so that what a window system would show can be held against the
// layer's pixels.
//
// Implements: one window (class name, title, place, size, shown or hidden,
// refused when a test says so), the test's mouse buttons, motion, warps and
// keys, resizes and moves, close and quit requests, presents (counted, and
// copied to the test's screen where it keeps one), the end of a script that
// queues nothing more.
// Not implemented: exposes (nothing ever covers the window), the cursor's
// shape, anything drawn by a window system (the screen holds only what the
// presents copied).
#include "basin_explorer/platform/backends/headless/headless.h"

#include "basin_explorer/platform/probes.h"

#include <sys/mman.h>

#include <cstdio>

namespace {

// As many events as SDL's own queue holds: a test may queue a storm of
// hundreds of clicks (a press and a release each) while the program is busy,
// and the stand-in for the window system must not be what loses them.
constexpr int EventCapacity = 65535;
constexpr int MaxEmptyIdles = 100;

struct Headless {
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
    bool keepScreen;
    HeadlessPresentHook presentHook;
    void* presentContext;
    COLORREF* screen; // rows of screenWidth pixels, mapped as it grows
    std::size_t screenBytes;
    int screenWidth;
    int screenHeight;
    RECT presenting; // what the present under way was asked to show
    // The test's stage: bands of at most stagePixels pixels through it,
    // each handed to bandHook. 0 pixels while the test keeps no stage.
    int stagePixels;
    PixelFormat stageFormat;
    HeadlessBandHook bandHook;
    void* bandContext;
    std::uint32_t stage[StagePixels];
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

// A screen of the new size that shows nothing yet: every pixel
// HeadlessNeverShown, as a window system's new buffer holds what it likes.
void resizeScreen(int width, int height)
{
    const std::size_t bytes = std::size_t(width) * height * sizeof(COLORREF);
    if (bytes > headless.screenBytes) {
        if (headless.screen)
            munmap(headless.screen, headless.screenBytes);
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                            -1, 0);
        headless.screen = mapped == MAP_FAILED ? nullptr : static_cast<COLORREF*>(mapped);
        headless.screenBytes = headless.screen ? bytes : 0;
    }
    headless.screenWidth = headless.screen ? width : 0;
    headless.screenHeight = headless.screen ? height : 0;
    for (std::size_t k = 0; k < std::size_t(headless.screenWidth) * headless.screenHeight; ++k)
        headless.screen[k] = HeadlessNeverShown;
}

int clampStage(int pixels)
{
    return pixels < 0 ? 0 : pixels > StagePixels ? StagePixels : pixels;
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
    headless.clientOrigin = placeByDesktop ? HeadlessDesktopPlace : POINT{x, y};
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

// Time does not pass here: a wait for a while is a wait.
bool backendNextEvent(BackendEvent* event, int waitMs)
{
    const bool wait = waitMs != 0;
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

const bool BackendNewSizeCostsBuffers = true;
const bool BackendPresentsAtRelease = false;

bool backendPresentTarget(int width, int height, RECT changed, PresentTarget* target)
{
    *target = {};
    target->area = changed;
    target->format = ColorrefPixels;
    target->bandRows = height;
    headless.presenting = changed;
    const int areaWidth = changed.right - changed.left;
    if (headless.stagePixels > 0) {
        if (areaWidth > headless.stagePixels)
            return false;
        target->rows = headless.stage;
        target->pitch = areaWidth * 4;
        target->format = headless.stageFormat;
        target->bandRows = headless.stagePixels / areaWidth;
    } else if (headless.keepScreen) {
        if (width != headless.screenWidth || height != headless.screenHeight)
            resizeScreen(width, height);
        if (headless.screen) {
            target->rows = headless.screen + std::size_t(changed.top) * width + changed.left;
            target->pitch = width * 4;
        }
    }
    return true;
}

void backendPutBand(const RECT& band)
{
    if (headless.stagePixels > 0 && headless.bandHook)
        headless.bandHook(headless.bandContext, band, headless.stage);
}

void backendEndPresent()
{
    ++headless.presents;
    if (headless.presentHook)
        headless.presentHook(headless.presentContext, headless.presenting);
}

// The screen of the backend's own is a test's, kept at its size.
void backendGiveBack(int, int) {}

// ---- Test controls ----------------------------------------------------------

void headlessReset()
{
    layerReset();
    COLORREF* screen = headless.screen;
    const std::size_t screenBytes = headless.screenBytes;
    headless = {};
    headless.screen = screen; // kept mapped for the next test that keeps a screen
    headless.screenBytes = screenBytes;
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

void headlessKeepScreen(HeadlessPresentHook hook, void* context)
{
    headless.presentContext = context;
    headless.keepScreen = true;
    headless.presentHook = hook;
    headless.screenWidth = 0;
    headless.screenHeight = 0;
}

void headlessStageBands(int stagePixels, PixelFormat format, HeadlessBandHook hook,
                        void* context)
{
    headless.stagePixels = clampStage(stagePixels);
    headless.stageFormat = format;
    headless.bandHook = hook;
    headless.bandContext = context;
}

COLORREF headlessScreenPixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= headless.screenWidth || y >= headless.screenHeight)
        return CLR_INVALID;
    return headless.screen[std::size_t(y) * headless.screenWidth + x];
}

long headlessScreenDifferences()
{
    RECT client;
    if (!GetClientRect(layerWindow(), &client))
        return -1;
    if (client.right != headless.screenWidth || client.bottom != headless.screenHeight)
        return long(client.right) * client.bottom;
    long differences = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            differences += layerPixel(x, y) != headlessScreenPixel(x, y);
    return differences;
}
