// The render pass of the initial view through the headless backend, no
// window on screen: the plain pass (one sample at a time), the vector kernel
// on one thread, and the vector kernel on the worker pool, at 1920 x 1080
// and 3840 x 2160; then the same view in the real program's window on a
// private Xvfb, from the click to the last change of its picture: on the
// SDL backend, on it under weston nested in the Xvfb (Wayland), after a
// resize to 3840 x 2160, and the Windows build under Wine. Google
// Benchmark's flags work as documented; after a console display it prints
// how much faster each is than the plain pass of the same size, from the
// times of this one run.
#include "basin_explorer/platform/backends/headless/headless.h"
#include "basin_explorer/tests/clicked_view.h"
#include "basin_explorer/tests/picture.h"
#include "basin_explorer/tests/x_picture.h"
#include "basin_explorer/render.h"
#include "basin_explorer/view.h"
#include "basin_explorer/worker_pool.h"
#include "tools/testing/weston_session.h"
#include "tools/testing/wine.h"
#include "tools/testing/x_session.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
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

// A case's name: RenderPass/<pass>/<width>x<height>.
std::string caseName(const char* pass, const Size& size)
{
    return std::string("RenderPass/") + pass + "/" + std::to_string(size.width) + "x" +
           std::to_string(size.height);
}

// The vector kernel's name as the table after the run prints it.
const char* isaName(NewtonIsa isa)
{
    switch (isa) {
    case NewtonIsaSse2:
        return "SSE2";
    case NewtonIsaAvx2:
        return "AVX2";
    case NewtonIsaNeon:
        return "NEON";
    default:
        return "plain";
    }
}

void renderPass(benchmark::State& state, Mode mode, Size size)
{
    currentView = InitialView;
    HWND window = headlessWindow(size.width, size.height);
    const NewtonIsa isa = mode.vector ? bestNewtonIsa() : NewtonIsaPlain;
    for (auto _ : state)
        renderViewUsing(window, isa, mode.onWorkers);
}

// ---- The real window ----------------------------------------------------------

// The real program in an Xvfb of its own with no window manager: basin_explorer
// on its SDL backend ("window"), the same on Wayland ("wayland": weston
// nested in the Xvfb with its pixman renderer, the window maximised on an
// output whose client area that makes 1920 x 1080), and basin_explorer.exe
// of the windows preset under Wine ("wine"), where USER32 and GDI32 are
// Wine's. A pass is timed from the click, sent through XTest, to the last
// change of the window's pixels after it, as the X DAMAGE extension reports
// each one (on Wayland, of weston's X window where the client area lies:
// the compositor shows the window's commits at its next repaint); the
// picture is finished once no change has come for QuietSeconds, far longer
// than the layer goes between two presents. On Wayland the compositor's
// processor time during each pass is counted too, and each pass is split at
// the window's last commit, as weston's timeline (weston-debug) tells it:
// the program's share before it, the compositor's after (a commit is shown
// at weston's next repaint).
constexpr double QuietSeconds = 0.25;

enum WindowKind { LinuxWindow, WineWindow, WaylandWindow };

// weston's output for the Wayland window: maximised, the client area is the
// output less weston's panel (32 rows) and the caption that libdecor draws
// (24).
constexpr int WestonOutputWidth = 1920;
constexpr int WestonOutputHeight = 1080 + 32 + 24;

// The outer size that basin_explorer asks for its window.
constexpr int ProgramWindowSize = 300;

// How far the window's outer rectangle reaches past its client area.
struct Frame {
    int left;
    int top;
    int right;
    int bottom;
};

struct RealWindow {
    bool tried;
    std::string failure;
    XSession session;
    Program program;
    Window window;
    int damageEventBase;
    std::string wine; // for the Wine window: the loader, and the prefix it ran in
    std::string prefix;
    Frame frame;
    WestonSession weston; // for the Wayland window: its compositor, the
    Geometry client;      // client area in weston's X window, and weston's
    Program timeline;     // timeline read as it goes (weston-debug)
};

RealWindow realWindows[3];

