// Xvfb, the X client of the window tests, and xdotool.
#include "tools/testing/x_session.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Windows come and go while the tests look through the tree (Wine makes and
// drops helper windows, a program closes while a test still asks about its
// window); a request on one that has just gone must not end the test
// process, as Xlib's default handler would. Any other error is worth a line.
int reportXError(Display* display, XErrorEvent* event)
{
    if (event->error_code == BadWindow || event->error_code == BadDrawable)
        return 0;
    char text[160];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X error (ignored): %s, request %d, resource 0x%lx\n", text,
                 int(event->request_code), event->resourceid);
    return 0;
}

bool matches(Display* display, Window window, const char* title, const char* wmClass)
{
    bool wanted = true;
    if (title != nullptr) {
        char* name = nullptr;
        wanted = XFetchName(display, window, &name) && name != nullptr &&
                 std::strcmp(name, title) == 0;
        if (name != nullptr)
            XFree(name);
    }
    if (wanted && wmClass != nullptr) {
        XClassHint hint = {nullptr, nullptr};
        wanted = XGetClassHint(display, window, &hint) && hint.res_class != nullptr &&
                 std::strcmp(hint.res_class, wmClass) == 0;
        if (hint.res_name != nullptr)
            XFree(hint.res_name);
        if (hint.res_class != nullptr)
            XFree(hint.res_class);
    }
    XWindowAttributes attributes;
    return wanted && XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// The first window under `parent`, up to `levels` below it, that matches.
Window findWindow(Display* display, Window parent, const char* title, const char* wmClass,
                  int levels)
{
    Window root, above, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, parent, &root, &above, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
        if (matches(display, children[i], title, wmClass))
            found = children[i];
    for (unsigned i = 0; i < count && found == 0 && levels > 1; ++i)
        found = findWindow(display, children[i], title, wmClass, levels - 1);
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

bool startXSession(XSession& session, std::string& error, const char* screen,
                   const std::vector<std::string>& more)
{
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", "", "-screen", "0", screen,
                                          "-nolisten", "tcp", "-noreset"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "pipe: " + std::string(std::strerror(errno));
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // Only the write end crosses exec, as the descriptor -displayfd names.
        fcntl(fds[1], F_SETFD, 0);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        arguments[2] = std::to_string(fds[1]);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        error = "fork: " + std::string(std::strerror(errno));
        return false;
    }
    session.server = pid;

    // Xvfb writes the display number and a newline once it accepts clients.
    std::string number;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (number.find('\n') == std::string::npos && secondsSince(start) < 20) {
        struct pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb did not report a display (is the xvfb package installed?)";
        stopXSession(session);
        return false;
    }
    session.display = ":" + number.substr(0, number.find('\n'));
    XSetErrorHandler(reportXError);
    session.connection = XOpenDisplay(session.display.c_str());
    if (session.connection == nullptr) {
        error = "cannot connect to Xvfb on " + session.display;
        stopXSession(session);
        return false;
    }
    return true;
}

void stopXSession(XSession& session)
{
    if (session.connection != nullptr)
        XCloseDisplay(session.connection);
    session.connection = nullptr;
    if (session.server > 0) {
        Program server;
        server.pid = session.server;
        int status;
        kill(server.pid, SIGTERM);
        if (!waitForExit(server, 5, status))
            endProgram(server);
    }
    session.server = -1;
}

std::vector<std::string> displayEnvironment(const std::string& display)
{
    return {display.empty() ? std::string("DISPLAY") : "DISPLAY=" + display, "WAYLAND_DISPLAY",
            "SDL_VIDEODRIVER"};
}

Window waitForWindow(Display* display, const char* title, const char* wmClass,
                     double timeoutSeconds)
{
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    do {
        // A window manager's frame holds the window one or two levels down.
        const Window found = findWindow(display, DefaultRootWindow(display), title, wmClass, 3);
        if (found != 0)
            return found;
        sleepFor(0.02);
    } while (secondsSince(start) < timeoutSeconds);
    return 0;
}

Geometry windowGeometry(Display* display, Window window)
{
    Geometry geometry;
    XWindowAttributes attributes;
    Window child;
    int x = 0;
    int y = 0;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return geometry;
    geometry.x = x;
    geometry.y = y;
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    return geometry;
}

void endServer(XSession& session, Window)
{
    stopXSession(session);
}

void killClient(XSession& session, Window window)
{
    XKillClient(session.connection, window);
    XFlush(session.connection);
}

void destroyWindow(XSession& session, Window window)
{
    XDestroyWindow(session.connection, window);
    XFlush(session.connection);
}

void sendDeleteWindow(Display* display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

bool xdotool(const std::string& display, const std::string& arguments, std::string* said)
{
    int code = 0;
    const std::string output = commandOutput("DISPLAY=" + display + " xdotool " + arguments +
                                                 (said != nullptr ? " 2>&1" : ""),
                                             code, 10);
    if (said != nullptr)
        *said = output;
    else
        std::fputs(output.c_str(), stdout);
    return code == 0;
}

std::string brokenNoDisplayPromise(const Finished& run)
{
    if (!run.ended)
        return "still running without a display";
    if (!WIFEXITED(run.status))
        return "ended by signal " + std::to_string(WTERMSIG(run.status));
    if (WEXITSTATUS(run.status) == 0)
        return "exit code 0";
    if (run.seconds >= 1.0)
        return "took " + std::to_string(run.seconds) + " s to give up";
    const std::string& text = run.stderrText;
    if (text.find("display") == std::string::npos ||
        text.find('\n') != text.size() - 1)
        return "not one line naming the display on stderr: \"" + text + "\"";
    return std::string();
}

std::string deadDisplay()
{
    for (int n = 50000;; ++n) {
        struct stat info;
        const std::string number = std::to_string(n);
        if (stat(("/tmp/.X11-unix/X" + number).c_str(), &info) != 0 &&
            stat(("/tmp/.X" + number + "-lock").c_str(), &info) != 0)
            return ":" + number;
    }
}
