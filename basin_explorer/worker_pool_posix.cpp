// The worker pool's threads on POSIX (worker_pool_threads.h): a mutex and
// two condition variables, detached threads that start with every signal
// blocked, pthread_once, and sched_yield for the polling thread. Built
// everywhere but on Windows; the count of cores is worker_pool_cores_linux's
// or worker_pool_cores_sysconf's.
#include "worker_pool.h"
#include "worker_pool_threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace {

struct PoolThreads {
    pthread_mutex_t lock;
    pthread_cond_t conditions[2]; // by PoolCondition
    void (*loop)();
};

PoolThreads threads;

void* workerThread(void*)
{
    threads.loop();
    return nullptr;
}

} // namespace

void initialisePoolLocks()
{
    pthread_mutex_init(&threads.lock, nullptr);
    pthread_cond_init(&threads.conditions[WorkToDo], nullptr);
    pthread_cond_init(&threads.conditions[WorkDone], nullptr);
}

void lockPool()
{
    pthread_mutex_lock(&threads.lock);
}

void unlockPool()
{
    pthread_mutex_unlock(&threads.lock);
}

void sleepOn(PoolCondition condition)
{
    pthread_cond_wait(&threads.conditions[condition], &threads.lock);
}

void wakeAll(PoolCondition condition)
{
    pthread_cond_broadcast(&threads.conditions[condition]);
}

int startWorkers(int wanted, void (*loop)())
{
    threads.loop = loop;
    // Signals stay with the threads that were there before: a worker
    // inherits the mask of its creator.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    int started = 0;
    pthread_t thread;
    while (started < wanted && pthread_create(&thread, nullptr, workerThread, nullptr) == 0) {
        pthread_detach(thread);
        ++started;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started;
}

void callOnce(void (*make)())
{
    static pthread_once_t made = PTHREAD_ONCE_INIT;
    pthread_once(&made, make);
}

void yieldProcessor()
{
    sched_yield();
}
