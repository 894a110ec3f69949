// The step low-pass filter and the shaping helpers behind the filter and step gains.
#include "RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support::renderer;

TEST (Renderer, LowPassFilterPositions)
{
    struct Case
    {
        const char* name;
        float filter;
        double freq;
        double lo, hi;
    };
    // Each ratio is the filtered RMS over the unfiltered one, both taken 2000 to 5200 samples into
    // step 1. lo = hi = 1 marks a case whose output must equal the unfiltered render sample for
    // sample; 0.995 and NaN switch the filter off, while 0.99 still filters an 18 kHz sine.
    const Case cases[] = {
        { "0.995 is off", 0.995f, 6000, 1.0, 1.0 },       { "NaN is off", kNaN, 6000, 1.0, 1.0 },
        { "0 cuts a high sine", 0.0f, 6000, 0.0, 0.001 }, { "below 0 is 0", -3.0f, 6000, 0.0, 0.001 },
        { "0 is 120 Hz", 0.0f, 120, 0.70, 0.73 }, // 1 / damping at the cut-off
        { "0.5 is 1.5 kHz", 0.5f, 6000, 0.04, 0.09 },     { "0.99 is on", 0.99f, 18000, 0.3, 0.99 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RampSource src;
        for (int k = 0; k < src.audio.getNumSamples(); ++k)
        {
            const float v = (float) std::sin (2.0 * juce::MathConstants<double>::pi * c.freq * k / outRate);
            src.audio.setSample (0, k, v);
            src.audio.setSample (1, k, v);
        }
        auto settings = plainSettings();
        settings.steps[1].filter = c.filter;
        auto plain = settings;
        // The reference is the same step with the filter at 1.0 and nothing else changed.
        plain.steps[1].filter = 1.0f;
        auto v1 = settledVoice(), v2 = settledVoice();
        const auto filtered = render (v1, src.view, settings, 2 * chopLen);
        const auto reference = render (v2, src.view, plain, 2 * chopLen);
        if (c.lo == 1.0 && c.hi == 1.0)
        {
            EXPECT_EQ (filtered.l, reference.l);
            continue;
        }
        const double ratio =
            rms (filtered.l, chopLen + 2000, chopLen + 5200) / rms (reference.l, chopLen + 2000, chopLen + 5200);
        EXPECT_GE (ratio, c.lo);
        EXPECT_LE (ratio, c.hi);
    }
}

TEST (Renderer, SoundShapingHelpers)
{
    // The coefficient is tan(π f / rate): position 0, and NaN with it, gives f = 120 Hz, 0.5 gives
    // 120 × √160 ≈ 1518 Hz, and at 32 kHz position 1 is held at 0.45 × rate, 14400 Hz.
    EXPECT_FLOAT_EQ (shaping::filterCoefficient (0.0f, 48000),
                     (float) std::tan (juce::MathConstants<double>::pi * 120.0 / 48000.0));
    EXPECT_FLOAT_EQ (shaping::filterCoefficient (kNaN, 48000), shaping::filterCoefficient (0.0f, 48000));
    EXPECT_FLOAT_EQ (shaping::filterCoefficient (0.5f, 48000),
                     (float) std::tan (juce::MathConstants<double>::pi * 120.0 * std::sqrt (160.0) / 48000.0));
    EXPECT_FLOAT_EQ (shaping::filterCoefficient (1.0f, 32000),
                     (float) std::tan (juce::MathConstants<double>::pi * 0.45)); // held at 0.45 × rate
    // −6.0206 dB is one half; −100 dB and NaN give exactly 0 while −99.9 dB does not; any value
    // above +6 dB, +∞ included, plays as +6 dB.
    EXPECT_FLOAT_EQ (shaping::gainFromDb (0.0f), 1.0f);
    EXPECT_NEAR (shaping::gainFromDb (-6.0206f), 0.5f, 1e-5f);
    EXPECT_EQ (shaping::gainFromDb (-100.0f), 0.0f);
    EXPECT_GT (shaping::gainFromDb (-99.9f), 0.0f);
    EXPECT_EQ (shaping::gainFromDb (kNaN), 0.0f);
    EXPECT_TRUE (std::isfinite (shaping::gainFromDb (kInf)));
    EXPECT_EQ (shaping::gainFromDb (7.0f), shaping::gainFromDb (6.0f)); // nothing above the knob's top
    EXPECT_EQ (shaping::gainFromDb (kInf), shaping::gainFromDb (6.0f));
}
