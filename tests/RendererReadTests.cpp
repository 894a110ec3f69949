// Where a step reads its chop: pitch, rates, direction, tuning, the source end, stutter and tape stop.
#include "RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support::renderer;

TEST (Renderer, ReadPositionFollowsPitchRateDirectionAndChop)
{
    struct Case
    {
        const char* name;
        float pitch;
        double sourceRate;
        double rate;
        float tuning;
        float afinar;
        bool tune;
        bool reverse;
        int chop;
        int numChops;
        int playedChop;
        double ratio;
    };
    // The ratio multiplies 2^(pitch / 12), 2^(tuning × afinar / 12) when tune is on, and
    // sourceRate / outputRate. Chop 12 with 8 chops plays chop 7, where pitch 12 plus tuning 12
    // makes 24 semitones and a ratio of 4. Chop -3 plays chop 0, and chop 20 with 40 chops plays
    // chop 15.
    const Case cases[] = {
        { "plain", 0, 48000, 48000, 0, 1, true, false, 3, 16, 3, 1.0 },
        { "octave up", 12, 48000, 48000, 0, 1, true, false, 3, 16, 3, 2.0 },
        { "octave down", -12, 48000, 48000, 0, 1, true, false, 3, 16, 3, 0.5 },
        { "fifth", 7, 48000, 48000, 0, 1, true, false, 3, 16, 3, std::pow (2.0, 7.0 / 12.0) },
        { "44.1k source", 0, 44100, 48000, 0, 1, true, false, 3, 16, 3, 44100.0 / 48000.0 },
        { "96k output", 0, 48000, 96000, 0, 1, true, false, 3, 16, 3, 0.5 },
        { "44.1k output, octave up", 12, 48000, 44100, 0, 1, true, false, 3, 16, 3, 2.0 * 48000.0 / 44100.0 },
        { "half the tuning", 0, 48000, 48000, 12, 0.5f, true, false, 3, 16, 3, std::sqrt (2.0) },
        { "tuning off", 0, 48000, 48000, 12, 1, false, false, 3, 16, 3, 1.0 },
        { "tuning cancels pitch", 5, 48000, 48000, -5, 1, true, false, 3, 16, 3, 1.0 },
        { "reverse", 0, 48000, 48000, 0, 1, true, true, 3, 16, 3, 1.0 },
        { "reverse octave up", 12, 48000, 48000, 0, 1, true, true, 3, 16, 3, 2.0 },
        { "chop beyond the count", 12, 48000, 48000, 12, 1, true, false, 12, 8, 7, 4.0 },
        { "negative chop", 0, 48000, 48000, -12, 1, true, false, -3, 8, 0, 0.5 },
        { "count above sixteen", 0, 48000, 48000, 0, 1, true, false, 20, 40, 15, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RampSource src (16 * chopLen + 30000, c.sourceRate, c.numChops);
        src.view.tuning[c.playedChop] = c.tuning; // a wrong chop would read another tuning
        auto settings = plainSettings();
        settings.afinar = c.afinar;
        settings.tune = c.tune;
        auto& step = settings.steps[1];
        step.pitch = c.pitch;
        step.reverse = c.reverse;
        step.chop = c.chop;

        // A beat is half a second at every output rate, so step 1 starts 0.25 beats in. That is
        // 6000 samples at 48 kHz but 5512.5 at 44.1 kHz, which is why the probes start from ceil
        // (stepStart).
        const double spb = c.rate * 0.5;
        const double stepStart = 0.25 * spb;
        auto voice = settledVoice (c.rate);
        const auto out = render (voice, src.view, settings, (int) (stepStart * 2 + 10), 0.0, spb);
        const double start = c.playedChop * chopLen;
        for (int d : { 1, 300, 1500, 4000 })
        {
            const double i = std::ceil (stepStart) + d;
            const double F = i - stepStart;
            // F is output time since the step began. A reverse read starts at the chop's last
            // sample, start + 5999, and walks down.
            const double expected = c.reverse ? start + chopLen - 1 - F * c.ratio : start + F * c.ratio;
            EXPECT_NEAR (out.readPos (i), expected, 0.05 + expected * 1e-6) << "F " << F;
        }
    }
}

TEST (Renderer, ReadStopsTwoSamplesBeforeTheSourceEnd)
{
    for (bool reverse : { false, true })
    {
        SCOPED_TRACE (reverse);
        RampSource src (3000);
        src.view.starts[0] = reverse ? 3200 - (chopLen - 1) : 0; // the reverse read starts past the end, at 3200
        auto settings = plainSettings();
        settings.steps[0].reverse = reverse;
        settings.steps[0].pitch = 0.5f; // a fractional read speed puts samples on both sides of the limit
        auto voice = settledVoice();
        const auto out = render (voice, src.view, settings, 3200);
        // A half semitone reads about 1.0293 source samples per output sample, so about 194
        // outputs land in the 2900 to 3100 window.
        const double ratio = std::pow (2.0, 0.5 / 12.0);
        int checked = 0;
        for (int i = 1; i < 3200; ++i)
        {
            const double p = reverse ? 3200.0 - i * ratio : i * ratio;
            if (std::abs (p - 2998.0) < 1e-3 || p < 2900.0 || p > 3100.0)
                continue;
            // The right channel is the envelope, so a positive value means the read at p still
            // sounds. It must sound exactly when p < length - 2 = 2998.
            EXPECT_EQ (out.r[(size_t) i] > 0.0f, p < 2998.0) << "p " << p;
            ++checked;
        }
        EXPECT_GT (checked, 150);
    }
}

TEST (Renderer, TuningChangeBetweenCallsActsWithinAStep)
{
    RampSource src;
    auto settings = plainSettings();
    auto voice = settledVoice();
    const auto first = render (voice, src.view, settings, 8000);
    src.view.tuning[1] = 12.0f;
    // The second call starts at beat 8000 / 24000, sample 8000, 2000 samples into step 1. A read
    // that carried on from there would put sample 9000 at 6000 + 2000 + 1000 × 2 = 10000, not
    // 12000.
    const auto second = render (voice, src.view, settings, 2000, 8000 / spb120);
    EXPECT_NEAR (first.readPos (7000), 6000 + 1000, 0.05);
    // From sample 8000 on the read runs twice as fast, from where the formula puts it.
    EXPECT_NEAR (second.readPos (1000), 6000 + 3000 * 2, 0.05);
}

TEST (Renderer, StutterRestartsTheChop)
{
    struct Case
    {
        int stutter;
        int period;
    };
    // Stutter counts of 0 and INT_MIN play one 6000-sample pass, and 20 is held to 8 repeats of
    // 750.
    const Case cases[] = { { 1, 6000 }, { 2, 3000 }, { 4, 1500 },      { 8, 750 },
                           { 0, 6000 }, { 20, 750 }, { INT_MIN, 6000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stutter);
        RampSource src;
        auto settings = plainSettings();
        settings.steps[1].stutter = c.stutter;
        auto voice = settledVoice();
        const auto out = render (voice, src.view, settings, 2 * chopLen);
        for (int j = 0; j < chopLen / c.period; ++j)
        {
            const int repeatStart = chopLen + j * c.period;
            // Every repeat's midpoint reads period / 2 into chop 1, so each repeat restarts at the
            // chop start.
            EXPECT_NEAR (out.readPos (repeatStart + c.period / 2), chopLen + c.period / 2, 0.05);
            // Each repeat fades in from and out to silence.
            EXPECT_LT (out.r[(size_t) repeatStart + 1], 0.01f);
            EXPECT_LT (out.r[(size_t) (repeatStart + c.period - 1)], 0.01f);
            EXPECT_NEAR (out.r[(size_t) (repeatStart + c.period / 2)], unity, 1e-5f);
        }
    }
}

TEST (Renderer, TapeStopSlowsToHalfTheStep)
{
    RampSource src;
    auto settings = plainSettings();
    settings.steps[1].tapeStop = true;
    settings.steps[1].stutter = 4; // ignored under tape stop
    auto voice = settledVoice();
    const auto out = render (voice, src.view, settings, 2 * chopLen);
    // Read speed falls linearly from 1 to 0 across the 6000-sample step, so the position is F - F²
    // / 12000. At F = 3000 it is 3000 - 750 = 2250 samples in.
    for (double F : { 10.0, 1000.0, 3000.0, 5000.0, 5900.0, 5995.0 })
        EXPECT_NEAR (out.readPos (chopLen + F), chopLen + F - F * F / (2.0 * chopLen), 0.05) << F;
    // At F = 5999 the formula gives 2999.9999, within 0.01 of half the chop.
    EXPECT_NEAR (out.readPos (2 * chopLen - 1), chopLen + chopLen / 2, 0.01);
}
