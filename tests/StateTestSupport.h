#pragma once

// Saving, restoring and editing plug-in state blocks in the state tests.
#include "TestHelpers.h"
#include "edits/StateCodec.h"
#include "edits/StepCodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testing_support::state
{
inline juce::MemoryBlock save (PlimoProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (PlimoProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

inline juce::MemoryBlock blockFromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

inline juce::MemoryBlock blockFromText (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

// A saved state of p with its "PLIMO" element changed by edit.
inline juce::MemoryBlock editedState (PlimoProcessor& p, const std::function<void (juce::XmlElement&)>& edit)
{
    const auto saved = save (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    EXPECT_NE (xml, nullptr);
    auto* model = xml->getChildByName ("PLIMO");
    EXPECT_NE (model, nullptr);
    edit (*model);
    return blockFromXml (*xml);
}

inline void setParameter (PlimoProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// The model as a save stores it: step floats keep six significant digits in the text
// (the generator's pan values have more).
inline pl::Model asStored (pl::Model m)
{
    for (auto& bank : m.banks)
        bank = bankFromText (bankToText (bank.data()));
    m.pads = bankFromText (bankToText (m.pads.data()));
    return m;
}

inline float parameter (PlimoProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}
} // namespace testing_support::state
