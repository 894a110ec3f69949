// Loading audio files as the source and cutting them into chops: name tempi, the host
// tempo fit, grid and transient chops, key and tuning, formats and damaged input.
#include "Analysis.h"
#include "PlimoProcessor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

namespace
{
constexpr double twoPi = 6.283185307179586;

// Fills every channel with the same constant, so a loaded file shows no onset or pitch and the
// tempo comes only from the name or the host.
juce::AudioBuffer<float> constant (int channels, int n, float value)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, n);
    return b;
}

// Sums one sine per frequency, each at amp, and writes the same sum to every channel. The peak can
// reach amp times the number of frequencies: the C major triad below at 0.2 peaks near 0.6.
juce::AudioBuffer<float> sines (int channels, int n, double rate, std::initializer_list<double> freqs, float amp = 0.3f)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int i = 0; i < n; ++i)
    {
        double v = 0.0;
        for (double f : freqs)
            v += amp * std::sin (twoPi * f * i / rate);
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, (float) v);
    }
    return b;
}

// Writes audio in any JUCE format. The file is deleted first, because FileOutputStream appends to
// an existing file. When createWriterFor succeeds the writer takes ownership of the stream, so the
// unique_ptr lets go of it. When it fails the stream is freed here and the file is left empty.
juce::File writeWith (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                      double rate, int bits, int quality = 0)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, quality));
    if (writer != nullptr)
    {
        // Without this release, both the writer and the unique_ptr would delete the stream.
        stream.release();
        // The writer finishes its header when it is destroyed at the end of the function, so the
        // file is complete once writeWith returns.
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return file;
}

juce::File writeAiff (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    juce::AiffAudioFormat aiff;
    return writeWith (aiff, file, audio, rate, 16);
}

// Sets the step division and step count before a load. The chop computations below read both
// values.
void setGrid (PlimoProcessor& p, int division, int steps)
{
    p.applyEdit ([division, steps] (pl::Model& m) { m.division = division; m.numSteps = steps; }, false);
}

// Everything a refused load must leave as it was.
struct Observed
{
    // Records identities, not copies: the buffer pointers, the undo depth and the snapshot
    // generation. A refused load that swapped in an equal buffer or published an identical
    // snapshot still counts as a change.
    explicit Observed (const PlimoProcessor& p)
        : model (p.model()), undo (p.edits.undoStack.size()), buffer (p.file.fileBuffer.get()),
          generation (p.snapshotGeneration.load()), baseName (p.file.fileBaseName), nameBpm (p.file.fileNameBpm),
          rate (p.file.fileSampleRate), chopLength (p.file.fileChops.length), chopBuffer (p.file.fileChops.buffer)
    {
    }
    bool operator== (const Observed& o) const
    {
        // Compares every field, so a failed load that touched only the name tempo or the chop
        // length still breaks the equality.
        return model == o.model && undo == o.undo && buffer == o.buffer && generation == o.generation
               && baseName == o.baseName && nameBpm == o.nameBpm && rate == o.rate && chopLength == o.chopLength
               && chopBuffer == o.chopBuffer;
    }
    pl::Model model;
    size_t undo;
    const void* buffer;
    int generation;
    juce::String baseName;
    double nameBpm, rate;
    int chopLength;
    const void* chopBuffer;
};

// The tuning the file chop computation should give chop j, from the loaded audio.
float expectedTuning (const PlimoProcessor& p, int j, int root, bool minor)
{
    // Repeats the chop tuning from the loaded audio: a mono mix of channels 0 and 1, the chop
    // clipped at the buffer end, and a pitch estimate only when more than 512 samples remain.
    // Shorter chops pass pitch -1 to nearestScaleOffset.
    const auto& b = *p.file.fileBuffer;
    const int n = b.getNumSamples();
    std::vector<float> mono ((size_t) n);
    for (int i = 0; i < n; ++i)
        mono[(size_t) i] = (b.getSample (0, i) + b.getSample (1, i)) * 0.5f;
    const int start = p.file.fileChops.starts[j];
    // A wrapped chop can run past the end of the buffer, so its length is cut to what remains
    // after its start.
    const int len = std::min (p.file.fileChops.lengths[j], n - start);
    const double pitch = len > 512 ? estimateSamplePitch (mono.data() + start, len, p.file.fileSampleRate) : -1.0;
    return nearestScaleOffset (pitch, root, minor);
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}

// Returns the offset of the first four-byte match of id. The scan starts past the 12-byte
// RIFF/WAVE header, so 0 means the id was not found.
size_t findChunk (const juce::MemoryBlock& data, const char* id)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    // i + 4 <= size keeps the memcmp inside the block.
    for (size_t i = 12; i + 4 <= data.getSize(); ++i)
        if (std::memcmp (bytes + i, id, 4) == 0)
            return i;
    return 0;
}
} // namespace

