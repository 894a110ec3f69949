// Fuzzing of the plug-in state restore. The first input byte picks how the state block
// is built from the rest: raw bytes, lying headers, truncated or bit-flipped saves,
// trees of other types, mutated model and parameter values, odd file paths and
// oversized or deeply nested texts. After every restore the instance must still save a
// well-formed state, hold a model within its ranges and render finite audio; anything
// else aborts, so libFuzzer (or the replay driver) reports it.
#include "PlimoProcessor.h"
#include "StepCodec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
void stateFuzzShutdown();

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzz: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

void require (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

const char* const modelKeys[24] = { "mode", "div", "steps", "v0", "v1", "v2", "v3", "cur",
                                    "pads", "pmode", "vel", "choke", "style", "seed", "kauto", "kroot",
                                    "kmin", "tune", "live", "freeze", "file", "preset", "sel", "selp" };

const char* const parameterIds[9] = { "fade", "swing", "human", "density", "mix", "afinar", "espacio", "salida", "bypass" };

// Reads the fuzz input as a stream of small choices; past its end it gives zeros.
struct Input
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    uint8_t byte() noexcept { return pos < size ? data[pos++] : 0; }
    int below (int n) noexcept { return n <= 1 ? 0 : (int) (((unsigned) byte() << 8 | byte()) % (unsigned) n); }
    bool empty() const noexcept { return pos >= size; }

    // Printable text, XML's special characters and separators included.
    juce::String text (int maxLength)
    {
        static const char alphabet[] = "0123456789abcdefxyzABC-+.,;:eE &<>\"'/\\#~nanif_";
        juce::String s;
        for (int n = below (maxLength + 1); n > 0 && ! empty(); --n)
            s += juce::String::charToString ((juce::juce_wchar) alphabet[byte() % (sizeof (alphabet) - 1)]);
        return s;
    }
};

struct World
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder;
    juce::File wav;
    std::unique_ptr<PlimoProcessor> processor;
    juce::MemoryBlock baseState;
    std::unique_ptr<juce::XmlElement> baseXml;
};

World* world = nullptr;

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

juce::MemoryBlock blockFromText (const juce::MemoryBlock& text, int declaredLength)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (declaredLength);
    out.write (text.getData(), text.getSize());
    out.writeByte (0);
    out.flush();
    return block;
}

juce::MemoryBlock blockFromText (const std::string& text)
{
    return blockFromText (juce::MemoryBlock (text.data(), text.size()), (int) text.size());
}

juce::MemoryBlock blockFromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::XmlElement* modelElement (juce::XmlElement& root) { return root.getChildByName ("PLIMO"); }

// Values that stress the readers: out of range, overflowing, non-numeric, non-finite,
// and bank texts that are long, short or full of non-numbers.
juce::String hostileValue (Input& in)
{
    static const char* const fixed[] = { "0", "1", "-1", "16", "17", "2147483647", "-2147483648", "2147483648",
                                         "99999999999999999999", "-99999999999", "abc", "", " 7x", "nan", "inf",
                                         "-inf", "1e39", "-1e39", "1e-45", "0x10", "true", "YES", "no",
                                         "\xc3\x91", "  ", ";", ",", ";;;;;;;;;;;;;;;;;;;;;;;;", ",,,,,,,,,,,," };
    const int kind = in.below (8);
    switch (kind)
    {
        case 0:
        case 1:
            return juce::String::fromUTF8 (fixed[in.below ((int) std::size (fixed))]);
        case 2:
            return in.text (64);
        case 3:
        {
            // A bank text with hostile float fields.
            juce::String bank;
            const char* floats[] = { "nan", "inf", "-inf", "1e39", "-3.4e38", "0", "1e-40", "7" };
            for (int s = 0, n = 1 + in.below (24); s < n; ++s)
            {
                bank << (s > 0 ? ";" : "") << in.below (40) - 20 << ",1,0,1,0,1," << in.below (20) - 5;
                for (int f = 0; f < 4; ++f)
                    bank << "," << floats[in.below ((int) std::size (floats))];
            }
            return bank;
        }
        case 4:
        {
            // An overlong bank text.
            const auto step = stepToText (pl::Step {});
            return juce::String::repeatedString (step + ";", 16 + in.below (4000));
        }
        case 5:
            return juce::String (in.below (1 << 16) - (1 << 15)) + in.text (4);
        case 6:
        {
            // Steps with too few or too many fields.
            juce::String bank;
            for (int s = 0, n = in.below (20); s < n; ++s)
            {
                bank << (s > 0 ? ";" : "");
                for (int f = 0, fields = in.below (14); f < fields; ++f)
                    bank << (f > 0 ? "," : "") << in.text (6);
            }
            return bank;
        }
        default:
            return juce::String::repeatedString (in.text (8), in.below (5000));
    }
}

