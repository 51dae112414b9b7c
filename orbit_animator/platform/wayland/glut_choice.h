// The choice between freeglut (X11) and the GLUT over SDL2 (Wayland) that
// orbit_animator's GLUT calls reach (glut_choice.cpp), made once, before
// glutInit. Without a call of useWaylandGlut every call goes to freeglut.
#pragma once

// Every GLUT call from now on goes to the Wayland GLUT, on `displayName`.
void useWaylandGlut(const char* displayName);
bool onWaylandGlut();
