#include "Renderer.h"

#include <cmath>
#include <cstdint>

uint32_t humaniseHash (uint64_t x) noexcept
{
    uint64_t z = x ^ (x >> 29);
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 32;
    return (uint32_t) (z & 0xFFFFFFu);
}

namespace
{
constexpr float hashScale = 1.0f / 16777216.0f; // 2^-24: a hash value as 0..1

// floor() of a beat count as a 64-bit loop index; held at the ends of the range so an
// absurd host position cannot make the conversion undefined.
int64_t toLoopIndex (double bar) noexcept
{
    if (bar >= 9.2e18) return INT64_MAX;
    if (bar <= -9.2e18) return INT64_MIN;
    return (int64_t) bar;
}

// Upper 32 bits of the humanise key: loop index plus seed, wrapping.
uint32_t humaniseHigh (int64_t bar, int seed) noexcept
{
    return (uint32_t) ((uint64_t) bar + (uint64_t) (int64_t) seed);
}

uint32_t humaniseValue (uint32_t hi, int step, uint32_t mul, uint32_t add) noexcept
{
    const uint32_t lo = (uint32_t) step * mul + add;
    return humaniseHash (((uint64_t) hi << 32) ^ (uint64_t) lo);
}

void writeSilence (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        left[i] = right[i] = 0.0f;
}

using shaping::finiteOr;
} // namespace

