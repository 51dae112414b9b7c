// The cost of one frame of orbit_animator: the orbit field alone, with a sink
// that drops the points and with one that stores them, and the whole program
// under Xvfb with Mesa's llvmpipe, as an X11 window and as a Wayland window
// in weston nested in Xvfb (pixman renderer), its frames counted from
// outside by the swap_counter wrapper.
#include "orbit_animator/kick_schedule.h"
#include "orbit_animator/standard_map.h"
#include "tools/testing/weston_session.h"
#include "tools/testing/x_session.h"

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int PointsPerField = 2 * OrbitsPerFamily * StepsPerOrbit;
constexpr double LargestKick = 3.4999999999999476;

void dropPoint(void*, float x, float y)
{
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
}

struct Store {
    float xy[2 * PointsPerField];
    int count;
};
Store store;

void storePoint(void* context, float x, float y)
{
    Store& s = *static_cast<Store*>(context);
    s.xy[2 * s.count] = x;
    s.xy[2 * s.count + 1] = y;
    ++s.count;
}

void setKickFromArgument(benchmark::State& state)
{
    kick = state.range(0) == 0 ? KickStart : LargestKick;
    state.SetLabel(state.range(0) == 0 ? "kick 0.1" : "kick 3.4999999999999476");
}

void fieldToEmptySink(benchmark::State& state)
{
    setKickFromArgument(state);
    for (auto _ : state)
        drawOrbitField(dropPoint, nullptr);
    state.SetItemsProcessed(state.iterations() * PointsPerField);
}

void fieldToStoringSink(benchmark::State& state)
{
    setKickFromArgument(state);
    for (auto _ : state) {
        store.count = 0;
        drawOrbitField(storePoint, &store);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PointsPerField);
}

BENCHMARK(fieldToEmptySink)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(fieldToStoringSink)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr double RunSeconds = 4;

// The frames the wrapper counted in `log` and the seconds from the first to
// the last; false where the program did not end and write them.
bool readSwapLog(const char* log, long& frames, double& seconds)
{
    FILE* counts = std::fopen(log, "r");
    const bool read = counts != nullptr && std::fscanf(counts, "%ld %lf", &frames, &seconds) == 2;
    if (counts != nullptr)
        std::fclose(counts);
    return read;
}

// The reported time is the mean time between two buffer swaps, the counter
// the frames per second.
void reportFrames(benchmark::State& state, long frames, double seconds)
{
    if (frames < 2 || seconds <= 0) {
        state.SkipWithError("no frames counted");
        return;
    }
    state.SetIterationTime(seconds / double(frames - 1));
    state.counters["fps"] = double(frames - 1) / seconds;
    state.counters["frames"] = double(frames);
}

// The swap wrapper's log file, made empty for the run.
struct SwapLog {
    char path[32] = "/tmp/orbit_swaps_XXXXXX";
    SwapLog()
    {
        const int fd = mkstemp(path);
        if (fd >= 0)
            close(fd);
    }
    ~SwapLog() { std::remove(path); }
};

// The whole program for a few seconds as an X11 window on Xvfb.
void wholeFrameUnderXvfb(benchmark::State& state)
{
    for (auto _ : state) {
        XSession session;
        std::string error;
        if (!startXSession(session, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        SwapLog log;
        Program program = startProgram(ORBIT_ANIMATOR_PATH, {},
                                       {"DISPLAY=" + session.display, "WAYLAND_DISPLAY",
                                        "LD_PRELOAD=" SWAP_COUNTER_PATH,
                                        "SWAP_COUNT_LOG=" + std::string(log.path),
                                        "GALLIUM_DRIVER=llvmpipe"},
                                       false);
        const Window window = waitForWindow(session.connection, "Veltrane", nullptr, 20);
        long frames = 0;
        double seconds = 0;
        if (window != 0) {
            sleepFor(RunSeconds);
            sendDeleteWindow(session.connection, window);
            int status;
            if (!waitForExit(program, 10, status) || !readSwapLog(log.path, frames, seconds))
                frames = 0;
        }
        endProgram(program);
        stopXSession(session);
        reportFrames(state, frames, seconds);
    }
}

// The same program as a Wayland window in weston (nested in Xvfb, its
// pixman renderer), with no DISPLAY: its swaps wait for weston's frame
// callbacks. Closed with libdecor's close button, so that it exits and the
// wrapper writes its count.
void wholeFrameUnderWeston(benchmark::State& state)
{
    for (auto _ : state) {
        XSession session;
        WestonSession weston;
        std::string error;
        if (!onPath("weston")) {
            state.SkipWithError("weston is not installed");
            return;
        }
        if (!startXSession(session, error) ||
            !startWeston(weston, session.display, 800, 600, error)) {
            stopXSession(session);
            state.SkipWithError(error.c_str());
            return;
        }
        SwapLog log;
        std::vector<std::string> environment = waylandEnvironment(weston);
        environment.push_back("LD_PRELOAD=" SWAP_COUNTER_PATH);
        environment.push_back("SWAP_COUNT_LOG=" + std::string(log.path));
        environment.push_back("GALLIUM_DRIVER=llvmpipe");
        Program program = startProgram(ORBIT_ANIMATOR_PATH, {}, environment, false);
        const Geometry area = waitForWestonWindow(weston, "Veltrane", anyArea, Geometry(), 20);
        long frames = 0;
        double seconds = 0;
        if (area.width > 0) {
            sleepFor(RunSeconds);
            int status;
            if (!westonPointerTo(weston, area.x + area.width - 16, area.y - 12) ||
                !xdotool(session.display, "click 1") || !waitForExit(program, 10, status) ||
                !readSwapLog(log.path, frames, seconds))
                frames = 0;
        }
        endProgram(program);
        stopWeston(weston);
        stopXSession(session);
        reportFrames(state, frames, seconds);
    }
}

BENCHMARK(wholeFrameUnderXvfb)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(wholeFrameUnderWeston)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
