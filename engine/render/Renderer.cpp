#include "render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

uint32_t humaniseHash (uint64_t x) noexcept
{
    uint64_t z = x ^ (x >> 29);
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 32;
    return (uint32_t) (z & 0xFFFFFFu);
}

// The block is rendered as runs of samples that fall in one step of one pass of the
// pattern. Which step a sample falls in is decided by the same sums for every sample, so
// where a run ends does not depend on where a block began; everything that only depends
// on the step (humanise values, read start and speed, repeat and fade lengths, filter
// coefficients, pan gains) is worked out once per run. What is left per sample is the
// position in the step, the envelope, the interpolated read, the filter and the gain.
namespace
{
constexpr float hashScale = 1.0f / 16777216.0f; // 2^-24: a hash value as 0..1

// A pass number (see Place) as a 64-bit loop index; held at the ends of the range so an
// absurd host position cannot make the conversion undefined.
int64_t toLoopIndex (double pass) noexcept
{
    if (pass >= 9.2e18)
        return INT64_MAX;
    if (pass <= -9.2e18)
        return INT64_MIN;
    return (int64_t) pass;
}

// Upper 32 bits of the humanise key: loop index plus seed, wrapping.
uint32_t humaniseHigh (int64_t loopIndex, int seed) noexcept
{
    return (uint32_t) ((uint64_t) loopIndex + (uint64_t) (int64_t) seed);
}

// One humanise value of a step: the pass's key above the step's own (step x mul + add).
uint32_t humaniseValue (uint32_t passKey, int step, uint32_t mul, uint32_t add) noexcept
{
    const uint32_t stepKey = (uint32_t) step * mul + add;
    return humaniseHash (((uint64_t) passKey << 32) ^ (uint64_t) stepKey);
}

void writeSilence (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        left[i] = right[i] = 0.0f;
}

using shaping::finiteOr;

// What holds for every sample of one call.
struct Frame
{
    const ChopView* source = nullptr;
    const RenderSettings* settings = nullptr;
    const float* sourceLeft = nullptr;
    const float* sourceRight = nullptr;
    double startBeat = 0.0, samplesPerBeat = 1.0, outRate = 48000.0;
    int numSteps = 16;
    double stepBeats = 0.25, loopBeats = 4.0; // loopBeats = numSteps x stepBeats
    double fadeLen = 8.0, fadeScale = 0.125;  // fadeScale = 1 / fadeLen
    double rateRatio = 1.0, swingShift = 0.0, readLimit = 0.0;
    float human = 0.0f;
    int lastChop = 0;
    int seed = 0;

    double swingOffset (int k) const noexcept { return (k & 1) != 0 ? swingShift : 0.0; }
    double beatOf (int i) const noexcept { return startBeat + i / samplesPerBeat; }
};

// Where a sample falls: the pass of the pattern (floor (beat / loopBeats)) and the step
// that sounds, the odd steps starting late by the swing.
struct Place
{
    double pass = 0.0;
    int step = 0;

