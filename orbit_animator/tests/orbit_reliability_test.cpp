// orbit_animator over a long run and under memcheck: the real program in a
// real window on a private Xvfb, watched from outside. Its resident size is
// read from /proc while the preloaded swap counter reports how many frames it
// has shown; a start-run-close under valgrind is held to having no invalid
// access and no leak of its own. Slow (minutes), so label "slow", never "unit".
// GoogleTest first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "tools/testing/memcheck.h"
#include "tools/testing/x_session_test.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const ProgramPath = ORBIT_ANIMATOR_PATH;
const char* const SwapCounterPath = SWAP_COUNTER_PATH;
constexpr int Side = 500;

class OrbitReliabilityTest : public XSessionTest {
protected:
    void TearDown() override
    {
        XSessionTest::TearDown();
        for (const std::string& path : scratch)
            std::remove(path.c_str());
    }

    std::string scratchFile(const char* stem)
    {
        std::string path = std::string("/tmp/") + stem + "_XXXXXX";
        const int fd = mkstemp(&path[0]);
        if (fd >= 0)
            close(fd);
        scratch.push_back(path);
        return path;
    }

    std::vector<std::string> scratch;
};

struct Picture {
    long white = -1; // -1: the window could not be read
    unsigned long hash = 0;
};

// The window's white pixels: how many, and a hash of where they are.
Picture grabPicture(Display* display, Window window)
{
    Picture picture;
    XImage* image = XGetImage(display, window, 0, 0, Side, Side, AllPlanes, ZPixmap);
    if (image == nullptr)
        return picture;
    picture.white = 0;
    picture.hash = 14695981039346656037ul;
    for (int row = 0; row < Side; ++row)
        for (int column = 0; column < Side; ++column)
            if ((XGetPixel(image, column, row) & 0xFFFFFF) == 0xFFFFFF) {
                ++picture.white;
                picture.hash = (picture.hash ^ unsigned(row * Side + column)) * 1099511628211ul;
            }
    XDestroyImage(image);
    return picture;
}

// The lowest resident size sampled at frames in [from, to), or -1.
long floorKb(const std::map<long, long>& residentKb, long from, long to)
{
    long lowest = -1;
    for (const auto& sample : residentKb)
        if (sample.first >= from && sample.first < to && (lowest < 0 || sample.second < lowest))
            lowest = sample.second;
    return lowest;
}

