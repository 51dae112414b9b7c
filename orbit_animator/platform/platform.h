// What orbit_animator asks of the platform around its GLUT, before and after
// GLUT makes the window. Each platform defines these calls in a file of its
// own, and CMake links the one the build is for: x11/ (freeglut on X11),
// win32/ (our GLUT over Win32 and WGL), web/ (emscripten's GLUT). Not a
// window-system layer: GLUT opens the display and the window and runs the
// loop on every platform.
#pragma once

// Before glutInit, with the command line it will read. On X11: ends the
// program with one line where there is no X display to use (DISPLAY unset
// and no -display option; on Wayland, DISPLAY is Xwayland's), and sets up
// the handlers that turn GLUT's and Xlib's fatal errors into one line each,
// with exit code 1. Elsewhere nothing: there is no display to choose, and
// the GLUT reports its own failures.
void prepareDisplay(int argc, char** argv);

// After glutCreateWindow. On X11: names the new window's WM_CLASS, which
// freeglut leaves unnamed, and notes the window, so that an error about it
// once it has been destroyed by someone else says so (also when freeglut,
// taking the destroyed window for hidden, would draw into it no more).
// Elsewhere nothing: a Win32 window's class is our GLUT's, and a page's
// canvas has none.
void nameWindowClass();
