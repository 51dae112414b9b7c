// The X session of the end-to-end tests.
#include "xsession.h"

#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

constexpr int ServerStartMs = 10000;
constexpr int ServerStopMs = 5000;
constexpr int PollMs = 20;

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The environment of this process without the variables that choose a
// display, plus DISPLAY when one is given.
std::vector<std::string> childEnvironment(const std::string& display)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("SDL_VIDEODRIVER=", 0) == 0)
            continue;
        variables.push_back(entry);
    }
    if (!display.empty())
        variables.push_back("DISPLAY=" + display);
    return variables;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(&s[0]);
    result.push_back(nullptr);
    return result;
}

} // namespace

bool startXSession(XSession* session, std::string* error)
{
    *session = {0, "", nullptr};
    int ready[2];
    if (pipe(ready) != 0) {
        *error = "no pipe for Xvfb";
        return false;
    }
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    // Xvfb chooses a free display itself and writes its number to the fd.
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(ready[1]),
                                          "-screen", "0", "800x600x24", "-nolisten", "tcp"};
    std::vector<std::string> environment = childEnvironment("");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t server = 0;
    const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr,
                                     pointers(arguments).data(), pointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    if (spawned != 0) {
        close(ready[0]);
        *error = std::string("Xvfb could not be started: ") + std::strerror(spawned);
        return false;
    }
    session->server = server;
    std::string number;
    const std::int64_t deadline = nowMs() + ServerStartMs;
    while (number.find('\n') == std::string::npos && nowMs() < deadline) {
        pollfd wait = {ready[0], POLLIN, 0};
        if (poll(&wait, 1, PollMs) <= 0)
            continue;
        char buffer[32];
        const ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, std::size_t(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        stopXSession(session);
        *error = "Xvfb did not report a display";
        return false;
    }
    session->display = ":" + number.substr(0, number.find('\n'));
    session->connection = XOpenDisplay(session->display.c_str());
    if (!session->connection) {
        stopXSession(session);
        *error = "cannot connect to Xvfb";
        return false;
    }
    return true;
}

void stopXSession(XSession* session)
{
    if (session->connection)
        XCloseDisplay(session->connection);
    session->connection = nullptr;
    if (session->server > 0) {
        kill(session->server, SIGTERM);
        if (waitForExit(session->server, ServerStopMs) == -1)
            killProgram(session->server);
    }
    session->server = 0;
}

Started startProgram(const char* path, const std::string& display)
{
    int errors[2];
    if (pipe(errors) != 0)
        return {0, -1};
    fcntl(errors[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> arguments = {path};
    std::vector<std::string> environment = childEnvironment(display);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    posix_spawn_file_actions_addclose(&actions, errors[1]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, pointers(arguments).data(),
                                    pointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    close(errors[1]);
    if (spawned != 0) {
        close(errors[0]);
        return {0, -1};
    }
    return {pid, errors[0]};
}

int waitForExit(pid_t pid, int timeoutMs)
{
    const std::int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        if (nowMs() >= deadline)
            return -1;
        sleepMs(PollMs);
    }
}

void killProgram(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[512];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(got));
    close(fd);
    return text;
}

Window findWindow(Display* connection, const char* wmClass, int timeoutMs)
{
    const std::int64_t deadline = nowMs() + timeoutMs;
    do {
        Window root;
        Window parent;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children,
                       &count)) {
            for (unsigned int k = 0; k < count && !found; ++k) {
                XClassHint hint = {nullptr, nullptr};
                if (!XGetClassHint(connection, children[k], &hint))
                    continue;
                XWindowAttributes attributes;
                if (hint.res_class && std::strcmp(hint.res_class, wmClass) == 0 &&
                    XGetWindowAttributes(connection, children[k], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[k];
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            XFree(children);
        }
        if (found)
            return found;
        sleepMs(PollMs);
    } while (nowMs() < deadline);
    return 0;
}

Geometry windowGeometry(Display* connection, Window window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(connection, window, &attributes);
    int x = 0;
    int y = 0;
    Window child;
    XTranslateCoordinates(connection, window, DefaultRootWindow(connection), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

void sendDeleteWindow(Display* connection, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection, window, False, NoEventMask, &event);
    XFlush(connection);
}

// Reads a binary PPM (P6, maximum 255) as ImageMagick writes it.
Screenshot takeScreenshot(const std::string& display)
{
    Screenshot shot = {0, 0, {}};
    const std::string command =
        "timeout 20 import -display " + display + " -window root -depth 8 ppm:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return shot;
    int width = 0;
    int height = 0;
    int maximum = 0;
    if (std::fscanf(pipe, "P6 %d %d %d", &width, &height, &maximum) == 3 && maximum == 255 &&
        std::fgetc(pipe) != EOF && width > 0 && height > 0) {
        shot.rgb.resize(std::size_t(width) * height * 3);
        if (std::fread(shot.rgb.data(), 1, shot.rgb.size(), pipe) == shot.rgb.size()) {
            shot.width = width;
            shot.height = height;
        } else {
            shot.rgb.clear();
        }
    }
    pclose(pipe);
    return shot;
}

bool xdotool(const std::string& display, const std::string& arguments)
{
    const std::string command = "DISPLAY=" + display + " timeout 10 xdotool " + arguments;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
