// Step text: the exact text written, and how every kind of damaged step text reads back.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "edits/StepCodec.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using pl::Step;

// Fields in order are chop, reverse, tapeStop, gate, mute, lock, stutter, pitch, filter, volume
// and pan, so the default step has stutter 1 and filter 1 and every other field 0.
const juce::String defaultStep3 = "3,0,0,0,0,0,1,0,1,0,0";

// Only chop depends on the position; every other field keeps the Step default.
Step defaultAt (int position)
{
    Step s;
    s.chop = position;
    return s;
}

using testing_support::expectSameStep;

// Step text of the default step of position 3 with field f (0-based) replaced.
juce::String withField (int f, const juce::String& value)
{
    // Splitting on commas with no quote characters gives eleven fields, so replacing one still
    // leaves eleven.
    auto fields = juce::StringArray::fromTokens (defaultStep3, ",", "");
    fields.set (f, value);
    return fields.joinIntoString (",");
}
} // namespace

//==============================================================================
TEST (Codec, WritesDefaultStep)
{
    EXPECT_EQ (stepToText (defaultAt (3)), defaultStep3);
}

TEST (Codec, WritesEveryFieldInOrder)
{
    Step s;
    s.chop = 12;
    s.reverse = true;
    s.gate = true;
    s.lock = true;
    s.stutter = 8;
    s.pitch = -12.0f;
    s.filter = 0.45f;
    s.volume = -3.5f;
    s.pan = 0.123456789f;
    EXPECT_EQ (stepToText (s), "12,1,0,1,0,1,8,-12,0.45,-3.5,0.123457");

    Step t;
    t.tapeStop = true;
    t.mute = true;
    // Writing does no clamping: out-of-range chop and stutter appear in the text as stored.
    t.stutter = -2; // written as stored
    t.chop = -7;
    EXPECT_EQ (stepToText (t), "-7,0,1,0,1,0,-2,0,1,0,0");
}

TEST (Codec, FloatTextIsSixSignificantDigits)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The cases show six significant digits, trailing zeros dropped, and exponent form once the
    // exponent falls below -4 or reaches 6: 0.0001 stays fixed while 0.00001 becomes 1e-05, and
    // 999999 stays fixed while 1000000 becomes 1e+06.
    const Case cases[] = {
        { 0.0f, "0" },
        { 1.0f, "1" },
        { -12.0f, "-12" },
        { 0.45f, "0.45" },
        { -3.5f, "-3.5" },
        { 0.123456789f, "0.123457" },
        { 0.000015f, "1.5e-05" },
        { 0.0001f, "0.0001" },
        { 0.00001f, "1e-05" },
        { 123456.0f, "123456" },
        { 999999.0f, "999999" },
        { 1000000.0f, "1e+06" },
        { 1234567.0f, "1.23457e+06" },
        { -1e30f, "-1e+30" },
        { 1e-30f, "1e-30" },
        { -0.0f, "-0" },
        { 2.5f, "2.5" },
        { 100.0f, "100" },
        { std::numeric_limits<float>::infinity(), "inf" },
    };

    for (const auto& c : cases)
    {
        Step s;
        s.pan = c.value;
        // Pan is the last field, so its text is whatever follows the last comma.
        EXPECT_EQ (stepToText (s).fromLastOccurrenceOf (",", false, false), c.text) << c.value;
    }
}

