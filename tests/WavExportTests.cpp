// The rendered WAV export.
#include "ExportTestSupport.h"

#include <sys/resource.h>

using namespace testing_support::exports;

TEST (Export, WavWithoutSourceIsAnEmptyFile)
{
    PlimoProcessor p;
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.exportWav().getFullPathName(), juce::String()); // live, nothing captured yet

    p.applyEdit ([] (pl::Model& m) { m.live = false; }, false);
    EXPECT_EQ (p.exportWav().getFullPathName(), juce::String()); // file source, no file
}

TEST (Export, WavHoldsTwoLoopsInTheOutputFormat)
{
    PlimoProcessor p;
    captureOneLoop (p);
    p.applyEdit ([] (pl::Model& m) { m.presetName = "WavFormat"; }, false);

    const auto file = p.exportWav();
    EXPECT_EQ (file.getFileName(), "PLIMO_WavFormat_120BPM.wav");
    auto reader = readWav (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 192000);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
}

TEST (Export, WavAppliesTheOutputGainButNotTheMix)
{
    PlimoProcessor p;
    captureOneLoop (p);
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.presetName = "WavGain";
            m.banks[(size_t) m.currentBank] = pl::makeDefaultBank();
        },
        false);

    auto read = [] (const juce::File& f)
    {
        auto reader = readWav (f);
        juce::AudioBuffer<float> audio (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
        if (reader != nullptr)
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    };

    const auto loud = read (p.exportWav());
    setParameter (p, "salida", -12.0f);
    setParameter (p, "mix", 0.0f);
    const auto quiet = read (p.exportWav());

    ASSERT_EQ (loud.getNumSamples(), 192000);
    ASSERT_EQ (quiet.getNumSamples(), 192000);
    EXPECT_GT (loud.getMagnitude (0, 0, loud.getNumSamples()), 0.05f);

    const float gain = juce::Decibels::decibelsToGain (-12.0f);
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loud.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (quiet.getSample (ch, i) - gain * loud.getSample (ch, i)));
    EXPECT_LT (worst, 1.0e-5f);
}

// The export runs playback's own chain: two loops rendered through the processor from
// the start of the song sound exactly like the exported file (to its 24-bit precision),
// once the 30 ms ramps of playback's first block have settled.
TEST (Export, WavEqualsPlaybackOfTheSameLoops)
{
    testing_support::TempFolder folder;
    juce::AudioBuffer<float> audio (2, 96000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const float burst = (i % 6000) < 2500 ? 1.0f : 0.2f;
        audio.setSample (0, i, 0.6f * burst * std::sin ((float) i * 0.031f));
        audio.setSample (1, i, 0.5f * burst * std::sin ((float) i * 0.047f + 1.0f));
    }
    const auto source = testing_support::writeWav (folder.file ("render 120BPM.wav"), audio, 48000.0);

    auto setUp = [&source] (PlimoProcessor& p)
    {
        ASSERT_TRUE (p.loadFile (source));
        p.loadPreset (4); // "Trap Rolls": ratchets, reverse, gates, pitch
        p.applyEdit ([] (pl::Model& m) { m.live = false; }, false);
        setParameter (p, "espacio", 0.4f);
        setParameter (p, "salida", -3.0f);
        setParameter (p, "swing", 0.3f);
        setParameter (p, "human", 0.5f);
        p.prepareToPlay (48000.0, 512);
    };

    PlimoProcessor exporter;
    setUp (exporter);
    auto reader = readWav (exporter.exportWav());
    ASSERT_NE (reader, nullptr);
    const int total = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> exported (2, total);
    reader->read (&exported, 0, total, 0, true, true);

    PlimoProcessor player;
    setUp (player);
    testing_support::FakePlayHead head;
    player.setPlayHead (&head);
    const double samplesPerBeat = 48000.0 * 60.0 / 120.0;
    juce::AudioBuffer<float> played (2, total), block (2, 512);
    juce::MidiBuffer midi;
    for (int offset = 0; offset < total; offset += 512)
    {
        const int n = std::min (512, total - offset);
        block.setSize (2, n, false, false, true);
        block.clear();
        head.set (120.0, true, offset / samplesPerBeat);
        player.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            played.copyFrom (ch, offset, block, ch, 0, n);
    }
    player.setPlayHead (nullptr);

    ASSERT_GT (exported.getMagnitude (0, total), 0.05f);
    const int settled = (int) (0.03 * 48000.0);
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = settled; i < total; ++i)
            worst = std::max (worst, std::abs (exported.getSample (ch, i) - played.getSample (ch, i)));
    EXPECT_LE (worst, 1.0f / (float) (1 << 22));
}

namespace
{
// One second of stereo noise bursts at 48 kHz, as a file source.
juce::File writeBursts (const testing_support::TempFolder& folder)
{
    juce::AudioBuffer<float> audio (2, 48000);
    juce::Random random (3);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const float envelope = std::exp (-(float) (i % 6000) / 900.0f);
        audio.setSample (0, i, 0.7f * envelope * (random.nextFloat() * 2.0f - 1.0f));
        audio.setSample (1, i, 0.7f * envelope * (random.nextFloat() * 2.0f - 1.0f));
    }
    return testing_support::writeWav (folder.file ("bursts.wav"), audio, 48000.0);
}

