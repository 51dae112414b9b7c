// The worker pool: every worker runs each task once and at the same time as
// the others, waitForWorkers returns only once every task has returned, and
// the pool serves call after call.
#include "basin_explorer/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
        std::this_thread::yield();
    // Late enough that a waitForWorkers which returned before the tasks
    // did would see it missing.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    tally.finished.fetch_add(1);
}

// Polls until `count` reaches `wanted`; false if it has not after ten
// seconds, which only a lost or a missing task explains.
bool reaches(const std::atomic<int>& count, int wanted)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count.load() != wanted) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// One tally per round, in static storage: should a wait return early, the
// tasks still running count into their own round's tally and fail it
// there, never into another's.
constexpr int Rounds = 200;
Tally tallies[Rounds];
Tally heldTally;

TEST(WorkerPool, EveryWorkerRunsEachTaskOnce)
{
    const int workers = workerCount();
    ASSERT_GE(workers, 0);
    ASSERT_LE(workers, 64);
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        Tally& tally = tallies[round];
        // Odd rounds hold the tasks until every worker has started one: the
        // workers run side by side, not one after another.
        tally.release = round % 2 == 0;
        runOnWorkers(countAndFinish, &tally);
        const bool allStarted = reaches(tally.started, workers);
        tally.release = true;
        ASSERT_TRUE(allStarted) << tally.started.load() << " of " << workers << " started";
        waitForWorkers();
        EXPECT_EQ(tally.started.load(), workers);
        EXPECT_EQ(tally.finished.load(), workers);
    }
}

void sleepless(void*) {}

TEST(WorkerPool, RunOnWorkersWaitsForTheTaskBefore)
{
    runOnWorkers(countAndFinish, &heldTally);
    const bool started = reaches(heldTally.started, workerCount());
    heldTally.release = true;
    ASSERT_TRUE(started);
    // Without waitForWorkers: the next call must not overtake the first.
    runOnWorkers(sleepless, nullptr);
    EXPECT_EQ(heldTally.finished.load(), workerCount());
    waitForWorkers();
}

} // namespace
