// What the end-to-end tests need of a real X session: their own Xvfb on a
// free display, a program started on it, real input through xdotool, a
// small X client (find a window, ask it to close, cover it), and
// screenshots taken with ImageMagick's import. Every wait has a timeout, and
// only processes started here are ever stopped, by their process id.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct XSession {
    pid_t server;        // the Xvfb process, 0 when none runs
    std::string display; // ":N"
    Display* connection;
};

// Starts Xvfb with one 800 x 600 screen of depth 24; false, with the reason
// in *error, when it does not come up within a few seconds.
bool startXSession(XSession* session, std::string* error);
void stopXSession(XSession* session);

struct Started {
    pid_t pid;     // 0 when the program could not be started
    int errorPipe; // read end of the program's stderr
};

// Runs `path` with DISPLAY set to `display` (or unset, for an empty one) and
// no Wayland display, stdout to /dev/null and stderr to a pipe.
Started startProgram(const char* path, const std::string& display);
// The exit status as waitpid gives it, or -1 when the process has not ended
// within timeoutMs (it keeps running then).
int waitForExit(pid_t pid, int timeoutMs);
// Ends a process of ours that is still running, and reaps it.
void killProgram(pid_t pid);
// Everything the program wrote on stderr until it closed the pipe.
std::string readAll(int fd);

// The mapped top-level window whose WM_CLASS class is `wmClass`, or 0 when
// none appears within timeoutMs.
Window findWindow(Display* connection, const char* wmClass, int timeoutMs);

struct Geometry {
    int x; // the window's top-left corner on the screen
    int y;
    int width;
    int height;
};
Geometry windowGeometry(Display* connection, Window window);

// The close request of a window manager: WM_PROTOCOLS with WM_DELETE_WINDOW.
void sendDeleteWindow(Display* connection, Window window);

struct Screenshot {
    int width;
    int height;
    std::vector<std::uint8_t> rgb; // 3 bytes a pixel, rows top to bottom
};
// The whole screen, through `import -window root`; empty on failure.
Screenshot takeScreenshot(const std::string& display);

// Runs xdotool with these arguments on the display; true when it succeeded.
bool xdotool(const std::string& display, const std::string& arguments);
