// One pass of the main loop, in GLUT's order.
#include "main_loop.h"

void runMainLoopPass(const MainLoopSteps& steps, bool& redisplayPending)
{
    while (steps.dispatchMessage()) {
    }
    if (redisplayPending && steps.display != nullptr) {
        redisplayPending = false;
        steps.display();
    }
    // Without idle work the loop sleeps, unless a frame is already due.
    if (steps.idle != nullptr)
        steps.idle();
    else if (!redisplayPending)
        steps.waitForMessage();
    if (steps.reportErrors != nullptr)
        steps.reportErrors();
}
