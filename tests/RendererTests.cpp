// Step renderer: timing, read positions, envelopes, humanise, filter, gains and hostile
// step values, measured on synthetic sources.
#include "Renderer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Output rate used by settledVoice, RampSource and the humanise expectations.
constexpr double outRate = 48000.0;
constexpr double spb120 = 24000.0; // 120 BPM at 48 kHz: a 1/16 step is 6000 samples
// Every RampSource chop is one step long at spb120, so step k in plain order reads chop k from
// sample k × 6000.
constexpr int chopLen = 6000;
// sqrt(0.5) × 1.4142 is a hair under 1, so a level divided by unity reads as a plain ratio.
const float unity = std::sqrt (0.5f) * 1.4142f; // settled centre gain of a 0 dB step
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A stereo source whose left channel holds each sample's own index and whose right channel
// is 1: left / right is then the read position, and right alone is envelope × gain.
struct RampSource
{
    explicit RampSource (int length = 16 * chopLen + 30000, double rate = outRate, int numChops = 16)
        : audio (2, length)
    {
        for (int k = 0; k < length; ++k)
        {
            audio.setSample (0, k, (float) k);
            audio.setSample (1, k, 1.0f);
        }
        view.buffer = &audio;
        view.length = length;
        view.sampleRate = rate;
        view.numChops = numChops;
        // All sixteen slots are filled whatever numChops says; chop c starts at c × 6000.
        for (int c = 0; c < 16; ++c)
        {
            view.starts[c] = c * chopLen;
            view.lengths[c] = chopLen;
        }
    }

    // Both channels at 1: every output sample is then envelope × gain.
    void makeDc()
    {
        // Only the left channel needs rewriting; the constructor already set the right to 1.
        for (int k = 0; k < audio.getNumSamples(); ++k)
            audio.setSample (0, k, 1.0f);
    }

    juce::AudioBuffer<float> audio;
    ChopView view;
};

// A voice whose smoothed gains already sit at the centre 0 dB target, so levels read directly.
SequencerVoice settledVoice (double rate = outRate)
{
    SequencerVoice v;
    v.sampleRate = rate;
    // Presetting both smoothed gains skips any glide toward the centre target, so the first
    // samples already show the set level.
    v.smoothedLeft = v.smoothedRight = unity;
    return v;
}

// Sixteen steps in plain order, step i playing chop i.
RenderSettings plainSettings()
{
    RenderSettings s;
    for (int i = 0; i < 16; ++i)
        s.steps[(size_t) i].chop = i;
    return s;
}

struct Output
{
    std::vector<float> l, r;
    // Meaningful only where the right channel is nonzero; a silent sample gives 0 / 0.
    float readPos (double i) const { return l[(size_t) i] / r[(size_t) i]; }
};

Output render (SequencerVoice& v, const ChopView& src, const RenderSettings& s, int n,
               double startBeat = 0.0, double spb = spb120, int seed = 1)
{
    // Pre-filling with -7 makes any sample the renderer leaves unwritten stand out.
    Output o { std::vector<float> ((size_t) n, -7.0f), std::vector<float> ((size_t) n, -7.0f) };
    renderSequence (v, src, s, startBeat, spb, o.l.data(), o.r.data(), n, seed);
    return o;
}

bool allFinite (const Output& o)
{
    for (size_t i = 0; i < o.l.size(); ++i)
        if (! std::isfinite (o.l[i]) || ! std::isfinite (o.r[i]))
            return false;
    return true;
}

// to is clamped to the vector size, so the default reaches the end.
float peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

// The humanise values as the pattern defines them, restated for the checks.
float expectedDelay (int64_t bar, int seed, int step, float human, double rate)
{
    // bar and seed add in 64 bits and keep the low 32, so bar -1 with seed 1 gives hi = 0.
    const uint32_t hi = (uint32_t) ((uint64_t) bar + (uint64_t) (int64_t) seed);
    // Only the low word carries the step, with a multiplier and offset that differ from
    // expectedGain's, so delay and gain hash different inputs.
    const uint32_t lo = (uint32_t) step * 0x28B7BC6Fu + 0x538453D7u;
    const float share = (float) humaniseHash (((uint64_t) hi << 32) ^ lo) * (1.0f / 16777216.0f) * human;
    // Up to 0.012 s at the output rate, under 576 samples at 48 kHz. The bar 0, seed 1, step 0
    // share of about 0.614 gives about 354.
    return (float) ((double) share * 0.012 * rate);
}

