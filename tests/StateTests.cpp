// Plug-in state save and restore: the stored layout, the read-back rules and what a
// damaged or hostile block may and may not do.
#include "StepCodec.h"
#include "StateCodec.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using testing_support::TempFolder;

namespace
{
// Every test saves through getStateInformation, as a host does, into a fresh block.
juce::MemoryBlock save (PlimoProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (PlimoProcessor& p, const juce::MemoryBlock& block)
{
    // Passes the block's own size. Tests that need a wrong size call setStateInformation directly.
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// The XML text of a stored block (between the 8-byte header and the final zero byte).
std::string textOf (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    // Skips the 8-byte header and drops the trailing zero byte. A 100-byte block gives 91
    // characters.
    return std::string (bytes + 8, block.getSize() - 9);
}

juce::MemoryBlock blockFromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    // copyXmlToBinary writes the same header layout as a real save, so XML changed in a test comes
    // back as a block the processor can accept.
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

juce::MemoryBlock blockFromText (const std::string& text)
{
    juce::MemoryBlock block;
    // Builds the header by hand for text JUCE would never write. writeInt is little-endian, so the
    // first four bytes match those checked in BinaryBlockLayout, and the declared length is the
    // text size before the trailing zero.
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

// A saved state of p with its "PLIMO" element changed by edit.
juce::MemoryBlock editedState (PlimoProcessor& p, const std::function<void (juce::XmlElement&)>& edit)
{
    // Saves the current state, parses it, lets the caller edit the PLIMO element and wraps it
    // again. Every attribute the edit does not touch keeps p's current value.
    const auto saved = save (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    EXPECT_NE (xml, nullptr);
    auto* model = xml->getChildByName ("PLIMO");
    EXPECT_NE (model, nullptr);
    edit (*model);
    return blockFromXml (*xml);
}

std::string defaultBankText()
{
    std::string text;
    // Sixteen default steps joined by ';', each of the form "i,0,0,0,0,0,1,0,1,0,0", as a default
    // bank is written.
    for (int i = 0; i < 16; ++i)
        text += (i > 0 ? ";" : "") + std::to_string (i) + ",0,0,0,0,0,1,0,1,0,0";
    return text;
}

void setParameter (PlimoProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    // Parameters take normalised values, so the real value is converted first. The test reads -6
    // back through parameter() in real units.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// The model as a save stores it: step floats keep six significant digits in the text
// (the generator's pan values have more).
pl::Model asStored (pl::Model m)
{
    // Sends each bank and the pad bank through the step text and back, giving the values a restore
    // yields after the six-digit rounding.
    for (auto& bank : m.banks)
        bank = bankFromText (bankToText (bank.data()));
    m.pads = bankFromText (bankToText (m.pads.data()));
    return m;
}

// Reads the raw real-unit value, not the normalised one, so it can be compared with values passed
// to setParameter.
float parameter (PlimoProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

juce::AudioBuffer<float> noise (int channels, int samples)
{
    juce::AudioBuffer<float> audio (channels, samples);
    // The fixed seed 7 makes the noise repeatable; each sample lies in [-0.25, 0.25).
    juce::Random r (7);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            audio.setSample (ch, i, (r.nextFloat() - 0.5f) * 0.5f);
    return audio;
}
} // namespace

//==============================================================================
TEST (State, FreshToFreshRoundTripSavesBackByteIdentical)
{
    PlimoProcessor a;
    const auto original = save (a);

    PlimoProcessor b;
    // b is given another preset name and seed with the undo flag set, so the restore must both
    // overwrite the model and clear the stack.
    b.applyEdit ([] (pl::Model& m) { m.presetName = "something else"; m.seed = 99; }, true);
    restore (b, original);

    // Saving b after restoring a's block gives identical bytes, so nothing b held before leaks
    // into the text.
    EXPECT_EQ (save (b), original);
    // Compared through asStored because step floats keep only six significant digits in the text.
    EXPECT_EQ (b.model(), asStored (a.model()));
    EXPECT_TRUE (b.edits.undoStack.empty());
}

TEST (State, EditedModelAndParametersSurviveTheRoundTrip)
{
    PlimoProcessor a;
    a.applyEdit ([] (pl::Model& m) {
        m.mode = PlayMode::pads;
        m.division = 3;
        m.numSteps = 7;
        m.currentBank = 2;
        m.banks[2][5].pitch = -3.5f;
        m.banks[2][5].volume = -12.25f;
        // A two-digit pan, which the step text keeps exactly.
        m.banks[1][0].pan = -0.45f;
        // Six significant digits, the precision the step text keeps, so the value survives
        // unchanged.
        m.pads[3].filter = 0.123457f;
        m.pads[3].reverse = true;
        m.padMode = PadMode::loop;
        m.velocity = false;
        m.choke = true;
        m.seed = -123456;
        m.autoKey = false;
        m.keyRoot = 4;
        m.keyMinor = false;
        m.freeze = true;
        // The preset name mixes the characters XML must escape with a non-ASCII UTF-8 sequence.
        m.presetName = "Perreo & <Trap> \"99\" \xc3\x91";
        m.selectedStep = 6;
        m.selectedPad = 15;
    }, false);
    setParameter (a, "salida", -6.0f);
    setParameter (a, "swing", 0.3f);
    const auto original = save (a);

    PlimoProcessor b;
    restore (b, original);
    EXPECT_EQ (b.model(), asStored (a.model()));
    EXPECT_FLOAT_EQ (parameter (b, "salida"), -6.0f);
    EXPECT_FLOAT_EQ (parameter (b, "swing"), 0.3f);
    // A second save equals the first byte for byte: the model and both parameters round trip.
    EXPECT_EQ (save (b), original);
}

TEST (State, SavedXmlHasTheExactAttributesInOrder)
{
    PlimoProcessor p;
    p.applyEdit ([] (pl::Model& m) {
        // Resetting to a default Model means the expected text differs from the defaults only in
        // the fields set below.
        m = pl::Model();
        m.presetName = "A&B \"x\" <y>";
        m.seed = -7;
        m.velocity = false;
        m.banks[3][2].pitch = 0.000015f;
        m.banks[3][2].volume = -3.5f;
        m.banks[3][2].gate = true;
    }, false);

    const auto text = textOf (save (p));
    // No newline anywhere: the document is saved as one line.
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    // rfind(..., 0) == 0 is a prefix test: the declaration, then the root opening straight into
    // the parameter list.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PLIMOSTATE><PLIMOPARAMS><PARAM ", 0), 0u) << text;

    const std::string bank = defaultBankText();
    std::string bank3 = bank;
    const std::string step2 = "2,0,0,0,0,0,1,0,1,0,0";
    // In step 2 of bank 3, gate true appears as 1 in field 3, pitch 0.000015 as 1.5e-05 in field
    // 7, and volume -3.5 in field 9.
    bank3.replace (bank3.find (step2), step2.size(), "2,0,0,1,0,0,1,1.5e-05,1,-3.5,0");

    // The model attributes are fixed in name, order and escaping. For example, the preset name's &
    // " < > become &amp; &quot; &lt; &gt;.
    const std::string expected = "</PLIMOPARAMS><PLIMO mode=\"0\" div=\"1\" steps=\"16\" v0=\"" + bank + "\" v1=\"" + bank
                                 + "\" v2=\"" + bank + "\" v3=\"" + bank3 + "\" cur=\"0\" pads=\"" + bank
                                 + "\" pmode=\"0\" vel=\"0\" choke=\"0\" style=\"0\" seed=\"-7\" kauto=\"1\" kroot=\"9\""
                                   " kmin=\"1\" tune=\"1\" live=\"1\" freeze=\"0\" file=\"\""
                                   " preset=\"A&amp;B &quot;x&quot; &lt;y&gt;\" sel=\"0\" selp=\"0\"/></PLIMOSTATE>";
    ASSERT_GE (text.size(), expected.size());
    // Only the suffix from </PLIMOPARAMS> on is compared, because the PARAM values before it come
    // from JUCE.
    EXPECT_EQ (text.substr (text.size() - expected.size()), expected);

    // The parameter child is JUCE's: one PARAM per parameter (JUCE orders them by id).
    const auto xml = juce::parseXML (juce::String (text));
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 2);
    const auto* params = xml->getChildElement (0);
    EXPECT_TRUE (params->hasTagName ("PLIMOPARAMS"));
    juce::StringArray ids;
    for (auto* param : params->getChildIterator())
    {
        EXPECT_TRUE (param->hasTagName ("PARAM"));
        EXPECT_TRUE (param->hasAttribute ("value"));
        ids.add (param->getStringAttribute ("id"));
    }
    // Sorted, so the check does not depend on the order JUCE writes the children in.
    ids.sort (false);
    EXPECT_EQ (ids.joinIntoString (","), "afinar,bypass,density,espacio,fade,human,mix,salida,swing");
}

TEST (State, BinaryBlockLayout)
{
    PlimoProcessor p;
    const auto block = save (p);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // Bytes 4 to 7 form a little-endian 32-bit text length.
    const uint32_t length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    // The length leaves out the 8-byte header and the trailing zero, hence size - 9.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    // strlen equal to the length shows that no zero byte sits inside the text.
    EXPECT_EQ (std::strlen (reinterpret_cast<const char*> (bytes + 8)), (size_t) length);
}

TEST (State, SaveUsesThePublishedModelNotOneBeingEdited)
{
    PlimoProcessor p;
    const auto before = save (p);

    // A change made in place but not yet published is not part of a save on another thread.
    p.edits.model.presetName = "half edited";
    // The save still matches the earlier one, so the save reads the published snapshot, not the
    // model being edited.
    EXPECT_EQ (save (p), before);

    p.publishSnapshot();
    // Once publishSnapshot has run, the new name is in the save.
    EXPECT_NE (textOf (save (p)).find ("preset=\"half edited\""), std::string::npos);
}

//==============================================================================
TEST (State, StoredValuesAreClampedOnRestore)
{
    // One row per stored attribute: the key, the raw text stored, an accessor for the model field
    // and the value expected after the restore.
    struct Case
    {
        const char* key;
        const char* stored;
        std::function<int (const pl::Model&)> field;
        int expected;
    };
    // The pairs pin the range ends: steps 4..16, div 0..6, kroot at most 11, sel at least 0, selp
    // at most 15, cur at most 3, pmode at most 2, style at most 7, mode at most 1. The seed passes
    // through unclamped, " 9x" reads as 9, and only "0", "no" and "false" read as false among the
    // booleans tried.
    const Case cases[] = {
        { "steps", "3", [] (const pl::Model& m) { return m.numSteps; }, 4 },
        { "steps", "20", [] (const pl::Model& m) { return m.numSteps; }, 16 },
        { "div", "7", [] (const pl::Model& m) { return m.division; }, 6 },
        { "div", "-2", [] (const pl::Model& m) { return m.division; }, 0 },
        { "kroot", "12", [] (const pl::Model& m) { return m.keyRoot; }, 11 },
        { "sel", "-1", [] (const pl::Model& m) { return m.selectedStep; }, 0 },
        { "selp", "40", [] (const pl::Model& m) { return m.selectedPad; }, 15 },
        { "cur", "4", [] (const pl::Model& m) { return m.currentBank; }, 3 },
        { "pmode", "3", [] (const pl::Model& m) { return (int) m.padMode; }, 2 },
        { "style", "8", [] (const pl::Model& m) { return m.style; }, 7 },
        { "mode", "5", [] (const pl::Model& m) { return (int) m.mode; }, 1 },
        { "seed", "-5", [] (const pl::Model& m) { return m.seed; }, -5 },
        { "steps", " 9x", [] (const pl::Model& m) { return m.numSteps; }, 9 },
        { "kauto", "0", [] (const pl::Model& m) { return (int) m.autoKey; }, 0 },
        { "kauto", "true", [] (const pl::Model& m) { return (int) m.autoKey; }, 1 },
        { "kauto", "YES", [] (const pl::Model& m) { return (int) m.autoKey; }, 1 },
        { "kauto", "2", [] (const pl::Model& m) { return (int) m.autoKey; }, 1 },
        { "kauto", "no", [] (const pl::Model& m) { return (int) m.autoKey; }, 0 },
        { "vel", "false", [] (const pl::Model& m) { return (int) m.velocity; }, 0 },
    };

    // One processor for all cases. Each editedState saves the previous result, so only the edited
    // attribute differs between restores.
    PlimoProcessor p;
    for (const auto& c : cases)
    {
        restore (p, editedState (p, [&] (juce::XmlElement& e) { e.setAttribute (c.key, c.stored); }));
        EXPECT_EQ (c.field (p.model()), c.expected) << c.key << "=\"" << c.stored << "\"";
    }
}

TEST (State, MissingModelChildResetsTheModelClearsUndoAndPublishes)
{
    PlimoProcessor source;
    setParameter (source, "salida", -9.0f);
    const auto saved = save (source);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    // The parameters, with salida at -9, stay in the block while the PLIMO model element is
    // removed.
    xml->removeChildElement (xml->getChildByName ("PLIMO"), true);

    PlimoProcessor p;
    p.loadPreset (3);
    // Two preset loads leave two undo entries, so clearing the stack on restore is visible.
    p.loadPreset (4);
    ASSERT_EQ (p.edits.undoStack.size(), 2u);
    const int generation = p.snapshotGeneration.load();

    restore (p, blockFromXml (*xml));

    // A block with no model resets to the default Model (preset "Init", sequencer page), clears
    // undo and publishes once. The parameter value still arrives from PLIMOPARAMS.
    EXPECT_EQ (p.model(), pl::Model());
    EXPECT_EQ (p.model().presetName, "Init");
    EXPECT_EQ (p.model().mode, PlayMode::sequencer);
    EXPECT_TRUE (p.edits.undoStack.empty());
    EXPECT_EQ (p.snapshotGeneration.load(), generation + 1);
    EXPECT_EQ (p.snapshots.current()->model, pl::Model());
    EXPECT_FLOAT_EQ (parameter (p, "salida"), -9.0f);
}

TEST (State, MissingBankRestoresTheDefaultBank)
{
    PlimoProcessor p;
    const auto before = p.model();
    ASSERT_NE (before.banks[2], pl::makeDefaultBank()); // the factory preset generated it

    // Only v2 is removed, so bank 2 alone falls back to makeDefaultBank. The neighbouring banks
    // come back through the step text and are compared with asStored.
    restore (p, editedState (p, [] (juce::XmlElement& e) { e.removeAttribute ("v2"); }));
    EXPECT_EQ (p.model().banks[2], pl::makeDefaultBank());
    EXPECT_EQ (p.model().banks[1], asStored (before).banks[1]);
    EXPECT_EQ (p.model().banks[3], asStored (before).banks[3]);
}

TEST (State, BlocksThatAreNotOursChangeNothing)
{
    PlimoProcessor p;
    p.loadPreset (2);
    const auto model = p.model();
    const auto saved = save (p);
    const int generation = p.snapshotGeneration.load();

    // 300 seeded random bytes.
    juce::MemoryBlock random (300);
    juce::Random r (3);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = (char) r.nextInt (256);

    // Well-formed, but rooted at PLIMOPARAMS instead of PLIMOSTATE.
    juce::XmlElement paramsRoot ("PLIMOPARAMS");
    paramsRoot.createNewChildElement ("PLIMO")->setAttribute ("preset", "x");

    // Half a valid block: the header declares more text than follows.
    juce::MemoryBlock truncated (saved.getData(), saved.getSize() / 2);

    juce::MemoryBlock lengthZero = saved;
    // Zeroes the little-endian length in bytes 4 to 7, so the header declares an empty text.
    std::memset (static_cast<char*> (lengthZero.getData()) + 4, 0, 4);

    juce::MemoryBlock noMagic = saved;
    // Overwrites the first header byte, so the block no longer starts with the expected header.
    noMagic[0] = 'X';

    const juce::MemoryBlock blocks[] = { random,
                                         blockFromXml (paramsRoot),
                                         blockFromText ("not xml at all"),
                                         blockFromText ("<PLIMOSTATE><PLIMO preset=\"unterminated"),
                                         truncated,
                                         lengthZero,
                                         noMagic,
                                         juce::MemoryBlock() };
    for (const auto& block : blocks)
        restore (p, block);
    // A null pointer with a positive size, then sizes of 0 and -5 on valid data. Each must be
    // refused before any read.
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (saved.getData(), 0);
    p.setStateInformation (saved.getData(), -5);

    // No rejected input published, disturbed the single undo entry from loadPreset, or changed
    // what a save writes.
    EXPECT_EQ (p.snapshotGeneration.load(), generation);
    EXPECT_EQ (p.edits.undoStack.size(), 1u);
    EXPECT_EQ (p.model(), model);
    EXPECT_EQ (save (p), saved);
}

//==============================================================================
TEST (State, NonFiniteStepValuesTakeTheirDefaultsAndPanIsClamped)
{
    // Eleven fields per step, with fields 7 to 10 holding pitch, filter, volume and pan. Step 0 is
    // all non-finite, step 1 has pan 7, step 2 has mixed infinities and step 3 has pan -2.5.
    const juce::String bank = "0,0,0,0,0,0,1,nan,inf,-inf,nan;"
                              "1,0,0,0,0,0,1,3,0.5,-6,7;"
                              "2,0,0,0,0,0,1,-inf,nan,inf,-inf;"
                              "3,0,0,0,0,0,1,0,1,0,-2.5";
    // The step codec itself keeps what it reads; the restore is what must clean up.
    ASSERT_TRUE (std::isnan (bankFromText (bank)[0].pitch));
    ASSERT_TRUE (std::isinf (bankFromText (bank)[0].filter));

    PlimoProcessor p;
    restore (p, editedState (p, [&] (juce::XmlElement& e) {
        e.setAttribute ("v1", bank);
        e.setAttribute ("pads", bank);
    }));

    // The sequencer bank and the pad bank get the same cleanup: non-finite values take their
    // defaults (pitch 0, filter 1, volume 0, pan 0), and pan is clamped to [-1, 1], so 7 becomes 1
    // and -2.5 becomes -1.
    for (const auto* restored : { &p.model().banks[1], &p.model().pads })
    {
        const auto& b = *restored;
        EXPECT_EQ (b[0].pitch, 0.0f);
        EXPECT_EQ (b[0].filter, 1.0f);
        EXPECT_EQ (b[0].volume, 0.0f);
        EXPECT_EQ (b[0].pan, 0.0f);
        EXPECT_EQ (b[1].pitch, 3.0f);
        EXPECT_EQ (b[1].filter, 0.5f);
        EXPECT_EQ (b[1].volume, -6.0f);
        EXPECT_EQ (b[1].pan, 1.0f);
        EXPECT_EQ (b[2].pitch, 0.0f);
        EXPECT_EQ (b[2].filter, 1.0f);
        EXPECT_EQ (b[2].volume, 0.0f);
        EXPECT_EQ (b[2].pan, 0.0f);
        EXPECT_EQ (b[3].pan, -1.0f);
    }

    // The same rule holds for a tree read directly.
    juce::ValueTree tree ("PLIMO");
    tree.setProperty ("v0", bank, nullptr);
    // readModelFromTree cleans up too, without any binary block: inf filter gives 1, and pan 7
    // gives 1.
    const auto m = readModelFromTree (tree);
    EXPECT_EQ (m.banks[0][0].filter, 1.0f);
    EXPECT_EQ (m.banks[0][1].pan, 1.0f);
}

TEST (State, ParameterValuesAreKeptFiniteAndInRange)
{
    PlimoProcessor p;
    const auto saved = save (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    auto* params = xml->getChildByName ("PLIMOPARAMS");
    for (auto* param : params->getChildIterator())
    {
        const auto id = param->getStringAttribute ("id");
        if (id == "salida")
            param->setAttribute ("value", "nan");
        else if (id == "mix")
            param->setAttribute ("value", "1e300");
        else if (id == "fade")
            param->setAttribute ("value", "-inf");
        else if (id == "swing")
            param->setAttribute ("value", "-4");
    }
    // Duplicates and strangers in the parameter tree are not carried into later saves.
    auto* duplicate = params->createNewChildElement ("PARAM");
    // A duplicate mix entry. mix ends at 1.0 rather than 0.25, so the clamped value of the first
    // entry is the one kept.
    duplicate->setAttribute ("id", "mix");
    duplicate->setAttribute ("value", "0.25");
    // A non-PARAM element with a real id, then a PARAM with an id the processor lacks.
    params->createNewChildElement ("SOMETHING")->setAttribute ("id", "human");
    params->createNewChildElement ("PARAM")->setAttribute ("id", "unknown");

    // Moves salida off its default first, so falling back to 0 on the nan is visible.
    setParameter (p, "salida", -12.0f);
    restore (p, blockFromXml (*xml));

    EXPECT_FLOAT_EQ (parameter (p, "salida"), 0.0f); // its default
    EXPECT_FLOAT_EQ (parameter (p, "mix"), 1.0f);
    EXPECT_FLOAT_EQ (parameter (p, "fade"), 4.0f);
    EXPECT_FLOAT_EQ (parameter (p, "swing"), 0.0f);
    for (const char* id : { "fade", "swing", "human", "density", "mix", "afinar", "espacio", "salida" })
        EXPECT_TRUE (std::isfinite (parameter (p, id))) << id;

    const auto again = save (p);
    const auto savedXml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    const auto* savedParams = savedXml->getChildByName ("PLIMOPARAMS");
    // Nine PARAM children, one per id in the sorted list of SavedXmlHasTheExactAttributesInOrder.
    // The stranger, the unknown id and the duplicate are all dropped.
    EXPECT_EQ (savedParams->getNumChildElements(), 9);
    for (auto* param : savedParams->getChildIterator())
        EXPECT_TRUE (param->hasTagName ("PARAM") && param->getStringAttribute ("id") != "unknown");
}

//==============================================================================
TEST (State, StoredFileIsReloadedWithTheStoredSource)
{
    TempFolder temp;
    const auto wav = testing_support::writeWav (temp.file ("Loop 100BPM.wav"), noise (2, 48000), 48000.0);

    PlimoProcessor p;
    restore (p, editedState (p, [&] (juce::XmlElement& e) {
        e.setAttribute ("file", wav.getFullPathName());
        e.setAttribute ("live", 1);
        e.setAttribute ("div", 2);
        e.setAttribute ("steps", 8);
    }));

    ASSERT_NE (p.file.fileBuffer, nullptr);
    EXPECT_EQ (p.file.fileBuffer->getNumSamples(), 48000);
    EXPECT_TRUE (p.model().live);
    EXPECT_EQ (p.model().filePath, wav.getFullPathName());
    EXPECT_EQ (p.model().division, 2);
    // The stored step count of 8 becomes the chop count of the reloaded audio.
    EXPECT_EQ (p.file.fileChops.numChops, 8);
    // A restore that loads its file leaves one undo entry equal to the restored model. The failing
    // restores elsewhere leave the stack empty.
    ASSERT_EQ (p.edits.undoStack.size(), 1u);
    EXPECT_EQ (p.edits.undoStack[0], p.model());
    EXPECT_EQ (p.snapshots.current()->model, p.model());
    // The published snapshot holds the same buffer pointer as the processor, so the model and the
    // audio are published together.
    EXPECT_EQ (p.snapshots.current()->fileBuffer, p.file.fileBuffer);
}

TEST (State, MissingFileKeepsThePathAndTheAudioLoadedBefore)
{
    TempFolder temp;
    const auto wav = testing_support::writeWav (temp.file ("first.wav"), noise (2, 24000), 48000.0);

    PlimoProcessor p;
    ASSERT_TRUE (p.loadFile (wav));
    // Copies of the buffer pointer and chop table taken before the restore, for comparison
    // afterwards.
    const auto buffer = p.file.fileBuffer;
    const auto chops = p.file.fileChops;
    const auto missing = temp.file ("gone.wav").getFullPathName();

    restore (p, editedState (p, [&] (juce::XmlElement& e) {
        e.setAttribute ("file", missing);
        // steps 5 would re-chop the audio if the file were reloaded; unchanged chops show nothing
        // was.
        e.setAttribute ("steps", 5);
    }));

    EXPECT_EQ (p.model().filePath, missing);
    EXPECT_TRUE (p.edits.undoStack.empty());
    EXPECT_EQ (p.file.fileBuffer, buffer);
    EXPECT_EQ (p.file.fileChops.numChops, chops.numChops);
    // Compares the whole fixed-size starts array, including entries beyond the chops in use.
    EXPECT_EQ (std::memcmp (p.file.fileChops.starts, chops.starts, sizeof (chops.starts)), 0);
}

TEST (State, RelativeAndForeignPathsAreNotOpened)
{
    TempFolder temp;
    const auto previous = juce::File::getCurrentWorkingDirectory();
    temp.folder.setAsCurrentWorkingDirectory();

    // Files that a path resolved against the working folder would find.
    testing_support::writeWav (temp.file ("loop.wav"), noise (2, 24000), 48000.0);
    testing_support::writeWav (temp.file ("C:\\Samples\\loop.wav"), noise (2, 24000), 48000.0);
    ASSERT_TRUE (temp.file ("C:\\Samples\\loop.wav").existsAsFile());

    PlimoProcessor p;
    // A bare name, a dot-relative path, a drive-letter path and a UNC-style path. Each is kept as
    // text in the model, never loaded, and leaves no undo entry.
    for (const char* path : { "loop.wav", "./loop.wav", "C:\\Samples\\loop.wav", "\\\\server\\share\\loop.wav" })
    {
        restore (p, editedState (p, [&] (juce::XmlElement& e) { e.setAttribute ("file", path); }));
        EXPECT_EQ (p.model().filePath, path);
        EXPECT_EQ (p.file.fileBuffer, nullptr) << path;
        EXPECT_TRUE (p.edits.undoStack.empty()) << path;
    }

    previous.setAsCurrentWorkingDirectory();
}

//==============================================================================
TEST (State, BlocksAboveOneMebibyteAreIgnoredQuickly)
{
    PlimoProcessor p;
    const int generation = p.snapshotGeneration.load();
    const auto before = p.model();

    // 1048576 + 16 characters, so the block is larger than one mebibyte.
    const juce::String longName = juce::String::repeatedString ("x", (1 << 20) + 16);
    const auto huge = editedState (p, [&] (juce::XmlElement& e) { e.setAttribute ("preset", longName); });
    ASSERT_GT (huge.getSize(), (size_t) (1 << 20));

    const auto start = std::chrono::steady_clock::now();
    restore (p, huge);
    // Wall-clock time around the restore. Staying under 50 ms means the block is refused by its
    // size, before any XML parsing.
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (elapsed).count(), 50);
    EXPECT_EQ (p.snapshotGeneration.load(), generation);
    // A refused block publishes nothing and leaves the model untouched.
    EXPECT_EQ (p.model(), before);

    // A long but legal name below the limit is still restored.
    const juce::String longish = juce::String::repeatedString ("y", 200000);
    restore (p, editedState (p, [&] (juce::XmlElement& e) { e.setAttribute ("preset", longish); }));
    EXPECT_EQ (p.model().presetName, longish);
}

// A host may hand on a size larger than the real data (JUCE's VST3 wrapper does after a
// damaged private-data trailer): reads stay inside the text length the block declares.
// The copy is exactly as long as the block, so AddressSanitizer runs catch any read past it.
TEST (State, ReadsStayInsideTheDeclaredTextWhenTheSizeIsOverstated)
{
    PlimoProcessor a;
    // The second argument of applyEdit here is false, unlike the round-trip test that relies on an
    // empty undo stack.
    a.applyEdit ([] (pl::Model& m) { m.presetName = "Bounded"; }, false);
    // Sets bypass to its top normalised value, so the check on b also shows that parameters come
    // through the overstated call.
    a.parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    const auto block = save (a);

    // A heap copy exactly the size of the block, so any read past the declared text leaves the
    // allocation.
    std::unique_ptr<char[]> exact (new char[block.getSize()]);
    std::memcpy (exact.get(), block.getData(), block.getSize());

    PlimoProcessor b;
    // Claims 4000 bytes more than exist. The restore must still succeed by reading only the text
    // length the header declares.
    b.setStateInformation (exact.get(), (int) block.getSize() + 4000);
    EXPECT_EQ (b.model().presetName, "Bounded");
    EXPECT_TRUE (b.getBypassParameter()->getValue() >= 0.5f) << "bypass travels with the state";
}

TEST (State, DeepNestingAndEntityFloodsAreIgnored)
{
    PlimoProcessor p;
    const int generation = p.snapshotGeneration.load();

    // Deep enough to overflow the stack of the recursive XML reader.
    std::string nested = "<PLIMOSTATE>";
    // 200000 nested open tags, never closed, inside the root element.
    for (int i = 0; i < 200000; ++i)
        nested += "<a>";
    restore (p, blockFromText (nested));

    // An internal DTD declaring an entity used in the preset name. The block must not be restored,
    // so the name cannot come from expanding it.
    std::string dtd = "<!DOCTYPE PLIMOSTATE [<!ENTITY e \"x\">]><PLIMOSTATE><PLIMO preset=\"&e;\"/></PLIMOSTATE>";
    restore (p, blockFromText (dtd));

    std::string entities = "<PLIMOSTATE><PLIMO preset=\"";
    // 150000 copies of &lt; make 600000 bytes of attribute text, which must be handled in under
    // 200 ms.
    for (int i = 0; i < 150000; ++i)
        entities += "&lt;";
    entities += "\"/></PLIMOSTATE>";
    const auto start = std::chrono::steady_clock::now();
    restore (p, blockFromText (entities));
    EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count(), 200);

    // None of the three blocks published a snapshot.
    EXPECT_EQ (p.snapshotGeneration.load(), generation);

    // A name full of characters written as entities is ordinary input.
    juce::String accented;
    // 2000 characters cycling through the 32 code points from 0xC0 upward. An ordinary name like
    // this must restore unchanged, unlike the flood above.
    for (int i = 0; i < 2000; ++i)
        accented += juce::String::charToString ((juce::juce_wchar) (0xC0 + i % 32));
    restore (p, editedState (p, [&] (juce::XmlElement& e) { e.setAttribute ("preset", accented); }));
    EXPECT_EQ (p.model().presetName, accented);
}

TEST (State, RestoreWaitsForTheEditLock)
{
    PlimoProcessor source;
    source.loadPreset (5);
    const auto block = save (source);

    PlimoProcessor p;
    const int generation = p.snapshotGeneration.load();
    std::thread host;
    {
        // The test thread holds the recursive edit lock, so the restore started on the host thread
        // has to wait for it.
        std::lock_guard<std::recursive_mutex> lock (p.edits.editLock);
        host = std::thread ([&] { restore (p, block); });
        // After 50 ms the generation is unchanged, which shows that the restore is blocked, not
        // merely slow to publish.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_EQ (p.snapshotGeneration.load(), generation);
    }
    // Joined only after the lock has left scope. Joining while still holding the lock would leave
    // both threads waiting.
    host.join();
    EXPECT_EQ (p.snapshotGeneration.load(), generation + 1);
    // Once the lock is free, the restore publishes exactly once and carries the source's preset as
    // stored.
    EXPECT_EQ (p.model(), asStored (source.model()));
}