juce::String hostilePath (Input& in)
{
    switch (in.below (12))
    {
        case 0: return world->wav.getFullPathName();
        case 1: return "loop.wav";
        case 2: return "./loop.wav";
        case 3: return "C:\\Users\\someone\\loop.wav";
        case 4: return "\\\\server\\share\\loop.wav";
        case 5: return "~/loop.wav";
        case 6: return "~nobody/loop.wav";
        case 7: return "/" + juce::String::repeatedString ("d/", 3000) + "x.wav";
        case 8: return world->folder.getFullPathName(); // a folder, not a file
        case 9: return world->folder.getChildFile ("missing.wav").getFullPathName();
        case 10: return "/dev/null";
        default: return in.text (80);
    }
}

juce::MemoryBlock buildBlock (Input& in)
{
    const int mode = in.byte() % 10;
    const auto& base = world->baseState;

    switch (mode)
    {
        case 0: // raw bytes
            return juce::MemoryBlock (in.data + in.pos, in.size - in.pos);

        case 1: // a header whose length may lie, then raw text
        {
            const int declared = (int) ((uint32_t) in.byte() | (uint32_t) in.byte() << 8 | (uint32_t) in.byte() << 16
                                        | (uint32_t) in.byte() << 24);
            return blockFromText (juce::MemoryBlock (in.data + in.pos, in.size - in.pos), declared);
        }

        case 2: // a save cut short, or with a lying length
        {
            juce::MemoryBlock block (base.getData(), (size_t) in.below ((int) base.getSize() + 1));
            if (block.getSize() >= 8 && in.byte() % 2 == 0)
            {
                const auto length = (uint32_t) in.below (1 << 16) << in.below (16);
                std::memcpy (static_cast<char*> (block.getData()) + 4, &length, 4);
            }
            return block;
        }

        case 3: // a save with flipped bytes
        {
            juce::MemoryBlock block (base);
            for (int flips = 1 + in.below (16); flips > 0 && ! in.empty(); --flips)
                block[(size_t) in.below ((int) block.getSize())] ^= (char) (1 + in.byte() % 255);
            return block;
        }

        case 4: // valid XML of other shapes
        {
            juce::XmlElement root (*world->baseXml);
            static const char* const names[] = { "PLIMOSTATE", "PLIMOPARAMS", "PLIMO", "PARAM", "plimostate", "X" };
            juce::XmlElement other (names[in.below ((int) std::size (names))]);
            for (int c = 0, n = in.below (5); c < n; ++c)
            {
                const int which = in.below (4);
                if (which < 2 && root.getChildElement (which) != nullptr)
                    other.addChildElement (new juce::XmlElement (*root.getChildElement (which)));
                else
                    other.createNewChildElement (names[in.below ((int) std::size (names))])
                        ->setAttribute (modelKeys[in.below (24)], hostileValue (in));
            }
            return blockFromXml (other);
        }

        case 5: // hostile model values
        {
            juce::XmlElement root (*world->baseXml);
            auto* model = modelElement (root);
            for (int k = 0, n = 1 + in.below (8); k < n && ! in.empty(); ++k)
                model->setAttribute (modelKeys[in.below (24)], hostileValue (in));
            return blockFromXml (root);
        }

        case 6: // missing children and attributes
        {
            juce::XmlElement root (*world->baseXml);
            const int what = in.byte();
            if ((what & 1) != 0)
                root.removeChildElement (root.getChildByName ("PLIMOPARAMS"), true);
            if ((what & 2) != 0)
                root.removeChildElement (root.getChildByName ("PLIMO"), true);
            if (auto* model = modelElement (root))
                for (int k = 0, n = in.below (25); k < n; ++k)
                    model->removeAttribute (modelKeys[in.below (24)]);
            if (auto* params = root.getChildByName ("PLIMOPARAMS"))
                for (int k = 0, n = in.below (9); k < n; ++k)
                    if (auto* param = params->getChildElement (in.below (params->getNumChildElements())))
                        param->removeAttribute (in.byte() % 2 == 0 ? "value" : "id");
            return blockFromXml (root);
        }

        case 7: // hostile parameter values
        {
            juce::XmlElement root (*world->baseXml);
            auto* params = root.getChildByName ("PLIMOPARAMS");
            for (int k = 0, n = 1 + in.below (8); k < n && ! in.empty(); ++k)
                if (auto* param = params->getChildElement (in.below (params->getNumChildElements())))
                    param->setAttribute (in.byte() % 8 == 0 ? "id" : "value", hostileValue (in));
            return blockFromXml (root);
        }

        case 8: // stored file paths
        {
            juce::XmlElement root (*world->baseXml);
            auto* model = modelElement (root);
            model->setAttribute ("file", hostilePath (in));
            model->setAttribute ("live", in.byte() % 2);
            model->setAttribute ("div", in.below (9) - 1);
            model->setAttribute ("steps", in.below (20));
            return blockFromXml (root);
        }

        default: // sizes and shapes that stress the XML reader
        {
            switch (in.below (6))
            {
                case 0:
                {
                    juce::XmlElement root (*world->baseXml);
                    modelElement (root)->setAttribute ("preset", juce::String::repeatedString ("p", (1 << 20) + in.below (4096)));
                    return blockFromXml (root);
                }
                case 1:
                {
                    std::string nested = "<PLIMOSTATE>";
                    for (int i = 0, n = in.below (100000); i < n; ++i)
                        nested += "<a>";
                    return blockFromText (nested);
                }
                case 2:
                {
                    std::string text = "<PLIMOSTATE><PLIMO preset=\"";
                    for (int i = 0, n = in.below (200000); i < n; ++i)
                        text += "&lt;";
                    return blockFromText (text + "\"/></PLIMOSTATE>");
                }
                case 3:
                    return blockFromText ("<!DOCTYPE PLIMOSTATE [<!ENTITY e \"" + in.text (40).toStdString()
                                          + "\">]><PLIMOSTATE><PLIMO preset=\"&e;&e;\"/></PLIMOSTATE>");
                case 4:
                {
                    // Exactly at and just past the size limit.
                    juce::MemoryBlock block (base);
                    block.setSize ((size_t) (1 << 20) + (size_t) in.below (3) - 1, true);
                    return block;
                }
                default:
                {
                    juce::XmlElement root (*world->baseXml);
                    auto* model = modelElement (root);
                    for (int i = 0; i < 4; ++i)
                        model->setAttribute (modelKeys[3 + i], hostileValue (in) + hostileValue (in));
                    return blockFromXml (root);
                }
            }
        }
    }
}

