// Presents into wl_shm buffers of our own on SDL's Wayland connection (see
// wayland_present.h). Every object of this unit lives on an event queue of its
// own, so that reading its events (a buffer's release) never runs SDL's
// handlers, and SDL's pumping never runs this unit's at a moment it does not
// expect: SDL reads the connection as usual, and this unit dispatches what
// it got at its next present.
//
// Up to three buffers of the client area's size take turns. One that the
// compositor holds (from its commit to its wl_buffer.release) is never
// written: a present writes into the last one shown where the compositor
// has let go of it (a renderer that copies shared memory into a texture
// does), else into another that it has let go of, first bringing that one
// up to date from the last one shown where the two differ (its `stale`
// part: what other buffers were given since it was last written, a short
// copy in shared memory); a buffer that holds nothing of the client area's
// size yet is written whole. Each commit carries damage of what changed
// alone.
// A present that finds all three held waits for a release a little while
// and then writes into the one held longest: a compositor that keeps every
// buffer for that long is not showing any of them.
//
// Implements: presents of what changed, their memory kept when the window
// shrinks (not the buffers, which have one size each) until the program is
// idle, when it goes back to the system; any integer buffer scale, the
// window hidden and shown again. The memory files under the buffers, and
// the compositor's pools over them, are wayland_buffers'.
// Not implemented: client areas of 2 GiB of pixels or more (a wl_shm pool's
// size is a 32-bit number; nothing is shown), pacing by frame callbacks (the
// layer already shows a pass at most once a frame, and a hidden window gets
// no callbacks).
#include "basin_explorer/platform/backends/sdl/wayland_present.h"

#include "basin_explorer/platform/backends/sdl/wayland_buffers.h"
#include "basin_explorer/platform/backends/sdl/wayland_queue.h"
#include "basin_explorer/platform/clock.h"
#include "basin_explorer/platform/rects.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int MaxBuffers = 3;
// How long a present waits for the compositor to let go of a buffer.
constexpr int ReleaseWaitMilliseconds = 50;
// WL_SHM_FORMAT_XRGB8888, which every compositor takes: 0x00RRGGBB.
constexpr PixelFormat ShmPixels = {16, 8, 0, 0, 8, 8, 8};

struct Buffer {
    WaylandMemory memory;
    wl_buffer* buffer; // null until the slot is first used
    int width;
    int height;
    bool busy; // committed, and not yet released by the compositor
    bool giveBack; // its memory goes once the compositor releases it
    RECT stale;
    unsigned long committedAt; // the count of commits when it was last committed
};

// The window's own surface's buffer: all black, never written, one for each
// size (the memory file is not mapped here: its pages are zero).
struct Backdrop {
    WaylandMemory memory;
    wl_buffer* buffer;
    int width;
    int height;
    wl_buffer* retired; // the one of the size before, until it is released
    bool attached;      // since the window was last shown
};

struct Shm {
    wl_display* display;
    WaylandQueue queue;
    wl_compositor* compositor;
    wl_subcompositor* subcompositor;
    wl_shm* sharedMemory;
    wl_surface* window; // SDL's
    wl_surface* surface;
    wl_subsurface* subsurface;
    Buffer buffers[MaxBuffers];
    int front;   // the buffer shown last, or -1
    int writing; // the buffer that waylandShmTarget gave, or -1
    RECT writingArea;
    int writingScale;
    // What the surface's scale and opaque region were last set for.
    int surfaceWidth;
    int surfaceHeight;
    int surfaceScale;
    Backdrop backdrop;
    bool shown;
    unsigned long commits;
    int lost; // why the last flush failed, once one has; 0 before
};

Shm shm;

void noteGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                uint32_t version)
{
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4)
        shm.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0)
        shm.subcompositor = static_cast<wl_subcompositor*>(
            wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        shm.sharedMemory =
            static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

void noteGlobalGone(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener = {noteGlobal, noteGlobalGone};

// The slot's buffer and memory go; it is empty again.
void forget(Buffer& b)
{
    if (b.buffer)
        wl_buffer_destroy(b.buffer);
    waylandRelease(b.memory);
    b = {};
}

void noteRelease(void* data, wl_buffer* buffer)
{
    Buffer* b = static_cast<Buffer*>(data);
    if (b->buffer != buffer)
        return;
    b->busy = false;
    if (b->giveBack)
        forget(*b);
}

const wl_buffer_listener BufferListener = {noteRelease};

void noteBackdropRelease(void*, wl_buffer* buffer)
{
    if (shm.backdrop.retired == buffer) {
        wl_buffer_destroy(buffer);
        shm.backdrop.retired = nullptr;
    }
}

const wl_buffer_listener BackdropListener = {noteBackdropRelease};

// Sends what is queued. False when the connection has failed: a full socket
// (EAGAIN) is no failure, what did not go goes with the next flush.
// libwayland-client does not make a closed socket (EPIPE) the display's
// error, only a read that finds it closed: the reason is kept in shm.lost.
bool flush()
{
    if (wl_display_flush(shm.display) >= 0 || errno == EAGAIN)
        return true;
    if (shm.lost == 0)
        shm.lost = errno;
    return false;
}

// Sends what is queued, reads what the compositor has sent, waiting up to
// `milliseconds` for it, and runs this unit's handlers of it. False when the
// connection has failed.
bool readEvents(int milliseconds)
{
    return waylandQueueRead(shm.queue, milliseconds, flush);
}

// The buffer in slot `b` at width x height, a new one where its size was
// another: all of it stale.
bool fitBuffer(Buffer& b, int width, int height)
{
    if (b.buffer && b.width == width && b.height == height)
        return true;
    if (b.buffer)
        wl_buffer_destroy(b.buffer);
    b.buffer = nullptr;
    if (!waylandReserve(b.memory, shm.sharedMemory, waylandBytesFor(width, height), true))
        return false;
    b.buffer = waylandBufferOver(b.memory, width, height);
    wl_buffer_add_listener(b.buffer, &BufferListener, &b);
    b.width = width;
    b.height = height;
    b.busy = false;
    b.stale = {0, 0, width, height};
    return true;
}

// The buffer that the next present writes into, of those the compositor has
// let go of: the one shown last, which holds everything; else another of the
// size, whose stale part is likely small; else one of another size; else a
// slot not used yet. -1 when every buffer is held.
int freeBuffer(int width, int height)
{
    int best = -1;
    int bestRank = 4;
    for (int k = 0; k < MaxBuffers; ++k) {
        const Buffer& b = shm.buffers[k];
        int rank = 3;
        if (b.buffer && b.busy)
            continue;
        if (b.buffer)
            rank = b.width != width || b.height != height ? 2 : k == shm.front ? 0 : 1;
        if (rank < bestRank) {
            best = k;
            bestRank = rank;
        }
    }
    return best;
}

// The buffer committed longest ago, for a compositor that holds them all.
int oldestBuffer()
{
    int oldest = 0;
    for (int k = 1; k < MaxBuffers; ++k)
        if (shm.buffers[k].committedAt < shm.buffers[oldest].committedAt)
            oldest = k;
    return oldest;
}

// `stale` less `area`, where what is left is one rectangle; else `stale`.
RECT uncoveredPart(const RECT& stale, const RECT& area)
{
    if (isEmpty(stale))
        return stale;
    RECT rest = stale;
    const bool rowsCovered = area.top <= stale.top && area.bottom >= stale.bottom;
    const bool columnsCovered = area.left <= stale.left && area.right >= stale.right;
    if (rowsCovered && columnsCovered)
        return {0, 0, 0, 0};
    if (rowsCovered) {
        if (area.left <= rest.left && area.right > rest.left)
            rest.left = area.right;
        else if (area.right >= rest.right && area.left < rest.right)
            rest.right = area.left;
    } else if (columnsCovered) {
        if (area.top <= rest.top && area.bottom > rest.top)
            rest.top = area.bottom;
        else if (area.bottom >= rest.bottom && area.top < rest.bottom)
            rest.bottom = area.top;
    }
    return rest;
}

// The buffer shown last, where it has the size of `to` and is another.
const Buffer* sourceFor(const Buffer& to)
{
    const Buffer* from = shm.front >= 0 ? &shm.buffers[shm.front] : nullptr;
    return from && from != &to && from->width == to.width && from->height == to.height ? from
                                                                                         : nullptr;
}

// Brings `rect` of buffer `to` up to date from `from`.
void bringUpToDate(Buffer& to, const Buffer& from, const RECT& rect)
{
    const std::size_t pitch = std::size_t(to.width) * 4;
    const std::size_t bytes = std::size_t(rect.right - rect.left) * 4;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        const std::size_t at = std::size_t(y) * pitch + std::size_t(rect.left) * 4;
        std::memcpy(to.memory.bytes + at, from.memory.bytes + at, bytes);
    }
}

// The backdrop's buffer made anew over its memory, at width x height; the
// one before is retired until the compositor lets go of it.
void renewBackdrop(int width, int height)
{
    Backdrop& d = shm.backdrop;
    if (d.retired)
        wl_buffer_destroy(d.retired);
    d.retired = d.buffer;
    d.buffer = waylandBufferOver(d.memory, width, height);
    wl_buffer_add_listener(d.buffer, &BackdropListener, nullptr);
    d.width = width;
    d.height = height;
}

// Buffer `b`, written in `damage`, to this unit's surface: committed and
// held by the compositor until it lets go, the one shown last from now on.
void commitBuffer(Buffer& b, const RECT& damage)
{
    wl_surface_attach(shm.surface, b.buffer, 0, 0);
    wl_surface_damage_buffer(shm.surface, damage.left, damage.top, damage.right - damage.left,
                             damage.bottom - damage.top);
    wl_surface_commit(shm.surface);
    b.busy = true;
    b.committedAt = ++shm.commits;
    shm.front = int(&b - shm.buffers);
}

// The window's surface gets a black buffer of the client area's size once
// it is shown and whenever that size changes; committed at every present,
// so that what SDL and its decorations changed on it (their subsurfaces
// wait for its commit) goes with the picture.
void commitWindow(int width, int height)
{
    Backdrop& d = shm.backdrop;
    if (!shm.shown)
        return;
    if (!d.attached || d.width != width || d.height != height) {
        if (d.width != width || d.height != height || !d.buffer) {
            if (!waylandReserve(d.memory, shm.sharedMemory, waylandBytesFor(width, height), false))
                return;
            renewBackdrop(width, height);
        }
        wl_surface_attach(shm.window, d.buffer, 0, 0);
        wl_surface_damage_buffer(shm.window, 0, 0, width, height);
        d.attached = true;
    }
    wl_surface_commit(shm.window);
}

// The window's surface committed again at the size of the buffer shown
// last, and sent.
void commitWindowOverFront()
{
    const Buffer& b = shm.buffers[shm.front];
    commitWindow(b.width, b.height);
    flush();
}

} // namespace

