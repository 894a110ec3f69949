// Host blocks before preparation, of any size, and at a changed sample rate.
#include "ProcessBlockTestSupport.h"

using namespace testing_support::process_block;

// When the block is larger than the prepared size, or nothing was prepared, the audio must pass
// unchanged and the MIDI must be dropped. Tempo, transport, beat clock, step and capture must also
// keep their initial values.
TEST (ProcessBlock, UnpreparedOrOversizedBlocksLeaveAsTheyCame)
{
    struct Case
    {
        const char* name;
        bool prepare;
        int blockSize;
        bool monoInput; // the unused second channel is still cleared
    };
    const Case cases[] = {
        { "block above the prepared size", true, 513, false },
        { "never prepared", false, 256, false },
        { "mono input, block above the prepared size", true, 4096, true },
    };
    for (const auto& c : cases)
    {
        PlimoProcessor p;
        // This builds a mono-in, stereo-out layout. The buffer still has two channels, and the
        // engine must zero the second.
        if (c.monoInput)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            ASSERT_TRUE (p.setBusesLayout (layout));
        }
        FakePlayHead head;
        // The play head reports 90 BPM, playing, at beat 7, yet the checks below expect 120,
        // stopped and beat 0, so the head is never read.
        head.set (90.0, true, 7.0);
        p.setPlayHead (&head);
        if (c.prepare)
            p.prepareToPlay (rate48k, 512);

        juce::AudioBuffer<float> buffer (2, c.blockSize);
        for (int i = 0; i < c.blockSize; ++i)
            buffer.setSample (0, i, code (i)), buffer.setSample (1, i, -code (i));
        const juce::AudioBuffer<float> input (buffer);
        juce::MidiBuffer midi;
        // A note is sent so the check on the MIDI buffer shows it was cleared, not merely left
        // empty.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
        p.processBlock (buffer, midi);

        EXPECT_TRUE (midi.isEmpty()) << c.name;
        bool same = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.blockSize; ++i)
                same = same && buffer.getSample (ch, i) == (c.monoInput && ch == 1 ? 0.0f : input.getSample (ch, i));
        EXPECT_TRUE (same) << c.name;
        EXPECT_EQ (p.hostBpm.load(), 120.0f) << c.name;
        EXPECT_FALSE (p.hostPlaying.load()) << c.name;
        EXPECT_EQ (p.beatClock, 0.0) << c.name;
        EXPECT_EQ (p.currentStep.load(), -1) << c.name;
        EXPECT_EQ (p.capture.captureWritten, 0) << c.name;
    }
}

TEST (ProcessBlock, BlockSizesFromOneTo4096)
{
    PlimoProcessor p;
    p.prepareToPlay (rate48k, 4096);
    ScriptedAnalysis analysis (p);       // as in HostRig
    configure (p, PlayMode::pads, 4, 1); // free clock at 120 BPM: a loop every 24000 samples
    juce::Random random (1234);
    juce::AudioBuffer<float> buffer (2, 4096);
    int64_t total = 0;
    int blocks = 0;
    bool finite = true;
    // Play at least five loops, and stop only when the position lies between 6000 and 18000
    // samples into a loop, away from any boundary.
    while (total < 24000 * 5 || (total % 24000) < 6000 || (total % 24000) > 18000)
    {
        // Every seventh block is a single sample. Other multiples of 11 are the full 4096, and the
        // rest are random sizes from 1 to 4096.
        const int n = blocks % 7 == 0 ? 1 : (blocks % 11 == 0 ? 4096 : 1 + random.nextInt (4096));
        // The buffer is resized without keeping content and reuses the 4096-sample allocation,
        // because avoidReallocating is true.
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const float x = 0.5f * std::sin (0.01f * (float) (total + i));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);
        }
        juce::MidiBuffer midi;
        if (blocks % 5 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + blocks % 4, (juce::uint8) 90), n / 2);
        p.processBlock (buffer, midi);
        analysis.answer();
        finite = finite && testing_support::allFinite (buffer);
        total += n;
        ++blocks;
    }
    EXPECT_TRUE (finite);
    EXPECT_NEAR (p.beatClock, (double) total / samplesPerBeat120, 1e-6);
    // There is one capture generation per 24000 samples. A total of 130000, for example, expects
    // 5.
    EXPECT_EQ (p.capture.captureGeneration, (int) (total / 24000));
    EXPECT_EQ (p.capture.capturedLength(), 24000);
}

TEST (ProcessBlock, SampleRateChangeBetweenPreparations)
{
    struct Stage
    {
        double sampleRate;
        int blockSize;
    };
    const Stage stages[] = { { 48000.0, 512 }, { 96000.0, 1024 }, { 44100.0, 256 } };
    HostRig rig;
    configure (rig.p, PlayMode::pads, 4, 1);
    auto& p = rig.p;
    int generation = 0;
    for (const auto& s : stages)
    {
        // Each preparation drops the captured loop and sizes capture for 34 seconds at the new
        // rate, with each buffer 4 samples longer than that capacity.
        rig.prepare (s.sampleRate, s.blockSize);
        EXPECT_FALSE (p.loopCaptured.load());
        EXPECT_EQ (p.capture.captureCapacity, (int) (s.sampleRate * 34.0));
        for (const auto& b : p.capture.captureBuffers)
            EXPECT_EQ (b.getNumSamples(), (int) (s.sampleRate * 34.0) + 4);
        EXPECT_EQ ((int) p.chain.wetLeft.size(), s.blockSize);

        // The first loop at the new rate plays from the second boundary.
        rig.position = 0;
        // At 120 BPM a beat is 24000 samples at 48 kHz, 48000 at 96 kHz and 22050 at 44.1 kHz.
        const double spb = s.sampleRate / 2.0; // 120 BPM
        // Running just past two beats completes two captures per stage, and the loop that plays is
        // the earlier of the two.
        rig.runTo ((int64_t) std::ceil (2.0 * spb) + 16, s.blockSize);
        generation += 2;
        EXPECT_EQ (p.capture.captureGeneration, generation) << s.sampleRate;
        EXPECT_EQ (p.capture.source.generation, generation - 1) << s.sampleRate;
        EXPECT_TRUE (p.loopCaptured.load()) << s.sampleRate;
        EXPECT_DOUBLE_EQ (p.capture.capturedSamplesPerBeat(), spb) << s.sampleRate;
        EXPECT_DOUBLE_EQ (p.capture.capturedStepSamples(), spb / 4.0) << s.sampleRate;
        EXPECT_NEAR (p.capture.capturedLength(), spb, 1.0) << s.sampleRate;
        EXPECT_EQ (p.capture.liveChops.sampleRate, s.sampleRate);
        EXPECT_TRUE (testing_support::allFinite (rig.out));
    }
}