bool overlaps(const XRectangle& rect, const Geometry& area)
{
    return rect.x < area.x + area.width && area.x < rect.x + rect.width &&
           rect.y < area.y + area.height && area.y < rect.y + rect.height;
}

// Reads the window's damage until none has come for QuietSeconds (or
// limitSeconds have passed); the moment the last one arrived, or -1 if none
// came.
double lastDamage(RealWindow& w, double limitSeconds)
{
    Display* display = w.session.connection;
    const double start = monotonicSeconds();
    double last = -1;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // weston's window changes elsewhere too (its panel's clock).
            if (event.type == w.damageEventBase + XDamageNotify &&
                (w.client.width == 0 ||
                 overlaps(reinterpret_cast<XDamageNotifyEvent*>(&event)->area, w.client)))
                last = monotonicSeconds();
        }
        const double now = monotonicSeconds();
        const double quietFor = now - (last >= 0 ? last : start);
        if (quietFor >= QuietSeconds || now - start >= limitSeconds)
            return last;
        struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int((QuietSeconds - quietFor) * 1000) + 1);
    }
}

// The Wine loader and a prefix of the benchmark's own, made once (some ten
// seconds) and kept in the build folder; false with the reason when Wine or
// the cross build is missing.
bool prepareWine(RealWindow& w)
{
    w.wine = wineBinary();
    if (w.wine.empty()) {
        w.failure = "Wine (Debian wine64) not found; basin_explorer.exe is not timed";
        return false;
    }
    if (readFile(BASIN_EXPLORER_EXE_PATH).empty()) {
        w.failure = "no " BASIN_EXPLORER_EXE_PATH " (cmake --preset windows && cmake --build "
                    "--preset windows); basin_explorer.exe is not timed";
        return false;
    }
    w.prefix = BENCH_WINE_PREFIX;
    if (readFile(w.prefix + "/system.reg").empty()) {
        runUnderWine(w.wine, w.prefix, "wineboot --init", 110);
        if (readFile(w.prefix + "/system.reg").empty()) {
            w.failure = "wineboot made no Wine prefix in " + w.prefix;
            return false;
        }
    }
    return true;
}

// weston nested in the session's Xvfb, the program on it, maximised; its
// client area and weston's X window found. False with the reason otherwise.
bool openWaylandWindow(RealWindow& w)
{
    if (!startWeston(w.weston, w.session.display, WestonOutputWidth, WestonOutputHeight,
                     w.failure))
        return false;
    w.program = startProgram(BASIN_EXPLORER_PATH, {}, waylandEnvironment(w.weston), false);
    const Geometry first = waitForWestonWindow(w.weston, "Orbelin1", anyArea, Geometry(), 20);
    if (first.width == 0) {
        w.failure = "basin_explorer showed no window in weston";
        return false;
    }
    w.window = waitForWindow(w.session.connection, nullptr, "Weston Compositor", 5);
    if (w.window == 0) {
        w.failure = "weston's window was not found on the X server";
        return false;
    }
    if (!westonDoubleClickCaption(w.weston, first)) {
        w.failure = "xdotool failed";
        return false;
    }
    w.client = waitForWestonWindow(w.weston, "Orbelin1", anotherSize, first, 20);
    if (w.client.width != sizes[0].width || w.client.height != sizes[0].height) {
        w.failure = "the maximised window's client area is not 1920 x 1080";
        return false;
    }
    // The pointer where the clicks go: weston follows the X pointer by
    // relative motion, so it is put there once, exactly, and stays.
    if (!westonPointerTo(w.weston, w.client.x + w.client.width / 2,
                         w.client.y + w.client.height / 2)) {
        w.failure = "xdotool failed";
        return false;
    }
    // Without weston-debug the shares of the program and the compositor
    // are not told.
    const std::string debug = pathTo("weston-debug");
    if (!debug.empty())
        w.timeline = startProgram(debug, {"timeline", "-o", w.weston.runtimeFolder + "/timeline"},
                                  waylandEnvironment(w.weston), false);
    return true;
}