const char* waylandShmOpen(wl_display* display, wl_surface* window)
{
    waylandShmClose();
    shm.display = display;
    shm.window = window;
    if (!waylandQueueOpen(shm.queue, display, &RegistryListener)) {
        waylandShmClose();
        return "no event queue could be made on the Wayland connection";
    }
    if (wl_display_roundtrip_queue(display, shm.queue.queue) < 0) {
        waylandShmClose();
        return "the Wayland display stopped answering";
    }
    if (!shm.compositor || !shm.subcompositor || !shm.sharedMemory) {
        waylandShmClose();
        return "the Wayland display offers no shared-memory buffers or subsurfaces "
               "(wl_shm, wl_subcompositor, wl_compositor 4)";
    }
    shm.surface = wl_compositor_create_surface(shm.compositor);
    shm.subsurface = wl_subcompositor_get_subsurface(shm.subcompositor, shm.surface, window);
    // Its commits show at once, not at the window surface's next commit.
    wl_subsurface_set_desync(shm.subsurface);
    // The pointer and the buttons go to the window's surface below, SDL's.
    wl_region* none = wl_compositor_create_region(shm.compositor);
    wl_surface_set_input_region(shm.surface, none);
    wl_region_destroy(none);
    wl_display_flush(display);
    return nullptr;
}

void waylandShmClose()
{
    for (Buffer& b : shm.buffers)
        forget(b);
    Backdrop& d = shm.backdrop;
    if (d.buffer)
        wl_buffer_destroy(d.buffer);
    if (d.retired)
        wl_buffer_destroy(d.retired);
    waylandRelease(d.memory);
    if (shm.subsurface)
        wl_subsurface_destroy(shm.subsurface);
    if (shm.surface)
        wl_surface_destroy(shm.surface);
    if (shm.sharedMemory)
        wl_shm_destroy(shm.sharedMemory);
    if (shm.subcompositor)
        wl_subcompositor_destroy(shm.subcompositor);
    if (shm.compositor)
        wl_compositor_destroy(shm.compositor);
    waylandQueueClose(shm.queue);
    shm = {};
    shm.front = -1;
    shm.writing = -1;
}

void waylandShmShown(bool shown)
{
    shm.shown = shown;
    shm.backdrop.attached = false;
    // A window shown again after the last present shows that one at once.
    if (shown && shm.surface && shm.front >= 0)
        commitWindowOverFront();
}

