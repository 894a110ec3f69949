// Which step the renderer plays and when: the silence rule, swing, start beats before zero, and
// a render split into calls of any size.
#include "RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

using namespace testing_support::renderer;

TEST (Renderer, SilenceRuleLeavesVoiceUntouched)
{
    struct Case
    {
        const char* name;
        int length;
        bool nullBuffer;
        double spb;
        double startBeat;
        bool sounds;
    };
    // The cases pin each threshold: 64 source samples stay silent but 65 sound, and 1 sample per
    // beat is silent while 1.5 sounds. A NaN or infinite beat length and a NaN start beat are
    // silent too.
    const Case cases[] = {
        { "64 samples", 64, false, spb120, 0.0, false },
        { "65 samples", 65, false, spb120, 0.0, true },
        { "no buffer", 5000, true, spb120, 0.0, false },
        { "samplesPerBeat 1", 5000, false, 1.0, 0.0, false },
        { "samplesPerBeat 1.5", 5000, false, 1.5, 0.0, true },
        { "samplesPerBeat NaN", 5000, false, (double) kNaN, 0.0, false },
        { "samplesPerBeat inf", 5000, false, (double) kInf, 0.0, false },
        { "startBeat NaN", 5000, false, spb120, (double) kNaN, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RampSource src (c.length);
        if (c.nullBuffer)
            src.view.buffer = nullptr;
        // Every chop starts at 0, so even the 65-sample source holds the chop being read.
        for (int i = 0; i < 16; ++i)
            src.view.starts[i] = 0;
        auto settings = plainSettings();
        settings.stepBeats = 16.0; // long enough to sound even at 1.5 samples per beat
        auto voice = settledVoice();
        const auto out = render (voice, src.view, settings, 400, c.startBeat, c.spb);
        EXPECT_TRUE (allFinite (out));
        // render pre-fills with -7, so a zero peak in a silent case also shows that every sample
        // was overwritten with 0.
        EXPECT_EQ (peak (out.r) > 0.0f, c.sounds);
        // currentStep stays -1 in the untouched voice, and becomes 0 once step 0 plays.
        EXPECT_EQ (voice.currentStep, c.sounds ? 0 : -1);
    }
}

TEST (Renderer, StepStartsFollowTheSwing)
{
    // 0.6f is a hair above 0.6; the swung steps still start at 7800 and 19800.
    struct Case
    {
        float swing;
        int oddDelay;
    };
    // Odd steps start late by swing × 3000 samples, half a 6000-sample step. With 0.5 step 1
    // starts at 7500, and with 0.25 at 6750.
    const Case cases[] = { { 0.0f, 0 }, { 0.5f, 1500 }, { 0.6f, 1800 }, { 0.25f, 750 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.swing);
        RampSource src;
        auto settings = plainSettings();
        settings.swing = c.swing;
        auto voice = settledVoice();
        std::vector<std::pair<int, int>> changes; // (sample, step)
        float l, r;
        // One sample per call: the start beat of call i is exactly the beat of sample i.
        for (int i = 0; i < 16 * chopLen + 10; ++i)
        {
            const int before = voice.currentStep;
            renderSequence (voice, src.view, settings, i / spb120, spb120, &l, &r, 1, 1);
            if (voice.currentStep != before)
                changes.emplace_back (i, voice.currentStep);
        }
        std::vector<std::pair<int, int>> expected;
        for (int k = 0; k < 16; ++k)
            expected.emplace_back (k * chopLen + ((k & 1) != 0 ? c.oddDelay : 0), k);
        // After sixteen steps, at sample 96000, playback wraps to step 0.
        expected.emplace_back (16 * chopLen, 0);
        EXPECT_EQ (changes, expected);
    }
}

TEST (Renderer, NegativeStartBeatPlaysNormally)
{
    struct Case
    {
        double startBeat;
        int firstStep;
    };
    // A loop is 4 beats of quarter-beat steps. So -0.5 is two steps before the loop end (step 14),
    // -1000.3 is 3.7 beats into a loop (step 14), and -3.99 is 0.01 beats in (step 0).
    const Case cases[] = { { -0.5, 14 }, { -4.0, 0 }, { -0.01, 15 }, { -1000.3, 14 }, { -3.99, 0 } };
    RampSource src;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.startBeat);
        auto voice = settledVoice();
        const auto out = render (voice, src.view, plainSettings(), 1, c.startBeat);
        EXPECT_EQ (voice.currentStep, c.firstStep);
    }
    auto a = settledVoice(), b = settledVoice();
    // Starting a whole loop earlier must sound the same as starting at beat 0, within float
    // rounding of the larger beat values.
    const auto shifted = render (a, src.view, plainSettings(), 4 * chopLen, -4.0);
    const auto plain = render (b, src.view, plainSettings(), 4 * chopLen, 0.0);
    for (size_t i = 0; i < plain.l.size(); ++i)
        ASSERT_NEAR (shifted.l[i], plain.l[i], 1e-3f + std::abs (plain.l[i]) * 1e-5f) << i;
}

TEST (Renderer, ConsecutiveCallsEqualOneCall)
{
    // A power-of-two beat length keeps every start beat exact, so block sizes cannot
    // change any position.
    const double spb = 16384.0;
    RampSource src (16 * chopLen + 60000);
    auto settings = plainSettings();
    settings.swing = 0.3f;
    settings.human = 1.0f;
    settings.steps[2].stutter = 4;
    settings.steps[3].tapeStop = true;
    settings.steps[4].reverse = true;
    settings.steps[5].gate = true;
    settings.steps[6].filter = 0.3f;
    settings.steps[7].pan = -0.7f;
    settings.steps[8].mute = true;
    settings.steps[9].pitch = 7.0f;
    settings.steps[10].volume = -9.0f;
    // Two loops of four 16384-sample beats plus 777, so every block size but 1 ends on a partial
    // block.
    const int total = 16384 * 4 * 2 + 777;

    // Both voices start default-constructed, not settled, so gain smoothing from its first state
    // is compared as well.
    SequencerVoice whole;
    const auto reference = render (whole, src.view, settings, total, 0.0, spb, 5);

    for (int block : { 1, 7, 64, 500, 4096 })
    {
        SCOPED_TRACE (block);
        SequencerVoice voice;
        std::vector<float> l ((size_t) total), r ((size_t) total);
        for (int at = 0; at < total; at += block)
        {
            const int n = std::min (block, total - at);
            renderSequence (voice, src.view, settings, at / spb, spb, l.data() + at, r.data() + at, n, 5);
        }
        // memcmp demands bit-identical samples, stricter than float ==, which counts -0 and +0 as
        // equal.
        EXPECT_EQ (0, std::memcmp (l.data(), reference.l.data(), sizeof (float) * (size_t) total));
        EXPECT_EQ (0, std::memcmp (r.data(), reference.r.data(), sizeof (float) * (size_t) total));
        // The state left after the last block must match the single call too, not just the audio.
        EXPECT_EQ (voice.currentStep, whole.currentStep);
        EXPECT_EQ (voice.smoothedLeft, whole.smoothedLeft);
        EXPECT_EQ (voice.filterLeft.s1, whole.filterLeft.s1);
    }
}
