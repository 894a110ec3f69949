// Pattern generator, factory presets and bank operations. The pattern values below were
// computed independently of this code; any change in draw order, float precision or
// product order shows up as a different bank.
#include <gtest/gtest.h>

#include "Generator.h"
#include "TestHelpers.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <set>

namespace
{
using pl::Bank;

// Passed as the current bank when no locks are wanted, and used as the reference for every
// position that must come back untouched.
const Bank plainBank = pl::makeDefaultBank();

// Copies the default bank and writes the listed chops into steps 0, 1, 2 and so on; all other
// fields and later steps stay default, so a four-entry list suits the four-step tests.
Bank withChops (std::initializer_list<int> chops)
{
    auto bank = plainBank;
    int i = 0;
    for (int c : chops)
        bank[(size_t) i++].chop = c;
    return bank;
}

// Walks all 16 positions, not just the step count, and traces the index so that a mismatch reports
// which step differs rather than just two unequal banks.
void expectSameBank (const Bank& actual, const Bank& expected)
{
    for (size_t i = 0; i < 16; ++i)
    {
        SCOPED_TRACE ("step " + std::to_string (i));
        testing_support::expectSameStep (actual[i], expected[i]);
    }
}

// Compact, bit-exact description of a bank: per step the chop, then r t g m for the
// flags, x stutter, p pitch, f filter and n pan when they differ from the default.
std::string describe (const Bank& bank)
{
    std::string out;
    char buffer[64];
    for (const auto& s : bank)
    {
        // A space goes only between steps, so the string has no leading or trailing space and can
        // be compared with the literal patterns below.
        if (! out.empty())
            out += ' ';
        out += std::to_string (s.chop);
        // Flags are appended in a fixed order, with L for lock even though generated steps never
        // carry it.
        out += s.reverse ? "r" : "";
        out += s.tapeStop ? "t" : "";
        out += s.gate ? "g" : "";
        out += s.mute ? "m" : "";
        out += s.lock ? "L" : "";
        // Stutter 1 is the default and is left out, so "8x2" means chop 8 with stutter 2.
        if (s.stutter != 1)
            out += "x" + std::to_string (s.stutter);
        // Pitches are whole semitones, so %g's six significant digits print them exactly, such as
        // p-12 or p5.
        if (s.pitch != 0.0f)
            out += (std::snprintf (buffer, sizeof (buffer), "p%g", (double) s.pitch), buffer);
        // Filter defaults to 1 while volume and pan default to 0; %.9g prints enough digits to
        // round-trip any float, which keeps the description bit-exact.
        if (s.filter != 1.0f)
            out += (std::snprintf (buffer, sizeof (buffer), "f%.9g", (double) s.filter), buffer);
        if (s.volume != 0.0f)
            out += (std::snprintf (buffer, sizeof (buffer), "v%.9g", (double) s.volume), buffer);
        if (s.pan != 0.0f)
            out += (std::snprintf (buffer, sizeof (buffer), "n%.9g", (double) s.pan), buffer);
    }
    return out;
}

// Bank A for style 0, 16 steps, density 0.6 and seed 11, which are the settings of the "Perreo
// Stutter 01" preset. It matches the first pattern row in EveryFactoryPresetBank and is reused by
// the lock, preset and generate tests.
Bank perreoStutterBankA()
{
    auto b = withChops ({ 0, 0, 2, 3, 4, 8, 9, 1, 1, 1, 1, 8, 12, 13, 12, 15 });
    b[3].gate = true;
    b[9].mute = true;
    b[14].reverse = true;
    b[5].stutter = 2;
    b[12].stutter = 2;
    b[13].stutter = 4;
    return b;
}

// A distinctive step that no generator would write.
pl::Step oddStep (int chop)
{
    pl::Step s;
    s.chop = chop;
    // Lock is among these flags, so this step is treated as locked wherever it is placed.
    s.reverse = s.tapeStop = s.gate = s.mute = s.lock = true;
    s.stutter = 3;
    s.pitch = 1.25f;
    s.filter = 0.2f;
    s.volume = -7.5f;
    s.pan = 0.9f;
    return s;
}
} // namespace

//==============================================================================
TEST (Generator, SeedingAndWarmUpGiveTheKnownState)
{
    // Style 0, seed 11: key 11 * 7919 + 0 * 104729.
    PatternRandom r (87109u);
    // Pins the raw state after construction and the first output, so a change to seeding or
    // warm-up fails here before it shows up as a wrong bank.
    EXPECT_EQ (r.x, 0x9AB6BB3A9416FE69ull);
    EXPECT_EQ (r.next(), 0xD99C3CF3E8E669D5ull);
}