float expectedGain (int64_t bar, int seed, int step, float human)
{
    const uint32_t hi = (uint32_t) ((uint64_t) bar + (uint64_t) (int64_t) seed);
    const uint32_t lo = (uint32_t) step * 0x9E3779B1u + 0x2F740F73u;
    // The cut spans 0 to human × 3 dB, so at human 1 the gain stays above 10^(-3/20) ≈ 0.708.
    const float cut = (float) humaniseHash (((uint64_t) hi << 32) ^ lo) * (1.0f / 16777216.0f) * (human * 3.0f);
    return std::pow (10.0f, -cut / 20.0f);
}
} // namespace

// Pins the hash bit for bit, since expectedDelay and expectedGain restate the pattern on top of
// it.
TEST (Renderer, HumaniseHashKnownValues)
{
    struct Case { uint64_t x; uint32_t expected; };
    const Case cases[] = { { 0, 0 }, { 1, 12362452 }, { 0x123456789ABCDEF0ull, 9923189 },
                           { ~0ull, 14209592 }, { (1ull << 32) ^ 0x538453D7ull, 10305663 } };
    for (const auto& c : cases)
        EXPECT_EQ (humaniseHash (c.x), c.expected) << c.x;
}

TEST (Renderer, SilenceRuleLeavesVoiceUntouched)
{
    struct Case { const char* name; int length; bool nullBuffer; double spb; double startBeat; bool sounds; };
    // 64 source samples stay silent and 65 sound; 1 sample per beat is silent and 1.5 sounds. A
    // NaN or infinite beat length or start beat leaves silence.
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
        // All chops start at 0, so the short sources still hold the chop read.
        for (int i = 0; i < 16; ++i)
            src.view.starts[i] = 0;
        auto settings = plainSettings();
        settings.stepBeats = 16.0; // long enough to sound even at 1.5 samples per beat
        auto voice = settledVoice();
        // A zero peak also shows the -7 pre-fill was overwritten with zeros.
        const auto out = render (voice, src.view, settings, 400, c.startBeat, c.spb);
        EXPECT_TRUE (allFinite (out));
        EXPECT_EQ (peak (out.r) > 0.0f, c.sounds);
        // A silent call leaves currentStep at -1; a sounding one enters step 0.
        EXPECT_EQ (voice.currentStep, c.sounds ? 0 : -1);
    }
}

TEST (Renderer, StepStartsFollowTheSwing)
{
    // 0.6f is a hair above 0.6; the swung steps still start at 7800 and 19800.
    struct Case { float swing; int oddDelay; };
    // Odd steps are delayed by swing × 3000, half a step. For example 0.25 × 3000 = 750 puts step
    // 1 at 6750.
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
            // Each call covers sample i alone, so a change of currentStep marks the exact first
            // sample of the new step.
            renderSequence (voice, src.view, settings, i / spb120, spb120, &l, &r, 1, 1);
            if (voice.currentStep != before)
                changes.emplace_back (i, voice.currentStep);
        }
        std::vector<std::pair<int, int>> expected;
        for (int k = 0; k < 16; ++k)
            expected.emplace_back (k * chopLen + ((k & 1) != 0 ? c.oddDelay : 0), k);
        // Sample 96000 ends the 16-step loop and playback returns to step 0.
        expected.emplace_back (16 * chopLen, 0);
        EXPECT_EQ (changes, expected);
    }
}

