// Locked steps through the pattern generator: kept whole, beyond the step count too, and
// without changing the steps around them.
#include <gtest/gtest.h>

#include "GeneratorTestSupport.h"

using namespace testing_support::generator;

//==============================================================================
TEST (Generator, LockedStepsSurviveWhole)
{
    auto current = plainBank;
    current[0] = oddStep (9); // a repeat of step 1 still copies the generated chop 0
    current[7] = oddStep (5); // steps 8..10 repeat the generated chop 1, not 5
    current[15] = oddStep (2);
    current[12].chop = 3; // unlocked: ignored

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
        for (int k : { 1, 4, 6, 13 })
            current[(size_t) k] = oddStep (k);

        auto result = buildStyleBank (style, 16, 0.8f, 321, current);
        auto free = buildStyleBank (style, 16, 0.8f, 321, plainBank);
        for (size_t k = 0; k < 16; ++k)
            EXPECT_EQ (result[k], current[k].lock ? current[k] : free[k]) << "style " << style << " step " << k;
    }
}
