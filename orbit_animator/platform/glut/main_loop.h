// The order of one pass of glutMainLoop, apart from what each step does on
// its system: every waiting message is dispatched first (a message may ask for
// a redisplay: a paint, a new size), then a pending redisplay is drawn, then
// the idle callback runs, or, when there is none and no frame is due, the
// loop sleeps until a message arrives. So a redisplay that idle asks for is
// always drawn before idle runs again, and idle runs on every pass in which
// no message waits. Pure control flow with no system header.
#pragma once

// The steps that touch the system, chosen at link time: glut_win32.cpp
// defines them with USER32 and OPENGL32, glut_sdl.cpp with SDL2, the tests
// with recording ones.
// Takes one waiting message and dispatches it; false when none waits.
bool dispatchWaitingMessage();
// Sleeps until a message arrives.
void waitForMessage();
// Reports the pending GL errors on stderr (-gldebug).
void reportGlErrors();

// One pass, with the program's callbacks as registered (null: none) and
// -gldebug's choice, read afresh on every pass, since a callback may
// register others. `redisplayPending` is the window's flag, which
// glutPostRedisplay and the window procedure set; it is cleared before the
// display callback runs, so that the callback may ask for the next frame
// itself. With -gldebug the GL errors are reported after the callbacks.
void runMainLoopPass(void (*display)(), void (*idle)(), bool glDebug, bool& redisplayPending);
