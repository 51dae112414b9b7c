// The SDL2 backend: the layer's window as a real desktop window, on X11 or
// on Wayland itself. This file starts SDL on a driver that can show a
// desktop window, opens and closes the window, translates SDL's events into
// BackendEvents and holds the backend's calls; on X11 it reads pointer and
// window positions from the X server at the moment they are asked for. How
// the pixels reach the screen is chosen in one place, findPresentPath, by
// the driver that SDL started: on X11 where the visual allows (a screen of
// depth 24 or 30) through backend_sdl_x11.cpp, else each present copies what
// changed straight into SDL's window surface, in the surface's own pixel
// format, and updates only that part of the window; on Wayland into
// shared memory through backend_sdl_wayland.cpp. Nothing is drawn but the
// layer's pixels.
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
#include "backend_sdl.h"

#include <SDL_syswm.h>

#include <signal.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

Sdl sdl;

namespace {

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

void forgetPixelSurface()
{
    SurfacePresenter& p = sdl.presenter;
    forgetXPath();
    forgetWaylandPath();
    sdl.path = NoPresentPath;
    SDL_FreeSurface(p.staged);
    p.staged = nullptr;
    p.surface = nullptr;
}

// One band of rows of COLORREFs in `stage` into the window surface
// `screen`, by SDL's conversion.
void blitBand(void* screen, const RECT& band, std::uint32_t*)
{
    SurfacePresenter& p = sdl.presenter;
    const int width = band.right - band.left;
    const int rows = band.bottom - band.top;
    // The staged surface's rows are `width` pixels apart for this copy.
    p.staged->w = width;
    p.staged->h = rows;
    p.staged->pitch = width * 4;
    SDL_SetClipRect(p.staged, nullptr);
    SDL_Rect to = {int(band.left), int(band.top), width, rows};
    SDL_BlitSurface(p.staged, nullptr, static_cast<SDL_Surface*>(screen), &to);
}

// `area` into the window surface: straight into its memory where its pixels
// are 32 bits of 8-bit channels (every desktop of 24 bits), else through
// `stage` and SDL's conversion.
void putIntoSurface(SDL_Surface* screen, const RECT& area)
{
    SurfacePresenter& p = sdl.presenter;
    const SDL_PixelFormat* format = screen->format;
    if (format->BytesPerPixel == 4 && format->Rloss == 0 && format->Gloss == 0 &&
        format->Bloss == 0) {
        char* first = static_cast<char*>(screen->pixels) + std::size_t(area.top) * screen->pitch +
                      std::size_t(area.left) * 4;
        layerCopyPixels(area, first, screen->pitch,
                        {format->Rshift, format->Gshift, format->Bshift, 0});
        return;
    }
    if (!p.staged) {
        p.staged = SDL_CreateRGBSurfaceWithFormatFrom(sdl.stage, StagePixels, 1, 32,
                                                      StagePixels * 4, SDL_PIXELFORMAT_XBGR8888);
        if (!p.staged)
            return;
    }
    layerPutThroughStage(area, sdl.stage, ColorrefPixels, blitBand, screen);
}

// How the window shows the layer's pixels, by the driver that SDL started:
// on Wayland shared memory of our own; on X11 the X path where the visual allows
// (every screen of depth 24 or 30), else SDL's window surface. Null, or why
// the window cannot show them.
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
        sdl.path = PresentThroughShm;
        return nullptr;
    }
    if (prepareXPath()) {
        sdl.path = PresentThroughX;
        return nullptr;
    }
    if (SDL_GetWindowSurface(sdl.window)) {
        sdl.path = PresentIntoSurface;
        return nullptr;
    }
    std::snprintf(what, sizeof what, "the screen of the display \"%s\" cannot show the picture",
                  sdl.displayName);
    XWindowAttributes attributes;
    if (sdl.display && XGetWindowAttributes(sdl.display, sdl.xWindow, &attributes))
        std::snprintf(what, sizeof what,
                      "the screen's depth of %d bits on the display \"%s\" cannot show the "
                      "picture (24 or 30 can)",
                      attributes.depth, sdl.displayName);
    return failWith(what);
}

int virtualKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    default: return 0;
    }
}

} // namespace

// On Wayland at an output scale of 2 the window draws two pixels for each
// unit of the compositor's (SDL's window size and pointer positions), so
// that the picture is drawn at the screen's own resolution, not stretched by
// the compositor.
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

