// The worker pool's threads on Windows (worker_pool_threads.h): a slim
// reader/writer lock and two condition variables, threads of CreateThread
// whose handles are closed at once, InitOnceExecuteOnce, and SwitchToThread
// for the polling thread. Built on Windows alone.
#include "worker_pool.h"
#include "worker_pool_threads.h"

#include <windows.h>

namespace {

// A zeroed SRWLOCK and CONDITION_VARIABLE are their initial values.
struct PoolThreads {
    SRWLOCK lock;
    CONDITION_VARIABLE conditions[2]; // by PoolCondition
    void (*loop)();
    INIT_ONCE made;
};

PoolThreads threads;

DWORD WINAPI workerThread(LPVOID)
{
    threads.loop();
    return 0;
}

BOOL CALLBACK makeOnce(PINIT_ONCE, PVOID make, PVOID*)
{
    reinterpret_cast<void (*)()>(make)();
    return TRUE;
}

} // namespace

void initialisePoolLocks() {}

void lockPool()
{
    AcquireSRWLockExclusive(&threads.lock);
}

void unlockPool()
{
    ReleaseSRWLockExclusive(&threads.lock);
}

void sleepOn(PoolCondition condition)
{
    SleepConditionVariableSRW(&threads.conditions[condition], &threads.lock, INFINITE, 0);
}

void wakeAll(PoolCondition condition)
{
    WakeAllConditionVariable(&threads.conditions[condition]);
}

int processorCores()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return int(system.dwNumberOfProcessors);
}

int startWorkers(int wanted, void (*loop)())
{
    threads.loop = loop;
    int started = 0;
    while (started < wanted) {
        HANDLE thread = CreateThread(nullptr, 0, workerThread, nullptr, 0, nullptr);
        if (thread == nullptr)
            break;
        CloseHandle(thread);
        ++started;
    }
    return started;
}

// INIT_ONCE_STATIC_INIT is all zeros.
void callOnce(void (*make)())
{
    InitOnceExecuteOnce(&threads.made, makeOnce, reinterpret_cast<PVOID>(make), nullptr);
}

void yieldProcessor()
{
    SwitchToThread();
}
