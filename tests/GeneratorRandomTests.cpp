// The generator's random source: seeding, warm-up and the bits each kind of draw uses.
// The values below were computed independently of this code.
#include <gtest/gtest.h>

#include "model/Generator.h"

//==============================================================================
TEST (Generator, SeedingAndWarmUpGiveTheKnownState)
{
    // Style 0, seed 11: key 11 * 7919 + 0 * 104729.
    PatternRandom r (87109u);
    EXPECT_EQ (r.x, 0x9AB6BB3A9416FE69ull);
    EXPECT_EQ (r.next(), 0xD99C3CF3E8E669D5ull);
}

TEST (Generator, UniformAndIndexDrawsUseTheDocumentedBits)
{
    PatternRandom u (87109u);
    EXPECT_EQ (u.uniform(), 0.48872071504592896f);
    EXPECT_EQ (u.uniform(), 0.2632359266281128f);
    EXPECT_EQ (u.uniform(), 0.01255333423614502f);

    PatternRandom i (87109u);
    EXPECT_EQ (i.index (16), 13u);

    // A full 64-bit key is used as given, and the low 32 bits of x >> 11 are reduced.
    PatternRandom k (0x0123456789ABCDEFull);
    const uint32_t expected[16] = { 12, 4, 14, 12, 2, 0, 11, 7, 3, 1, 15, 5, 9, 6, 1, 9 };
    for (auto e : expected)
        EXPECT_EQ (k.index (16), e);
}

TEST (Generator, UniformStaysBelowOne)
{
    PatternRandom r (42u);
    for (int n = 0; n < 20000; ++n)
    {
        const float u = r.uniform();
        ASSERT_GE (u, 0.0f);
        ASSERT_LT (u, 1.0f);
    }
}
