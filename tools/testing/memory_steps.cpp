// The steps, their readings of /proc through test_process and the checks.
#include "tools/testing/memory_steps.h"

#include "tools/testing/test_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

void expectMemoryThroughSteps(pid_t pid, const MemoryLimits& limits,
                              const std::function<AreaSize(const MemoryStep&)>& resize,
                              const std::function<void(const MemoryStep&)>& afterIdle)
{
    const long startKb = statusKilobytes(pid, "VmRSS");
    std::printf("start: VmHWM %ld kB, VmRSS %ld kB\n", statusKilobytes(pid, "VmHWM"), startKb);
    long largest = 0;
    for (const MemoryStep& step : MemorySteps) {
        const AreaSize area = resize(step);
        ASSERT_EQ(area.width, step.width);
        ASSERT_EQ(area.height, step.height);
        largest = std::max(largest, framesBytes(step.width, step.height));
        const long idleLimitKb =
            limits.idleStarts * startKb +
            ((limits.idleBaseBytes + framesBytes(step.width, step.height)) >> 10);
        long rss = statusKilobytes(pid, "VmRSS");
        double waited = 0;
        double cpu = 0;
        if (step.idle) {
            // Nothing happens to the window meanwhile: the program is idle.
            const double start = monotonicSeconds();
            const double cpuBefore = processorSeconds(pid);
            while (rss > idleLimitKb && monotonicSeconds() - start < 5) {
                sleepFor(0.1);
                rss = statusKilobytes(pid, "VmRSS");
            }
            waited = monotonicSeconds() - start;
            cpu = processorSeconds(pid) - cpuBefore;
        }
        const long peak = statusKilobytes(pid, "VmHWM");
        std::printf("%d x %d%s: VmHWM %ld kB, VmRSS %ld kB", step.width, step.height,
                    step.idle ? " idle" : "", peak, rss);
        if (step.idle)
            std::printf(" (%.2f s after the pass, %.3f s of processor time)", waited, cpu);
        std::printf("\n");
        EXPECT_LE(peak, limits.peakStarts * startKb + ((largest + limits.slackBytes) >> 10))
            << "VmHWM at " << step.width << " x " << step.height;
        if (step.idle) {
            EXPECT_LE(rss, idleLimitKb) << "VmRSS " << waited << " s after the window went still at "
                                        << step.width << " x " << step.height;
            EXPECT_LE(cpu, limits.idleCpuSeconds)
                << "processor time in " << waited << " s of waiting";
            afterIdle(step);
        }
    }
}
