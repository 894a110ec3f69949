/*
 * Runs the wet path of the engine: wet buffers, a reverb, the sequencer voice and ramps for mix
 * and output gain. allocate does every allocation for a rate and block size, and install only
 * swaps the results in. Each block fills the wet buffers through renderSequence or passDry, passes
 * them through applyReverb, then mixInto blends them into the dry output. n must not exceed the
 * maxBlock given to allocate.
 */
#include "RenderChain.h"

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
    // Swapping hands the previous buffers and reverb back in a, so they are released when the
    // caller destroys it.
    wetLeft.swap (a.left);
    wetRight.swap (a.right);
    reverb.swap (a.reverb);

    sequencerVoice.reset (a.sampleRate);
    mixRamp.reset (a.sampleRate, 0.03);
    outputGainRamp.reset (a.sampleRate, 0.03);
}

void RenderChain::settle (float mix, float gainDb) noexcept
{
    // No glide: the next mixInto takes the settled branch unless the values change.
    mixRamp.setCurrentAndTargetValue (mix);
    outputGainRamp.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (gainDb));
}

int RenderChain::renderSequence (const ChopView& source, const RenderSettings& settings, double startBeat,
                                 double samplesPerBeat, int n, int seed) noexcept
{
    ::renderSequence (sequencerVoice, source, settings, startBeat, samplesPerBeat, wetLeft.data(), wetRight.data(), n,
                      seed);
    // The step the voice reached is returned so callers can show it.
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
        // A reverb whose state went non-finite is reset and the block is silenced, so the next
        // block starts from a clean state.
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

    if (! mixRamp.isSmoothing() && ! outputGainRamp.isSmoothing())
    {
        // Settled ramps: the same sums with constant factors, a pass over whole blocks.
        const float m = mixRamp.getTargetValue();
        const float g = outputGainRamp.getTargetValue();
        // Unity mix and gain make the output just the wet signal, so it is copied.
        if (m == 1.0f && g == 1.0f)
        {
            std::memcpy (left, wetL, sizeof (float) * (size_t) n);
            if (separateRight)
                std::memcpy (right, wetR, sizeof (float) * (size_t) n);
        }
        else
        {
            // For example, m 0.25 and g 0.5 give 0.375 times dry plus 0.125 times wet.
            for (int i = 0; i < n; ++i)
                left[i] = ((1.0f - m) * left[i] + m * wetL[i]) * g;
            if (separateRight)
                for (int i = 0; i < n; ++i)
                    right[i] = ((1.0f - m) * right[i] + m * wetR[i]) * g;
        }
        return;
    }

    // Ramps still moving advance one step per sample, e.g. a gain target of -6 dB is about 0.501.
    for (int i = 0; i < n; ++i)
    {
        const float m = mixRamp.getNextValue();
        const float g = outputGainRamp.getNextValue();
        left[i] = ((1.0f - m) * left[i] + m * wetL[i]) * g;
        // When right aliases left, writing left alone already fills both channels.
        if (separateRight)
            right[i] = ((1.0f - m) * right[i] + m * wetR[i]) * g;
    }
}
