// Bench-only LD_PRELOAD wrapper around glutSwapBuffers: counts the frames a
// GLUT program shows and, when the process exits, writes the count and the
// seconds between its first and last swap to the file that SWAP_COUNT_LOG
// names. The program itself stays as it is; this only watches it.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct {
    void (*realSwap)();
    long frames;
    struct timespec first;
    struct timespec last;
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

} // namespace

extern "C" void glutSwapBuffers()
{
    if (counter.realSwap == nullptr)
        counter.realSwap = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
    counter.realSwap();
    clock_gettime(CLOCK_MONOTONIC, &counter.last);
    if (counter.frames++ == 0)
        counter.first = counter.last;
}
