// A private X server for the window tests and the frame-rate benchmark: an
// Xvfb that picks its own free display, programs started on it as children of
// this process, and the few X requests that drive and inspect their windows.
// It never touches a process it did not start. Test support, not program code.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct XSession {
    pid_t server = -1;
    std::string display; // ":N", as Xvfb reported it
    Display* connection = nullptr;
};

// Starts Xvfb with one 1024 x 768 screen of depth 24 and connects to it. On
// failure returns false with a one-line reason in `error`.
bool startXSession(XSession& session, std::string& error);
void stopXSession(XSession& session);

struct Program {
    pid_t pid = -1;
    int stderrFd = -1; // read end of the program's stderr, or -1 if not captured
};

// Starts `path` with `arguments` in this process's environment changed by
// `changes`: "NAME=value" sets a variable, a bare "NAME" removes it. The child
// dies with this process, so a failed test leaves nothing running.
Program startProgram(const std::string& path, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& changes, bool captureStderr);

// A field in kB of /proc/PID/status (VmRSS, VmHWM), or -1.
long statusKilobytes(pid_t pid, const char* field);

// Waits until the program ends or the timeout passes; true with the wait
// status if it ended.
bool waitForExit(Program& program, double timeoutSeconds, int& status);
// Ends a program that is still running (SIGKILL) and reaps it.
void endProgram(Program& program);
// Everything the program wrote on stderr up to now (after it has ended: all).
std::string readStderr(Program& program);

// The viewable top-level window titled `title`, or 0 after the timeout.
Window waitForWindow(Display* display, const char* title, double timeoutSeconds);
// What a window manager sends when the user closes a window.
void sendDeleteWindow(Display* display, Window window);

struct Finished {
    bool ended = false; // false: still running at the timeout, then killed
    int status = 0;     // wait status
    double seconds = 0; // from start to end
    std::string stderrText;
};
// Runs `path` without arguments in the environment changed by `changes`, to
// its end or the timeout, capturing its stderr.
Finished runToEnd(const std::string& path, const std::vector<std::string>& changes,
                  double timeoutSeconds);

// What a user is promised when there is no display: the program ends within
// a second (no retrying, no waiting for a server), with a non-zero exit code
// and one line on stderr that names the display. Empty when `run` kept it;
// otherwise what went wrong.
std::string brokenNoDisplayPromise(const Finished& run);

// A display with no server: none of Xvfb's own choices (it takes the lowest
// free numbers) and no socket or lock file on this machine.
std::string deadDisplay();

// Standard output of a shell command, run with a time limit.
std::string commandOutput(const std::string& command);

double secondsSince(const struct timespec& start);
void sleepFor(double seconds);
