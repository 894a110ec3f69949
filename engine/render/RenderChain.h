#pragma once

#include "render/Renderer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// The chain every rendered signal takes: the step sequence (or the pad voices) into two
// wet buffers, the reverb on them, then dry/wet mix and output gain through 30 ms ramps,
// and last the bypass, which fades between that output and the dry input over 30 ms too.
// Playback (processBlock) and the WAV export each own one, so the export sounds like
// playback by construction. The tags on the members name playback's chain; an export's
// chain is the message thread's alone.
class RenderChain
{
public:
    // Preparing in two steps, so that a failed allocation leaves the chain whole: allocate
    // the wet buffers for blocks of up to maxBlock samples and a reverb for the rate (may
    // throw std::bad_alloc; nothing changes), then install them and reset the voice and
    // the ramps (never throws). [host] never during processBlock; [message] for an export's chain
    struct Allocation
    {
        std::vector<float> left, right;
        std::unique_ptr<juce::Reverb> reverb;
        double sampleRate = 48000.0;
    };
    static Allocation allocate (double sampleRate, int maxBlock);
    void install (Allocation&& allocation) noexcept;
    void prepare (double sampleRate, int maxBlock) { install (allocate (sampleRate, maxBlock)); } // [message]

    // Starts the ramps at these values instead of ramping up to them, bypass off.
    // [message] before the first block of an offline render
    void settle (float mix, float gainDb) noexcept;

    // Heads the bypass fade towards the dry input (bypassed) or the rendered output. The
    // first block after install starts where it heads: nothing played before it to fade
    // from. True when the fade has settled on the dry input, so the block is the input
    // alone and need not be rendered. [audio]
    bool followBypass (bool bypassed) noexcept;

    // Renders n samples of the pattern into the wet buffers; returns the step playing.
    // [audio] for playback's chain, [message] for an export's
    int renderSequence (const ChopView& source, const RenderSettings& settings, double startBeat, double samplesPerBeat,
                        int n, int seed) noexcept;

    // Copies the dry input into the wet buffers (no source: the input takes the wet path). [audio]
    void passDry (const float* left, const float* right, int n) noexcept;

    // Reverb on the wet buffers; off (its state kept) at 0.001 and below. [audio] or [message], as renderSequence
    void applyReverb (float espacio, int n) noexcept;

    // left/right = ((1 - mix) x dry + mix x wet) x gain, mix and gain ramped over 30 ms,
    // then faded towards the dry input as far as the bypass fade stands; right is written
    // only when it is a channel of its own. [audio] or [message], as renderSequence
    void mixInto (float* left, float* right, bool separateRight, int n, float mix, float gainDb) noexcept;

    float* wetLeftData() noexcept { return wetLeft.data(); }   // [audio]
    float* wetRightData() noexcept { return wetRight.data(); } // [audio]

    SequencerVoice sequencerVoice; // output state of the step renderer; [audio] renders, [host] resets
    std::unique_ptr<juce::Reverb> reverb = std::make_unique<juce::Reverb>(); // [audio] runs, [host] replaces
    std::vector<float> wetLeft, wetRight; // sized by prepare [host], [audio] renders into them
    // [audio] ramps, [host] resets
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixRamp, outputGainRamp;
    // [audio] fades, [host] resets; 1 = the dry input alone
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassRamp;

private:
    bool freshStart = true; // no block since install: [host] sets, [audio] clears
};
