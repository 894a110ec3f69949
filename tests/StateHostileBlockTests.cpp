// What a damaged or hostile state block may and may not do: oversized blocks, overstated
// sizes, deep nesting and entity floods; and a restore waits for the edit lock.
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace testing_support::state;

//==============================================================================
TEST (State, BlocksAboveOneMebibyteAreIgnoredQuickly)
{
    PlimoProcessor p;
    const int generation = p.snapshotGeneration.load();
    const auto before = p.model();

    const juce::String longName = juce::String::repeatedString ("x", (1 << 20) + 16);
    const auto huge = editedState (p, [&] (juce::XmlElement& e) { e.setAttribute ("preset", longName); });
    ASSERT_GT (huge.getSize(), (size_t) (1 << 20));

    // Refused unread: no time for JUCE's parser to spend on the long attribute. (CPU time
    // of this thread, which a busy machine does not stretch.)
    const double start = testing_support::threadCpuMs();
    restore (p, huge);
    EXPECT_LT (testing_support::threadCpuMs() - start, 50.0);
    EXPECT_EQ (p.snapshotGeneration.load(), generation);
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
    a.applyEdit ([] (pl::Model& m) { m.presetName = "Bounded"; }, false);
    a.parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    const auto block = save (a);

    std::unique_ptr<char[]> exact (new char[block.getSize()]);
    std::memcpy (exact.get(), block.getData(), block.getSize());

    PlimoProcessor b;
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
    for (int i = 0; i < 200000; ++i)
        nested += "<a>";
    restore (p, blockFromText (nested));

    std::string dtd = "<!DOCTYPE PLIMOSTATE [<!ENTITY e \"x\">]><PLIMOSTATE><PLIMO preset=\"&e;\"/></PLIMOSTATE>";
    restore (p, blockFromText (dtd));

    std::string entities = "<PLIMOSTATE><PLIMO preset=\"";
    for (int i = 0; i < 150000; ++i)
        entities += "&lt;";
    entities += "\"/></PLIMOSTATE>";
    const auto flood = blockFromText (entities);
    const double start = testing_support::threadCpuMs();
    restore (p, flood);
    EXPECT_LT (testing_support::threadCpuMs() - start, 200.0);

    EXPECT_EQ (p.snapshotGeneration.load(), generation);

    // A name full of characters written as entities is ordinary input.
    juce::String accented;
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
        std::lock_guard<std::recursive_mutex> lock (p.edits.editLock);
        host = std::thread ([&] { restore (p, block); });
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_EQ (p.snapshotGeneration.load(), generation);
    }
    host.join();
    EXPECT_EQ (p.snapshotGeneration.load(), generation + 1);
    EXPECT_EQ (p.model(), asStored (source.model()));
}
