// The worker pool on the operating system's own threads: Win32 threads with
// a slim reader/writer lock and condition variables on Windows (the MinGW
// toolchain's win32 thread model has no std::thread), POSIX threads
// elsewhere. One lock guards the whole state; its two waits (a worker for
// its next task, the dispatching thread for the tasks to return) are on
// condition variables, re-checked in a loop against spurious wake-ups. The
// spin hint and the yield that a polling thread uses are here too, beside the
// threads whose work it waits for.
#include "worker_pool.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

constexpr int MaxWorkers = 64;

#ifdef _WIN32
typedef SRWLOCK Lock;
typedef CONDITION_VARIABLE Condition;
#else
typedef pthread_mutex_t Lock;
typedef pthread_cond_t Condition;
#endif

struct PoolState {
    int workers;
    unsigned generation; // counts the calls of runOnWorkers
    void (*task)(void*);
    void* argument;
    int running; // workers not yet back from the current task
    Lock lock;
    Condition workToDo;
    Condition workDone;
};

PoolState pool;

#ifdef _WIN32

// A zeroed SRWLOCK and CONDITION_VARIABLE are their initial values.
void initialiseLocks() {}

void lock()
{
    AcquireSRWLockExclusive(&pool.lock);
}

void unlock()
{
    ReleaseSRWLockExclusive(&pool.lock);
}

void sleepOn(Condition* condition)
{
    SleepConditionVariableSRW(condition, &pool.lock, INFINITE, 0);
}

void wakeAll(Condition* condition)
{
    WakeAllConditionVariable(condition);
}

int processorCores()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return int(system.dwNumberOfProcessors);
}

#else

void initialiseLocks()
{
    pthread_mutex_init(&pool.lock, nullptr);
    pthread_cond_init(&pool.workToDo, nullptr);
    pthread_cond_init(&pool.workDone, nullptr);
}

void lock()
{
    pthread_mutex_lock(&pool.lock);
}

void unlock()
{
    pthread_mutex_unlock(&pool.lock);
}

void sleepOn(Condition* condition)
{
    pthread_cond_wait(condition, &pool.lock);
}

void wakeAll(Condition* condition)
{
    pthread_cond_broadcast(condition);
}

// The cores this process may run on, which a container or `taskset` may
// have narrowed.
int processorCores()
{
#ifdef __linux__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return CPU_COUNT(&allowed);
#endif
    return int(sysconf(_SC_NPROCESSORS_ONLN));
}

#endif

void workerLoop()
{
    lock();
    unsigned seen = 0;
    for (;;) {
        while (pool.generation == seen)
            sleepOn(&pool.workToDo);
        seen = pool.generation;
        void (*task)(void*) = pool.task;
        void* argument = pool.argument;
        unlock();
        task(argument);
        lock();
        if (--pool.running == 0)
            wakeAll(&pool.workDone);
    }
}

#ifdef _WIN32

DWORD WINAPI workerThread(LPVOID)
{
    workerLoop();
    return 0;
}

bool startWorker()
{
    HANDLE thread = CreateThread(nullptr, 0, workerThread, nullptr, 0, nullptr);
    if (thread == nullptr)
        return false;
    CloseHandle(thread);
    return true;
}

#else

void* workerThread(void*)
{
    workerLoop();
    return nullptr;
}

bool startWorker()
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, workerThread, nullptr) != 0)
        return false;
    pthread_detach(thread);
    return true;
}

#endif

void makePool()
{
    initialiseLocks();
    // The dispatching thread keeps a core of its own: the pass it runs writes
    // every pixel from there, and measured faster with one worker fewer
    // than cores. On one core there are no workers at all.
    int wanted = processorCores() - 1;
    if (wanted > MaxWorkers)
        wanted = MaxWorkers;
#ifndef _WIN32
    // Signals stay with the threads that were there before: a worker
    // inherits the mask of its creator.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
#endif
    // No job has been posted yet (generation 0), so a worker that starts
    // late misses nothing.
    while (pool.workers < wanted && startWorker())
        ++pool.workers;
#ifndef _WIN32
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
}

#ifdef _WIN32

INIT_ONCE poolMade = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK makePoolOnce(PINIT_ONCE, PVOID, PVOID*)
{
    makePool();
    return TRUE;
}

void ensurePool()
{
    InitOnceExecuteOnce(&poolMade, makePoolOnce, nullptr, nullptr);
}

#else

pthread_once_t poolMade = PTHREAD_ONCE_INIT;

void ensurePool()
{
    pthread_once(&poolMade, makePool);
}

#endif

void waitForRunningTasks()
{
    while (pool.running > 0)
        sleepOn(&pool.workDone);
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
    lock();
    waitForRunningTasks();
    pool.task = task;
    pool.argument = argument;
    pool.running = pool.workers;
    ++pool.generation;
    wakeAll(&pool.workToDo);
    unlock();
}

void waitForWorkers()
{
    lock();
    waitForRunningTasks();
    unlock();
}

void pauseProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void yieldProcessor()
{
#ifdef _WIN32
    SwitchToThread();
#else
    sched_yield();
#endif
}