//==============================================================================
void checkSavedState (PlimoProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    require (xml != nullptr, "saved state does not parse");
    require (xml->hasTagName ("PLIMOSTATE") && xml->getNumChildElements() == 2, "saved root is not a PLIMOSTATE");

    const auto* params = xml->getChildElement (0);
    require (params->hasTagName ("PLIMOPARAMS") && params->getNumChildElements() == 9, "saved parameters malformed");
    for (auto* param : params->getChildIterator())
        require (std::isfinite (param->getDoubleAttribute ("value", 0.0)), "saved parameter not finite");

    const auto* model = xml->getChildElement (1);
    require (model->hasTagName ("PLIMO") && model->getNumAttributes() == 24, "saved model malformed");
    for (int i = 0; i < 24; ++i)
        require (model->getAttributeName (i) == modelKeys[i], "saved model attributes out of order");

    // Saving is idempotent: what was saved restores to a model that saves the same way.
    p.setStateInformation (block.getData(), (int) block.getSize());
    juce::MemoryBlock again;
    p.getStateInformation (again);
    const auto xmlAgain = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    require (xmlAgain != nullptr && xmlAgain->getNumChildElements() == 2, "second save malformed");
    require (xmlAgain->getChildElement (1)->isEquivalentTo (model, false), "saved model does not read back");
}