TEST (FileLoading, TempoFromTheFileName)
{
    TempFolder folder;
    const auto audio = constant (1, 400, 0.2f);
    // Shows the name rule: digits right before "BPM", in either case, optionally with spaces
    // between. The tempo must lie in 50 to 220, so 49 and 300 give 0. "BPM120", a hyphen or
    // underscore before BPM, and BPM before the number all give 0. The first match wins, leading
    // zeros are allowed, and a run of digits too big to hold gives 0.
    const std::pair<const char*, double> cases[] = {
        { "Loop 128BPM.wav", 128 },   { "loop_90bpm.wav", 90 },        { "Beat 120  BPM.aif", 120 },
        { "Take 5 - 120BPM.wav", 120 }, { "BPM120.wav", 0 },           { "Beat_120-BPM.wav", 0 },
        { "Song BPM 120.wav", 0 },    { "Fast 300BPM.wav", 0 },        { "Slow 49BPM.wav", 0 },
        { "Edge 220BPM.wav", 220 },   { "Edge 50BPM.wav", 50 },        { "120BPM_140BPM.wav", 120 },
        { "loop 94BPM.wav", 94 },     { "94bpm.wav", 94 },             { "BPM94.wav", 0 },
        { "Long 00000000000000000000120BPM.wav", 120 }, { "Huge 99999999999999999999BPM.wav", 0 },
    };

    PlimoProcessor p;
    for (const auto& [name, bpm] : cases)
    {
        const auto file = folder.file (name);
        if (file.hasFileExtension ("aif"))
            writeAiff (file, audio, 8000.0);
        else
            writeWav (file, audio, 8000.0, 16);

        // Set to a value no load produces, so each case proves that the load wrote the name tempo,
        // 0 included.
        p.file.fileNameBpm = -1.0;
        ASSERT_TRUE (p.loadFile (file)) << name;
        EXPECT_EQ (p.file.fileNameBpm, bpm) << name;
        EXPECT_EQ (p.file.fileBaseName, file.getFileNameWithoutExtension()) << name;
    }
}

TEST (FileLoading, ShortestFileIs256Samples)
{
    TempFolder folder;
    PlimoProcessor p;
    // 255 and 256 samples sit on either side of the minimum length.
    const auto tooShort = writeWav (folder.file ("short.wav"), constant (2, 255, 0.3f), 8000.0, 16);
    const auto justLong = writeWav (folder.file ("enough.wav"), constant (2, 256, 0.3f), 8000.0, 16);

    const Observed before (p);
    EXPECT_FALSE (p.loadFile (tooShort));
    EXPECT_TRUE (Observed (p) == before);

    ASSERT_TRUE (p.loadFile (justLong));
    EXPECT_EQ (p.file.fileBuffer->getNumSamples(), 256);
    // With no name tempo and the default grid, the chop span covers the whole 256-sample file.
    EXPECT_EQ (p.file.fileChops.length, 256);
}

TEST (FileLoading, LongFilesAreCutTo60SecondsWithFourZerosBehind)
{
    TempFolder folder;
    PlimoProcessor p;
    const int rate = 8000;
    // 61 seconds, one second past the cap. Channel 1 is inverted so that the last kept sample
    // shows the channels were not swapped or mixed.
    auto audio = constant (2, 61 * rate, 0.25f);
    audio.applyGain (1, 0, audio.getNumSamples(), -1.0f);
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("long.wav"), audio, rate, 16)));

    const auto& b = *p.file.fileBuffer;
    // 480000 samples at 8 kHz. Only the first 60 seconds stay, and the chop span equals the cut
    // length.
    const int n = 60 * rate;
    ASSERT_EQ (b.getNumSamples(), n);
    ASSERT_EQ (b.getNumChannels(), 2);
    EXPECT_NEAR (b.getSample (0, n - 1), 0.25f, 1e-4f);
    EXPECT_NEAR (b.getSample (1, n - 1), -0.25f, 1e-4f);
    EXPECT_EQ (p.file.fileSampleRate, 8000.0);
    EXPECT_EQ (p.file.fileChops.length, n);
    // The storage runs on for four silent samples per channel.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (b.getReadPointer (ch)[n + i], 0.0f) << ch << " " << i;
}

TEST (FileLoading, MonoFilesPlayOnBothChannels)
{
    TempFolder folder;
    PlimoProcessor p;
    // A ramp that repeats every 50 samples from -0.25 to 0.24. The 32-bit float file keeps it
    // exactly, so the two channels can be checked with exact equality.
    juce::AudioBuffer<float> audio (1, 1000);
    for (int i = 0; i < 1000; ++i)
        audio.setSample (0, i, (float) (i % 50) / 100.0f - 0.25f);
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("mono.wav"), audio, 8000.0, 32)));

    const auto& b = *p.file.fileBuffer;
    ASSERT_EQ (b.getNumChannels(), 2);
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ (b.getSample (0, i), audio.getSample (0, i)) << i;
        ASSERT_EQ (b.getSample (1, i), audio.getSample (0, i)) << i;
    }
}

