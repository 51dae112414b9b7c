// The order of one pass of glutMainLoop, apart from what each step does on
// Windows: every waiting message is dispatched first (a message may ask for
// a redisplay: a paint, a new size), then a pending redisplay is drawn, then
// the idle callback runs, or, when there is none and no frame is due, the
// loop sleeps until a message arrives. So a redisplay that idle asks for is always drawn before
// idle runs again, and idle runs on every pass in which no message waits.
// Pure control flow over function pointers, with no Windows header; the
// tests drive it with recording steps.
#pragma once

struct MainLoopSteps {
    // Takes one waiting message and dispatches it; false when none waits.
    bool (*dispatchMessage)();
    // Sleeps until a message arrives.
    void (*waitForMessage)();
    // The program's callbacks; null when none is registered.
    void (*display)();
    void (*idle)();
    // Reports pending GL errors after the callbacks (-gldebug); null if off.
    void (*reportErrors)();
};

// One pass. `redisplayPending` is the window's flag, which glutPostRedisplay
// and the window procedure set; it is cleared before the display callback
// runs, so that the callback may ask for the next frame itself.
void runMainLoopPass(const MainLoopSteps& steps, bool& redisplayPending);
