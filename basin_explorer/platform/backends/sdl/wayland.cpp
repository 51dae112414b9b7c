// The SDL backend's Wayland side. Before SDL starts, a look at the Wayland
// display of our own: SDL's Wayland driver ends the process with a SIGSEGV
// inside SDL_Init on a compositor that offers no seat, or on a descriptor in
// WAYLAND_SOCKET that is no socket, so such a display is refused here with
// one line. Presents go into shared-memory buffers of our own
// (wayland_present.cpp) on SDL's connection, of only what changed: SDL's
// Wayland driver has no window surface of its own (its window surface is a
// renderer's texture that it uploads whole at every update). The pointer's
// place comes from a pointer of our own (wayland_pointer.cpp), in the
// output's pixels. A compositor that goes away ends the program with one
// line. It opens no window: the window is SDL's, found in sdl.cpp's state; it
// is no renderer of pictures, nothing but the layer's pixels is drawn.
//
// The window has no place on a screen that the program can learn (Wayland
// gives clients no global coordinates), so the layer's screen is the
// window's own: the client area sits just inside the layer's fixed frame,
// whose outer corner is the screen's origin.
//
// Implements: the refusal of a display without a seat, one that does not
// answer, one whose socket's path is too long or whose WAYLAND_SOCKET is no
// socket that answers as a Wayland display does; presents of what changed;
// the pointer in pixels; the end of a lost connection.
// Not implemented: the seat of a display handed over in WAYLAND_SOCKET
// (it is not looked for).
#include "basin_explorer/platform/backends/sdl/sdl.h"

#include "basin_explorer/platform/backends/sdl/exit_texts.h"
#include "basin_explorer/platform/backends/sdl/wayland_pointer.h"
#include "basin_explorer/platform/backends/sdl/wayland_present.h"
#include "basin_explorer/platform/clock.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct WaylandSide {
    wl_display* display; // SDL's connection and the window's surface, once
    wl_surface* surface; // the window is open
};

WaylandSide wayland;
// The probe's answer must come within this time; a compositor that keeps it
// longer is as good as gone for a program that must start or say why not.
constexpr int ProbeMilliseconds = 800;

struct Globals {
    bool seat;
    bool done;
};

void noteGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, "wl_seat") == 0)
        static_cast<Globals*>(data)->seat = true;
}

void noteGlobalGone(void*, wl_registry*, uint32_t) {}

void noteDone(void* data, wl_callback*, uint32_t)
{
    static_cast<Globals*>(data)->done = true;
}

const wl_registry_listener RegistryListener = {noteGlobal, noteGlobalGone};
const wl_callback_listener DoneListener = {noteDone};

