// Capture of mono or missing input, and a captured loop after a new preparation.
#include "ProcessBlockTestSupport.h"

using namespace testing_support::process_block;

// Runs the same scenario twice, with a mono input bus and with the input bus disabled; the output
// bus is stereo both times, and each pass builds its own processor and play head.
TEST (ProcessBlock, MonoInputFillsBothChannelsAndNoInputCapturesNothing)
{
    using Set = juce::AudioChannelSet;
    for (bool mono : { true, false })
    {
        PlimoProcessor p;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (mono ? Set::mono() : Set::disabled());
        layout.outputBuses.add (Set::stereo());
        // The processor must accept both layouts; the channel count then shows which one is in
        // force.
        ASSERT_TRUE (p.setBusesLayout (layout));
        ASSERT_EQ (p.getTotalNumInputChannels(), mono ? 1 : 0);

        FakePlayHead head;
        p.setPlayHead (&head);
        p.prepareToPlay (rate48k, 512);
        // Answered after every block, so each completed loop gets its analysis at once.
        ScriptedAnalysis analysis (p); // as in HostRig
        configure (p, PlayMode::pads, 4, 1);
        setParam (p, "mix", 0.0f);

        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        bool rightFollowsLeft = true, silent = true;
        // Blocks of 480 up to 48480: the last block starts at 48000, the second boundary of a
        // 1-beat loop at 120 BPM, so two loops complete and generation reaches 2.
        for (int64_t pos = 0; pos < 24000 * 2 + 480; pos += 480)
        {
            head.set (120.0, true, (double) pos / samplesPerBeat120);
            for (int i = 0; i < 480; ++i)
            {
                // The left channel carries code() of each host position, the values the capture
                // checks compare against.
                buffer.setSample (0, i, code (pos + i));
                buffer.setSample (1, i, 0.9f); // whatever a host leaves in an unused channel
            }
            // Only the last block carries the note-on; in the pass without input it must start no
            // voice.
            if (pos == 24000 * 2)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
            p.processBlock (buffer, midi);
            analysis.answer();
            for (int i = 0; i < 480; ++i)
            {
                // Both flags accumulate over every block, so one differing sample anywhere fails
                // them.
                rightFollowsLeft = rightFollowsLeft && buffer.getSample (1, i) == buffer.getSample (0, i);
                silent = silent && buffer.getSample (0, i) == 0.0f && buffer.getSample (1, i) == 0.0f;
            }
        }

        if (mono)
        {
            EXPECT_TRUE (rightFollowsLeft);
            EXPECT_EQ (p.capture.captureGeneration, 2);
            // Loop 1 is the one just finished, loop 0 the one that plays.
            ASSERT_EQ (p.capture.pending.generation, 2);
            ASSERT_EQ (p.capture.source.generation, 1);
            EXPECT_TRUE (p.loopCaptured.load());
            // The pending loop began at host sample 24000, the playing one at 0; both channels
            // must match the left input, so the 0.9 left in channel 1 never reaches a capture.
            const std::pair<int, int> loops[] = { { p.capture.pending.bufferIndex, 24000 },
                                                  { p.capture.source.bufferIndex, 0 } };
            for (auto [index, loopStart] : loops)
            {
                const auto& finished = p.capture.captureBuffers[index];
                int mismatches = 0;
                for (int o = 0; o < 24000; ++o)
                    if (finished.getSample (0, o) != code (loopStart + o)
                        || finished.getSample (1, o) != code (loopStart + o))
                        ++mismatches;
                EXPECT_EQ (mismatches, 0) << "loop from " << loopStart;
            }
        }
        else
        {
            // The host filled the buffer with code and 0.9, yet every output sample is zero.
            EXPECT_TRUE (silent);
            EXPECT_EQ (p.capture.captureWritten, 0);
            EXPECT_EQ (p.capture.captureGeneration, 0);
            EXPECT_FALSE (p.loopCaptured.load());
            EXPECT_EQ (p.capture.liveChops.buffer, nullptr);
            for (auto& v : p.padVoices.voices)
                EXPECT_FALSE (v.active); // live mode without input has no source
        }
    }
}

TEST (ProcessBlock, PrepareClearsTheCapturedLoop)
{
    HostRig rig;
    auto& p = rig.p;
    configure (p, PlayMode::pads, 4, 1);
    // At 24000 loop 1 completes; at 48000 it takes over and loop 2 completes and waits as pending.
    rig.runTo (48000 + 4800);
    ASSERT_TRUE (p.loopCaptured.load());
    ASSERT_GE (p.capture.pending.bufferIndex, 0);
    // Saved to show that preparing leaves the beat clock where it was.
    const double clock = p.beatClock;

    // Same rate and block size as before, so only the clearing is under test.
    rig.prepare (rate48k, 512);
    EXPECT_FALSE (p.loopCaptured.load());
    EXPECT_EQ (p.capture.captureWriteIndex, 0);
    EXPECT_EQ (p.capture.captureWritten, 0);
    EXPECT_EQ (p.capture.capturedLength(), 0);
    EXPECT_EQ (p.capture.source.bufferIndex, -1);
    EXPECT_EQ (p.capture.pending.bufferIndex, -1); // the loop waiting to play is gone too
    EXPECT_EQ (p.capture.capturedLoop.bufferIndex.load(), -1);
    EXPECT_EQ (p.capture.captureLastLoop, LoopCapture::noLoop);
    for (const auto& b : p.capture.captureBuffers)
        EXPECT_EQ (b.getMagnitude (0, 24000), 0.0f);
    // Kept across preparation.
    EXPECT_EQ (p.capture.captureGeneration, 2);
    EXPECT_DOUBLE_EQ (p.capture.captureLoopBeats, 1.0);
    EXPECT_DOUBLE_EQ (p.beatClock, clock);

    // Without a captured loop the pads have no source.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    // A note-on at beat 1.5 into a silent buffer, with the host playing.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    rig.head.set (120.0, true, 1.5);
    p.processBlock (buffer, midi);
    for (auto& v : p.padVoices.voices)
        EXPECT_FALSE (v.active);
}

TEST (ProcessBlock, ACapturedLoopIsNoSourceOnceTheInputIsGone)
{
    HostRig rig;
    auto& p = rig.p;
    configure (p, PlayMode::pads, 4, 1);
    // Past 48000, so loop 1 is already playing when the input goes away.
    rig.runTo (48000 + 480);
    ASSERT_TRUE (p.loopCaptured.load());

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (p.setBusesLayout (layout));
    ASSERT_EQ (p.getTotalNumInputChannels(), 0);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // Both an audition request and a note-on arrive once no input is left.
    p.padAuditionRequest.store (1);
    rig.head.set (120.0, true, 1.5);
    p.processBlock (buffer, midi);
    // The captured flag stays set, yet nothing plays from that loop.
    EXPECT_TRUE (p.loopCaptured.load());
    EXPECT_EQ (p.padAuditionRequest.load(), -1); // dropped
    for (auto& v : p.padVoices.voices)
        EXPECT_FALSE (v.active);
}
