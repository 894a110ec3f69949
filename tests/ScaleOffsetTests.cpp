// The offset that moves a pitch onto the nearest note of a key's scale.
#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testing_support::analysis;

TEST (Analysis, NearestScaleOffsetTable)
{
    struct Case
    {
        double note;
        int root;
        bool minor;
        float expected;
    };
    const Case cases[] = {
        { 60.5, 0, false, -0.5f }, // C nearer than D
        { 61.0, 0, false, -1.0f }, // C and D tie: the lower wins
        { 61.0, 0, true, -1.0f },
        { -1.0, 0, false, 0.0f }, // no pitch
        { -1.0, 9, true, 0.0f },
        { 61.0, 1, false, 0.0f },  // C# in C# major
        { 63.0, 0, false, -1.0f }, // D / E tie
        { 63.0, 0, true, 0.0f },   // Eb in C minor
        { 64.0, 0, true, -1.0f },  // Eb / F tie
        { 66.0, 0, false, -1.0f }, // F / G tie
        { 70.0, 0, false, -1.0f }, // A / B tie
        { 68.0, 9, true, -1.0f },  // G# in A minor: G / A tie
        { 68.0, 9, false, 0.0f },  // G# in A major
        { 59.7, 0, false, (float) (60.0 - 59.7) },
        { 61.4, 0, false, (float) (62.0 - 61.4) },
        { 61.6, 0, false, (float) (62.0 - 61.6) },
        { 64.4, 2, true, (float) (64.0 - 64.4) }, // E in D minor
        { 0.2, 0, false, (float) (0.0 - 0.2) },   // candidates below note 0 wrap correctly
        { 0.4, 1, false, (float) (0.0 - 0.4) },   // B# of C# major, as note 0
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (nearestScaleOffset (c.note, c.root, c.minor), c.expected)
            << c.note << " root " << c.root << (c.minor ? " minor" : " major");

    EXPECT_EQ (nearestScaleOffset (std::nan (""), 0, false), 0.0f);
    EXPECT_EQ (nearestScaleOffset (std::numeric_limits<double>::infinity(), 0, false), 0.0f);
}

TEST (Analysis, NearestScaleOffsetStaysWithinOneSemitone)
{
    for (int root = 0; root < 12; ++root)
        for (bool minor : { false, true })
            for (double note = 24.0; note < 96.0; note += 0.13)
            {
                const float off = nearestScaleOffset (note, root, minor);
                ASSERT_LE (std::abs (off), 1.0f);
                const double target = note + off;
                const int pc = (((int) std::lround (target) - root) % 12 + 12) % 12;
                const int degrees = minor ? 0b010110101101 : 0b101010110101;
                ASSERT_TRUE ((degrees >> pc) & 1) << note << " root " << root;
            }
}
