// The pixel memory on Windows (pixel_memory.h): address space reserved with
// VirtualAlloc, committed before it is written, decommitted when given back.
// Built on Windows alone.
#include "basin_explorer/platform/surface/pixel_memory.h"

#include <windows.h>

void* reserveAddressSpace(std::size_t bytes)
{
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_READWRITE);
}

void releaseAddressSpace(void* base, std::size_t)
{
    VirtualFree(base, 0, MEM_RELEASE);
}

bool commitPages(void* base, std::size_t bytes)
{
    return VirtualAlloc(base, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void decommitPages(void* from, std::size_t bytes)
{
    VirtualFree(from, bytes, MEM_DECOMMIT);
}
