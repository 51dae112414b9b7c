// The worker pool's hand-off (worker_pool.h) over the system's threads
// (worker_pool_threads.h, one file per system). One lock guards the whole
// state; its two waits (a worker for its next task, the dispatching thread
// for the tasks to return) are on conditions, re-checked in a loop against
// spurious wake-ups. The spin hint that a polling thread uses is here too,
// beside the threads whose work it waits for; the yield is the system's.
#include "worker_pool.h"
#include "worker_pool_threads.h"

namespace {

constexpr int MaxWorkers = 64;

struct PoolState {
    int workers;
    unsigned generation; // counts the calls of runOnWorkers
    void (*task)(void*);
    void* argument;
    int running; // workers not yet back from the current task
};

PoolState pool;

void workerLoop()
{
    lockPool();
    unsigned seen = 0;
    for (;;) {
        while (pool.generation == seen)
            sleepOn(WorkToDo);
        seen = pool.generation;
        void (*task)(void*) = pool.task;
        void* argument = pool.argument;
        unlockPool();
        task(argument);
        lockPool();
        if (--pool.running == 0)
            wakeAll(WorkDone);
    }
}

void makePool()
{
    initialisePoolLocks();
    // The dispatching thread keeps a core of its own: the pass it runs writes
    // every pixel from there, and measured faster with one worker fewer
    // than cores. On one core there are no workers at all.
    int wanted = processorCores() - 1;
    if (wanted > MaxWorkers)
        wanted = MaxWorkers;
    // No job has been posted yet (generation 0), so a worker that starts
    // late misses nothing.
    pool.workers = startWorkers(wanted, workerLoop);
}

void ensurePool()
{
    callOnce(makePool);
}

void waitForRunningTasks()
{
    while (pool.running > 0)
        sleepOn(WorkDone);
}

} // namespace

int workerCount()
{
    ensurePool();
    return pool.workers;
}

void runOnWorkers(void (*task)(void*), void* argument)
{
    ensurePool();
    lockPool();
    waitForRunningTasks();
    pool.task = task;
    pool.argument = argument;
    pool.running = pool.workers;
    ++pool.generation;
    wakeAll(WorkToDo);
    unlockPool();
}

void waitForWorkers()
{
    lockPool();
    waitForRunningTasks();
    unlockPool();
}

void pauseProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
