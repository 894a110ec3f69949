#pragma once

#include "processor/PlimoProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>

// Readable names of the model's value sets in test failures.
inline std::ostream& operator<< (std::ostream& out, PlayMode mode)
{
    return out << (mode == PlayMode::pads ? "pads" : "sequencer");
}
inline std::ostream& operator<< (std::ostream& out, PadMode mode)
{
    return out << "pad mode " << (int) mode;
}

namespace testing_support
{
// A play head whose position a test sets directly.
struct FakePlayHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    bool hasPosition = true;
    PositionInfo info;

    void set (double bpm, bool playing, juce::Optional<double> ppq)
    {
        info = PositionInfo();
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        if (ppq.hasValue())
            info.setPpqPosition (*ppq);
    }
};

// A temporary folder removed at the end of the test.
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File folder;
};

// Writes a stereo (or mono) WAV file of the given samples; returns the file.
juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits = 24);

// Processes numBlocks blocks of blockSize samples of a signal source through the processor.
// fill(buffer, blockIndex) writes the input of each block.
void processBlocks (PlimoProcessor& p, int numBlocks, int blockSize,
                    const std::function<void (juce::AudioBuffer<float>&, int)>& fill = {},
                    juce::MidiBuffer* midi = nullptr);

// Field-by-field comparison of two steps, so a failure names the field.
void expectSameStep (const pl::Step& actual, const pl::Step& expected);

// Takes the analysis thread's place, so that a test decides what the analysis of a
// captured loop finds: it stops the processor's analysis thread, and answer() (called
// after each block) gives every newly completed loop these results at once. A completed
// loop then becomes the source at the next loop boundary, as it does with a real
// analysis that finishes within the loop.
struct ScriptedAnalysis
{
    explicit ScriptedAnalysis (PlimoProcessor& p);
    void answer();

    PlimoProcessor& processor;
    float tuning[16] {};
    bool atTransients = false;
    int starts[16] {};
};

// True when every sample of the buffer is finite.
bool allFinite (const juce::AudioBuffer<float>& b);

// CPU time used so far, in milliseconds, by the calling thread or by the whole process
// (all its threads, with the kernel's work for them). Unlike the wall clock it does not
// grow while a busy machine runs something else.
double threadCpuMs();
double processCpuMs();

// Polls until the condition holds, at most timeoutMs; returns the condition.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 30000);

// Whether destroying a processor whose analysis thread is in its wait between loops can
// cut that wait short: a thread left to its poll interval cannot end before the interval
// has passed since the wait began, whatever the machine's load. Each attempt hands the
// thread a loop it skips, lets it go back to its wait and destroys the processor; true
// when one of them ended sooner than a poll interval after the hand-over.
bool destructionCutsThePollShort (int attempts = 3);
} // namespace testing_support
