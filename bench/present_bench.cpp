// One present of the SDL backend, at a 1920 x 1080 client area, on each way
// it has of putting pixels on a screen: X11 (XShmPutImage from memory shared
// with the server) on a private Xvfb, and Wayland (wl_shm buffers committed
// with damage of what changed) on weston nested in another. Two areas each: the whole
// client area (a resize, an uncovering, a pass that ends within a frame) and
// a band of 64 columns (what a long pass shows at each frame). SDL starts one
// video driver per process, so each driver's window lives in a child process
// of its own, which presents when asked and reports how long the call took;
// the timings are Google Benchmark's manual times. The Wayland cases are
// skipped with one line where weston is not installed.
#include "basin_explorer/platform/backend.h"
#include "basin_explorer/platform/probes.h"
#include "tools/testing/weston_session.h"
#include "tools/testing/x_session.h"

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int ClientWidth = 1920;
constexpr int ClientHeight = 1080;
constexpr int BandColumns = 64;

struct Request {
    int left; // columns of the area to present; left < 0 ends the child
    int right;
};

struct Presenter {
    bool tried;
    std::string failure;
    pid_t child;
    int requests; // to the child
    int answers;  // from it: the nanoseconds of each present
};

std::int64_t nowNs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void pumpMessages(double seconds)
{
    const std::int64_t end = nowNs() + std::int64_t(seconds * 1e9);
    MSG message;
    while (nowNs() < end) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        usleep(1000);
    }
}

// The child: a window of the layer with a client area of ClientWidth x
// ClientHeight full of a pattern, then one present for each request.
[[noreturn]] void servePresents(int requests, int answers)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "PresentBench";
    RegisterClassExA(&windowClass);
    const HWND window = CreateWindowExA(
        0, "PresentBench", "PresentBench", WS_OVERLAPPEDWINDOW, 0, 0,
        ClientWidth + WindowFrame.left + WindowFrame.right,
        ClientHeight + WindowFrame.top + WindowFrame.bottom, nullptr, nullptr, nullptr, nullptr);
    RECT client = {};
    if (!window || !GetClientRect(window, &client) || client.right != ClientWidth ||
        client.bottom != ClientHeight) {
        std::fprintf(stderr, "present_bench: no window with a %d x %d client area\n",
                     ClientWidth, ClientHeight);
        _exit(1);
    }
    ShowWindow(window, SW_SHOW);
    pumpMessages(0.5);
    const HDC context = GetDC(window);
    for (int x = 0; x < ClientWidth; ++x)
        for (int y = 0; y < ClientHeight; ++y)
            SetPixel(context, x, y, COLORREF((x * 7 + y * 13) & 0xFFFFFF));
    ReleaseDC(window, context);
    pumpMessages(0.5);
    Request request;
    while (read(requests, &request, sizeof request) == ssize_t(sizeof request) &&
           request.left >= 0) {
        const std::int64_t start = nowNs();
        layerPresent({request.left, 0, request.right, ClientHeight});
        const std::int64_t took = nowNs() - start;
        if (write(answers, &took, sizeof took) != ssize_t(sizeof took))
            break;
    }
    _exit(0);
}

bool startPresenter(Presenter& presenter, const std::vector<std::string>& environment)
{
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (const std::string& change : environment) {
            const std::size_t equals = change.find('=');
            if (equals == std::string::npos)
                unsetenv(change.c_str());
            else
                setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
        }
        close(toChild[1]);
        close(fromChild[0]);
        servePresents(toChild[0], fromChild[1]);
    }
    close(toChild[0]);
    close(fromChild[1]);
    presenter.child = pid;
    presenter.requests = toChild[1];
    presenter.answers = fromChild[0];
    return pid > 0;
}

XSession x11Screen;
XSession westonScreen;
WestonSession weston;
Presenter x11Presenter;
Presenter waylandPresenter;

Presenter& presenterFor(bool wayland)
{
    Presenter& presenter = wayland ? waylandPresenter : x11Presenter;
    if (presenter.tried)
        return presenter;
    presenter.tried = true;
    std::string error;
    if (!wayland) {
        if (!startXSession(x11Screen, error, "1920x1200x24"))
            presenter.failure = error;
        else if (!startPresenter(presenter, displayEnvironment(x11Screen.display)))
            presenter.failure = "no child process";
        return presenter;
    }
    if (!startXSession(westonScreen, error, "1960x1260x24") ||
        !startWeston(weston, westonScreen.display, 1940, 1240, error))
        presenter.failure = error;
    else if (!startPresenter(presenter, waylandEnvironment(weston)))
        presenter.failure = "no child process";
    return presenter;
}

void present(benchmark::State& state, bool wayland, int columns)
{
    Presenter& presenter = presenterFor(wayland);
    if (!presenter.failure.empty()) {
        state.SkipWithError(presenter.failure.c_str());
        return;
    }
    int left = 0;
    for (auto _ : state) {
        const Request request = {left, left + columns};
        std::int64_t took = 0;
        if (write(presenter.requests, &request, sizeof request) != ssize_t(sizeof request) ||
            read(presenter.answers, &took, sizeof took) != ssize_t(sizeof took)) {
            state.SkipWithError("the presenting child ended");
            return;
        }
        state.SetIterationTime(double(took) * 1e-9);
        // The band walks across the client area as a pass's columns do.
        left = columns < ClientWidth ? (left + columns) % (ClientWidth - columns) : 0;
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(columns) * ClientHeight);
}

void stopPresenter(Presenter& presenter)
{
    if (presenter.child <= 0)
        return;
    const Request end = {-1, -1};
    if (write(presenter.requests, &end, sizeof end) != ssize_t(sizeof end))
        kill(presenter.child, SIGKILL);
    Program child;
    child.pid = presenter.child;
    int status = 0;
    if (!waitForExit(child, 5, status))
        endProgram(child);
    close(presenter.requests);
    close(presenter.answers);
}

} // namespace

int main(int argc, char** argv)
{
    for (const bool wayland : {false, true}) {
        const std::string driver = wayland ? "wayland" : "x11";
        benchmark::RegisterBenchmark(("Present/" + driver + "/whole").c_str(), present, wayland,
                                     ClientWidth)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Present/" + driver + "/band").c_str(), present, wayland,
                                     BandColumns)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopPresenter(x11Presenter);
    stopPresenter(waylandPresenter);
    stopWeston(weston);
    stopXSession(westonScreen);
    stopXSession(x11Screen);
    return 0;
}
