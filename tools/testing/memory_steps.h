// A program's memory as a test grows its window through large sizes and
// shrinks it again, read from /proc (VmHWM: the peak so far; VmRSS: now): at
// each size printed and checked against the limits the test gives, and at
// the sizes marked idle after a wait of up to five seconds without input for
// VmRSS to come down, with the processor time that wait took. Test support
// with GoogleTest's checks; it knows no window system: the test's own
// functions resize the window and check its picture.
#pragma once

#include <sys/types.h>

#include <functional>

struct MemoryStep {
    int width;
    int height;
    bool idle; // waits after the picture, for the memory to go back
};

// Up to beyond 8K UHD and down again, twice shrunk and left idle; the
// largest fits a screen of 8192 x 4608.
inline constexpr MemoryStep MemorySteps[] = {
    {1920, 1080, false}, {3840, 2160, false}, {8000, 4400, false},
    {7680, 4320, false}, {8000, 4400, false}, {1920, 1080, true},
    {8000, 4400, false}, {300, 300, true},
};

// The program's pixels and the copy the display keeps of them (the X
// server's shared image, Wine's window surface): four bytes a pixel each.
constexpr long framesBytes(int width, int height)
{
    return 2 * 4L * width * height;
}

// What the memory may be, from startKb (VmRSS before the first step): VmHWM
// at most peakStarts * startKb plus, in kB, the largest frames so far and
// slackBytes; after an idle step VmRSS at most idleStarts * startKb plus, in
// kB, idleBaseBytes and the frames of the size it has now, and the wait at
// most idleCpuSeconds of processor time.
struct MemoryLimits {
    long peakStarts;
    long slackBytes;
    long idleStarts;
    long idleBaseBytes;
    double idleCpuSeconds;
};

struct AreaSize {
    int width;
    int height;
};

// Runs the program `pid` through MemorySteps: `resize` brings its window to
// a step's size and returns once the picture there is drawn, with the client
// area's size, which must be the step's (a fatal failure, and no more steps,
// when it is not); `afterIdle` checks the picture once the memory went back.
void expectMemoryThroughSteps(pid_t pid, const MemoryLimits& limits,
                              const std::function<AreaSize(const MemoryStep&)>& resize,
                              const std::function<void(const MemoryStep&)>& afterIdle);
