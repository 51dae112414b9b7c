// What the worker pool (worker_pool.cpp) asks of the system's threads: one
// lock with two conditions to sleep on, the number of cores, starting the
// workers, a call made once. One file per system implements it, chosen by
// the build: worker_pool_posix.cpp (POSIX threads, with the count of cores
// from worker_pool_cores_linux.cpp or worker_pool_cores_sysconf.cpp) and
// worker_pool_win32.cpp (Win32 threads, a slim reader/writer lock and
// condition variables: the MinGW toolchain's win32 thread model has no
// std::thread). No hand-off of its own: that is the pool's.
#pragma once

// The pool's lock, and the conditions its two waits sleep on: a worker for
// its next task, the dispatching thread for the tasks to return.
enum PoolCondition { WorkToDo, WorkDone };
void initialisePoolLocks();
void lockPool();
void unlockPool();
// Called with the lock held; sleeps with it given up, and holds it again
// on return. A wake-up may be spurious.
void sleepOn(PoolCondition condition);
void wakeAll(PoolCondition condition);

// The cores this process may run on.
int processorCores();
// Up to `wanted` threads, each running loop(), which never returns: how
// many were started.
int startWorkers(int wanted, void (*loop)());
// make() once in the process, on the first call; a call meanwhile on another
// thread returns once it is done.
void callOnce(void (*make)());
