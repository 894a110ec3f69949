// Bank text: the whole bank written, its round trip, and how damaged bank texts read back.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "edits/StepCodec.h"

#include <cmath>

namespace
{
using pl::Step;
using testing_support::expectSameStep;
} // namespace

//==============================================================================
TEST (Codec, WritesDefaultBankWhole)
{
    // The default bank gives each step its own position as chop and default values elsewhere, so
    // step i writes as "i,0,0,0,0,0,1,0,1,0,0".
    const auto bank = pl::makeDefaultBank();
    const auto text = bankToText (bank.data());

    EXPECT_TRUE (text.startsWith ("0,0,0,0,0,0,1,0,1,0,0;1,0,0,0,0,0,1,0,1,0,0;"));
    EXPECT_TRUE (text.endsWith (";15,0,0,0,0,0,1,0,1,0,0"));

    // Steps are split on semicolons with no quote characters, so exactly 16 tokens shows there is
    // no separator after the last step.
    const auto steps = juce::StringArray::fromTokens (text, ";", "");
    ASSERT_EQ (steps.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (steps[i], juce::String (i) + ",0,0,0,0,0,1,0,1,0,0");

    // A null bank pointer writes the same text as the default bank.
    EXPECT_EQ (bankToText (nullptr), text);
}

TEST (Codec, BankRoundTrips)
{
    pl::Bank bank;
    for (int i = 0; i < 16; ++i)
    {
        auto& s = bank[(size_t) i];
        // Seven and sixteen share no factor, so chop visits every value 0..15 once, and the other
        // fields change on different cycles so neighbouring steps differ in different fields.
        s.chop = (i * 7) % 16;
        s.reverse = i % 2 == 0;
        s.tapeStop = i % 3 == 0;
        s.gate = i % 5 == 0;
        s.mute = i % 7 == 0;
        s.lock = i % 4 == 1;
        // Stutter stays within 1..8, where reading would not clamp it.
        s.stutter = 1 + i % 8;
        // Pitch steps of 1.5 and volume steps of 6.25 are exact in binary and short in decimal, so
        // six significant digits write them without loss; -0.578356 already has six.
        s.pitch = (float) (i - 8) * 1.5f;
        s.filter = (float) (45 + i) / 100.0f; // nearest float to a two-digit decimal
        s.volume = -100.0f + 6.25f * (float) i;
        s.pan = i % 2 == 0 ? -0.578356f : 0.25f;
    }

    const auto back = bankFromText (bankToText (bank.data()));
    for (size_t i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        expectSameStep (back[i], bank[i]);
    }
}

TEST (Codec, LongFloatsComeBackRoundedToSixDigits)
{
    Step s;
    s.pitch = 0.123456789f;
    s.filter = 1.0f / 3.0f;
    s.volume = -0.0f;
    s.pan = 0.549457908f;

    const auto back = stepFromText (stepToText (s), 0);
    // 0.123456789 keeps six significant digits and reads back as 0.123457, not as the stored
    // value.
    EXPECT_EQ (back.pitch, 0.123457f);
    EXPECT_EQ (back.filter, 0.333333f);
    // Volume -0.0 is written as "-0" and is followed by the pan field.
    EXPECT_EQ (stepToText (s).fromFirstOccurrenceOf ("0.333333,", false, false), "-0,0.549458");
    EXPECT_EQ (back.volume, 0.0f);
    EXPECT_FALSE (std::signbit (back.volume)); // written as -0, read back as 0
    EXPECT_EQ (back.pan, 0.549458f);
}

TEST (Codec, ReadsDamagedBankTexts)
{
    const auto plain = pl::makeDefaultBank();

    // Empty text, text of separators only and unreadable text all read back as the default bank.
    EXPECT_EQ (bankFromText (""), plain);
    EXPECT_EQ (bankFromText (";;;"), plain);
    EXPECT_EQ (bankFromText ("garbage"), plain);

    // Five steps, then defaults with their own chops.
    juce::StringArray five;
    for (int i = 0; i < 5; ++i)
        five.add ("9,1,0,0,0,0,2,0,1,0,0");
    // Positions 5..15 are left to their defaults, which carry chop 5..15 rather than 9.
    const auto short5 = bankFromText (five.joinIntoString (";"));
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        if (i < 5)
        {
            EXPECT_EQ (short5[(size_t) i].chop, 9);
            EXPECT_TRUE (short5[(size_t) i].reverse);
            EXPECT_EQ (short5[(size_t) i].stutter, 2);
        }
        else
        {
            EXPECT_EQ (short5[(size_t) i], plain[(size_t) i]);
        }
    }

    // Twenty steps: the last four are ignored.
    juce::StringArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.add (juce::String (i % 16) + ",0,0,0,0,1,1,0,1,0,0");
    // The trailing separator and the steps after the sixteenth do not shift or change the first
    // sixteen.
    const auto long20 = bankFromText (twenty.joinIntoString (";") + ";");
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (long20[(size_t) i].chop, i);
        EXPECT_TRUE (long20[(size_t) i].lock);
    }

    // One broken step in the middle falls back alone.
    juce::StringArray mixed;
    for (int i = 0; i < 16; ++i)
        mixed.add (i == 6 ? juce::String ("1,1,1,1,1,1,4,0,1,0") : juce::String ("2,0,0,1,0,0,1,0,1,0,0"));
    const auto withBroken = bankFromText (mixed.joinIntoString (";"));
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        if (i == 6)
        {
            EXPECT_EQ (withBroken[6], plain[6]);
        }
        else
        {
            EXPECT_EQ (withBroken[(size_t) i].chop, 2);
            EXPECT_TRUE (withBroken[(size_t) i].gate);
        }
    }

    // An empty field among steps keeps that position's default.
    const auto gap = bankFromText ("5,0,0,0,0,0,1,0,1,0,0;;5,0,0,0,0,0,1,0,1,0,0");
    EXPECT_EQ (gap[0].chop, 5);
    EXPECT_EQ (gap[1], plain[1]);
    EXPECT_EQ (gap[2].chop, 5);
}

TEST (Codec, RandomTextNeverBreaksTheLimits)
{
    // Commas and semicolons are repeated so that separators come up often, and the fixed seed
    // makes every run the same.
    const char alphabet[] = ",,,,;;0123456789-+.eExnaif \t";
    juce::Random random (7);
    for (int n = 0; n < 2000; ++n)
    {
        juce::String text;
        const int length = random.nextInt (400);
        for (int c = 0; c < length; ++c)
            text << alphabet[random.nextInt ((int) sizeof (alphabet) - 1)];

        for (const auto& s : bankFromText (text))
        {
            // Whatever the text, chop stays within 0..15 and stutter within 1..8.
            ASSERT_GE (s.chop, 0);
            ASSERT_LE (s.chop, 15);
            ASSERT_GE (s.stutter, 1);
            ASSERT_LE (s.stutter, 8);
        }
    }
}
