// Step envelopes: the gate, the fade length and a silenced step gliding to zero.
#include "RendererTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace testing_support::renderer;

TEST (Renderer, GateSoundsTheFirstHalfOfEachRepeat)
{
    for (int stutter : { 1, 2, 4 })
    {
        SCOPED_TRACE (stutter);
        RampSource src;
        auto settings = plainSettings();
        settings.steps[1].gate = true;
        settings.steps[1].stutter = stutter;
        auto voice = settledVoice();
        // Step 1 starts at sample chopLen, so rendering two chops covers it whole.
        const auto out = render (voice, src.view, settings, 2 * chopLen);
        // With stutter n each repeat lasts chopLen / n samples and is checked at three points:
        // full level a quarter in, half level 96 samples before its midpoint, and silence from
        // just past the midpoint to its end.
        const int period = chopLen / stutter;
        for (int j = 0; j < stutter; ++j)
        {
            const size_t at = (size_t) (chopLen + j * period);
            EXPECT_NEAR (out.r[at + (size_t) period / 4], unity, 1e-5f);
            EXPECT_NEAR (out.r[at + (size_t) period / 2 - 96], unity * 0.5f, 1e-4f); // half of the 192-sample fade
            EXPECT_EQ (peak (out.r, at + (size_t) period / 2 + 1, at + (size_t) period), 0.0f);
        }
    }
}

TEST (Renderer, FadeLengthNeverBelowEightSamples)
{
    struct Case
    {
        float fadeMs;
        double rate;
        double fadeLen;
    };
    // The fade in samples is fadeMs × rate / 1000, raised to at least 8: 4 ms at 48 kHz is 192 and
    // 10 ms at 8 kHz is 80, while 0.5 ms at 8 kHz (4) and 0.1 ms at 44.1 kHz (4.41) both become 8.
    const Case cases[] = { { 4.0f, 48000, 192 },
                           { 10.0f, 8000, 80 },
                           { 0.5f, 8000, 8 },
                           { 0.0f, 48000, 8 },
                           { 0.1f, 44100, 8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fadeMs);
        RampSource src;
        auto settings = plainSettings();
        settings.fade = c.fadeMs;
        // Samples per beat at 120 BPM; the step starts a quarter beat in, at sample 6000 when the
        // rate is 48 kHz.
        const double spb = c.rate * 0.5;
        const double stepStart = 0.25 * spb;
        auto voice = settledVoice (c.rate);
        const auto out = render (voice, src.view, settings, (int) (stepStart * 2), 0.0, spb);
        for (double d : { 1.0, 4.0, 7.0, c.fadeLen - 1.0, c.fadeLen + 3.0 })
        {
            // F is the distance from the step's possibly fractional start, and the level must rise
            // linearly to unity over fadeLen: at 44.1 kHz the step starts at 5512.5, so d = 1
            // reads sample 5514 with F = 1.5.
            const double i = std::ceil (stepStart) + d;
            const double F = i - stepStart;
            EXPECT_NEAR (out.r[(size_t) i] / unity, std::min (1.0, F / c.fadeLen), 1e-5) << "F " << F;
        }
    }
}

TEST (Renderer, SilencedStepGlidesToZero)
{
    struct Case
    {
        const char* name;
        bool mute;
        float volume;
    };
    // A mute, and volumes of −100 dB or lower, must all behave as silence.
    const Case cases[] = { { "mute", true, 0.0f }, { "-100 dB", false, -100.0f }, { "-140 dB", false, -140.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RampSource src;
        auto settings = plainSettings();
        settings.steps[1].mute = c.mute;
        settings.steps[1].volume = c.volume;
        auto voice = settledVoice();
        const auto out = render (voice, src.view, settings, 2 * chopLen);
        // The level must fall by a factor of 0.996 per sample from the step's start: about 0.447
        // of unity at x = 200 and 0.018 at x = 1000.
        for (int x : { 200, 250, 1000 })
            EXPECT_NEAR (out.r[(size_t) (chopLen + x)], unity * std::pow (0.996f, (float) x + 1.0f), unity * 0.002f)
                << x;
        EXPECT_LT (out.r[(size_t) chopLen + 4000], 1e-6f);
        // The glide must end with the voice's gain at exactly zero, not merely small.
        EXPECT_EQ (voice.gain, 0.0f);
    }
}
