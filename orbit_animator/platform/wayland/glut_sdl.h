// The GLUT calls that orbit_animator makes, over SDL2 on a Wayland display:
// a window of SDL's (an xdg_toplevel with libdecor's decorations where the
// compositor draws none), an EGL context, swaps paced by the compositor's
// frame callbacks, a drawing buffer in the output's own pixels. Not a
// general GLUT, and never used on X11, where freeglut serves the program:
// glut_choice.cpp sends each call to one or the other.
#pragma once

// Before waylandGlutInit: the display to open, for SDL and for messages.
void waylandGlutUse(const char* displayName);

void waylandGlutInit(int* argcp, char** argv);
void waylandGlutInitDisplayMode(unsigned int mode);
void waylandGlutInitWindowPosition(int x, int y);
void waylandGlutInitWindowSize(int width, int height);
int waylandGlutCreateWindow(const char* title);
void waylandGlutDisplayFunc(void (*callback)());
void waylandGlutIdleFunc(void (*callback)());
void waylandGlutPostRedisplay();
void waylandGlutSwapBuffers();
void waylandGlutMainLoop();
