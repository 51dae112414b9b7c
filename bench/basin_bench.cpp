// The render pass of the initial view through the headless backend, no
// window on screen: the plain pass (one sample at a time), the vector kernel
// on one thread, and the vector kernel on the worker pool, at 1920 x 1080
// and 3840 x 2160. Google Benchmark's flags work as documented; after a
// console display it prints how much faster each is than the plain pass of
// the same size, from the times of this one run.
#include "basin_explorer/platform/headless.h"
#include "basin_explorer/render.h"
#include "basin_explorer/view.h"
#include "basin_explorer/worker_pool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Mode {
    const char* name;
    bool vector;
    bool onWorkers;
};

const Mode modes[] = {
    {"plain", false, false},
    {"vector", true, false},
    {"cores", true, true},
};

struct Size {
    int width;
    int height;
};

const Size sizes[] = {{1920, 1080}, {3840, 2160}};

void renderPass(benchmark::State& state, Mode mode, Size size)
{
    currentView = {0.0f, 0.0f, 1.0f};
    HWND window = headlessWindow(size.width, size.height);
    const NewtonIsa isa = mode.vector ? bestNewtonIsa() : NewtonIsaPlain;
    for (auto _ : state)
        renderViewUsing(window, isa, mode.onWorkers);
}

// Whatever display the flags ask for (--benchmark_format, --benchmark_color,
// ...), as Google Benchmark's own reporter makes it; after a console display,
// a table of ratios to the plain pass and of samples per second, both from
// wall-clock times (a pass on the workers spends little of its time on the
// calling thread). JSON and CSV stay as the library writes them.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    explicit RatioReporter(bool withTable)
        : display(benchmark::CreateDefaultDisplayReporter()), withTable(withTable)
    {
    }

    bool ReportContext(const Context& context) override
    {
        return display->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        display->ReportRuns(runs);
    }

    void Finalize() override
    {
        display->Finalize();
        if (withTable)
            printRatios();
    }

private:
    void printRatios() const
    {
        std::printf("\nSpeed-up over the plain pass, same run (vector kernel: %s, %d workers):\n",
                    bestNewtonIsa() == NewtonIsaAvx2   ? "AVX2"
                    : bestNewtonIsa() == NewtonIsaSse2 ? "SSE2"
                                                       : "plain",
                    workerCount());
        for (const Size& size : sizes) {
            const std::string suffix =
                "/" + std::to_string(size.width) + "x" + std::to_string(size.height);
            const auto plain = times.find("RenderPass/plain" + suffix);
            if (plain == times.end())
                continue;
            const double samples = double(size.width + 1) * (size.height + 1);
            for (const Mode& mode : modes) {
                const auto time = times.find(std::string("RenderPass/") + mode.name + suffix);
                if (time != times.end())
                    std::printf("  %-30s %6.1f x  %8.1f M samples/s\n", time->first.c_str(),
                                plain->second / time->second,
                                samples / time->second * 1e3 / 1e6);
            }
        }
    }

    std::unique_ptr<benchmark::BenchmarkReporter> display;
    bool withTable;
    std::map<std::string, double> times;
};

// The display format as Google Benchmark reads it: the last
// --benchmark_format=... on the command line, else the environment's
// BENCHMARK_FORMAT, else console. Read before Initialize, which takes the
// library's flags out of argv.
bool consoleFormat(int argc, char** argv)
{
    const char* format = std::getenv("BENCHMARK_FORMAT");
    const char* const flag = "--benchmark_format=";
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], flag, std::strlen(flag)) == 0)
            format = argv[k] + std::strlen(flag);
    return format == nullptr || std::strcmp(format, "console") == 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (const Size& size : sizes)
        for (const Mode& mode : modes) {
            const std::string name = std::string("RenderPass/") + mode.name + "/" +
                                     std::to_string(size.width) + "x" +
                                     std::to_string(size.height);
            benchmark::RegisterBenchmark(name.c_str(), renderPass, mode, size)
                ->Unit(benchmark::kMillisecond);
        }
    const bool withTable = consoleFormat(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(withTable);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
