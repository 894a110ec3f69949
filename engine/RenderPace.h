#pragma once

#include <algorithm>
#include <chrono>

// How far ahead of real time a host is rendering, from the wall clock: every block adds
// its own length and takes away the wall time since the block before. In real time this
// stays near zero; a host bouncing faster than real time (some do without saying so)
// builds up time it can afford to spend. [audio thread; no allocation, no lock]
class RenderPace
{
public:
    void reset() noexcept
    {
        aheadSeconds = 0.0;
        started = false;
    }

    // Counts a block of n samples at rate and returns how long a loop boundary in it may
    // wait for a pending analysis: bounded by what the host is ahead, or by maxWait when
    // it renders offline.
    double waitAllowance (int n, double rate, bool offline) noexcept
    {
        const auto now = std::chrono::steady_clock::now();
        if (started)
        {
            const double wall = std::chrono::duration<double> (now - last).count();
            aheadSeconds = std::clamp (aheadSeconds + n / rate - wall, 0.0, 3600.0);
        }
        started = true;
        last = now;

        if (offline)
            return maxWait;
        return aheadSeconds > minAhead ? std::min (aheadSeconds - minAhead * 0.5, maxWait) : 0.0;
    }

    static constexpr double maxWait = 10.0;  // seconds
    static constexpr double minAhead = 0.25; // below this the host may be playing live

private:
    double aheadSeconds = 0.0;
    bool started = false;
    std::chrono::steady_clock::time_point last {};
};