TEST (FileLoading, TempoFittedToTheHostWhenTheNameHasNone)
{
    // One-beat steps show the tempo: a chop is 60 / BPM seconds long.
    struct Case
    {
        double seconds;
        float host;
        double bpm;
    };
    // Each case gives the expected tempo. With 16 one-beat steps, 2 s at 120 BPM is 4 beats, 4000
    // samples per chop. 3 s at a 40 BPM host is read as 60 BPM, which gives 3 beats that round to
    // a whole bar, 4 beats, so 80 BPM... the expected 60 instead shows the fit keeps 3 beats at
    // the clamped host tempo.
    const Case cases[] = {
        { 2.0, 120.0f, 120.0 },       // 4 beats
        { 7.0, 120.0f, 960.0 / 7.0 }, // 14 beats, rounded to 16
        { 0.2, 120.0f, 300.0 },       // 0 beats count as 1
        { 5.0, 120.0f, 144.0 },       // 10 beats: 2.5 bars round away from zero to 3
        { 1.0, 150.0f, 180.0 },       // 2.5 beats round to 3
        { 3.0, 40.0f, 60.0 },         // host below 60 counts as 60
        { 1.5, 250.0f, 160.0 },       // host above 200 counts as 200
    };

    TempFolder folder;
    PlimoProcessor p;
    // Division 3 gives one-beat steps, as the comment above says, so a chop length shows the
    // fitted tempo directly.
    setGrid (p, 3, 16);
    int index = 0;
    for (const auto& c : cases)
    {
        const int n = (int) std::lround (c.seconds * 8000.0);
        const auto file = writeWav (folder.file ("host" + juce::String (index++) + ".wav"), constant (2, n, 0.3f), 8000.0, 16);
        p.hostBpm.store (c.host);
        ASSERT_TRUE (p.loadFile (file));
        EXPECT_EQ (p.file.fileNameBpm, 0.0);
        // For the 0.2 s file at 300 BPM, stepLen is 1600 samples, the whole file. fmod gives 0, so
        // the second chop wraps back to the start.
        const double stepLen = 60.0 / c.bpm * 8000.0;
        EXPECT_NEAR (p.file.fileChops.lengths[0], stepLen, 1.0) << c.seconds << " s at " << c.host;
        EXPECT_EQ (p.file.fileChops.starts[0], 0);
        EXPECT_NEAR (p.file.fileChops.starts[1], std::fmod (stepLen, n), 1.0) << c.seconds << " s at " << c.host;
    }
}

TEST (FileLoading, GridChopsStartAtTheAudioAndWrap)
{
    // 120 BPM from the name, 1/16 steps at 8 kHz: 1000 samples per step.
    struct Case
    {
        const char* what;
        int silentUntil;
        int start;
    };
    // At 8 kHz, 5 ms is 40 samples, so the first case expects 3000 - 40. A start is kept only
    // while it is at most half of the 16000 samples: audio from 8040 gives 8000, audio from 8041
    // gives 0. Audio from 10 would give -30, which is clamped to 0.
    const Case cases[] = {
        { "audio from 3000: 5 ms earlier", 3000, 2960 },
        { "start exactly at half is kept", 8040, 8000 },
        { "start after half: from the top", 8041, 0 },
        { "audio from sample 10: clamped at 0", 10, 0 },
    };

    TempFolder folder;
    PlimoProcessor p;
    // Division 1 with 8 steps. The test checks all 16 chop slots, even though numChops reports 8.
    setGrid (p, 1, 8);
    const int n = 16000;
    for (const auto& c : cases)
    {
        auto audio = constant (2, n, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
        {
            juce::FloatVectorOperations::clear (audio.getWritePointer (ch), c.silentUntil);
            // Quiet material under 1 % of the peak does not count as the start.
            for (int i = 0; i < c.silentUntil; i += 2)
                audio.setSample (ch, i, 0.0049f);
        }
        ASSERT_TRUE (p.loadFile (writeWav (folder.file ("grid 120BPM.wav"), audio, 8000.0, 32)));

        // Chops wrap within the part after the start. With start 2960 the span is 13040, so chop
        // 14 starts at 2960 + 14000 % 13040 = 3920.
        const int span = n - c.start;
        for (int k = 0; k < 16; ++k)
        {
            EXPECT_EQ (p.file.fileChops.starts[k], c.start + (k * 1000) % span) << c.what << " chop " << k;
            EXPECT_EQ (p.file.fileChops.lengths[k], 1000) << c.what << " chop " << k;
        }
        EXPECT_EQ (p.file.fileChops.numChops, 8);
        // The chops must point at the same buffer the processor holds. Snapshots compare these two
        // pointers further down.
        EXPECT_EQ (p.file.fileChops.buffer, p.file.fileBuffer.get());
    }

    // A silent file is chopped from sample 0, untuned.
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("silent 120BPM.wav"), constant (2, n, 0.0f), 8000.0, 16)));
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ (p.file.fileChops.starts[k], k * 1000);
        EXPECT_EQ (p.file.fileChops.tuning[k], 0.0f);
    }
}

TEST (FileLoading, TransientChopsFollowTheBursts)
{
    // Bursts of four frames at frames 4, 20 and 40; 8 steps; 1000-sample steps at 8 kHz.
    const int n = 14150;
    // Three bursts of alternating ±0.4, each four 256-sample frames long, at samples 1024, 5120
    // and 10240. The rest is silence.
    auto audio = constant (2, n, 0.0f);
    for (int frame : { 4, 20, 40 })
        for (int i = frame * 256; i < (frame + 4) * 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, (i % 2) == 0 ? 0.4f : -0.4f);

    TempFolder folder;
    PlimoProcessor p;
    // Division 6 with 8 steps. The test's own comments give 1000-sample steps, 4-step chop caps,
    // and the transient starts checked below.
    setGrid (p, 6, 8);
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("hits 120BPM.wav"), audio, 8000.0, 32)));

    // 0 first (the first onset is past 30 ms), then the frame before each rise; the rest
    // continue the step grid without the start-of-audio offset, wrapping at the end.
    const int starts[16] = { 0, 768, 4864, 9984, 4000, 5000, 6000, 7000,
                             8000, 9000, 10000, 11000, 12000, 13000, 14000, 850 };
    // Up to the next start, cut to 4 steps, never under 256.
    const int lengths[16] = { 768, 4000, 4000, 4000, 4000, 4000, 4000, 4000,
                              4000, 4000, 4000, 3150, 2150, 1150, 256, 4000 };
    for (int g = 0; g < 16; ++g)
    {
        EXPECT_EQ (p.file.fileChops.starts[g], starts[g]) << g;
        EXPECT_EQ (p.file.fileChops.lengths[g], lengths[g]) << g;
    }
    EXPECT_EQ (p.file.fileChops.numChops, 8);
}

