// The SDL2 backend: the layer's window as a real desktop window (X11, or
// Wayland through Xwayland). Each present copies what changed straight into
// SDL's window surface, in the surface's own pixel format, and updates only
// that part of the window; where SDL has no surface for the window's visual
// (X screens of 10 bits a channel) the changed part goes to the X window in
// XPutImage requests of the backend's own. Pointer and window positions are
// read from the X server at the moment they are asked for. It is not a
// renderer: no textures, no GPU, nothing drawn but the layer's pixels.
#include "backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <errno.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Rows of pixels on their way to the screen, where they cannot be written
// into the screen's own memory: 1 MiB.
constexpr int StagePixels = 256 * 1024;

struct Presenter {
    // The window surface last drawn into: a new one (after a resize) shows
    // nothing yet, so the whole client area goes into it.
    SDL_Surface* surface;
    int surfaceWidth;
    int surfaceHeight;
    // A surface over `stage`, for window surfaces whose pixels are not
    // 32 bits of 8-bit channels (15- and 16-bit screens): SDL converts.
    SDL_Surface* staged;
    // The X path: the window's visual and a GC for it.
    bool viaX;
    GC gc;
    Visual* visual;
    int depth;
    unsigned long masks[3]; // red, green, blue
    // On a server with MIT-SHM, an image of the client area's size in
    // memory shared with the server, which copies from it. A put is not
    // waited for: the server copies while the pass goes on, and the next
    // present waits for it only before it writes into the image again.
    bool shmRefused;
    XShmSegmentInfo segment;
    XImage* image;
    bool putPending;
    std::uint32_t stage[StagePixels];
};

struct Sdl {
    bool started;
    SDL_Window* window;
    Uint32 windowId;
    Presenter presenter;
    // The arrow that stands for every predefined cursor of the layer.
    SDL_Cursor* arrow;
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

// The end of a program whose window or display is gone: one line, exit code
// 1. _exit, not exit: SDL_Quit, registered with atexit, would go on talking
// to the dead connection. That is what Xlib's own handler, exit(1) from
// inside the failed call, led to: an abort in Xlib's _XAllocID, or a spin.
[[noreturn]] void endWith(const char* what, Display* display)
{
    std::fprintf(stderr, "%s: %s \"%s\"\n", program_invocation_short_name, what,
                 DisplayString(display));
    _exit(1);
}

[[noreturn]] void endWithWindowGone(Display* display)
{
    endWith("the window was destroyed on the display", display);
}

// The X server ended, or the connection was killed (xkill, xdotool
// windowkill).
int endWithConnectionLost(Display* display)
{
    endWith("lost the connection to the display", display);
}

// A DestroyNotify of the window that the program did not ask for: another
// client destroyed it. Every X event reaches this filter as an
// SDL_SYSWMEVENT, and none of those is queued.
int watchForDestroyedWindow(void*, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT)
        return 1;
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (message && message->subsystem == SDL_SYSWM_X11 && sdl.xWindow &&
        message->msg.x11.event.type == DestroyNotify &&
        message->msg.x11.event.xdestroywindow.window == sdl.xWindow)
        endWithWindowGone(message->msg.x11.event.xdestroywindow.display);
    return 0;
}

// SDL wakes its waiting thread with a ClientMessage to the window, sent on a
// second connection of its own. When the window is closed just then, the
// server may take the destroy request of the main connection first; the late
// send then fails with BadWindow, and Xlib's default handler would end the
// program with exit code 1 while it shuts down. A send to a window that is
// gone harms nothing; every other error goes on to the earlier handler.
//
// When another client has destroyed the window, SDL's next request about it
// may fail before the DestroyNotify is read: either one ends the program.
int handleXError(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == SendEventRequest)
        return 0;
    if (sdl.xWindow && error->resourceid == sdl.xWindow &&
        (error->error_code == BadWindow || error->error_code == BadDrawable))
        endWithWindowGone(display);
    return sdl.earlierXErrorHandler(display, error);
}

const char* failWith(const char* what)
{
    std::snprintf(sdl.failure, sizeof sdl.failure, "%s: %s", what, SDL_GetError());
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
    char unreachable[256]; // why the others cannot
};

