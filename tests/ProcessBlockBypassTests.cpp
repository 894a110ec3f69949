// Switching the processor's own bypass while it plays: a fade, never a click.
#include "ProcessBlockTestSupport.h"

using namespace testing_support::process_block;

namespace
{
constexpr int fadeSamples = 1440; // 30 ms at 48 kHz

// The dry input of host sample `position`: a slow tone well above the processed level.
float toneAt (int64_t position)
{
    return 0.4f + 0.1f * std::sin (0.02f * (float) position);
}

// Plays n samples of the tone from the rig's position; appends the output to out and the
// input to in (left channel).
void playTone (HostRig& rig, int n, std::vector<float>& out, std::vector<float>& in)
{
    rig.head.set (rig.bpm, true, (double) rig.position / rig.samplesPerBeat());
    juce::AudioBuffer<float> buffer (2, n);
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, toneAt (rig.position + i));
    juce::MidiBuffer midi;
    rig.p.processBlock (buffer, midi);
    rig.analysis.answer();
    for (int i = 0; i < n; ++i)
    {
        out.push_back (buffer.getSample (0, i));
        in.push_back (toneAt (rig.position + i));
    }
    rig.position += n;
}

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float worst = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
        worst = std::max (worst, std::abs (x[i] - x[i - 1]));
    return worst;
}

void setBypass (PlimoProcessor& p, bool on)
{
    p.getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace

TEST (ProcessBlock, BypassSwitchesFadeWhilePlaying)
{
    HostRig rig;
    auto& p = rig.p;
    configure (p, PlayMode::sequencer, 4, 1);
    setParam (p, "espacio", 0.3f);
    setParam (p, "mix", 1.0f);
    setParam (p, "salida", -6.0f);
    ASSERT_TRUE (rig.runUntilCaptured (100000));
    p.applyEdit ([] (pl::Model& m) { m.freeze = true; }, false);

    // A second of the pattern playing: the steps of the signals themselves.
    std::vector<float> out, in;
    for (int b = 0; b < 100; ++b)
        playTone (rig, 480, out, in);
    ASSERT_GT (p.currentStep.load(), -1);
    const float ownStep = std::max (largestStep (out, 24000, out.size()), largestStep (in, 24000, in.size()));
    ASSERT_GT (ownStep, 0.0f);
    // Two signals each moving by at most ownStep, faded over 30 ms from one to the other.
    const float allowed = 1.5f * ownStep;

    struct Switch
    {
        const char* what;
        bool bypass;
    };
    for (const auto& s : { Switch { "to bypass", true }, Switch { "back from bypass", false } })
    {
        SCOPED_TRACE (s.what);
        const size_t at = out.size();
        setBypass (p, s.bypass);
        for (int b = 0; b < 10; ++b)
            playTone (rig, 480, out, in);

        EXPECT_LE (largestStep (out, at, out.size()), allowed);
        // The fade starts where the output stood.
        EXPECT_LT (std::abs (out[at] - out[at - 1]), allowed);

        float afterFade = 0.0f; // how far the output is from the input once the fade is over
        for (size_t i = at + fadeSamples; i < out.size(); ++i)
            afterFade = std::max (afterFade, std::abs (out[i] - in[i]));
        if (s.bypass)
            EXPECT_EQ (afterFade, 0.0f) << "settled bypass passes the input exactly";
        else
            EXPECT_GT (afterFade, 0.1f) << "the processed output is back";
    }
}

// Bypass set before the first block after preparing has no output to fade from: the block
// is the input from its first sample.
TEST (ProcessBlock, BypassBeforeTheFirstBlockAfterPreparingPassesAtOnce)
{
    HostRig rig;
    configure (rig.p, PlayMode::sequencer, 4, 1, false); // no file: the input takes the wet path
    setParam (rig.p, "salida", -6.0f);
    std::vector<float> out, in;
    for (int b = 0; b < 10; ++b)
        playTone (rig, 480, out, in);
    ASSERT_NE (out, in);

    setBypass (rig.p, true);
    rig.prepare (rate48k, 512);
    out.clear();
    in.clear();
    playTone (rig, 480, out, in);
    EXPECT_EQ (out, in);
}
