// The key that best fits a chroma: plain, rotated, irregular and unusable chromas.
#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using namespace testing_support::analysis;

TEST (Analysis, KeyOfSimpleChromas)
{
    // A C major triad (pitch classes 0, 4 and 7 set to 1) must come out as root 0, major. Root and
    // mode are seeded with other values, so a pass proves that estimateKey wrote both.
    double triad[12] = {};
    triad[0] = triad[4] = triad[7] = 1.0;
    int root = -1;
    bool minor = true;
    ASSERT_TRUE (estimateKey (triad, root, minor));
    EXPECT_EQ (root, 0);
    EXPECT_FALSE (minor);

    // Every score is exactly 0: the first candidate (C major) beats -2 and nothing beats 0.
    double flat[12];
    std::fill (std::begin (flat), std::end (flat), 1.0);
    // Seeded with root 5 and minor, so the expected C major can only come from estimateKey writing
    // both outputs.
    root = 5;
    minor = true;
    ASSERT_TRUE (estimateKey (flat, root, minor));
    EXPECT_EQ (root, 0);
    EXPECT_FALSE (minor);
}

TEST (Analysis, KeyNotFoundLeavesOutputsUntouched)
{
    // Each chroma below must make estimateKey return false: all zero, one tiny bin, a NaN bin, an
    // infinite bin and a null pointer.
    const double nan = std::nan ("");
    const double inf = std::numeric_limits<double>::infinity();
    double zero[12] = {};
    double tiny[12] = {};
    tiny[3] = 1.0e-10;
    double withNaN[12] = { 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0 };
    withNaN[6] = nan;
    double withInf[12] = { 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0 };
    withInf[2] = inf;

    for (const double* chroma : { (const double*) zero, (const double*) tiny, (const double*) withNaN,
                                  (const double*) withInf, (const double*) nullptr })
    {
        // Both outputs are seeded with 9 and true and read back afterwards, so a call that returns
        // false must leave them as they were.
        int root = 9;
        bool minor = true;
        EXPECT_FALSE (estimateKey (chroma, root, minor));
        EXPECT_EQ (root, 9);
        EXPECT_TRUE (minor);
    }
}

TEST (Analysis, KeyOfEveryRotatedProfile)
{
    // A chroma shaped exactly like a key profile correlates perfectly with that key.
    const double major[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
    const double minor[12] = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

    // 24 cases in all. Each profile is rotated so its tonic entry lands on bin key: key 3 puts
    // profile[0] at chroma[3] and profile[11] at chroma[2], wrapping modulo 12.
    for (int key = 0; key < 12; ++key)
        for (bool isMinor : { false, true })
        {
            double chroma[12];
            for (int k = 0; k < 12; ++k)
                chroma[(key + k) % 12] = isMinor ? minor[k] : major[k];

            int root = -1;
            // gotMinor starts opposite to the expected mode, so a match cannot come from an output
            // that was never written.
            bool gotMinor = ! isMinor;
            ASSERT_TRUE (estimateKey (chroma, root, gotMinor));
            EXPECT_EQ (root, key) << (isMinor ? "minor" : "major");
            EXPECT_EQ (gotMinor, isMinor) << key;
        }
}

TEST (Analysis, KeyOfIrregularChromas)
{
    // Close calls (the best two scores lie 0.001 to 0.015 apart), worked out independently
    // with the published profiles. Moving any profile value by 0.2 flips at least one.
    struct Case
    {
        double chroma[12];
        int root;
        bool minor;
    };
    // Each case is a 12-bin chroma followed by the expected root and mode.
    const Case cases[] = {
        { { 5, 8, 8, 6, 1, 2, 3, 4, 5, 9, 3, 1 }, 2, false }, { { 5, 2, 8, 9, 1, 5, 1, 1, 3, 3, 5, 5 }, 3, false },
        { { 6, 4, 9, 8, 4, 0, 3, 2, 9, 7, 9, 2 }, 3, false }, { { 6, 1, 2, 6, 5, 2, 0, 6, 4, 2, 7, 9 }, 0, true },
        { { 2, 2, 8, 7, 5, 4, 2, 2, 6, 0, 6, 5 }, 8, true },  { { 3, 5, 5, 3, 2, 8, 3, 4, 5, 9, 8, 6 }, 5, false },
        { { 3, 1, 8, 7, 2, 8, 3, 8, 7, 0, 8, 9 }, 3, false }, { { 2, 5, 9, 3, 0, 4, 3, 6, 9, 9, 9, 0 }, 7, true },
        { { 0, 5, 2, 1, 2, 5, 9, 6, 2, 6, 3, 9 }, 11, true }, { { 3, 2, 6, 3, 6, 6, 7, 2, 2, 7, 9, 5 }, 10, false },
        { { 6, 3, 8, 9, 3, 4, 0, 8, 3, 0, 6, 5 }, 0, true },  { { 7, 7, 5, 5, 0, 2, 4, 2, 9, 8, 4, 8 }, 8, false },
    };
    for (const auto& c : cases)
    {
        int root = -1;
        // Seeded with the wrong mode, so a pass shows the mode was written.
        bool minor = ! c.minor;
        ASSERT_TRUE (estimateKey (c.chroma, root, minor));
        EXPECT_EQ (root, c.root) << c.chroma[0] << ", " << c.chroma[1] << ", " << c.chroma[2] << " ...";
        EXPECT_EQ (minor, c.minor) << c.chroma[0] << ", " << c.chroma[1] << ", " << c.chroma[2] << " ...";
    }
}
