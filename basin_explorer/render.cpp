// The render pass: every sample of a (width + 1) x (height + 1) grid, column
// by column and each column top to bottom, one SetPixel for each sample that
// settles. The last column and row lie just outside the client area; their
// writes are clipped away by the device context.
//
// The calling (window) thread makes every platform call. The counts of the
// columns ahead may come from the worker pool: each worker takes the next
// column not yet taken, fills its counts into static storage and marks it
// done, while the calling thread writes the columns in order, each as soon
// as it is done, and computes columns ahead itself when it would otherwise
// wait. The workers get the frame mapping as a copy,
// never the view, and the pass returns only when they have all finished.
#include "render.h"

#include "newton.h"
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
};

struct PassState {
    PassJob job; // written only while no worker runs
    std::atomic<int> nextColumn;
    std::atomic<bool> columnDone[MaxPassWidth + 1];
    std::uint8_t counts[(MaxPassWidth + 1) * (MaxPassHeight + 1)]; // column after column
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

// Takes the next column nobody has taken yet, if any, and fills its counts.
bool computeNextColumn(const PassJob& job)
{
    const int column = pass.nextColumn.fetch_add(1, std::memory_order_relaxed);
    if (column >= job.columns)
        return false;
    computeColumn(job, column, pass.counts + long(column) * job.rows);
    pass.columnDone[column].store(true, std::memory_order_release);
    return true;
}

void computeColumns(void*)
{
    const PassJob job = pass.job;
    while (computeNextColumn(job))
        reportProgress();
}

bool columnDone(void* column)
{
    return pass.columnDone[*static_cast<int*>(column)].load(std::memory_order_acquire);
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

void writeCounts(HDC context, const Band& band, int column, int first, int n,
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

// A client area too large for the static counts: runs of a column at a time.
void renderInRuns(HDC context, const PassJob& job)
{
    const Band band = bandColours();
    std::uint8_t counts[ChunkRows];
    for (int i = 0; i < job.columns; ++i) {
        for (int first = 0; first < job.rows; first += ChunkRows) {
            const int n = runLength(job, first);
            computeRun(job, i, first, n, counts);
            writeCounts(context, band, i, first, n, counts);
        }
    }
}

void renderColumns(HDC context, const PassJob& job, bool onWorkers)
{
    const Band band = bandColours();
    pass.job = job;
    pass.nextColumn.store(0, std::memory_order_relaxed);
    for (int i = 0; i < job.columns; ++i)
        pass.columnDone[i].store(false, std::memory_order_relaxed);
    // The pool's lock publishes the job and the cleared marks.
    if (onWorkers)
        runOnWorkers(computeColumns, nullptr);
    for (int i = 0; i < job.columns; ++i) {
        // Rather than wait, the calling thread computes the next column not
        // yet taken, if any: with few workers it would otherwise idle, and
        // with many the columns are nearly always done before it needs them
        // (it is the slower side, one SetPixel per sample). Alone, it
        // computes each column in turn.
        while (!columnDone(&i))
            if (!computeNextColumn(job))
                waitUntil(columnDone, &i);
        writeCounts(context, band, i, 0, job.rows, pass.counts + long(i) * job.rows);
    }
    if (onWorkers)
        waitForWorkers();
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
        const PassJob job = {mapping, width + 1, height + 1, isa};
        if (width > MaxPassWidth || height > MaxPassHeight)
            renderInRuns(context, job);
        else
            renderColumns(context, job, onWorkers && workerCount() > 0);
    }
    ReleaseDC(window, context);
}
