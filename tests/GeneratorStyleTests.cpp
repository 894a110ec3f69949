// Style banks of the pattern generator. The pattern values below were computed
// independently of this code; any change in draw order, float precision or product order
// shows up as a different bank.
#include <gtest/gtest.h>

#include "GeneratorTestSupport.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>

using namespace testing_support::generator;

//==============================================================================
TEST (Generator, StyleNames)
{
    const char* expected[8] = { "Reggaet\xc3\xb3n", "Trap", "Drill", "Dembow", "Afro", "R&B", "House", "Pop" };
    for (int s = 0; s < 8; ++s)
    {
        EXPECT_STREQ (styleNames[s], expected[s]);
        EXPECT_EQ (styleName (s), juce::String::fromUTF8 (expected[s]));
    }
    // The UTF-8 o-acute takes two bytes, but styleName decodes it to one character, so the name is
    // 9 characters long.
    EXPECT_EQ (styleName (0).length(), 9); // one character for the accented o
    // Out-of-range styles clamp: -4 gives style 0 and 12 gives the last style, Pop.
    EXPECT_EQ (styleName (-4), styleName (0));
    EXPECT_EQ (styleName (12), "Pop");
}

TEST (Generator, PerreoStutterBankA)
{
    expectSameBank (buildStyleBank (0, 16, 0.6f, 11, plainBank), perreoStutterBankA());
}

TEST (Generator, TrapRollsBankA)
{
    // withChops sets only the chop order. The steps that follow add stutters, pitches, reverses
    // and the tape stop on the last step, over the defaults.
    auto b = withChops ({ 0, 1, 2, 2, 2, 2, 2, 2, 8, 9, 10, 12, 12, 12, 8, 8 });
    for (int i : { 1, 4, 8, 13 })
        b[(size_t) i].stutter = 2;
    b[11].stutter = 4;
    b[14].stutter = 8;
    b[4].pitch = 7.0f;
    b[9].pitch = 12.0f;
    for (int i : { 9, 10, 14 })
        b[(size_t) i].reverse = true;
    b[15].tapeStop = true;

    expectSameBank (buildStyleBank (1, 16, 0.75f, 47, plainBank), b);
}

TEST (Generator, DrillGlideBankA)
{
    auto b = withChops ({ 0, 1, 12, 3, 3, 3, 3, 7, 7, 9, 10, 11, 12, 0, 0, 15 });
    b[1].filter = 0.6121872663f;
    for (int i : { 2, 4, 13, 15 })
        b[(size_t) i].pitch = -12.0f;
    for (int i : { 3, 6, 15 })
        b[(size_t) i].reverse = true;
    b[9].gate = true;
    for (int i : { 1, 9, 12 })
        b[(size_t) i].stutter = 4;
    b[10].stutter = 2;
    b[14].stutter = 8;

    const auto actual = buildStyleBank (2, 16, 0.6f, 61, plainBank);
    // Checks the filter against a tolerance as well, so a mismatch shows up as a near-miss on this
    // value and not only as a bank difference.
    EXPECT_NEAR (actual[1].filter, 0.6121873, 5e-8);
    expectSameBank (actual, b);
}

TEST (Generator, DrillFilterSweepsAreFloatProducts)
{
    // Five filter values in one bank; step 4's differs in the last bit if formed in double.
    auto b = withChops ({ 0, 4, 2, 2, 4, 15, 15, 7, 7, 9, 10, 10, 12, 13, 14, 15 });
    b[0].pitch = 7.0f;
    b[4].filter = 0.454865098f;
    b[7].reverse = true;
    b[7].filter = 0.609694302f;
    b[8].stutter = 8;
    b[9].pan = 0.533254087f;
    b[10].gate = true;
    b[10].filter = 0.599399269f;
    b[11].stutter = 4;
    b[11].filter = 0.507049203f;
    b[12].pitch = -12.0f;
    b[12].filter = 0.747191906f;
    b[13].reverse = true;
    b[13].pan = 0.43129164f;
    b[14].reverse = true;
    b[14].mute = true;
    b[15].reverse = true;
    b[15].gate = true;
    b[15].stutter = 4;

    // Seed 3 is used instead of a preset seed because it gives five filter values in one Drill
    // bank.
    expectSameBank (buildStyleBank (2, 16, 0.6f, 3, plainBank), b);
}