TEST (FileLoading, ChopsOf512SamplesOrFewerAreNotTuned)
{
    // A 225 Hz tone at 5 kHz is pitched in any chop of 450 samples or more; the manual
    // key A minor puts it between A and B, so a tuned chop gets a clear offset.
    TempFolder folder;
    // A single tone, so the pitch estimate is unambiguous. The length rule is tested apart from
    // detection quality.
    const auto audio = sines (2, 5000, 5000.0, { 225.0 }, 0.5f);
    std::vector<float> mono (audio.getReadPointer (0), audio.getReadPointer (0) + 5000);
    // Proves the estimator finds this pitch in 506 samples. A zero tuning at 506 samples must then
    // come from the length rule, not from a failed estimate.
    ASSERT_GT (estimateSamplePitch (mono.data(), 506, 5000.0), 0.0) << "the 506-sample chop would have a pitch";

    PlimoProcessor p;
    setGrid (p, 0, 16);
    // With the key set by hand, the result does not depend on key detection. keyRoot 9 with
    // keyMinor is the A minor named above.
    p.applyEdit ([] (pl::Model& m) { m.autoKey = false; m.keyRoot = 9; m.keyMinor = true; }, false);

    // 1/32 steps: 37500 / BPM samples.
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("tone 74BPM.wav"), audio, 5000.0, 32))); // 506 samples
    ASSERT_EQ (p.file.fileChops.lengths[0], 506);
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (p.file.fileChops.tuning[j], 0.0f) << j;

    // 37500 / 73 = 513.7 gives 513 samples, just over 512, so chop 0 is pitched and tuned.
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("tone 73BPM.wav"), audio, 5000.0, 32))); // 513 samples
    ASSERT_EQ (p.file.fileChops.lengths[0], 513);
    EXPECT_NE (p.file.fileChops.tuning[0], 0.0f);
    EXPECT_FLOAT_EQ (p.file.fileChops.tuning[0], expectedTuning (p, 0, 9, true));
    // Sitting between A and B, the tone is pulled down by more than 0.3, which makes the result
    // sign-sensitive.
    EXPECT_LT (p.file.fileChops.tuning[0], -0.3f);
}

TEST (FileLoading, AutomaticKeyPublishesTheFileKey)
{
    TempFolder folder;
    // A C major triad, long enough for the key estimate.
    const auto chord = writeWav (folder.file ("chord 120BPM.wav"), sines (2, 16000, 8000.0, { 261.63, 329.63, 392.0 }, 0.2f), 8000.0, 32);

    {
        PlimoProcessor p;
        // Starts the model on root 6, major, so a detected C major (root 0) is told apart from the
        // model's own key.
        p.applyEdit ([] (pl::Model& m) { m.autoKey = true; m.keyRoot = 6; m.keyMinor = false; m.division = 3; }, false);
        ASSERT_TRUE (p.loadFile (chord));
        EXPECT_EQ (p.detectedKey().root, 0);
        EXPECT_FALSE (p.detectedKey().minor);
        for (int j = 0; j < 16; ++j)
            EXPECT_FLOAT_EQ (p.file.fileChops.tuning[j], expectedTuning (p, j, 0, false)) << j;
    }
    {
        // Manual key: the detected key is left alone and the chops follow the model's key.
        PlimoProcessor p;
        p.applyEdit ([] (pl::Model& m) { m.autoKey = false; m.keyRoot = 6; m.keyMinor = false; m.division = 3; }, false);
        // Sets a detected key the file would not produce. With autoKey off, the load must leave it
        // as it is.
        p.storeDetectedKey (5, true);
        ASSERT_TRUE (p.loadFile (chord));
        EXPECT_EQ (p.detectedKey().root, 5);
        EXPECT_TRUE (p.detectedKey().minor);
        for (int j = 0; j < 16; ++j)
            EXPECT_FLOAT_EQ (p.file.fileChops.tuning[j], expectedTuning (p, j, 6, false)) << j;
    }
}

TEST (FileLoading, NoKeyFoundMeansAMinorWithAutomaticKey)
{
    // Under 4096 samples there is no chroma and so no key: A minor, not the model's key.
    TempFolder folder;
    // 4000 samples is under the 4096 the key estimate needs, so detection finds nothing.
    const auto tone = writeWav (folder.file ("short 120BPM.wav"), sines (2, 4000, 8000.0, { 271.0 }, 0.5f), 8000.0, 32);

    PlimoProcessor p;
    p.applyEdit ([] (pl::Model& m) { m.autoKey = true; m.keyRoot = 6; m.keyMinor = false; m.division = 3; }, false);
    // Keeps the current mode and sets the root to 5. The check after the load then shows that a
    // failed detection leaves the stored detected key alone.
    p.storeDetectedKey (5, p.detectedKey().minor);
    ASSERT_TRUE (p.loadFile (tone));
    EXPECT_EQ (p.detectedKey().root, 5);
    // Guards the test: if the tone tuned the same in both keys, the next check could not tell
    // which key was applied.
    ASSERT_NE (expectedTuning (p, 0, 9, true), expectedTuning (p, 0, 6, false)) << "the keys must tune differently";
    EXPECT_FLOAT_EQ (p.file.fileChops.tuning[0], expectedTuning (p, 0, 9, true));
}

