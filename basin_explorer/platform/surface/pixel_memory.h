// The pixel memory's calls to the system: address space reserved and given
// back whole, pages made ready to write and given back. One file per system
// implements them, chosen by the build: pixel_memory_mmap.cpp (mmap and
// madvise) and pixel_memory_win32.cpp (VirtualAlloc and VirtualFree). No
// layout, no state: the strip image keeps both.
#pragma once

#include <cstddef>

// `bytes` of address space, none of it in memory yet; null when the system
// grants none.
void* reserveAddressSpace(std::size_t bytes);
// All of a reservation, `bytes` long, back to the system.
void releaseAddressSpace(void* base, std::size_t bytes);
// The first `bytes` of a reservation ready to be written; false when the
// system has no memory for them.
bool commitPages(void* base, std::size_t bytes);
// `bytes` from `from` back to the system; the address space stays, its
// pages read as zero (mmap) or must be committed again (Windows) before the
// next write.
void decommitPages(void* from, std::size_t bytes);