bool waylandShmTarget(int width, int height, int scale, const RECT& changed, PresentTarget* target)
{
    shm.writing = -1;
    if (!shm.surface || width <= 0 || height <= 0 || isEmpty(changed))
        return false;
    if (!readEvents(0))
        return false;
    int k = freeBuffer(width, height);
    const std::int64_t start = nowNs();
    while (k < 0) {
        const long left = ReleaseWaitMilliseconds - millisecondsSince(start);
        if (left <= 0) {
            k = oldestBuffer();
            break;
        }
        if (!readEvents(int(left)))
            return false;
        k = freeBuffer(width, height);
    }
    Buffer& b = shm.buffers[k];
    // Written again, it stays (only one held all along is taken so).
    b.giveBack = false;
    if (!fitBuffer(b, width, height))
        return false;
    // What the buffer lacks comes from the one shown last; where none has
    // this size, the layer writes all of it.
    RECT area = changed;
    const RECT stale = uncoveredPart(b.stale, area);
    if (const Buffer* from = sourceFor(b); from && !isEmpty(stale))
        bringUpToDate(b, *from, stale);
    else if (!isEmpty(stale))
        area = {0, 0, width, height};
    b.stale = {0, 0, 0, 0};
    shm.writing = k;
    shm.writingArea = area;
    // A size that is no whole number of units is shown at one pixel a unit.
    shm.writingScale = scale > 0 && width % scale == 0 && height % scale == 0 ? scale : 1;
    const std::size_t pitch = std::size_t(width) * 4;
    target->area = area;
    target->rows = b.memory.bytes + std::size_t(area.top) * pitch + std::size_t(area.left) * 4;
    target->pitch = int(pitch);
    target->format = ShmPixels;
    target->bandRows = area.bottom - area.top;
    return true;
}

void waylandShmPut()
{
    if (shm.writing < 0)
        return;
    Buffer& b = shm.buffers[shm.writing];
    const RECT area = shm.writingArea;
    shm.writing = -1;
    const int scale = shm.writingScale;
    if (scale != shm.surfaceScale)
        wl_surface_set_buffer_scale(shm.surface, scale);
    if (b.width != shm.surfaceWidth || b.height != shm.surfaceHeight || scale != shm.surfaceScale) {
        wl_region* opaque = wl_compositor_create_region(shm.compositor);
        wl_region_add(opaque, 0, 0, b.width / scale, b.height / scale);
        wl_surface_set_opaque_region(shm.surface, opaque);
        wl_region_destroy(opaque);
        shm.surfaceWidth = b.width;
        shm.surfaceHeight = b.height;
        shm.surfaceScale = scale;
    }
    commitBuffer(b, area);
    for (Buffer& other : shm.buffers)
        if (&other != &b)
            other.stale = boundingBox(other.stale, area);
    commitWindow(b.width, b.height);
    flush();
}

void waylandShmCommitWindow(int width, int height)
{
    if (!shm.surface || shm.front < 0)
        return;
    const Buffer& b = shm.buffers[shm.front];
    if (b.width == width && b.height == height)
        commitWindowOverFront();
}

void waylandShmGiveBack(int width, int height)
{
    if (!shm.surface || !readEvents(0))
        return;
    const std::size_t needed = waylandReservedFor(width, height);
    // Buffers larger than the size needs, other than the one shown: gone
    // now, or once the compositor lets go of them.
    for (int k = 0; k < MaxBuffers; ++k) {
        Buffer& b = shm.buffers[k];
        if (k == shm.front || b.memory.size <= needed)
            continue;
        if (b.busy)
            b.giveBack = true;
        else
            forget(b);
    }
    // The one shown: its picture goes on in a buffer of the size first.
    Buffer* shown = shm.front >= 0 ? &shm.buffers[shm.front] : nullptr;
    if (shown && shown->memory.size > needed && shown->width == width &&
        shown->height == height) {
        int k = -1;
        for (int other = 0; other < MaxBuffers && k < 0; ++other)
            if (other != shm.front && !shm.buffers[other].busy)
                k = other;
        Buffer* b = k >= 0 ? &shm.buffers[k] : nullptr;
        if (b && fitBuffer(*b, width, height)) {
            std::memcpy(b->memory.bytes, shown->memory.bytes, waylandBytesFor(width, height));
            b->stale = {0, 0, 0, 0};
            commitBuffer(*b, {0, 0, width, height});
            if (shown->busy)
                shown->giveBack = true;
            else
                forget(*shown);
        }
    }
    // The program is idle, so nothing else would read the releases soon: a
    // little while for them here (a compositor that copies shared memory
    // into textures lets go only at its next repaint).
    const std::int64_t start = nowNs();
    for (;;) {
        bool held = shm.backdrop.retired != nullptr;
        for (const Buffer& b : shm.buffers)
            held = held || b.giveBack;
        const long left = ReleaseWaitMilliseconds - millisecondsSince(start);
        if (!held || left <= 0 || !readEvents(int(left)))
            break;
    }
    // The window's own black buffer, in a memory file of the size.
    Backdrop& d = shm.backdrop;
    if (d.buffer && d.memory.size > waylandReservedFor(d.width, d.height) && shm.shown) {
        WaylandMemory fresh = {};
        if (waylandReserve(fresh, shm.sharedMemory, waylandBytesFor(d.width, d.height), false)) {
            waylandRelease(d.memory);
            d.memory = fresh;
            renewBackdrop(d.width, d.height);
            d.attached = false;
            commitWindow(d.width, d.height);
        }
    }
    flush();
}

int waylandShmLost()
{
    return shm.lost;
}