void renderSequence (SequencerVoice& voice, const ChopView& source, const RenderSettings& settings,
                     double startBeat, double samplesPerBeat, float* left, float* right, int numSamples, int seed) noexcept
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    const auto* buffer = source.buffer;
    // A view may claim more samples than its buffer holds; never read past the buffer.
    const int usableLength = buffer == nullptr ? 0 : juce::jmin ((int) source.length, buffer->getNumSamples());
    const double outRate = voice.sampleRate;

    if (buffer == nullptr || buffer->getNumChannels() < 1 || usableLength <= 64
        || ! (samplesPerBeat > 1.0) || ! std::isfinite (samplesPerBeat) || ! std::isfinite (startBeat)
        || ! (settings.stepBeats > 0.0) || ! std::isfinite (settings.stepBeats)
        || ! (outRate > 0.0) || ! std::isfinite (outRate))
    {
        writeSilence (left, right, numSamples);
        return;
    }

    const float* srcL = buffer->getReadPointer (0);
    const float* srcR = buffer->getReadPointer (buffer->getNumChannels() > 1 ? 1 : 0);

    // Parameter values come from the host; a non-finite one must not reach the audio.
    const float fade = finiteOr (settings.fade, 0.0f);
    const float swing = finiteOr (settings.swing, 0.0f);
    const float human = finiteOr (settings.human, 0.0f);

    const int N = juce::jlimit (1, 16, settings.numSteps);
    const double L = settings.stepBeats;
    const double loopBeats = N * L;
    const double fadeLen = juce::jmax ((double) fade * 0.001 * outRate, 8.0);
    const double rateRatio = source.sampleRate / outRate;
    // The parameter moves in steps of 0.001 but arrives as a float (0.6f is a hair above
    // 0.6); taken back to its decimal value the swung steps land on whole samples.
    const double swingShift = std::round ((double) swing * 1.0e6) / 1.0e6 * L * 0.5;
    const int lastChop = juce::jlimit (1, 16, (int) source.numChops) - 1;
    const double readLimit = (double) usableLength - 2.0;

    auto swingOffset = [swingShift] (int k) noexcept { return (k & 1) != 0 ? swingShift : 0.0; };

    // Per-step values that only depend on the step, the source and the settings. They are
    // constant within one call, so they are worked out when the rendered step changes
    // instead of per sample; the result is the same.
    int cachedStep = -1;
    int chop = 0;
    double ratio = 1.0;
    int stutter = 1;

    float pan = shaping::safePan (voice.pan);
    float targetL = std::sqrt ((1.0f - pan) * 0.5f) * voice.gain * 1.4142f;
    float targetR = std::sqrt ((1.0f + pan) * 0.5f) * voice.gain * 1.4142f;

    for (int i = 0; i < numSamples; ++i)
    {
        // Where in the pattern loop this sample falls.
        const double beat = startBeat + i / samplesPerBeat;
        const double barBeats = std::floor (beat / loopBeats);
        const double pos = beat - barBeats * loopBeats;
        const int64_t bar = toLoopIndex (barBeats);

        // Which step sounds: the odd steps start late by the swing.
        const double q = pos / L;
        int t = q >= (double) (N - 1) ? N - 1 : (q > 0.0 ? (int) q : 0);
        const int s = (t > 0 && t * L + swingOffset (t) > pos) ? t - 1 : t;
        const pl::Step& step = settings.steps[(size_t) s];

        const double A = s * L + swingOffset (s);
        const double B = s + 1 < N ? (s + 1) * L + swingOffset (s + 1) : loopBeats;

        const uint32_t hi = humaniseHigh (bar, seed);
        const float delayShare = (float) humaniseValue (hi, s, 0x28B7BC6Fu, 0x538453D7u) * hashScale * human;
        const double E = (double) delayShare * 0.012 * outRate;

        double F = (pos - A) * samplesPerBeat - E;

        if (s != voice.currentStep)
        {
            voice.currentStep = s;

            if (step.mute)
            {
                voice.gain = 0.0f;
            }
            else
            {
                const float cut = (float) humaniseValue (hi, s, 0x9E3779B1u, 0x2F740F73u) * hashScale * (human * 3.0f);
                voice.gain = shaping::gainFromDb (step.volume - cut);
            }

            voice.pan = shaping::safePan (step.pan);
            const float g = shaping::filterCoefficient (step.filter, outRate);
            voice.filterLeft.g = g;
            voice.filterRight.g = g;
            voice.filterOn = step.filter < 0.995f;

            pan = voice.pan;
            targetL = std::sqrt ((1.0f - pan) * 0.5f) * voice.gain * 1.4142f;
            targetR = std::sqrt ((1.0f + pan) * 0.5f) * voice.gain * 1.4142f;
        }

        float sL = 0.0f, sR = 0.0f;
        double I = (B - A) * samplesPerBeat - E;

        if (F >= 0.0 && I > 8.0)
        {
            if (s != cachedStep)
            {
                cachedStep = s;
                chop = juce::jlimit (0, lastChop, (int) step.chop);
                const float tuneSemis = settings.tune ? shaping::safeSemitones (source.tuning[chop] * settings.afinar) : 0.0f;
                ratio = std::exp2 ((double) (tuneSemis + shaping::safeSemitones (step.pitch)) / 12.0);
                stutter = juce::jlimit (1, 8, (int) step.stutter);
            }

            double readOffset;
            if (step.tapeStop)
            {
                // Read speed falls linearly from 1 to 0 over the step.
                readOffset = F - F * F / (2.0 * I);
            }
            else
            {
                I = I / stutter;
                F = std::fmod (F, I);
                readOffset = F;
            }

            double env = F < fadeLen ? F / fadeLen : 1.0;
            if (step.gate)
                I *= 0.5;
            if (F > I - fadeLen)
                env = juce::jmin (env, juce::jmax (0.0, (I - F) / fadeLen));

            if (F < I && env > 0.0)
            {
                const double travel = readOffset * ratio * rateRatio;
                // A reverse step reads backwards from the chop's last sample; either way the
                // read runs on past the chop while the step lasts.
                const double p = step.reverse ? (double) source.starts[chop] + (double) source.lengths[chop] - 1.0 - travel
                                              : (double) source.starts[chop] + travel;
                if (p >= 0.0 && p < readLimit)
                {
                    const int k = (int) p;
                    const float frac = (float) (p - k);
                    const float e = (float) env;
                    sL = (srcL[k] + (srcL[k + 1] - srcL[k]) * frac) * e;
                    sR = (srcR[k] + (srcR[k + 1] - srcR[k]) * frac) * e;
                }
            }
        }

        if (voice.filterOn)
        {
            // The filter runs on silent samples too, so its tail rings out naturally.
            sL = voice.filterLeft.process (sL);
            sR = voice.filterRight.process (sR);
        }

        voice.smoothedLeft += (targetL - voice.smoothedLeft) * 0.004f;
        voice.smoothedRight += (targetR - voice.smoothedRight) * 0.004f;
        left[i] = sL * voice.smoothedLeft;
        right[i] = sR * voice.smoothedRight;
    }

    // A non-finite source sample would otherwise stay in the filter state for good.
    auto recover = [] (shaping::LowPass& f) noexcept
    {
        if (! std::isfinite (f.s1) || ! std::isfinite (f.s2))
            f.resetState();
    };
    recover (voice.filterLeft);
    recover (voice.filterRight);
}
