// Plug-in state restore: the read-back rules, missing parts, blocks that are not ours and
// values that must be cleaned up on the way in.
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace testing_support::state;

//==============================================================================
TEST (State, StoredValuesAreClampedOnRestore)
{
    // One row per stored attribute: the key, the raw text written into the PLIMO element, an
    // accessor for the model field, and the value expected after the restore.
    struct Case
    {
        const char* key;
        const char* stored;
        std::function<int (const pl::Model&)> field;
        int expected;
    };
    // The pairs pin the range ends: steps 3→4 and 20→16, div 7→6 and -2→0, kroot 12→11, sel -1→0,
    // selp 40→15, cur 4→3, pmode 3→2, style 8→7, mode 5→1. The seed is not clamped, " 9x" reads as
    // 9, and "0"/"no"/"false" read as false while "true"/"YES"/"2" read as true.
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

    // One processor serves every case. Each editedState starts from a save of the previous result,
    // so only the edited attribute differs between restores.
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
    // The saved block keeps its PLIMOPARAMS child, with salida at -9, but loses its PLIMO model
    // child.
    xml->removeChildElement (xml->getChildByName ("PLIMO"), true);

    PlimoProcessor p;
    // Two preset loads leave two undo entries, so clearing the stack on restore is visible.
    p.loadPreset (3);
    p.loadPreset (4);
    ASSERT_EQ (p.edits.undoStack.size(), 2u);
    const int generation = p.snapshotGeneration.load();

    // A block without a model resets to the default Model (preset "Init", sequencer page), clears
    // the undo stack and publishes once. Parameters are still applied from PLIMOPARAMS.
    restore (p, blockFromXml (*xml));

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

    // Only v2 is removed, so only bank 2 falls back to makeDefaultBank. Banks 1 and 3 come back
    // through the step text, which is why they are compared with asStored.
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

    // 300 seeded random bytes stand for a block from another source.
    juce::MemoryBlock random (300);
    juce::Random r (3);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = (char) r.nextInt (256);

    // A well-formed block whose root is PLIMOPARAMS rather than PLIMOSTATE.
    juce::XmlElement paramsRoot ("PLIMOPARAMS");
    paramsRoot.createNewChildElement ("PLIMO")->setAttribute ("preset", "x");

    // Half of a valid block: the header declares more text than is present.
    juce::MemoryBlock truncated (saved.getData(), saved.getSize() / 2);

    juce::MemoryBlock lengthZero = saved;
    // Bytes 4 to 7 hold the little-endian text length (see BinaryBlockLayout); zeroing them
    // declares an empty text.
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
    // A null pointer with a positive size, then a valid pointer with sizes of 0 and -5. Each call
    // must be refused before any read.
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (saved.getData(), 0);
    p.setStateInformation (saved.getData(), -5);

    // None of the rejected inputs published, touched the single undo entry from loadPreset, or
    // changed what a save writes.
    EXPECT_EQ (p.snapshotGeneration.load(), generation);
    EXPECT_EQ (p.edits.undoStack.size(), 1u);
    EXPECT_EQ (p.model(), model);
    EXPECT_EQ (save (p), saved);
}

//==============================================================================
TEST (State, NonFiniteStepValuesTakeTheirDefaultsAndPanIsClamped)
{
    // Each step has eleven comma fields; fields 7 to 10 are pitch, filter, volume and pan. Step 0
    // holds nan, inf, -inf and nan; step 1 holds finite values with pan 7; step 2 holds mixed
    // infinities; step 3 has pan -2.5.
    const juce::String bank = "0,0,0,0,0,0,1,nan,inf,-inf,nan;"
                              "1,0,0,0,0,0,1,3,0.5,-6,7;"
                              "2,0,0,0,0,0,1,-inf,nan,inf,-inf;"
                              "3,0,0,0,0,0,1,0,1,0,-2.5";
    // The step codec itself keeps what it reads; the restore is what must clean up.
    ASSERT_TRUE (std::isnan (bankFromText (bank)[0].pitch));
    ASSERT_TRUE (std::isinf (bankFromText (bank)[0].filter));

    PlimoProcessor p;
    restore (p, editedState (p,
                             [&] (juce::XmlElement& e)
                             {
                                 e.setAttribute ("v1", bank);
                                 e.setAttribute ("pads", bank);
                             }));

    // Sequencer bank 1 and the pad bank go through the same cleanup. A non-finite value falls back
    // to its default (pitch 0, filter 1, volume 0, pan 0), and pan is clamped to [-1, 1], so 7
    // becomes 1 and -2.5 becomes -1.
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
    // readModelFromTree applies the cleanup without a binary block: the inf filter of step 0 reads
    // as 1, and the pan of 7 in step 1 reads as 1.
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
    // A second mix entry with 0.25. The result of 1.0 below shows that the clamped 1e300 from the
    // first entry is what is kept.
    duplicate->setAttribute ("id", "mix");
    duplicate->setAttribute ("value", "0.25");
    // A non-PARAM element carrying a real id, and a PARAM with an id the processor does not have.
    params->createNewChildElement ("SOMETHING")->setAttribute ("id", "human");
    params->createNewChildElement ("PARAM")->setAttribute ("id", "unknown");

    // Moves salida away from its default first, so falling back to 0 on the nan is visible.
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
    // Nine PARAM children, one for each id listed in SavedXmlHasTheExactAttributesInOrder. The
    // SOMETHING element, the unknown id and the duplicate are all gone.
    EXPECT_EQ (savedParams->getNumChildElements(), 9);
    for (auto* param : savedParams->getChildIterator())
        EXPECT_TRUE (param->hasTagName ("PARAM") && param->getStringAttribute ("id") != "unknown");
}
