// The worker pool's count of cores on Linux (worker_pool_threads.h): the
// cores this process may run on, which a container or `taskset` may have
// narrowed; the cores online where the kernel does not say.
#include "worker_pool_threads.h"

#include <sched.h>
#include <unistd.h>

int processorCores()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return CPU_COUNT(&allowed);
    return int(sysconf(_SC_NPROCESSORS_ONLN));
}
