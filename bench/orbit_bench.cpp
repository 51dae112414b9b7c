// The cost of one frame of orbit_animator: the orbit field alone, with a sink
// that drops the points and with one that stores them, and the whole program
// under Xvfb with Mesa's llvmpipe, its frames counted from outside by the
// swap_counter wrapper.
#include "orbit_animator/kick_schedule.h"
#include "orbit_animator/standard_map.h"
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

// The whole program for a few seconds: the reported time is the mean time
// between two buffer swaps, the counter the frames per second.
void wholeFrameUnderXvfb(benchmark::State& state)
{
    const double runSeconds = 4;
    for (auto _ : state) {
        XSession session;
        std::string error;
        if (!startXSession(session, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        char log[] = "/tmp/orbit_swaps_XXXXXX";
        const int fd = mkstemp(log);
        if (fd >= 0)
            close(fd);
        Program program = startProgram(ORBIT_ANIMATOR_PATH, {},
                                       {"DISPLAY=" + session.display,
                                        "LD_PRELOAD=" SWAP_COUNTER_PATH,
                                        "SWAP_COUNT_LOG=" + std::string(log),
                                        "GALLIUM_DRIVER=llvmpipe"},
                                       false);
        const Window window = waitForWindow(session.connection, "Veltrane", nullptr, 20);
        long frames = 0;
        double seconds = 0;
        if (window != 0) {
            struct timespec running = {time_t(runSeconds), 0};
            nanosleep(&running, nullptr);
            sendDeleteWindow(session.connection, window);
            int status;
            if (waitForExit(program, 10, status)) {
                FILE* counts = std::fopen(log, "r");
                if (counts == nullptr || std::fscanf(counts, "%ld %lf", &frames, &seconds) != 2)
                    frames = 0;
                if (counts != nullptr)
                    std::fclose(counts);
            }
        }
        endProgram(program);
        stopXSession(session);
        std::remove(log);
        if (frames < 2 || seconds <= 0) {
            state.SkipWithError("no frames counted");
            return;
        }
        state.SetIterationTime(seconds / double(frames - 1));
        state.counters["fps"] = double(frames - 1) / seconds;
        state.counters["frames"] = double(frames);
    }
}

BENCHMARK(wholeFrameUnderXvfb)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
