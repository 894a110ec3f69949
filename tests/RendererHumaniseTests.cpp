// Humanise: the hash behind it, and the delay and gain cut it gives each step.
#include "RendererTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace testing_support::renderer;

// Each expected hash is below 16777216, the 2^24 that expectedDelay and expectedGain divide by, so
// every share they derive lies in [0, 1).
TEST (Renderer, HumaniseHashKnownValues)
{
    struct Case
    {
        uint64_t x;
        uint32_t expected;
    };
    // The last input is the one expectedDelay builds for bar 0, seed 1, step 0 (hi = 0 + 1, lo =
    // 0x538453D7). Its hash gives a share of 10305663 / 16777216 ≈ 0.614, a delay of about 354
    // samples at full humanise.
    const Case cases[] = { { 0, 0 },
                           { 1, 12362452 },
                           { 0x123456789ABCDEF0ull, 9923189 },
                           { ~0ull, 14209592 },
                           { (1ull << 32) ^ 0x538453D7ull, 10305663 } };
    for (const auto& c : cases)
        EXPECT_EQ (humaniseHash (c.x), c.expected) << c.x;
}

TEST (Renderer, HumaniseDelayAndGainCut)
{
    struct Case
    {
        float human;
        int seed;
        int64_t bar;
    };
    const Case cases[] = { { 0.0f, 1, 0 }, { 1.0f, 1, 0 },  { 1.0f, 1, 1 },
                           { 1.0f, 7, 0 }, { 0.5f, -3, 2 }, { 1.0f, 1, -1 } };
    std::vector<std::vector<float>> delays;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "human " << c.human << " seed " << c.seed << " bar " << c.bar);
        RampSource src;
        auto settings = plainSettings();
        settings.human = c.human;
        auto voice = settledVoice();
        // Sixteen quarter-beat steps make a 4-beat loop, so a start beat of bar × 4 begins exactly
        // at loop number bar, the value the expectations hash.
        const auto out = render (voice, src.view, settings, 16 * chopLen, (double) c.bar * 4.0, spb120, c.seed);
        std::vector<float> measured;
        for (int s = 0; s < 16; ++s)
        {
            const int at = s * chopLen;
            // The read position lags the step start by the delay.
            const double E = 1000.0 - (out.readPos (at + 1000) - at);
            measured.push_back ((float) E);
            EXPECT_NEAR (E, expectedDelay (c.bar, c.seed, s, c.human, outRate), 0.05) << "step " << s;
            EXPECT_GE (E, -0.05);
            // 576 = 0.012 × 48000, the delay a share just under 1 would reach at full humanise.
            EXPECT_LT (E, 576.0);
            const float gain = out.r[(size_t) at + 5000] / unity;
            EXPECT_NEAR (gain, expectedGain (c.bar, c.seed, s, c.human), 1e-4f) << "step " << s;
            EXPECT_GT (gain, std::pow (10.0f, -3.0f / 20.0f));
            if (c.human == 0.0f)
            {
                EXPECT_NEAR (E, 0.0, 0.05);
                EXPECT_NEAR (gain, 1.0f, 1e-5f);
            }
        }
        delays.push_back (measured);

        // A fresh voice with the same settings and seed must match sample for sample, so nothing
        // left over in a voice may vary the pattern.
        auto again = settledVoice();
        const auto repeat = render (again, src.view, settings, 16 * chopLen, (double) c.bar * 4.0, spb120, c.seed);
        EXPECT_EQ (repeat.l, out.l);
        EXPECT_EQ (repeat.r, out.r);
    }
    EXPECT_NE (delays[1], delays[2]); // another loop
    EXPECT_NE (delays[1], delays[3]); // another seed
    EXPECT_GT (*std::max_element (delays[1].begin(), delays[1].end()), 100.0f);
}