// The export as it was first written: both loops rendered into one buffer of the whole
// length, in slices of 512 samples, then handed to the writer in one call.
juce::MemoryBlock oneBufferExport (PlimoProcessor& p)
{
    const auto m = p.modelCopy();
    ChopView source = p.file.fileChops;
    source.buffer = p.file.fileBuffer.get();
    const double rate = p.sampleRate.load();
    const double samplesPerBeat = rate * 60.0 / (double) p.hostBpm.load();
    const auto settings = p.makeRenderSettings (m);
    const int total = (int) std::ceil (settings.numSteps * settings.stepBeats * samplesPerBeat * 2.0);

    juce::AudioBuffer<float> out (2, total);
    out.clear();
    RenderChain chain;
    chain.prepare (rate, 512);
    const float gainDb = p.parameters.getRawParameterValue ("salida")->load();
    const float espacio = p.parameters.getRawParameterValue ("espacio")->load();
    chain.settle (1.0f, gainDb);
    for (int offset = 0; offset < total; offset += 512)
    {
        const int c = std::min (512, total - offset);
        chain.renderSequence (source, settings, offset / samplesPerBeat, samplesPerBeat, c, m.seed);
        chain.applyReverb (espacio, c);
        chain.mixInto (out.getWritePointer (0, offset), out.getWritePointer (1, offset), true, c, 1.0f, gainDb);
    }

    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, 2, 24, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (out, 0, total);
    writer.reset(); // the final header
    return bytes;
}

juce::AudioBuffer<float> readAll (const juce::File& file)
{
    auto reader = readWav (file);
    juce::AudioBuffer<float> audio (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
    if (reader != nullptr)
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

float peakAround (const juce::AudioBuffer<float>& audio, int at, int reach)
{
    return std::max (audio.getMagnitude (0, at - reach, 2 * reach), audio.getMagnitude (1, at - reach, 2 * reach));
}
} // namespace

// The export goes to the writer a piece at a time, and the file is byte for byte the one
// a render of the whole length in one buffer gives: here 16 steps of a beat at 117 BPM,
// 787693 samples (not a whole number of slices) in some fifty pieces, with only the first
// step sounding, gated to half its length, so that the first piece ends inside the pure
// reverb tail.
TEST (Export, WavWrittenPieceByPieceIsTheOneBufferRender)
{
    testing_support::TempFolder folder;
    PlimoProcessor p;
    p.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (p.loadFile (writeBursts (folder)));
    p.hostBpm.store (117.0f);
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.live = false;
            m.division = 3; // a beat per step: 24615.4 samples
            m.numSteps = 16;
            m.presetName = "Pieces";
            auto& bank = m.playingBank();
            bank = pl::makeDefaultBank();
            for (auto& step : bank)
                step.mute = true;
            bank[0].mute = false;
            bank[0].gate = true; // silent from 12308 on
        },
        false);
    setParameter (p, "salida", -2.0f);
    setParameter (p, "human", 0.4f);

    setParameter (p, "espacio", 0.0f);
    const auto dry = readAll (p.exportWav());
    setParameter (p, "espacio", 0.9f);
    const auto file = p.exportWav();
    const auto wet = readAll (file);

    ASSERT_EQ (wet.getNumSamples(), 787693);
    // The first piece ends at 16384, in the tail: nothing dry sounds there, the reverb does.
    EXPECT_GT (dry.getMagnitude (0, 0, 12000), 0.05f);
    EXPECT_EQ (peakAround (dry, 16384, 256), 0.0f);
    EXPECT_GT (peakAround (wet, 16384, 256), 1.0e-3f);

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    const auto expected = oneBufferExport (p);
    ASSERT_EQ (written.getSize(), expected.getSize());
    EXPECT_TRUE (written == expected);
}

// A long export holds pieces, never a buffer of its whole length: 16 steps of a bar at
// 60 BPM are two loops of 128 s, 6144000 samples (49 MB as floats), while the process's
// peak memory may grow by a fraction of that only.
TEST (Export, WavOfTwoLongLoopsNeedsNoBufferOfItsLength)
{
    testing_support::TempFolder folder;
    PlimoProcessor p;
    p.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (p.loadFile (writeBursts (folder)));
    p.hostBpm.store (60.0f);
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.live = false;
            m.division = 5; // four beats per step
            m.numSteps = 16;
            m.presetName = "Long";
        },
        false);
    setParameter (p, "espacio", 0.5f);

    auto peakKb = []
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (long) usage.ru_maxrss;
    };
    const long before = peakKb();
    const auto file = p.exportWav();
    const long grown = peakKb() - before;

    EXPECT_EQ (readAll (file).getNumSamples(), 6144000);
    EXPECT_LT (grown, 16 * 1024) << grown << " kB";
    file.deleteFile();
}
