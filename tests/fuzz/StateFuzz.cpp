// Fuzzing of the plug-in state restore. The first input byte picks how the state block
// is built from the rest: raw bytes, lying headers, truncated or bit-flipped saves,
// trees of other types, mutated model and parameter values, odd file paths and
// oversized or deeply nested texts. After every restore the instance must still save a
// well-formed state, hold a model within its ranges and render finite audio; anything
// else aborts, so libFuzzer (or the replay driver) reports it.
#include "StateFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
void stateFuzzShutdown();

namespace state_fuzz
{
World* world = nullptr;
} // namespace state_fuzz

using namespace state_fuzz;

namespace
{
juce::File writeWav (const juce::File& file, int samples, double rate)
{
    juce::AudioBuffer<float> audio (2, samples);
    juce::Random r (11);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            audio.setSample (ch, i, (r.nextFloat() - 0.5f) * 0.8f * (float) ((i / 500) % 2));

    file.deleteFile();
    juce::WavAudioFormat format;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    require (stream->openedOk(), "cannot write the test file");
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    require (writer != nullptr, "cannot create the test file writer");
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, samples);
    return file;
}

} // namespace

//==============================================================================
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (world != nullptr)
        return 0;

    world = new World();
    world->folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("plimo-state-fuzz-"
                                       + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    world->folder.createDirectory();
    world->wav = writeWav (world->folder.getChildFile ("Loop 96BPM.wav"), 6000, 8000.0);

    world->processor = std::make_unique<PlimoProcessor>();
    auto& p = *world->processor;
    p.prepareToPlay (8000.0, 64);
    require (p.loadFile (world->wav), "cannot load the test file");

    // The base state: every field away from its default.
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.mode = PlayMode::sequencer;
            m.division = 2;
            m.numSteps = 12;
            m.currentBank = 1;
            m.padMode = PadMode::gate;
            m.banks[1][3] = { 5, true, false, true, false, true, 4, -7.0f, 0.4f, -6.0f, 0.5f };
            m.pads[2] = { 9, false, true, false, false, false, 2, 12.0f, 0.8f, 3.0f, -0.7f };
            m.choke = true;
            m.style = 3;
            m.seed = 4711;
            m.autoKey = false;
            m.keyRoot = 2;
            m.presetName = "Base & <state>";
            m.selectedStep = 3;
            m.selectedPad = 9;
        },
        false);
    p.getStateInformation (world->baseState);
    world->baseXml =
        juce::AudioProcessor::getXmlFromBinary (world->baseState.getData(), (int) world->baseState.getSize());
    require (world->baseXml != nullptr, "base state does not parse");

    // Without the path, restoring the base does not reload the file every time; the
    // audio stays loaded anyway (a restore never unloads it), and the path mode brings
    // the reload back.
    modelElement (*world->baseXml)->setAttribute ("file", juce::String());
    world->baseState = blockFromXml (*world->baseXml);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (world == nullptr)
        LLVMFuzzerInitialize (nullptr, nullptr);

    auto& p = *world->processor;

    // Every input starts from the same instance state.
    p.setStateInformation (world->baseState.getData(), (int) world->baseState.getSize());

    Input in { data, size };
    const auto block = buildBlock (in);
    p.setStateInformation (block.getData(), (int) block.getSize());

    checkModel (p);
    checkSavedState (p);

    // Render the restored pattern and pads from the loaded file.
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.live = false;
            m.mode = PlayMode::sequencer;
        },
        false);
    processAndCheck (p, false);
    p.applyEdit ([] (pl::Model& m) { m.mode = PlayMode::pads; }, false);
    processAndCheck (p, true);
    return 0;
}

void stateFuzzShutdown()
{
    if (world == nullptr)
        return;
    world->processor.reset();
    world->folder.deleteRecursively();
    delete world;
    world = nullptr;
}
