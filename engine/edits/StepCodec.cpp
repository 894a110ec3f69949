#include "edits/StepCodec.h"

// A step is eleven comma-separated fields, a bank sixteen steps separated by ";".
// Reading never fails: whatever does not fit degrades to default steps or zero values.

namespace
{
constexpr int fieldsPerStep = 11;

pl::Step defaultStep (int position) noexcept
{
    pl::Step step;
    step.chop = juce::jlimit (0, 15, position);
    return step;
}

const char* flagText (bool flag) noexcept
{
    return flag ? "1" : "0";
}

// Only the exact text "1" counts as set: " 1", "01" and "true" do not.
bool readFlag (const juce::String& field)
{
    return field == "1";
}
} // namespace

juce::String stepToText (const pl::Step& step)
{
    // juce::String (float) writes %g with six significant digits, e.g. 1.5e-05.
    juce::String text;
    text << juce::String (step.chop) << ',' << flagText (step.reverse) << ',' << flagText (step.tapeStop) << ','
         << flagText (step.gate) << ',' << flagText (step.mute) << ',' << flagText (step.lock) << ','
         << juce::String (step.stutter) << ',' << juce::String (step.pitch) << ',' << juce::String (step.filter) << ','
         << juce::String (step.volume) << ',' << juce::String (step.pan);
    return text;
}

pl::Step stepFromText (const juce::String& text, int position)
{
    const auto fields = juce::StringArray::fromTokens (text, ",", "");

    // A short text is taken as damaged as a whole: none of its fields is used.
    if (fields.size() < fieldsPerStep)
        return defaultStep (position);

    pl::Step step;
    step.chop = juce::jlimit (0, 15, fields[0].getIntValue());
    step.reverse = readFlag (fields[1]);
    step.tapeStop = readFlag (fields[2]);
    step.gate = readFlag (fields[3]);
    step.mute = readFlag (fields[4]);
    step.lock = readFlag (fields[5]);
    step.stutter = juce::jlimit (1, 8, fields[6].getIntValue());

    // Taken as read; the state reader sanitises non-finite values itself.
    step.pitch = fields[7].getFloatValue();
    step.filter = fields[8].getFloatValue();
    step.volume = fields[9].getFloatValue();
    step.pan = fields[10].getFloatValue();
    return step;
}

juce::String bankToText (const pl::Step* firstOfSixteen)
{
    const auto plain = pl::makeDefaultBank();
    const pl::Step* steps = firstOfSixteen != nullptr ? firstOfSixteen : plain.data();

    juce::String text;
    text.preallocateBytes (16 * 40);
    for (int i = 0; i < 16; ++i)
    {
        if (i > 0)
            text << ';';
        text << stepToText (steps[i]);
    }
    return text;
}

pl::Bank bankFromText (const juce::String& text)
{
    auto bank = pl::makeDefaultBank();
    const auto fields = juce::StringArray::fromTokens (text, ";", "");

    for (int i = 0; i < 16 && i < fields.size(); ++i)
        bank[(size_t) i] = stepFromText (fields[i], i);

    return bank;
}
