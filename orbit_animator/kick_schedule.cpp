// The shared kick strength and its schedule.
#include "kick_schedule.h"

#include "standard_map.h"

// Statically initialised, so a frame drawn before the first idle pass uses it.
double kick = KickStart;

double nextKick(double current)
{
    const double next = current + KickStep;
    return next > KickLimit ? KickStart : next;
}