// Only a desktop window will do: left to itself SDL falls back to the
// offscreen driver, and a driver such as dummy or offscreen runs with no
// window to be seen or closed. A driver whose display cannot be there is
// left out before SDL tries it: Xlib needs DISPLAY, and libwayland-client
// prints a line of its own when it needs XDG_RUNTIME_DIR and finds none.
// Returns null, or why no window can be had.
const char* chooseDrivers(DriverChoice* choice)
{
    const char* x11 = variable("DISPLAY");
    const char* waylandVariable = variable("WAYLAND_DISPLAY");
    // libwayland-client's default; a name that is no path is a socket in
    // XDG_RUNTIME_DIR.
    const char* wayland = waylandVariable ? waylandVariable : "wayland-0";
    const bool waylandReachable =
        wayland[0] == '/' || variable("XDG_RUNTIME_DIR") || variable("WAYLAND_SOCKET");
    const char* requested = requestedDrivers();
    if (!requested) {
        if (!x11 && !waylandVariable)
            return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
        // On a Wayland desktop DISPLAY names its Xwayland server.
        requested = x11 ? "x11" : "wayland";
    }
    *choice = {};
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
    if (!choice->drivers[0]) {
        std::snprintf(sdl.failure, sizeof sdl.failure, "no display to open a window on (%s)",
                      choice->unreachable[0] ? choice->unreachable : "SDL_VIDEODRIVER names none");
        return sdl.failure;
    }
    return nullptr;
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
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
    sdl.earlierXErrorHandler = XSetErrorHandler(handleXError);
    XSetIOErrorHandler(endWithConnectionLost);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        char what[320];
        std::snprintf(what, sizeof what, "SDL could not open the display %s", choice.displays);
        return failWith(what);
    }
    SDL_SetEventFilter(watchForDestroyedWindow, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    std::atexit(SDL_Quit);
    sdl.started = true;
    // SDL's own default cursor on X11 is none at all: the window shows the
    // root window's, which on a server without a window manager is the X.
    sdl.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    return nullptr;
}

void dropSharedImage()
{
    Presenter& p = sdl.presenter;
    if (!p.image)
        return;
    // The server may still be reading it.
    XSync(sdl.display, False);
    XShmDetach(sdl.display, &p.segment);
    XSync(sdl.display, False);
    p.image->data = nullptr;
    XDestroyImage(p.image);
    shmdt(p.segment.shmaddr);
    p.image = nullptr;
    p.putPending = false;
}

void forgetPixelSurface()
{
    Presenter& p = sdl.presenter;
    if (sdl.display)
        dropSharedImage();
    SDL_FreeSurface(p.staged);
    if (p.gc && sdl.display)
        XFreeGC(sdl.display, p.gc);
    p.staged = nullptr;
    p.surface = nullptr;
    p.viaX = false;
    p.gc = nullptr;
    p.shmRefused = false;
}

// ---- Presenting -----------------------------------------------------------

// The shift of a mask's lowest bit and the number of its bits.
void maskField(unsigned long mask, int* shift, int* bits)
{
    *shift = 0;
    *bits = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*bits;
    }
}

// Whether the window's X visual takes 32-bit pixels of 8 to 16 bits a
// channel, so that the layer's pixels can be put there exactly; on success
// the X path is ready.
bool prepareXPath()
{
    Presenter& p = sdl.presenter;
    XWindowAttributes attributes;
    if (!sdl.display || !XGetWindowAttributes(sdl.display, sdl.xWindow, &attributes) ||
        !attributes.visual)
        return false;
    // SDL prefers a DirectColor visual where there is one, and gives it a
    // colour map of straight ramps: a pixel then means what it would in
    // TrueColor.
    if (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)
        return false;
    int formats = 0;
    int bitsPerPixel = 0;
    if (XPixmapFormatValues* list = XListPixmapFormats(sdl.display, &formats)) {
        for (int k = 0; k < formats; ++k)
            if (list[k].depth == attributes.depth)
                bitsPerPixel = list[k].bits_per_pixel;
        XFree(list);
    }
    const unsigned long masks[3] = {attributes.visual->red_mask, attributes.visual->green_mask,
                                    attributes.visual->blue_mask};
    for (unsigned long mask : masks) {
        int shift;
        int bits;
        maskField(mask, &shift, &bits);
        if (bits < 8 || bits > 16)
            return false;
    }
    if (bitsPerPixel != 32)
        return false;
    p.gc = XCreateGC(sdl.display, sdl.xWindow, 0, nullptr);
    p.visual = attributes.visual;
    p.depth = attributes.depth;
    for (int k = 0; k < 3; ++k)
        p.masks[k] = masks[k];
    p.viaX = p.gc != nullptr;
    return p.viaX;
}

