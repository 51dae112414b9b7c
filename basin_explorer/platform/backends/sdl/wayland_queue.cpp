// The event queues of the SDL backend's Wayland units (see wayland_queue.h).
#include "basin_explorer/platform/backends/sdl/wayland_queue.h"

#include <poll.h>
#include <wayland-client.h>

bool waylandQueueOpen(WaylandQueue& queue, wl_display* display,
                      const wl_registry_listener* listener)
{
    queue = {};
    queue.display = display;
    queue.queue = wl_display_create_queue(display);
    queue.wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!queue.queue || !queue.wrapper) {
        waylandQueueClose(queue);
        return false;
    }
    // What is made through the wrapper starts on its queue. A registry made from the display
    // itself and moved afterwards could have its first events dispatched by SDL in between.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(queue.wrapper), queue.queue);
    queue.registry = wl_display_get_registry(queue.wrapper);
    wl_registry_add_listener(queue.registry, listener, nullptr);
    return true;
}

// Each member is checked by itself, so a half-opened queue closes too; the proxies go before the
// queue they are attached to.
void waylandQueueClose(WaylandQueue& queue)
{
    if (queue.registry)
        wl_registry_destroy(queue.registry);
    if (queue.wrapper)
        wl_proxy_wrapper_destroy(queue.wrapper);
    if (queue.display)
        wl_display_flush(queue.display);
    if (queue.queue)
        wl_event_queue_destroy(queue.queue);
    queue = {};
}

bool waylandQueueRead(WaylandQueue& queue, int milliseconds, bool (*beforeWait)())
{
    // A read can be prepared only while this queue is empty, so events already on it are
    // dispatched first.
    while (wl_display_prepare_read_queue(queue.display, queue.queue) != 0)
        if (wl_display_dispatch_queue_pending(queue.display, queue.queue) < 0)
            return false;
    if (beforeWait && !beforeWait()) {
        wl_display_cancel_read(queue.display);
        return false;
    }
    pollfd ready = {wl_display_get_fd(queue.display), POLLIN, 0};
    if (poll(&ready, 1, milliseconds) > 0) {
        if (wl_display_read_events(queue.display) < 0)
            return false;
    } else {
        // A timeout or an interrupted poll reads nothing, but the prepared read must still be
        // given up: another thread's read would wait for it.
        wl_display_cancel_read(queue.display);
    }
    return wl_display_dispatch_queue_pending(queue.display, queue.queue) >= 0;
}
