// Onsets of drum-like hits: positions, the rise against the decaying level, spacing and count.
#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace testing_support::analysis;

TEST (Analysis, TransientPositionsOfSeparatedHits)
{
    // Hits aligned to frame starts rise in frame J and are placed at (J - 1) * 256.
    struct Case
    {
        std::vector<int> onsets;
        std::vector<float> amps;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { { 256 }, { 1.0f }, { 0 } },           // frame 1: position 0
        { { 6 * 256 }, { 1.0f }, { 1280 } },    // 1280 <= 1440: no 0 inserted
        { { 7 * 256 }, { 1.0f }, { 0, 1536 } }, // 1536 > 1440
        { { 1920 }, { 1.0f }, { 0, 1536 } },    // 40 ms in
        { { 256, 20 * 256, 40 * 256, 60 * 256 }, { 0.5f, 1.0f, 0.7f, 0.9f }, { 0, 19 * 256, 39 * 256, 59 * 256 } },
        // Spacing is 11 frames, measured from the accepted frame minus one.
        { { 20 * 256, 29 * 256 }, { 1.0f, 0.5f }, { 0, 19 * 256 } },
        { { 20 * 256, 30 * 256 }, { 1.0f, 0.5f }, { 0, 19 * 256, 29 * 256 } },
        { { 20 * 256, 9 * 256 }, { 1.0f, 0.5f }, { 0, 19 * 256 } },
        { { 20 * 256, 8 * 256 }, { 1.0f, 0.5f }, { 0, 7 * 256, 19 * 256 } },
        // The weaker one comes first in time but loses to the stronger one.
        { { 20 * 256, 25 * 256 }, { 0.4f, 1.0f }, { 0, 24 * 256 } },
    };

    for (const auto& c : cases)
    {
        std::vector<float> x (96000, 0.0f);
        for (size_t h = 0; h < c.onsets.size(); ++h)
            addHit (x, c.onsets[h], c.amps[h]);
        EXPECT_EQ (detectTransients (x.data(), (int) x.size(), 48000.0, 16), c.expected) << c.onsets[0];
    }
}

TEST (Analysis, TransientRiseIsMeasuredAgainstTheDecayingLevel)
{
    // Level steps of constant samples: A from frame 20, then r * A from frame 21 to 29.
    // The second frame rises by r - 0.6 above the level, so it wins over the first frame's
    // rise of 1 once r > 1.6.
    struct Case
    {
        float ratio;
        int expected;
    };
    const Case cases[] = { { 1.3f, 19 * 256 }, { 1.5f, 19 * 256 }, { 1.8f, 20 * 256 }, { 2.5f, 20 * 256 } };
    for (const auto& c : cases)
    {
        std::vector<float> x (48000, 0.0f);
        std::fill (x.begin() + 20 * 256, x.begin() + 21 * 256, 0.2f);
        std::fill (x.begin() + 21 * 256, x.begin() + 30 * 256, 0.2f * c.ratio);
        EXPECT_EQ (detectTransients (x.data(), 48000, 48000.0, 16), (std::vector<int> { 0, c.expected })) << c.ratio;
    }
}

TEST (Analysis, TransientFirstOnsetRuleAt44k)
{
    // int(44100 * 0.03) = 1323 and a spacing of 10 frames.
    std::vector<float> x (88200, 0.0f);
    addHit (x, 6 * 256, 1.0f, 44100.0);
    addHit (x, 15 * 256, 0.5f, 44100.0); // |5 - 15| = 10: far enough
    EXPECT_EQ (detectTransients (x.data(), (int) x.size(), 44100.0, 16), (std::vector<int> { 1280, 14 * 256 }));

    std::vector<float> y (88200, 0.0f);
    addHit (y, 6 * 256, 1.0f, 44100.0);
    addHit (y, 14 * 256, 0.5f, 44100.0); // |5 - 14| = 9 < 10: too close
    EXPECT_EQ (detectTransients (y.data(), (int) y.size(), 44100.0, 16), std::vector<int> { 1280 });
}

