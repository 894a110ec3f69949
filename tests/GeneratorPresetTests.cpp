// Factory presets: the table, the four banks each builds from its seed (values computed
// independently of this code) and what a preset leaves alone in the model.
#include <gtest/gtest.h>

#include "GeneratorTestSupport.h"

#include <cstdio>
#include <string>

using namespace testing_support::generator;

namespace
{
// Compact, bit-exact description of a bank: per step the chop, then r t g m for the
// flags, x stutter, p pitch, f filter and n pan when they differ from the default.
std::string describe (const Bank& bank)
{
    std::string out;
    char buffer[64];
    for (const auto& s : bank)
    {
        // Steps are separated by single spaces, with none before the first.
        if (! out.empty())
            out += ' ';
        out += std::to_string (s.chop);
        // Flag letters are always appended in the fixed order r t g m L, so a step reads like
        // 13rx4 or 2rm.
        out += s.reverse ? "r" : "";
        out += s.tapeStop ? "t" : "";
        out += s.gate ? "g" : "";
        out += s.mute ? "m" : "";
        out += s.lock ? "L" : "";
        // A stutter of 1 is the default and is left out; any other count is written as x plus the
        // count, as in 8x2.
        if (s.stutter != 1)
            out += "x" + std::to_string (s.stutter);
        // The comma operator formats into buffer first and then yields buffer as the text to
        // append. Pitch uses %g, which is enough for whole semitones such as p-12.
        if (s.pitch != 0.0f)
            out += (std::snprintf (buffer, sizeof (buffer), "p%g", (double) s.pitch), buffer);
        // Filter, volume and pan use %.9g. Nine significant digits are enough to read any float
        // back exactly, so the expected strings pin these values bit for bit.
        if (s.filter != 1.0f)
            out += (std::snprintf (buffer, sizeof (buffer), "f%.9g", (double) s.filter), buffer);
        if (s.volume != 0.0f)
            out += (std::snprintf (buffer, sizeof (buffer), "v%.9g", (double) s.volume), buffer);
        if (s.pan != 0.0f)
            out += (std::snprintf (buffer, sizeof (buffer), "n%.9g", (double) s.pan), buffer);
    }
    return out;
}
} // namespace

//==============================================================================
TEST (Generator, FactoryPresetTable)
{
    // Each row mirrors one entry of the factory table and is compared field by field with the same
    // index.
    struct Row
    {
        const char* name;
        int style, seed;
        float density;
        int division, numSteps;
    };
    const Row rows[] = {
        { "Init (en orden)", 0, 0, 0.0f, 1, 16 },     { "Perreo Stutter 01", 0, 11, 0.6f, 1, 16 },
        { "Perreo Reversa 02", 0, 23, 0.45f, 1, 16 }, { "Dembow Loco", 3, 31, 0.8f, 1, 16 },
        { "Trap Rolls", 1, 47, 0.75f, 0, 16 },        { "Trap Half Time", 1, 59, 0.4f, 2, 16 },
        { "Drill Glide", 2, 61, 0.6f, 1, 16 },        { "Afro Bounce", 4, 73, 0.55f, 1, 16 },
        { "R&B Reverse Wash", 5, 89, 0.35f, 2, 8 },   { "House Gate", 6, 97, 0.7f, 1, 16 },
        { "Pop Glitch", 7, 101, 0.65f, 1, 16 },       { "Vocal Chops Lentos", 5, 113, 0.3f, 3, 8 },
    };

    // The table must hold exactly 12 entries. The address check shows that repeated calls return
    // the same object, not a fresh copy.
    const auto& table = factoryPresets();
    ASSERT_EQ (table.size(), 12u);
    EXPECT_EQ (&table, &factoryPresets());
    for (size_t i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_STREQ (table[i].name, rows[i].name);
        EXPECT_EQ (table[i].style, rows[i].style);
        EXPECT_EQ (table[i].seed, rows[i].seed);
        // Densities are compared exactly, since the table must hold these very float literals.
        EXPECT_EQ (table[i].density, rows[i].density);
        EXPECT_EQ (table[i].division, rows[i].division);
        EXPECT_EQ (table[i].numSteps, rows[i].numSteps);
    }
}

TEST (Generator, PresetBuildsFourBanksFromItsSeed)
{
    pl::Model m;
    m.currentBank = 2;
    // A step in bank A that the preset will overwrite, even though it is locked.
    m.banks[0][3] = oddStep (3); // locks do not survive a preset
    applyFactoryPreset (m, 1);

    EXPECT_EQ (m.presetName, "Perreo Stutter 01");
    EXPECT_EQ (m.style, 0);
    EXPECT_EQ (m.seed, 11);
    EXPECT_EQ (m.division, 1);
    EXPECT_EQ (m.numSteps, 16);
    // The preset switches to bank A even though bank C was current.
    EXPECT_EQ (m.currentBank, 0);

    expectSameBank (m.banks[0], perreoStutterBankA());
    // Banks B..D: seed + 17 i, density i * 0.08 + 0.6.
    EXPECT_EQ (m.banks[1], buildStyleBank (0, 16, 0.68f, 28, plainBank));
    EXPECT_EQ (m.banks[2], buildStyleBank (0, 16, 0.76f, 45, plainBank));
    EXPECT_EQ (m.banks[3], buildStyleBank (0, 16, 0.84f, 62, plainBank));
    // Banks B and C must differ, showing that the seed and density really change from bank to
    // bank.
    EXPECT_NE (m.banks[1], m.banks[2]);
}