// An 8-bit channel widened to `bits` bits (8 to 16) by repeating its high
// bits below it: 0 and 255 stay black and full, and dropping the low bits
// again, as a screenshot of 8 bits a channel does, gives the value back.
std::uint32_t widenChannel(std::uint32_t value, int bits)
{
    return value << (bits - 8) | value >> (16 - bits);
}

// The rows of `area` in the visual's pixel format, `pitch` bytes apart: the
// layer copies them in place where every channel has 8 bits, else as
// COLORREFs that are then widened channel by channel.
void convertForX(const RECT& area, char* rows, int pitch)
{
    const Presenter& p = sdl.presenter;
    int fields[3][2];
    for (int k = 0; k < 3; ++k)
        maskField(p.masks[k], &fields[k][0], &fields[k][1]);
    if (fields[0][1] == 8 && fields[1][1] == 8 && fields[2][1] == 8) {
        layerCopyPixels(area, rows, pitch, {fields[0][0], fields[1][0], fields[2][0], 0});
        return;
    }
    layerCopyPixels(area, rows, pitch, ColorrefPixels);
    const int width = area.right - area.left;
    for (LONG y = area.top; y < area.bottom; ++y) {
        std::uint32_t* row =
            reinterpret_cast<std::uint32_t*>(rows + std::size_t(y - area.top) * pitch);
        for (int k = 0; k < width; ++k) {
            const std::uint32_t c = row[k];
            std::uint32_t pixel = 0;
            for (int channel = 0; channel < 3; ++channel)
                pixel |= widenChannel(c >> (8 * channel) & 0xFF, fields[channel][1])
                         << fields[channel][0];
            row[k] = pixel;
        }
    }
}

bool shmRefusedAttach;

int noteShmRefusal(Display*, XErrorEvent*)
{
    shmRefusedAttach = true;
    return 0;
}