TEST (Analysis, TransientMaxCountKeepsTheStrongest)
{
    // Ten hits 20 frames apart.
    using Amps = std::vector<float>;
    const Amps strongestInMiddle { 0.30f, 0.90f, 0.50f, 0.80f, 0.20f, 1.00f, 0.40f, 0.70f, 0.60f, 0.35f }; // 5, 1, 3, 7
    const Amps strongestFirst { 1.00f, 0.30f, 0.90f, 0.50f, 0.80f, 0.20f, 0.40f, 0.70f, 0.60f, 0.35f };    // 0, 2, 4, 7

    struct Case
    {
        const Amps* amps;
        int firstFrame;
        int maxCount;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // The four strongest start beyond 30 ms: 0 first, then the three earliest of them.
        { &strongestInMiddle, 10, 4, { 0, 29 * 256, 69 * 256, 109 * 256 } },
        { &strongestInMiddle, 10, 1, { 0 } },
        // The strongest hit opens the loop at position 0: nothing is inserted.
        { &strongestFirst, 1, 4, { 0, 40 * 256, 80 * 256, 140 * 256 } },
        { &strongestFirst, 1, 1, { 0 } },
        // All ten are accepted, 0 goes in front, and the latest one is dropped.
        { &strongestInMiddle,
          10,
          10,
          { 0, 9 * 256, 29 * 256, 49 * 256, 69 * 256, 89 * 256, 109 * 256, 129 * 256, 149 * 256, 169 * 256 } },
    };
    for (const auto& c : cases)
    {
        std::vector<float> x (60000, 0.0f);
        for (int h = 0; h < 10; ++h)
            addHit (x, (c.firstFrame + 20 * h) * 256, (*c.amps)[(size_t) h]);
        EXPECT_EQ (detectTransients (x.data(), (int) x.size(), 48000.0, c.maxCount), c.expected)
            << c.firstFrame << " / " << c.maxCount;
    }

    // With room for all of them: 0 and the ten hits.
    std::vector<float> x (60000, 0.0f);
    for (int h = 0; h < 10; ++h)
        addHit (x, (10 + 20 * h) * 256, strongestInMiddle[(size_t) h]);
    const auto all = detectTransients (x.data(), (int) x.size(), 48000.0, 16);
    ASSERT_EQ (all.size(), 11u);
    EXPECT_EQ (all.front(), 0);
    for (int h = 0; h < 10; ++h)
        EXPECT_EQ (all[(size_t) h + 1], (9 + 20 * h) * 256);
}

TEST (Analysis, TransientFrameCountAndNeutralResults)
{
    // count = 2561 gives 10 frames, so frame 8 can still be a candidate (it needs frame 9 after it).
    struct Case
    {
        int count;
        int onsetFrame;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { 2561, 8, { 0, 7 * 256 } }, { 2561, 9, { 0 } }, // the last frame is never a candidate
        { 2560, 8, { 0 } },                              // 9 frames: the last must leave one sample after it
        { 256, 0, { 0 } },           { 257, 0, { 0 } },  { 100, 0, { 0 } },
    };
    for (const auto& c : cases)
    {
        std::vector<float> x ((size_t) std::max (c.count, 1), 0.0f);
        std::vector<float> full (4096, 0.0f);
        addHit (full, c.onsetFrame * 256, 1.0f);
        std::copy (full.begin(), full.begin() + c.count, x.begin());
        EXPECT_EQ (detectTransients (x.data(), c.count, 48000.0, 16), c.expected) << c.count << " / " << c.onsetFrame;
    }

    std::vector<float> hits (48000, 0.0f);
    addHit (hits, 10 * 256, 1.0f);
    const std::vector<float> silence (48000, 0.0f);
    EXPECT_EQ (detectTransients (silence.data(), 48000, 48000.0, 16), std::vector<int> { 0 });
    EXPECT_EQ (detectTransients (hits.data(), 48000, 48000.0, 0), std::vector<int> {});
    EXPECT_EQ (detectTransients (hits.data(), 48000, 48000.0, -3), std::vector<int> {});
    EXPECT_EQ (detectTransients (hits.data(), 100, 48000.0, 0), std::vector<int> {});
    EXPECT_EQ (detectTransients (nullptr, 48000, 48000.0, 16), std::vector<int> { 0 });
    EXPECT_EQ (detectTransients (hits.data(), -1, 48000.0, 16), std::vector<int> { 0 });
    EXPECT_EQ (detectTransients (hits.data(), 48000, std::nan (""), 16), std::vector<int> { 0 });
}

TEST (Analysis, TransientsSurviveNaNAndInfinity)
{
    for (float bad : { nanValue, infValue })
    {
        std::vector<float> x (48000, 0.0f);
        for (int h = 0; h < 8; ++h)
            addHit (x, (5 + 20 * h) * 256, 1.0f);
        x[30 * 256 + 10] = bad;

        const auto t = detectTransients (x.data(), (int) x.size(), 48000.0, 16);
        ASSERT_FALSE (t.empty());
        EXPECT_LE (t.size(), 16u);
        EXPECT_TRUE (std::is_sorted (t.begin(), t.end()));

        const std::vector<float> allBad (48000, bad);
        const auto none = detectTransients (allBad.data(), 48000, 48000.0, 16);
        ASSERT_FALSE (none.empty());
        EXPECT_EQ (none.front(), 0);
    }
}
