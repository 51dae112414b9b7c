// An event queue of one unit's own on SDL's Wayland connection, with the
// registry of globals on it: reading it runs only that unit's handlers, and
// SDL's pumping never runs them. The presents (wayland_present) and the
// pointer's place (wayland_pointer) each keep one. Holds no state of its
// own; knows no SDL and no layer.
#pragma once

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_registry_listener;

struct WaylandQueue {
    wl_display* display;
    wl_event_queue* queue;
    wl_display* wrapper; // the display, on this queue
    wl_registry* registry;
};

// The queue on `display` and a registry on it whose globals go to
// `listener`; false, with nothing kept, when the connection makes no queue.
bool waylandQueueOpen(WaylandQueue& queue, wl_display* display,
                      const wl_registry_listener* listener);
// The registry and the queue go, after what was asked on it is sent.
void waylandQueueClose(WaylandQueue& queue);
// Runs the handlers of what has been read from the connection, then, once
// `beforeWait` (when given) has said the connection still works, reads what
// comes within `milliseconds` and runs its handlers too. False when the
// connection has failed.
bool waylandQueueRead(WaylandQueue& queue, int milliseconds, bool (*beforeWait)());