TEST (Generator, OutOfRangeStyleUsesFirstRowWithoutStyleRules)
{
    // Styles 8 and 9 share row 0 and no style-specific rule (unlike style 0's anchors), so
    // two seeds whose keys agree modulo 2^32 must give the same bank. The second seed makes
    // seed * 7919 wrap, so this also pins the key to unsigned 32-bit arithmetic.
    uint32_t inverse = 7919u; // 7919^-1 mod 2^32 by Newton's iteration
    // Each pass doubles the number of correct low bits of the inverse of an odd number. 7919 is
    // its own inverse modulo 8, since any odd square is 1 mod 8, so it starts with 3 correct bits.
    // Five passes give 96 bits, more than the 32 needed.
    for (int n = 0; n < 5; ++n)
        inverse *= 2u - 7919u * inverse;
    ASSERT_EQ (inverse * 7919u, 1u);

    const int seed = 1000;
    // The keys agree when twin × 7919 + 9 × 104729 equals 1000 × 7919 + 8 × 104729 modulo 2^32.
    // That holds for twin = seed − 104729 × inverse.
    const int twin = (int) ((uint32_t) seed - 104729u * inverse);
    EXPECT_EQ (twin, -2092975247);

    auto b = withChops ({ 0, 1, 2, 2, 2, 2, 2, 2, 8, 8, 10, 11, 12, 4, 14, 15 });
    b[2].pan = 0.549457908f;
    b[5].reverse = true;
    b[5].pitch = -5.0f;
    b[7].stutter = 2;
    b[9].mute = true;
    b[13].mute = true;
    b[15].pan = -0.578356266f;

    expectSameBank (buildStyleBank (8, 16, 0.5f, seed, plainBank), b);
    expectSameBank (buildStyleBank (9, 16, 0.5f, twin, plainBank), b);
    // Style -1 needs its key to match style 8: seed' × 7919 − 104729 must equal seed × 7919 + 8 ×
    // 104729, which gives seed' = seed + 9 × 104729 × inverse.
    expectSameBank (buildStyleBank (-1, 16, 0.5f, (int) ((uint32_t) seed + 9u * 104729u * inverse), plainBank), b);
}

TEST (Generator, FourStepBarStartJumpTakesNoDraw)
{
    // Both patterns contain a bar-start jump; an extra draw there would shift every
    // later test of the step.
    {
        // Four steps of style 4 with seed 4; the bank must match exactly, so any extra draw would
        // change a later step.
        auto b = withChops ({ 0, 0, 2, 0 });
        b[2].stutter = 2;
        b[3].stutter = 4;
        expectSameBank (buildStyleBank (4, 4, 0.5f, 4, plainBank), b);
    }
    {
        auto b = withChops ({ 0, 2, 0, 3 });
        b[3].stutter = 4;
        expectSameBank (buildStyleBank (7, 4, 0.5f, 5, plainBank), b);
    }
}

TEST (Generator, IsDeterministic)
{
    // Two builds with the same arguments must give the same bank for every style, so the generator
    // keeps no hidden state between calls.
    for (int style = 0; style < 8; ++style)
        EXPECT_EQ (buildStyleBank (style, 13, 0.37f, 9001 + style, plainBank),
                   buildStyleBank (style, 13, 0.37f, 9001 + style, plainBank));
}

TEST (Generator, ClampsStepCountAndDensity)
{
    for (int style : { 0, 2, 5 })
    {
        SCOPED_TRACE (style);
        // Step counts clamp to the range 4 to 16: 1 and -9 behave as 4, and 40 as 16. Density
        // clamps to 0 to 1, and NaN is treated as 0.
        EXPECT_EQ (buildStyleBank (style, 1, 0.5f, 77, plainBank), buildStyleBank (style, 4, 0.5f, 77, plainBank));
        EXPECT_EQ (buildStyleBank (style, -9, 0.5f, 77, plainBank), buildStyleBank (style, 4, 0.5f, 77, plainBank));
        EXPECT_EQ (buildStyleBank (style, 40, 0.5f, 77, plainBank), buildStyleBank (style, 16, 0.5f, 77, plainBank));
        EXPECT_EQ (buildStyleBank (style, 16, 1.7f, 77, plainBank), buildStyleBank (style, 16, 1.0f, 77, plainBank));
        EXPECT_EQ (buildStyleBank (style, 16, -2.0f, 77, plainBank), buildStyleBank (style, 16, 0.0f, 77, plainBank));
        EXPECT_EQ (buildStyleBank (style, 16, std::numeric_limits<float>::quiet_NaN(), 77, plainBank),
                   buildStyleBank (style, 16, 0.0f, 77, plainBank));
    }
}

