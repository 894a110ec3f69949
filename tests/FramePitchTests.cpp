// Pitch of one frame: the lag search, the step between whole lags and the dip threshold.
#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace testing_support::analysis;

TEST (Analysis, FramePitchOf220HzAt16kIsA3)
{
    const auto x = tone (220.0, 16000.0, 2048);
    const double p = estimateFramePitch (x.data(), 2048, 16000.0);
    // The period is 72.73 samples; the nearest whole lag (73) would read 6.5 cents flat.
    EXPECT_NEAR (p, 57.0, twoCents);
    EXPECT_GT (p, noteOfLag (16000.0, 73) + 0.05);
}

TEST (Analysis, FramePitchNeutralResults)
{
    const auto sine = tone (440.0, 48000.0, 4096);
    EXPECT_EQ (estimateFramePitch (sine.data(), 120, 48000.0), -1.0); // window min(1440, 60) < 64
    EXPECT_EQ (estimateFramePitch (sine.data(), 127, 48000.0), -1.0); // window 63
    EXPECT_EQ (estimateFramePitch (nullptr, 2048, 48000.0), -1.0);
    EXPECT_EQ (estimateFramePitch (sine.data(), 0, 48000.0), -1.0);
    EXPECT_EQ (estimateFramePitch (sine.data(), -5, 48000.0), -1.0);
    EXPECT_EQ (estimateFramePitch (sine.data(), 4096, 0.0), -1.0);
    EXPECT_EQ (estimateFramePitch (sine.data(), 4096, std::nan ("")), -1.0);

    const std::vector<float> silence (4096, 0.0f);
    EXPECT_EQ (estimateFramePitch (silence.data(), 4096, 48000.0), -1.0);

    const auto n = noise (4096, 7);
    EXPECT_EQ (estimateFramePitch (n.data(), 4096, 48000.0), -1.0);

    // At 96 kHz the lags start at 96; a 196-sample frame ends them at W - 2 = 96, leaving
    // none, while 200 samples reach lag 98 and find the 96-sample period of 1 kHz.
    const auto high = tone (1000.0, 96000.0, 200);
    EXPECT_EQ (estimateFramePitch (high.data(), 196, 96000.0), -1.0);
    EXPECT_NEAR (estimateFramePitch (high.data(), 200, 96000.0), noteOfLag (96000.0, 96), twoCents);
}

TEST (Analysis, FramePitchBetweenWholeLags)
{
    // Tones with a third harmonic; the periods fall anywhere between whole lags (110 Hz at
    // 16 kHz: 145.45, 440 Hz at 48 kHz: 109.09, 261.63 Hz at 44.1 kHz: 168.56, 800 Hz at
    // 16 kHz: exactly 20, 990 Hz at 16 kHz: 16.16).
    struct Case
    {
        double f;
        double rate;
        int count;
    };
    const Case cases[] = {
        { 220.0, 16000.0, 2048 },  { 110.0, 16000.0, 2048 }, { 440.0, 48000.0, 4096 },
        { 261.63, 44100.0, 4096 }, { 800.0, 16000.0, 2048 }, { 990.0, 16000.0, 2048 },
    };
    for (const auto& c : cases)
    {
        const auto x = tone (c.f, c.rate, c.count, 0.3);
        EXPECT_NEAR (estimateFramePitch (x.data(), c.count, c.rate), noteOf (c.f), twoCents)
            << c.f << " Hz at " << c.rate;
    }
}

TEST (Analysis, FramePitchDipThresholdOnNoisyTones)
{
    // Noise fills in the dip at the period (72.73 samples). Up to a point the tone is still
    // found, first close to its pitch, then (the noise making a false bottom a lag or two
    // early) between lags 71 and 72; beyond it no lag gets under 0.18.
    struct Case
    {
        float noiseAmp;
        double low, high;
    };
    const Case cases[] = {
        { 0.15f, 57.0 - 0.03, 57.0 + 0.03 },
        { 0.28f, noteOfLag (16000.0, 72), noteOfLag (16000.0, 71) },
        { 0.33f, -1.0, -1.0 },
        { 0.50f, -1.0, -1.0 },
    };
    for (const auto& c : cases)
    {
        auto x = tone (220.0, 16000.0, 2048);
        const auto n = noise (2048, 99, c.noiseAmp);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += n[i];
        const double p = estimateFramePitch (x.data(), 2048, 16000.0);
        EXPECT_GE (p, c.low) << c.noiseAmp;
        EXPECT_LE (p, c.high) << c.noiseAmp;
    }
}