// 5,000 frames take about 90 s at the usual 55-60 frames per second. The
// first 2,500 are warm-up: llvmpipe compiles its shaders, its threads touch
// their stacks and caches, and its buffers grow to what the busiest frames of
// the kick sweep need; the sweep repeats every 681 frames, and a rise of some
// 4 MB was seen as late as the end of the second sweep, and with 15 cores
// (as many llvmpipe threads) one of 3 MB early in the third. After that the
// resident size wobbles by what the allocators keep in hand, and Mesa now and
// then holds a few MB for a frame or two, often enough that even the median
// of ten samples may sit on such a spike. Those only ever add to the level
// the program runs at; a leak raises the level itself. So the lowest sample
// of the last 1,000 frames may not exceed the lowest of the 1,000 after
// warm-up by more than the tolerance, which a leak of about 700 bytes per
// frame would already pass.
TEST_F(OrbitReliabilityTest, ResidentSizeStaysFlatOver5000Frames)
{
    constexpr long Frames = 5000;
    constexpr long WarmUp = 2500;
    constexpr long Span = 1000;
    constexpr long SampleEvery = 100;
    constexpr long ToleranceKb = 1024;

    const std::string sharedPath = scratchFile("orbit_frames");
    const int fd = open(sharedPath.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, sizeof(long)), 0);
    void* page = mmap(nullptr, sizeof(long), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(page, MAP_FAILED);
    const long* shown = static_cast<const long*>(page);

    program = startProgram(ProgramPath, {},
                           {"DISPLAY=" + session.display, "LD_PRELOAD=" + std::string(SwapCounterPath),
                            "SWAP_COUNT_SHARED=" + sharedPath},
                           false);
    const Window window = waitForWindow(session.connection, "Veltrane", nullptr, 30);
    ASSERT_NE(window, 0u) << "no viewable window titled Veltrane";

    // Sampled from outside at every SampleEvery frames; the frame count is
    // the one seen when the sample is taken, a frame or two past the mark.
    std::map<long, long> residentKb;
    struct timespec began;
    clock_gettime(CLOCK_MONOTONIC, &began);
    long next = SampleEvery;
    long frames = 0;
    while (next <= Frames && secondsSince(began) < 600) {
        frames = __atomic_load_n(shown, __ATOMIC_ACQUIRE);
        if (frames >= next) {
            residentKb[frames] = statusKilobytes(program.pid, "VmRSS");
            next += SampleEvery;
        } else {
            sleepFor(0.005);
        }
    }
    const double seconds = secondsSince(began);
    const long peakKb = statusKilobytes(program.pid, "VmHWM");
    munmap(page, sizeof(long));

    sendDeleteWindow(session.connection, window);
    int status = 0;
    ASSERT_TRUE(waitForExit(program, 20, status)) << "still running after the window was closed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GE(frames, Frames) << "only " << frames << " frames in " << seconds << " s";

    std::printf("VmRSS in kB, sampled every %ld frames:", SampleEvery);
    int column = 0;
    for (const auto& sample : residentKb) {
        if (column++ % 10 == 0)
            std::printf("\n%6ld:", sample.first);
        std::printf(" %ld", sample.second);
        ASSERT_GT(sample.second, 0) << "no VmRSS at frame " << sample.first;
    }
    const long earlyKb = floorKb(residentKb, WarmUp, WarmUp + Span);
    const long lateKb = floorKb(residentKb, Frames - Span + 1, Frames + SampleEvery);
    std::printf("\n%ld frames in %.1f s; lowest VmRSS %ld kB after warm-up, %ld kB at the end; "
                "VmHWM %ld kB\n",
                frames, seconds, earlyKb, lateKb, peakKb);
    ASSERT_GT(earlyKb, 0);
    ASSERT_GT(lateKb, 0);
    EXPECT_LE(lateKb - earlyKb, ToleranceKb) << "the resident size grows with the frames";
}

// One start-run-close under memcheck. What counts against the program: an
// invalid access or use of an uninitialised value made in its own code, and
// a definitely lost block that its own code allocated (the program
// allocates nothing, so any such block is a fault). Mesa, X and
// freeglut keep blocks until exit and show errors of their own inside
// llvmpipe's threads and the dynamic loader; those are listed, not counted.
TEST_F(OrbitReliabilityTest, StartRunCloseUnderMemcheckHasNoFaultOfItsOwn)
{
    const std::string report = scratchFile("orbit_memcheck");
    const std::vector<std::string> command = memcheckCommand(report, ProgramPath);
    ASSERT_FALSE(command.empty()) << "valgrind is not on PATH";
    program = startProgram(command[0], std::vector<std::string>(command.begin() + 1, command.end()),
                           displayEnvironment(session.display), false);
    const Window window = waitForWindow(session.connection, "Veltrane", nullptr, 180);
    ASSERT_NE(window, 0u) << "no viewable window under valgrind";

    // Run until a frame is shown and then another: both callbacks have run,
    // each more than once.
    struct timespec began;
    clock_gettime(CLOCK_MONOTONIC, &began);
    Picture first;
    while ((first = grabPicture(session.connection, window)).white < 1000 &&
           secondsSince(began) < 300)
        sleepFor(0.2);
    ASSERT_GE(first.white, 1000) << "no frame shown under valgrind";
    Picture later;
    while ((later = grabPicture(session.connection, window)).hash == first.hash &&
           secondsSince(began) < 300)
        sleepFor(0.2);
    EXPECT_NE(later.hash, first.hash) << "the picture did not change under valgrind";

    sendDeleteWindow(session.connection, window);
    int status = 0;
    ASSERT_TRUE(waitForExit(program, 300, status)) << "still running after the window was closed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::vector<MemcheckError> errors;
    std::string reason;
    ASSERT_TRUE(readMemcheckReport(report, errors, reason)) << reason;
    std::string others;
    for (const MemcheckError& error : programsOwnErrors(errors, ProgramPath, others))
        ADD_FAILURE() << "the program's own: " << describeError(error);
    std::printf("%zu errors in the report\n%s", errors.size(), others.c_str());
}

} // namespace
