// orbit_animator on Windows, around our GLUT (glut_win32.cpp): the calls of
// platform.h have nothing to do here. There is no display to choose, the
// GLUT reports its own failures with one line and exit code 1, and the
// window's class is the one the GLUT registers.
#include "../platform.h"

void prepareDisplay(int, char**) {}

void nameWindowClass() {}
