#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace testing_support
{
TempFolder::TempFolder()
{
    // A random 64-bit hex suffix keeps tests that run at the same time from sharing a folder.
    folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("plimo-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    // JUCE's FileOutputStream appends to an existing file, so the old file is removed first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // If the file cannot be opened, the path is still returned, with nothing written.
    if (! stream->openedOk())
        return file;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer != nullptr)
    {
        // Once the writer exists it owns the stream, so the unique_ptr lets go of it; if the
        // writer was not created, the stream is deleted here instead.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return file;
}

void processBlocks (PlimoProcessor& p, int numBlocks, int blockSize,
                    const std::function<void (juce::AudioBuffer<float>&, int)>& fill, juce::MidiBuffer* midi)
{
    // Always two channels; the buffer is cleared before each block, so fill only writes the
    // samples it cares about.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer empty;
    for (int b = 0; b < numBlocks; ++b)
    {
        buffer.clear();
        if (fill)
            fill (buffer, b);
        p.processBlock (buffer, midi != nullptr ? *midi : empty);
    }
}

void expectSameStep (const pl::Step& a, const pl::Step& e)
{
    EXPECT_EQ (a.chop, e.chop);
    EXPECT_EQ (a.reverse, e.reverse);
    EXPECT_EQ (a.tapeStop, e.tapeStop);
    EXPECT_EQ (a.gate, e.gate);
    EXPECT_EQ (a.mute, e.mute);
    EXPECT_EQ (a.lock, e.lock);
    EXPECT_EQ (a.stutter, e.stutter);
    EXPECT_EQ (a.pitch, e.pitch);
    EXPECT_EQ (a.filter, e.filter);
    EXPECT_EQ (a.volume, e.volume);
    EXPECT_EQ (a.pan, e.pan);
}

ScriptedAnalysis::ScriptedAnalysis (PlimoProcessor& p) : processor (p)
{
    processor.analysis.stop();
}

void ScriptedAnalysis::answer()
{
    auto& r = processor.analysisResults;
    const int generation = processor.capture.capturedLoop.generation.load();
    // Generation 0 means no loop has been captured yet, and a matching analysedGeneration means
    // this loop was already answered, so done is posted once per loop.
    if (generation == 0 || r.analysedGeneration.load() == generation)
        return;
    for (int i = 0; i < 16; ++i)
    {
        r.analysisTuning[i].store (tuning[i]);
        r.transientStarts[i].store (starts[i]);
    }
    // Transients are marked only when the test asks for them.
    if (atTransients)
        r.transientGeneration.store (generation);
    // Published after the arrays, so a reader that sees this generation also finds its results.
    r.analysedGeneration.store (generation);
    r.done.post();
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

namespace
{
double cpuMs (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    // For example, 2 s and 500000 ns give 2000.5 ms.
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}
} // namespace

double threadCpuMs()
{
    return cpuMs (CLOCK_THREAD_CPUTIME_ID);
}

double processCpuMs()
{
    return cpuMs (CLOCK_PROCESS_CPUTIME_ID);
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // The condition is checked once more after the deadline, so a condition that becomes true at
    // the very end still counts.
    return condition();
}

bool destructionCutsThePollShort (int attempts)
{
    using Clock = std::chrono::steady_clock;
    const auto poll = std::chrono::milliseconds (AnalysisWorker::pollMilliseconds);
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        auto p = std::make_unique<PlimoProcessor>();
        // A loop without a buffer: the thread skips it, says so, and goes back to its wait,
        // which therefore begins after `handedOver`.
        auto& d = p->capture.capturedLoop;
        const int generation = d.generation.load() + 1;
        const auto handedOver = Clock::now();
        // An index of -1 is the loop without a buffer.
        d.bufferIndex.store (-1);
        d.generation.store (generation);
        p->capture.completion.post();
        if (! waitUntil ([&] { return p->analysisResults.analysedGeneration.load() == generation; }))
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50)); // well into its wait
        p.reset();
        // Under one poll interval since the hand-over means destruction ended the wait early; a
        // slower attempt may just reflect load, so another attempt is tried.
        if (Clock::now() - handedOver < poll)
            return true;
    }
    return false;
}
} // namespace testing_support
