// What orbit_animator asks of the platform around its GLUT, before and after
// GLUT makes the window. Each platform defines these calls in a file of its
// own, and CMake links the one the build is for: x11/ (freeglut on X11),
// win32/ (our GLUT over Win32 and WGL), web/ (emscripten's GLUT). Not a
// window-system layer: GLUT opens the display and the window and runs the
// loop on every platform.
#pragma once

// Before glutInit, with the command line it will read. On Linux: chooses
// the window system (-display or DISPLAY: X11, which on a Wayland desktop
// is Xwayland; else WAYLAND_DISPLAY: Wayland itself; SDL_VIDEODRIVER may
// ask for either), or ends the program with one line where there is none;
// on X11 it sets up the handlers that turn GLUT's and Xlib's fatal errors
// into one line each, with exit code 1. Elsewhere nothing: there is no display to choose, and
// the GLUT reports its own failures.
void prepareDisplay(int argc, char** argv);

// After glutCreateWindow. On X11 (on Wayland nothing: the window's
// application id is set as it is made): names the new window's WM_CLASS, which
// freeglut leaves unnamed, and notes the window, so that an error about it
// once it has been destroyed by someone else says so (also when freeglut,
// taking the destroyed window for hidden, would draw into it no more).
// Elsewhere nothing: a Win32 window's class is our GLUT's, and a page's
// canvas has none.
void nameWindowClass();