TEST (Generator, UniformAndIndexDrawsUseTheDocumentedBits)
{
    PatternRandom u (87109u);
    // Floats are compared exactly; each call consumes one state advance, so these are the first
    // three draws.
    EXPECT_EQ (u.uniform(), 0.48872071504592896f);
    EXPECT_EQ (u.uniform(), 0.2632359266281128f);
    EXPECT_EQ (u.uniform(), 0.01255333423614502f);

    PatternRandom i (87109u);
    // index does not simply scale uniform: the first uniform here is about 0.489, and 0.489 times
    // 16 would give 7, yet index gives 13.
    EXPECT_EQ (i.index (16), 13u);

    // A full 64-bit key is used as given, and the low 32 bits of x >> 11 are reduced.
    PatternRandom k (0x0123456789ABCDEFull);
    // The same sequence is what randomizeChops produces for this key in
    // RandomizeMatchesTheKnownSequence, one draw per step in order.
    const uint32_t expected[16] = { 12, 4, 14, 12, 2, 0, 11, 7, 3, 1, 15, 5, 9, 6, 1, 9 };
    for (auto e : expected)
        EXPECT_EQ (k.index (16), e);
}

TEST (Generator, UniformStaysBelowOne)
{
    PatternRandom r (42u);
    // ASSERT rather than EXPECT stops at the first bad draw instead of reporting thousands of
    // failures.
    for (int n = 0; n < 20000; ++n)
    {
        const float u = r.uniform();
        ASSERT_GE (u, 0.0f);
        ASSERT_LT (u, 1.0f);
    }
}

TEST (Generator, StyleNames)
{
    // The escape is a two-byte UTF-8 sequence, which fromUTF8 turns into one character; that is
    // why the length below is 9.
    const char* expected[8] = { "Reggaet\xc3\xb3n", "Trap", "Drill", "Dembow", "Afro", "R&B", "House", "Pop" };
    for (int s = 0; s < 8; ++s)
    {
        EXPECT_STREQ (styleNames[s], expected[s]);
        EXPECT_EQ (styleName (s), juce::String::fromUTF8 (expected[s]));
    }
    EXPECT_EQ (styleName (0).length(), 9); // one character for the accented o
    // Names clamp at both ends, unlike bank generation, where styles past the table fall back to
    // row 0 without style rules.
    EXPECT_EQ (styleName (-4), styleName (0));
    EXPECT_EQ (styleName (12), "Pop");
}

//==============================================================================
TEST (Generator, PerreoStutterBankA)
{
    // Bank A of the preset with these arguments.
    expectSameBank (buildStyleBank (0, 16, 0.6f, 11, plainBank), perreoStutterBankA());
}

TEST (Generator, TrapRollsBankA)
{
    // Style 1, seed 47, density 0.75 are the "Trap Rolls" settings; the same bank appears as "0
    // 1x2 2 2 2x2p7 ..." in the preset table test.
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
    // Written with ten digits so the float literal rounds to the exact generated value; describe
    // prints the same value as 0.612187266.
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
    // A tolerance check first gives a readable failure if the value is far off, before the
    // bit-exact comparison below.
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

    // Seed 3 is not a preset seed; it was chosen because it yields five filter sweeps in one bank.
    expectSameBank (buildStyleBank (2, 16, 0.6f, 3, plainBank), b);
}

TEST (Generator, OutOfRangeStyleUsesFirstRowWithoutStyleRules)
{
    // Styles 8 and 9 share row 0 and no style-specific rule (unlike style 0's anchors), so
    // two seeds whose keys agree modulo 2^32 must give the same bank. The second seed makes
    // seed * 7919 wrap, so this also pins the key to unsigned 32-bit arithmetic.
    uint32_t inverse = 7919u; // 7919^-1 mod 2^32 by Newton's iteration
    for (int n = 0; n < 5; ++n)
        inverse *= 2u - 7919u * inverse;
    ASSERT_EQ (inverse * 7919u, 1u);

    const int seed = 1000;
    // Key = seed * 7919 + style * 104729. Style 9 adds one more 104729 than style 8, so
    // subtracting 104729 times the inverse of 7919 from the seed cancels it modulo 2^32.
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

    // All three calls can produce this bank only if out-of-range styles share row 0 and the key
    // arithmetic wraps at 32 bits.
    expectSameBank (buildStyleBank (8, 16, 0.5f, seed, plainBank), b);
    expectSameBank (buildStyleBank (9, 16, 0.5f, twin, plainBank), b);
    // Style -1 subtracts 104729, so the seed is raised by nine multiples of 104729 times the
    // inverse to reach style 8's key.
    expectSameBank (buildStyleBank (-1, 16, 0.5f, (int) ((uint32_t) seed + 9u * 104729u * inverse), plainBank), b);
}