TEST (FileLoading, ChangingTheKeyRetunesTheFile)
{
    TempFolder folder;
    const auto tone = writeWav (folder.file ("short 120BPM.wav"), sines (2, 4000, 8000.0, { 271.0 }, 0.5f), 8000.0, 32);

    PlimoProcessor p;
    p.applyEdit ([] (pl::Model& m) { m.autoKey = false; m.keyRoot = 9; m.keyMinor = true; m.division = 3; }, false);
    ASSERT_TRUE (p.loadFile (tone));
    const float aMinor = expectedTuning (p, 0, 9, true);
    const float fSharpMajor = expectedTuning (p, 0, 6, false);
    // Three reference tunings, computed from the loaded audio before any edit, for the keys the
    // steps below switch between.
    const float aMajor = expectedTuning (p, 0, 9, false);
    ASSERT_NE (aMinor, fSharpMajor);
    EXPECT_FLOAT_EQ (p.file.fileChops.tuning[0], aMinor);

    struct Step
    {
        const char* what;
        std::function<void (pl::Model&)> edit;
        float expected;
    };
    // Each step changes one thing and builds on the previous one. Turning automatic key on with no
    // key found in the file falls back to A minor. Turning it off returns to the model's F-sharp
    // major. Then root and mode each change the result on their own.
    const Step steps[] = {
        { "root", [] (pl::Model& m) { m.keyRoot = 6; m.keyMinor = false; }, fSharpMajor },
        { "automatic key on (no key in the file)", [] (pl::Model& m) { m.autoKey = true; }, aMinor },
        { "automatic key off", [] (pl::Model& m) { m.autoKey = false; }, fSharpMajor },
        { "root only", [] (pl::Model& m) { m.keyRoot = 9; }, aMajor },
        { "mode only", [] (pl::Model& m) { m.keyMinor = true; }, aMinor },
    };
    for (const auto& s : steps)
    {
        // Each edit must publish exactly one snapshot, and that snapshot must already carry the
        // retuned chops.
        const int generation = p.snapshotGeneration.load();
        p.applyEdit (s.edit, true);
        EXPECT_FLOAT_EQ (p.file.fileChops.tuning[0], s.expected) << s.what;
        EXPECT_FLOAT_EQ (p.snapshots.current()->fileChops.tuning[0], s.expected) << s.what;
        EXPECT_FLOAT_EQ (p.displayTuning[0].load(), s.expected) << s.what;
        EXPECT_EQ (p.snapshotGeneration.load(), generation + 1) << s.what;
    }
}

TEST (FileLoading, DisplayTuningIsLeftAloneWhileLiveIsOn)
{
    TempFolder folder;
    const auto tone = writeWav (folder.file ("short 120BPM.wav"), sines (2, 4000, 8000.0, { 271.0 }, 0.5f), 8000.0, 32);

    PlimoProcessor p;
    p.applyEdit ([] (pl::Model& m) { m.autoKey = false; m.division = 3; }, false);
    // While the file is the source, the tuning the editor reads is copied from the file chops on
    // load.
    ASSERT_TRUE (p.loadFile (tone)); // the file is the source: the editor shows its tuning
    ASSERT_NE (p.file.fileChops.tuning[0], 0.0f);
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (p.displayTuning[j].load(), p.file.fileChops.tuning[j]) << j;

    p.enableLive();
    // Marker values that no chop computation produces, so any write to displayTuning while live is
    // on would show up.
    for (auto& t : p.displayTuning)
        t.store (0.125f);
    p.applyEdit ([] (pl::Model& m) { m.keyRoot = 6; m.keyMinor = false; }, true); // recomputes the chops
    // The chops are still recomputed while live is on. Only the display copy is left alone.
    EXPECT_FLOAT_EQ (p.file.fileChops.tuning[0], expectedTuning (p, 0, 6, false));
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ (p.displayTuning[j].load(), 0.125f) << j;
}

TEST (FileLoading, UndoAfterLoadRestoresTheSourceButKeepsTheAudio)
{
    TempFolder folder;
    const auto first = writeWav (folder.file ("first 120BPM.wav"), constant (2, 8000, 0.3f), 8000.0, 16);
    const auto second = writeWav (folder.file ("second 120BPM.wav"), constant (2, 4000, 0.3f), 8000.0, 16);

    PlimoProcessor p;
    setGrid (p, 3, 16);
    // A new processor starts live. A load turns live off, stores the path and pushes one undo
    // entry.
    ASSERT_TRUE (p.model().live);
    ASSERT_TRUE (p.loadFile (first));
    EXPECT_EQ (p.edits.undoStack.size(), 1u);
    EXPECT_FALSE (p.model().live);
    EXPECT_EQ (p.model().filePath, first.getFullPathName());

    int generation = p.snapshotGeneration.load();
    ASSERT_TRUE (p.loadFile (second));
    EXPECT_EQ (p.edits.undoStack.size(), 2u);
    EXPECT_EQ (p.snapshotGeneration.load(), generation + 1);
    EXPECT_EQ (p.snapshots.current()->model.filePath, second.getFullPathName());

    // Undo restores model fields only: path and live. The second file's audio, base name and chop
    // length stay loaded through both undos.
    const auto* audio = p.file.fileBuffer.get();
    p.undo();
    EXPECT_EQ (p.model().filePath, first.getFullPathName());
    EXPECT_FALSE (p.model().live);
    EXPECT_EQ (p.file.fileBuffer.get(), audio);
    EXPECT_EQ (p.file.fileBaseName, "second 120BPM");
    EXPECT_EQ (p.file.fileChops.length, 4000);

    p.undo();
    EXPECT_TRUE (p.model().live);
    EXPECT_TRUE (p.model().filePath.isEmpty());
    EXPECT_EQ (p.file.fileBuffer.get(), audio);
    // The published snapshot keeps the same audio, so undo does not reload from disk or release
    // the buffer.
    EXPECT_EQ (p.snapshots.current()->fileBuffer.get(), audio);
}