    bool operator== (const Place& o) const noexcept { return pass == o.pass && step == o.step; }
};

Place placeOf (const Frame& f, int i) noexcept
{
    const double beat = f.beatOf (i);
    const double pass = std::floor (beat / f.loopBeats);
    const double beatInPass = beat - pass * f.loopBeats;
    const double stepsIn = beatInPass / f.stepBeats;
    // The step on the straight grid, then the one before it while a swung start is
    // still ahead.
    const int gridStep = stepsIn >= (double) (f.numSteps - 1) ? f.numSteps - 1 : (stepsIn > 0.0 ? (int) stepsIn : 0);
    const int step =
        (gridStep > 0 && gridStep * f.stepBeats + f.swingOffset (gridStep) > beatInPass) ? gridStep - 1 : gridStep;
    return { pass, step };
}

// One step as it plays in one pass. From the pass's first beat, the step starts at
// stepStartBeat (swung) and the next one at nextStepBeat (the loop length after the last
// step); the humanise delay moves the start delaySamples later, and stepSamples lie from
// there to the next step. A sample's position in the step, the samples since its delayed
// start, is (beat - passStartBeat - stepStartBeat) x samplesPerBeat - delaySamples.
struct Run
{
    Place place;
    const pl::Step* step = nullptr;
    uint32_t passKey = 0; // humanise key of the pass
    double passStartBeat = 0.0, stepStartBeat = 0.0, nextStepBeat = 0.0;
    double delaySamples = 0.0, stepSamples = 0.0;
    bool sounds = false;
    double span = 0.0, spanScale = 0.0; // one repeat and 1 / repeat; tape stop: the step, 1 / (2 step)
    double soundEnd = 0.0;              // where the sound ends in the step or repeat (gate: half)
    int repeats = 1;
    double readStart = 0.0, velocity = 1.0; // source samples per output sample, negative in reverse
};

Run runAt (const Frame& f, int i) noexcept
{
    Run r;
    r.place = placeOf (f, i);
    const int s = r.place.step;
    r.step = &f.settings->steps[(size_t) s];
    r.passStartBeat = r.place.pass * f.loopBeats;
    r.stepStartBeat = s * f.stepBeats + f.swingOffset (s);
    r.nextStepBeat = s + 1 < f.numSteps ? (s + 1) * f.stepBeats + f.swingOffset (s + 1) : f.loopBeats;

    r.passKey = humaniseHigh (toLoopIndex (r.place.pass), f.seed);
    const float delayShare = (float) humaniseValue (r.passKey, s, 0x28B7BC6Fu, 0x538453D7u) * hashScale * f.human;
    r.delaySamples = (double) delayShare * 0.012 * f.outRate;
    r.stepSamples = (r.nextStepBeat - r.stepStartBeat) * f.samplesPerBeat - r.delaySamples;
    r.sounds = r.stepSamples > 8.0;
    return r;
}

// Chop, speed and repeat lengths of a run that sounds.
void prepareRead (const Frame& f, Run& r) noexcept
{
    const auto& step = *r.step;
    const int chop = juce::jlimit (0, f.lastChop, (int) step.chop);
    const auto& settings = *f.settings;
    const float tuneSemis = settings.tune ? shaping::safeSemitones (f.source->tuning[chop] * settings.afinar) : 0.0f;
    const double ratio = std::exp2 ((double) (tuneSemis + shaping::safeSemitones (step.pitch)) / 12.0);
    // A reverse step reads backwards from the chop's last sample; either way the read runs
    // on past the chop while the step lasts.
    r.velocity = step.reverse ? -(ratio * f.rateRatio) : ratio * f.rateRatio;
    r.readStart = step.reverse ? (double) f.source->starts[chop] + (double) f.source->lengths[chop] - 1.0
                               : (double) f.source->starts[chop];

    r.repeats = step.tapeStop ? 1 : juce::jlimit (1, 8, (int) step.stutter);
    r.span = r.stepSamples / r.repeats;
    r.spanScale = step.tapeStop ? 1.0 / (2.0 * r.span) : 1.0 / r.span;
    r.soundEnd = step.gate ? r.span * 0.5 : r.span;
}

// The first sample after `from` that falls elsewhere than `run`. Places only move forward
// with the sample index, so a guess from the beat where the step ends is set right by a
// few exact evaluations.
int runEnd (const Frame& f, const Run& run, int from, int count) noexcept
{
    const double guess = std::ceil ((run.passStartBeat + run.nextStepBeat - f.startBeat) * f.samplesPerBeat);
    int j = guess > (double) (from + 1) ? (guess < (double) count ? (int) guess : count) : from + 1;
    while (j > from + 1 && ! (placeOf (f, j - 1) == run.place))
        --j;
    while (j < count && placeOf (f, j) == run.place)
        ++j;
    return j;
}

// A new step takes over the voice's gain, pan and filter.
void enterStep (SequencerVoice& voice, const Frame& f, const Run& run) noexcept
{
    const auto& step = *run.step;
    voice.currentStep = run.place.step;
    if (step.mute)
    {
        voice.gain = 0.0f;
    }
    else
    {
        const float cut = (float) humaniseValue (run.passKey, run.place.step, 0x9E3779B1u, 0x2F740F73u) * hashScale
                          * (f.human * 3.0f);
        // The humanise cut comes off the level as it plays, so a step stored above the
        // limit sounds exactly as one at the limit.
        voice.gain = shaping::gainFromDb (shaping::playedVolumeDb (step.volume) - cut);
    }

    voice.pan = shaping::safePan (step.pan);
    const float g = shaping::filterCoefficient (step.filter, f.outRate);
    voice.filterLeft.g = g;
    voice.filterRight.g = g;
    voice.filterOn = step.filter < pl::filterOpenFrom;
}

// Which repeat of a stuttered step a position in the step (samples since its start)
// falls in: the last one whose start is not after it. Its bounds are worked out from its
// index alone, so they come out the same whatever the blocks the step is rendered in.
struct Repeat
{
    int index = -1;
    double start = 0.0, next = 0.0;

