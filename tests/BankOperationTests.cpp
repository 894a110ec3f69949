// Bank operations (reverse toggle, chop randomising, order reset): locks, the step count
// and the banks they must leave alone.
#include <gtest/gtest.h>

#include "GeneratorTestSupport.h"

#include <set>
#include <vector>

using namespace testing_support::generator;

//==============================================================================
namespace
{
// Tests applyBankOperation on the 16-step banks of a pl::Model: toggleReverse, randomizeChops with
// a fixed key or none, resetOrder, and operation numbers outside 0 to 2. Each test builds a model
// with modelWithSteps, keeps a copy, applies an operation and compares the operated bank step by
// step, while expectOnlyBankChanged checks the rest of the model against the copy. Locks and
// numSteps decide which steps may change, and out-of-range numSteps and bank values are clamped.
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
    // Splices only the operated bank from after into a copy of before, so any change elsewhere
    // shows up as model inequality.
    auto expected = before;
    expected.banks[(size_t) bank] = after.banks[(size_t) bank];
    EXPECT_EQ (after, expected);
}
} // namespace

TEST (BankOps, ToggleReverseClearsWhenAllAreReversed)
{
    auto m = modelWithSteps (8);
    for (int i = 0; i < 8; ++i)
        m.banks[0][(size_t) i].reverse = true;
    // Step 10 lies past numSteps 8, so it plays no part in the all-reversed decision and keeps its
    // flag through both toggles.
    m.banks[0][10].reverse = true;

    const auto before = m;
    applyBankOperation (m, toggleReverse, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (m.banks[0][(size_t) i].reverse, i == 10) << i;
    expectOnlyBankChanged (before, m, 0);

    applyBankOperation (m, toggleReverse, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (m.banks[0][(size_t) i].reverse, i < 8 || i == 10) << i;
}

TEST (BankOps, ToggleReverseWithALockedUnreversedStepKeepsSetting)
{
    auto m = modelWithSteps (8);
    for (int i = 0; i < 8; ++i)
        m.banks[0][(size_t) i].reverse = true;
    m.banks[0][2].reverse = false;
    m.banks[0][2].lock = true;

    // Locked step 2 counts as unreversed, so the bank never looks fully reversed and each click
    // sets reverse again; the lock keeps step 2 off, so all three clicks leave the same state.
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
    m.banks[0][1].lock = true;

    // All four count as reversed, the locked one included, so the toggle clears; only locked step
    // 1 keeps its flag.
    applyBankOperation (m, toggleReverse, 0);
    EXPECT_FALSE (m.banks[0][0].reverse);
    EXPECT_TRUE (m.banks[0][1].reverse);
    EXPECT_FALSE (m.banks[0][3].reverse);
}

TEST (BankOps, RandomizeDrawsBelowStepCountAndSparesLocks)
{
    auto m = modelWithSteps (4, 1);
    // Chops 11 down to 0 on steps 4 to 15 make any write past numSteps visible.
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
    auto m = modelWithSteps (16);
    m.banks[0][0].reverse = true;
    applyBankOperation (m, randomizeChops, 0x0123456789ABCDEFull);

    // With all 16 unlocked, the key's 16 draws fill the bank in order, and randomising leaves
    // reverse alone.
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
        applyBankOperation (m, randomizeChops);
        std::vector<int> chops;
        for (const auto& s : m.banks[0])
        {
            EXPECT_GE (s.chop, 0);
            EXPECT_LT (s.chop, 16);
            chops.push_back (s.chop);
        }
        // The locked chop of 15 survives every click.
        EXPECT_EQ (m.banks[0][6].chop, 15);
        seen.insert (chops);
    }
    EXPECT_GT (seen.size(), 1u);
}

TEST (BankOps, ResetRestoresEveryUnlockedPositionIncludingBeyondStepCount)
{
    auto m = modelWithSteps (8, 3);
    m.banks[3] = buildStyleBank (1, 8, 1.0f, 5, plainBank);
    for (int i = 8; i < 16; ++i)
        m.banks[3][(size_t) i] = oddStep (i - 8);
    // Pitch 5 and cleared locks make every step differ from plainBank, so the reset must restore
    // all 14 unlocked steps, including 8 to 15 past numSteps.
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
        m.banks[0][(size_t) i] = oddStep ((i * 5) % 16);
        m.banks[0][(size_t) i].reverse = (i % 3) == 0;
    }

    const auto before = m;
    // Operations 0, 1 and 2 run in turn on the same model, so a change by any one also breaks the
    // comparison for the next.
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
    // -1, 3 and 99 lie outside 0 to 2; each is tried with a key and without one.
    for (int op : { -1, 3, 99 })
    {
        applyBankOperation (m, op, 0x1234ull);
        applyBankOperation (m, op);
        EXPECT_EQ (m, before) << "op " << op;
    }
}

TEST (BankOps, OutOfRangeBankAndStepCountAreClamped)
{
    // numSteps 40 and bank -5 are clamped, so the toggle reverses all 16 steps of bank 0.
    auto m = modelWithSteps (40, -5);
    applyBankOperation (m, toggleReverse, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (m.banks[0][(size_t) i].reverse);

    // numSteps 1 acts as 4 and bank 12 as bank 3: only steps 0 to 3 of bank 3 are reversed and
    // bank 0 stays plainBank.
    auto few = modelWithSteps (1, 12);
    applyBankOperation (few, toggleReverse, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (few.banks[3][(size_t) i].reverse, i < 4) << i;
    EXPECT_EQ (few.banks[0], plainBank);
}
