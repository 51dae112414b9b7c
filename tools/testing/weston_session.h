// A private Wayland compositor for the window tests: Debian's weston with a
// socket and a runtime folder of its own, either nested in a private Xvfb
// (its x11 backend and pixman renderer: a seat fed from the X pointer, its
// output shown in the Xvfb's root window pixel for pixel) or headless (no
// seat at all). What weston itself tells of its windows (weston-debug's
// scene graph), and the pointer moves that land where they are meant to.
// Every wait has a timeout; it ends only the compositor it started. Test
// support, not program code.
#pragma once

#include "tools/testing/x_session.h"

#include <string>
#include <vector>

struct WestonSession {
    Program compositor;
    std::string runtimeFolder; // XDG_RUNTIME_DIR, made for this session
    std::string socket;        // WAYLAND_DISPLAY, a name in runtimeFolder
    std::string xDisplay;      // the X server it is nested in, or empty: headless
    int outputWidth = 0; // in weston's units
    int outputHeight = 0;
    int scale = 1;       // screen pixels to one of weston's units
};

// Starts weston nested in the X server `xDisplay` with an output of
// width x height of its units at the root window's top-left corner, each
// unit `scale` x `scale` pixels of the screen, or on the headless backend
// where `xDisplay` is empty; waits until its socket is there and its desktop
// is drawn. On failure returns false with a one-line reason.
bool startWeston(WestonSession& session, const std::string& xDisplay, int width, int height,
                 std::string& error, int scale = 1);
// Ends the compositor (SIGKILL, by its process id) and removes its folder.
void stopWeston(WestonSession& session);

// The environment changes for startProgram that put a program on the
// compositor alone: WAYLAND_DISPLAY and XDG_RUNTIME_DIR set, DISPLAY and
// SDL_VIDEODRIVER removed.
std::vector<std::string> waylandEnvironment(const WestonSession& session);

// A new connection to the compositor's socket, as a parent hands one to a
// client in WAYLAND_SOCKET: a descriptor that child processes inherit, for
// the caller to close once the child has it; -1 when none could be made.
int westonClientSocket(const WestonSession& session);

// Where weston shows the top-level window titled `title`: its surface's
// place and size on the X server's screen (in pixels, whatever the output's
// scale), which for a window without decorations of the compositor's own is
// the client area. Nothing (all zero) until there is one.
Geometry westonWindow(const WestonSession& session, const char* title);
// The application id of the top-level window titled `title`, as weston's
// scene graph tells it; empty where there is no such window.
std::string westonApplicationId(const WestonSession& session, const char* title);
// Waits until westonWindow gives an area that `accept` takes (a first one,
// a new size), for timeoutSeconds at most; the last area read.
Geometry waitForWestonWindow(const WestonSession& session, const char* title,
                             bool (*accept)(const Geometry& area, const Geometry& before),
                             const Geometry& before, double timeoutSeconds);

// Moves the pointer to (x, y) of the screen so that weston's pointer lands
// there exactly: weston follows the X pointer by relative motion, but takes
// the place where it comes in from outside its window as it is.
bool westonPointerTo(const WestonSession& session, int x, int y);
// The caption that libdecor draws above the client area where the
// compositor draws no decorations (weston's): a bar of this many of
// weston's units, its close button's middle 16 units in from its right end.
constexpr int LibdecorCaptionHeight = 24;
// A double click in the middle row of the caption above the client area
// `area`: the window is maximised, or restored. False when xdotool failed.
bool westonDoubleClickCaption(const WestonSession& session, const Geometry& area);
// A click on the caption's close button. False when xdotool failed.
bool westonClickClose(const WestonSession& session, const Geometry& area);

// What a program's one line must hold when it gives up on the compositor:
// it ended (within `waited` seconds) with exit code 1, not by a signal,
// and one line on stderr that names `display` and `cause` and does not end
// in an empty reason. Empty when it kept that promise, else what went
// wrong.
std::string brokenWaylandPromise(bool ended, double waited, int status, const std::string& errors,
                                 const std::string& display, const std::string& cause);

// For waitForWestonWindow: the first area there is, or one of another size
// than `before`.
bool anyArea(const Geometry& area, const Geometry& before);
bool anotherSize(const Geometry& area, const Geometry& before);
