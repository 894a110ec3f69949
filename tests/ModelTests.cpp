/*
 * Checks the defaults of a fresh pl::Model and of every step in its banks and pads. It then checks
 * that clearBank zeroes the chops and that a copied model shares no state with the original. Last,
 * it pins how ChopView::clampChop and stepBeatsForDivision treat indices that fall outside their
 * range.
 */
#include "model/Model.h"

#include <gtest/gtest.h>

TEST (Model, DefaultModelPlaysEveryBankInOrder)
{
    pl::Model m;
    EXPECT_EQ (m.presetName, "Init");
    EXPECT_TRUE (m.filePath.isEmpty());
    EXPECT_EQ (m.numSteps, 16);
    EXPECT_EQ (m.division, 1);
    EXPECT_EQ (m.mode, PlayMode::sequencer);
    EXPECT_EQ (m.keyRoot, 9);
    EXPECT_TRUE (m.keyMinor && m.autoKey && m.tune && m.live && m.velocity);
    EXPECT_FALSE (m.freeze || m.choke);

    auto checkInOrder = [] (const pl::Bank& bank)
    {
        for (int i = 0; i < 16; ++i)
        {
            const auto& s = bank[(size_t) i];
            EXPECT_EQ (s.chop, i);
            EXPECT_EQ (s.stutter, 1);
            EXPECT_EQ (s.pitch, 0.0f);
            EXPECT_EQ (s.filter, 1.0f);
            EXPECT_EQ (s.volume, 0.0f);
            EXPECT_EQ (s.pan, 0.0f);
            EXPECT_FALSE (s.reverse || s.tapeStop || s.gate || s.mute || s.lock);
        }
    };
    for (const auto& bank : m.banks)
        checkInOrder (bank);
    checkInOrder (m.pads);
}

TEST (Model, ClearBankZeroesChopsAndCopiesAreIndependent)
{
    auto bank = pl::makeDefaultBank();
    pl::clearBank (bank);
    for (const auto& s : bank)
        EXPECT_EQ (s.chop, 0);

    pl::Model a;
    pl::Model b = a;
    b.presetName = "Other";
    b.banks[2][5].pitch = 7.0f;
    EXPECT_EQ (a.presetName, "Init");
    EXPECT_EQ (a.banks[2][5].pitch, 0.0f);
    // One changed name and one changed step pitch must make the copy compare unequal, while the
    // original keeps "Init" and pitch 0.
    EXPECT_NE (a, b);
}

TEST (Model, ChopIndexAndDivisionClamp)
{
    ChopView v;
    v.numChops = 8;
    EXPECT_EQ (v.clampChop (12), 7);
    EXPECT_EQ (v.clampChop (-2), 0);
    EXPECT_EQ (v.clampChop (3), 3);
    // With zero chops the clamp still yields index 0, as if one chop were there.
    v.numChops = 0; // never fewer than one chop
    EXPECT_EQ (v.clampChop (5), 0);

    // Division 6 measures its steps like division 1. A negative division gives 0.125, and 99 gives
    // 0.25 rather than division 5's 4.0.
    EXPECT_EQ (stepBeatsForDivision (6), stepBeatsForDivision (1));
    EXPECT_EQ (stepBeatsForDivision (-4), 0.125);
    EXPECT_EQ (stepBeatsForDivision (99), 0.25);
    EXPECT_EQ (stepBeatsForDivision (5), 4.0);
}
