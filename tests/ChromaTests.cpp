// The chroma of audio (pure tones, weights, the band, bad samples) and the key found from it.
#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

using namespace testing_support::analysis;

TEST (Analysis, KeyFromSynthesisedAudio)
{
    struct Case
    {
        const char* name;
        std::vector<Segment> music;
        int root;
        bool minor;
    };
    const Case cases[] = {
        // I - IV - V - I progressions with the root doubled in the bass.
        { "C major",
          { { { 48, 60, 64, 67 }, {} },
            { { 53, 65, 69, 72 }, {} },
            { { 55, 67, 71, 74 }, {} },
            { { 48, 60, 64, 67 }, {} } },
          0,
          false },
        { "A minor",
          { { { 57, 60, 64, 69 }, {} },
            { { 62, 65, 69, 74 }, {} },
            { { 64, 68, 71, 76 }, {} },
            { { 57, 60, 64, 69 }, {} } },
          9,
          true },
        { "G major",
          { { { 55, 59, 62, 67 }, {} },
            { { 60, 64, 67, 72 }, {} },
            { { 62, 66, 69, 74 }, {} },
            { { 55, 59, 62, 67 }, {} } },
          7,
          false },
        { "D minor",
          { { { 62, 65, 69, 74 }, {} },
            { { 55, 58, 62, 67 }, {} },
            { { 57, 61, 64, 69 }, {} },
            { { 62, 65, 69, 74 }, {} } },
          2,
          true },
        // Scale tones over a held tonic triad.
        { "F major scale",
          { { { 65, 67, 69, 70, 72, 74, 76, 77, 53, 57, 60 }, { 1, .5, 1, .5, 1, .5, .5, 1, 1.5, 1.5, 1.5 } } },
          5,
          false },
        { "E minor scale",
          { { { 64, 66, 67, 69, 71, 72, 74, 76, 52, 55, 59 }, { 1, .5, 1, .5, 1, .5, .5, 1, 1.5, 1.5, 1.5 } } },
          4,
          true },
    };

    for (const auto& c : cases)
    {
        const double secondsEach = c.music.size() == 1 ? 3.0 : 1.0;
        const auto audio = tonalSignal (c.music, 48000.0, secondsEach);
        double chroma[12] = {};
        computeChroma (chroma, audio.data(), (int) audio.size(), 48000.0);

        int root = -1;
        bool minor = ! c.minor;
        ASSERT_TRUE (estimateKey (chroma, root, minor)) << c.name;
        EXPECT_EQ (root, c.root) << c.name;
        EXPECT_EQ (minor, c.minor) << c.name;
    }
}

TEST (Analysis, ChromaOfPureTones)
{
    // One frame of A4: A is the strongest class and gets exactly 1; window side lobes
    // leave only small traces elsewhere.
    const auto a4 = tone (440.0, 48000.0, 3 * 4096 - 1);
    double chroma[12] = {};
    computeChroma (chroma, a4.data(), 4096, 48000.0);
    EXPECT_EQ (chroma[9], 1.0);
    for (int k = 0; k < 12; ++k)
    {
        if (k == 9)
            continue;
        EXPECT_LT (chroma[k], 0.1) << k;
    }

    // It adds: another call adds one more, and a longer block adds one per whole frame.
    computeChroma (chroma, a4.data(), 4096, 48000.0);
    EXPECT_EQ (chroma[9], 2.0);
    computeChroma (chroma, a4.data(), (int) a4.size(), 48000.0); // two whole frames, the rest ignored
    EXPECT_EQ (chroma[9], 4.0);

    // Each pure tone lands on its own pitch class (bins are 11.7 Hz apart at 48 kHz).
    struct Case
    {
        double f;
        int pc;
    };
    const Case cases[] = { { 196.0, 7 }, { 261.63, 0 }, { 311.13, 3 }, { 987.77, 11 }, { 1396.9, 5 }, { 3520.0, 9 } };
    for (const auto& c : cases)
    {
        const auto x = tone (c.f, 48000.0, 4096);
        double one[12] = {};
        computeChroma (one, x.data(), 4096, 48000.0);
        EXPECT_EQ (one[c.pc], 1.0) << c.f;
        EXPECT_EQ (std::max_element (std::begin (one), std::end (one)) - std::begin (one), c.pc) << c.f;
    }
}