    void find (const Run& r, double position) noexcept
    {
        if (index >= 0 && position < next)
            return;
        int k = index < 0 ? 0 : index;
        while (k + 1 < r.repeats && position >= (k + 1) * r.span)
            ++k;
        index = k;
        start = k * r.span;
        next = k + 1 < r.repeats ? (k + 1) * r.span : std::numeric_limits<double>::infinity();
    }
};

// Runs are rendered in chunks of this many samples, in three passes: where each sample
// is in its step, what it reads from the source, then filter and gain. Each pass is a
// short loop whose samples do not wait for one another (the filter and the gain ramps
// only in the last), so the processor overlaps many samples of the first two.
constexpr int chunkSize = 128;

// Pass one: the position in the step (samples since its delayed start) of each sample
// of the chunk, computed as for any single sample.
void stepPositions (const Frame& f, const Run& r, int from, int n, double* positions) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const double beatInPass = f.beatOf (from + j) - r.passStartBeat;
        positions[j] = (beatInPass - r.stepStartBeat) * f.samplesPerBeat - r.delaySamples;
    }
}

// Pass two: the enveloped source samples (0 where the step is silent or the read is
// outside the source).
void readSamples (const Frame& f, const Run& r, const double* positions, int n, Repeat& repeat, float* readLeft,
                  float* readRight) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        readLeft[j] = readRight[j] = 0.0f;
        // Samples into the step, then into its repeat.
        double x = positions[j];
        if (! (x >= 0.0))
            continue;

        double readOffset;
        if (r.step->tapeStop)
        {
            // Read speed falls linearly from 1 to 0 over the step.
            readOffset = x - x * x * r.spanScale;
        }
        else
        {
            repeat.find (r, x);
            x -= repeat.start;
            readOffset = x;
        }

        // Fade in over fadeLen from the start, out over fadeLen before the sound ends.
        const double fadeIn = x < f.fadeLen ? x * f.fadeScale : 1.0;
        const double env = juce::jmin (fadeIn, juce::jmax (0.0, (r.soundEnd - x) * f.fadeScale));
        const double p = r.readStart + readOffset * r.velocity;
        if (x < r.soundEnd && env > 0.0 && p >= 0.0 && p < f.readLimit)
        {
            const int k = (int) p;
            const float frac = (float) (p - k);
            const float e = (float) env;
            readLeft[j] = (f.sourceLeft[k] + (f.sourceLeft[k + 1] - f.sourceLeft[k]) * frac) * e;
            readRight[j] = (f.sourceRight[k] + (f.sourceRight[k + 1] - f.sourceRight[k]) * frac) * e;
        }
    }
}

// Samples [from, to) of one run into left and right. The filter states and gains are
// worked on in locals: the output stores could otherwise alias them.
void renderRun (SequencerVoice& voice, const Frame& f, const Run& r, float* left, float* right, int from,
                int to) noexcept
{
    const float pan = shaping::safePan (voice.pan);
    const float targetL = shaping::panLeftGain (pan, voice.gain);
    const float targetR = shaping::panRightGain (pan, voice.gain);
    const auto coefficients = voice.filterLeft.coefficients();
    const bool filterOn = voice.filterOn;
    auto filterL = voice.filterLeft, filterR = voice.filterRight;
    float smoothedL = voice.smoothedLeft, smoothedR = voice.smoothedRight;
    Repeat repeat;

    for (int start = from; start < to; start += chunkSize)
    {
        const int n = juce::jmin (chunkSize, to - start);
        float readLeft[chunkSize], readRight[chunkSize];
        if (r.sounds)
        {
            double positions[chunkSize];
            stepPositions (f, r, start, n, positions);
            readSamples (f, r, positions, n, repeat, readLeft, readRight);
        }
        else
        {
            std::fill (readLeft, readLeft + n, 0.0f);
            std::fill (readRight, readRight + n, 0.0f);
        }

        float* outL = left + start;
        float* outR = right + start;
        for (int j = 0; j < n; ++j)
        {
            float xL = readLeft[j], xR = readRight[j];
            if (filterOn)
            {
                // The filter runs on silent samples too, so its tail rings out naturally.
                xL = filterL.process (xL, coefficients);
                xR = filterR.process (xR, coefficients);
            }

            smoothedL += (targetL - smoothedL) * 0.004f;
            smoothedR += (targetR - smoothedR) * 0.004f;
            outL[j] = xL * smoothedL;
            outR[j] = xR * smoothedR;
        }
    }

    voice.filterLeft = filterL;
    voice.filterRight = filterR;
    voice.smoothedLeft = smoothedL;
    voice.smoothedRight = smoothedR;
}

