/*
 * Expected banks are built by copying the default bank and editing fields in place, then compared
 * one step at a time so that a failure names its index. The distinctive step sets lock along with
 * every other flag, so placing it in a current bank makes that position locked.
 */
#pragma once

// Banks and steps shared by the generator and bank operation tests.
#include "TestHelpers.h"
#include "model/Generator.h"

#include <string>

namespace testing_support::generator
{
using pl::Bank;

inline const Bank plainBank = pl::makeDefaultBank();

inline Bank withChops (std::initializer_list<int> chops)
{
    auto bank = plainBank;
    int i = 0;
    // Chops fill steps in list order from step 0; steps past the list keep their default chops.
    for (int c : chops)
        bank[(size_t) i++].chop = c;
    return bank;
}

inline void expectSameBank (const Bank& actual, const Bank& expected)
{
    for (size_t i = 0; i < 16; ++i)
    {
        SCOPED_TRACE ("step " + std::to_string (i));
        testing_support::expectSameStep (actual[i], expected[i]);
    }
}

inline Bank perreoStutterBankA()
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
inline pl::Step oddStep (int chop)
{
    pl::Step s;
    s.chop = chop;
    s.reverse = s.tapeStop = s.gate = s.mute = s.lock = true;
    s.stutter = 3;
    s.pitch = 1.25f;
    s.filter = 0.2f;
    s.volume = -7.5f;
    s.pan = 0.9f;
    return s;
}
} // namespace testing_support::generator
