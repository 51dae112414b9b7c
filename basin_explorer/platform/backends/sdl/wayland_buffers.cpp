// The memory files under the Wayland presents' buffers (see
// wayland_buffers.h): memfd_create, ftruncate and mmap on this side,
// wl_shm_pool on the compositor's. Sizes go up in steps, so that a window
// dragged larger does not grow its pools at every step of the drag; a pool
// never shrinks (wl_shm_pool_resize only grows), so memory goes back to the
// system only by releasing the file whole.
// Not implemented: files of 2 GiB or more (a wl_shm pool's size is a 32-bit
// number).
#include "basin_explorer/platform/backends/sdl/wayland_buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <climits>

namespace {

// Memory is mapped in steps of this size.
constexpr std::size_t MemoryStep = std::size_t(2) << 20;

std::size_t roundedUp(std::size_t size)
{
    return (size + MemoryStep - 1) / MemoryStep * MemoryStep;
}

} // namespace

bool waylandReserve(WaylandMemory& memory, wl_shm* sharedMemory, std::size_t size, bool mapped)
{
    size = roundedUp(size);
    if (memory.pool && size <= memory.size)
        return true;
    if (size > std::size_t(INT32_MAX))
        return false;
    if (!memory.pool) {
        memory.fd = memfd_create("basin_explorer-pixels", MFD_CLOEXEC);
        if (memory.fd < 0)
            return false;
    }
    // A file without a pool yet is closed again where it cannot be had.
    const auto fail = [&memory]() {
        if (!memory.pool)
            close(memory.fd);
        return false;
    };
    if (ftruncate(memory.fd, off_t(size)) != 0)
        return fail();
    if (mapped) {
        void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memory.fd, 0);
        if (bytes == MAP_FAILED)
            return fail();
        if (memory.bytes)
            munmap(memory.bytes, memory.size);
        memory.bytes = static_cast<char*>(bytes);
    }
    if (memory.pool)
        wl_shm_pool_resize(memory.pool, int32_t(size));
    else
        memory.pool = wl_shm_create_pool(sharedMemory, memory.fd, int32_t(size));
    memory.size = size;
    return true;
}

void waylandRelease(WaylandMemory& memory)
{
    if (memory.pool)
        wl_shm_pool_destroy(memory.pool);
    if (memory.bytes)
        munmap(memory.bytes, memory.size);
    if (memory.pool)
        close(memory.fd);
    memory = {};
}

wl_buffer* waylandBufferOver(WaylandMemory& memory, int width, int height)
{
    return wl_shm_pool_create_buffer(memory.pool, 0, width, height, width * 4,
                                     WL_SHM_FORMAT_XRGB8888);
}

std::size_t waylandBytesFor(int width, int height)
{
    return std::size_t(width) * 4 * std::size_t(height);
}

std::size_t waylandReservedFor(int width, int height)
{
    return roundedUp(waylandBytesFor(width, height));
}
