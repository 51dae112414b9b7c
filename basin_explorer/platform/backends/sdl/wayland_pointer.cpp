// The pointer's place in pixels (see wayland_pointer.h). A second wl_pointer
// on the seat that SDL uses gets the same enter and motion events as SDL's
// own, with the place in the surface's units as the compositor keeps it.
// Its objects live on an event queue of their own, read when the place is
// asked for: SDL reads the connection as it pumps its events, and the
// queue then holds the motion up to the moment SDL's events were read.
//
// Implements: the place over the window's surface, on the first seat.
// Not implemented: other seats, touch (SDL reports it, whole units).
#include "basin_explorer/platform/backends/sdl/wayland_pointer.h"
#include "basin_explorer/platform/backends/sdl/wayland_queue.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstring>

namespace {

struct PointerSide {
    WaylandQueue queue;
    wl_seat* seat;
    wl_pointer* pointer;
    wl_surface* window; // SDL's
    bool over;          // the pointer is over the window's surface
    wl_fixed_t x;
    wl_fixed_t y;
};

PointerSide side;

void entered(void*, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    side.over = surface == side.window;
    side.x = x;
    side.y = y;
}

void left(void*, wl_pointer*, uint32_t, wl_surface*)
{
    side.over = false;
}

void moved(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    side.x = x;
    side.y = y;
}

void button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void frame(void*, wl_pointer*) {}
void axisSource(void*, wl_pointer*, uint32_t) {}
void axisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void axisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void axisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener PointerListener = {entered,    left,     moved,        button,
                                             axis,       frame,    axisSource,   axisStop,
                                             axisDiscrete, axisValue120};

void dropPointer()
{
    if (wl_pointer_get_version(side.pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(side.pointer);
    else
        wl_pointer_destroy(side.pointer);
    side.pointer = nullptr;
    side.over = false;
}

void capabilities(void*, wl_seat* seat, uint32_t capabilities)
{
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (pointer && !side.pointer) {
        side.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(side.pointer, &PointerListener, nullptr);
    } else if (!pointer && side.pointer) {
        dropPointer();
    }
}

void named(void*, wl_seat*, const char*) {}

const wl_seat_listener SeatListener = {capabilities, named};

void noteGlobal(void*, wl_registry* registry, uint32_t name, const char* interface,
                uint32_t version)
{
    if (side.seat || std::strcmp(interface, wl_seat_interface.name) != 0)
        return;
    // Up to the version whose events the listener above has.
    side.seat = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
    wl_seat_add_listener(side.seat, &SeatListener, nullptr);
}

void noteGlobalGone(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener = {noteGlobal, noteGlobalGone};

} // namespace

int waylandPixelAt(int units, int scale)
{
    // units * scale / 256 lies at most scale / 512 before the pixel's own
    // edge; half a step of 1/256 more lands inside it, and floors there.
    const std::int64_t twice = (2 * std::int64_t(units) + 1) * scale;
    return int(twice >= 0 ? twice / 512 : -((-twice + 511) / 512));
}

bool waylandPointerOpen(wl_display* display, wl_surface* window)
{
    waylandPointerClose();
    side.window = window;
    if (!waylandQueueOpen(side.queue, display, &RegistryListener)) {
        waylandPointerClose();
        return false;
    }
    // The globals, then the seat's capabilities.
    if (wl_display_roundtrip_queue(display, side.queue.queue) < 0 ||
        wl_display_roundtrip_queue(display, side.queue.queue) < 0 || !side.pointer) {
        waylandPointerClose();
        return false;
    }
    return true;
}

void waylandPointerClose()
{
    if (side.pointer)
        dropPointer();
    if (side.seat && wl_seat_get_version(side.seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(side.seat);
    else if (side.seat)
        wl_seat_destroy(side.seat);
    waylandQueueClose(side.queue);
    side = {};
}

bool waylandPointerPixel(int scale, int* x, int* y)
{
    if (!side.pointer)
        return false;
    // What is there to read without waiting: the motion up to SDL's last
    // read of the connection, and any after it.
    waylandQueueRead(side.queue, 0, nullptr);
    if (!side.over)
        return false;
    *x = waylandPixelAt(side.x, scale);
    *y = waylandPixelAt(side.y, scale);
    return true;
}