//==============================================================================
TEST (Codec, ReadsStepTexts)
{
    struct Case
    {
        const char* text;
        int position;
        // Each case only names the fields that differ from the default step at its position.
        std::function<void (Step&)> expect; // applied to the default step of the position
    };

    const Case cases[] = {
        { "3,0,0,0,0,0,1,0,1,0,0", 3, [] (Step&) {} },
        { "12,1,0,1,0,1,8,-12,0.45,-3.5,0.123457", 0,
          [] (Step& s)
          {
              s.chop = 12;
              s.reverse = s.gate = s.lock = true;
              s.stutter = 8;
              s.pitch = -12.0f;
              s.filter = 0.45f;
              s.volume = -3.5f;
              s.pan = 0.123457f;
          } },
        { "0,0,1,0,1,0,2,7,0.5,-6,-0.25", 9,
          [] (Step& s)
          {
              s.chop = 0;
              s.tapeStop = s.mute = true;
              s.stutter = 2;
              s.pitch = 7.0f;
              s.filter = 0.5f;
              s.volume = -6.0f;
              s.pan = -0.25f;
          } },
        // Too short: nothing is taken, even from valid fields.
        { "7,1,1,1,1,1,4,3,0.5,-6", 2, [] (Step&) {} },
        { "", 5, [] (Step&) {} },
        { "hello", 11, [] (Step&) {} },
        { "7", 4, [] (Step&) {} },
        // Longer texts are read from their first eleven fields.
        { "7,1,0,0,0,0,4,3,0.5,-6,0.25,999", 2,
          [] (Step& s)
          {
              s.chop = 7;
              s.reverse = true;
              s.stutter = 4;
              s.pitch = 3.0f;
              s.filter = 0.5f;
              s.volume = -6.0f;
              s.pan = 0.25f;
          } },
        { "7,1,0,0,0,0,4,3,0.5,-6,0.25,x,y,z,,", 2,
          [] (Step& s)
          {
              s.chop = 7;
              s.reverse = true;
              s.stutter = 4;
              s.pitch = 3.0f;
              s.filter = 0.5f;
              s.volume = -6.0f;
              s.pan = 0.25f;
          } },
        // Eleven empty fields: all zero, stutter clamped up to 1, and chop 0 rather than
        // the position's.
        { ",,,,,,,,,,", 9,
          [] (Step& s)
          {
              s.chop = 0;
              s.filter = 0.0f;
          } },
        // A separator at the end makes an empty last field.
        { "1,0,0,0,0,0,1,0,1,0,", 6, [] (Step& s) { s.chop = 1; } },
        { "1,0,0,0,0,0,1,0,1,0", 6, [] (Step&) {} },
        // Garbage in every field reads as zeros.
        { "a,b,c,d,e,f,g,h,i,j,k", 8,
          [] (Step& s)
          {
              s.chop = 0;
              s.filter = 0.0f;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto expected = defaultAt (c.position);
        c.expect (expected);
        expectSameStep (stepFromText (c.text, c.position), expected);
    }
}

TEST (Codec, OnlyTheExactTextOneSetsAFlag)
{
    struct Case
    {
        const char* field;
        bool value;
    };
    // Only the exact text "1" sets a flag; whitespace, a leading zero, a sign, a decimal point or
    // another number all leave it clear.
    const Case cases[] = { { "1", true },  { " 1", false }, { "1 ", false }, { "01", false }, { "true", false },
                           { "0", false }, { "", false },   { "2", false },  { "-1", false }, { "1.0", false } };

    for (int flag = 1; flag <= 5; ++flag)
        for (const auto& c : cases)
        {
            const auto s = stepFromText (withField (flag, c.field), 3);
            // The leading false pads index 0 so that each entry's index equals its field number
            // 1..5.
            const bool flags[6] = { false, s.reverse, s.tapeStop, s.gate, s.mute, s.lock };
            for (int f = 1; f <= 5; ++f)
                EXPECT_EQ (flags[f], f == flag && c.value) << "flag field " << flag << " holding '" << c.field << "'";
        }
}

TEST (Codec, IntegerFieldsReadLikeAtoiThenClamp)
{
    struct Case
    {
        const char* field;
        int chop, stutter;
    };
    // Reading takes leading whitespace, an optional sign and digits, and stops at the first other
    // character, so "3.9" gives 3 and "1e3" gives 1. The number is then clamped: "99" gives chop
    // 15 and stutter 8, and "0" gives chop 0 and stutter 1.
    const Case cases[] = {
        { "-3", 0, 1 },  { "99", 15, 8 }, { " 7", 7, 7 },  { "7x", 7, 7 }, { "x", 0, 1 },
        { "", 0, 1 },    { "0", 0, 1 },   { "16", 15, 8 }, { "8", 8, 8 },  { "+5", 5, 5 },
        { "3.9", 3, 3 }, { "\t2", 2, 2 }, { "15", 15, 8 }, { "-0", 0, 1 }, { "1e3", 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        EXPECT_EQ (stepFromText (withField (0, c.field), 3).chop, c.chop);
        EXPECT_EQ (stepFromText (withField (6, c.field), 3).stutter, c.stutter);
    }

    // Far out of int range: whatever atoi makes of it, the clamp holds.
    const auto huge = stepFromText (withField (0, "99999999999999999999"), 3);
    EXPECT_GE (huge.chop, 0);
    EXPECT_LE (huge.chop, 15);
}

TEST (Codec, FloatFieldsAreTakenAsRead)
{
    struct Case
    {
        const char* field;
        float value;
    };
    // Float fields skip leading whitespace and ignore trailing junk; "1e40" is beyond float range
    // and comes out as infinity.
    const Case cases[] = {
        { "abc", 0.0f },
        { "-1e3", -1000.0f },
        { " 2.5", 2.5f },
        { "2.5x", 2.5f },
        { "1.5e-05", 0.000015f },
        { "", 0.0f },
        { ".5", 0.5f },
        { "+7", 7.0f },
        { "-", 0.0f },
        { "250", 250.0f },
        { "1e40", std::numeric_limits<float>::infinity() },
        { "inf", std::numeric_limits<float>::infinity() },
        { "-inf", -std::numeric_limits<float>::infinity() },
    };

    // Fields 7..10: pitch, filter, volume and pan, none of them range-checked.
    for (int f = 7; f <= 10; ++f)
        for (const auto& c : cases)
        {
            const auto s = stepFromText (withField (f, c.field), 3);
            const float read[4] = { s.pitch, s.filter, s.volume, s.pan };
            // Subtracting 7 maps fields 7..10 to pitch, filter, volume and pan.
            EXPECT_EQ (read[f - 7], c.value) << "field " << f << " holding '" << c.field << "'";
        }

    // NaN is accepted into filter just as it is read.
    EXPECT_TRUE (std::isnan (stepFromText (withField (8, "nan"), 3).filter));

    // JUCE's reader skips leading zeros and so drops the sign of a negative zero.
    for (const char* zero : { "-0", "0", "0.000" })
    {
        const auto read = stepFromText (withField (10, zero), 3).pan;
        EXPECT_EQ (read, 0.0f) << zero;
        EXPECT_FALSE (std::signbit (read)) << zero;
    }
}

TEST (Codec, PositionOutsideTheBankIsClampedForTheDefaultStep)
{
    // Position 20 gives the default chop 15 and position -4 gives chop 0, so the position is
    // brought into 0..15 before it becomes the chop.
    EXPECT_EQ (stepFromText ("", 20).chop, 15);
    EXPECT_EQ (stepFromText ("", -4).chop, 0);
}
