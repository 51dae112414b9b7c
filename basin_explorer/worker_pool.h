// A small pool of worker threads, made once on first use with one thread
// for every processor core but the dispatching thread's, and kept until the
// process ends, with the one kind of hand-off the render pass needs: every
// worker runs the same task once while the dispatching thread goes on with
// its own work, and a later call waits for the tasks to return. How the
// tasks and the dispatching thread share their work is theirs to arrange
// (the render pass polls its column slots). One thread dispatches at a
// time. Not a general job queue, and it knows nothing of what the tasks
// compute.
#pragma once

// The number of workers, making the pool on the first call; 0 on a single
// core, or when no thread could be started (then runOnWorkers runs nothing).
int workerCount();

// Each worker calls task(argument) once. Returns at once; waits first for
// the workers of an earlier call to finish.
void runOnWorkers(void (*task)(void*), void* argument);

// Returns when every worker has returned from the task of runOnWorkers.
void waitForWorkers();

// For a thread that polls what another thread writes: a hint to the core
// that this is a spin (x86's PAUSE; nothing elsewhere), and a yield of the
// rest of the thread's time slice to any other thread ready to run.
void pauseProcessor();
void yieldProcessor();