bool openRealWindow(WindowKind kind)
{
    RealWindow& w = realWindows[kind];
    if (w.tried)
        return w.failure.empty();
    w.tried = true;
    if (kind == WineWindow && !prepareWine(w))
        return false;
    if (!startXSession(w.session, w.failure,
                       kind == WaylandWindow ? "1960x1200x24" : "3900x2200x24"))
        return false;
    Display* display = w.session.connection;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    int eventBase = 0;
    if (!XDamageQueryExtension(display, &w.damageEventBase, &errorBase) ||
        !XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        w.failure = "the X server has no DAMAGE or no XTEST extension";
        return false;
    }
    // The Linux layer's frame is the shell's margins, as the click estimate
    // assumes; on Wayland too, where the window is a screen of its own.
    const ScreenRect margins = estimatedClientRect({0, 0, 0, 0});
    w.frame = {margins.left, margins.top, -margins.right, -margins.bottom};
    if (kind == WaylandWindow) {
        if (!openWaylandWindow(w))
            return false;
        XDamageCreate(display, w.window, XDamageReportRawRectangles);
        return true;
    }
    if (kind == WineWindow)
        w.program = startProgram(w.wine, {BASIN_EXPLORER_EXE_PATH},
                                 wineEnvironment(w.prefix, w.session.display), false);
    else
        w.program = startProgram(BASIN_EXPLORER_PATH, {}, displayEnvironment(w.session.display),
                                 false);
    w.window = waitForWindow(display, "Orbelin1", nullptr, kind == WineWindow ? 90 : 20);
    if (w.window == 0) {
        w.failure = "basin_explorer showed no window";
        return false;
    }
    // Wine's frame is its own: it puts the first window's outer rectangle at
    // the screen's origin, so the X window (the client area alone, without a
    // window manager) lies there at the frame's left and top, and the rest
    // of the asked-for size is the right and bottom.
    if (kind == WineWindow) {
        const Geometry first = windowGeometry(display, w.window);
        w.frame = {first.x, first.y, ProgramWindowSize - first.width - first.x,
                   ProgramWindowSize - first.height - first.y};
        if (w.frame.left < 0 || w.frame.top < 0 || w.frame.right < 0 || w.frame.bottom < 0) {
            w.failure = "Wine's frame could not be read from the window's first place (" +
                        std::to_string(first.width) + " x " + std::to_string(first.height) +
                        " at " + std::to_string(first.x) + ", " + std::to_string(first.y) + ")";
            return false;
        }
    }
    XDamageCreate(display, w.window, XDamageReportRawRectangles);
    return true;
}

void closeRealWindows()
{
    for (RealWindow& w : realWindows) {
        if (!w.tried)
            continue;
        endProgram(w.program);
        endProgram(w.timeline);
        stopWeston(w.weston);
        if (!w.prefix.empty())
            endWinePrefix(w.wine, w.prefix);
        stopXSession(w.session);
    }
}

// weston-debug's "timeline" stream: one JSON object a line, each object of
// weston's described once when first named,
//     { "id":3, "type":"weston_surface", "desc":"sub-surface", "main_surface":2 }
// and the time points, in CLOCK_MONOTONIC (monotonicSeconds' clock),
//     { "T":[2570, 730979648], "N":"core_commit_damage", "ws":3 }
// The moments at which the program's window or one of its subsurfaces
// committed damage, in the stream so far.
std::vector<double> windowCommits(const std::string& path)
{
    std::vector<double> commits;
    std::vector<int> surfaces; // of the window
    const std::string text = readFile(path);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        int id = 0;
        long seconds = 0;
        long nanoseconds = 0;
        const std::size_t main = line.find("\"main_surface\":");
        if (std::sscanf(line.c_str(), "{ \"id\":%d, \"type\":\"weston_surface\"", &id) == 1) {
            int parent = 0;
            if (line.find("top-level window 'Orbelin1'") != std::string::npos ||
                (main != std::string::npos &&
                 std::sscanf(line.c_str() + main, "\"main_surface\":%d", &parent) == 1 &&
                 std::find(surfaces.begin(), surfaces.end(), parent) != surfaces.end()))
                surfaces.push_back(id);
        } else if (std::sscanf(line.c_str(), "{ \"T\":[%ld, %ld], \"N\":\"core_commit_damage\", \"ws\":%d",
                               &seconds, &nanoseconds, &id) == 3 &&
                   std::find(surfaces.begin(), surfaces.end(), id) != surfaces.end()) {
            commits.push_back(double(seconds) + double(nanoseconds) * 1e-9);
        }
    }
    return commits;
}

