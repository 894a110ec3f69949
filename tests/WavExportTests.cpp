// The rendered WAV export.
#include "ExportTestSupport.h"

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