void checkBank (const pl::Bank& bank)
{
    for (const auto& s : bank)
    {
        require (s.chop >= 0 && s.chop <= 15 && s.stutter >= 1 && s.stutter <= 8, "step index out of range");
        require (std::isfinite (s.pitch) && std::isfinite (s.filter) && std::isfinite (s.volume), "step value not finite");
        require (s.pan >= -1.0f && s.pan <= 1.0f, "step pan out of range");
    }
}

void checkModel (const PlimoProcessor& p)
{
    const auto& m = p.model();
    require ((int) m.mode >= 0 && (int) m.mode <= 1 && m.division >= 0 && m.division <= 6, "mode or division out of range");
    require (m.numSteps >= 4 && m.numSteps <= 16 && m.currentBank >= 0 && m.currentBank <= 3, "steps or bank out of range");
    require ((int) m.padMode >= 0 && (int) m.padMode <= 2 && m.style >= 0 && m.style <= 7, "pad mode or style out of range");
    require (m.keyRoot >= 0 && m.keyRoot <= 11, "key root out of range");
    require (m.selectedStep >= 0 && m.selectedStep <= 15 && m.selectedPad >= 0 && m.selectedPad <= 15, "selection out of range");
    for (const auto& bank : m.banks)
        checkBank (bank);
    checkBank (m.pads);
    require (p.edits.undoStack.size() <= 1, "restore left more than one undo entry");
    for (const char* id : parameterIds)
        require (std::isfinite (p.parameters.getRawParameterValue (id)->load()), "parameter not finite");
}

void processAndCheck (PlimoProcessor& p, bool withNotes)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::Random r (5);
    for (int block = 0; block < 6; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, r.nextFloat() - 0.5f);

        juce::MidiBuffer midi;
        if (withNotes && block == 0)
            for (int note = 60; note < 76; ++note)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), note - 60);
        if (withNotes && block == 4)
            for (int note = 60; note < 76; ++note)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                require (std::isfinite (buffer.getSample (ch, i)), "audio not finite");
    }
}
} // namespace

//==============================================================================
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (world != nullptr)
        return 0;

    world = new World();
    world->folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("plimo-state-fuzz-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    world->folder.createDirectory();
    world->wav = writeWav (world->folder.getChildFile ("Loop 96BPM.wav"), 6000, 8000.0);

    world->processor = std::make_unique<PlimoProcessor>();
    auto& p = *world->processor;
    p.prepareToPlay (8000.0, 64);
    require (p.loadFile (world->wav), "cannot load the test file");

    // The base state: every field away from its default.
    p.applyEdit ([] (pl::Model& m) {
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
    }, false);
    p.getStateInformation (world->baseState);
    world->baseXml = juce::AudioProcessor::getXmlFromBinary (world->baseState.getData(), (int) world->baseState.getSize());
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
    p.applyEdit ([] (pl::Model& m) { m.live = false; m.mode = PlayMode::sequencer; }, false);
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
