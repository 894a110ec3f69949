// How far ahead of real time the host renders, on a simulated clock: a host playing in
// real time is never taken for a fast render, however long the session and however its
// audio clock drifts against the system clock; a host bouncing faster than real time is,
// for as long as it does, and only by what it is ahead.
#include "render/RenderPace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace
{
// A host on a simulated wall clock: each block starts when the host's own clock says so.
struct SimulatedHost
{
    RenderPace pace;
    double rate = 48000.0;
    int block = 512;
    double wall = 1000.0;   // seconds on the simulated monotonic clock
    int64_t rendered = 0;   // samples
    uint32_t noise = 12345; // for the jitter of the callbacks

    double blockSeconds() const { return block / rate; }

    // Processes one block at the current wall time; returns its wait allowance.
    double process (bool offline = false)
    {
        const double allowance = pace.waitAllowance (block, rate, offline, wall);
        rendered += block;
        return allowance;
    }

    // Up to `amount` seconds of scheduling jitter, always forward.
    double jitter (double amount)
    {
        noise = noise * 1664525u + 1013904223u;
        return amount * (double) (noise >> 8) / (double) (1u << 24);
    }
};

struct RealTimeCase
{
    const char* what;
    double drift; // the audio clock's rate against the system clock: 1.02 runs 2 % fast
    double rate;
    int block;
    double hours;
    double hiccupEverySeconds; // 0: none; else a late callback the device buffer catches up
};
} // namespace

TEST (RenderPace, ARealTimeHostNeverWaitsWhateverItsClockDrift)
{
    const RealTimeCase cases[] = {
        { "2 % fast, 512 at 48 kHz, six hours", 1.02, 48000.0, 512, 6.0, 0.0 },
        { "2 % fast, 32 at 96 kHz, half an hour", 1.02, 96000.0, 32, 0.5, 0.0 },
        { "2 % slow, 512 at 44.1 kHz, two hours", 0.98, 44100.0, 512, 2.0, 0.0 },
        { "50 ppm fast, 256 at 48 kHz, two hours", 1.00005, 48000.0, 256, 2.0, 0.0 },
        { "2 % fast with a late callback every 7 s", 1.02, 48000.0, 256, 1.0, 7.0 },
    };
    for (const auto& c : cases)
    {
        SimulatedHost host;
        host.rate = c.rate;
        host.block = c.block;
        const double start = host.wall;
        const int64_t blocks = (int64_t) (c.hours * 3600.0 * c.rate / c.block);
        int waits = 0;
        double nextHiccup = c.hiccupEverySeconds;
        int64_t catchUp = 0; // blocks the device asks for at once after a late one
        for (int64_t k = 0; k < blocks; ++k)
        {
            // The device asks for block k when its clock reaches the block's start; the
            // callback runs up to a millisecond late, never earlier than the one before.
            const double due = start + (double) k * host.blockSeconds() / c.drift;
            if (catchUp > 0)
                --catchUp; // refilling its buffer: straight after the late one
            else
                host.wall = std::max (host.wall, due + host.jitter (0.001));
            if (c.hiccupEverySeconds > 0.0 && host.wall - start >= nextHiccup)
            {
                // 80 ms late; the device's buffer of four blocks is refilled at once.
                host.wall += 0.08;
                catchUp = 4;
                nextHiccup += c.hiccupEverySeconds;
            }
            if (host.process() > 0.0 && ++waits <= 3)
                ADD_FAILURE() << c.what << ": block " << k << " at " << host.wall - start << " s may wait";
        }
        EXPECT_EQ (waits, 0) << c.what;
    }
}

TEST (RenderPace, AFastBounceMayWaitByWhatItIsAhead)
{
    // 100 times real time: after a quarter second of audio it is far enough ahead.
    SimulatedHost host;
    const double start = host.wall;
    double largest = 0.0;
    for (int k = 0; k < 2000; ++k)
    {
        const double allowance = host.process();
        const double ahead = (double) (host.rendered - host.block) / host.rate - (host.wall - start);
        EXPECT_LE (allowance, std::max (0.0, ahead)) << k;
        EXPECT_LE (allowance, RenderPace::maxWait) << k;
        if (ahead > 0.3)
        {
            EXPECT_GT (allowance, 0.0) << k;
        }
        largest = std::max (largest, allowance);
        host.wall += host.blockSeconds() / 100.0;
    }
    EXPECT_EQ (largest, RenderPace::maxWait);

    // Offline, every block may wait the longest.
    SimulatedHost offline;
    for (int k = 0; k < 10; ++k, offline.wall += offline.blockSeconds())
        EXPECT_EQ (offline.process (true), RenderPace::maxWait) << k;
}

TEST (RenderPace, WaitsNeverPutTheHostBehindRealTime)
{
    // A host 1.5 times faster than real time whose every block waits all it is allowed
    // (an analysis that is always late): over the whole session it stays ahead.
    SimulatedHost host;
    const double start = host.wall;
    int waited = 0;
    for (int k = 0; k < 200000; ++k)
    {
        const double allowance = host.process();
        host.wall += host.blockSeconds() / 1.5 + allowance;
        waited += allowance > 0.0 ? 1 : 0;
        ASSERT_LE (host.wall - start, (double) host.rendered / host.rate + host.blockSeconds()) << k;
    }
    EXPECT_GT (waited, 100);
}

TEST (RenderPace, AfterABounceRealTimePlaybackNoLongerWaits)
{
    // A minute of audio bounced in a second, then an hour played in real time.
    SimulatedHost host;
    const int64_t bounced = (int64_t) (60.0 * host.rate / host.block);
    for (int64_t k = 0; k < bounced; ++k, host.wall += 1.0 / (double) bounced)
        host.process();

    const double playFrom = host.wall;
    const double settle = RenderPace::window + RenderPace::markSpacing + host.blockSeconds();
    int late = 0;
    for (int64_t k = 0; k < (int64_t) (3600.0 * host.rate / host.block); ++k)
    {
        host.wall = playFrom + (double) k * host.blockSeconds();
        const double allowance = host.process();
        if (host.wall - playFrom > settle && allowance > 0.0 && ++late <= 3)
            ADD_FAILURE() << "block " << k << " at " << host.wall - playFrom << " s of playback may wait";
    }
    EXPECT_EQ (late, 0);
}

TEST (RenderPace, AStalledHostIsNotAhead)
{
    // A host that stops calling for a minute and then plays on in real time.
    SimulatedHost host;
    for (int k = 0; k < 100; ++k, host.wall += host.blockSeconds())
        EXPECT_EQ (host.process(), 0.0);
    host.wall += 60.0;
    for (int k = 0; k < 1000; ++k, host.wall += host.blockSeconds())
        EXPECT_EQ (host.process(), 0.0) << k;

    // reset() forgets everything before it.
    host.pace.reset();
    for (int k = 0; k < 100; ++k, host.wall += host.blockSeconds() / 100.0)
        host.process();
    EXPECT_GT (host.process(), 0.0);
}