TEST (Generator, FourStepBarStartJumpTakesNoDraw)
{
    // Both patterns contain a bar-start jump; an extra draw there would shift every
    // later test of the step.
    {
        // Style 4 with four steps; steps 4 to 15 stay default because withChops was given only
        // four chops.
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
    // Step count 13 and density 0.37 are away from the usual values, so any state kept between
    // calls would show up as a difference.
    for (int style = 0; style < 8; ++style)
        EXPECT_EQ (buildStyleBank (style, 13, 0.37f, 9001 + style, plainBank),
                   buildStyleBank (style, 13, 0.37f, 9001 + style, plainBank));
}

TEST (Generator, ClampsStepCountAndDensity)
{
    for (int style : { 0, 2, 5 })
    {
        SCOPED_TRACE (style);
        // Step counts clamp to 4..16, so 1 and -9 act as 4 and 40 acts as 16.
        EXPECT_EQ (buildStyleBank (style, 1, 0.5f, 77, plainBank), buildStyleBank (style, 4, 0.5f, 77, plainBank));
        EXPECT_EQ (buildStyleBank (style, -9, 0.5f, 77, plainBank), buildStyleBank (style, 4, 0.5f, 77, plainBank));
        EXPECT_EQ (buildStyleBank (style, 40, 0.5f, 77, plainBank), buildStyleBank (style, 16, 0.5f, 77, plainBank));
        // Density clamps to 0..1.
        EXPECT_EQ (buildStyleBank (style, 16, 1.7f, 77, plainBank), buildStyleBank (style, 16, 1.0f, 77, plainBank));
        EXPECT_EQ (buildStyleBank (style, 16, -2.0f, 77, plainBank), buildStyleBank (style, 16, 0.0f, 77, plainBank));
        // NaN must give the same bank as density 0.
        EXPECT_EQ (buildStyleBank (style, 16, std::numeric_limits<float>::quiet_NaN(), 77, plainBank),
                   buildStyleBank (style, 16, 0.0f, 77, plainBank));
    }
}

TEST (Generator, ExtremeSeedsAreSafe)
{
    // Only repeatability is checked; these seeds push seed times 7919 to its extremes.
    for (int seed : { std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), -1 })
        for (int style = 0; style < 8; ++style)
        {
            const auto b = buildStyleBank (style, 16, 1.0f, seed, plainBank);
            EXPECT_EQ (b, buildStyleBank (style, 16, 1.0f, seed, plainBank));
        }
}

