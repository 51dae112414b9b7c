// The SDL2 backend: the layer's window as a real desktop window, on X11 or
// on Wayland itself. This file starts SDL on a driver that can show a
// desktop window, opens and closes the window, takes SDL's events (which
// events.cpp translates) and holds the backend's calls; it makes no call of
// the X server itself (x11.cpp does, pointer and window positions among
// them). How the pixels reach the screen is chosen in one place,
// findPresentPath, by the driver that SDL started: on X11 where the visual
// allows (a screen of depth 24 or 30) through x11.cpp, else through SDL's
// window framebuffer (sdl_framebuffer.cpp); on Wayland into shared memory
// through wayland.cpp; the present calls go through one table of the paths.
// Nothing is drawn but the layer's pixels.
//
// Implements: one top-level window (title, WM_CLASS, place, size, shown or
// hidden), resize and expose, close requests, mouse buttons and motion, the
// keys of virtualKey, the cursor's and the client area's screen positions,
// presents of what changed; on Wayland at an output scale of 2 a client area
// in the output's pixels.
// Not implemented: more than one window, the cursor's shape (every
// predefined cursor is the arrow), a window's place on a Wayland screen
// (there is none to learn: the window is a screen of its own), fractional
// output scales (SDL 2.26 has none).
#include "basin_explorer/platform/backends/sdl/sdl.h"

#include <SDL_syswm.h>

#include <signal.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

Sdl sdl;

namespace {

// Each present path's calls, by PresentPath. A path that keeps no memory for
// larger sizes has no give-back; one whose window needs nothing after SDL's
// window events has no call for them.
struct PresentCalls {
    bool (*target)(int width, int height, RECT area, PresentTarget* target);
    void (*putBand)(const RECT& band);
    void (*endPresent)();
    void (*giveBack)(int width, int height);
    void (*afterWindowEvent)();
};

const PresentCalls PresentPaths[] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr}, // NoPresentPath
    {xPresentTarget, xPutBand, xEndPresent, xGiveBack, nullptr},
    {framebufferPresentTarget, framebufferPutBand, framebufferEndPresent, nullptr, nullptr},
    {waylandPresentTarget, waylandPutBand, waylandEndPresent, waylandGiveBack,
     showWaylandDecorations},
};

// `what` with SDL's reason after it, where SDL gives one.
const char* failWith(const char* what)
{
    const char* reason = SDL_GetError();
    std::snprintf(sdl.failure, sizeof sdl.failure, "%s%s%s", what, *reason ? ": " : "", reason);
    return sdl.failure;
}

// SDL_VIDEODRIVER as SDL reads it: driver names in the order to try,
// separated by commas. Set but empty, it counts as unset.
const char* requestedDrivers()
{
    const char* drivers = std::getenv("SDL_VIDEODRIVER");
    return drivers && *drivers ? drivers : nullptr;
}

const char* variable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

void append(char* text, std::size_t size, const char* separator, const char* part)
{
    const std::size_t length = std::strlen(text);
    std::snprintf(text + length, size - length, "%s%s", length ? separator : "", part);
}

struct DriverChoice {
    char drivers[64];      // for SDL's hint: the requested ones that may open a display
    char displays[256];    // the displays those open, for a message
    char unreachable[512]; // why the others cannot
    const char* x11;       // the display each driver would open
    const char* wayland;
    char waylandName[64];  // where `wayland` is made
};

