// The one GLUT that orbit_animator's calls reach on Linux, chosen at
// start-up: freeglut on X11, or the GLUT over SDL2 of glut_sdl.cpp on
// Wayland. The program's objects are linked with --wrap for each of the ten
// calls, so that main.cpp, unchanged, calls __wrap_glutInit and the rest
// here; __real_glutInit is freeglut's own. freeglut's calls among its own
// functions are not wrapped.
//
// Also the test hook that holds the kick schedule: where
// ORBIT_ANIMATOR_TEST_IDLE_CALLS is a number N, the program's idle callback
// runs N times and then no more, so that a window shows the field at one
// kick of the schedule, whichever GLUT draws it.
#include "glut_choice.h"

#include "glut_sdl.h"

#include <cstdlib>

extern "C" {
void __real_glutInit(int* argcp, char** argv);
void __real_glutInitDisplayMode(unsigned int mode);
void __real_glutInitWindowPosition(int x, int y);
void __real_glutInitWindowSize(int width, int height);
int __real_glutCreateWindow(const char* title);
void __real_glutDisplayFunc(void (*callback)());
void __real_glutIdleFunc(void (*callback)());
void __real_glutPostRedisplay();
void __real_glutSwapBuffers();
void __real_glutMainLoop();
}

namespace {

struct Choice {
    bool onWayland;
    void (*idle)();   // the program's, where the hook holds it
    long idleCallsLeft;
};

Choice choice;

void registerIdle(void (*callback)())
{
    if (choice.onWayland)
        waylandGlutIdleFunc(callback);
    else
        __real_glutIdleFunc(callback);
}

void heldIdle()
{
    if (choice.idleCallsLeft-- > 0) {
        choice.idle();
        return;
    }
    // The last frame asked for has been drawn: no idle work is left, and
    // the loop waits for events.
    registerIdle(nullptr);
}

} // namespace

void useWaylandGlut(const char* displayName)
{
    choice.onWayland = true;
    waylandGlutUse(displayName);
}

bool onWaylandGlut()
{
    return choice.onWayland;
}

extern "C" {

void __wrap_glutInit(int* argcp, char** argv)
{
    if (choice.onWayland)
        waylandGlutInit(argcp, argv);
    else
        __real_glutInit(argcp, argv);
}

void __wrap_glutInitDisplayMode(unsigned int mode)
{
    if (choice.onWayland)
        waylandGlutInitDisplayMode(mode);
    else
        __real_glutInitDisplayMode(mode);
}

void __wrap_glutInitWindowPosition(int x, int y)
{
    if (choice.onWayland)
        waylandGlutInitWindowPosition(x, y);
    else
        __real_glutInitWindowPosition(x, y);
}

void __wrap_glutInitWindowSize(int width, int height)
{
    if (choice.onWayland)
        waylandGlutInitWindowSize(width, height);
    else
        __real_glutInitWindowSize(width, height);
}

int __wrap_glutCreateWindow(const char* title)
{
    return choice.onWayland ? waylandGlutCreateWindow(title) : __real_glutCreateWindow(title);
}

void __wrap_glutDisplayFunc(void (*callback)())
{
    if (choice.onWayland)
        waylandGlutDisplayFunc(callback);
    else
        __real_glutDisplayFunc(callback);
}

void __wrap_glutIdleFunc(void (*callback)())
{
    const char* held = std::getenv("ORBIT_ANIMATOR_TEST_IDLE_CALLS");
    if (callback != nullptr && held != nullptr && held[0] != '\0') {
        choice.idle = callback;
        choice.idleCallsLeft = std::strtol(held, nullptr, 10);
        callback = heldIdle;
    }
    registerIdle(callback);
}

void __wrap_glutPostRedisplay()
{
    if (choice.onWayland)
        waylandGlutPostRedisplay();
    else
        __real_glutPostRedisplay();
}

void __wrap_glutSwapBuffers()
{
    if (choice.onWayland)
        waylandGlutSwapBuffers();
    else
        __real_glutSwapBuffers();
}

void __wrap_glutMainLoop()
{
    if (choice.onWayland)
        waylandGlutMainLoop();
    else
        __real_glutMainLoop();
}

} // extern "C"
