// Xvfb and child processes for the window tests and the benchmark.
#include "orbit_animator/tests/xsession.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

void pause(double seconds)
{
    struct timespec interval = {time_t(seconds), long((seconds - time_t(seconds)) * 1e9)};
    nanosleep(&interval, nullptr);
}

struct timespec now()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

// Runs in the child between fork and exec: tie its life to ours.
void dieWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
}

std::vector<std::string> changedEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
        result.push_back(*entry);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        for (size_t i = 0; i < result.size();) {
            if (result[i].compare(0, name.size() + 1, name + "=") == 0)
                result.erase(result.begin() + long(i));
            else
                ++i;
        }
        if (change.find('=') != std::string::npos)
            result.push_back(change);
    }
    return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

bool reap(pid_t pid, double timeoutSeconds, int& status)
{
    const struct timespec start = now();
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0)
            return done == pid;
        if (secondsSince(start) > timeoutSeconds)
            return false;
        pause(0.005);
    }
}

} // namespace

void sleepFor(double seconds)
{
    pause(seconds);
}

double secondsSince(const struct timespec& start)
{
    const struct timespec t = now();
    return double(t.tv_sec - start.tv_sec) + double(t.tv_nsec - start.tv_nsec) * 1e-9;
}

static int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

bool startXSession(XSession& session, std::string& error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "pipe: " + std::string(std::strerror(errno));
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        dieWithParent(parent);
        // Only the write end crosses exec, as the descriptor -displayfd names.
        fcntl(fds[1], F_SETFD, 0);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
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
    const struct timespec start = now();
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
    // Windows come and go while the tests look through the tree (Wine makes
    // and drops helper windows); a request on one that has just gone must not
    // end the test process, as Xlib's default handler would.
    XSetErrorHandler(ignoreXError);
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
        int status;
        kill(session.server, SIGTERM);
        if (!reap(session.server, 5, status)) {
            kill(session.server, SIGKILL);
            waitpid(session.server, &status, 0);
        }
    }
    session.server = -1;
}

Program startProgram(const std::string& path, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& changes, bool captureStderr)
{
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = changedEnvironment(changes);
    std::vector<char*> argvPointers = pointersTo(argv);
    std::vector<char*> envpPointers = pointersTo(envp);

    Program program;
    int fds[2] = {-1, -1};
    if (captureStderr && pipe2(fds, O_CLOEXEC) != 0)
        return program;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        dieWithParent(parent);
        if (captureStderr)
            dup2(fds[1], STDERR_FILENO);
        execve(path.c_str(), argvPointers.data(), envpPointers.data());
        _exit(127);
    }
    if (captureStderr) {
        close(fds[1]);
        program.stderrFd = fds[0];
    }
    program.pid = pid;
    return program;
}

long statusKilobytes(pid_t pid, const char* field)
{
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            value = std::atol(line + length + 1);
    std::fclose(status);
    return value;
}

bool waitForExit(Program& program, double timeoutSeconds, int& status)
{
    if (program.pid <= 0)
        return false;
    if (!reap(program.pid, timeoutSeconds, status))
        return false;
    program.pid = -1;
    return true;
}

void endProgram(Program& program)
{
    if (program.pid > 0) {
        int status;
        kill(program.pid, SIGKILL);
        waitpid(program.pid, &status, 0);
        program.pid = -1;
    }
    if (program.stderrFd >= 0)
        close(program.stderrFd);
    program.stderrFd = -1;
}

std::string readStderr(Program& program)
{
    std::string text;
    if (program.stderrFd < 0)
        return text;
    fcntl(program.stderrFd, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = read(program.stderrFd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    return text;
}

Window waitForWindow(Display* display, const char* title, double timeoutSeconds)
{
    const struct timespec start = now();
    do {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && found == 0; ++i) {
                char* name = nullptr;
                XWindowAttributes attributes;
                if (XFetchName(display, children[i], &name) && name != nullptr &&
                    std::strcmp(name, title) == 0 &&
                    XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                if (name != nullptr)
                    XFree(name);
            }
            if (children != nullptr)
                XFree(children);
        }
        if (found != 0)
            return found;
        pause(0.02);
    } while (secondsSince(start) < timeoutSeconds);
    return 0;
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

Finished runToEnd(const std::string& path, const std::vector<std::string>& changes,
                  double timeoutSeconds)
{
    Finished finished;
    const struct timespec start = now();
    Program program = startProgram(path, {}, changes, true);
    finished.ended = waitForExit(program, timeoutSeconds, finished.status);
    finished.seconds = secondsSince(start);
    finished.stderrText = readStderr(program);
    endProgram(program);
    return finished;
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

std::string commandOutput(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(("timeout 10 " + command).c_str(), "r");
    if (pipe == nullptr)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    pclose(pipe);
    return text;
}
