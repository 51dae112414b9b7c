// One pass of the main loop, in GLUT's order.
#include "main_loop.h"

void runMainLoopPass(void (*display)(), void (*idle)(), bool glDebug, bool& redisplayPending)
{
    while (dispatchWaitingMessage()) {
    }
    if (redisplayPending && display != nullptr) {
        redisplayPending = false;
        display();
    }
    // Without idle work the loop sleeps, unless a frame is already due.
    if (idle != nullptr)
        idle();
    else if (!redisplayPending)
        waitForMessage();
    if (glDebug)
        reportGlErrors();
}