TEST (Generator, ExtremeSeedsAreSafe)
{
    // The largest, smallest and -1 seeds are run for every style; the test only requires that each
    // build runs and repeats.
    for (int seed : { std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), -1 })
        for (int style = 0; style < 8; ++style)
        {
            const auto b = buildStyleBank (style, 16, 1.0f, seed, plainBank);
            EXPECT_EQ (b, buildStyleBank (style, 16, 1.0f, seed, plainBank));
        }
}

TEST (Generator, ValuesStayWithinTheirSets)
{
    const std::set<float> pitches { 0.0f, 5.0f, -5.0f, 7.0f, -7.0f, 12.0f, -12.0f };
    std::set<int> stuttersSeen;
    std::set<float> pitchesSeen;
    bool sawFilter = false, sawLeft = false, sawRight = false, sawTapeStop = false;

    for (int style = 0; style < 8; ++style)
        for (int n = 4; n <= 16; ++n)
            for (float density : { 0.0f, 0.35f, 0.7f, 1.0f })
                for (int seed = 0; seed < 24; ++seed)
                {
                    // The seed changes with both the loop counter and n, so each step count is
                    // sampled with 24 different seeds.
                    const auto bank = buildStyleBank (style, n, density, seed * 131 + n, plainBank);
                    for (int i = 0; i < 16; ++i)
                    {
                        const auto& s = bank[(size_t) i];
                        SCOPED_TRACE ("style " + std::to_string (style) + " n " + std::to_string (n) + " step "
                                      + std::to_string (i));

                        // Steps at or beyond the step count must come back exactly as in the plain
                        // bank.
                        if (i >= n)
                        {
                            ASSERT_EQ (s, plainBank[(size_t) i]);
                            continue;
                        }

                        ASSERT_GE (s.chop, 0);
                        ASSERT_LT (s.chop, n);
                        ASSERT_TRUE (s.stutter == 1 || s.stutter == 2 || s.stutter == 4 || s.stutter == 8);
                        ASSERT_EQ (pitches.count (s.pitch), 1u) << s.pitch;
                        // Only style 2 (Drill) may lower the filter, and only into the range 0.45
                        // to 0.75.
                        ASSERT_TRUE (s.filter == 1.0f || (style == 2 && s.filter >= 0.45f && s.filter <= 0.75f));
                        // Pan is either centred or between 0.25 and 0.6 in size, to either side.
                        ASSERT_TRUE (s.pan == 0.0f || (std::abs (s.pan) >= 0.25f && std::abs (s.pan) <= 0.6f));
                        ASSERT_EQ (s.volume, 0.0f);
                        ASSERT_FALSE (s.lock);

                        // A tape stop appears only on the last step and never together with a
                        // stutter.
                        if (s.tapeStop)
                        {
                            ASSERT_EQ (i, n - 1);
                            ASSERT_EQ (s.stutter, 1);
                        }

                        // Step 0 always plays chop 0 with no reverse, gate, mute or pan.
                        if (i == 0)
                        {
                            ASSERT_EQ (s.chop, 0);
                            ASSERT_FALSE (s.reverse || s.gate || s.mute);
                            ASSERT_EQ (s.pan, 0.0f);
                        }
                        if (i == 1)
                        {
                            ASSERT_FALSE (s.mute);
                        }
                        // Every fourth step, including step 0, is free of reverse, gate, mute and
                        // pan.
                        if (i % 4 == 0)
                        {
                            ASSERT_FALSE (s.reverse || s.gate || s.mute || s.pan != 0.0f);
                        }

                        stuttersSeen.insert (s.stutter);
                        pitchesSeen.insert (s.pitch);
                        sawFilter = sawFilter || s.filter != 1.0f;
                        sawLeft = sawLeft || s.pan < 0.0f;
                        sawRight = sawRight || s.pan > 0.0f;
                        sawTapeStop = sawTapeStop || s.tapeStop;
                    }
                }

    // Over this many patterns every value of every set shows up.
    EXPECT_EQ (stuttersSeen, (std::set<int> { 1, 2, 4, 8 }));
    EXPECT_EQ (pitchesSeen, pitches);
    // Filter sweeps, both pan sides and a tape stop must each appear at least once across the
    // sweep.
    EXPECT_TRUE (sawFilter && sawLeft && sawRight && sawTapeStop);
}