TEST (Renderer, ReadPositionFollowsPitchRateDirectionAndChop)
{
    struct Case
    {
        const char* name;
        float pitch; double sourceRate; double rate;
        float tuning; float afinar; bool tune;
        bool reverse; int chop; int numChops; int playedChop;
        double ratio;
    };
    // The ratio combines 2^(pitch / 12), 2^(tuning × afinar / 12) when tune is on, and sourceRate
    // / outputRate. For example 12 × 0.5 is 6 semitones, √2. Chop 12 of 8 plays chop 7 at 24
    // semitones, 4×; chop -3 plays chop 0; chop 20 of 40 plays chop 15.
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

        // A half-second beat puts step 1 at 0.25 × spb: 6000 samples at 48 kHz, 5512.5 at 44.1
        // kHz, hence ceil on the probe start.
        const double spb = c.rate * 0.5;
        const double stepStart = 0.25 * spb;
        auto voice = settledVoice (c.rate);
        const auto out = render (voice, src.view, settings, (int) (stepStart * 2 + 10), 0.0, spb);
        const double start = c.playedChop * chopLen;
        for (int d : { 1, 300, 1500, 4000 })
        {
            const double i = std::ceil (stepStart) + d;
            const double F = i - stepStart;
            // A reverse read begins at the chop's last sample, start + 5999, and moves down by the
            // same ratio.
            const double expected = c.reverse ? start + chopLen - 1 - F * c.ratio : start + F * c.ratio;
            // The relative part of the tolerance allows for float rounding at positions as large
            // as chop 15's 90000.
            EXPECT_NEAR (out.readPos (i), expected, 0.05 + expected * 1e-6) << "F " << F;
        }
    }
}

