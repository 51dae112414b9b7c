// The shared memory that Wayland buffers are made over: a memory file
// (memfd), mapped here where this side writes it, and the compositor's
// wl_shm_pool over it, grown in steps and given back whole. Holds no state
// of its own: the presents (wayland_present) keep each file, decide which one a
// buffer uses and when it goes. Knows no SDL and no layer.
#pragma once

#include <cstddef>

struct wl_buffer;
struct wl_shm;
struct wl_shm_pool;

// A memory file, mapped here where this side writes it (else `bytes` is
// null), and the compositor's pool over it. All zero while it holds none.
struct WaylandMemory {
    int fd;
    char* bytes;
    std::size_t size;
    wl_shm_pool* pool;
};

// At least `size` bytes in `memory` (mapped here when `mapped`), keeping
// what it holds, its pool made from `sharedMemory` where it has none yet;
// false when the system has none.
bool waylandReserve(WaylandMemory& memory, wl_shm* sharedMemory, std::size_t size, bool mapped);
// The file, its mapping and its pool go; `memory` holds none again.
void waylandRelease(WaylandMemory& memory);
// A wl_buffer of width x height XRGB8888 pixels over the start of `memory`.
wl_buffer* waylandBufferOver(WaylandMemory& memory, int width, int height);
// The bytes of width x height pixels, and what waylandReserve keeps for them.
std::size_t waylandBytesFor(int width, int height);
std::size_t waylandReservedFor(int width, int height);