// Only a desktop window will do: left to itself SDL falls back to the
// offscreen driver, and a driver such as dummy or offscreen runs with no
// window to be seen or closed. A driver whose display cannot be there is
// left out before SDL tries it: Xlib needs DISPLAY, and libwayland-client
// prints a line of its own when it needs XDG_RUNTIME_DIR and finds none; a
// Wayland display is looked at first (SDL's driver crashes on one without
// a seat). Returns null, or why no window can be had.
const char* chooseDrivers(DriverChoice* choice)
{
    *choice = {};
    const char* x11 = variable("DISPLAY");
    const char* waylandVariable = variable("WAYLAND_DISPLAY");
    // A name that is no path is a socket in XDG_RUNTIME_DIR.
    const char* wayland = waylandDisplayName(choice->waylandName, sizeof choice->waylandName);
    const bool waylandReachable =
        wayland[0] == '/' || variable("XDG_RUNTIME_DIR") || variable("WAYLAND_SOCKET");
    const char* requested = requestedDrivers();
    if (!requested) {
        if (!x11 && !waylandVariable && !variable("WAYLAND_SOCKET"))
            return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
        // On a Wayland desktop DISPLAY names its Xwayland server.
        requested = x11 ? "x11" : "wayland";
    }
    char name[64];
    for (const char* at = requested; *at;) {
        const std::size_t length = std::strcspn(at, ",");
        std::snprintf(name, sizeof name, "%.*s", int(length), at);
        at += length + (at[length] == ',');
        if (length == 0)
            continue;
        char display[160];
        if (strcasecmp(name, "x11") == 0) {
            if (!x11) {
                append(choice->unreachable, sizeof choice->unreachable, "; ",
                       "DISPLAY is unset");
                continue;
            }
            std::snprintf(display, sizeof display, "\"%s\"", x11);
        } else if (strcasecmp(name, "wayland") == 0) {
            if (!waylandReachable) {
                std::snprintf(display, sizeof display,
                              "the Wayland display \"%s\" needs XDG_RUNTIME_DIR, which is unset",
                              wayland);
                append(choice->unreachable, sizeof choice->unreachable, "; ", display);
                continue;
            }
            if (const char* refusal = refuseWaylandDisplay(wayland, display, sizeof display)) {
                append(choice->unreachable, sizeof choice->unreachable, "; ", refusal);
                continue;
            }
            std::snprintf(display, sizeof display, "\"%s\"", wayland);
        } else {
            std::snprintf(sdl.failure, sizeof sdl.failure,
                          "SDL_VIDEODRIVER asks for \"%s\", which shows no window on a desktop "
                          "(x11 and wayland do)",
                          name);
            return sdl.failure;
        }
        append(choice->drivers, sizeof choice->drivers, ",", name);
        append(choice->displays, sizeof choice->displays, " or ", display);
    }
    choice->x11 = x11;
    choice->wayland = wayland;
    if (!choice->drivers[0]) {
        std::snprintf(sdl.failure, sizeof sdl.failure, "no display to open a window on (%s)",
                      choice->unreachable[0] ? choice->unreachable : "SDL_VIDEODRIVER names none");
        return sdl.failure;
    }
    return nullptr;
}

// Every event passes here as SDL takes it from the window system: a window
// destroyed by another X client, or a Wayland connection that failed (SDL
// then queues SDL_QUIT), ends the program at once. The X events themselves,
// as SDL_SYSWMEVENTs, are not queued.
int watchForLosses(void*, SDL_Event* event)
{
    if (event->type == SDL_QUIT)
        endIfWaylandLost();
    if (event->type != SDL_SYSWMEVENT)
        return 1;
    endIfXWindowDestroyed(event->syswm.msg);
    return 0;
}

const char* start(const char* className)
{
    DriverChoice choice;
    if (const char* refusal = chooseDrivers(&choice))
        return refusal;
    // Above SDL_VIDEODRIVER itself, which SDL would otherwise read as it is.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, choice.drivers, SDL_HINT_OVERRIDE);
    // SDL takes the X11 WM_CLASS from this variable when it starts.
    setenv("SDL_VIDEO_X11_WMCLASS", className, 1);
    // The unaccelerated window surface: 1.35 ms against 7.7 ms for a
    // 1920 x 1080 update, and the accelerated path recreates the X window.
    // Only X11 has one; on Wayland the backend presents into shared memory.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL otherwise takes a DirectColor visual where the screen has one and
    // fills its colour map with ramps of its own, which at depth 16 are one
    // step off in red and blue: the window would show other colours than its
    // pixels mean. The TrueColor visual uses the screen's own colour map.
    setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 1);
    // A desktop program: the compositor and the screensaver stay on, and
    // Ctrl+C or a SIGTERM end the process as they end any other.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A write to a display whose server has gone fails with EPIPE, which
    // the I/O error handler then reports; the signal would end the program
    // without a word.
    signal(SIGPIPE, SIG_IGN);
    // Before SDL starts: SDL chains its own handler to this one and puts it
    // back before it closes its connections, where such an error surfaces.
    installXErrorHandlers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        char what[320];
        std::snprintf(what, sizeof what, "SDL could not open the display %s", choice.displays);
        return failWith(what);
    }
    SDL_SetEventFilter(watchForLosses, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    std::atexit(SDL_Quit);
    sdl.started = true;
    sdl.onWayland = std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0;
    std::snprintf(sdl.displayName, sizeof sdl.displayName, "%s",
                  sdl.onWayland ? choice.wayland : choice.x11 ? choice.x11 : "");
    // SDL's own default cursor on X11 is none at all: the window shows the
    // root window's, which on a server without a window manager is the X.
    sdl.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    return nullptr;
}

