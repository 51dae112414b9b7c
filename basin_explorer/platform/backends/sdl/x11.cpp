// The SDL backend's X11 side: what the backend does on X11 by talking to the
// X server itself. Presents put what changed into the X window in the
// visual's own pixel format (a screen of depth 24 or 30), from an image in
// memory shared with the server (MIT-SHM) where there is one, else in plain
// XPutImage requests a piece at a time; a lost connection, or a window
// destroyed by another client, ends the program with one line. It opens no
// connection and no window of its own: both are SDL's, noted here when the
// window opens; and it is no renderer, nothing but the layer's
// pixels goes to the window.
//
// Implements: presents at depths 24 and 30 (shared memory, or plain requests
// of what changed), the end of a lost connection or a destroyed window.
// Not implemented: visuals of other depths (sdl.cpp then uses SDL's
// window framebuffer), colour maps (the window takes the TrueColor visual).
#include "basin_explorer/platform/backends/sdl/sdl.h"

#include "basin_explorer/platform/backends/sdl/exit_texts.h"
#include "basin_explorer/platform/backends/sdl/x_visual.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <errno.h>
#include <unistd.h>

#include <cstdio>

namespace {

struct Presenter {
    // The X path: the window's visual, a GC for it, and the visual's pixel
    // format, for the surface to write in.
    GC gc;
    Visual* visual;
    int depth;
    PixelFormat format;
    // The plain requests' image over the stage: all but its size set once,
    // for each band.
    XImage staged;
    // On a server with MIT-SHM, an image in memory shared with the server,
    // which copies from it: at least the client area's size, and kept when
    // the window shrinks, so that a resize back costs no new image (a new
    // one is memory that both sides touch for the first time, and made the
    // first present at 4K cost two or three times a later one), until the
    // program has been idle after a resize (xGiveBack). Its rows are
    // its own width apart, not the client area's. A put is not waited for:
    // the server copies while the pass goes on, and the next present waits
    // for it only before it writes into the image again.
    bool shmRefused;
    XShmSegmentInfo segment;
    XImage* image;
    bool putPending;
    // The present under way goes through the shared image, else through
    // the stage in plain requests.
    bool throughImage;
    // Xlib took the staged image; where it did not, plain requests put
    // nothing.
    bool stagedUsable;
};

struct X11Side {
    // SDL's connection and its window, when SDL runs on X11.
    Display* display;
    ::Window window;
    Presenter presenter;
    XErrorHandler earlierXErrorHandler;
};

X11Side x11;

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
    endWith(XWindowDestroyedText, display);
}

// The X server ended, or the connection was killed (xkill, xdotool
// windowkill).
int endWithConnectionLost(Display* display)
{
    endWith(XConnectionLostText, display);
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
    if (x11.window && error->resourceid == x11.window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable))
        endWithWindowGone(display);
    return x11.earlierXErrorHandler(display, error);
}

// The shared image and its memory go, on this side; the server has none
// of it attached.
void destroySharedImage()
{
    Presenter& p = x11.presenter;
    p.image->data = nullptr;
    XDestroyImage(p.image);
    shmdt(p.segment.shmaddr);
    p.image = nullptr;
    p.putPending = false;
}

void dropSharedImage()
{
    Presenter& p = x11.presenter;
    if (!p.image)
        return;
    // The server may still be reading it.
    XSync(x11.display, False);
    XShmDetach(x11.display, &p.segment);
    XSync(x11.display, False);
    destroySharedImage();
}

bool shmRefusedAttach;

int noteShmRefusal(Display*, XErrorEvent*)
{
    shmRefusedAttach = true;
    return 0;
}

