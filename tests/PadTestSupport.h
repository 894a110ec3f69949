#pragma once

// The pads rig (pads mode on a captured ramp loop) and the voice helpers of the pad tests.
#include "TestHelpers.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace testing_support::pads
{
inline constexpr double rate = 48000.0;
inline constexpr double fadeSamples = 192.0; // the default 4 ms fade at 48 kHz
inline constexpr double releaseStep30ms = 1.0 / (0.03 * rate);
inline constexpr double releaseStep4ms = 1.0 / (0.004 * rate);
inline const float centrePan = std::sqrt (0.5f) * 1.4142f;

inline void setParam (PlimoProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Left channel of the captured loop: a ramp naming each offset; right: DC 0.5.
inline float ramp (int offset)
{
    return (float) std::ldexp ((double) (offset + 1), -17);
}

inline juce::MidiMessage on (int note, int velocity = 127, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}
inline juce::MidiMessage off (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note);
}

// The fade-in and fade-out of a voice at output offset `off` within a segment ending at ref.
inline double envelopeAt (double off, double ref)
{
    double env = off < fadeSamples ? off / fadeSamples : 1.0;
    if (off > ref - fadeSamples)
        env = std::min (env, std::max (0.0, (ref - off) / fadeSamples));
    return env;
}

// A processor in pads mode whose source is the first live-captured loop, played with
// mix 1, no reverb and unity output gain, so the output is the pads' wet signal. Capture
// freezes once that loop completes, so it is the loop that plays from the next boundary
// on and nothing newer takes its place.
struct PadRig
{
    PlimoProcessor p;
    FakePlayHead head;
    // No tuning or transient result changes the chops during a test.
    ScriptedAnalysis analysis { p };
    double bpm;
    int64_t hostPosition = 0;
    int chopLength = 0;

    struct Event
    {
        int time;
        juce::MidiMessage message;
    };

    explicit PadRig (int numSteps = 8, int division = 1, double tempo = 120.0) : bpm (tempo)
    {
        p.setPlayHead (&head);
        p.prepareToPlay (rate, 512);
        setParam (p, "mix", 1.0f);
        setParam (p, "espacio", 0.0f);
        setParam (p, "salida", 0.0f);
        setParam (p, "fade", 4.0f);
        edit (
            [=] (pl::Model& m)
            {
                m.mode = PlayMode::pads;
                m.numSteps = numSteps;
                m.division = division;
                m.live = true;
                m.freeze = false;
                m.tune = false;
                m.padMode = PadMode::oneShot;
                m.velocity = true;
                m.choke = false;
                m.pads = pl::makeDefaultBank();
            });

        juce::AudioBuffer<float> in (2, 512);
        juce::MidiBuffer midi;
        while (! p.loopCaptured.load() && hostPosition < 400000)
        {
            head.set (bpm, true, (double) hostPosition / samplesPerBeat());
            for (int i = 0; i < 512; ++i)
            {
                in.setSample (0, i, ramp ((int) (hostPosition + i)));
                in.setSample (1, i, 0.5f);
            }
            p.processBlock (in, midi);
            analysis.answer();
            hostPosition += 512;
            if (p.capture.pending.bufferIndex >= 0 && ! p.model().freeze)
                edit ([] (pl::Model& m) { m.freeze = true; });
        }
        chopLength = p.capture.liveChops.lengths[0];
    }

    double samplesPerBeat() const { return rate * 60.0 / bpm; }

    void edit (std::function<void (pl::Model&)> f) { p.applyEdit (std::move (f), false); }
    void pad (int index, std::function<void (pl::Step&)> f)
    {
        edit ([&] (pl::Model& m) { f (m.pads[(size_t) index]); });
    }

    // One block with the given MIDI buffer; returns the output.
    juce::AudioBuffer<float> block (int n, juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        head.set (bpm, true, (double) hostPosition / samplesPerBeat());
        p.processBlock (b, midi);
        hostPosition += n;
        return b;
    }

    // Plays `samples` samples with events at times from the start; returns the output.
    juce::AudioBuffer<float> play (int samples, std::vector<Event> events = {})
    {
        juce::AudioBuffer<float> result (2, samples);
        for (int start = 0; start < samples; start += 512)
        {
            const int n = std::min (512, samples - start);
            juce::MidiBuffer midi;
            for (const auto& e : events)
                if (e.time >= start && e.time < start + n)
                    midi.addEvent (e.message, e.time - start);
            const auto out = block (n, midi);
            for (int ch = 0; ch < 2; ++ch)
                result.copyFrom (ch, start, out, ch, 0, n);
        }
        return result;
    }

    int activeVoices() const
    {
        int count = 0;
        for (const auto& v : p.padVoices.voices)
            count += v.active ? 1 : 0;
        return count;
    }

    const PadVoice* voiceWithNote (int note) const
    {
        for (const auto& v : p.padVoices.voices)
            if (v.active && v.note == note)
                return &v;
        return nullptr;
    }

    // Lets every one-shot voice end.
    void settle()
    {
        play (24000);
        ASSERT_EQ (activeVoices(), 0);
    }
};

// Largest difference between the right channel and expected(j) over [0, n).
template <typename Fn>
inline double worstRightError (const juce::AudioBuffer<float>& out, int n, Fn expected, int* where = nullptr)
{
    double worst = 0.0;
    for (int j = 0; j < n; ++j)
    {
        const double e = std::abs (out.getSample (1, j) - expected (j));
        if (e > worst)
        {
            worst = e;
            if (where != nullptr)
                *where = j;
        }
    }
    return worst;
}
} // namespace testing_support::pads
