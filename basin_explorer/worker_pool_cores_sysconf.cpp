// The worker pool's count of cores on a POSIX system other than Linux
// (worker_pool_threads.h): the cores online, as sysconf tells them (in the
// browser, the page's hardware concurrency).
#include "worker_pool_threads.h"

#include <unistd.h>

int processorCores()
{
    return int(sysconf(_SC_NPROCESSORS_ONLN));
}