namespace {

bool translateButton(const SDL_MouseButtonEvent& button, BackendEvent* event)
{
    switch (button.button) {
    case SDL_BUTTON_LEFT: event->button = BackendLeft; break;
    case SDL_BUTTON_MIDDLE: event->button = BackendMiddle; break;
    case SDL_BUTTON_RIGHT: event->button = BackendRight; break;
    default: return false;
    }
    event->kind = button.type == SDL_MOUSEBUTTONDOWN ? BackendButtonDown : BackendButtonUp;
    // SDL's position is that of the last motion, which is stale when the
    // window moved or shrank under a pointer that stayed still: where the
    // pointer is now.
    const POINT cursor = backendCursorPos();
    const POINT origin = backendClientOrigin();
    event->x = cursor.x - origin.x;
    event->y = cursor.y - origin.y;
    return true;
}

bool translateWindowEvent(const SDL_WindowEvent& window, BackendEvent* event)
{
    const int scale = pixelsPerPoint();
    int width = 0;
    int height = 0;
    if (window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // Each size that SDL reports, in turn, not only the latest.
        width = window.data1 * scale;
        height = window.data2 * scale;
    } else if (sdl.onWayland) {
        // A new output scale changes the pixels without a size of SDL's own
        // changing; SDL tells of it with some other window event.
        SDL_GetWindowSizeInPixels(sdl.window, &width, &height);
    }
    BackendEvent other = {};
    if (window.event == SDL_WINDOWEVENT_EXPOSED)
        other.kind = BackendExposed;
    else if (window.event == SDL_WINDOWEVENT_CLOSE)
        other.kind = BackendCloseRequested;
    if (width > 0 && height > 0 && (width != sdl.clientWidth || height != sdl.clientHeight)) {
        sdl.clientWidth = width;
        sdl.clientHeight = height;
        event->kind = BackendResized;
        event->width = width;
        event->height = height;
        // The event itself comes next.
        sdl.pending = other;
        return true;
    }
    *event = other;
    return other.kind != BackendNoEvent;
}

// SDL_QUIT follows the close of the last window; the close itself is what
// the layer acts on, so SDL_QUIT and everything else untranslated is dropped.
bool translate(const SDL_Event& in, BackendEvent* event)
{
    *event = {};
    switch (in.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL decides from the last motion whether a press fell inside the
        // window; after the window shrank under a still pointer it gives the
        // press no window at all. SDL takes presses from X for its own
        // windows alone, so there one without a window is the window's too.
        // (A Wayland compositor tells the pointer's surface with each enter.)
        return (in.button.windowID == sdl.windowId || (sdl.display && in.button.windowID == 0)) &&
               translateButton(in.button, event);
    case SDL_MOUSEMOTION:
        if (in.motion.windowID != sdl.windowId)
            return false;
        event->kind = BackendPointerMoved;
        if (POINT pixel; sdl.onWayland && waylandPointerPos(&pixel)) {
            event->x = pixel.x;
            event->y = pixel.y;
            return true;
        }
        event->x = in.motion.x * pixelsPerPoint();
        event->y = in.motion.y * pixelsPerPoint();
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (in.key.windowID != sdl.windowId)
            return false;
        event->kind = in.type == SDL_KEYDOWN ? BackendKeyDown : BackendKeyUp;
        event->key = virtualKey(in.key.keysym.sym);
        event->repeat = in.key.repeat != 0;
        return event->key != 0;
    case SDL_WINDOWEVENT:
        return in.window.windowID == sdl.windowId && translateWindowEvent(in.window, event);
    default:
        return false;
    }
}

} // namespace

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
    sdl.display = nullptr;
    if (SDL_GetWindowWMInfo(sdl.window, &info)) {
        if (info.subsystem == SDL_SYSWM_X11) {
            sdl.display = info.info.x11.display;
            sdl.xWindow = info.info.x11.window;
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
    // From here on the window's DestroyNotify and late errors are the
    // program's own doing.
    sdl.xWindow = 0;
    forgetPixelSurface();
    if (sdl.window)
        SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    sdl.windowId = 0;
    sdl.pending = {};
    sdl.display = nullptr;
}

// Asked of the X server at each call: SDL's own idea of the window position
// lags behind until its events are pumped.
POINT backendClientOrigin()
{
    if (sdl.display) {
        int x = 0;
        int y = 0;
        ::Window child;
        XTranslateCoordinates(sdl.display, sdl.xWindow, DefaultRootWindow(sdl.display), 0, 0, &x,
                              &y, &child);
        return {x, y};
    }
    // On Wayland the window is a screen of its own: its outer corner, the
    // layer's fixed frame around the client area, is the origin.
    return {WindowFrame.left, WindowFrame.top};
}

// The origin and the size in one look: the server is held for the two
// requests, so that no move or resize by another client (a window manager
// dragging the top-left corner) falls between them.
RECT backendClientRect()
{
    if (sdl.display) {
        XGrabServer(sdl.display);
        int x = 0;
        int y = 0;
        ::Window child;
        XTranslateCoordinates(sdl.display, sdl.xWindow, DefaultRootWindow(sdl.display), 0, 0, &x,
                              &y, &child);
        ::Window root;
        int parentX = 0;
        int parentY = 0;
        unsigned width = 0;
        unsigned height = 0;
        unsigned border = 0;
        unsigned depth = 0;
        XGetGeometry(sdl.display, sdl.xWindow, &root, &parentX, &parentY, &width, &height,
                     &border, &depth);
        XUngrabServer(sdl.display);
        XFlush(sdl.display);
        return {x, y, x + LONG(width), y + LONG(height)};
    }
    // On Wayland SDL's record of the size, which it keeps as the compositor
    // configures the window, at the window's own place.
    const POINT origin = backendClientOrigin();
    int width = 0;
    int height = 0;
    if (sdl.window)
        SDL_GetWindowSizeInPixels(sdl.window, &width, &height);
    return {origin.x, origin.y, origin.x + width, origin.y + height};
}

// SDL_GetGlobalMouseState is cached on X11 and was seen stale after
// synthetic input; XQueryPointer asks the server.
POINT backendCursorPos()
{
    if (sdl.display) {
        ::Window root;
        ::Window child;
        int rootX = 0;
        int rootY = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned int mask = 0;
        XQueryPointer(sdl.display, sdl.xWindow, &root, &child, &rootX, &rootY, &windowX, &windowY,
                      &mask);
        return {rootX, rootY};
    }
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

bool backendNextEvent(BackendEvent* event, bool wait)
{
    if (!sdl.started)
        return false;
    if (sdl.pending.kind != BackendNoEvent) {
        *event = sdl.pending;
        sdl.pending = {};
        return true;
    }
    SDL_Event in;
    for (;;) {
        if (wait) {
            if (!SDL_WaitEvent(&in)) {
                // An error of the event system: wait a little instead of spinning.
                SDL_Delay(10);
                return false;
            }
        } else if (!SDL_PollEvent(&in)) {
            return false;
        }
        if (translate(in, event))
            return true;
    }
}

void backendPresent(int width, int height, RECT changed)
{
    SurfacePresenter& p = sdl.presenter;
    if (!sdl.window || width <= 0 || height <= 0)
        return;
    switch (sdl.path) {
    case PresentThroughX: putThroughX(width, height, changed); return;
    case PresentThroughShm: putThroughShm(width, height, changed); return;
    case PresentIntoSurface: break;
    case NoPresentPath: return;
    }
    // Fetched at every present: SDL makes a new surface after a size change,
    // which it may take before the layer does (the window system's size
    // leads during a pass), so the copy keeps to what both hold.
    SDL_Surface* screen = SDL_GetWindowSurface(sdl.window);
    if (!screen)
        return;
    if (screen != p.surface || screen->w != p.surfaceWidth || screen->h != p.surfaceHeight) {
        changed = {0, 0, width, height};
        p.surface = screen;
        p.surfaceWidth = screen->w;
        p.surfaceHeight = screen->h;
    }
    if (changed.right > screen->w)
        changed.right = screen->w;
    if (changed.bottom > screen->h)
        changed.bottom = screen->h;
    if (changed.right <= changed.left || changed.bottom <= changed.top)
        return;
    putIntoSurface(screen, changed);
    const SDL_Rect area = {int(changed.left), int(changed.top),
                           int(changed.right - changed.left), int(changed.bottom - changed.top)};
    SDL_UpdateWindowSurfaceRects(sdl.window, &area, 1);
}