// Reads the display's globals up to the answer of one sync request, for
// ProbeMilliseconds at most. False when the connection failed or the time
// ran out.
bool readGlobals(wl_display* display, Globals* globals)
{
    const std::int64_t start = nowNs();
    while (!globals->done) {
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        if (globals->done) {
            wl_display_cancel_read(display);
            break;
        }
        wl_display_flush(display);
        const long left = ProbeMilliseconds - millisecondsSince(start);
        pollfd ready = {wl_display_get_fd(display), POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, int(left)) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

// What a socket said to one wl_display.sync.
enum SyncAnswer { SyncAnswered, SyncSilent, SyncNotWayland };

// One wl_display.sync over the socket handed over in WAYLAND_SOCKET, in
// the wire format itself: a message is the object's id, then its size in
// bytes (header included) over its opcode in 16 bits each, then its
// arguments. The answer is wl_callback.done on the new object and
// wl_display.delete_id of it, after which the compositor holds no object of
// the probe's: SDL's connection over the same socket then starts afresh,
// from the same first id. (libwayland-client's own connection would leave
// objects behind, and a registry, to look for a seat, cannot be destroyed.)
// Every word of the answer but the callback's serial is known, so bytes
// that differ from it are told as they come; a socket that closes, or keeps
// silent (or stops halfway) for ProbeMilliseconds, is SyncSilent.
SyncAnswer answersSync(int fd)
{
    constexpr std::uint32_t DisplayId = 1;
    constexpr std::uint32_t CallbackId = 2;
    const std::uint32_t sync[3] = {DisplayId, 12u << 16 | 0, CallbackId};
    if (send(fd, sync, sizeof sync, MSG_NOSIGNAL | MSG_DONTWAIT) != ssize_t(sizeof sync))
        return SyncSilent;
    constexpr std::size_t SerialAt = 2 * sizeof(std::uint32_t);
    const std::uint32_t expected[6] = {CallbackId, 12u << 16 | 0, 0,
                                       DisplayId,  12u << 16 | 1, CallbackId};
    std::uint32_t answer[6];
    std::size_t got = 0;
    const std::int64_t start = nowNs();
    while (got < sizeof answer) {
        const long left = ProbeMilliseconds - millisecondsSince(start);
        pollfd ready = {fd, POLLIN, 0};
        if (left <= 0 || (poll(&ready, 1, int(left)) < 0 && errno != EINTR))
            return SyncSilent;
        const ssize_t read = recv(fd, reinterpret_cast<char*>(answer) + got, sizeof answer - got,
                                  MSG_DONTWAIT);
        if (read == 0 || (read < 0 && errno != EAGAIN && errno != EINTR))
            return SyncSilent;
        if (read <= 0)
            continue;
        for (std::size_t at = got; at < got + std::size_t(read); ++at)
            if ((at < SerialAt || at >= SerialAt + sizeof(std::uint32_t)) &&
                reinterpret_cast<const char*>(answer)[at] !=
                    reinterpret_cast<const char*>(expected)[at])
                return SyncNotWayland;
        got += std::size_t(read);
    }
    return SyncAnswered;
}

// Null when the descriptor that WAYLAND_SOCKET names (libwayland-client
// reads it as a decimal number) is a socket that answers as a Wayland
// display does; else why not, written into `why`. A seat is not looked
// for: only a registry tells of one, and it would stay.
const char* refuseWaylandSocket(const char* value, char* why, std::size_t size)
{
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(value, &end, 10);
    struct stat info;
    if (errno != 0 || end == value || *end || fd < 0 || fd > INT_MAX)
        std::snprintf(why, size, "WAYLAND_SOCKET \"%s\" names no descriptor of a Wayland display",
                      value);
    else if (fstat(int(fd), &info) != 0)
        std::snprintf(why, size,
                      "the Wayland display at descriptor %ld (WAYLAND_SOCKET) cannot be used: %s",
                      fd, std::strerror(errno));
    else if (!S_ISSOCK(info.st_mode))
        std::snprintf(why, size,
                      "the Wayland display at descriptor %ld (WAYLAND_SOCKET) is no socket", fd);
    else
        switch (answersSync(int(fd))) {
        case SyncAnswered:
            return nullptr;
        case SyncSilent:
            std::snprintf(why, size,
                          "the Wayland display at descriptor %ld (WAYLAND_SOCKET) did not answer",
                          fd);
            break;
        case SyncNotWayland:
            std::snprintf(why, size,
                          "the Wayland display at descriptor %ld (WAYLAND_SOCKET) answered with "
                          "something that is not Wayland",
                          fd);
            break;
        }
    return why;
}

} // namespace

// ---- Before SDL starts ------------------------------------------------------

const char* waylandDisplayName(char* text, std::size_t size)
{
    if (const char* socket = std::getenv("WAYLAND_SOCKET")) {
        std::snprintf(text, size, "WAYLAND_SOCKET=%s", socket);
        return text;
    }
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // libwayland-client's default.
    return name && *name ? name : "wayland-0";
}

const char* refuseWaylandDisplay(const char* name, char* why, std::size_t size)
{
    if (const char* socket = std::getenv("WAYLAND_SOCKET"))
        return refuseWaylandSocket(socket, why, size);
    // libwayland-client would say why in a line of its own before ours.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (name[0] != '/' && (!runtime || runtime[0] != '/')) {
        std::snprintf(why, size,
                      "the Wayland display \"%s\" needs XDG_RUNTIME_DIR, which is not a "
                      "folder's full path",
                      name);
        return why;
    }
    const std::size_t path = name[0] == '/' ? std::strlen(name)
                                            : std::strlen(runtime) + 1 + std::strlen(name);
    if (path >= sizeof(sockaddr_un::sun_path)) {
        std::snprintf(why, size,
                      "the Wayland display \"%.40s...\" cannot be opened: its socket's path of "
                      "%zu bytes is longer than a socket's %zu",
                      name, path, sizeof(sockaddr_un::sun_path) - 1);
        return why;
    }
    wl_display* display = wl_display_connect(name);
    if (!display) {
        std::snprintf(why, size, "the Wayland display \"%s\" cannot be opened: %s", name,
                      std::strerror(errno));
        return why;
    }
    Globals globals = {};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_callback* done = wl_display_sync(display);
    wl_callback_add_listener(done, &DoneListener, &globals);
    const bool answered = readGlobals(display, &globals);
    wl_callback_destroy(done);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered)
        std::snprintf(why, size, "the Wayland display \"%s\" did not answer", name);
    else if (!globals.seat)
        std::snprintf(why, size,
                      "the Wayland display \"%s\" offers no seat: no pointer or keyboard for "
                      "the window",
                      name);
    else
        return nullptr;
    return why;
}

