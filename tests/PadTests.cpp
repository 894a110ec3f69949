/*
 * Tests how pads mode turns MIDI notes into voices that play chops of a live-captured loop. PadRig
 * feeds the processor a ramp until one loop is captured and frozen. Its play method then splits a
 * sample count into blocks of at most 512 samples, places MIDI events in them and returns the
 * output. Because the left input is a ramp of host position and the right is DC 0.5, a left output
 * sample shows which loop offset a voice read. A right output sample shows gain, pan and envelope
 * alone. Table-driven tests reuse one rig across cases, so most call settle between cases to let
 * every voice finish.
 */
#include "PlimoProcessor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

using testing_support::FakePlayHead;
using testing_support::ScriptedAnalysis;

namespace
{
// This is the rig's output sample rate; every sample count in these tests is at this rate.
constexpr double rate = 48000.0;
constexpr double fadeSamples = 192.0;                 // the default 4 ms fade at 48 kHz
// Per-sample release step for 30 ms, 1 / 1440. The release test multiplies the level by 1 minus
// this step each sample.
constexpr double releaseStep30ms = 1.0 / (0.03 * rate);
// The same for 4 ms, 1 / 192, which the tests expect for choked voices.
constexpr double releaseStep4ms = 1.0 / (0.004 * rate);
// Channel gain at pan 0 is the equal-power value sqrt(0.5) scaled by 1.4142, about 0.99999, so a
// centred voice is at nearly unity on both sides.
const float centrePan = std::sqrt (0.5f) * 1.4142f;

// Sets a parameter by its plain value, mapped to 0..1 through the parameter's own range. The id
// must name an existing parameter, because the pointer is used unchecked.
void setParam (PlimoProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Left channel of the captured loop: a ramp naming each offset; right: DC 0.5.
float ramp (int offset) { return (float) std::ldexp ((double) (offset + 1), -17); }

// Note-on on MIDI channel 1 at full velocity unless told otherwise; the velocity is narrowed to a
// byte.
juce::MidiMessage on (int note, int velocity = 127, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}
juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }

// The fade-in and fade-out of a voice at output offset `off` within a segment ending at ref.
double envelopeAt (double off, double ref)
{
    // Example with ref 6000: offset 96 gives 0.5 from the fade-in, offset 5904 gives 0.5 from the
    // fade-out, and offset 3000 gives 1. When ref is under 384 the two ramps overlap and the
    // smaller one wins; max keeps offsets past ref at 0.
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
    // The processor under test. Tests read its atomics and voice array directly.
    PlimoProcessor p;
    // Supplies tempo, play state and position to the processor; it is set before every
    // processBlock call.
    FakePlayHead head;
    // No tuning or transient result changes the chops during a test.
    ScriptedAnalysis analysis { p };
    // Tempo given to the play head. OneShotLengthAndFades compares it to decide whether to rebuild
    // the rig.
    double bpm;
    // Samples fed so far, during both capture and playback. The play head position in beats is
    // this value divided by samplesPerBeat.
    int64_t hostPosition = 0;
    // Length of the first live chop in samples, read once capture ends. It is 6000 with the
    // defaults, as NotesPlayThePadsOfTheStepCount asserts.
    int chopLength = 0;

    struct Event
    {
        int time;
        juce::MidiMessage message;
    };

    // Registers the play head, then prepares at 48 kHz with 512-sample blocks, the same block size
    // that play and the capture loop use.
    explicit PadRig (int numSteps = 8, int division = 1, double tempo = 120.0)
        : bpm (tempo)
    {
        p.setPlayHead (&head);
        p.prepareToPlay (rate, 512);
        setParam (p, "mix", 1.0f);
        setParam (p, "espacio", 0.0f);
        setParam (p, "salida", 0.0f);
        // A 4 ms fade is 192 samples at 48 kHz, which matches fadeSamples.
        setParam (p, "fade", 4.0f);
        // Live capture is on and unfrozen so the loop can be recorded. Tuning and choke are off,
        // one-shot and velocity are on, and the default bank is loaded, so each test changes only
        // what it checks.
        edit ([=] (pl::Model& m) {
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
        // Feeds ramp blocks until a loop is captured. The 400000-sample cap, a little over eight
        // seconds, ends the loop if capture never completes; chopLength is read either way.
        while (! p.loopCaptured.load() && hostPosition < 400000)
        {
            head.set (bpm, true, (double) hostPosition / samplesPerBeat());
            for (int i = 0; i < 512; ++i)
            {
                // The ramp value at host sample h is ramp(h). The tests expect a voice reading
                // loop offset o to give ramp(o), which holds when the loop begins at host position
                // 0.
                in.setSample (0, i, ramp ((int) (hostPosition + i)));
                in.setSample (1, i, 0.5f);
            }
            p.processBlock (in, midi);
            // Lets the scripted analysis respond after each block.
            analysis.answer();
            hostPosition += 512;
            // Freezes capture as soon as a pending buffer exists. Checking the model's freeze flag
            // keeps the edit from being repeated every block.
            if (p.capture.pending.bufferIndex >= 0 && ! p.model().freeze)
                edit ([] (pl::Model& m) { m.freeze = true; });
        }
        chopLength = p.capture.liveChops.lengths[0];
    }

    // At 120 BPM this is 24000 samples per beat.
    double samplesPerBeat() const { return rate * 60.0 / bpm; }

    void edit (std::function<void (pl::Model&)> f) { p.applyEdit (std::move (f), false); }
    void pad (int index, std::function<void (pl::Step&)> f)
    {
        // The index is cast to size_t unchecked, so it must be a valid pad index.
        edit ([&] (pl::Model& m) { f (m.pads[(size_t) index]); });
    }

    // One block with the given MIDI buffer; returns the output.
    juce::AudioBuffer<float> block (int n, juce::MidiBuffer& midi)
    {
        // The output starts cleared so that only what processBlock writes remains; the input is
        // silent during playback.
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        // The position is set before hostPosition advances, so each block sees the host position
        // of its first sample.
        head.set (bpm, true, (double) hostPosition / samplesPerBeat());
        // The processor may change the MIDI buffer it is given; MidiPositionsAreClampedToTheBlock
        // checks that it comes back empty.
        p.processBlock (b, midi);
        hostPosition += n;
        return b;
    }

    // Plays `samples` samples with events at times from the start; returns the output.
    juce::AudioBuffer<float> play (int samples, std::vector<Event> events = {})
    {
        juce::AudioBuffer<float> result (2, samples);
        // Example: play(1000, {{600, note}}) runs blocks of 512 and 488 samples, and the event
        // lands in the second block at 88. Events timed outside [0, samples) are never sent.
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

    // Counts active voice slots, whatever their note or release state.
    int activeVoices() const
    {
        int count = 0;
        for (const auto& v : p.pads.padVoices)
            count += v.active ? 1 : 0;
        return count;
    }

    // Returns the first active voice with this note, in slot order, so later duplicates of the
    // note are not found. The pointer is into the processor's array and reflects later blocks.
    const PadVoice* voiceWithNote (int note) const
    {
        for (const auto& v : p.pads.padVoices)
            if (v.active && v.note == note)
                return &v;
        return nullptr;
    }

    // Lets every one-shot voice end.
    void settle()
    {
        // 24000 samples is half a second. A fatal failure here returns only from settle, and the
        // calling test carries on.
        play (24000);
        ASSERT_EQ (activeVoices(), 0);
    }
};

// Largest difference between the right channel and expected(j) over [0, n).
template <typename Fn>
double worstRightError (const juce::AudioBuffer<float>& out, int n, Fn expected, int* where = nullptr)
{
    // Returns 0 when n is 0. where keeps its old value unless some error exceeds 0; otherwise it
    // records the first index of the largest error.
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
} // namespace

// With 8 steps, notes 60 to 67 start pads 0 to 7. Notes outside that range, including 0 and 127,
// start nothing, leave lastPad unchanged and keep the output silent.
TEST (Pads, NotesPlayThePadsOfTheStepCount)
{
    PadRig rig (8);
    ASSERT_EQ (rig.chopLength, 6000);
    struct Case
    {
        int note;
        int pad; // -1: nothing starts
    };
    const Case cases[] = { { 59, -1 }, { 60, 0 }, { 63, 3 }, { 67, 7 }, { 68, -1 }, { 75, -1 }, { 0, -1 }, { 127, -1 } };
    for (const auto& c : cases)
    {
        const int lastPadBefore = rig.p.lastPad.load();
        const auto out = rig.play (1024, { { 0, on (c.note) } });
        if (c.pad < 0)
        {
            EXPECT_EQ (rig.activeVoices(), 0) << c.note;
            EXPECT_EQ (rig.p.lastPad.load(), lastPadBefore) << c.note;
            EXPECT_EQ (out.getMagnitude (0, 1024), 0.0f) << c.note;
            continue;
        }
        ASSERT_EQ (rig.activeVoices(), 1) << c.note;
        const auto* v = rig.voiceWithNote (c.note);
        ASSERT_NE (v, nullptr);
        EXPECT_EQ (v->chop, c.pad);
        EXPECT_EQ (rig.p.lastPad.load(), c.pad);
        EXPECT_NEAR (rig.p.padMeters[c.pad].load(), 0.81f, 1e-6f); // 1 at the start, two blocks of decay
        // Pad k reads chop k of the loop.
        EXPECT_NEAR (out.getSample (0, 500), ramp (c.pad * 6000 + 500) * centrePan, 1e-6f) << c.note;
        EXPECT_NEAR (out.getSample (1, 500), 0.5f * centrePan, 1e-6f) << c.note;
        rig.settle();
    }
}

// Pad 1 (note 61). Expected gain is velocity / 127 only while the velocity switch is on, times the
// volume in dB, and 0 when muted. Pan gives sqrt((1 − pan) / 2) × 1.4142 on the left and sqrt((1 +
// pan) / 2) × 1.4142 on the right, so pan 0.5 gives 0.7071 and about 1.2247.
TEST (Pads, GainFromVelocityVolumeMuteAndPan)
{
    struct Case
    {
        const char* name;
        bool velocitySwitch;
        int velocity;
        float volumeDb;
        bool mute;
        float pan;
        float gain, panLeft, panRight;
    };
    const float c = centrePan;
    const Case cases[] = {
        { "velocity 64", true, 64, 0.0f, false, 0.0f, 64.0f / 127.0f, c, c },
        { "velocity 127", true, 127, 0.0f, false, 0.0f, 1.0f, c, c },
        { "velocity 1", true, 1, 0.0f, false, 0.0f, 1.0f / 127.0f, c, c },
        { "switch off, velocity 64", false, 64, 0.0f, false, 0.0f, 1.0f, c, c },
        { "switch off, velocity 1", false, 1, 0.0f, false, 0.0f, 1.0f, c, c },
        { "-6 dB", true, 127, -6.0f, false, 0.0f, std::pow (10.0f, -6.0f / 20.0f), c, c },
        { "-100 dB is silence", true, 127, -100.0f, false, 0.0f, 0.0f, c, c },
        { "muted", true, 127, 0.0f, true, 0.0f, 0.0f, c, c },
        { "hard left", true, 127, 0.0f, false, -1.0f, 1.0f, 1.4142f, 0.0f },
        { "half right", true, 127, 0.0f, false, 0.5f, 1.0f, std::sqrt (0.25f) * 1.4142f, std::sqrt (0.75f) * 1.4142f },
    };
    PadRig rig;
    for (const auto& k : cases)
    {
        rig.edit ([&] (pl::Model& m) {
            m.velocity = k.velocitySwitch;
            m.pads[1].volume = k.volumeDb;
            m.pads[1].mute = k.mute;
            m.pads[1].pan = k.pan;
        });
        // 1536 samples are three blocks, so the meter has decayed to 0.729 and output sample 1000
        // is past the fade-in.
        const auto out = rig.play (1536, { { 0, on (61, k.velocity) } });
        const auto* v = rig.voiceWithNote (61);
        ASSERT_NE (v, nullptr) << k.name; // a muted pad still occupies a voice
        EXPECT_NEAR (v->gain, k.gain, 1e-6f) << k.name;
        EXPECT_NEAR (v->panLeft, k.panLeft, 1e-5f) << k.name;
        EXPECT_NEAR (v->panRight, k.panRight, 1e-5f) << k.name;
        EXPECT_NEAR (rig.p.padMeters[1].load(), 0.729f, 1e-6f) << k.name; // lit, also when muted
        // Pad 1 reads chop 1, which starts at loop offset 6000.
        EXPECT_NEAR (out.getSample (0, 1000), ramp (6000 + 1000) * k.gain * k.panLeft, 1e-6f) << k.name;
        EXPECT_NEAR (out.getSample (1, 1000), 0.5f * k.gain * k.panRight, 1e-6f) << k.name;
        rig.settle();
    }
}

// A one-shot plays chopLength / 2^(pitch / 12) output samples, never fewer than 16. The gate flag
// halves that, and stutter splits it into equal segments, each with its own fades. A fifth up
// gives ceil(6000 / 1.4983) = 4005.
TEST (Pads, OneShotLengthAndFades)
{
    struct Case
    {
        const char* name;
        double bpm;
        int division;
        float pitch;
        bool gate;
        int stutter;
        int expectedLength; // output samples the voice plays
    };
    const Case cases[] = {
        { "whole chop", 120.0, 1, 0.0f, false, 1, 6000 },
        { "octave up", 120.0, 1, 12.0f, false, 1, 3000 },
        { "octave down", 120.0, 1, -12.0f, false, 1, 12000 },
        { "fifth up", 120.0, 1, 7.0f, false, 1, (int) std::ceil (6000.0 / std::pow (2.0, 7.0 / 12.0)) },
        { "gate flag: half, no fade-out", 120.0, 1, 0.0f, true, 1, 3000 },
        { "stutter 4", 120.0, 1, 0.0f, false, 4, 6000 },
        { "stutter 4 with gate flag", 120.0, 1, 0.0f, true, 4, 3000 },
        { "at least 16 samples", 300.0, 0, 96.0f, false, 1, 16 }, // 1200-sample chop at 256x
    };
    // The rig is rebuilt only when the tempo changes, so division takes effect only at
    // construction; every 120 BPM case uses division 1.
    std::unique_ptr<PadRig> rig;
    for (const auto& c : cases)
    {
        if (rig == nullptr || rig->bpm != c.bpm)
            rig = std::make_unique<PadRig> (8, c.division, c.bpm);
        // Each case sets all three fields, so nothing carries over from the previous case.
        rig->pad (0, [&] (pl::Step& s) {
            s.pitch = c.pitch;
            s.gate = c.gate;
            s.stutter = c.stutter;
        });

        const double ratio = std::pow (2.0, c.pitch / 12.0);
        // Mirrors the 16-sample floor: the 1200-sample chop at ratio 256 would last under 5
        // samples.
        const double outLen = std::max (rig->chopLength / ratio, 16.0);
        const double segLen = outLen / c.stutter;
        // The 600 extra samples check that the voice is silent after its length.
        const int total = c.expectedLength + 600;
        const auto out = rig->play (total, { { 0, on (60) } });

        int where = -1;
        // The right channel should be DC 0.5 × centrePan × the segment's envelope until
        // expectedLength, then silence. In the gate cases segLen is longer than the played part,
        // so no fade-out is reached.
        const double worst = worstRightError (
            out, total,
            [&] (int j) { return j < c.expectedLength ? 0.5 * centrePan * envelopeAt (std::fmod (j, segLen), segLen) : 0.0; },
            &where);
        EXPECT_LT (worst, 1e-5) << c.name << ", worst at " << where;
        // The last expected sample is still nonzero, so the voice cannot be one sample shorter.
        EXPECT_GT (std::abs (out.getSample (1, c.expectedLength - 1)), 0.0f) << c.name;
        EXPECT_EQ (rig->activeVoices(), 0) << c.name;
    }
}

// Pad 2 (note 62) reads chop 2, which begins at loop offset 12000. Reverse reads downward from
// offset 5999. Stutter 4 makes 1500-sample segments, so output 1800 reads offset 300, or 5699 when
// reversed. Tape stop reads t − t²/12000, which is 2250 at t = 3000: the rate falls linearly from
// 1 to 0 over 6000 samples, and it never wraps for stutter.
TEST (Pads, ReadPositionsOfReverseStutterAndTapeStop)
{
    struct Case
    {
        const char* name;
        bool reverse, tapeStop;
        int stutter;
        int at;          // output sample after the note
        double readFrom; // chop offset read there
    };
    const Case cases[] = {
        { "forward", false, false, 1, 300, 300.0 },
        { "reverse starts at the last sample", true, false, 1, 300, 5999.0 - 300.0 },
        { "stutter 4 repeats the first quarter", false, false, 4, 1800, 300.0 },
        { "reverse stutter", true, false, 4, 1800, 5699.0 },
        { "tape stop slows down", false, true, 1, 3000, 3000.0 - 3000.0 * 3000.0 / 12000.0 },
        { "tape stop ignores stutter", false, true, 4, 1800, 1800.0 - 1800.0 * 1800.0 / 12000.0 },
    };
    PadRig rig;
    for (const auto& c : cases)
    {
        rig.pad (2, [&] (pl::Step& s) {
            s.reverse = c.reverse;
            s.tapeStop = c.tapeStop;
            s.stutter = c.stutter;
        });
        // Plays at + 1 samples so the checked sample is the last one; every checked point is past
        // the fade-in and well before the fade-out.
        const auto out = rig.play (c.at + 1, { { 0, on (62) } });
        const double q = 12000.0 + c.readFrom;
        // ldexp(q + 1, -17) is the ramp at offset q, written so that it also works for a
        // fractional q.
        EXPECT_NEAR (out.getSample (0, c.at), std::ldexp (q + 1.0, -17) * centrePan, 1e-6) << c.name;
        rig.settle();
    }
}

// Models each sample. One-shot and gate end at the 6000-sample chop length, while loop repeats the
// envelope every 6000 samples. From the note-off on, gate and loop multiply a level by 1 − 1/1440
// per sample and end once it falls below 0.0001.
TEST (Pads, PlayModesAndNoteOffRelease)
{
    struct Case
    {
        const char* name;
        PadMode padMode;
        int noteOffAt; // -1: none
        bool activeAtEnd;
    };
    const Case cases[] = {
        { "one-shot ignores note-off", PadMode::oneShot, 2000, false },
        { "gate without note-off plays the chop once", PadMode::gate, -1, false },
        { "gate releases over 30 ms", PadMode::gate, 2000, false },
        { "loop repeats until note-off", PadMode::loop, -1, true },
        { "loop releases over 30 ms", PadMode::loop, 3000, false },
    };
    constexpr int total = 20000;
    PadRig rig;
    for (const auto& c : cases)
    {
        rig.edit ([&] (pl::Model& m) { m.padMode = c.padMode; });
        std::vector<PadRig::Event> events { { 0, on (60) } };
        if (c.noteOffAt >= 0)
            events.push_back ({ c.noteOffAt, off (60) });
        const auto out = rig.play (total, events);

        // Expected: the chop's envelope (repeated in loop mode) times the exponential release.
        float level = 1.0f;
        bool ended = false;
        int endedAt = -1;
        int mismatches = 0;
        for (int j = 0; j < total; ++j)
        {
            double expected = 0.0;
            // In gate mode with a note-off at 2000, the chop end at 6000 comes first; the level is
            // still near 0.06 there.
            if (! ended && c.padMode != PadMode::loop && j >= 6000)
                ended = true, endedAt = j;
            if (! ended && c.noteOffAt >= 0 && c.padMode != PadMode::oneShot && j >= c.noteOffAt)
            {
                // The first multiplication falls on the note-off sample itself, which is why the
                // duration check below adds 1.
                level *= 1.0f - (float) releaseStep30ms;
                if (level < 0.0001f)
                    ended = true, endedAt = j;
            }
            if (! ended)
                expected = 0.5 * centrePan * level * envelopeAt (std::fmod (j, 6000.0), 6000.0);
            // Every mismatch is counted, but only the first three are reported.
            if (std::abs (out.getSample (1, j) - expected) > 1e-5 && ++mismatches <= 3)
                ADD_FAILURE() << c.name << ": sample " << j << " is " << out.getSample (1, j) << ", expected " << expected;
        }
        EXPECT_EQ (mismatches, 0) << c.name;
        EXPECT_EQ (rig.activeVoices() == 1, c.activeAtEnd) << c.name;
        if (c.padMode == PadMode::loop && c.noteOffAt >= 0)
        {
            // The level falls below 0.0001 after about nine times 30 ms.
            EXPECT_NEAR (endedAt - c.noteOffAt + 1, std::log (0.0001) / std::log1p (-releaseStep30ms), 2.0) << c.name;
        }

        // A loop voice that is still sounding must be released first, because settle waits only
        // 24000 samples.
        if (c.activeAtEnd)
            rig.play (64, { { 0, off (60) } });
        rig.edit ([] (pl::Model& m) { m.padMode = PadMode::oneShot; });
        rig.settle();
    }
}

// Note 60 starts at 0 and note 61 at 1000. With choke, the first voice's level is multiplied by 1
// − 1/192 per sample from sample 1000, which is 101 times by sample 1100. By then the second voice
// is 100 samples into its fade-in.
TEST (Pads, ChokeFadesTheOtherVoicesOver4ms)
{
    const double full = 0.5 * centrePan;
    struct Case
    {
        bool choke;
        int at;
        double expected; // right channel: first voice (note 60 at 0) + second (note 61 at 1000)
    };
    const Case cases[] = {
        { true, 1100, full * std::pow (1.0 - releaseStep4ms, 101) + full * 100.0 / fadeSamples },
        { true, 2900, full },                             // the first voice has faded out
        { false, 1100, full + full * 100.0 / fadeSamples }, // overlapping
        { false, 2900, 2.0 * full },
    };
    PadRig rig;
    for (bool choke : { true, false })
    {
        rig.edit ([&] (pl::Model& m) { m.choke = choke; });
        // Within 3000 samples both voices are past their fade-ins and far from their chop ends, so
        // without choke they sum to twice one voice's level.
        const auto out = rig.play (3000, { { 0, on (60) }, { 1000, on (61) } });
        for (const auto& c : cases)
            if (c.choke == choke)
            {
                EXPECT_NEAR (out.getSample (1, c.at), c.expected, 1e-5) << "choke " << choke << " at " << c.at;
            }
        // The choked voice is gone by the end of the 3000 samples; without choke it is still
        // active.
        EXPECT_EQ (rig.voiceWithNote (60) != nullptr, ! choke);
        const auto* second = rig.voiceWithNote (61);
        ASSERT_NE (second, nullptr);
        EXPECT_EQ (second->releaseStep, 0.0f); // the new note starts at full level
        EXPECT_EQ (second->level, 1.0f);
        rig.settle();
    }
}

// With 16 slots, a seventeenth note takes a free slot if there is one. Otherwise it takes the slot
// that has played longest, the lowest index on ties, and restarts it at once at full level. Note
// 60 is shortened to 3000 samples so that its slot frees early.
TEST (Pads, SeventeenthNoteTakesTheLongestPlayingVoice)
{
    PadRig rig;
    rig.pad (0, [] (pl::Step& s) { s.pitch = 12.0f; }); // note 60 lasts 3000 samples

    // Equal ages: the lowest index is taken.
    {
        std::vector<PadRig::Event> events;
        // Sixteen notes at sample 0 fill every slot, and k % 7 repeats notes 61 to 67, so one note
        // can hold several slots. Note 67 at 100 then steals slot 0.
        for (int k = 0; k < 16; ++k)
            events.push_back ({ 0, on (61 + k % 7) });
        events.push_back ({ 100, on (67) });
        rig.play (200, events);
        EXPECT_EQ (rig.activeVoices(), 16);
        EXPECT_EQ (rig.p.pads.padVoices[0].note, 67);
        // Slot 0 restarted at 100 and has played 100 samples; slot 1 has played all 200.
        EXPECT_DOUBLE_EQ (rig.p.pads.padVoices[0].position, 100.0);
        EXPECT_DOUBLE_EQ (rig.p.pads.padVoices[1].position, 200.0);
        rig.settle();
    }

    // Voice 0 ends early and is reused by a late note; the next steal takes voice 1, the oldest.
    std::vector<PadRig::Event> events { { 0, on (60) } };
    // Note k at sample 10k lands in slot k, so slot 1 is the oldest apart from slot 0.
    for (int k = 1; k < 16; ++k)
        events.push_back ({ 10 * k, on (61 + (k - 1) % 7) });
    // Slot 0's 3000-sample voice has ended by 3500, so note 62 reuses it without stealing. Note 63
    // at 4000 then finds every slot full.
    events.push_back ({ 3500, on (62) });
    events.push_back ({ 4000, on (63) });
    rig.play (4100, events);

    EXPECT_EQ (rig.activeVoices(), 16);
    EXPECT_EQ (rig.p.pads.padVoices[0].note, 62);
    // 4100 − 3500 = 600.
    EXPECT_DOUBLE_EQ (rig.p.pads.padVoices[0].position, 600.0);
    const auto& stolen = rig.p.pads.padVoices[1];
    EXPECT_EQ (stolen.note, 63);
    EXPECT_EQ (stolen.chop, 3);
    EXPECT_DOUBLE_EQ (stolen.position, 100.0); // restarted, the old sound gone at once
    EXPECT_EQ (stolen.level, 1.0f);
    EXPECT_EQ (stolen.releaseStep, 0.0f);
    // Slot 2 started at 20, so it has played 4080 samples untouched.
    EXPECT_DOUBLE_EQ (rig.p.pads.padVoices[2].position, 4080.0);
}

// An audition request holds a pad index. The next pads-mode block resets it to -1 and starts that
// pad as a one-shot with note 60 + index, whatever the pad mode. The gain is 0.85 with the
// velocity switch on and 1 with it off.
TEST (Pads, AuditionPlaysOneShotAtVelocity085)
{
    struct Case
    {
        PadMode padMode;
        bool velocitySwitch;
        float gain;
    };
    const Case cases[] = { { PadMode::gate, true, 0.85f }, { PadMode::loop, true, 0.85f }, { PadMode::oneShot, false, 1.0f } };
    PadRig rig;
    for (const auto& c : cases)
    {
        rig.edit ([&] (pl::Model& m) { m.padMode = c.padMode; m.velocity = c.velocitySwitch; });
        rig.p.padAuditionRequest.store (3);
        rig.play (512);
        EXPECT_EQ (rig.p.padAuditionRequest.load(), -1);
        const auto* v = rig.voiceWithNote (63);
        ASSERT_NE (v, nullptr) << c.padMode;
        EXPECT_EQ (v->playMode, PadMode::oneShot) << c.padMode;
        EXPECT_FLOAT_EQ (v->gain, c.gain) << c.padMode;
        EXPECT_EQ (rig.p.lastPad.load(), 3);
        EXPECT_NEAR (rig.p.padMeters[3].load(), 0.9f, 1e-6f);
        // 512 + 6000 samples are more than the 6000-sample chop.
        rig.play (6000);
        EXPECT_EQ (rig.activeVoices(), 0) << c.padMode; // ended by length, also in loop mode
    }

    // A pad beyond the chops, or a garbage index, is consumed without a voice.
    for (int request : { 8, 16, std::numeric_limits<int>::max() })
    {
        // With 8 steps there is no chop 8 or above.
        rig.p.padAuditionRequest.store (request);
        rig.play (512);
        EXPECT_EQ (rig.p.padAuditionRequest.load(), -1) << request;
        EXPECT_EQ (rig.activeVoices(), 0) << request;
    }

    // In step mode the request waits for pads mode.
    rig.edit ([] (pl::Model& m) { m.mode = PlayMode::sequencer; });
    rig.p.padAuditionRequest.store (2);
    // Three step-mode blocks leave the request untouched.
    rig.play (1536);
    EXPECT_EQ (rig.p.padAuditionRequest.load(), 2);
    EXPECT_EQ (rig.activeVoices(), 0);
    rig.edit ([] (pl::Model& m) { m.mode = PlayMode::pads; });
    rig.play (512);
    EXPECT_EQ (rig.p.padAuditionRequest.load(), -1);
    EXPECT_NE (rig.voiceWithNote (62), nullptr);
}

// Positions outside the block are clamped. -5 acts like 0 and plays all 512 samples, and 100 plays
// 412. Anything from 512 up starts the voice at the block's end, so it plays nothing yet and the
// block stays silent. block is called directly because play would drop these events.
TEST (Pads, MidiPositionsAreClampedToTheBlock)
{
    struct Case
    {
        int eventPosition;
        double positionAfterBlock; // output samples the voice played in the block
    };
    const Case cases[] = { { -5, 512.0 }, { 0, 512.0 }, { 100, 412.0 }, { 511, 1.0 }, { 512, 0.0 }, { 1000, 0.0 }, { 1 << 30, 0.0 } };
    PadRig rig;
    for (const auto& c : cases)
    {
        juce::MidiBuffer midi;
        midi.addEvent (on (64), c.eventPosition);
        const auto out = rig.block (512, midi);
        // The processor leaves the MIDI buffer empty after the block.
        EXPECT_TRUE (midi.isEmpty());
        const auto* v = rig.voiceWithNote (64);
        ASSERT_NE (v, nullptr) << c.eventPosition;
        EXPECT_DOUBLE_EQ (v->position, c.positionAfterBlock) << c.eventPosition;
        if (c.positionAfterBlock == 0.0)
        {
            EXPECT_EQ (out.getMagnitude (0, 512), 0.0f) << c.eventPosition;
        }
        rig.settle();
    }
}

// Two note-60 voices start at 0 and 100, and the release arrives at 200. A note-off for that note
// clears held on both, even on another channel or as a velocity-0 note-on. Gate and loop voices
// then get the 30 ms step, even after a choke. One-shots keep their step, and a note-off for
// another note changes nothing.
TEST (Pads, OneNoteOffReleasesEveryHeldVoiceOfThatNote)
{
    struct Case
    {
        const char* name;
        PadMode padMode;
        bool choke;
        juce::MidiMessage release;
        bool released;       // held cleared
        float firstStep, secondStep;
    };
    const float s30 = (float) releaseStep30ms, s4 = (float) releaseStep4ms;
    const Case cases[] = {
        { "gate", PadMode::gate, false, off (60), true, s30, s30 },
        { "loop after a choke", PadMode::loop, true, off (60), true, s30, s30 },
        { "note-on velocity 0", PadMode::gate, false, on (60, 0), true, s30, s30 },
        { "note-off on another channel", PadMode::loop, false, off (60, 9), true, s30, s30 },
        { "another note", PadMode::gate, false, off (61), false, 0.0f, 0.0f },
        { "one-shot", PadMode::oneShot, false, off (60), true, 0.0f, 0.0f },
        { "one-shot after a choke", PadMode::oneShot, true, off (60), true, s4, 0.0f },
    };
    PadRig rig;
    for (const auto& c : cases)
    {
        rig.edit ([&] (pl::Model& m) { m.padMode = c.padMode; m.choke = c.choke; });
        rig.play (512, { { 0, on (60) }, { 100, on (60) }, { 200, c.release } });
        std::vector<const PadVoice*> voices;
        for (const auto& v : rig.p.pads.padVoices)
            if (v.active && v.note == 60)
                voices.push_back (&v);
        ASSERT_EQ (voices.size(), 2u) << c.name;
        // The voice with the larger position started first.
        const auto* first = voices[0]->position > voices[1]->position ? voices[0] : voices[1];
        const auto* second = first == voices[0] ? voices[1] : voices[0];
        EXPECT_EQ (first->held, ! c.released) << c.name;
        EXPECT_EQ (second->held, ! c.released) << c.name;
        EXPECT_FLOAT_EQ (first->releaseStep, c.firstStep) << c.name;
        EXPECT_FLOAT_EQ (second->releaseStep, c.secondStep) << c.name;

        // Cleanup releases the notes and restores one-shot without choke before settle.
        rig.play (512, { { 0, off (60) } });
        rig.edit ([] (pl::Model& m) { m.padMode = PadMode::oneShot; m.choke = false; });
        rig.settle();
    }
}

// Meters start at 1 and are multiplied by 0.9 per pads-mode block, including the starting block:
// 0.9 after one block, 0.729 after three.
TEST (Pads, MetersDecayPerBlockAndLastPadFollowsTheStarts)
{
    PadRig rig;
    rig.play (512, { { 0, on (63) } });
    EXPECT_EQ (rig.p.lastPad.load(), 3);
    EXPECT_NEAR (rig.p.padMeters[3].load(), 0.9f, 1e-6f);
    rig.play (1024);
    EXPECT_NEAR (rig.p.padMeters[3].load(), 0.729f, 1e-6f);
    EXPECT_EQ (rig.p.padMeters[2].load(), 0.0f);

    // The note at 300 is inside this block, so pad 3 gets one more decay: 0.729 × 0.9 = 0.6561.
    rig.play (512, { { 300, on (61) } });
    EXPECT_EQ (rig.p.lastPad.load(), 1);
    EXPECT_NEAR (rig.p.padMeters[1].load(), 0.9f, 1e-6f);
    EXPECT_NEAR (rig.p.padMeters[3].load(), 0.6561f, 1e-6f);

    // Step mode neither decays the meters nor starts pads.
    rig.edit ([] (pl::Model& m) { m.mode = PlayMode::sequencer; });
    // Three step-mode blocks: no decay, and pad 5 does not start.
    rig.play (1536, { { 0, on (65) } });
    EXPECT_NEAR (rig.p.padMeters[1].load(), 0.9f, 1e-6f);
    EXPECT_EQ (rig.p.lastPad.load(), 1);
}

// The loop voice's position is 1000 after 512 + 488 samples.
TEST (Pads, StepModeFreezesSoundingVoices)
{
    PadRig rig;
    rig.edit ([] (pl::Model& m) { m.padMode = PadMode::loop; });
    rig.play (1000, { { 0, on (60) } });
    ASSERT_NE (rig.voiceWithNote (60), nullptr);
    ASSERT_DOUBLE_EQ (rig.voiceWithNote (60)->position, 1000.0);

    rig.edit ([] (pl::Model& m) { m.mode = PlayMode::sequencer; });
    rig.play (2048, { { 10, off (60) } }); // MIDI in step mode is discarded
    const auto* v = rig.voiceWithNote (60);
    ASSERT_NE (v, nullptr);
    // Step-mode blocks neither advance the voice nor apply the discarded note-off.
    EXPECT_DOUBLE_EQ (v->position, 1000.0);
    EXPECT_TRUE (v->held);

    rig.edit ([] (pl::Model& m) { m.mode = PlayMode::pads; });
    const auto out = rig.play (512);
    // v still points into the processor's array; one more block brings it to 1512.
    EXPECT_DOUBLE_EQ (v->position, 1512.0);
    EXPECT_EQ (rig.p.currentStep.load(), -1); // pads mode publishes no step
    // It goes on exactly where it stopped.
    EXPECT_NEAR (out.getSample (0, 0), ramp (1000) * centrePan, 1e-6f);
    // Full level on the first sample shows that no fade-in was restarted.
    EXPECT_NEAR (out.getSample (1, 0), 0.5f * centrePan, 1e-6f);
}

// Pads 0 to 7 each get an out-of-range, NaN or infinite value, with tuning on and NaN analysis
// tuning, and all eight are played in each pad mode.
TEST (Pads, BrokenPadValuesKeepTheOutputFinite)
{
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    const float inff = std::numeric_limits<float>::infinity();
    PadRig rig;
    rig.edit ([&] (pl::Model& m) {
        m.pads[0].pan = 5.0f;
        m.pads[1].volume = nanf;
        m.pads[2].pitch = nanf;
        m.pads[3].filter = nanf;
        m.pads[4].pitch = inff;
        m.pads[5].stutter = 0;
        m.pads[6].stutter = 99;
        m.pads[7].volume = inff;
        m.pads[7].filter = -inff;
        m.tune = true;
    });
    for (int i = 0; i < 16; ++i)
        rig.p.analysisResults.analysisTuning[i].store (nanf); // copied into the live chops' tuning every block

    for (PadMode mode : { PadMode::oneShot, PadMode::gate, PadMode::loop })
    {
        rig.edit ([&] (pl::Model& m) { m.padMode = mode; });
        std::vector<PadRig::Event> events;
        for (int k = 0; k < 8; ++k)
            events.push_back ({ 37 * k, on (60 + k, 100) });
        const auto out = rig.play (8192, events);
        EXPECT_TRUE (testing_support::allFinite (out)) << mode;
        for (const auto& v : rig.p.pads.padVoices)
        {
            if (v.active)
            {
                EXPECT_TRUE (std::isfinite (v.rate) && std::isfinite (v.gain) && std::isfinite (v.panLeft)
                             && std::isfinite (v.panRight))
                    << "pad " << v.chop;
            }
        }
        // Releases all eight notes so that gate and loop voices can end.
        rig.play (512, { { 0, off (60) }, { 0, off (61) }, { 0, off (62) }, { 0, off (63) },
                         { 0, off (64) }, { 0, off (65) }, { 0, off (66) }, { 0, off (67) } });
        // Half a second must end every voice with the output still finite.
        const auto tail = rig.play (24000);
        EXPECT_TRUE (testing_support::allFinite (tail)) << mode;
        EXPECT_EQ (rig.activeVoices(), 0) << mode;
    }
}

// A 24000 Hz file played at 48000 Hz is read at rate 0.5, so each source sample lasts two output
// samples.
TEST (Pads, FileSourcePlaysAtItsOwnSampleRate)
{
    PadRig rig;
    testing_support::TempFolder folder;
    juce::AudioBuffer<float> audio (2, 48000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        audio.setSample (0, i, ramp (i));
        audio.setSample (1, i, 0.5f);
    }
    ASSERT_TRUE (rig.p.loadFile (testing_support::writeWav (folder.file ("half rate 120BPM.wav"), audio, 24000.0)));
    const ChopView& chops = rig.p.snapshots.current()->fileChops;
    ASSERT_EQ (chops.sampleRate, 24000.0);
    const int start = chops.starts[1], length = chops.lengths[1];
    ASSERT_GT (length, 1000);

    // Two output samples per source sample: pad 1 lasts twice its chop length.
    const auto first = rig.play (1024, { { 0, on (61) } });
    const auto* v = rig.voiceWithNote (61);
    ASSERT_NE (v, nullptr);
    EXPECT_DOUBLE_EQ (v->rate, 0.5);
    // Output 1001 reads source offset 500.5 past the chop start, between two ramp samples.
    EXPECT_NEAR (first.getSample (0, 1001), std::ldexp (start + 500.5 + 1.0, -17) * centrePan, 1e-6);
    // 2 × length + 1 samples in all: the last voice sample, in its fade-out, is above zero, and
    // the following one is silent.
    const auto rest = rig.play (2 * length + 1 - 1024);
    EXPECT_GT (rest.getSample (1, 2 * length - 1 - 1024), 0.0f);
    EXPECT_EQ (rest.getSample (1, 2 * length - 1024), 0.0f);
    EXPECT_EQ (rig.activeVoices(), 0);
}
