// The engine's timed waits on a wall clock that steps. The loop boundary's wait for an
// analysis and the analysis thread's poll both wait on a Wakeup, whose deadline is on the
// monotonic clock: the wall clock set back (or forward) while they wait neither lengthens
// nor shortens them.
//
// This program interposes clock_gettime: CLOCK_REALTIME reads a set number of seconds
// ahead of the kernel's, which for a waiter that took its deadline from it is the wall
// clock set back by that much the moment after. Every other clock is the kernel's.
#include "analysis/Wakeup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
std::atomic<long> wallClockAheadSeconds { 0 };
}

extern "C" int clock_gettime (clockid_t clock, timespec* t) noexcept
{
    const int result = (int) syscall (SYS_clock_gettime, clock, t);
    if (result == 0 && clock == CLOCK_REALTIME)
        t->tv_sec += wallClockAheadSeconds.load();
    return result;
}

namespace
{
using Clock = std::chrono::steady_clock;

struct WallClockShift
{
    explicit WallClockShift (long seconds) { wallClockAheadSeconds.store (seconds); }
    ~WallClockShift() { wallClockAheadSeconds.store (0); }
};
} // namespace

TEST (WallClockStep, TheShiftReachesTheWallClockOnly)
{
    timespec wall {}, shifted {}, steady {}, steadyShifted {};
    clock_gettime (CLOCK_REALTIME, &wall);
    clock_gettime (CLOCK_MONOTONIC, &steady);
    {
        const WallClockShift shift (100);
        clock_gettime (CLOCK_REALTIME, &shifted);
        clock_gettime (CLOCK_MONOTONIC, &steadyShifted);
    }
    EXPECT_GE (shifted.tv_sec - wall.tv_sec, 100);
    EXPECT_LT (steadyShifted.tv_sec - steady.tv_sec, 50);
}

TEST (WallClockStep, ATimedWaitLastsItsTimeWhateverTheWallClockDoes)
{
    // Set back by five seconds a wall-clock deadline would wait 5.05 s; set forward, it
    // would end at once. On the monotonic clock the wait ends after its 50 ms; a busy
    // machine may add to that, never anything near the seconds of the step.
    for (long step : { 5L, -5L, 0L })
    {
        Wakeup wakeup;
        const WallClockShift shift (step);
        const auto start = Clock::now();
        EXPECT_FALSE (wakeup.wait (50)) << step;
        const double tookMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        EXPECT_GE (tookMs, 50.0) << step;
        EXPECT_LT (tookMs, 2500.0) << step;
    }
}

TEST (WallClockStep, APostStillEndsTheWait)
{
    Wakeup wakeup;
    const WallClockShift shift (5);
    std::thread poster ([&] { wakeup.post(); });
    EXPECT_TRUE (wakeup.wait (60000));
    poster.join();

    wakeup.post(); // a post before the wait is kept for it
    EXPECT_TRUE (wakeup.wait (60000));
}