// ---- The connection ---------------------------------------------------------

void noteWaylandWindow(void* display, void* surface)
{
    wayland.display = static_cast<wl_display*>(display);
    wayland.surface = static_cast<wl_surface*>(surface);
}

// SDL stops reading a connection that has failed and queues SDL_QUIT; the
// program would go on with a window nobody sees. Also called straight after
// every read of this side's own queues: one that finds the connection
// failed may leave events of SDL's queue undispatched, and SDL's decorations
// (libdecor) then spin for ever, since libwayland-client neither dispatches
// on a failed connection nor reads while that queue holds events. A flush
// that finds the socket closed counts as well, so that the first present
// after the compositor's end tells of it.
void endIfWaylandLost()
{
    if (!wayland.display)
        return;
    int error = wl_display_get_error(wayland.display);
    if (error == 0)
        error = waylandShmLost();
    if (error == 0)
        return;
    std::fprintf(stderr, "%s: %s \"%s\" (%s)\n", program_invocation_short_name,
                 WaylandConnectionLostText, sdl.displayName, std::strerror(error));
    _exit(1);
}

// ---- Presenting -------------------------------------------------------------

const char* prepareWaylandPath()
{
    const char* failure = waylandShmOpen(wayland.display, wayland.surface);
    if (failure)
        return failure;
    // Without a pointer of its own the pointer's place is SDL's, in whole
    // units of the compositor's.
    waylandPointerOpen(wayland.display, wayland.surface);
    endIfWaylandLost();
    return nullptr;
}

bool waylandPresentTarget(int width, int height, RECT area, PresentTarget* target)
{
    endIfWaylandLost();
    const bool found = waylandShmTarget(width, height, pixelsPerPoint(), area, target);
    endIfWaylandLost();
    return found;
}

// The one band is all of the area, written into the buffer itself.
void waylandPutBand(const RECT&) {}

void waylandEndPresent()
{
    waylandShmPut();
    endIfWaylandLost();
}

void waylandGiveBack(int width, int height)
{
    waylandShmGiveBack(width, height);
    endIfWaylandLost();
}

void showWaylandWindow(bool shown)
{
    waylandShmShown(shown);
    endIfWaylandLost();
}

// libdecor draws the frame from SDL's handlers of the compositor's events
// (a configure: the first, a new size, a maximise, the window activated;
// the pointer over a button), into subsurfaces whose state waits for the
// window surface's next commit: without one, a frame drawn after the last
// present stays unseen until the pointer comes by. Every such change comes
// with a window event of SDL's, read after the handlers have run. After a
// new size the commit waits for the picture of that size, whose present
// commits the window's surface too.
void showWaylandDecorations()
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(sdl.window, &width, &height);
    waylandShmCommitWindow(width, height);
    endIfWaylandLost();
}

bool waylandPointerPos(POINT* pixel)
{
    int x = 0;
    int y = 0;
    const bool over = waylandPointerPixel(pixelsPerPoint(), &x, &y);
    endIfWaylandLost();
    if (!over)
        return false;
    *pixel = {x, y};
    return true;
}

void forgetWaylandPath()
{
    waylandPointerClose();
    waylandShmClose();
}
