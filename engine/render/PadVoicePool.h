#pragma once

#include "model/Model.h"
#include "processor/PublishedValues.h"
#include "render/SoundShaping.h"

#include <juce_audio_basics/juce_audio_basics.h>

// One of the sixteen pad voices; a fixed pool, never allocated.
struct PadVoice
{
    bool active = false;
    bool held = false;
    int note = -1;
    int chop = 0;
    double rate = 1.0;
    float gain = 1.0f;
    float panLeft = 1.0f, panRight = 1.0f;
    float level = 0.0f;
    float releaseStep = 0.0f;
    PadMode playMode = PadMode::oneShot;
    pl::Step pad {};
    double position = 0.0;
    shaping::LowPass filterLeft, filterRight;

    // Where position falls in the repeating segment, kept up by adding and wrapping rather
    // than worked out from position every sample: offset = position mod offsetSpan, exact,
    // for the segment length offsetSpan it was worked out for (0: not yet).
    double offset = 0.0;
    double offsetSpan = 0.0;
};

// The sixteen voices of pads mode: MIDI notes from 60 up (and the editor's audition
// requests) start the chops of the source, in one-shot, gate or loop mode, with choke,
// velocity and voice stealing. Everything runs on the audio thread without allocation.
// Defined in PadVoicePool.cpp (the notes and the voices they start) and PadVoiceRender.cpp
// (renderVoices: how the voices sound).
class PadVoicePool
{
public:
    explicit PadVoicePool (PublishedValues& published) noexcept : out (published) {}

    // The block's values the voices need.
    struct Block
    {
        const pl::Model* model = nullptr;
        const ChopView* source = nullptr;
        double sampleRate = 48000.0;
        float fadeMs = 4.0f; // "fade"
        float afinar = 1.0f; // "afinar"
    };

    // Silences every voice. [host] never during processBlock
    void reset() noexcept;

    // Renders one block into wetLeft/wetRight (cleared first): the audition request,
    // then the MIDI in buffer order, the voices rendered between events, and the meters
    // decayed. Without a source the request and the notes are dropped and the voices keep
    // their state. [audio]
    void render (const Block& block, bool hasSource, const juce::MidiBuffer& midi, float* wetLeft, float* wetRight,
                 int n) noexcept;

    // Starts the pad of note with a velocity of 0..1; null when the note names no pad of
    // the source. [audio]
    PadVoice* startVoice (const Block& block, int note, float velocity) noexcept;

    PadVoice voices[pl::maxSteps]; // [audio] plays, [host] resets

private:
    void releaseNote (int note, double sampleRate) noexcept;
    void renderVoices (int from, int upTo, float* wetLeft, float* wetRight) noexcept;

    PublishedValues& out;

    // What renderVoices reads: the block's source and fade, set by render.
    const ChopView* source = nullptr;   // [audio]
    const float* sourceLeft = nullptr;  // [audio]
    const float* sourceRight = nullptr; // [audio]
    float fadeSamples = 8.0f;           // [audio]
};
