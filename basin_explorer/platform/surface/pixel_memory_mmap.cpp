// The pixel memory on mmap (pixel_memory.h): anonymous private mappings
// that reserve no swap, on 2 MiB pages where the kernel gives them. Pages
// come into memory as they are first written, so a commit asks nothing of
// the system. Built everywhere but on Windows.
#include "basin_explorer/platform/surface/pixel_memory.h"

#include <sys/mman.h>

void* reserveAddressSpace(std::size_t bytes)
{
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    madvise(mapped, bytes, MADV_HUGEPAGE);
    return mapped;
}

void releaseAddressSpace(void* base, std::size_t bytes)
{
    munmap(base, bytes);
}

bool commitPages(void*, std::size_t)
{
    return true;
}

void decommitPages(void* from, std::size_t bytes)
{
    madvise(from, bytes, MADV_DONTNEED);
}
