// The worker pool: every worker runs each task once, the waits return when
// and only when their conditions hold, and the pool serves call after call.
#include "basin_explorer/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct Tally {
    std::atomic<int> started;
    std::atomic<int> finished;
    std::atomic<bool> release; // tasks block until this is set
};

void countAndFinish(void* argument)
{
    Tally& tally = *static_cast<Tally*>(argument);
    tally.started.fetch_add(1);
    while (!tally.release.load())
        reportProgress();
    tally.finished.fetch_add(1);
    reportProgress();
}

bool allStarted(void* argument)
{
    return static_cast<Tally*>(argument)->started.load() == workerCount();
}

bool allFinished(void* argument)
{
    return static_cast<Tally*>(argument)->finished.load() == workerCount();
}

TEST(WorkerPool, EveryWorkerRunsEachTaskOnce)
{
    const int workers = workerCount();
    ASSERT_GE(workers, 0);
    ASSERT_LE(workers, 64);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Tally tally = {};
        tally.release = round % 2 == 0; // odd rounds hold the tasks until all started
        runOnWorkers(countAndFinish, &tally);
        waitUntil(allStarted, &tally);
        EXPECT_EQ(tally.started.load(), workers);
        tally.release = true;
        waitUntil(allFinished, &tally);
        waitForWorkers();
        EXPECT_EQ(tally.finished.load(), workers);
    }
}

void sleepless(void*) {}

TEST(WorkerPool, RunOnWorkersWaitsForTheTaskBefore)
{
    Tally tally = {};
    runOnWorkers(countAndFinish, &tally);
    waitUntil(allStarted, &tally);
    tally.release = true;
    // Without waitForWorkers: the next call must not overtake the first.
    runOnWorkers(sleepless, nullptr);
    EXPECT_EQ(tally.finished.load(), workerCount());
    waitForWorkers();
}

} // namespace