// A shared image of width x height, made when there is none of that size;
// false where the server shares no memory with this client (another
// machine, or no MIT-SHM), which then gets plain XPutImage requests.
bool sharedImage(int width, int height)
{
    Presenter& p = sdl.presenter;
    if (p.image && p.image->width == width && p.image->height == height)
        return true;
    dropSharedImage();
    if (p.shmRefused || !XShmQueryExtension(sdl.display))
        return false;
    p.image = XShmCreateImage(sdl.display, p.visual, unsigned(p.depth), ZPixmap, nullptr,
                              &p.segment, unsigned(width), unsigned(height));
    if (!p.image) {
        p.shmRefused = true;
        return false;
    }
    const std::size_t bytes = std::size_t(p.image->bytes_per_line) * p.image->height;
    p.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* memory = p.segment.shmid < 0 ? reinterpret_cast<void*>(-1)
                                       : shmat(p.segment.shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        if (p.segment.shmid >= 0)
            shmctl(p.segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(p.image);
        p.image = nullptr;
        p.shmRefused = true;
        return false;
    }
    p.segment.shmaddr = p.image->data = static_cast<char*>(memory);
    p.segment.readOnly = False;
    // A server on another machine refuses the attach with an X error,
    // caught here rather than by the program's handler.
    shmRefusedAttach = false;
    XSync(sdl.display, False);
    const XErrorHandler previous = XSetErrorHandler(noteShmRefusal);
    XShmAttach(sdl.display, &p.segment);
    XSync(sdl.display, False);
    XSetErrorHandler(previous);
    // Freed once both sides have let go of it.
    shmctl(p.segment.shmid, IPC_RMID, nullptr);
    if (shmRefusedAttach) {
        p.image->data = nullptr;
        XDestroyImage(p.image);
        shmdt(p.segment.shmaddr);
        p.image = nullptr;
        p.shmRefused = true;
        return false;
    }
    return true;
}

void putInPieces(const RECT& area);

// `area` of a width x height client area to the X window.
void putThroughX(int width, int height, RECT area)
{
    Presenter& p = sdl.presenter;
    if (!p.image || p.image->width != width || p.image->height != height)
        area = {0, 0, width, height}; // a new image holds nothing yet
    if (sharedImage(width, height)) {
        if (p.putPending)
            XSync(sdl.display, False);
        convertForX(area, p.image->data + std::size_t(area.top) * p.image->bytes_per_line +
                              std::size_t(area.left) * 4,
                    p.image->bytes_per_line);
        XShmPutImage(sdl.display, sdl.xWindow, p.gc, p.image, int(area.left), int(area.top),
                     int(area.left), int(area.top), unsigned(area.right - area.left),
                     unsigned(area.bottom - area.top), False);
        XFlush(sdl.display);
        p.putPending = true;
        return;
    }
    putInPieces(area);
}

// `area` to the X window in plain XPutImage requests, StagePixels at a time.
void putInPieces(const RECT& area)
{
    Presenter& p = sdl.presenter;
    const int width = area.right - area.left;
    const int rowsAtOnce = StagePixels / width > 0 ? StagePixels / width : 1;
    for (LONG top = area.top; top < area.bottom && width <= StagePixels; top += rowsAtOnce) {
        const int rows = area.bottom - top < rowsAtOnce ? int(area.bottom - top) : rowsAtOnce;
        convertForX({area.left, top, area.right, top + rows}, reinterpret_cast<char*>(p.stage),
                    width * 4);
        XImage image = {};
        image.width = width;
        image.height = rows;
        image.format = ZPixmap;
        image.data = reinterpret_cast<char*>(p.stage);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        image.byte_order = LSBFirst;
#else
        image.byte_order = MSBFirst;
#endif
        image.bitmap_unit = 32;
        image.bitmap_bit_order = image.byte_order;
        image.bitmap_pad = 32;
        image.depth = p.depth;
        image.bytes_per_line = width * 4;
        image.bits_per_pixel = 32;
        image.red_mask = p.masks[0];
        image.green_mask = p.masks[1];
        image.blue_mask = p.masks[2];
        if (!XInitImage(&image))
            return;
        XPutImage(sdl.display, sdl.xWindow, p.gc, &image, 0, 0, area.left, top, unsigned(width),
                  unsigned(rows));
    }
    XFlush(sdl.display);
}

// `area` into the window surface: straight into its memory where its pixels
// are 32 bits of 8-bit channels (every desktop of 24 bits), else through
// `stage` and SDL's conversion.
void putIntoSurface(SDL_Surface* screen, const RECT& area)
{
    Presenter& p = sdl.presenter;
    const SDL_PixelFormat* format = screen->format;
    if (format->BytesPerPixel == 4 && format->Rloss == 0 && format->Gloss == 0 &&
        format->Bloss == 0) {
        char* first = static_cast<char*>(screen->pixels) + std::size_t(area.top) * screen->pitch +
                      std::size_t(area.left) * 4;
        layerCopyPixels(area, first, screen->pitch,
                        {format->Rshift, format->Gshift, format->Bshift, 0});
        return;
    }
    const int width = area.right - area.left;
    if (!p.staged) {
        p.staged = SDL_CreateRGBSurfaceWithFormatFrom(p.stage, StagePixels, 1, 32,
                                                      StagePixels * 4, SDL_PIXELFORMAT_XBGR8888);
        if (!p.staged)
            return;
    }
    const int rowsAtOnce = StagePixels / width > 0 ? StagePixels / width : 1;
    for (LONG top = area.top; top < area.bottom && width <= StagePixels; top += rowsAtOnce) {
        const int rows = area.bottom - top < rowsAtOnce ? int(area.bottom - top) : rowsAtOnce;
        // The staged surface's rows are `width` pixels apart for this copy.
        p.staged->w = width;
        p.staged->h = rows;
        p.staged->pitch = width * 4;
        SDL_SetClipRect(p.staged, nullptr);
        layerCopyPixels({area.left, top, area.right, top + rows}, p.stage, width * 4,
                        ColorrefPixels);
        SDL_Rect to = {int(area.left), int(top), width, rows};
        SDL_BlitSurface(p.staged, nullptr, screen, &to);
    }
}

// Whether the window can show the layer's pixels at all: on X11 the X path
// where the visual allows (every screen of depth 24 or 30), else SDL's
// window surface. Null, or why not.
const char* findPresentPath()
{
    if (prepareXPath() || SDL_GetWindowSurface(sdl.window))
        return nullptr;
    char what[160];
    std::snprintf(what, sizeof what, "the screen cannot show the picture");
    XWindowAttributes attributes;
    if (sdl.display && XGetWindowAttributes(sdl.display, sdl.xWindow, &attributes))
        std::snprintf(what, sizeof what,
                      "the screen's depth of %d bits cannot show the picture (24 or 30 can)",
                      attributes.depth);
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
    // Elsewhere SDL's own record, which its events update together.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (sdl.window) {
        SDL_GetWindowPosition(sdl.window, &x, &y);
        SDL_GetWindowSize(sdl.window, &width, &height);
    }
    return {x, y, x + width, y + height};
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

void backendPresent(int width, int height, RECT changed)
{
    Presenter& p = sdl.presenter;
    if (!sdl.window || width <= 0 || height <= 0)
        return;
    if (p.viaX) {
        putThroughX(width, height, changed);
        return;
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