TEST (FileLoading, NoSnapshotPairsABufferWithAnotherFilesChops)
{
    // One-beat chops of an 8 s file reach 60000 samples; the next file holds 8000.
    TempFolder folder;
    PlimoProcessor p;
    setGrid (p, 3, 16);
    // 64000 samples, one-beat chops of 4000 at 120 BPM, so chop 15 starts at 60000. That is far
    // past the 8000 samples of the next file.
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("long 120BPM.wav"), constant (2, 64000, 0.3f), 8000.0, 16)));
    ASSERT_EQ (p.file.fileChops.starts[15], 60000);
    // A reader still playing the long file keeps its snapshot alive through the next load.
    SnapshotExchange::ScopedRead stillPlaying (p.snapshots);
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("short 120BPM.wav"), constant (2, 8000, 0.3f), 8000.0, 16)));

    int withFile = 0;
    p.snapshots.forEachRetained ([&] (const Snapshot* s)
    {
        // Checked even for snapshots without audio: their chop pointer must match the null buffer.
        EXPECT_EQ (s->fileChops.buffer, s->fileBuffer.get());
        if (s->fileBuffer == nullptr)
            return;
        ++withFile;
        const int length = s->fileBuffer->getNumSamples();
        EXPECT_EQ (s->fileChops.length, length);
        for (int k = 0; k < 16; ++k)
        {
            EXPECT_GE (s->fileChops.starts[k], 0) << k;
            EXPECT_LT (s->fileChops.starts[k], length) << "chop " << k << " of a " << length << "-sample buffer";
        }
    });
    // Exactly two snapshots carry audio, the held one and the new one. Each has chops within its
    // own buffer length.
    EXPECT_EQ (withFile, 2);
}

TEST (FileLoading, EveryFormatLoads)
{
    TempFolder folder;
    const double rate = 44100.0;
    const int n = 11025;
    juce::AudioBuffer<float> audio (2, n);
    // Two different sines, with channel 1 at half the level of channel 0. A channel swap or mix
    // would break the per-channel comparison.
    for (int i = 0; i < n; ++i)
    {
        audio.setSample (0, i, 0.5f * (float) std::sin (twoPi * 441.0 * i / rate));
        audio.setSample (1, i, 0.25f * (float) std::sin (twoPi * 882.0 * i / rate));
    }

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        const char* name;
        juce::AudioFormat* format;
        int bits;
        int quality;
        float tolerance;
    };
    // The tolerance fits the bit depth: 16-bit within 1e-4, 24-bit within 1e-6, 32-bit float
    // exact. A negative tolerance marks the lossy Ogg case, compared by RMS within 10 %. The FLAC
    // and Ogg quality values are indices passed to createWriterFor.
    const Case cases[] = {
        { "a.wav", &wav, 16, 0, 1e-4f },  { "b.wav", &wav, 24, 0, 1e-6f },  { "c.wav", &wav, 32, 0, 0.0f },
        { "d.aif", &aiff, 16, 0, 1e-4f }, { "e.aiff", &aiff, 24, 0, 1e-6f },
        { "f.flac", &flac, 16, 0, 1e-4f }, { "g.flac", &flac, 24, 5, 1e-6f },
        { "h.ogg", &ogg, 16, 8, -1.0f }, // lossy: compared by level
    };

    PlimoProcessor p;
    for (const auto& c : cases)
    {
        const auto file = writeWith (*c.format, folder.file (c.name), audio, rate, c.bits, c.quality);
        // A failed writer leaves an empty file, so this catches a format that cannot write these
        // settings before the load is blamed.
        ASSERT_GT (file.getSize(), 0) << c.name;
        ASSERT_TRUE (p.loadFile (file)) << c.name;
        ASSERT_EQ (p.file.fileBuffer->getNumSamples(), n) << c.name;
        EXPECT_EQ (p.file.fileSampleRate, rate) << c.name;
        for (int ch = 0; ch < 2; ++ch)
        {
            if (c.tolerance >= 0.0f)
            {
                float worst = 0.0f;
                for (int i = 0; i < n; ++i)
                    worst = std::max (worst, std::abs (p.file.fileBuffer->getSample (ch, i) - audio.getSample (ch, i)));
                EXPECT_LE (worst, c.tolerance) << c.name << " channel " << ch;
            }
            else
            {
                const float rms = p.file.fileBuffer->getRMSLevel (ch, 0, n);
                EXPECT_NEAR (rms, audio.getRMSLevel (ch, 0, n), 0.1f * audio.getRMSLevel (ch, 0, n)) << c.name << " channel " << ch;
            }
        }
    }
}