TEST (Renderer, ReadStopsTwoSamplesBeforeTheSourceEnd)
{
    for (bool reverse : { false, true })
    {
        SCOPED_TRACE (reverse);
        // A 3000-sample source puts the limit at length - 2 = 2998, and the 3200-sample render
        // crosses it in both directions.
        RampSource src (3000);
        src.view.starts[0] = reverse ? 3200 - (chopLen - 1) : 0; // the reverse read starts past the end, at 3200
        auto settings = plainSettings();
        settings.steps[0].reverse = reverse;
        settings.steps[0].pitch = 0.5f; // a fractional read speed puts samples on both sides of the limit
        auto voice = settledVoice();
        const auto out = render (voice, src.view, settings, 3200);
        const double ratio = std::pow (2.0, 0.5 / 12.0);
        int checked = 0;
        for (int i = 1; i < 3200; ++i)
        {
            // About 1.0293 source samples pass per output sample, so roughly 194 outputs fall in
            // the 2900 to 3100 window.
            const double p = reverse ? 3200.0 - i * ratio : i * ratio;
            if (std::abs (p - 2998.0) < 1e-3 || p < 2900.0 || p > 3100.0)
                continue;
            // A positive right channel means the read still sounds, which must hold exactly while
            // p < 2998.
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
    // The first call ends at sample 8000, 2000 samples into step 1, and the second call resumes
    // there.
    const auto first = render (voice, src.view, settings, 8000);
    src.view.tuning[1] = 12.0f;
    const auto second = render (voice, src.view, settings, 2000, 8000 / spb120);
    // Had the read carried on from 8000 at the new speed, sample 9000 would read 6000 + 2000 +
    // 2000 = 10000, not 12000.
    EXPECT_NEAR (first.readPos (7000), 6000 + 1000, 0.05);
    // From sample 8000 on the read runs twice as fast, from where the formula puts it.
    EXPECT_NEAR (second.readPos (1000), 6000 + 3000 * 2, 0.05);
}

TEST (Renderer, StutterRestartsTheChop)
{
    struct Case { int stutter; int period; };
    // 0 and INT_MIN play one 6000-sample pass; 20 is held to 8 repeats of 750.
    const Case cases[] = { { 1, 6000 }, { 2, 3000 }, { 4, 1500 }, { 8, 750 }, { 0, 6000 }, { 20, 750 }, { INT_MIN, 6000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stutter);
        RampSource src;
        auto settings = plainSettings();
        settings.steps[1].stutter = c.stutter;
        auto voice = settledVoice();
        const auto out = render (voice, src.view, settings, 2 * chopLen);
        // Checks each of the 6000 / period repeats, from one up to eight.
        for (int j = 0; j < chopLen / c.period; ++j)
        {
            const int repeatStart = chopLen + j * c.period;
            // Each repeat's midpoint reads period / 2 into chop 1, so the read restarts at the
            // chop start every repeat.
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
    // Speed falls linearly from 1 to 0 over the step, so the position is the integral F - F² /
    // 12000. For example F = 3000 gives 2250.
    for (double F : { 10.0, 1000.0, 3000.0, 5000.0, 5900.0, 5995.0 })
        EXPECT_NEAR (out.readPos (chopLen + F), chopLen + F - F * F / (2.0 * chopLen), 0.05) << F;
    // At F = 5999 the curve gives 2999.9999, half the chop to within 0.01.
    EXPECT_NEAR (out.readPos (2 * chopLen - 1), chopLen + chopLen / 2, 0.01);
}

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
        const auto out = render (voice, src.view, settings, 2 * chopLen);
        // With stutter 4 a repeat is 1500 samples, so the gate closes 750 in.
        const int period = chopLen / stutter;
        for (int j = 0; j < stutter; ++j)
        {
            const size_t at = (size_t) (chopLen + j * period);
            EXPECT_NEAR (out.r[at + (size_t) period / 4], unity, 1e-5f);
            EXPECT_NEAR (out.r[at + (size_t) period / 2 - 96], unity * 0.5f, 1e-4f); // half of the 192-sample fade
            // The 192-sample fade runs from period / 2 - 192 to period / 2, and the rest of each
            // repeat is exactly silent.
            EXPECT_EQ (peak (out.r, at + (size_t) period / 2 + 1, at + (size_t) period), 0.0f);
        }
    }
}

TEST (Renderer, FadeLengthNeverBelowEightSamples)
{
    struct Case { float fadeMs; double rate; double fadeLen; };
    // Fade length is ms × rate / 1000, at least 8: 4 ms at 48 kHz is 192 and 10 ms at 8 kHz is 80.
    // 0.5 ms at 8 kHz (4), 0 ms and 0.1 ms at 44.1 kHz (4.41) all rise to 8.
    const Case cases[] = { { 4.0f, 48000, 192 }, { 10.0f, 8000, 80 }, { 0.5f, 8000, 8 }, { 0.0f, 48000, 8 }, { 0.1f, 44100, 8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fadeMs);
        RampSource src;
        auto settings = plainSettings();
        settings.fade = c.fadeMs;
        const double spb = c.rate * 0.5;
        const double stepStart = 0.25 * spb;
        auto voice = settledVoice (c.rate);
        const auto out = render (voice, src.view, settings, (int) (stepStart * 2), 0.0, spb);
        // Probes at 1, 4 and 7 sit inside even the 8-sample minimum; fadeLen - 1 and fadeLen + 3
        // check the slope's end and the flat level after it.
        for (double d : { 1.0, 4.0, 7.0, c.fadeLen - 1.0, c.fadeLen + 3.0 })
        {
            const double i = std::ceil (stepStart) + d;
            const double F = i - stepStart;
            // The fade-in is linear, so 4 samples into an 8-sample fade the level is half of
            // unity.
            EXPECT_NEAR (out.r[(size_t) i] / unity, std::min (1.0, F / c.fadeLen), 1e-5) << "F " << F;
        }
    }
}

TEST (Renderer, HumaniseDelayAndGainCut)
{
    struct Case { float human; int seed; int64_t bar; };
    // Cases 1 and 2 differ only in bar, and 1 and 3 only in seed. Bar -1 starts at beat -4.
    const Case cases[] = { { 0.0f, 1, 0 }, { 1.0f, 1, 0 }, { 1.0f, 1, 1 }, { 1.0f, 7, 0 }, { 0.5f, -3, 2 }, { 1.0f, 1, -1 } };
    std::vector<std::vector<float>> delays;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "human " << c.human << " seed " << c.seed << " bar " << c.bar);
        RampSource src;
        auto settings = plainSettings();
        settings.human = c.human;
        auto voice = settledVoice();
        // A start beat of bar × 4 opens loop number bar, since sixteen quarter-beat steps make 4
        // beats.
        const auto out = render (voice, src.view, settings, 16 * chopLen, (double) c.bar * 4.0, spb120, c.seed);
        std::vector<float> measured;
        for (int s = 0; s < 16; ++s)
        {
            const int at = s * chopLen;
            // The read position lags the step start by the delay.
            const double E = 1000.0 - (out.readPos (at + 1000) - at);
            measured.push_back ((float) E);
            // Undelayed, 1000 samples into step s reads s × 6000 + 1000, so E is 0. A delay of D
            // samples reads D earlier and makes E equal D.
            EXPECT_NEAR (E, expectedDelay (c.bar, c.seed, s, c.human, outRate), 0.05) << "step " << s;
            EXPECT_GE (E, -0.05);
            EXPECT_LT (E, 576.0);
            // 5000 samples in lies past the largest delay (576) plus the 192-sample fade-in, so
            // the level holds only the gain cut.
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

        auto again = settledVoice();
        // A fresh voice with the same settings and seed must reproduce the render sample for
        // sample.
        const auto repeat = render (again, src.view, settings, 16 * chopLen, (double) c.bar * 4.0, spb120, c.seed);
        EXPECT_EQ (repeat.l, out.l);
        EXPECT_EQ (repeat.r, out.r);
    }
    EXPECT_NE (delays[1], delays[2]); // another loop
    EXPECT_NE (delays[1], delays[3]); // another seed
    // At full humanise some step must lag by over 100 samples, so the delay is shown to reach well
    // above zero.
    EXPECT_GT (*std::max_element (delays[1].begin(), delays[1].end()), 100.0f);
}

TEST (Renderer, SilencedStepGlidesToZero)
{
    struct Case { const char* name; bool mute; float volume; };
    // -100 dB and below count as zero gain, like mute, matching gainFromDb in SoundShapingHelpers.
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
        // The level falls by 0.996 per sample from unity, so 1000 samples in it is about unity ×
        // 0.996^1001 ≈ unity × 0.018.
        for (int x : { 200, 250, 1000 })
            EXPECT_NEAR (out.r[(size_t) (chopLen + x)], unity * std::pow (0.996f, (float) x + 1.0f), unity * 0.002f) << x;
        // 4000 samples in, 0.996^4001 ≈ 1.1e-7.
        EXPECT_LT (out.r[(size_t) chopLen + 4000], 1e-6f);
        // The glide must end exactly at 0, not merely near it.
        EXPECT_EQ (voice.gain, 0.0f);
    }
}