// A shared image that holds width x height pixels: the one there is where
// it is large enough, else a new one of that size (the old one goes first,
// so that the two are never held together). Like the layer's own pixel
// memory it does not shrink with the window, only once the program is idle
// after a resize. False where the server shares no memory with this client
// (another machine, or no MIT-SHM), which then gets plain XPutImage
// requests.
bool sharedImage(int width, int height)
{
    Presenter& p = x11.presenter;
    if (p.image && p.image->width >= width && p.image->height >= height)
        return true;
    dropSharedImage();
    if (p.shmRefused || !XShmQueryExtension(x11.display))
        return false;
    p.image = XShmCreateImage(x11.display, p.visual, unsigned(p.depth), ZPixmap, nullptr,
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
    XSync(x11.display, False);
    const XErrorHandler previous = XSetErrorHandler(noteShmRefusal);
    XShmAttach(x11.display, &p.segment);
    XSync(x11.display, False);
    XSetErrorHandler(previous);
    // Freed once both sides have let go of it.
    shmctl(p.segment.shmid, IPC_RMID, nullptr);
    if (shmRefusedAttach) {
        destroySharedImage();
        p.shmRefused = true;
        return false;
    }
    return true;
}

// One band of rows in the stage, in the visual's format, to the X window in
// a plain XPutImage request.
void putStagedBand(const RECT& band)
{
    Presenter& p = x11.presenter;
    const int width = band.right - band.left;
    const int height = band.bottom - band.top;
    p.staged.width = width;
    p.staged.height = height;
    p.staged.bytes_per_line = width * 4;
    XPutImage(x11.display, x11.window, p.gc, &p.staged, 0, 0, band.left, band.top, unsigned(width),
              unsigned(height));
}

// The image of the plain requests, over the stage in the visual's format:
// its rows are set for each band, the rest here. False where Xlib takes no
// such image.
bool prepareStagedImage(const unsigned long masks[3])
{
    Presenter& p = x11.presenter;
    XImage& image = p.staged;
    image = {};
    image.width = 1;
    image.height = 1;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(sdl.stage);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    image.byte_order = LSBFirst;
#else
    image.byte_order = MSBFirst;
#endif
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = p.depth;
    image.bytes_per_line = 4;
    image.bits_per_pixel = 32;
    image.red_mask = masks[0];
    image.green_mask = masks[1];
    image.blue_mask = masks[2];
    return XInitImage(&image) != 0;
}

} // namespace

// ---- The connection ---------------------------------------------------------

void installXErrorHandlers()
{
    x11.earlierXErrorHandler = XSetErrorHandler(handleXError);
    XSetIOErrorHandler(endWithConnectionLost);
}

void noteXWindow(void* display, unsigned long window)
{
    x11.display = static_cast<Display*>(display);
    x11.window = window;
}

bool xWindowKnown()
{
    return x11.display != nullptr;
}

// A DestroyNotify of the window that the program did not ask for: another
// client destroyed it.
void endIfXWindowDestroyed(const SDL_SysWMmsg* message)
{
    if (message && message->subsystem == SDL_SYSWM_X11 && x11.window &&
        message->msg.x11.event.type == DestroyNotify &&
        message->msg.x11.event.xdestroywindow.window == x11.window)
        endWithWindowGone(message->msg.x11.event.xdestroywindow.display);
}

// ---- Presenting -------------------------------------------------------------

// Whether the window's X visual takes 32-bit pixels of 8 to 16 bits a
// channel, so that the layer's pixels can be put there exactly; on success
// the X path is ready.
bool prepareXPath()
{
    Presenter& p = x11.presenter;
    XWindowAttributes attributes;
    if (!x11.display || !XGetWindowAttributes(x11.display, x11.window, &attributes) ||
        !attributes.visual)
        return false;
    // sdl.cpp asks SDL for the TrueColor visual; a screen that has
    // only DirectColor ones gets SDL's colour map of straight ramps, where at
    // 8 bits or more a channel a pixel means what it would in TrueColor.
    if (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)
        return false;
    int formats = 0;
    int bitsPerPixel = 0;
    if (XPixmapFormatValues* list = XListPixmapFormats(x11.display, &formats)) {
        for (int k = 0; k < formats; ++k)
            if (list[k].depth == attributes.depth)
                bitsPerPixel = list[k].bits_per_pixel;
        XFree(list);
    }
    const unsigned long masks[3] = {attributes.visual->red_mask, attributes.visual->green_mask,
                                    attributes.visual->blue_mask};
    int shifts[3];
    int bits[3];
    for (int k = 0; k < 3; ++k) {
        maskField(masks[k], &shifts[k], &bits[k]);
        if (bits[k] < 8 || bits[k] > 16)
            return false;
    }
    if (bitsPerPixel != 32)
        return false;
    p.gc = XCreateGC(x11.display, x11.window, 0, nullptr);
    p.visual = attributes.visual;
    p.depth = attributes.depth;
    p.format = {shifts[0], shifts[1], shifts[2], 0, bits[0], bits[1], bits[2]};
    p.stagedUsable = prepareStagedImage(masks);
    return p.gc != nullptr;
}