void forgetPresentPath()
{
    forgetXWindow();
    forgetWaylandPath();
    forgetFramebuffer();
    sdl.path = NoPresentPath;
}

// How the window shows the layer's pixels, by the driver that SDL started:
// on Wayland shared memory of our own; on X11 the X path where the visual
// allows (every screen of depth 24 or 30), else SDL's window framebuffer. Null,
// or why the window cannot show them.
const char* findPresentPath()
{
    char what[256];
    if (sdl.onWayland) {
        if (const char* failure = prepareWaylandPath()) {
            std::snprintf(sdl.failure, sizeof sdl.failure,
                          "the window on the Wayland display \"%s\" cannot show pixels: %s",
                          sdl.displayName, failure);
            return sdl.failure;
        }
        sdl.path = PresentThroughWayland;
        return nullptr;
    }
    if (prepareXPath()) {
        sdl.path = PresentThroughX;
        return nullptr;
    }
    if (SDL_GetWindowSurface(sdl.window)) {
        sdl.path = PresentIntoFramebuffer;
        return nullptr;
    }
    // Depths 24 and 30 take the X path, 15 and 16 SDL's window framebuffer;
    // SDL refuses the others (Xvfb's 8, say).
    if (const int depth = xWindowDepth()) {
        std::snprintf(sdl.failure, sizeof sdl.failure,
                      "the screen's depth of %d bits on the display \"%s\" cannot show the "
                      "picture (15, 16, 24 or 30 can)",
                      depth, sdl.displayName);
        return sdl.failure;
    }
    std::snprintf(what, sizeof what, "the screen of the display \"%s\" cannot show the picture",
                  sdl.displayName);
    return failWith(what);
}

} // namespace

// Client pixels to one of SDL's window units: on Wayland at an output scale
// of 2 the window draws two pixels for each unit of the compositor's (SDL's
// window size and pointer positions), so that the picture is drawn at the
// screen's own resolution, not stretched by the compositor; 1 elsewhere.
int pixelsPerPoint()
{
    int width = 0;
    int height = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    if (!sdl.onWayland || !sdl.window)
        return 1;
    SDL_GetWindowSize(sdl.window, &width, &height);
    SDL_GetWindowSizeInPixels(sdl.window, &pixelWidth, &pixelHeight);
    return width > 0 && pixelWidth >= width ? pixelWidth / width : 1;
}

const char* backendOpenWindow(const char* className, const char* title, bool placeByDesktop,
                              int x, int y, int* clientWidth, int* clientHeight)
{
    if (!sdl.started) {
        if (const char* failure = start(className))
            return failure;
    }
    const int left = placeByDesktop ? int(SDL_WINDOWPOS_UNDEFINED) : x;
    const int top = placeByDesktop ? int(SDL_WINDOWPOS_UNDEFINED) : y;
    // SDL has no window without pixels; an empty client area asks for one.
    const int width = *clientWidth > 0 ? *clientWidth : 1;
    const int height = *clientHeight > 0 ? *clientHeight : 1;
    // On Wayland the size asked for is in the compositor's units, and the
    // client area has as many pixels as the output shows in it.
    sdl.window = SDL_CreateWindow(title, left, top, width, height,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                                      (sdl.onWayland ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
    if (!sdl.window) {
        char what[256];
        std::snprintf(what, sizeof what, "SDL could not create a window on the display \"%s\"",
                      sdl.displayName);
        return failWith(what);
    }
    sdl.windowId = SDL_GetWindowID(sdl.window);
    // SDL puts a cursor on the windows that exist when it is set.
    if (sdl.arrow)
        SDL_SetCursor(sdl.arrow);
    SDL_GetWindowSizeInPixels(sdl.window, clientWidth, clientHeight);
    sdl.clientWidth = *clientWidth;
    sdl.clientHeight = *clientHeight;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdl.window, &info)) {
        if (info.subsystem == SDL_SYSWM_X11) {
            noteXWindow(info.info.x11.display, info.info.x11.window);
        } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
            noteWaylandWindow(info.info.wl.display, info.info.wl.surface);
        }
    }
    if (const char* failure = findPresentPath()) {
        backendCloseWindow();
        return failure;
    }
    return nullptr;
}