// Where the program takes the centre of its client area to be: the centre
// of its estimate from the outer rectangle (the client area and the real
// frame) less the shell's fixed margins. A click there re-centres the view
// on its own centre. Under Wine the estimate reaches above the client area
// (Wine's caption is taller than the margin), and a click at the client
// area's centre would move the view at every click. False when the
// centre falls between two pixels, where no click re-centres exactly.
bool estimatedCentre(const RealWindow& w, const Geometry& area, int& x, int& y)
{
    const ScreenRect outer = {area.x - w.frame.left, area.y - w.frame.top,
                              area.x + area.width + w.frame.right,
                              area.y + area.height + w.frame.bottom};
    const ScreenRect estimate = estimatedClientRect(outer);
    x = (estimate.left + estimate.right) / 2;
    y = (estimate.top + estimate.bottom) / 2;
    return (estimate.left + estimate.right) % 2 == 0 && (estimate.top + estimate.bottom) % 2 == 0;
}

// Sends a press and a release of the button at (x, y) on the screen, the
// estimated client area's centre; returns the moment they went to the server.
double clickAt(RealWindow& w, int x, int y, unsigned button)
{
    Display* display = w.session.connection;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    const double sent = monotonicSeconds();
    XFlush(display);
    return sent;
}

// Gives the window this client size (without a window manager the X window
// is the client area, under Wine too) and waits for its picture; false,
// with the benchmark skipped, when the window did not take it.
bool resizeWindow(benchmark::State& state, RealWindow& w, Size size, Geometry* area)
{
    Display* display = w.session.connection;
    XMoveResizeWindow(display, w.window, 0, 0, unsigned(size.width), unsigned(size.height));
    XFlush(display);
    lastDamage(w, 30);
    *area = windowGeometry(display, w.window);
    if (area->width != size.width || area->height != size.height) {
        state.SkipWithError("the window did not take the size asked for");
        return false;
    }
    return true;
}

// The Wayland pass's counters: weston's processor time in a pass, and each
// pass split at the window's last commit, the program's share up to it and
// the compositor's (its repaint, and the put to the X server) after it.
void reportShares(benchmark::State& state, const RealWindow& w,
                  const std::vector<std::pair<double, double>>& passes, double compositorSeconds)
{
    state.counters["compositor_cpu_ms"] =
        benchmark::Counter(compositorSeconds * 1e3, benchmark::Counter::kAvgIterations);
    const std::vector<double> commits = windowCommits(w.weston.runtimeFolder + "/timeline");
    double program = 0;
    double compositor = 0;
    int split = 0;
    for (const auto& [clicked, finished] : passes) {
        double last = -1;
        for (const double commit : commits)
            if (commit >= clicked && commit <= finished)
                last = commit;
        if (last < 0)
            continue;
        program += last - clicked;
        compositor += finished - last;
        ++split;
    }
    if (split > 0) {
        state.counters["program_ms"] = program * 1e3 / split;
        state.counters["compositor_ms"] = compositor * 1e3 / split;
    }
}

