// Generating into the model: the pattern's name, the one bank it replaces and the locks
// it keeps.
#include <gtest/gtest.h>

#include "GeneratorTestSupport.h"

using namespace testing_support::generator;

//==============================================================================
TEST (Generator, GeneratedPatternIsNamedAfterStyleAndSeed)
{
    // A default model with style 0 checks the name built from the style and the seed.
    pl::Model m;
    m.style = 0;
    // The number in the name is the seed modulo 1000: 123456 gives #456, 1042 gives #42 and 1000
    // gives #0.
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

    // The whole model is copied before generating, so the comparison shows that only seed, name
    // and bank 2 change. Bank 2 is rebuilt from its own steps, which supply locked steps 5 and 14.
    auto expected = m;
    auto lockSource = m.banks[2];
    generateIntoModel (m, 7777, 0.3f);

    expected.seed = 7777;
    expected.presetName = "Drill #777";
    expected.banks[2] = buildStyleBank (2, 12, 0.3f, 7777, lockSource);
    EXPECT_EQ (m, expected);
    EXPECT_EQ (m.banks[2][5], oddStep (5));
    EXPECT_EQ (m.banks[2][14], oddStep (14));
}

TEST (Generator, GenerateClampsTheCurrentBank)
{
    pl::Model m;
    // Bank index 9 is out of range. Generation writes into bank 3, the last one, and leaves
    // currentBank itself at 9.
    m.currentBank = 9;
    generateIntoModel (m, 11, 0.6f);
    expectSameBank (m.banks[3], perreoStutterBankA());
    EXPECT_EQ (m.banks[0], plainBank);
    EXPECT_EQ (m.currentBank, 9);
}
