// The render pass: every sample of a (width + 1) x (height + 1) grid, column
// by column and each column top to bottom, one SetPixel for each sample that
// settles. The last column and row lie just outside the client area; their
// writes are clipped away by the device context.
//
// The calling (window) thread makes every platform call. The counts of the
// columns ahead may come from the worker pool: each worker takes the next
// column not yet taken, fills its counts into a slot of static storage and
// marks it done, while the calling thread writes the columns in order, each
// as soon as it is done, and computes columns ahead itself when it would
// otherwise wait. The slots form a ring: column c goes to slot c % slots, and
// is taken only once the column a ring before it has been written and
// computed. Up to 4K UHD every column has a slot of its own; a larger client
// area goes round the ring. A worker that stalls on a column (its core taken
// by another process) does not hold the pass: after a short wait the calling
// thread computes that column itself, and the worker's late counts are never
// read. The workers get the frame mapping as a copy, never the view; the
// pass returns once the last column is written, and the next pass first
// waits for any worker still busy with this one.
#include "render.h"

#include "newton/newton.h"
#include "platform/clock.h"
#include "view.h"
#include "worker_pool.h"

#include <atomic>
#include <cstdint>

namespace {

// Start points go to the kernel in runs of this many rows.
constexpr int ChunkRows = 256;

struct PassJob {
    FrameMapping mapping;
    int columns;
    int rows;
    NewtonIsa isa;
    void (*workerTook)(int column); // a test's, or null
};

constexpr std::size_t CountCapacity = std::size_t(MaxPassWidth + 1) * (MaxPassHeight + 1);
constexpr int MaxSlots = MaxPassWidth + 1;
// The largest column: X11's largest window and one more row.
constexpr int MaxRows = 32768;
// How long the calling thread waits for a column that a worker has taken
// before it computes the column itself: many times what a column takes,
// far less than a time slice of the scheduler.
constexpr std::int64_t StalledColumnNs = 300 * 1000;

// What takeColumn returns when it takes none.
constexpr int NoColumnLeft = -1;
constexpr int SlotInUse = -2;

struct PassState {
    void (*workerColumnHook)(int column); // the calling thread's alone
    PassJob job; // written only while no worker runs
    int slots;   // likewise
    std::atomic<int> nextColumn;     // the first column nobody has taken
    std::atomic<int> columnsWritten; // the calling thread has written the columns below
    std::atomic<int> slotHolds[MaxSlots]; // the column whose counts are done there, or -1
    std::uint8_t counts[CountCapacity];   // slot after slot, job.rows counts each
    std::uint8_t stalledColumn[MaxRows];  // a column the calling thread took over
};

PassState pass;

// The counts of rows first to first + n - 1 (n at most ChunkRows) of a column.
void computeRun(const PassJob& job, int column, int first, int n, std::uint8_t* counts)
{
    ComplexF starts[ChunkRows];
    for (int k = 0; k < n; ++k)
        starts[k] = startPointAt(job.mapping, column, first + k);
    iterateNewtonRun(starts, n, counts, job.isa);
}

int runLength(const PassJob& job, int first)
{
    return job.rows - first < ChunkRows ? job.rows - first : ChunkRows;
}

void computeColumn(const PassJob& job, int column, std::uint8_t* counts)
{
    for (int first = 0; first < job.rows; first += ChunkRows)
        computeRun(job, column, first, runLength(job, first), counts + first);
}

std::uint8_t* slotCounts(int column)
{
    return pass.counts + std::size_t(column % pass.slots) * pass.job.rows;
}

// Takes the next column nobody has taken, when its slot is free (the column
// a ring before it has been written): the column, NoColumnLeft or SlotInUse.
int takeColumn(const PassJob& job)
{
    int column = pass.nextColumn.load(std::memory_order_relaxed);
    for (;;) {
        if (column >= job.columns)
            return NoColumnLeft;
        // Acquire: the calling thread's reads of the slot's last counts, and
        // the writes of whoever computed them, come before this thread's
        // writes into it.
        if (column >= pass.columnsWritten.load(std::memory_order_acquire) + pass.slots)
            return SlotInUse;
        if (column >= pass.slots &&
            pass.slotHolds[column % pass.slots].load(std::memory_order_acquire) !=
                column - pass.slots)
            return SlotInUse;
        if (pass.nextColumn.compare_exchange_weak(column, column + 1, std::memory_order_relaxed))
            return column;
    }
}

void computeTaken(const PassJob& job, int column)
{
    computeColumn(job, column, slotCounts(column));
    pass.slotHolds[column % pass.slots].store(column, std::memory_order_release);
}

void computeColumns(void*)
{
    const PassJob job = pass.job;
    for (;;) {
        const int column = takeColumn(job);
        if (column == NoColumnLeft)
            return;
        if (column == SlotInUse) {
            // A whole ring ahead of the calling thread, which only a client
            // area beyond 4K UHD makes possible.
            yieldProcessor();
            continue;
        }
        if (job.workerTook)
            job.workerTook(column);
        computeTaken(job, column);
    }
}

bool columnDone(int column)
{
    return pass.slotHolds[column % pass.slots].load(std::memory_order_acquire) == column;
}

struct Band {
    COLORREF colours[NewtonStepLimit + 1];
};

Band bandColours()
{
    Band band;
    for (int count = 1; count <= NewtonStepLimit; ++count)
        band.colours[count] = colourForCount(count);
    return band;
}

// Flattened: where the build optimises across units, the platform's SetPixel
// comes inline into this loop, which is the window thread's whole share of
// a pass on many cores; the calls stay the same calls.
[[gnu::flatten]] void writeCounts(HDC context, const Band& band, int column, int first, int n,
                                  const std::uint8_t* counts)
{
    for (int k = 0; k < n; ++k)
        if (counts[k] <= NewtonStepLimit)
            SetPixel(context, column, first + k, band.colours[counts[k]]);
}

// The reference pass: one sample at a time through iterateNewton, straight
// to the pixel.
void renderPlain(HDC context, const FrameMapping& mapping, int width, int height)
{
    for (int i = 0; i <= width; ++i) {
        for (int j = 0; j <= height; ++j) {
            const int count = iterateNewton(startPointAt(mapping, i, j));
            if (count <= NewtonStepLimit)
                SetPixel(context, i, j, colourForCount(count));
        }
    }
}

// Column i's counts, once they are done. Rather than wait, the calling
// thread computes the next column not yet taken, if any: with few workers it
// would otherwise idle, and with many the columns are nearly always done
// before it needs them (it is the slower side, one SetPixel per sample).
// Alone, it computes each column in turn. When it takes none, column i is a
// worker's; should that worker stall, the column is computed here after all.
const std::uint8_t* columnCounts(const PassJob& job, int i)
{
    std::int64_t waitingSince = 0;
    while (!columnDone(i)) {
        const int column = takeColumn(job);
        if (column >= 0) {
            computeTaken(job, column);
            continue;
        }
        const std::int64_t now = nowNs();
        if (waitingSince == 0) {
            waitingSince = now;
        } else if (now - waitingSince >= StalledColumnNs) {
            computeColumn(job, i, pass.stalledColumn);
            return pass.stalledColumn;
        }
        pauseProcessor();
    }
    return slotCounts(i);
}

void renderColumns(HDC context, const PassJob& job, bool onWorkers)
{
    const Band band = bandColours();
    // Workers still busy with columns of the last pass that were taken over,
    // whether or not this pass uses them.
    waitForWorkers();
    pass.job = job;
    const std::size_t ringSlots = CountCapacity / std::size_t(job.rows);
    pass.slots = job.columns;
    if (std::size_t(pass.slots) > ringSlots)
        pass.slots = int(ringSlots);
    if (pass.slots > MaxSlots)
        pass.slots = MaxSlots;
    pass.nextColumn.store(0, std::memory_order_relaxed);
    pass.columnsWritten.store(0, std::memory_order_relaxed);
    for (int k = 0; k < pass.slots; ++k)
        pass.slotHolds[k].store(-1, std::memory_order_relaxed);
    // The pool's lock publishes the job and the cleared slots.
    if (onWorkers)
        runOnWorkers(computeColumns, nullptr);
    for (int i = 0; i < job.columns; ++i) {
        writeCounts(context, band, i, 0, job.rows, columnCounts(job, i));
        pass.columnsWritten.store(i + 1, std::memory_order_release);
    }
}

} // namespace

void renderView(HWND window)
{
    renderViewUsing(window, bestNewtonIsa(), true);
}

void renderViewUsing(HWND window, NewtonIsa isa, bool onWorkers)
{
    HDC context = GetDC(window);
    // Should the rectangle not be had, the pass sees an empty client area.
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    const FrameMapping mapping = mapFrame(currentView, width, height);
    if (isa == NewtonIsaPlain && !onWorkers) {
        renderPlain(context, mapping, width, height);
    } else if (width >= 0 && height >= 0) {
        const PassJob job = {mapping, width + 1, height + 1, isa, pass.workerColumnHook};
        renderColumns(context, job, onWorkers && workerCount() > 0);
    }
    ReleaseDC(window, context);
}

void setWorkerColumnHook(void (*hook)(int column))
{
    pass.workerColumnHook = hook;
}
