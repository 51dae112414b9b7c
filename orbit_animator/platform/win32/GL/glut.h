// The least GLUT, for Windows: the ten entry points and the two display-mode
// constants that orbit_animator uses, over Win32 and WGL (glut_win32.cpp), with
// the OpenGL and GLU interfaces that a GLUT header brings along. It is not a
// general GLUT: one window, no input callbacks, no menus, fonts or shapes.
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <GL/glu.h>

// Display modes: RGBA colour is the value 0; the bit GLUT_DOUBLE asks for a
// back buffer. No depth, stencil or alpha buffer is ever requested.
#define GLUT_RGB 0
#define GLUT_DOUBLE 2

void glutInit(int* argcp, char** argv);
void glutInitDisplayMode(unsigned int mode);
void glutInitWindowPosition(int x, int y);
void glutInitWindowSize(int width, int height);
int glutCreateWindow(const char* title);
void glutDisplayFunc(void (*callback)());
void glutIdleFunc(void (*callback)());
void glutPostRedisplay();
void glutSwapBuffers();
void glutMainLoop();
