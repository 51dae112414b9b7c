// orbit_animator in the browser, around emscripten's GLUT and the two
// --js-library files beside this one (glut_pacing.js, glut_device_pixels.js):
// the calls of platform.h have nothing to do here. The page's canvas is the
// display and has no window class, and the GLUT reports its own failures.
#include "../platform.h"

void prepareDisplay(int, char**) {}

void nameWindowClass() {}
