// The SDL backend's Wayland side. Before SDL starts, a look at the Wayland
// display of our own: SDL's Wayland driver ends the process with a SIGSEGV
// inside SDL_Init on a compositor that offers no seat, so a display without
// one is refused here with one line. Presents go through an SDL renderer and
// a streaming texture of the client area's size: SDL's Wayland driver has no
// window surface of its own (its window surface is a renderer's texture that
// it uploads whole at every update), while a texture of our own takes only
// what changed. A compositor that goes away ends the program with one line.
// It opens no window: the window is SDL's, found in sdl.cpp's state;
// it is no renderer of pictures, nothing but the layer's pixels is drawn.
//
// The window has no place on a screen that the program can learn (Wayland
// gives clients no global coordinates), so the layer's screen is the
// window's own: the client area sits just inside the layer's fixed frame,
// whose outer corner is the screen's origin.
//
// Implements: the refusal of a display without a seat or that does not
// answer, presents of what changed into the texture, the end of a lost
// connection.
// Not implemented: presents of less than the whole texture to the
// compositor (each present draws and swaps all of it), client areas beyond
// the renderer's largest texture (their top-left part is shown).
#include "basin_explorer/platform/backends/sdl/sdl.h"

#include "basin_explorer/platform/backends/sdl/losses.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct WaylandSide {
    wl_display* display; // SDL's connection, once the window is open
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    int textureWidth;
    int textureHeight;
    // The renderer's largest texture (16384 with Mesa's GL): a larger client
    // area shows its top-left part.
    int maxWidth;
    int maxHeight;
};

WaylandSide wayland;

// The texture's pixels: 0x00RRGGBB, which every renderer of SDL takes.
constexpr PixelFormat TexturePixels = {16, 8, 0, 0, 8, 8, 8};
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

long millisecondsSince(const timespec& start)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Reads the display's globals up to the answer of one sync request, for
// ProbeMilliseconds at most. False when the connection failed or the time
// ran out.
bool readGlobals(wl_display* display, Globals* globals)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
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

} // namespace

// ---- Before SDL starts ------------------------------------------------------

const char* refuseWaylandDisplay(const char* name, char* why, std::size_t size)
{
    // A socket handed over by the parent can be connected to once only: SDL
    // must have it.
    if (std::getenv("WAYLAND_SOCKET"))
        return nullptr;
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

void noteWaylandDisplay(void* display)
{
    wayland.display = static_cast<wl_display*>(display);
}

// SDL stops reading a connection that has failed and queues SDL_QUIT; the
// program would go on with a window nobody sees.
void endIfWaylandLost()
{
    if (!wayland.display)
        return;
    const int error = wl_display_get_error(wayland.display);
    if (error == 0)
        return;
    std::fprintf(stderr, "%s: %s \"%s\" (%s)\n", program_invocation_short_name,
                 WaylandConnectionLostText, sdl.displayName, std::strerror(error));
    _exit(1);
}

// ---- Presenting -------------------------------------------------------------

bool prepareWaylandPath()
{
    // Presents never wait for the compositor's frame, whatever the
    // environment asks: a window that is hidden or covered gets no frame
    // callbacks, and the pass must go on.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
    // Pixels are copied one to one, never filtered.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_OVERRIDE);
    wayland.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    SDL_RendererInfo info;
    if (!wayland.renderer || SDL_GetRendererInfo(wayland.renderer, &info) != 0)
        return false;
    wayland.maxWidth = info.max_texture_width > 0 ? info.max_texture_width : MaxClientWidth;
    wayland.maxHeight = info.max_texture_height > 0 ? info.max_texture_height : MaxClientHeight;
    return true;
}

bool waylandPresentTarget(int width, int height, RECT area, PresentTarget* target)
{
    endIfWaylandLost();
    WaylandSide& w = wayland;
    if (!w.renderer)
        return false;
    width = width < w.maxWidth ? width : w.maxWidth;
    height = height < w.maxHeight ? height : w.maxHeight;
    if (!w.texture || w.textureWidth != width || w.textureHeight != height) {
        if (w.texture)
            SDL_DestroyTexture(w.texture);
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888,
                                      SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!w.texture)
            return false;
        SDL_SetTextureBlendMode(w.texture, SDL_BLENDMODE_NONE);
        w.textureWidth = width;
        w.textureHeight = height;
        area = {0, 0, width, height}; // a new texture holds nothing yet
    }
    if (area.right > width)
        area.right = width;
    if (area.bottom > height)
        area.bottom = height;
    if (area.right <= area.left || area.bottom <= area.top)
        return false;
    const SDL_Rect changed = {int(area.left), int(area.top), int(area.right - area.left),
                              int(area.bottom - area.top)};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(w.texture, &changed, &pixels, &pitch) != 0)
        return false;
    target->area = area;
    target->rows = pixels;
    target->pitch = pitch;
    target->format = TexturePixels;
    target->bandRows = area.bottom - area.top;
    return true;
}

// The one band is the locked part of the texture.
void waylandPutBand(const RECT&)
{
    SDL_UnlockTexture(wayland.texture);
}

void waylandEndPresent()
{
    WaylandSide& w = wayland;
    // The buffer shown last is not the one drawn into next: the whole
    // texture goes again, one to one from the top-left corner. Where the
    // window is already larger than the layer's client area (its size leads
    // during a pass) the rest is black until the resize is taken.
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    const SDL_Rect whole = {0, 0, w.textureWidth, w.textureHeight};
    SDL_RenderCopy(w.renderer, w.texture, nullptr, &whole);
    SDL_RenderPresent(w.renderer);
    endIfWaylandLost();
}

void forgetWaylandPath()
{
    WaylandSide& w = wayland;
    if (w.texture)
        SDL_DestroyTexture(w.texture);
    if (w.renderer)
        SDL_DestroyRenderer(w.renderer);
    w.texture = nullptr;
    w.renderer = nullptr;
    w.textureWidth = 0;
    w.textureHeight = 0;
}
