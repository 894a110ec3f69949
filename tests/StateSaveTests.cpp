// Plug-in state save: the round trip, the stored layout and the model a save reads.
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace testing_support::state;

namespace
{
// The XML text of a stored block (between the 8-byte header and the final zero byte).
std::string textOf (const juce::MemoryBlock& block)
{
    // Skips the 8-byte header and drops the trailing zero. A 100-byte block yields 91 characters
    // of text.
    const auto* bytes = static_cast<const char*> (block.getData());
    return std::string (bytes + 8, block.getSize() - 9);
}

std::string defaultBankText()
{
    // Sixteen steps of the form "i,0,0,0,0,0,1,0,1,0,0" joined by ';': a default bank as the save
    // writes it, with filter 1 and the other values 0.
    std::string text;
    for (int i = 0; i < 16; ++i)
        text += (i > 0 ? ";" : "") + std::to_string (i) + ",0,0,0,0,0,1,0,1,0,0";
    return text;
}
} // namespace

//==============================================================================
TEST (State, FreshToFreshRoundTripSavesBackByteIdentical)
{
    PlimoProcessor a;
    const auto original = save (a);

    PlimoProcessor b;
    // b is given a different preset name and seed, with the undo flag set, so the restore has
    // something to overwrite and clear.
    b.applyEdit (
        [] (pl::Model& m)
        {
            m.presetName = "something else";
            m.seed = 99;
        },
        true);
    restore (b, original);

    // Saving b after restoring a's block gives the same bytes, so nothing b held before the
    // restore leaks into the text.
    EXPECT_EQ (save (b), original);
    // b's model equals asStored(a) rather than a's model, because step floats keep only six
    // significant digits in the text.
    EXPECT_EQ (b.model(), asStored (a.model()));
    EXPECT_TRUE (b.edits.undoStack.empty());
}

TEST (State, EditedModelAndParametersSurviveTheRoundTrip)
{
    PlimoProcessor a;
    a.applyEdit (
        [] (pl::Model& m)
        {
            m.mode = PlayMode::pads;
            m.division = 3;
            m.numSteps = 7;
            m.currentBank = 2;
            m.banks[2][5].pitch = -3.5f;
            m.banks[2][5].volume = -12.25f;
            m.banks[1][0].pan = -0.45f;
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
            // The preset name mixes the characters XML must escape with a non-ASCII UTF-8
            // sequence, to show that escaping and encoding both round trip.
            m.presetName = "Perreo & <Trap> \"99\" \xc3\x91";
            m.selectedStep = 6;
            m.selectedPad = 15;
        },
        false);
    setParameter (a, "salida", -6.0f);
    setParameter (a, "swing", 0.3f);
    const auto original = save (a);

    PlimoProcessor b;
    restore (b, original);
    EXPECT_EQ (b.model(), asStored (a.model()));
    EXPECT_FLOAT_EQ (parameter (b, "salida"), -6.0f);
    EXPECT_FLOAT_EQ (parameter (b, "swing"), 0.3f);
    // A second save equals the first byte for byte: the model and both parameters survive the
    // round trip unchanged.
    EXPECT_EQ (save (b), original);
}

TEST (State, SavedXmlHasTheExactAttributesInOrder)
{
    PlimoProcessor p;
    p.applyEdit (
        [] (pl::Model& m)
        {
            // Starts from a default Model, so the expected text differs from the default only in
            // the fields set here.
            m = pl::Model();
            m.presetName = "A&B \"x\" <y>";
            m.seed = -7;
            m.velocity = false;
            m.banks[3][2].pitch = 0.000015f;
            m.banks[3][2].volume = -3.5f;
            m.banks[3][2].gate = true;
        },
        false);

    const auto text = textOf (save (p));
    // No newline anywhere: the whole document is one line of text.
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    // rfind(..., 0) == 0 checks a prefix: the XML declaration, then the root element opening
    // straight into the parameter list.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PLIMOSTATE><PLIMOPARAMS><PARAM ", 0), 0u)
        << text;

    const std::string bank = defaultBankText();
    std::string bank3 = bank;
    const std::string step2 = "2,0,0,0,0,0,1,0,1,0,0";
    // In step 2 of bank 3, gate true appears as 1 in field 3, pitch 0.000015 as 1.5e-05 in field
    // 7, and volume -3.5 in field 9.
    bank3.replace (bank3.find (step2), step2.size(), "2,0,0,1,0,0,1,1.5e-05,1,-3.5,0");

    const std::string expected =
        "</PLIMOPARAMS><PLIMO mode=\"0\" div=\"1\" steps=\"16\" v0=\"" + bank + "\" v1=\"" + bank + "\" v2=\"" + bank
        + "\" v3=\"" + bank3 + "\" cur=\"0\" pads=\"" + bank
        + "\" pmode=\"0\" vel=\"0\" choke=\"0\" style=\"0\" seed=\"-7\" kauto=\"1\" kroot=\"9\""
          " kmin=\"1\" tune=\"1\" live=\"1\" freeze=\"0\" file=\"\""
          " preset=\"A&amp;B &quot;x&quot; &lt;y&gt;\" sel=\"0\" selp=\"0\"/></PLIMOSTATE>";
    ASSERT_GE (text.size(), expected.size());
    // Compares only the suffix from </PLIMOPARAMS> on. The PARAM values before it are written by
    // JUCE, and this test does not fix them.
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
    // Sorted before comparing, so the check does not depend on the order JUCE writes the PARAM
    // children in.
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
    // Bytes 4 to 7 are read as a little-endian 32-bit length.
    const uint32_t length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    // The length excludes the 8-byte header and the trailing zero, hence size - 9.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    // strlen matching the length shows that the text has no embedded zero byte before its
    // terminator.
    EXPECT_EQ (std::strlen (reinterpret_cast<const char*> (bytes + 8)), (size_t) length);
}

TEST (State, SaveUsesThePublishedModelNotOneBeingEdited)
{
    PlimoProcessor p;
    const auto before = save (p);

    // A change made in place but not yet published is not part of a save on another thread.
    p.edits.model.presetName = "half edited";
    EXPECT_EQ (save (p), before);

    p.publishSnapshot();
    // Once published, the name appears in the save, so the save does read the published snapshot.
    EXPECT_NE (textOf (save (p)).find ("preset=\"half edited\""), std::string::npos);
}