TEST (Generator, EveryFactoryPresetBank)
{
    struct Row
    {
        int preset, bank;
        const char* pattern;
    };
    // Each row gives a preset, a bank and the describe() string of that bank. For example,
    // 9n-0.3877621 is chop 9 panned left, and 13x4p-12n0.324838579 is chop 13 with stutter 4,
    // pitch -12 and pan. Presets 8 and 11 have 8 steps, so their steps 8 to 15 keep the plain chop
    // order.
    const Row rows[] = {
        { 1, 0, "0 0 2 3g 4 8x2 9 1 1 1m 1 8 12x2 13x4 12r 15" },
        { 1, 1, "0 0r 0 3 4 5 6 6 8 9 9n-0.3877621 4g 12 12x4 12 12x4" },
        { 1, 2, "0 1 8p5 0x2 4p12 5x2 5r 8r 8p-12 9r 9 8 8 8 14mn0.485778153 0" },
        { 1, 3,
          "0 0x8 0p-12 3n-0.531467319 4 5rx2 6rn-0.401104987 7r 8 8 10 11 11 13gx4 13x4p-12n0.324838579 15x2p12" },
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
        { 6, 1,
          "0 4 2 2 4 9 0gf0.615008116 7f0.643312216 7 9r 10f0.690336108 10x4n0.367473125 10p-12 13gx2 13x4 15tp-12" },
        { 6, 2,
          "0 0 2x2p-12 8f0.621471047 8 0 0g 0x2f0.502747953 8p-12f0.451518178 4r 10g 10 12 12mf0.555223584 14p-12 "
          "15rx2" },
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
        // Each preset is applied to a fresh model, so no row depends on what an earlier row left
        // behind.
        applyFactoryPreset (m, row.preset);
        EXPECT_EQ (describe (m.banks[(size_t) row.bank]), row.pattern)
            << factoryPresets()[(size_t) row.preset].name << " bank " << row.bank;
    }
}

TEST (Generator, PresetDensityIsClampedToOne)
{
    pl::Model m;
    applyFactoryPreset (m, 3); // "Dembow Loco", 0.8: bank D asks for 1.04
    // Bank D is index 3: density 0.8 + 3 × 0.08 = 1.04 is clamped to 1.0, and its seed is 31 + 3 ×
    // 17 = 82.
    EXPECT_EQ (m.banks[3], buildStyleBank (3, 16, 1.0f, 31 + 51, plainBank));
}

TEST (Generator, PresetIndexIsClamped)
{
    pl::Model m;
    // Index 40 is past the 12-entry table and clamps to the last preset, 11, "Vocal Chops Lentos".
    applyFactoryPreset (m, 40);
    EXPECT_EQ (m.presetName, "Vocal Chops Lentos");
    EXPECT_EQ (m.style, 5);
    EXPECT_EQ (m.seed, 113);
    EXPECT_EQ (m.division, 3);
    EXPECT_EQ (m.numSteps, 8);
    EXPECT_EQ (m.banks[0], buildStyleBank (5, 8, 0.3f, 113, plainBank));

    // A negative index clamps to preset 0.
    applyFactoryPreset (m, -3);
    EXPECT_EQ (m.presetName, "Init (en orden)");
    EXPECT_EQ (m.numSteps, 16);
    EXPECT_EQ (m.seed, 0);
}

TEST (Generator, PresetZeroRestoresChopOrderEvenOverLocks)
{
    pl::Model m;
    applyFactoryPreset (m, 6);
    for (auto& bank : m.banks)
        for (int k : { 0, 5, 15 })
            bank[(size_t) k] = oddStep (11);
    m.currentBank = 3;

    applyFactoryPreset (m, 0);
    EXPECT_EQ (m.presetName, "Init (en orden)");
    EXPECT_EQ (m.style, 0);
    EXPECT_EQ (m.division, 1);
    EXPECT_EQ (m.currentBank, 0);
    // Preset 0 leaves all four banks in plain chop order, whatever they held before.
    for (const auto& bank : m.banks)
        EXPECT_EQ (bank, plainBank);
}

TEST (Generator, PresetLeavesTheRestOfTheModelAlone)
{
    pl::Model m;
    // Every field the preset should not touch is set away from its default, so a stray reset would
    // change something the comparison sees.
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

    // Expected starts as a full copy and only the preset's own fields are set below, so EXPECT_EQ
    // fails if the preset changes anything else, such as pads, key settings, the file path or the
    // selections.
    auto expected = m;
    applyFactoryPreset (m, 9);

    expected.style = 6;
    expected.seed = 97;
    expected.division = 1;
    expected.numSteps = 16;
    expected.presetName = "House Gate";
    expected.currentBank = 0;
    // The banks are taken from the result itself: other tests cover their contents, and here only
    // the untouched fields matter.
    expected.banks = m.banks;
    EXPECT_EQ (m, expected);
}
