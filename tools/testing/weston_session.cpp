// weston for the window tests: started, asked about its windows, stopped.
#include "tools/testing/weston_session.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string sceneGraph(const WestonSession& session)
{
    int code = 0;
    return commandOutput("XDG_RUNTIME_DIR='" + session.runtimeFolder + "' WAYLAND_DISPLAY='" +
                             session.socket + "' weston-debug scene-graph 2>/dev/null",
                         code, 5);
}

} // namespace

bool startWeston(WestonSession& session, const std::string& xDisplay, int width, int height,
                 std::string& error, int scale)
{
    const std::string weston = pathTo("weston");
    if (weston.empty()) {
        error = "weston is not installed";
        return false;
    }
    session.runtimeFolder = makeTemporaryDirectory("basin_wayland");
    if (session.runtimeFolder.empty()) {
        error = "no runtime folder could be made in /tmp";
        return false;
    }
    // libwayland refuses a runtime folder that others may enter.
    chmod(session.runtimeFolder.c_str(), 0700);
    session.socket = "basin-wayland-0";
    session.xDisplay = xDisplay;
    session.outputWidth = width;
    session.outputHeight = height;
    session.scale = scale;
    std::vector<std::string> arguments = {"--socket=" + session.socket, "--idle-time=0",
                                          "--log=" + session.runtimeFolder + "/weston.log"};
    std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + session.runtimeFolder,
                                            "WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
    if (xDisplay.empty()) {
        arguments.push_back("--backend=headless-backend.so");
        environment.push_back("DISPLAY");
    } else {
        // --debug lets weston-debug read the scene graph.
        for (const std::string& argument :
             {std::string("--backend=x11-backend.so"), std::string("--use-pixman"),
              std::string("--debug"), "--width=" + std::to_string(width),
              "--height=" + std::to_string(height), "--scale=" + std::to_string(scale)})
            arguments.push_back(argument);
        environment.push_back("DISPLAY=" + xDisplay);
    }
    session.compositor = startProgram(weston, arguments, environment, false);
    if (session.compositor.pid <= 0) {
        error = "weston could not be started";
        return false;
    }
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const std::string socket = session.runtimeFolder + "/" + session.socket;
    bool ready = false;
    while (!ready && secondsSince(start) < 20) {
        int status = 0;
        if (waitForExit(session.compositor, 0, status)) {
            error = "weston ended at start-up: " + readFile(session.runtimeFolder + "/weston.log");
            error = error.substr(0, error.find('\n', 200));
            stopWeston(session);
            return false;
        }
        // Nested, the desktop is there once its panel is: input before it
        // may go to no surface at all.
        ready = exists(socket) &&
                (xDisplay.empty() || sceneGraph(session).find("panel for output") !=
                                         std::string::npos);
        if (!ready)
            sleepFor(0.05);
    }
    if (!ready) {
        error = "weston did not open its socket and desktop within 20 s";
        stopWeston(session);
        return false;
    }
    return true;
}

void stopWeston(WestonSession& session)
{
    endProgram(session.compositor);
    if (!session.runtimeFolder.empty())
        removeTree(session.runtimeFolder);
    session.runtimeFolder.clear();
}

std::vector<std::string> waylandEnvironment(const WestonSession& session)
{
    return {"WAYLAND_DISPLAY=" + session.socket, "XDG_RUNTIME_DIR=" + session.runtimeFolder,
            "DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_SOCKET"};
}

int westonClientSocket(const WestonSession& session)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = session.runtimeFolder + "/" + session.socket;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A view of the scene graph reads
//     View 0 (role xdg_toplevel, PID 123, surface ID 30, top-level window 'T' of ...):
//         position: (383, 61) -> (675, 336)
Geometry westonWindow(const WestonSession& session, const char* title)
{
    Geometry area;
    const std::string graph = sceneGraph(session);
    const std::size_t view = graph.find("top-level window '" + std::string(title) + "'");
    if (view == std::string::npos)
        return area;
    const std::size_t position = graph.find("position: (", view);
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    if (position == std::string::npos ||
        std::sscanf(graph.c_str() + position, "position: (%d, %d) -> (%d, %d)", &left, &top,
                    &right, &bottom) != 4)
        return area;
    area.x = left * session.scale;
    area.y = top * session.scale;
    area.width = (right - left) * session.scale;
    area.height = (bottom - top) * session.scale;
    return area;
}

std::string westonApplicationId(const WestonSession& session, const char* title)
{
    const std::string graph = sceneGraph(session);
    const std::string window = "top-level window '" + std::string(title) + "' of ";
    const std::size_t view = graph.find(window);
    if (view == std::string::npos)
        return std::string();
    const std::size_t from = view + window.size();
    return graph.substr(from, graph.find(',', from) - from);
}

Geometry waitForWestonWindow(const WestonSession& session, const char* title,
                             bool (*accept)(const Geometry& area, const Geometry& before),
                             const Geometry& before, double timeoutSeconds)
{
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    Geometry area;
    do {
        area = westonWindow(session, title);
        if (area.width > 0 && accept(area, before))
            return area;
        sleepFor(0.01);
    } while (secondsSince(start) < timeoutSeconds);
    return area;
}

bool westonDoubleClickCaption(const WestonSession& session, const Geometry& area)
{
    return westonPointerTo(session, area.x + area.width / 2,
                           area.y - LibdecorCaptionHeight / 2 * session.scale) &&
           xdotool(session.xDisplay, "click --repeat 2 --delay 80 1");
}

bool westonClickClose(const WestonSession& session, const Geometry& area)
{
    return westonPointerTo(session, area.x + area.width - 16 * session.scale,
                           area.y - LibdecorCaptionHeight / 2 * session.scale) &&
           xdotool(session.xDisplay, "click 1");
}

bool anyArea(const Geometry&, const Geometry&)
{
    return true;
}

bool anotherSize(const Geometry& area, const Geometry& before)
{
    return area.width != before.width || area.height != before.height;
}

bool westonPointerTo(const WestonSession& session, int x, int y)
{
    // Out past the output's bottom-right corner, then in at the place.
    return xdotool(session.xDisplay, "mousemove --sync " +
                                         std::to_string(session.outputWidth * session.scale + 20) +
                                         " " +
                                         std::to_string(session.outputHeight * session.scale + 20) +
                                         " sleep 0.05 mousemove --sync " + std::to_string(x) +
                                         " " + std::to_string(y) + " sleep 0.05");
}

std::string brokenWaylandPromise(bool ended, double waited, int status, const std::string& errors,
                                 const std::string& display, const std::string& cause)
{
    if (!ended)
        return "still running " + std::to_string(waited) + " s later";
    if (!WIFEXITED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 1)
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (std::count(errors.begin(), errors.end(), '\n') != 1 || errors.back() != '\n')
        return "not one line on stderr: \"" + errors + "\"";
    if (errors.find(display) == std::string::npos || errors.find(cause) == std::string::npos)
        return "the line does not name \"" + display + "\" and \"" + cause + "\": " + errors;
    if (errors.find(": \n") != std::string::npos)
        return "the line ends with an empty reason: " + errors;
    return std::string();
}