// The per-call values, or false when the call can only give silence.
bool makeFrame (const SequencerVoice& voice, const ChopView& source, const RenderSettings& settings, double startBeat,
                double samplesPerBeat, int seed, Frame& f) noexcept
{
    const auto* buffer = source.buffer;
    // A view may claim more samples than its buffer holds; never read past the buffer.
    const int usableLength = buffer == nullptr ? 0 : juce::jmin ((int) source.length, buffer->getNumSamples());
    const double outRate = voice.sampleRate;

    if (buffer == nullptr || buffer->getNumChannels() < 1 || usableLength <= 64 || ! (samplesPerBeat > 1.0)
        || ! std::isfinite (samplesPerBeat) || ! std::isfinite (startBeat) || ! (settings.stepBeats > 0.0)
        || ! std::isfinite (settings.stepBeats) || ! (outRate > 0.0) || ! std::isfinite (outRate))
        return false;

    f.source = &source;
    f.settings = &settings;
    f.sourceLeft = buffer->getReadPointer (0);
    f.sourceRight = buffer->getReadPointer (buffer->getNumChannels() > 1 ? 1 : 0);
    f.startBeat = startBeat;
    f.samplesPerBeat = samplesPerBeat;
    f.outRate = outRate;
    f.seed = seed;

    // Parameter values come from the host; a non-finite one must not reach the audio.
    const float fade = finiteOr (settings.fade, 0.0f);
    const float swing = finiteOr (settings.swing, 0.0f);
    f.human = finiteOr (settings.human, 0.0f);

    f.numSteps = juce::jlimit (1, pl::maxSteps, settings.numSteps);
    f.stepBeats = settings.stepBeats;
    f.loopBeats = f.numSteps * f.stepBeats;
    f.fadeLen = juce::jmax ((double) fade * 0.001 * outRate, 8.0);
    f.fadeScale = 1.0 / f.fadeLen;
    f.rateRatio = source.sampleRate / outRate;
    // The parameter moves in steps of 0.001 but arrives as a float (0.6f is a hair above
    // 0.6); taken back to its decimal value the swung steps land on whole samples.
    f.swingShift = std::round ((double) swing * 1.0e6) / 1.0e6 * f.stepBeats * 0.5;
    f.lastChop = juce::jlimit (1, pl::maxSteps, (int) source.numChops) - 1;
    f.readLimit = (double) usableLength - 2.0;
    return true;
}
} // namespace

void renderSequence (SequencerVoice& voice, const ChopView& source, const RenderSettings& settings, double startBeat,
                     double samplesPerBeat, float* left, float* right, int numSamples, int seed) noexcept
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    Frame f;
    if (! makeFrame (voice, source, settings, startBeat, samplesPerBeat, seed, f))
    {
        writeSilence (left, right, numSamples);
        return;
    }

    for (int i = 0; i < numSamples;)
    {
        auto run = runAt (f, i);
        if (run.place.step != voice.currentStep)
            enterStep (voice, f, run);
        if (run.sounds)
            prepareRead (f, run);

        const int end = runEnd (f, run, i, numSamples);
        renderRun (voice, f, run, left, right, i, end);
        i = end;
    }

    // A non-finite source sample would otherwise stay in the filter state for good.
    auto recover = [] (shaping::LowPass& filter) noexcept
    {
        if (! std::isfinite (filter.s1) || ! std::isfinite (filter.s2))
            filter.resetState();
    };
    recover (voice.filterLeft);
    recover (voice.filterRight);
}