TEST (Renderer, LowPassFilterPositions)
{
    struct Case { const char* name; float filter; double freq; double lo, hi; };
    // Each case sets the RMS of step 1 against the same render with filter 1.0. The off cases must
    // match bit for bit, so 0.995 and NaN leave the signal unfiltered.
    const Case cases[] = {
        { "0.995 is off", 0.995f, 6000, 1.0, 1.0 },
        { "NaN is off", kNaN, 6000, 1.0, 1.0 },
        { "0 cuts a high sine", 0.0f, 6000, 0.0, 0.001 },
        { "below 0 is 0", -3.0f, 6000, 0.0, 0.001 },
        { "0 is 120 Hz", 0.0f, 120, 0.70, 0.73 }, // 1 / damping at the cut-off
        { "0.5 is 1.5 kHz", 0.5f, 6000, 0.04, 0.09 },
        { "0.99 is on", 0.99f, 18000, 0.3, 0.99 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RampSource src;
        // Both channels carry the same sine, so the filtered left channel alone shows the
        // response.
        for (int k = 0; k < src.audio.getNumSamples(); ++k)
        {
            const float v = (float) std::sin (2.0 * juce::MathConstants<double>::pi * c.freq * k / outRate);
            src.audio.setSample (0, k, v);
            src.audio.setSample (1, k, v);
        }
        auto settings = plainSettings();
        settings.steps[1].filter = c.filter;
        auto plain = settings;
        plain.steps[1].filter = 1.0f;
        auto v1 = settledVoice(), v2 = settledVoice();
        const auto filtered = render (v1, src.view, settings, 2 * chopLen);
        const auto reference = render (v2, src.view, plain, 2 * chopLen);
        // lo and hi both 1 mark the cases that must match exactly.
        if (c.lo == 1.0 && c.hi == 1.0)
        {
            EXPECT_EQ (filtered.l, reference.l);
            continue;
        }
        // The window from 2000 to 5200 samples into step 1 stays clear of the step's edges.
        const double ratio = rms (filtered.l, chopLen + 2000, chopLen + 5200) / rms (reference.l, chopLen + 2000, chopLen + 5200);
        EXPECT_GE (ratio, c.lo);
        EXPECT_LE (ratio, c.hi);
    }
}

TEST (Renderer, SoundShapingHelpers)
{
    // Position 0 maps to 120 Hz, and the coefficient is tan (pi × f / rate).
    EXPECT_FLOAT_EQ (shaping::filterCoefficient (0.0f, 48000), (float) std::tan (juce::MathConstants<double>::pi * 120.0 / 48000.0));
    EXPECT_FLOAT_EQ (shaping::filterCoefficient (kNaN, 48000), shaping::filterCoefficient (0.0f, 48000));
    // Position 0.5 maps to 120 × sqrt(160) ≈ 1518 Hz.
    EXPECT_FLOAT_EQ (shaping::filterCoefficient (0.5f, 48000), (float) std::tan (juce::MathConstants<double>::pi * 120.0 * std::sqrt (160.0) / 48000.0));
    EXPECT_FLOAT_EQ (shaping::filterCoefficient (1.0f, 32000), (float) std::tan (juce::MathConstants<double>::pi * 0.45)); // held at 0.45 × rate
    EXPECT_FLOAT_EQ (shaping::gainFromDb (0.0f), 1.0f);
    // -6.0206 dB is 20 × log10 (0.5).
    EXPECT_NEAR (shaping::gainFromDb (-6.0206f), 0.5f, 1e-5f);
    // At -100 dB the gain snaps to exactly 0, while -99.9 dB still passes a small one.
    EXPECT_EQ (shaping::gainFromDb (-100.0f), 0.0f);
    EXPECT_GT (shaping::gainFromDb (-99.9f), 0.0f);
    // NaN gives silence, and +inf must still come out finite.
    EXPECT_EQ (shaping::gainFromDb (kNaN), 0.0f);
    EXPECT_TRUE (std::isfinite (shaping::gainFromDb (kInf)));
}

TEST (Renderer, NegativeStartBeatPlaysNormally)
{
    struct Case { double startBeat; int firstStep; };
    // Quarter-beat steps in 4-beat loops: -0.5 is two steps before the loop end (step 14), -0.01
    // is step 15, and -1000.3 lands 3.7 beats into a loop (step 14).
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
    const auto shifted = render (a, src.view, plainSettings(), 4 * chopLen, -4.0);
    const auto plain = render (b, src.view, plainSettings(), 4 * chopLen, 0.0);
    // Starting exactly one loop earlier must sound the same as beat 0, within rounding of the
    // larger beat values.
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

    // A default-constructed voice, not a settled one, so gain smoothing from its first state is
    // compared too.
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
        // The voice state after the last block must match too, not just the audio.
        EXPECT_EQ (voice.currentStep, whole.currentStep);
        EXPECT_EQ (voice.smoothedLeft, whole.smoothedLeft);
        EXPECT_EQ (voice.filterLeft.s1, whole.filterLeft.s1);
    }
}