TEST (Generator, ValuesStayWithinTheirSets)
{
    // Each allowed pitch is 0 or plus or minus 5, 7 or 12.
    const std::set<float> pitches { 0.0f, 5.0f, -5.0f, 7.0f, -7.0f, 12.0f, -12.0f };
    std::set<int> stuttersSeen;
    std::set<float> pitchesSeen;
    bool sawFilter = false, sawLeft = false, sawRight = false, sawTapeStop = false;

    // 8 styles, 13 step counts, 4 densities and 24 seeds make 9984 banks.
    for (int style = 0; style < 8; ++style)
        for (int n = 4; n <= 16; ++n)
            for (float density : { 0.0f, 0.35f, 0.7f, 1.0f })
                for (int seed = 0; seed < 24; ++seed)
                {
                    // Adding n to the seed keeps different step counts from reusing the same key.
                    const auto bank = buildStyleBank (style, n, density, seed * 131 + n, plainBank);
                    for (int i = 0; i < 16; ++i)
                    {
                        const auto& s = bank[(size_t) i];
                        SCOPED_TRACE ("style " + std::to_string (style) + " n " + std::to_string (n) + " step "
                                      + std::to_string (i));

                        // Positions at or past the step count must stay exactly default.
                        if (i >= n)
                        {
                            ASSERT_EQ (s, plainBank[(size_t) i]);
                            continue;
                        }

                        ASSERT_GE (s.chop, 0);
                        ASSERT_LT (s.chop, n);
                        ASSERT_TRUE (s.stutter == 1 || s.stutter == 2 || s.stutter == 4 || s.stutter == 8);
                        ASSERT_EQ (pitches.count (s.pitch), 1u) << s.pitch;
                        // Only style 2 moves the filter, and then only within 0.45 to 0.75; pan is
                        // either centred or between 0.25 and 0.6 either way.
                        ASSERT_TRUE (s.filter == 1.0f || (style == 2 && s.filter >= 0.45f && s.filter <= 0.75f));
                        ASSERT_TRUE (s.pan == 0.0f || (std::abs (s.pan) >= 0.25f && std::abs (s.pan) <= 0.6f));
                        // Generation never writes volume or lock.
                        ASSERT_EQ (s.volume, 0.0f);
                        ASSERT_FALSE (s.lock);

                        // Tape stop may appear only on the last active step, and never together
                        // with a stutter.
                        if (s.tapeStop)
                        {
                            ASSERT_EQ (i, n - 1);
                            ASSERT_EQ (s.stutter, 1);
                        }

                        // Step 0 always keeps chop 0 and plays forward, ungated, unmuted and
                        // centred.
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
                        // Every bar start is free of reverse, gate, mute and pan, though its chop,
                        // stutter and pitch may still vary.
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
    EXPECT_TRUE (sawFilter && sawLeft && sawRight && sawTapeStop);
}

//==============================================================================
TEST (Generator, LockedStepsSurviveWhole)
{
    auto current = plainBank;
    current[0] = oddStep (9);  // a repeat of step 1 still copies the generated chop 0
    current[7] = oddStep (5);  // steps 8..10 repeat the generated chop 1, not 5
    current[15] = oddStep (2);
    current[12].chop = 3;      // unlocked: ignored

    // The arguments are those of bank A, so every unlocked step must match perreoStutterBankA
    // exactly: locked steps neither take draws nor shift the draws of the others.
    const auto result = buildStyleBank (0, 16, 0.6f, 11, current);

    auto expected = perreoStutterBankA();
    expected[0] = current[0];
    expected[7] = current[7];
    expected[15] = current[15];
    expectSameBank (result, expected);
}

TEST (Generator, LocksBeyondTheStepCountSurvive)
{
    auto current = plainBank;
    // Step 11 lies past the 8-step count, where generation would otherwise leave the default step;
    // the lock keeps it.
    current[11] = oddStep (1);
    const auto result = buildStyleBank (3, 8, 0.5f, 5, current);
    auto expected = buildStyleBank (3, 8, 0.5f, 5, plainBank);
    expected[11] = current[11];
    EXPECT_EQ (result, expected);
}

TEST (Generator, LocksNeverChangeTheOtherSteps)
{
    for (int style = 0; style < 8; ++style)
    {
        auto current = plainBank;
        // The locked positions include step 4, a bar start, and step 13, late in the bank.
        for (int k : { 1, 4, 6, 13 })
            current[(size_t) k] = oddStep (k);

        auto result = buildStyleBank (style, 16, 0.8f, 321, current);
        auto free = buildStyleBank (style, 16, 0.8f, 321, plainBank);
        for (size_t k = 0; k < 16; ++k)
            EXPECT_EQ (result[k], current[k].lock ? current[k] : free[k]) << "style " << style << " step " << k;
    }
}

//==============================================================================
TEST (Generator, FactoryPresetTable)
{
    struct Row
    {
        const char* name;
        int style, seed;
        float density;
        int division, numSteps;
    };
    // Fields are name, style, seed, density, division and step count, in table order.
    const Row rows[] = {
        { "Init (en orden)", 0, 0, 0.0f, 1, 16 },        { "Perreo Stutter 01", 0, 11, 0.6f, 1, 16 },
        { "Perreo Reversa 02", 0, 23, 0.45f, 1, 16 },    { "Dembow Loco", 3, 31, 0.8f, 1, 16 },
        { "Trap Rolls", 1, 47, 0.75f, 0, 16 },           { "Trap Half Time", 1, 59, 0.4f, 2, 16 },
        { "Drill Glide", 2, 61, 0.6f, 1, 16 },           { "Afro Bounce", 4, 73, 0.55f, 1, 16 },
        { "R&B Reverse Wash", 5, 89, 0.35f, 2, 8 },      { "House Gate", 6, 97, 0.7f, 1, 16 },
        { "Pop Glitch", 7, 101, 0.65f, 1, 16 },          { "Vocal Chops Lentos", 5, 113, 0.3f, 3, 8 },
    };

    const auto& table = factoryPresets();
    ASSERT_EQ (table.size(), 12u);
    // Equal addresses mean factoryPresets returns one shared table rather than building a new one
    // on each call.
    EXPECT_EQ (&table, &factoryPresets());
    for (size_t i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_STREQ (table[i].name, rows[i].name);
        EXPECT_EQ (table[i].style, rows[i].style);
        EXPECT_EQ (table[i].seed, rows[i].seed);
        EXPECT_EQ (table[i].density, rows[i].density);
        EXPECT_EQ (table[i].division, rows[i].division);
        EXPECT_EQ (table[i].numSteps, rows[i].numSteps);
    }
}

TEST (Generator, PresetBuildsFourBanksFromItsSeed)
{
    pl::Model m;
    m.currentBank = 2;
    m.banks[0][3] = oddStep (3); // locks do not survive a preset
    applyFactoryPreset (m, 1);

    EXPECT_EQ (m.presetName, "Perreo Stutter 01");
    EXPECT_EQ (m.style, 0);
    EXPECT_EQ (m.seed, 11);
    EXPECT_EQ (m.division, 1);
    EXPECT_EQ (m.numSteps, 16);
    // Applying a preset moves the selection back to bank A.
    EXPECT_EQ (m.currentBank, 0);

    expectSameBank (m.banks[0], perreoStutterBankA());
    // Banks B..D: seed + 17 i, density i * 0.08 + 0.6.
    EXPECT_EQ (m.banks[1], buildStyleBank (0, 16, 0.68f, 28, plainBank));
    EXPECT_EQ (m.banks[2], buildStyleBank (0, 16, 0.76f, 45, plainBank));
    EXPECT_EQ (m.banks[3], buildStyleBank (0, 16, 0.84f, 62, plainBank));
    // Guards against banks B and C being built from the same key.
    EXPECT_NE (m.banks[1], m.banks[2]);
}

TEST (Generator, EveryFactoryPresetBank)
{
    struct Row
    {
        int preset, bank;
        const char* pattern;
    };
    // Presets 1 to 11 with banks 0 to 3 make 44 rows; preset 0 is covered by
    // PresetZeroRestoresChopOrderEvenOverLocks. In "13x4p-12n0.324838579", step 13 plays chop 13
    // with stutter 4, pitch -12 and pan 0.324838579.
    const Row rows[] = {
        { 1, 0, "0 0 2 3g 4 8x2 9 1 1 1m 1 8 12x2 13x4 12r 15" },
        { 1, 1, "0 0r 0 3 4 5 6 6 8 9 9n-0.3877621 4g 12 12x4 12 12x4" },
        { 1, 2, "0 1 8p5 0x2 4p12 5x2 5r 8r 8p-12 9r 9 8 8 8 14mn0.485778153 0" },
        { 1, 3, "0 0x8 0p-12 3n-0.531467319 4 5rx2 6rn-0.401104987 7r 8 8 10 11 11 13gx4 13x4p-12n0.324838579 15x2p12" },
        { 2, 0, "0 1 2gp5n-0.538442969 3n-0.580281377 3 5 4n-0.340276092 7 8 4 12 8mx2 12 13 4rx2 15m" },
        { 2, 1, "0 1 1 3r 4 5mx2 6rp12 6x2 8 9 9n-0.460143328 11gn0.260698974 12p-7 13 12x2p12 12" },
        { 2, 2, "0 4 2 2 4 5 5p5n0.273278058 5 5 9 9 8r 12 13x4n0.585477233 4rx2 15x2" },
        { 2, 3, "0 1x4 2 3 4p-12 12 4 4 4 4r 10 8 12 13 12x4 15x2" },
        { 3, 0, "0 0x4 2r 2p12 4 4 4n-0.252488941 4p5 8 9 10 8 8 8p-12 12r 15x2" },
        { 3, 1, "0 0 12 0 4 8gn-0.52153033 6 7p5n0.511885524 8 8 8rn-0.286030471 11 11 13x4 12n0.340318501 12gx2" },
        { 3, 2, "0x8 0 2 3x8 4 5m 5x2p12 7r 8x2 8 8r 8 12x2 12x2 12gx2 15x4" },
        { 3, 3, "0 0 2x2 2 4 5n-0.377373815 14n-0.291341156 14p7 8 0 0 11 12 12x2 12x2 12x4" },
        { 4, 0, "0 1x2 2 2 2x2p7 2 2 2 8x2 9rp12 10r 12x4 12 12x2 8rx8 8t" },
        { 4, 1, "0 8 8 3x4 3 3x2 6 6 8 13 13 0x8 0x2 13rx8 14x4 15t" },
        { 4, 2, "0 0 2x4 3 4x8 6n-0.302786291 6 6x4n0.301141888 6 6 6n0.414305598 8 12 13x4n0.321283787 13x2 13x8" },
        { 4, 3, "0 0x2 7 3r 3x4 5 5x2n0.565158963 5x2 5 9rx4 10 11n-0.536445081 12 13x8 14x4 15tn-0.549633861" },
        { 5, 0, "0 0x8 0 3 4x2 5x8 5x2 5 8x2 9 10 10gm 10 13rx4 14 15rx2" },
        { 5, 1, "0x4 1 2r 3rp-7 3 5 12r 7 8 8 10x4p7 10 12x8 13mx2p5n-0.323482364 14 15t" },
        { 5, 2, "0 1 2 2r 2 2p7n0.482452273 2g 2 8x2 8 8x4 4 4 15m 15x8 15t" },
        { 5, 3, "0 0 2n0.575591028 3 4 5 12 7n0.31976366 7 7 10g 11 12 8x4 14x4 8rx4" },
        { 6, 0, "0 1x4f0.612187266 12p-12 3r 3p-12 3 3r 7 7 9gx4 10x2 11 12x4 0p-12 0x8 15rp-12" },
        { 6, 1, "0 4 2 2 4 9 0gf0.615008116 7f0.643312216 7 9r 10f0.690336108 10x4n0.367473125 10p-12 13gx2 13x4 15tp-12" },
        { 6, 2, "0 0 2x2p-12 8f0.621471047 8 0 0g 0x2f0.502747953 8p-12f0.451518178 4r 10g 10 12 12mf0.555223584 14p-12 15rx2" },
        { 6, 3, "0x8 1g 2rg 3r 3 5p5 5mp-7 7p-12 8x4 9gp-12f0.533815801 10 11 11 11n-0.54086256 11x4 11p12" },
        { 7, 0, "0 1n0.307189196 2p-7 2 4x4 5x2 6p-7 12 12x4 9 9 8x4 12p7 12m 14x8 14r" },
        { 7, 1, "0 1 2 8r 8 5 5n-0.513822496 5x2p7 8 9 9n0.407910585 8 8 8x4 14 4rx4" },
        { 7, 2, "0 1 14r 3rx4 4 4 13mx4 13n-0.282090455 8 8 10 0 12x4 13mx2 14 15x2" },
        { 7, 3, "0 0 0 0 0 5 6 7x2 8 8 4 4g 12x2 12x4 14 15rp-12n-0.258830994" },
        { 8, 0, "0 0 2r 6 6p12 6 6 7x8 8 9 10 11 12 13 14 15" },
        { 8, 1, "0 1 2m 3 4 4rx2 4x2 7rt 8 9 10 11 12 13 14 15" },
        { 8, 2, "0 0p7 4r 3m 3 3gx2p7 4r 4rx2n-0.414529294 8 9 10 11 12 13 14 15" },
        { 8, 3, "0 0 2r 3 4 0x2 0p5 0t 8 9 10 11 12 13 14 15" },
        { 9, 0, "0 1 11 3g 4x2 5g 5m 7 8 8rn0.32620427 14 12 12 5x4 3gx4 15rx2n0.398505092" },
        { 9, 1, "0 1g 1 3 4 12 6p5 6g 8 8m 8x8 11m 12 13x2p7 14 15x4" },
        { 9, 2, "0 1rx2 2r 3rp5 3 5p12 5 7gn-0.54186368 8 9g 9x2p-5 9r 9x4 13gx2p7 13x8 2" },
        { 9, 3, "0 1r 1m 1rgn0.480660051 4 4 6 7n-0.343647778 8 12 0 8x2 8 8 8x2 0x2p-7n0.466815233" },
        { 10, 0, "0 1n-0.499101579 1 3 3 5rg 6 7 8 9r 4x4p12 11m 11 13x2 4rx4 15x4" },
        { 10, 1, "0 8rx2 2 2gn-0.481732041 4 5 6rg 6r 8 8 10n0.573252439 11x2 11 15 0 15n0.360492527" },
        { 10, 2, "0 1gn0.266454488 8 3rp7 4 5 5x2 7 8 8 12 12n0.339253664 12 12n-0.428085446 14 15r" },
        { 10, 3, "0 6 3x2 3 4 5p-7 6 7 7 9m 13 2rm 2 13 14 15tn-0.369895637" },
        { 11, 0, "0 1n-0.260390997 1r 4r 4 5n0.403594047 6p-5 6rt 8 9 10 11 12 13 14 15" },
        { 11, 1, "0 0 0n-0.353680521 3g 4 5 5m 4r 8 9 10 11 12 13 14 15" },
        { 11, 2, "0 1 2 3 4 5p-5 6rx2p-7 7 8 9 10 11 12 13 14 15" },
        { 11, 3, "0 5p-7 2 3 3 5x4 5g 5 8 9 10 11 12 13 14 15" },
    };

    for (const auto& row : rows)
    {
        pl::Model m;
        applyFactoryPreset (m, row.preset);
        // The message names the preset and bank, because the patterns alone are hard to tell
        // apart.
        EXPECT_EQ (describe (m.banks[(size_t) row.bank]), row.pattern)
            << factoryPresets()[(size_t) row.preset].name << " bank " << row.bank;
    }
}

TEST (Generator, PresetDensityIsClampedToOne)
{
    pl::Model m;
    applyFactoryPreset (m, 3); // "Dembow Loco", 0.8: bank D asks for 1.04
    // 0.8 + 3 * 0.08 = 1.04 clamps to 1, and 31 + 3 * 17 = 82.
    EXPECT_EQ (m.banks[3], buildStyleBank (3, 16, 1.0f, 31 + 51, plainBank));
}

TEST (Generator, PresetIndexIsClamped)
{
    pl::Model m;
    // Index 40 clamps to the last preset, index 11.
    applyFactoryPreset (m, 40);
    EXPECT_EQ (m.presetName, "Vocal Chops Lentos");
    EXPECT_EQ (m.style, 5);
    EXPECT_EQ (m.seed, 113);
    EXPECT_EQ (m.division, 3);
    EXPECT_EQ (m.numSteps, 8);
    EXPECT_EQ (m.banks[0], buildStyleBank (5, 8, 0.3f, 113, plainBank));

    // Negative indices clamp to preset 0.
    applyFactoryPreset (m, -3);
    EXPECT_EQ (m.presetName, "Init (en orden)");
    EXPECT_EQ (m.numSteps, 16);
    EXPECT_EQ (m.seed, 0);
}

TEST (Generator, PresetZeroRestoresChopOrderEvenOverLocks)
{
    pl::Model m;
    applyFactoryPreset (m, 6);
    // Every bank gets locked steps at 0, 5 and 15, including a bar start and the last step.
    for (auto& bank : m.banks)
        for (int k : { 0, 5, 15 })
            bank[(size_t) k] = oddStep (11);
    m.currentBank = 3;

    applyFactoryPreset (m, 0);
    EXPECT_EQ (m.presetName, "Init (en orden)");
    EXPECT_EQ (m.style, 0);
    EXPECT_EQ (m.division, 1);
    EXPECT_EQ (m.currentBank, 0);
    // All four banks come back plain, locks included.
    for (const auto& bank : m.banks)
        EXPECT_EQ (bank, plainBank);
}

TEST (Generator, PresetLeavesTheRestOfTheModelAlone)
{
    pl::Model m;
    m.mode = PlayMode::pads;
    m.pads[4] = oddStep (4);
    m.padMode = PadMode::loop;
    m.velocity = false;
    m.choke = true;
    m.autoKey = false;
    m.keyRoot = 2;
    m.keyMinor = false;
    m.tune = false;
    m.live = false;
    m.freeze = true;
    m.filePath = "/tmp/loop.wav";
    m.selectedStep = 7;
    m.selectedPad = 9;

    // The expected model starts as a copy; only the fields a preset sets are patched in, so any
    // other change fails the whole-model comparison.
    auto expected = m;
    applyFactoryPreset (m, 9);

    expected.style = 6;
    expected.seed = 97;
    expected.division = 1;
    expected.numSteps = 16;
    expected.presetName = "House Gate";
    expected.currentBank = 0;
    expected.banks = m.banks;
    EXPECT_EQ (m, expected);
}

//==============================================================================
TEST (Generator, GeneratedPatternIsNamedAfterStyleAndSeed)
{
    pl::Model m;
    m.style = 0;
    // The name is the style name, " #" and the seed modulo 1000: 123456 gives 456, 1042 gives 42
    // and 1000 gives 0.
    generateIntoModel (m, 123456, 0.5f);
    EXPECT_EQ (m.presetName, juce::String::fromUTF8 ("Reggaet\xc3\xb3n #456"));
    EXPECT_EQ (m.seed, 123456);

    m.style = 1;
    generateIntoModel (m, 1042, 0.5f);
    EXPECT_EQ (m.presetName, "Trap #42");

    m.style = 7;
    generateIntoModel (m, 1000, 0.5f);
    EXPECT_EQ (m.presetName, "Pop #0");
}

TEST (Generator, GenerateReplacesOnlyTheCurrentBankAndKeepsItsLocks)
{
    pl::Model m;
    applyFactoryPreset (m, 4);
    m.currentBank = 2;
    m.numSteps = 12;
    m.style = 2;
    m.banks[2][5] = oddStep (5);
    m.banks[2][14] = oddStep (14);

    auto expected = m;
    // The lock source is bank 2 as it stands before generation; its step 14 lies beyond the
    // 12-step count.
    auto lockSource = m.banks[2];
    generateIntoModel (m, 7777, 0.3f);

    expected.seed = 7777;
    // 7777 modulo 1000 is 777, and the name comes from the model's style 2.
    expected.presetName = "Drill #777";
    // Only the current bank is rebuilt, using the model's style and step count with the given seed
    // and density.
    expected.banks[2] = buildStyleBank (2, 12, 0.3f, 7777, lockSource);
    EXPECT_EQ (m, expected);
    EXPECT_EQ (m.banks[2][5], oddStep (5));
    EXPECT_EQ (m.banks[2][14], oddStep (14));
}

TEST (Generator, GenerateClampsTheCurrentBank)
{
    pl::Model m;
    m.currentBank = 9;
    generateIntoModel (m, 11, 0.6f);
    // Bank 9 clamps to the last bank, 3. Matching bank A shows that a default model generates as
    // style 0 with 16 steps.
    expectSameBank (m.banks[3], perreoStutterBankA());
    EXPECT_EQ (m.banks[0], plainBank);
    // The clamp only chooses which bank to write; the stored index is left as it was.
    EXPECT_EQ (m.currentBank, 9);
}

//==============================================================================
namespace
{
// Values are stored as given, so callers can pass out-of-range counts and banks to test clamping.
pl::Model modelWithSteps (int n, int bank = 0)
{
    pl::Model m;
    m.numSteps = n;
    m.currentBank = bank;
    return m;
}

// Everything outside the operated bank must be left alone.
void expectOnlyBankChanged (const pl::Model& before, const pl::Model& after, int bank)
{
    auto expected = before;
    // Copying the operated bank from the result leaves every other difference visible to the
    // whole-model comparison.
    expected.banks[(size_t) bank] = after.banks[(size_t) bank];
    EXPECT_EQ (after, expected);
}
} // namespace

TEST (BankOps, ToggleReverseClearsWhenAllAreReversed)
{
    auto m = modelWithSteps (8);
    // Every active step is reversed, and step 10, past the count, is reversed too; it must never
    // change.
    for (int i = 0; i < 8; ++i)
        m.banks[0][(size_t) i].reverse = true;
    m.banks[0][10].reverse = true;

    const auto before = m;
    applyBankOperation (m, toggleReverse, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (m.banks[0][(size_t) i].reverse, i == 10) << i;
    expectOnlyBankChanged (before, m, 0);

    // With no active step reversed, the second click reverses all eight again.
    applyBankOperation (m, toggleReverse, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (m.banks[0][(size_t) i].reverse, i < 8 || i == 10) << i;
}

TEST (BankOps, ToggleReverseWithALockedUnreversedStepKeepsSetting)
{
    auto m = modelWithSteps (8);
    for (int i = 0; i < 8; ++i)
        m.banks[0][(size_t) i].reverse = true;
    // The locked step is unreversed, so not every step is reversed and each click sets reverse.
    // The unlocked steps already have it, so the bank stays the same across clicks and the lock is
    // never cleared.
    m.banks[0][2].reverse = false;
    m.banks[0][2].lock = true;

    for (int click = 0; click < 3; ++click)
    {
        applyBankOperation (m, toggleReverse, 0);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (m.banks[0][(size_t) i].reverse, i < 8 && i != 2) << "click " << click << " step " << i;
        EXPECT_TRUE (m.banks[0][2].lock);
    }
}

TEST (BankOps, ToggleReverseCountsLockedReversedSteps)
{
    auto m = modelWithSteps (4);
    for (int i = 0; i < 4; ++i)
        m.banks[0][(size_t) i].reverse = true;
    // A locked reversed step still counts as reversed, so the bank counts as all reversed and is
    // cleared, except for the locked step itself.
    m.banks[0][1].lock = true;

    applyBankOperation (m, toggleReverse, 0);
    EXPECT_FALSE (m.banks[0][0].reverse);
    EXPECT_TRUE (m.banks[0][1].reverse);
    EXPECT_FALSE (m.banks[0][3].reverse);
}

TEST (BankOps, RandomizeDrawsBelowStepCountAndSparesLocks)
{
    auto m = modelWithSteps (4, 1);
    // Positions past the 4-step count get distinct chops, so any write to them would show.
    for (int i = 4; i < 16; ++i)
        m.banks[1][(size_t) i].chop = 15 - i;
    m.banks[1][2] = oddStep (13);

    const auto before = m;
    applyBankOperation (m, randomizeChops, 0x0123456789ABCDEFull);

    // This key's draws below 4 are 0, 0, 2, 0. Locked step 2 takes none, so step 3 gets
    // the third draw.
    EXPECT_EQ (m.banks[1][0].chop, 0);
    EXPECT_EQ (m.banks[1][1].chop, 0);
    EXPECT_EQ (m.banks[1][2], oddStep (13));
    EXPECT_EQ (m.banks[1][3].chop, 2);
    for (int i = 4; i < 16; ++i)
        EXPECT_EQ (m.banks[1][(size_t) i], before.banks[1][(size_t) i]);
    expectOnlyBankChanged (before, m, 1);
}

TEST (BankOps, RandomizeMatchesTheKnownSequence)
{
    // Randomizing rewrites chops only; the reverse on step 0 must survive.
    auto m = modelWithSteps (16);
    m.banks[0][0].reverse = true;
    applyBankOperation (m, randomizeChops, 0x0123456789ABCDEFull);

    // These are the 16-way draws for the same key from UniformAndIndexDrawsUseTheDocumentedBits,
    // one per step.
    auto expected = withChops ({ 12, 4, 14, 12, 2, 0, 11, 7, 3, 1, 15, 5, 9, 6, 1, 9 });
    expected[0].reverse = true;
    expectSameBank (m.banks[0], expected);
}

TEST (BankOps, RandomizeWithoutAKeyDrawsFreshChopsEachClick)
{
    auto m = modelWithSteps (16);
    m.banks[0][6].lock = true;
    m.banks[0][6].chop = 15;

    // Each click gives a new arrangement (about 16^-15 odds of a false failure).
    std::set<std::vector<int>> seen;
    for (int click = 0; click < 4; ++click)
    {
        // Without a key each call draws a fresh one, so clicks differ.
        applyBankOperation (m, randomizeChops);
        std::vector<int> chops;
        for (const auto& s : m.banks[0])
        {
            EXPECT_GE (s.chop, 0);
            EXPECT_LT (s.chop, 16);
            chops.push_back (s.chop);
        }
        // The locked step keeps its chop on every click.
        EXPECT_EQ (m.banks[0][6].chop, 15);
        seen.insert (chops);
    }
    EXPECT_GT (seen.size(), 1u);
}

TEST (BankOps, ResetRestoresEveryUnlockedPositionIncludingBeyondStepCount)
{
    auto m = modelWithSteps (8, 3);
    // Steps 0 to 7 come from a generated bank and 8 to 15 from distinctive steps; then every step
    // gets pitch 5 and its lock cleared, so that only 4 and 12 end up locked.
    m.banks[3] = buildStyleBank (1, 8, 1.0f, 5, plainBank);
    for (int i = 8; i < 16; ++i)
        m.banks[3][(size_t) i] = oddStep (i - 8);
    for (auto& s : m.banks[3])
    {
        s.pitch = 5.0f;
        s.lock = false;
    }
    m.banks[3][4].lock = true;
    m.banks[3][12].lock = true;

    const auto before = m;
    applyBankOperation (m, resetOrder, 0);

    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (m.banks[3][i], (i == 4 || i == 12) ? before.banks[3][i] : plainBank[i]) << i;
    expectOnlyBankChanged (before, m, 3);
}

TEST (BankOps, AllLockedBankIsUntouchedByEveryOperation)
{
    auto m = modelWithSteps (16);
    for (int i = 0; i < 16; ++i)
    {
        // Every step is locked, and reverse is varied so a toggle would have something to change.
        m.banks[0][(size_t) i] = oddStep ((i * 5) % 16);
        m.banks[0][(size_t) i].reverse = (i % 3) == 0;
    }

    const auto before = m;
    // Codes 0 to 2 cover the three operations, and each must leave an all-locked bank unchanged.
    for (int op : { 0, 1, 2 })
    {
        applyBankOperation (m, op, 0xFEEDull);
        EXPECT_EQ (m, before) << "op " << op;
    }
}

TEST (BankOps, InvalidOperationChangesNothing)
{
    auto m = modelWithSteps (8);
    m.banks[0] = buildStyleBank (6, 8, 0.9f, 3, plainBank);
    const auto before = m;
    // Codes outside 0 to 2 must do nothing, with or without a key.
    for (int op : { -1, 3, 99 })
    {
        applyBankOperation (m, op, 0x1234ull);
        applyBankOperation (m, op);
        EXPECT_EQ (m, before) << "op " << op;
    }
}

TEST (BankOps, OutOfRangeBankAndStepCountAreClamped)
{
    // A step count of 40 clamps to 16 and bank -5 to bank 0, so all 16 steps get reversed.
    auto m = modelWithSteps (40, -5);
    applyBankOperation (m, toggleReverse, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (m.banks[0][(size_t) i].reverse);

    // A step count of 1 clamps to 4 and bank 12 to bank 3, so only steps 0 to 3 of bank 3 change.
    auto few = modelWithSteps (1, 12);
    applyBankOperation (few, toggleReverse, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (few.banks[3][(size_t) i].reverse, i < 4) << i;
    EXPECT_EQ (few.banks[0], plainBank);
}