TEST (Analysis, ChromaWeightsAndBand)
{
    // Tones centred on FFT bins (48000 / 4096 Hz apart): bin 40 is 468.75 Hz (A#), bin 60
    // is 703.125 Hz (F). Half the amplitude is a quarter of the energy, reported as its root.
    auto mix = [] (const std::vector<std::pair<double, double>>& parts)
    {
        std::vector<float> v (4096, 0.0f);
        for (const auto& [f, amp] : parts)
        {
            const auto t = tone (f, 48000.0, 4096, 0.0, amp);
            for (size_t i = 0; i < v.size(); ++i)
                v[i] += t[i];
        }
        return v;
    };
    const double bin = 48000.0 / 4096.0;

    double chroma[12] = {};
    const auto twoTones = mix ({ { 40 * bin, 0.4 }, { 60 * bin, 0.2 } });
    computeChroma (chroma, twoTones.data(), 4096, 48000.0);
    EXPECT_EQ (chroma[10], 1.0);
    EXPECT_NEAR (chroma[5], 0.5, 0.002);

    // Off-bin tones lose level to the Hann window's scalloping. A direct DFT of the same
    // windowed frame gives the magnitudes the FFT has to match: bin 40 for a tone 0.3 bins
    // above it, against an on-bin tone at bin 60.
    {
        const auto x = mix ({ { 40.3 * bin, 0.3 }, { 60 * bin, 0.3 } });
        auto dft = [&x] (int k)
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < 4096; ++i)
            {
                const double w = 0.5 - 0.5 * std::cos (twoPi * i / 4095.0);
                re += w * x[(size_t) i] * std::cos (twoPi * k * i / 4096.0);
                im -= w * x[(size_t) i] * std::sin (twoPi * k * i / 4096.0);
            }
            return std::sqrt (re * re + im * im);
        };
        double c[12] = {};
        computeChroma (c, x.data(), 4096, 48000.0);
        EXPECT_EQ (c[5], 1.0);
        EXPECT_NEAR (c[10], dft (40) / dft (60), 1e-3);
    }

    // Below 150 Hz and above 4 kHz nothing counts, however loud.
    struct Case
    {
        double f;
        int pc;
    };
    const Case outside[] = { { 9 * bin, 8 }, { 12 * bin, 1 }, { 342 * bin, 11 }, { 400 * bin, 2 } };
    for (const auto& c : outside)
    {
        const auto x = mix ({ { 37 * bin, 0.1 }, { c.f, 0.8 } }); // 433.6 Hz: A
        double one[12] = {};
        computeChroma (one, x.data(), 4096, 48000.0);
        EXPECT_EQ (one[9], 1.0) << c.f;
        EXPECT_LT (one[c.pc], 0.1) << c.f;
    }
}

TEST (Analysis, ChromaNeutralResults)
{
    const auto x = tone (440.0, 48000.0, 8192);
    const std::vector<float> silence (8192, 0.0f);
    double chroma[12];
    std::fill (std::begin (chroma), std::end (chroma), 0.25);

    computeChroma (chroma, x.data(), 4095, 48000.0); // under one frame
    computeChroma (chroma, silence.data(), 8192, 48000.0);
    computeChroma (chroma, nullptr, 8192, 48000.0);
    computeChroma (chroma, x.data(), -1, 48000.0);
    computeChroma (chroma, x.data(), 8192, 0.0);
    computeChroma (nullptr, x.data(), 8192, 48000.0);
    for (double v : chroma)
        EXPECT_EQ (v, 0.25);
}

TEST (Analysis, ChromaSkipsFramesWithNaNOrInfinity)
{
    for (float bad : { nanValue, infValue })
    {
        auto x = tone (440.0, 48000.0, 8192);
        double secondFrameOnly[12] = {};
        computeChroma (secondFrameOnly, x.data() + 4096, 4096, 48000.0);

        x[100] = bad; // spoils the first frame only
        double chroma[12] = {};
        computeChroma (chroma, x.data(), 8192, 48000.0);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ (chroma[k], secondFrameOnly[k]) << k;

        const std::vector<float> allBad (8192, bad);
        double none[12] = {};
        computeChroma (none, allBad.data(), 8192, 48000.0);
        int root = 9;
        bool minor = true;
        EXPECT_FALSE (estimateKey (none, root, minor));
    }
}
