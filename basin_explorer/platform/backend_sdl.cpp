// The SDL2 backend: the layer's window as a real desktop window (X11, or
// Wayland through Xwayland). The client area's pixels are copied to SDL's
// window surface on each present; pointer and window positions are read from
// the X server at the moment they are asked for. It is not a renderer: no
// textures, no GPU, nothing drawn but the layer's pixels.
#include "backend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Sdl {
    bool started;
    SDL_Window* window;
    Uint32 windowId;
    // The arrow that stands for every predefined cursor of the layer.
    SDL_Cursor* arrow;
    // A surface over the layer's own pixel memory, remade when it changes size.
    SDL_Surface* pixels;
    const COLORREF* wrapped;
    int wrappedWidth;
    int wrappedHeight;
    // The X11 connection and window, when SDL runs on X11.
    Display* display;
    ::Window xWindow;
    // The client size last reported to the layer.
    int clientWidth;
    int clientHeight;
    char failure[512];
    XErrorHandler earlierXErrorHandler;
};

Sdl sdl;

// X_SendEvent of <X11/Xproto.h>, whose BOOL clashes with the Win32 seam's.
constexpr unsigned char SendEventRequest = 25;

// SDL wakes its waiting thread with a ClientMessage to the window, sent on a
// second connection of its own. When the window is closed just then, the
// server may take the destroy request of the main connection first; the late
// send then fails with BadWindow, and Xlib's default handler would end the
// program with exit code 1 while it shuts down. A send to a window that is
// gone harms nothing; every other error goes on to the earlier handler.
int ignoreSendsToGoneWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == SendEventRequest)
        return 0;
    return sdl.earlierXErrorHandler(display, error);
}

const char* failWith(const char* what)
{
    std::snprintf(sdl.failure, sizeof sdl.failure, "%s: %s", what, SDL_GetError());
    return sdl.failure;
}

const char* start(const char* className)
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX11 = display && *display;
    const bool hasWayland = wayland && *wayland;
    if (!std::getenv("SDL_VIDEODRIVER")) {
        if (!hasX11 && !hasWayland)
            return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
        // Only a desktop will do: left to itself SDL would fall back to an
        // offscreen driver and run with no window to be seen. On a Wayland
        // desktop DISPLAY names its Xwayland server.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX11 ? "x11" : "wayland");
    }
    // SDL takes the X11 WM_CLASS from this variable when it starts.
    setenv("SDL_VIDEO_X11_WMCLASS", className, 1);
    // The unaccelerated window surface: 1.35 ms against 7.7 ms for a
    // 1920 x 1080 update, and the accelerated path recreates the X window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A desktop program: the compositor and the screensaver stay on, and
    // Ctrl+C or a SIGTERM end the process as they end any other.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Before SDL starts: SDL chains its own handler to this one and puts it
    // back before it closes its connections, where such an error surfaces.
    sdl.earlierXErrorHandler = XSetErrorHandler(ignoreSendsToGoneWindows);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        char what[256];
        std::snprintf(what, sizeof what, "SDL could not open the display \"%s\"",
                      hasX11 ? display : hasWayland ? wayland : "");
        return failWith(what);
    }
    std::atexit(SDL_Quit);
    sdl.started = true;
    // SDL's own default cursor on X11 is none at all: the window shows the
    // root window's, which on a server without a window manager is the X.
    sdl.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    return nullptr;
}

void forgetPixelSurface()
{
    SDL_FreeSurface(sdl.pixels);
    sdl.pixels = nullptr;
    sdl.wrapped = nullptr;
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

bool translateButton(const SDL_MouseButtonEvent& button, BackendEvent* event)
{
    switch (button.button) {
    case SDL_BUTTON_LEFT: event->button = BackendLeft; break;
    case SDL_BUTTON_MIDDLE: event->button = BackendMiddle; break;
    case SDL_BUTTON_RIGHT: event->button = BackendRight; break;
    default: return false;
    }
    event->kind = button.type == SDL_MOUSEBUTTONDOWN ? BackendButtonDown : BackendButtonUp;
    event->x = button.x;
    event->y = button.y;
    return true;
}

bool translateWindowEvent(const SDL_WindowEvent& window, BackendEvent* event)
{
    switch (window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (window.data1 == sdl.clientWidth && window.data2 == sdl.clientHeight)
            return false;
        sdl.clientWidth = window.data1;
        sdl.clientHeight = window.data2;
        event->kind = BackendResized;
        event->width = window.data1;
        event->height = window.data2;
        return true;
    case SDL_WINDOWEVENT_EXPOSED:
        event->kind = BackendExposed;
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        event->kind = BackendCloseRequested;
        return true;
    default:
        return false;
    }
}

// SDL_QUIT follows the close of the last window; the close itself is what
// the layer acts on, so SDL_QUIT and everything else untranslated is dropped.
bool translate(const SDL_Event& in, BackendEvent* event)
{
    *event = {};
    switch (in.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return in.button.windowID == sdl.windowId && translateButton(in.button, event);
    case SDL_MOUSEMOTION:
        if (in.motion.windowID != sdl.windowId)
            return false;
        event->kind = BackendPointerMoved;
        event->x = in.motion.x;
        event->y = in.motion.y;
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
    sdl.window = SDL_CreateWindow(title, left, top, width, height,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!sdl.window)
        return failWith("SDL could not create the window");
    sdl.windowId = SDL_GetWindowID(sdl.window);
    // SDL puts a cursor on the windows that exist when it is set.
    if (sdl.arrow)
        SDL_SetCursor(sdl.arrow);
    SDL_GetWindowSize(sdl.window, clientWidth, clientHeight);
    sdl.clientWidth = *clientWidth;
    sdl.clientHeight = *clientHeight;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    sdl.display = nullptr;
    if (SDL_GetWindowWMInfo(sdl.window, &info) && info.subsystem == SDL_SYSWM_X11) {
        sdl.display = info.info.x11.display;
        sdl.xWindow = info.info.x11.window;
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
}

void backendCloseWindow()
{
    forgetPixelSurface();
    if (sdl.window)
        SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    sdl.windowId = 0;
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
    int x = 0;
    int y = 0;
    if (sdl.window)
        SDL_GetWindowPosition(sdl.window, &x, &y);
    return {x, y};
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
    // Elsewhere: the window's position plus a freshly pumped pointer state.
    SDL_PumpEvents();
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    const POINT origin = backendClientOrigin();
    return {origin.x + x, origin.y + y};
}

bool backendNextEvent(BackendEvent* event, bool wait)
{
    if (!sdl.started)
        return false;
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

void backendPresent(const COLORREF* pixels, int width, int height)
{
    if (!sdl.window || width <= 0 || height <= 0)
        return;
    if (!sdl.pixels || sdl.wrapped != pixels || sdl.wrappedWidth != width ||
        sdl.wrappedHeight != height) {
        forgetPixelSurface();
        // COLORREF 0x00BBGGRR is SDL's XBGR8888.
        sdl.pixels = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<COLORREF*>(pixels), width,
                                                        height, 32, width * 4,
                                                        SDL_PIXELFORMAT_XBGR8888);
        if (!sdl.pixels)
            return;
        sdl.wrapped = pixels;
        sdl.wrappedWidth = width;
        sdl.wrappedHeight = height;
    }
    // Fetched at every present: SDL makes a new surface after a size change.
    SDL_Surface* screen = SDL_GetWindowSurface(sdl.window);
    if (!screen)
        return;
    SDL_BlitSurface(sdl.pixels, nullptr, screen, nullptr);
    SDL_UpdateWindowSurface(sdl.window);
}
