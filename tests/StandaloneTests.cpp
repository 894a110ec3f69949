// The standalone deliverable differs from the plug-in in its name, its input bus and
// the page a new instance opens on; the deliverable says which it is when it builds the
// processor, and gives it the editor.
#include "TestHelpers.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Builds the processor the way the standalone deliverable does: only Options::standalone is set,
// and the Options are then moved into the constructor.
std::unique_ptr<PlimoProcessor> makeStandalone()
{
    PlimoProcessor::Options options;
    options.standalone = true;
    return std::make_unique<PlimoProcessor> (std::move (options));
}
} // namespace

TEST (Standalone, NameBusAndStartMode)
{
    auto created = makeStandalone();
    auto* p = created.get();

    // The name, program name, start page and preset all differ from a processor built with default
    // Options; the last test in this file sees "PLIMO" and the sequencer page there.
    EXPECT_EQ (p->getName(), "PLIMO Sampler");
    EXPECT_EQ (p->getProgramName (0), "PLIMO");
    EXPECT_EQ (p->model().mode, PlayMode::pads);
    EXPECT_EQ (p->model().presetName, "Perreo Stutter 01");
    // A fresh instance has an empty undo stack and has published exactly one snapshot, so the
    // generation counter reads 1.
    EXPECT_TRUE (p->edits.undoStack.empty());
    EXPECT_EQ (p->snapshotGeneration.load(), 1);

    ASSERT_EQ (p->getBusCount (true), 1);
    EXPECT_EQ (p->getBus (true, 0)->getName(), "Entrada");
    // The input bus exists but is off by default, so the total input channel count is 0 while the
    // output stays stereo.
    EXPECT_FALSE (p->getBus (true, 0)->isEnabledByDefault());
    EXPECT_EQ (p->getTotalNumInputChannels(), 0);
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
}

TEST (Standalone, NoInputMeansNoLiveSourceButOutputIsClean)
{
    auto created = makeStandalone();
    auto& p = *created;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Fifty 256-sample blocks at 48 kHz (12800 samples, about 267 ms), each with a note-on at
    // sample 0. With no enabled input nothing can be captured, and the 0.3 left in the buffer must
    // come out as silence.
    for (int b = 0; b < 50; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.3f); // whatever the device left in the buffer
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        midi.clear();
    }
    EXPECT_FALSE (p.loopCaptured.load());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ (buffer.getSample (ch, i), 0.0f);
}

TEST (Standalone, TheEditorComesFromTheDeliverablesFactory)
{
    PlimoProcessor plain;
    EXPECT_TRUE (plain.hasEditor());
    // With no editorFactory, hasEditor still reports true, but createEditor returns null.
    EXPECT_EQ (plain.createEditor(), nullptr);

    PlimoProcessor* askedFor = nullptr;
    PlimoProcessor::Options options;
    // The factory receives the processor that asks for an editor; recording it proves that
    // createEditor passes itself.
    options.editorFactory = [&askedFor] (PlimoProcessor& processor) -> juce::AudioProcessorEditor*
    {
        askedFor = &processor;
        return nullptr;
    };
    PlimoProcessor p (std::move (options));
    EXPECT_EQ (p.createEditor(), nullptr);
    EXPECT_EQ (askedFor, &p);
    EXPECT_EQ (p.getName(), "PLIMO");
    EXPECT_EQ (p.model().mode, PlayMode::sequencer);
}
