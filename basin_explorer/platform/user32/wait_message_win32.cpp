// WaitMessage on real Windows, where USER32 keeps the queue and win32.h
// routes the shell's call here: after the client area changed size, the
// wait ends once the thread has had no message for GiveBackAfterMs, the
// surface gives back what larger sizes kept, and the system's own
// WaitMessage takes over. Nothing else of the queue is the layer's there.
#include "basin_explorer/platform/surface/surface.h"

BOOL layerWaitMessage()
{
    if (surfaceMayGiveBack()) {
        // Input already in the queue ends the wait at once, as a new
        // message ends WaitMessage; the wait takes no processor time.
        if (MsgWaitForMultipleObjectsEx(0, nullptr, GiveBackAfterMs, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE) != WAIT_TIMEOUT)
            return TRUE;
        surfaceGiveBack();
    }
    return systemWaitMessage();
}
