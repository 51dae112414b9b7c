// The render pass of the initial view through the headless backend: every
// sample's count and colour, no window on screen.
#include "basin_explorer/platform/headless.h"
#include "basin_explorer/render.h"
#include "basin_explorer/view.h"

#include <benchmark/benchmark.h>

namespace {

void renderPass(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    currentView = {0.0f, 0.0f, 1.0f};
    HWND window = headlessWindow(width, height);
    for (auto _ : state)
        renderView(window);
    state.SetItemsProcessed(state.iterations() * (width + 1) * (height + 1));
    state.SetLabel("items = samples");
}

BENCHMARK(renderPass)->Args({292, 275})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
