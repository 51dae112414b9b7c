// orbit_animator's own dealings with X11, around what freeglut does there:
// the choice of display before GLUT starts, the one line and exit code 1
// with which the program ends when the display or its window is lost or
// refuses what GLUT asks of it, and the window's class name. Not a window
// system layer: GLUT opens the display and the window and runs the loop.
// X11 builds only (freeglut on Linux speaks X11 alone).
#pragma once

// Before glutInit, with the command line it will read: ends the program with
// one line where there is no X display to use (DISPLAY unset and no
// -display option; on Wayland, DISPLAY is Xwayland's), and sets up the
// handlers that turn GLUT's and Xlib's fatal errors into one line each.
void prepareDisplay(int argc, char** argv);

// After glutCreateWindow: names the new window's WM_CLASS, which freeglut
// leaves unnamed, and notes the window, so that an error about it once it
// has been destroyed by someone else says so (also when freeglut, taking the
// destroyed window for hidden, would draw into it no more).
void nameWindowClass();
