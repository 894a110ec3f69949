/*
 * Takes the wet buffers through reverb, dry/wet mix, output gain and the bypass fade, and writes
 * the result over the dry buffers. Preparing is split so that allocate builds buffers and a reverb
 * without touching the chain, and install then swaps them in, resets the voice and the three 30 ms
 * ramps, and marks a fresh start. Each block, followBypass first says whether rendering is needed.
 * Then renderSequence or passDry fills the wet buffers, applyReverb works on them in place, and
 * mixInto runs last.
 */
#include "render/RenderChain.h"

#include <cstring>

RenderChain::Allocation RenderChain::allocate (double sampleRate, int maxBlock)
{
    Allocation a;
    a.left.assign ((size_t) maxBlock, 0.0f);
    a.right.assign ((size_t) maxBlock, 0.0f);
    a.reverb = std::make_unique<juce::Reverb>();
    a.reverb->setSampleRate (sampleRate);
    a.sampleRate = sampleRate;
    return a;
}

void RenderChain::install (Allocation&& a) noexcept
{
    // Swapping leaves the old buffers and reverb in the allocation, so they are freed when it is
    // destroyed rather than inside this noexcept call.
    wetLeft.swap (a.left);
    wetRight.swap (a.right);
    reverb.swap (a.reverb);

    sequencerVoice.reset (a.sampleRate);
    mixRamp.reset (a.sampleRate, 0.03);
    outputGainRamp.reset (a.sampleRate, 0.03);
    bypassRamp.reset (a.sampleRate, 0.03);
    freshStart = true;
}

void RenderChain::settle (float mix, float gainDb) noexcept
{
    mixRamp.setCurrentAndTargetValue (mix);
    outputGainRamp.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (gainDb));
    bypassRamp.setCurrentAndTargetValue (0.0f);
}

bool RenderChain::followBypass (bool bypassed) noexcept
{
    const float target = bypassed ? 1.0f : 0.0f;
    // After install there is no earlier output to fade from, so the ramp jumps to its target; a
    // chain installed while bypassed reports settled on its very first block.
    if (freshStart)
        bypassRamp.setCurrentAndTargetValue (target);
    else
        bypassRamp.setTargetValue (target);
    freshStart = false;
    // While fading towards the dry input this stays false, so the caller keeps rendering and the
    // crossfade has an output to fade from.
    return ! bypassRamp.isSmoothing() && bypassRamp.getCurrentValue() >= 1.0f;
}

int RenderChain::renderSequence (const ChopView& source, const RenderSettings& settings, double startBeat,
                                 double samplesPerBeat, int n, int seed) noexcept
{
    ::renderSequence (sequencerVoice, source, settings, startBeat, samplesPerBeat, wetLeft.data(), wetRight.data(), n,
                      seed);
    return sequencerVoice.currentStep;
}

void RenderChain::passDry (const float* left, const float* right, int n) noexcept
{
    std::memcpy (wetLeft.data(), left, sizeof (float) * (size_t) n);
    std::memcpy (wetRight.data(), right, sizeof (float) * (size_t) n);
}

void RenderChain::applyReverb (float espacio, int n) noexcept
{
    if (espacio > 0.001f)
    {
        // The reverb keeps whatever it is fed in its combs until reset: it only ever gets
        // finite, bounded samples, and should its state still go bad it starts afresh, so
        // the output is finite again within the block.
        shaping::boundSamples (wetLeft.data(), n);
        shaping::boundSamples (wetRight.data(), n);
        reverb->setParameters (shaping::reverbParameters (espacio));
        reverb->processStereo (wetLeft.data(), wetRight.data(), n);
        // The bound input cannot by itself rule out bad comb state, so the output is checked as
        // well.
        if (shaping::hasNonFinite (wetLeft.data(), n) || shaping::hasNonFinite (wetRight.data(), n))
        {
            reverb->reset();
            juce::FloatVectorOperations::clear (wetLeft.data(), n);
            juce::FloatVectorOperations::clear (wetRight.data(), n);
        }
    }
}

void RenderChain::mixInto (float* left, float* right, bool separateRight, int n, float mix, float gainDb) noexcept
{
    const float* wetL = wetLeft.data();
    const float* wetR = wetRight.data();

    mixRamp.setTargetValue (mix);
    outputGainRamp.setTargetValue (juce::Decibels::decibelsToGain (gainDb));

    // The mix and gain ramps are not advanced here, so when the bypass fades back they resume from
    // where they stood.
    if (! bypassRamp.isSmoothing() && bypassRamp.getCurrentValue() >= 1.0f)
        return; // bypass settled: the dry input as it came

    if (! mixRamp.isSmoothing() && ! outputGainRamp.isSmoothing() && ! bypassRamp.isSmoothing())
    {
        // Settled ramps: the same sums with constant factors, a pass over whole blocks.
        const float m = mixRamp.getTargetValue();
        const float g = outputGainRamp.getTargetValue();
        // With mix 1 and 0 dB gain (decibelsToGain gives exactly 1), the sum reduces to the wet
        // signal, so a plain copy gives the same result.
        if (m == 1.0f && g == 1.0f)
        {
            std::memcpy (left, wetL, sizeof (float) * (size_t) n);
            if (separateRight)
                std::memcpy (right, wetR, sizeof (float) * (size_t) n);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                left[i] = ((1.0f - m) * left[i] + m * wetL[i]) * g;
            if (separateRight)
                for (int i = 0; i < n; ++i)
                    right[i] = ((1.0f - m) * right[i] + m * wetR[i]) * g;
        }
        return;
    }

    // The bypass is settled at 0 (output alone), but mix or gain is still ramping, so the factors
    // are stepped once per sample.
    if (! bypassRamp.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float m = mixRamp.getNextValue();
            const float g = outputGainRamp.getNextValue();
            left[i] = ((1.0f - m) * left[i] + m * wetL[i]) * g;
            if (separateRight)
                right[i] = ((1.0f - m) * right[i] + m * wetR[i]) * g;
        }
        return;
    }

    // The bypass fading: b of the dry input, 1 - b of the output, so that where the fade
    // ends the output is the input exactly.
    for (int i = 0; i < n; ++i)
    {
        const float m = mixRamp.getNextValue();
        const float g = outputGainRamp.getNextValue();
        const float b = bypassRamp.getNextValue();
        const float dryL = left[i];
        // With b = 0.5, m = 1 and g = 1, half the wet sample and half the dry input; at b = 1 only
        // dryL remains.
        left[i] = (1.0f - b) * (((1.0f - m) * dryL + m * wetL[i]) * g) + b * dryL;
        if (separateRight)
        {
            const float dryR = right[i];
            right[i] = (1.0f - b) * (((1.0f - m) * dryR + m * wetR[i]) * g) + b * dryR;
        }
    }
}
