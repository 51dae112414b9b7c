// The fast render pass against the plain one, call for call: this test
// links the pass against a recording device context of its own (GetDC,
// GetClientRect, SetPixel, ReleaseDC), so it sees every SetPixel in order
// and which thread made it. Each case's expected calls come from a plain
// loop here over iterateNewton and colourForCount, sample by sample. The
// passes on the workers are also run disturbed as a loaded machine can
// disturb them, but on purpose and every time: a write of the calling
// thread that sleeps, a worker that stalls on its column, and every thread
// of the process on one core.
#include "basin_explorer/render.h"

#include "basin_explorer/view.h"
#include "basin_explorer/worker_pool.h"
#include "poll_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <limits>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct PixelCall {
    int x;
    int y;
    COLORREF colour;
    bool operator==(const PixelCall& other) const
    {
        return x == other.x && y == other.y && colour == other.colour;
    }
};

struct Recorder {
    int clientWidth;
    int clientHeight;
    pthread_t passThread;
    std::vector<PixelCall> calls;
    int getDC;
    int releaseDC;
    long callsAfterRelease;
    long callsFromOtherThreads;
};

Recorder recorder;

// What the workers and the recorder do to disturb a pass; all off between
// the tests that use them.
struct Disturbance {
    // The first write of this column waits until the workers have taken
    // every column they can (none taken for a while), or -1.
    int sleepingColumn;
    bool slept;
    // The first column a worker takes waits for `released`, and the first
    // write waits until a worker waits there.
    std::atomic<bool> stallAWorker;
    std::atomic<int> workerColumnsTaken;
    std::atomic<int> stalledColumn; // -1 until a worker stalls
    std::atomic<bool> released;
    std::atomic<bool> stallGaveUp; // released by no one within the deadline
    // Non-zero: the stalled worker is released at the first write of the
    // column this many after its own, and given the time to write its late
    // counts; zero: only once the pass has returned.
    int releasedAfter;
};

Disturbance disturbance;

void workerTookColumn(int column)
{
    disturbance.workerColumnsTaken.fetch_add(1);
    int none = -1;
    if (disturbance.stallAWorker && disturbance.stalledColumn.compare_exchange_strong(none, column))
        disturbance.stallGaveUp = !pollUntil([] { return disturbance.released.load(); });
}

// Returns once no worker has taken a column for 5 ms: the workers are as
// far ahead as the pass lets them be.
void waitForTheWorkersToStop()
{
    int taken = disturbance.workerColumnsTaken.load();
    auto since = std::chrono::steady_clock::now();
    pollUntil([&] {
        const auto now = std::chrono::steady_clock::now();
        const int nowTaken = disturbance.workerColumnsTaken.load();
        if (nowTaken != taken) {
            taken = nowTaken;
            since = now;
        }
        return now - since > std::chrono::milliseconds(5);
    });
}

void disturbWrite(int x)
{
    if (disturbance.stallAWorker && recorder.calls.empty())
        pollUntil([] { return disturbance.stalledColumn.load() >= 0; });
    if (disturbance.releasedAfter > 0 && !disturbance.released &&
        x == disturbance.stalledColumn.load() + disturbance.releasedAfter) {
        disturbance.released = true;
        // Many times what the worker needs to wake and fill its slot.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (x == disturbance.sleepingColumn && !disturbance.slept) {
        disturbance.slept = true;
        waitForTheWorkersToStop();
    }
}

HWND recordingWindow()
{
    return reinterpret_cast<HWND>(&recorder);
}

HDC recordingContext()
{
    return reinterpret_cast<HDC>(&recorder.calls);
}

} // namespace

HDC GetDC(HWND window)
{
    ++recorder.getDC;
    return window == recordingWindow() ? recordingContext() : nullptr;
}

int ReleaseDC(HWND, HDC)
{
    ++recorder.releaseDC;
    return 1;
}

BOOL GetClientRect(HWND, LPRECT rect)
{
    *rect = {0, 0, recorder.clientWidth, recorder.clientHeight};
    return TRUE;
}

