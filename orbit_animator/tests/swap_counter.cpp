// LD_PRELOAD wrapper around glutSwapBuffers for the frame-rate benchmark and
// the long-run tests: counts the frames a GLUT program shows (on Wayland,
// where orbit_animator's own GLUT swaps through SDL, around
// SDL_GL_SwapWindow). When the process exits it writes the count and the
// seconds between its first and last swap to the file that SWAP_COUNT_LOG
// names; while it runs it keeps the count in the first bytes of the file that SWAP_COUNT_SHARED names, mapped
// shared, so a watcher can read it at any moment. The program itself stays
// as it is; this only watches it, and allocates nothing on its heap.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct {
    void (*realSwap)();
    void (*realSdlSwap)(void*);
    long frames;
    struct timespec first;
    struct timespec last;
    long* shared; // the watcher's view of `frames`, or null
} counter;

__attribute__((destructor)) void writeCount()
{
    const char* path = std::getenv("SWAP_COUNT_LOG");
    if (path == nullptr || counter.frames == 0)
        return;
    FILE* log = std::fopen(path, "w");
    if (log == nullptr)
        return;
    const double seconds = double(counter.last.tv_sec - counter.first.tv_sec) +
                           double(counter.last.tv_nsec - counter.first.tv_nsec) * 1e-9;
    std::fprintf(log, "%ld %.9f\n", counter.frames, seconds);
    std::fclose(log);
}

long* mapSharedCount()
{
    const char* path = std::getenv("SWAP_COUNT_SHARED");
    if (path == nullptr)
        return nullptr;
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* page = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return page == MAP_FAILED ? nullptr : static_cast<long*>(page);
}

void countSwap()
{
    clock_gettime(CLOCK_MONOTONIC, &counter.last);
    if (counter.frames++ == 0)
        counter.first = counter.last;
    if (counter.shared != nullptr)
        __atomic_store_n(counter.shared, counter.frames, __ATOMIC_RELEASE);
}

} // namespace

extern "C" void glutSwapBuffers()
{
    if (counter.realSwap == nullptr) {
        counter.realSwap = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
        counter.shared = mapSharedCount();
    }
    counter.realSwap();
    countSwap();
}

// SDL_Window is opaque here: the pointer is passed on as it came.
extern "C" void SDL_GL_SwapWindow(void* window)
{
    if (counter.realSdlSwap == nullptr) {
        counter.realSdlSwap = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
        counter.shared = mapSharedCount();
    }
    counter.realSdlSwap(window);
    countSwap();
}