void backendShowWindow(bool shown)
{
    if (!sdl.window)
        return;
    if (shown)
        SDL_ShowWindow(sdl.window);
    else
        SDL_HideWindow(sdl.window);
    if (sdl.onWayland)
        showWaylandWindow(shown);
}

void backendCloseWindow()
{
    forgetPresentPath();
    if (sdl.window)
        SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    sdl.windowId = 0;
    sdl.pending = {};
}

POINT backendClientOrigin()
{
    if (xWindowKnown())
        return xClientOrigin();
    // On Wayland the window is a screen of its own: its outer corner, the
    // layer's fixed frame around the client area, is the origin.
    return {WindowFrame.left, WindowFrame.top};
}

RECT backendClientRect()
{
    if (xWindowKnown())
        return xClientRect();
    // On Wayland SDL's record of the size, which it keeps as the compositor
    // configures the window, at the window's own place.
    const POINT origin = backendClientOrigin();
    int width = 0;
    int height = 0;
    if (sdl.window)
        SDL_GetWindowSizeInPixels(sdl.window, &width, &height);
    return {origin.x, origin.y, origin.x + width, origin.y + height};
}

POINT backendCursorPos()
{
    if (xWindowKnown())
        return xCursorPos();
    // On Wayland the compositor tells the pointer only in its events: the
    // last position they gave, freshly pumped, in the window's place.
    SDL_PumpEvents();
    const POINT origin = backendClientOrigin();
    if (POINT pixel; waylandPointerPos(&pixel))
        return {origin.x + pixel.x, origin.y + pixel.y};
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    const int scale = pixelsPerPoint();
    return {origin.x + x * scale, origin.y + y * scale};
}

// SDL's wait for a while sleeps in the driver's own wait for the display's
// connection (X11 and Wayland both have one), not in a loop of polls.
bool backendNextEvent(BackendEvent* event, int waitMs)
{
    if (!sdl.started)
        return false;
    if (sdl.pending.kind != BackendNoEvent) {
        *event = sdl.pending;
        sdl.pending = {};
        return true;
    }
    const Uint64 deadline = SDL_GetTicks64() + Uint64(waitMs > 0 ? waitMs : 0);
    SDL_Event in;
    for (;;) {
        if (waitMs == BackendWaitForever) {
            if (!SDL_WaitEvent(&in)) {
                // An error of the event system: wait a little instead of spinning.
                SDL_Delay(10);
                return false;
            }
        } else if (waitMs > 0) {
            // Events that are not the layer's take none of the time.
            const Uint64 now = SDL_GetTicks64();
            if (now >= deadline || !SDL_WaitEventTimeout(&in, int(deadline - now)))
                return false;
        } else if (!SDL_PollEvent(&in)) {
            return false;
        }
        if (in.type == SDL_WINDOWEVENT)
            if (const PresentCalls& calls = PresentPaths[sdl.path]; calls.afterWindowEvent)
                calls.afterWindowEvent();
        if (translateEvent(in, event))
            return true;
    }
}

void backendGiveBack(int width, int height)
{
    if (const PresentCalls& calls = PresentPaths[sdl.path]; calls.giveBack)
        calls.giveBack(width, height);
}

const bool BackendNewSizeCostsBuffers = true;
const bool BackendPresentsAtRelease = false;

bool backendPresentTarget(int width, int height, RECT changed, PresentTarget* target)
{
    *target = {};
    const PresentCalls& calls = PresentPaths[sdl.path];
    if (!sdl.window || width <= 0 || height <= 0 || !calls.target)
        return false;
    return calls.target(width, height, changed, target);
}

void backendPutBand(const RECT& band)
{
    if (const PresentCalls& calls = PresentPaths[sdl.path]; calls.putBand)
        calls.putBand(band);
}

void backendEndPresent()
{
    if (const PresentCalls& calls = PresentPaths[sdl.path]; calls.endPresent)
        calls.endPresent();
}