COLORREF SetPixel(HDC context, int x, int y, COLORREF colour)
{
    if (context != recordingContext() || recorder.releaseDC > 0)
        ++recorder.callsAfterRelease;
    if (!pthread_equal(pthread_self(), recorder.passThread))
        ++recorder.callsFromOtherThreads;
    disturbWrite(x);
    recorder.calls.push_back({x, y, colour});
    return colour;
}

namespace {

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// What the pass must write: every settled sample of the (width + 1) x
// (height + 1) grid, column by column, each column top to bottom.
std::vector<PixelCall> expectedCalls(ViewState view, int width, int height)
{
    std::vector<PixelCall> calls;
    const FrameMapping mapping = mapFrame(view, width, height);
    for (int i = 0; i <= width; ++i)
        for (int j = 0; j <= height; ++j) {
            const int count = iterateNewton(startPointAt(mapping, i, j));
            if (count <= NewtonStepLimit)
                calls.push_back({i, j, colourForCount(count)});
        }
    return calls;
}

void recordPass(ViewState view, int width, int height, bool fastest, NewtonIsa isa, bool onWorkers)
{
    recorder.clientWidth = width;
    recorder.clientHeight = height;
    recorder.passThread = pthread_self();
    recorder.calls.clear();
    recorder.getDC = 0;
    recorder.releaseDC = 0;
    recorder.callsAfterRelease = 0;
    recorder.callsFromOtherThreads = 0;
    currentView = view;
    if (fastest)
        renderView(recordingWindow());
    else
        renderViewUsing(recordingWindow(), isa, onWorkers);
    EXPECT_EQ(recorder.getDC, 1);
    EXPECT_EQ(recorder.releaseDC, 1);
    EXPECT_EQ(recorder.callsAfterRelease, 0);
    EXPECT_EQ(recorder.callsFromOtherThreads, 0);
}

struct Pass {
    const char* name;
    bool fastest; // renderView itself
    NewtonIsa isa;
    bool onWorkers;
};

const Pass passes[] = {
    {"renderView", true, NewtonIsaPlain, false},
    {"plain, one thread", false, NewtonIsaPlain, false},
    {"plain kernel on the workers", false, NewtonIsaPlain, true},
    {"SSE2, one thread", false, NewtonIsaSse2, false},
    {"SSE2 on the workers", false, NewtonIsaSse2, true},
    {"AVX2, one thread", false, NewtonIsaAvx2, false},
    {"AVX2 on the workers", false, NewtonIsaAvx2, true},
    {"NEON, one thread", false, NewtonIsaNeon, false},
    {"NEON on the workers", false, NewtonIsaNeon, true},
};

// The recorded calls against the expected ones, reporting the first that
// differs.
void expectRecorded(const std::vector<PixelCall>& expected)
{
    ASSERT_EQ(recorder.calls.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        ASSERT_EQ(recorder.calls[k], expected[k])
            << "call " << k << ": (" << recorder.calls[k].x << ", " << recorder.calls[k].y << ") "
            << recorder.calls[k].colour << ", expected (" << expected[k].x << ", "
            << expected[k].y << ") " << expected[k].colour;
}

void expectEveryPassWrites(ViewState view, int width, int height)
{
    const std::vector<PixelCall> expected = expectedCalls(view, width, height);
    for (const Pass& pass : passes) {
        if (!newtonIsaSupported(pass.isa))
            continue;
        SCOPED_TRACE(pass.name);
        recordPass(view, width, height, pass.fastest, pass.isa, pass.onWorkers);
        expectRecorded(expected);
    }
}

struct Case {
    const char* name;
    ViewState view;
    int width;
    int height;
};

TEST(FastPass, WritesWhatThePlainPassWritesInItsOrder)
{
    const ViewState initial = InitialView;
    const Case cases[] = {
        {"initial view, 1920 x 1080", initial, 1920, 1080},
        {"initial view, 640 x 480", initial, 640, 480},
        {"initial view, 293 x 275", initial, 293, 275},
        {"initial view, 2 x 2", initial, 2, 2},
        {"initial view, 1 x 1", initial, 1, 1},
        {"one column", initial, 1, 300},
        {"one row", initial, 300, 1},
        {"0 x 0: one NaN sample", initial, 0, 0},
        {"zero width", initial, 0, 40},
        {"zero height", initial, 40, 0},
        {"negative width: no samples", initial, -1, 40},
        {"half-width 1e-6 on the basins' boundary", {-0.4f, 0.3f, 1e-6f}, 320, 200},
        {"half-width 1e-30 beside 0", {0.0f, 0.0f, 1e-30f}, 64, 48},
        {"half-width 1e-30 away from 0", {0.3f, -0.2f, 1e-30f}, 64, 48},
        {"half-width 1e30", {0.0f, 0.0f, 1e30f}, 200, 150},
        {"NaN centre", {NaN, 0.0f, 1.0f}, 50, 40},
        {"NaN half-width", {0.0f, 0.0f, NaN}, 50, 40},
        {"infinite centre", {0.0f, -Inf, 1.0f}, 50, 40},
        {"infinite half-width", {0.0f, 0.0f, Inf}, 50, 40},
        {"wider than the stored counts", {0.0f, 0.0f, 1.0f}, MaxPassWidth + 1, 1},
        {"taller than the stored counts", {0.0f, 0.0f, 1.0f}, 2, MaxPassHeight + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectEveryPassWrites(c.view, c.width, c.height);
    }
}

TEST(FastPass, PassesBackToBackEachSeeTheirOwnView)
{
    // Views that alternate, so stale counts or a stale mapping would show.
    const ViewState views[] = {{0.0f, 0.0f, 1.0f}, {0.6f, -0.3f, 0.01f}, {-1.0f, 1.0f, 3.0f}};
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const ViewState view = views[round % 3];
        const int width = 97 + round % 5;
        const int height = 61 + round % 7;
        recordPass(view, width, height, true, NewtonIsaPlain, false);
        ASSERT_EQ(recorder.calls, expectedCalls(view, width, height));
    }
}

// ---- Disturbed passes -------------------------------------------------------

bool usesWorkers(const Pass& pass)
{
    return (pass.fastest || pass.onWorkers) && newtonIsaSupported(pass.isa);
}

void resetDisturbance()
{
    disturbance.sleepingColumn = -1;
    disturbance.slept = false;
    disturbance.stallAWorker = false;
    disturbance.workerColumnsTaken = 0;
    disturbance.stalledColumn = -1;
    disturbance.released = false;
    disturbance.stallGaveUp = false;
    disturbance.releasedAfter = 0;
}

// The colours column x writes after its first write, top to bottom.
std::vector<COLORREF> coloursAfterTheFirst(const std::vector<PixelCall>& calls, int x)
{
    std::vector<COLORREF> colours;
    bool first = true;
    for (const PixelCall& call : calls)
        if (call.x == x) {
            if (!first)
                colours.push_back(call.colour);
            first = false;
        }
    return colours;
}

// A client area wider than MaxPassWidth + 1 columns and a few rows high:
// its column slots form a ring of MaxPassWidth + 1, and the last columns
// share the slots of the first.
constexpr int RingWidth = MaxPassWidth + 20;
constexpr int RingHeight = 3;
constexpr int RingSlots = MaxPassWidth + 1;

// The calling thread's first write of one column waits until the workers
// have gone as far ahead as they can, while it reads that column's counts
// from their slot. On the ring, the column a ring later shares the slot and
// must not be computed into it before the sleeping column is written.
TEST(DisturbedPass, AWriteThatSleepsWhileTheWorkersRunAhead)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int sleepingColumn;
        int sharesItsSlot; // the column a ring later, or -1
    };
    const Case cases[] = {
        {"a ring: column 10 shares its slot with the column a ring later", RingWidth, RingHeight, 10,
         10 + RingSlots},
        {"no ring: the workers compute every other column meanwhile", 320, 200, 40, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PixelCall> expected = expectedCalls(InitialView, c.width, c.height);
        if (c.sharesItsSlot >= 0) {
            ASSERT_NE(coloursAfterTheFirst(expected, c.sleepingColumn),
                      coloursAfterTheFirst(expected, c.sharesItsSlot))
                << "the two columns must differ where a shared slot would show";
        }
        for (const Pass& pass : passes) {
            if (!usesWorkers(pass))
                continue;
            SCOPED_TRACE(pass.name);
            resetDisturbance();
            disturbance.sleepingColumn = c.sleepingColumn;
            setWorkerColumnHook(workerTookColumn);
            recordPass(InitialView, c.width, c.height, pass.fastest, pass.isa, pass.onWorkers);
            setWorkerColumnHook(nullptr);
            EXPECT_TRUE(disturbance.slept);
            expectRecorded(expected);
        }
    }
    resetDisturbance();
}

// A worker stalls on the first column it takes, as a worker whose core
// another process takes does: the pass computes that column itself rather
// than wait, and writes what the plain pass writes. On the ring the worker
// wakes while the pass writes the column that shares its slot, and its late
// counts must land where nothing reads them.
TEST(DisturbedPass, AWorkerThatStallsOnItsColumnDoesNotHoldThePass)
{
    if (workerCount() == 0)
        GTEST_SKIP() << "a single core: the pass has no workers";
    struct Case {
        const char* name;
        int width;
        int height;
        int releasedAfter; // see Disturbance
    };
    const Case cases[] = {
        {"640 x 480, released once the pass has returned", 640, 480, 0},
        {"a ring, released at the column that shares the stalled one's slot", RingWidth,
         RingHeight, RingSlots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PixelCall> expected = expectedCalls(InitialView, c.width, c.height);
        for (const Pass& pass : passes) {
            if (!usesWorkers(pass))
                continue;
            SCOPED_TRACE(pass.name);
            resetDisturbance();
            disturbance.stallAWorker = true;
            disturbance.releasedAfter = c.releasedAfter;
            setWorkerColumnHook(workerTookColumn);
            recordPass(InitialView, c.width, c.height, pass.fastest, pass.isa, pass.onWorkers);
            const int stalled = disturbance.stalledColumn.load();
            const bool waitedFor = disturbance.stallGaveUp.load();
            disturbance.released = true;
            waitForWorkers();
            setWorkerColumnHook(nullptr);
            ASSERT_GE(stalled, 0) << "no worker took a column";
            ASSERT_FALSE(waitedFor) << "the pass waited for the worker stalled on column "
                                    << stalled;
            if (c.releasedAfter > 0) {
                // The fixture's own check: late counts read in the wrong
                // place must show.
                ASSERT_LT(stalled + c.releasedAfter, c.width + 1);
                ASSERT_NE(coloursAfterTheFirst(expected, stalled),
                          coloursAfterTheFirst(expected, stalled + c.releasedAfter));
            }
            expectRecorded(expected);
        }
    }
    resetDisturbance();
}

// The threads of this process, by their kernel thread ids.
std::vector<pid_t> processThreads()
{
    std::vector<pid_t> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return threads;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            threads.push_back(pid_t(std::atoi(entry->d_name)));
    closedir(tasks);
    return threads;
}

// Every thread of the process, the pool's workers made for every core
// included, moved to one core, as a container's or taskset's narrowing
// after start-up does: a worker runs only when the scheduler takes that
// core from the calling thread, often in the middle of a column, which the
// pass then finds taken and not done.
TEST(DisturbedPass, EveryThreadOfTheProcessOnOneCore)
{
    workerCount(); // the pool first, with its workers for every core
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int core = 0;
    while (!CPU_ISSET(core, &allowed))
        ++core;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    struct Moved {
        pid_t thread;
        cpu_set_t before;
    };
    std::vector<Moved> moved;
    for (pid_t thread : processThreads()) {
        Moved m = {thread, {}};
        if (sched_getaffinity(thread, sizeof m.before, &m.before) == 0 &&
            sched_setaffinity(thread, sizeof one, &one) == 0)
            moved.push_back(m);
    }
    EXPECT_EQ(moved.size(), std::size_t(workerCount() + 1));

    const Case cases[] = {
        {"initial view, 640 x 480", InitialView, 640, 480},
        {"initial view, 293 x 275", InitialView, 293, 275},
        {"half-width 1e-6 on the basins' boundary", {-0.4f, 0.3f, 1e-6f}, 320, 200},
        {"a ring of column slots", InitialView, RingWidth, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectEveryPassWrites(c.view, c.width, c.height);
    }

    for (const Moved& m : moved)
        sched_setaffinity(m.thread, sizeof m.before, &m.before);
}

} // namespace