// Every put sends only what the surface has just written into the image,
// at the image's own pitch: what the image holds elsewhere (of another
// size, or nothing yet) never reaches the window. A new size has all of the
// client area changed.
bool xPresentTarget(int width, int height, RECT area, PresentTarget* target)
{
    Presenter& p = x11.presenter;
    target->area = area;
    target->format = p.format;
    p.throughImage = sharedImage(width, height);
    if (p.throughImage) {
        // The server may still be copying from the image.
        if (p.putPending)
            XSync(x11.display, False);
        target->rows = p.image->data + std::size_t(area.top) * p.image->bytes_per_line +
                       std::size_t(area.left) * 4;
        target->pitch = p.image->bytes_per_line;
        target->bandRows = area.bottom - area.top;
        return true;
    }
    return stagedTarget(area, sdl.stage, target->format, target);
}

void xPutBand(const RECT& band)
{
    Presenter& p = x11.presenter;
    if (!p.throughImage) {
        if (p.stagedUsable)
            putStagedBand(band);
        return;
    }
    XShmPutImage(x11.display, x11.window, p.gc, p.image, int(band.left), int(band.top),
                 int(band.left), int(band.top), unsigned(band.right - band.left),
                 unsigned(band.bottom - band.top), False);
    p.putPending = true;
}

void xEndPresent()
{
    XFlush(x11.display);
}

void xGiveBack(int width, int height)
{
    const Presenter& p = x11.presenter;
    if (p.image && (p.image->width > width || p.image->height > height))
        dropSharedImage();
}

void forgetXWindow()
{
    Presenter& p = x11.presenter;
    x11.window = 0;
    if (x11.display)
        dropSharedImage();
    if (p.gc && x11.display)
        XFreeGC(x11.display, p.gc);
    p.gc = nullptr;
    p.shmRefused = false;
    x11.display = nullptr;
}

// ---- Places on the screen ---------------------------------------------------

// Asked of the X server at each call: SDL's own idea of the window position
// lags behind until its events are pumped.
POINT xClientOrigin()
{
    int x = 0;
    int y = 0;
    ::Window child;
    XTranslateCoordinates(x11.display, x11.window, DefaultRootWindow(x11.display), 0, 0, &x, &y,
                          &child);
    return {x, y};
}

// The origin and the size in one look: the server is held for the two
// requests, so that no move or resize by another client (a window manager
// dragging the top-left corner) falls between them.
RECT xClientRect()
{
    XGrabServer(x11.display);
    const POINT origin = xClientOrigin();
    ::Window root;
    int parentX = 0;
    int parentY = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(x11.display, x11.window, &root, &parentX, &parentY, &width, &height, &border,
                 &depth);
    XUngrabServer(x11.display);
    XFlush(x11.display);
    return {origin.x, origin.y, origin.x + LONG(width), origin.y + LONG(height)};
}

// SDL_GetGlobalMouseState is cached on X11 and was seen stale after
// synthetic input; XQueryPointer asks the server.
POINT xCursorPos()
{
    ::Window root;
    ::Window child;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(x11.display, x11.window, &root, &child, &rootX, &rootY, &windowX, &windowY,
                  &mask);
    return {rootX, rootY};
}

int xWindowDepth()
{
    XWindowAttributes attributes;
    if (!x11.display || !XGetWindowAttributes(x11.display, x11.window, &attributes))
        return 0;
    return attributes.depth;
}