TEST (FileLoading, Mp3IsRegisteredAndACorruptOneFailsCleanly)
{
    juce::AudioFormatManager formats;
    // Registers the same basic formats the processor can read, and checks that mp3 is among them.
    formats.registerBasicFormats();
    auto* mp3 = formats.findFormatForFileExtension (".mp3");
    ASSERT_NE (mp3, nullptr);
    EXPECT_EQ (mp3->getFormatName(), "MP3 file");

    TempFolder folder;
    PlimoProcessor p;
    // Loads a good file first, so a refused load has real state to leave unchanged.
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("base.wav"), constant (2, 1000, 0.3f), 8000.0, 16)));

    const auto text = folder.file ("text.mp3");
    text.replaceWithText (juce::String::repeatedString ("not an mpeg stream at all. ", 200));
    const auto empty = folder.file ("empty.mp3");
    empty.create();
    // A frame header alone, with nothing behind it.
    const auto stub = folder.file ("stub.mp3");
    const unsigned char header[] = { 0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0 };
    stub.replaceWithData (header, sizeof (header));

    for (const auto& f : { text, empty, stub })
    {
        const Observed before (p);
        EXPECT_FALSE (p.loadFile (f)) << f.getFileName();
        EXPECT_TRUE (Observed (p) == before) << f.getFileName();
    }

    // Random bytes must never crash the reader; whatever it makes of them stays sane.
    juce::Random random (1234);
    juce::MemoryBlock noise (20000);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    const auto junk = folder.file ("junk.mp3");
    junk.replaceWithData (noise.getData(), noise.getSize());
    const Observed before (p);
    // The reader may accept the noise. Either outcome is allowed, but an accepted load must hold
    // only finite samples, and a refused one must change nothing.
    if (p.loadFile (junk))
    {
        EXPECT_TRUE (allFinite (*p.file.fileBuffer));
    }
    else
    {
        EXPECT_TRUE (Observed (p) == before);
    }
}

