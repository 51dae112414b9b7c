// A private X server for the window tests and the frame-rate benchmark: an
// Xvfb that picks its own free display, the environment that puts a program
// on it, and the few X requests and xdotool runs that drive and inspect the
// program's windows. Every wait has a timeout; it never touches a
// process it did not start (those are tools/testing/test_process.h's).
// Test support, not program code.
#pragma once

#include "tools/testing/test_process.h"

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct XSession {
    pid_t server = -1;
    std::string display; // ":N", as Xvfb reported it
    Display* connection = nullptr;
};

// Starts Xvfb with one screen, WIDTHxHEIGHTxDEPTH as Xvfb's -screen option
// takes it (1024 x 768 of depth 24 unless given), and `more` of its options
// (such as "-extension", "MIT-SHM" to go without shared memory), and
// connects to it. On
// failure returns false with a one-line reason in `error`. From then on an X
// error on a window that has gone is ignored, and any other is reported on
// stderr rather than ending this process: a request that failed shows in
// what it returns.
bool startXSession(XSession& session, std::string& error, const char* screen = "1024x768x24",
                   const std::vector<std::string>& more = {});
void stopXSession(XSession& session);

// The environment changes for startProgram that put a program on `display`
// alone: DISPLAY set (removed, for an empty one), WAYLAND_DISPLAY and
// SDL_VIDEODRIVER removed, so that no other window system is chosen.
std::vector<std::string> displayEnvironment(const std::string& display);

// The viewable top-level window whose title is `title` and whose WM_CLASS
// class is `wmClass` (either may be null: any), or 0 after the timeout; a
// window that a window manager (or a test) has put into a frame of its own
// is found inside it.
Window waitForWindow(Display* display, const char* title, const char* wmClass,
                     double timeoutSeconds);

struct Geometry {
    int x = 0; // the window's top-left pixel on the screen
    int y = 0;
    int width = 0;
    int height = 0;
};
// All zero when the window cannot be read (it has gone).
Geometry windowGeometry(Display* display, Window window);

// What a window manager sends when the user closes a window.
void sendDeleteWindow(Display* display, Window window);

// Three ways a program loses its display or its window, each as a test
// acts it out against the program's window: the X server ends (as at
// logout); the client that made the window is killed (xkill, xdotool
// windowkill: the server closes its connection); another client destroys
// the window.
void endServer(XSession& session, Window window);
void killClient(XSession& session, Window window);
void destroyWindow(XSession& session, Window window);

// Runs xdotool (real input through XTEST) with these arguments on the
// display, for 10 s at most; true when it succeeded. Its output and errors
// go to `said` when one is given, to this process's otherwise.
bool xdotool(const std::string& display, const std::string& arguments,
             std::string* said = nullptr);

// What a user is promised when there is no display: the program ends within
// a second (no retrying, no waiting for a server), with a non-zero exit code
// and one line on stderr that names the display. Empty when `run` kept it;
// otherwise what went wrong.
std::string brokenNoDisplayPromise(const Finished& run);

// A display with no server: none of Xvfb's own choices (it takes the lowest
// free numbers) and no socket or lock file on this machine.
std::string deadDisplay();
