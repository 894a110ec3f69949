// Step mode playing a source.
#include "ProcessBlockTestSupport.h"

using namespace testing_support::process_block;

// Each of the three cases builds a fresh rig, temp folder and pattern, so nothing carries over
// between cases.
TEST (ProcessBlock, StepModeRendersTheSourceWithTheSnapshotsSettings)
{
    // The output of each block must be exactly what the step renderer makes of the block's
    // source, settings and position, and the published step the renderer's.
    enum Source
    {
        liveLoop,
        loadedFile
    };
    struct Case
    {
        const char* name;
        Source source;
        bool playing;
    };
    const Case cases[] = {
        { "captured loop, host playing", liveLoop, true },
        { "captured loop, transport stopped", liveLoop, false },
        { "loaded file, host playing", loadedFile, true },
    };
    for (const auto& c : cases)
    {
        testing_support::TempFolder folder;
        HostRig rig;
        auto& p = rig.p;
        configure (p, PlayMode::sequencer, 8, 1);
        // With espacio at 0, mix at 1 and salida at 0, the output should be the dry step render
        // alone, which is what makes the sample-exact comparison below possible.
        setParam (p, "espacio", 0.0f);
        setParam (p, "mix", 1.0f);
        setParam (p, "salida", 0.0f);
        setParam (p, "swing", 0.2f);
        // Steps 1 to 7 each get a different effect, so eight steps at 1/16 exercise reverse,
        // stutter, pitch, filter, pan, tapeStop and chop within one two-beat loop.
        p.applyEdit (
            [] (pl::Model& m)
            {
                auto& bank = m.banks[(size_t) m.currentBank];
                bank[1].reverse = true;
                bank[2].stutter = 3;
                bank[3].pitch = 5.0f;
                bank[4].filter = 0.4f;
                bank[5].pan = -0.6f;
                bank[6].tapeStop = true;
                bank[7].chop = 2;
            },
            false);

        if (c.source == liveLoop)
        {
            ASSERT_TRUE (rig.runUntilCaptured (100000)) << c.name;
            // Freezing once the first loop plays keeps later passes out, so the source stays the
            // same loop for all 40 checked blocks.
            p.applyEdit ([] (pl::Model& m) { m.freeze = true; }, false);
        }
        else
        {
            // 88200 samples at 44.1 kHz is two seconds, which is four beats at 120 BPM; the two
            // channels use different sine rates so that a swapped channel would show.
            juce::AudioBuffer<float> audio (2, 88200);
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                audio.setSample (0, i, 0.4f * std::sin (0.013f * (float) i));
                audio.setSample (1, i, 0.3f * std::sin (0.021f * (float) i));
            }
            const auto file = testing_support::writeWav (folder.file ("loop 120BPM.wav"), audio, 44100.0);
            ASSERT_TRUE (p.loadFile (file)) << c.name;
            ASSERT_FALSE (p.model().live);
        }
        rig.playing = c.playing;
        // 4800 samples is more than the 1440-sample ramps, so the gains have reached their targets
        // before any block is compared.
        rig.run (4800); // past the ramps

        int mismatches = 0, steps = 0, lastStep = -2;
        double level = 0.0;
        for (int block = 0; block < 40; ++block)
        {
            // The snapshot, a copy of the voice and the start beat are all taken before the block
            // runs, so the reference render starts from the same state the processor started from.
            const Snapshot* snap = p.snapshots.current();
            SequencerVoice reference = p.chain.sequencerVoice;
            // While playing, this is the host position in beats, as HostRig hands it to the play
            // head; while stopped, it is the processor's free-running beatClock.
            const double startBeat = c.playing ? (double) rig.position / samplesPerBeat120 : p.beatClock;
            rig.block (480);

            // liveChops is read after the block, and fileChops comes from the snapshot the block
            // used.
            const ChopView& source = c.source == liveLoop ? p.capture.liveChops : snap->fileChops;
            std::vector<float> l (480), r (480);
            renderSequence (reference, source, p.makeRenderSettings (snap->model), startBeat, samplesPerBeat120,
                            l.data(), r.data(), 480, snap->model.seed);
            for (int i = 0; i < 480; ++i)
            {
                // Exact float equality: the processor's output must be bit-identical to
                // renderSequence, not just close to it.
                if (rig.out.getSample (0, i) != l[(size_t) i] || rig.out.getSample (1, i) != r[(size_t) i])
                    if (++mismatches <= 3)
                        ADD_FAILURE() << c.name << ": block " << block << " sample " << i << ": "
                                      << rig.out.getSample (0, i) << " vs " << l[(size_t) i];
                level = std::max (level, (double) std::abs (l[(size_t) i]));
            }
            EXPECT_EQ (p.currentStep.load(), reference.currentStep) << c.name;
            // lastStep starts at -2 so that the first block's step counts as a change, even when
            // it is -1.
            if (reference.currentStep != lastStep)
                ++steps, lastStep = reference.currentStep;
        }
        EXPECT_EQ (mismatches, 0) << c.name;
        EXPECT_GT (level, 0.01) << c.name; // the renderer really played something
        EXPECT_GE (steps, 3) << c.name;    // and moved through the steps
    }
}