TEST (FileLoading, BadInputChangesNothing)
{
    TempFolder folder;
    PlimoProcessor p;
    const auto good = writeWav (folder.file ("good 100BPM.wav"), constant (2, 10000, 0.3f), 8000.0, 16);
    ASSERT_TRUE (p.loadFile (good));
    const auto goodBytes = bytesOf (good);
    // Offsets of the chunk ids. The patches below use the WAV field layout after an id: the data
    // size at +4, the channel count at +10, the sample rate at +12, and bits per sample at +22.
    const size_t fmt = findChunk (goodBytes, "fmt ");
    const size_t data = findChunk (goodBytes, "data");
    ASSERT_GT (fmt, 0u);
    ASSERT_GT (data, fmt);

    // Copies the good bytes, applies one change and writes the result under a new name, so each
    // case differs from a valid file in one way.
    auto patched = [&] (const char* name, std::function<void (juce::MemoryBlock&)> change)
    {
        juce::MemoryBlock bytes (goodBytes);
        change (bytes);
        const auto f = folder.file (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    };
    // Writes v little-endian over size bytes, the byte order of WAV header fields.
    auto putLE = [] (juce::MemoryBlock& b, size_t at, uint32_t v, int size)
    {
        for (int i = 0; i < size; ++i)
            b[at + (size_t) i] = (char) ((v >> (8 * i)) & 0xFF);
    };

    const auto text = folder.file ("text.wav");
    text.replaceWithText ("RIFF? no, just some words in a file named like audio.");
    const auto empty = folder.file ("empty.wav");
    empty.create();
    const auto directory = folder.file ("folder.wav");
    directory.createDirectory();
    const auto plainDirectory = folder.file ("plain");
    plainDirectory.createDirectory();

    // Every case must fail: unreadable or cut headers, no data, zero channels, zero or oversized
    // rates including 2,000,000, zero bits, a data size far past the file, 255 samples, paths that
    // are missing or are directories, an empty File, and valid WAV bytes under a .txt name.
    const juce::File cases[] = {
        text,
        empty,
        patched ("header-cut.wav", [&] (juce::MemoryBlock& b) { b.setSize (fmt + 10); }),
        patched ("data-cut.wav", [&] (juce::MemoryBlock& b) { b.setSize (data + 8 + 1000); }),
        patched ("data-gone.wav", [&] (juce::MemoryBlock& b) { b.setSize (data + 8); }),
        patched ("no-channels.wav", [&] (juce::MemoryBlock& b) { putLE (b, fmt + 10, 0, 2); }),
        patched ("zero-rate.wav", [&] (juce::MemoryBlock& b) { putLE (b, fmt + 12, 0, 4); }),
        patched ("huge-rate.wav", [&] (juce::MemoryBlock& b) { putLE (b, fmt + 12, 0xFFFFFFFFu, 4); }),
        patched ("too-fast.wav", [&] (juce::MemoryBlock& b) { putLE (b, fmt + 12, 2000000u, 4); }),
        patched ("zero-bits.wav", [&] (juce::MemoryBlock& b) { putLE (b, fmt + 22, 0, 2); }),
        patched ("huge-data.wav", [&] (juce::MemoryBlock& b) { putLE (b, data + 4, 0xFFFFFFF0u, 4); }),
        writeWav (folder.file ("tiny.wav"), constant (2, 255, 0.3f), 8000.0, 16),
        folder.file ("missing.wav"),
        directory,
        plainDirectory,
        juce::File(),
        juce::File ("./plimo-no-such-file.wav"),
        patched ("wrong-extension.txt", [] (juce::MemoryBlock&) {}),
    };

    for (const auto& f : cases)
    {
        const Observed before (p);
        EXPECT_FALSE (p.loadFile (f)) << f.getFullPathName();
        EXPECT_TRUE (Observed (p) == before) << f.getFullPathName();
    }
    // After all the failures, the first file's name and name tempo are still in place.
    EXPECT_EQ (p.file.fileBaseName, "good 100BPM");
    EXPECT_EQ (p.file.fileNameBpm, 100.0);
}

TEST (FileLoading, TruncatedCompressedFilesNeverCrash)
{
    TempFolder folder;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto audio = sines (2, 44100, 44100.0, { 330.0, 440.0 }, 0.3f);
    const auto flacFile = writeWith (flac, folder.file ("whole.flac"), audio, 44100.0, 16);
    const auto oggFile = writeWith (ogg, folder.file ("whole.ogg"), audio, 44100.0, 16, 4);

    PlimoProcessor p;
    for (const auto& source : { flacFile, oggFile })
    {
        const auto bytes = bytesOf (source);
        // Cuts after 4 and 40 bytes, a third of the file, and all but the last 7 bytes. The cuts
        // range from header fragments to nearly whole streams.
        for (size_t keep : { (size_t) 4, (size_t) 40, bytes.getSize() / 3, bytes.getSize() - 7 })
        {
            const auto cut = folder.file ("cut" + juce::String ((int) keep) + source.getFileExtension());
            cut.replaceWithData (bytes.getData(), keep);
            const Observed before (p);
            if (p.loadFile (cut))
            {
                EXPECT_TRUE (allFinite (*p.file.fileBuffer)) << cut.getFileName();
                // A partly decoded file that is accepted must still pair its chops with its own
                // buffer.
                EXPECT_EQ (p.file.fileChops.buffer, p.file.fileBuffer.get());
            }
            else
            {
                EXPECT_TRUE (Observed (p) == before) << cut.getFileName();
            }
        }
    }
}

// Each snapshot shares the audio of its file; a replaced snapshot that nothing reads is
// released at once, so loading file after file (or restoring a project that reloads
// one) never piles up old audio.
TEST (FileLoading, RepeatedLoadsAndRestoresKeepAtMostTwoBuffersAlive)
{
    TempFolder folder;
    PlimoProcessor p;
    // Weak pointers watch each loaded buffer without keeping it alive, so alive() counts only
    // buffers something else still holds.
    std::vector<std::weak_ptr<juce::AudioBuffer<float>>> loaded;
    auto alive = [&loaded]
    {
        int n = 0;
        for (const auto& w : loaded)
            n += w.expired() ? 0 : 1;
        return n;
    };

    for (int i = 0; i < 60; ++i)
    {
        const auto wav = writeWav (folder.file ("take " + juce::String (i) + ".wav"), constant (2, 16000, 0.1f + 0.01f * (float) i), 8000.0, 16);
        ASSERT_TRUE (p.loadFile (wav));
        loaded.push_back (p.file.fileBuffer);
        // An edit after each load adds undo entries. These must not keep old audio alive.
        p.applyEdit ([i] (pl::Model& m) { m.seed = i; }, true); // undo entries keep models, not audio
        ASSERT_LE (alive(), 2) << "after load " << i;
    }

    juce::MemoryBlock state;
    // A saved state that refers to the last file. Each restore reloads it, and old buffers must
    // still not pile up.
    p.getStateInformation (state);
    for (int i = 0; i < 20; ++i)
    {
        const int generation = p.snapshotGeneration.load();
        p.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (p.snapshotGeneration.load(), generation + 1) << "a restore publishes once";
        loaded.push_back (p.file.fileBuffer);
        ASSERT_LE (alive(), 2) << "after restore " << i;
    }
    // With no reader holding a snapshot, only the current one is retained.
    EXPECT_EQ (p.snapshots.retainedCount(), 1u);
}

// A float file may hold NaN, infinities and absurd values: they are tamed at load, so the
// voices' filters and the reverb never see them.
TEST (FileLoading, NonFiniteAndHugeSamplesInAFloatFileAreTamed)
{
    TempFolder folder;
    auto audio = constant (2, 24000, 0.25f);
    // NaN, both infinities, a value near the float maximum and a large negative value, all written
    // as 32-bit floats, so they reach the loader as is.
    audio.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 200, std::numeric_limits<float>::infinity());
    audio.setSample (0, 300, -std::numeric_limits<float>::infinity());
    audio.setSample (1, 400, 3.0e38f);
    audio.setSample (0, 500, -2.0e30f);
    PlimoProcessor p;
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("poisoned 120BPM.wav"), audio, 48000.0, 32)));

    const auto& loaded = *p.file.fileBuffer;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loaded.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (loaded.getSample (ch, i)) && std::abs (loaded.getSample (ch, i)) <= 1000.0f) << ch << " " << i;
    // NaN becomes 0, values past ±1000 are clamped to ±1000, and the neighbouring samples keep
    // their 0.25.
    EXPECT_EQ (loaded.getSample (0, 100), 0.0f);
    EXPECT_EQ (loaded.getSample (1, 400), 1000.0f);
    EXPECT_EQ (loaded.getSample (0, 500), -1000.0f);
    EXPECT_EQ (loaded.getSample (0, 101), 0.25f);

    // Sets the "espacio" parameter to its maximum normalized value before preparing to play, so
    // the blocks below run with it fully up.
    p.parameters.getParameter ("espacio")->setValueNotifyingHost (1.0f);
    p.prepareToPlay (48000.0, 512);
    bool finite = true;
    processBlocks (p, 100, 512, {}, nullptr);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // Twenty more blocks after the helper run. Every output block must stay finite.
    for (int b = 0; b < 20; ++b)
    {
        block.clear();
        p.processBlock (block, midi);
        finite = finite && allFinite (block);
    }
    EXPECT_TRUE (finite);
}