TEST (Renderer, HostileStepValuesStayFinite)
{
    using Edit = std::function<void (pl::Step&, RenderSettings&, ChopView&)>;
    struct Case { const char* name; Edit edit; };
    // Each edit pushes one value to NaN, an infinity, a huge number or an out-of-range index.
    // Settings and view edits just repeat once per step.
    const Case cases[] = {
        { "pitch NaN", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pitch = kNaN; } },
        { "pitch +kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pitch = kInf; } },
        { "pitch -kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pitch = -kInf; } },
        { "pitch 1e30", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pitch = 1e30f; } },
        { "pitch -1e30 reverse", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pitch = -1e30f; s.reverse = true; } },
        { "volume NaN", [] (pl::Step& s, RenderSettings&, ChopView&) { s.volume = kNaN; } },
        { "volume +kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.volume = kInf; } },
        { "volume 1e30", [] (pl::Step& s, RenderSettings&, ChopView&) { s.volume = 1e30f; } },
        { "volume -kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.volume = -kInf; } },
        { "filter NaN", [] (pl::Step& s, RenderSettings&, ChopView&) { s.filter = kNaN; } },
        { "filter -kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.filter = -kInf; } },
        { "filter 1e30", [] (pl::Step& s, RenderSettings&, ChopView&) { s.filter = 1e30f; } },
        { "pan 5", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pan = 5.0f; } },
        { "pan -5", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pan = -5.0f; } },
        { "pan NaN", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pan = kNaN; } },
        { "pan kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pan = kInf; } },
        { "stutter INT_MAX", [] (pl::Step& s, RenderSettings&, ChopView&) { s.stutter = INT_MAX; } },
        { "chop INT_MIN", [] (pl::Step& s, RenderSettings&, ChopView&) { s.chop = INT_MIN; } },
        { "chop INT_MAX", [] (pl::Step& s, RenderSettings&, ChopView&) { s.chop = INT_MAX; } },
        { "tuning NaN", [] (pl::Step&, RenderSettings&, ChopView& v) { for (auto& t : v.tuning) t = kNaN; } },
        { "tuning kInf", [] (pl::Step&, RenderSettings&, ChopView& v) { for (auto& t : v.tuning) t = kInf; } },
        { "afinar NaN", [] (pl::Step&, RenderSettings& r, ChopView&) { r.afinar = kNaN; } },
        { "human NaN", [] (pl::Step&, RenderSettings& r, ChopView&) { r.human = kNaN; } },
        { "human 1e30", [] (pl::Step&, RenderSettings& r, ChopView&) { r.human = 1e30f; } },
        { "swing NaN", [] (pl::Step&, RenderSettings& r, ChopView&) { r.swing = kNaN; } },
        { "swing -1e30 tape stop", [] (pl::Step& s, RenderSettings& r, ChopView&) { r.swing = -1e30f; s.tapeStop = true; } },
        { "fade kInf", [] (pl::Step&, RenderSettings& r, ChopView&) { r.fade = kInf; } },
        { "numChops huge", [] (pl::Step& s, RenderSettings&, ChopView& v) { v.numChops = INT_MAX; s.chop = 1000; } },
        { "length beyond buffer", [] (pl::Step&, RenderSettings&, ChopView& v) { v.length = INT_MAX; } },
        { "source rate NaN", [] (pl::Step&, RenderSettings&, ChopView& v) { v.sampleRate = (double) kNaN; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RampSource src;
        auto settings = plainSettings();
        // Filter 0.4 on every step keeps the filter in the path of each extreme value.
        for (auto& step : settings.steps)
        {
            step.filter = 0.4f;
            c.edit (step, settings, src.view);
        }
        SequencerVoice voice;
        // Two full loops, 192000 samples, which end at beat 8.
        EXPECT_TRUE (allFinite (render (voice, src.view, settings, 2 * 16 * chopLen)));
        // The voice is still healthy for ordinary steps afterwards.
        RampSource fresh;
        // Beat 8 is where the extreme render stopped, so the same voice carries straight on with
        // ordinary values and a fresh source.
        const auto after = render (voice, fresh.view, plainSettings(), 2 * chopLen, 8.0);
        EXPECT_TRUE (allFinite (after));
        // Over step 1 the level must be back above 0.5, so no extreme value stays stuck in the
        // voice.
        EXPECT_GT (peak (after.r, chopLen), 0.5f);
    }
}

TEST (Renderer, PanBeyondRangeIsHeldAtTheSide)
{
    for (float side : { 1.0f, -1.0f })
    {
        RampSource src;
        // A DC source makes each output sample equal that channel's gain.
        src.makeDc();
        auto wide = plainSettings(), edge = plainSettings();
        for (int i = 0; i < 16; ++i)
        {
            wide.steps[(size_t) i].pan = side * 5.0f;
            edge.steps[(size_t) i].pan = side;
        }
        SequencerVoice v1, v2;
        const auto a = render (v1, src.view, wide, 2 * chopLen);
        const auto b = render (v2, src.view, edge, 2 * chopLen);
        // Pan 5 must give bit-identical output to pan 1, and -5 to -1.
        EXPECT_EQ (a.l, b.l);
        EXPECT_EQ (a.r, b.r);
        // Fully to one side, the far channel is exactly silent and the near one reaches 1.4142
        // mid-step.
        EXPECT_EQ (peak (side > 0 ? a.l : a.r), 0.0f);
        EXPECT_NEAR (peak (side > 0 ? a.r : a.l, chopLen + 3000, chopLen + 4000), 1.4142f, 1e-3f);
    }
}

TEST (Renderer, NonFiniteSourceSampleDoesNotPoisonTheFilter)
{
    RampSource src;
    // The NaN sits 100 samples into chop 1, in the left channel that step 1 reads through its
    // filter.
    src.audio.setSample (0, chopLen + 100, kNaN);
    auto settings = plainSettings();
    settings.steps[1].filter = 0.3f;
    SequencerVoice voice;
    render (voice, src.view, settings, chopLen + 500);
    // The second call jumps to sample 8000, 2000 samples into step 1 and past the NaN. Its output
    // must be finite and still sound.
    const auto later = render (voice, src.view, settings, 3000, (chopLen + 2000) / spb120);
    EXPECT_TRUE (allFinite (later));
    EXPECT_GT (peak (later.l), 0.0f);
}
