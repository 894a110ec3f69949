#pragma once

#include <algorithm>
#include <chrono>

// How far ahead of real time a host is rendering, judged over the last two seconds or so
// of wall time: the audio rendered since a mark taken that long ago, less the wall time
// since. A host bouncing faster than real time (some do without saying so) builds up
// time it can afford to spend at a loop boundary. In real time the lead stays within the
// device's buffering plus the drift of its clock over the window: an audio clock that
// runs fast against the system clock gains a few tens of milliseconds there, however
// long the session, and a stall followed by a catch-up ages out of the window instead
// of being carried forever.
//
// The time source is the caller's (a monotonic clock in seconds; tests simulate one).
// A fixed ring of marks, one every quarter second of wall time, holds the window: no
// allocation, no lock.
class RenderPace
{
public:
    void reset() noexcept // [host] (prepareToPlay)
    {
        marks = 0;
        newest = 0;
        audioSeconds = 0.0;
    }

    // Counts a block of n samples at rate that starts at nowSeconds, and returns how long
    // a loop boundary in it may wait for a pending analysis: bounded by what the host is
    // ahead, or by maxWait when it renders offline. [audio]
    double waitAllowance (int n, double rate, bool offline, double nowSeconds) noexcept
    {
        const double ahead = leadAt (nowSeconds);
        if (marks == 0 || nowSeconds - ring[newest].wall >= markSpacing)
        {
            newest = marks == 0 ? 0 : (newest + 1) % capacity;
            ring[newest] = { nowSeconds, audioSeconds };
            marks = std::min (marks + 1, capacity);
        }
        if (rate > 0.0 && n > 0)
            audioSeconds += n / rate;

        if (offline)
            return maxWait;
        return ahead > minAhead ? std::min (ahead - minAhead * 0.5, maxWait) : 0.0;
    }

    // The clock the processor passes in: monotonic, so setting the wall clock never moves it. [any]
    static double steadySeconds() noexcept
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    static constexpr double maxWait = 10.0;     // seconds
    static constexpr double minAhead = 0.25;    // below this the host may be playing live
    static constexpr double window = 2.0;       // seconds of wall time the lead is judged over
    static constexpr double markSpacing = 0.25; // wall seconds between two marks

private:
    struct Mark
    {
        double wall = 0.0;  // when a block started
        double audio = 0.0; // audio rendered before it
    };

    // The lead over the newest mark at least a window old (the oldest one while the
    // session is younger than that).
    double leadAt (double nowSeconds) const noexcept
    {
        if (marks == 0)
            return 0.0;
        int index = (newest - marks + 1 + capacity) % capacity;
        for (int k = 0; k < marks; ++k)
        {
            const int candidate = (newest - k + capacity) % capacity;
            if (nowSeconds - ring[candidate].wall >= window)
            {
                index = candidate;
                break;
            }
        }
        return (audioSeconds - ring[index].audio) - (nowSeconds - ring[index].wall);
    }

    // A quarter second apart, sixteen marks reach back further than the window.
    static constexpr int capacity = 16;
    Mark ring[capacity] {};    // [audio] updates, [host] resets
    int marks = 0;             // marks held; [audio] updates, [host] resets
    int newest = 0;            // index of the newest; [audio] updates, [host] resets
    double audioSeconds = 0.0; // [audio] updates, [host] resets
};