// A left click at the centre zooms in, the right click after it zooms back
// out to the initial view: each timed pass is one of the initial view, and
// the window must show that view's picture at the end (a click beside the
// centre would have moved it).
void windowPass(benchmark::State& state, WindowKind kind, Size size)
{
    if (!openRealWindow(kind)) {
        state.SkipWithError(realWindows[kind].failure.c_str());
        return;
    }
    RealWindow& w = realWindows[kind];
    Geometry area = w.client;
    if (kind != WaylandWindow && !resizeWindow(state, w, size, &area))
        return;
    int x = 0;
    int y = 0;
    if (!estimatedCentre(w, area, x, y)) {
        state.SkipWithError("the estimated client area's centre falls between pixels");
        return;
    }
    double compositorSeconds = 0;
    std::vector<std::pair<double, double>> passes; // from the click to the last damage
    for (auto _ : state) {
        clickAt(w, x, y, Button1);
        lastDamage(w, 30);
        const bool onWayland = kind == WaylandWindow;
        const double compositorBefore = onWayland ? processorSeconds(w.weston.compositor.pid) : 0;
        const double clicked = clickAt(w, x, y, Button3);
        const double finished = lastDamage(w, 30);
        if (finished < 0) {
            state.SkipWithError("the window's picture did not change after a click");
            return;
        }
        state.SetIterationTime(finished - clicked);
        if (onWayland)
            compositorSeconds += processorSeconds(w.weston.compositor.pid) - compositorBefore;
        passes.push_back({clicked, finished});
    }
    if (kind == WaylandWindow) {
        reportShares(state, w, passes, compositorSeconds);
        // weston draws its pointer into the output, over the picture.
        westonPointerTo(w.weston, w.client.x + w.client.width / 2, 16);
    }
    const std::string last =
        describe(kind == WaylandWindow
                     ? waitForPictureIn(w.session.connection, area, InitialView, 10)
                     : waitForPicture(w.session.connection, w.window, InitialView, area.width,
                                      area.height, 10));
    if (!last.empty())
        state.SkipWithError(("the last picture is not the initial view's: " + last).c_str());
}

// A resize from the small size to this one, timed from the request to the
// last change of the picture at the new size: the new pixel memory, the
// window system's new buffers and a whole present, besides the pass.
void resizePass(benchmark::State& state, WindowKind kind, Size size)
{
    if (!openRealWindow(kind)) {
        state.SkipWithError(realWindows[kind].failure.c_str());
        return;
    }
    RealWindow& w = realWindows[kind];
    Display* display = w.session.connection;
    for (auto _ : state) {
        Geometry area;
        if (!resizeWindow(state, w, sizes[0], &area))
            return;
        XMoveResizeWindow(display, w.window, 0, 0, unsigned(size.width), unsigned(size.height));
        const double sent = monotonicSeconds();
        XFlush(display);
        const double finished = lastDamage(w, 30);
        if (finished < 0) {
            state.SkipWithError("the window's picture did not change after a resize");
            return;
        }
        state.SetIterationTime(finished - sent);
    }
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
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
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
                    isaName(bestNewtonIsa()), workerCount());
        for (const Size& size : sizes) {
            const auto plain = times.find(caseName("plain", size));
            if (plain == times.end())
                continue;
            const double samples = double(size.width + 1) * (size.height + 1);
            for (const char* pass :
                 {"plain", "vector", "cores", "window", "wayland", "wine", "resize"}) {
                const auto time = times.find(caseName(pass, size));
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
            const std::string name = caseName(mode.name, size);
            benchmark::RegisterBenchmark(name.c_str(), renderPass, mode, size)
                ->Unit(benchmark::kMillisecond);
        }
    for (const Size& size : sizes) {
        const std::string name = caseName("window", size);
        benchmark::RegisterBenchmark(name.c_str(), windowPass, LinuxWindow, size)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(10);
    }
    // On Wayland at 1920 x 1080, the size of the maximised window, beside
    // the same size on X11.
    benchmark::RegisterBenchmark(caseName("wayland", sizes[0]).c_str(), windowPass, WaylandWindow,
                                 sizes[0])
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(10);
    // From 1920 x 1080 to 3840 x 2160 and back, five times.
    benchmark::RegisterBenchmark(caseName("resize", sizes[1]).c_str(), resizePass, LinuxWindow,
                                 sizes[1])
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    for (const Size& size : sizes) {
        const std::string name = caseName("wine", size);
        benchmark::RegisterBenchmark(name.c_str(), windowPass, WineWindow, size)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(10);
    }
    const bool withTable = consoleFormat(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(withTable);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    closeRealWindows();
    return 0;
}
