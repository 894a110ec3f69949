// Pitch, key and transient analysis on synthetic signals whose answers are known.
#include "Analysis.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

double noteOfLag (double rate, int lag) { return 12.0 * std::log2 (rate / lag / 440.0) + 69.0; }
double noteOf (double hz) { return 12.0 * std::log2 (hz / 440.0) + 69.0; }
double midiToHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

// Two cents, in semitones: how close an in-tune tone must measure.
constexpr double twoCents = 0.02;

// Sine at f, optionally with a third harmonic of relative level h3.
std::vector<float> tone (double f, double sampleRate, int count, double h3 = 0.0, double amp = 0.5)
{
    std::vector<float> v ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const double x = twoPi * f * i / sampleRate;
        v[(size_t) i] = (float) (amp * (std::sin (x) + h3 * std::sin (3.0 * x)));
    }
    return v;
}

// A bright tone: the first numHarmonics harmonics of f at levels 1/n.
std::vector<float> harmonicTone (double f, double sampleRate, int count, int numHarmonics, double amp = 0.3)
{
    std::vector<float> v ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const double x = twoPi * f * i / sampleRate;
        double sum = 0.0;
        for (int n = 1; n <= numHarmonics; ++n)
            sum += std::sin (n * x) / n;
        v[(size_t) i] = (float) (amp * sum);
    }
    return v;
}

std::vector<float> noise (int count, juce::int64 seed, float amp = 0.5f)
{
    juce::Random rng (seed);
    std::vector<float> v ((size_t) count);
    for (auto& x : v)
        x = amp * (rng.nextFloat() * 2.0f - 1.0f);
    return v;
}

// One segment per entry, each a set of MIDI notes with a weight, as a sum of sines with
// a soft second harmonic.
struct Segment
{
    std::vector<int> notes;
    std::vector<double> weights;   // empty: all 1
};

std::vector<float> tonalSignal (const std::vector<Segment>& segments, double sampleRate, double secondsEach)
{
    const int per = (int) (sampleRate * secondsEach);
    std::vector<float> v ((size_t) per * segments.size());
    for (size_t s = 0; s < segments.size(); ++s)
    {
        const auto& seg = segments[s];
        for (size_t n = 0; n < seg.notes.size(); ++n)
        {
            const double f = midiToHz (seg.notes[n]);
            const double w = seg.weights.empty() ? 1.0 : seg.weights[n];
            for (int i = 0; i < per; ++i)
            {
                const double x = twoPi * f * i / sampleRate;
                v[s * (size_t) per + (size_t) i] += (float) (0.1 * w * (std::sin (x) + 0.3 * std::sin (2.0 * x)));
            }
        }
    }
    return v;
}

// Drum-like hit: a 1 kHz burst starting at onset whose level falls by e every 240 samples,
// fast enough that the energy never rises again after the first frame of the hit.
void addHit (std::vector<float>& v, int onset, float amp, double sampleRate = 48000.0)
{
    for (int n = 0; n < 2048 && onset + n < (int) v.size(); ++n)
        v[(size_t) (onset + n)] += (float) (amp * std::exp (-n / 240.0) * std::sin (twoPi * 1000.0 * n / sampleRate));
}

const float nanValue = std::numeric_limits<float>::quiet_NaN();
const float infValue = std::numeric_limits<float>::infinity();
} // namespace

//==============================================================================
TEST (Analysis, FramePitchOf220HzAt16kIsA3)
{
    const auto x = tone (220.0, 16000.0, 2048);
    const double p = estimateFramePitch (x.data(), 2048, 16000.0);
    // The period is 72.73 samples; the nearest whole lag (73) would read 6.5 cents flat.
    EXPECT_NEAR (p, 57.0, twoCents);
    EXPECT_GT (p, noteOfLag (16000.0, 73) + 0.05);
}

TEST (Analysis, FramePitchNeutralResults)
{
    const auto sine = tone (440.0, 48000.0, 4096);
    EXPECT_EQ (estimateFramePitch (sine.data(), 120, 48000.0), -1.0);   // window min(1440, 60) < 64
    EXPECT_EQ (estimateFramePitch (sine.data(), 127, 48000.0), -1.0);   // window 63
    EXPECT_EQ (estimateFramePitch (nullptr, 2048, 48000.0), -1.0);
    EXPECT_EQ (estimateFramePitch (sine.data(), 0, 48000.0), -1.0);
    EXPECT_EQ (estimateFramePitch (sine.data(), -5, 48000.0), -1.0);
    EXPECT_EQ (estimateFramePitch (sine.data(), 4096, 0.0), -1.0);
    EXPECT_EQ (estimateFramePitch (sine.data(), 4096, std::nan ("")), -1.0);

    const std::vector<float> silence (4096, 0.0f);
    EXPECT_EQ (estimateFramePitch (silence.data(), 4096, 48000.0), -1.0);

    const auto n = noise (4096, 7);
    EXPECT_EQ (estimateFramePitch (n.data(), 4096, 48000.0), -1.0);

    // At 96 kHz the lags start at 96; a 196-sample frame ends them at W - 2 = 96, leaving
    // none, while 200 samples reach lag 98 and find the 96-sample period of 1 kHz.
    const auto high = tone (1000.0, 96000.0, 200);
    EXPECT_EQ (estimateFramePitch (high.data(), 196, 96000.0), -1.0);
    EXPECT_NEAR (estimateFramePitch (high.data(), 200, 96000.0), noteOfLag (96000.0, 96), twoCents);
}

TEST (Analysis, FramePitchBetweenWholeLags)
{
    // Tones with a third harmonic; the periods fall anywhere between whole lags (110 Hz at
    // 16 kHz: 145.45, 440 Hz at 48 kHz: 109.09, 261.63 Hz at 44.1 kHz: 168.56, 800 Hz at
    // 16 kHz: exactly 20, 990 Hz at 16 kHz: 16.16).
    struct Case { double f; double rate; int count; };
    const Case cases[] = {
        { 220.0,  16000.0, 2048 }, { 110.0, 16000.0, 2048 }, { 440.0, 48000.0, 4096 },
        { 261.63, 44100.0, 4096 }, { 800.0, 16000.0, 2048 }, { 990.0, 16000.0, 2048 },
    };
    for (const auto& c : cases)
    {
        const auto x = tone (c.f, c.rate, c.count, 0.3);
        EXPECT_NEAR (estimateFramePitch (x.data(), c.count, c.rate), noteOf (c.f), twoCents)
            << c.f << " Hz at " << c.rate;
    }
}

TEST (Analysis, FramePitchDipThresholdOnNoisyTones)
{
    // Noise fills in the dip at the period (72.73 samples). Up to a point the tone is still
    // found, first close to its pitch, then (the noise making a false bottom a lag or two
    // early) between lags 71 and 72; beyond it no lag gets under 0.18.
    struct Case { float noiseAmp; double low, high; };
    const Case cases[] = {
        { 0.15f, 57.0 - 0.03, 57.0 + 0.03 },
        { 0.28f, noteOfLag (16000.0, 72), noteOfLag (16000.0, 71) },
        { 0.33f, -1.0, -1.0 },
        { 0.50f, -1.0, -1.0 },
    };
    for (const auto& c : cases)
    {
        auto x = tone (220.0, 16000.0, 2048);
        const auto n = noise (2048, 99, c.noiseAmp);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += n[i];
        const double p = estimateFramePitch (x.data(), 2048, 16000.0);
        EXPECT_GE (p, c.low) << c.noiseAmp;
        EXPECT_LE (p, c.high) << c.noiseAmp;
    }
}

//==============================================================================
TEST (Analysis, SamplePitchOf5000SampleChopWithThirdHarmonic)
{
    // Two 960-value frames at 16 kHz, both near the 72.73-sample period.
    for (double h3 : { 0.0, 0.3, 1.0 })
    {
        const auto x = tone (220.0, 48000.0, 5000, h3);
        EXPECT_NEAR (estimateSamplePitch (x.data(), 5000, 48000.0), 57.0, twoCents) << h3;
    }
}

TEST (Analysis, SamplePitchNeedsTwoFrames)
{
    const auto x = tone (220.0, 48000.0, 5000);
    EXPECT_EQ (estimateSamplePitch (x.data(), 4319, 48000.0), -1.0);   // one frame of block means only
    EXPECT_NEAR (estimateSamplePitch (x.data(), 4320, 48000.0), 57.0, twoCents);
    EXPECT_EQ (estimateSamplePitch (x.data(), 2000, 48000.0), -1.0);
}

TEST (Analysis, SamplePitchOfInTuneTonesWithinTwoCents)
{
    // From the 70 Hz floor to the 1 kHz ceiling of the lag search, notes and frequencies
    // between them, as sines, tones with a strong third harmonic and bright tones of six
    // harmonics. The decimated rates (14.7 and 16 kHz) put the periods anywhere between
    // whole lags: a whole lag alone would be up to 50 cents off near 1 kHz.
    const double frequencies[] = { 70.0,   73.42,  82.41,  97.0,   110.0,  130.81, 146.83, 164.81,
                                   185.0,  196.0,  220.0,  246.94, 261.63, 293.66, 329.63, 349.23,
                                   392.0,  415.3,  440.0,  493.88, 523.25, 587.33, 659.25, 698.46,
                                   740.0,  783.99, 830.61, 880.0,  932.33, 987.77, 1000.0 };
    for (double rate : { 44100.0, 48000.0 })
        for (double f : frequencies)
        {
            const int count = (int) (rate * 0.5);
            const auto sine = tone (f, rate, count);
            const auto third = tone (f, rate, count, 0.5);
            const auto bright = harmonicTone (f, rate, count, 6);
            EXPECT_NEAR (estimateSamplePitch (sine.data(), count, rate), noteOf (f), twoCents)
                << f << " Hz at " << rate;
            EXPECT_NEAR (estimateSamplePitch (third.data(), count, rate), noteOf (f), twoCents)
                << f << " Hz at " << rate;
            EXPECT_NEAR (estimateSamplePitch (bright.data(), count, rate), noteOf (f), twoCents)
                << f << " Hz at " << rate;
        }

    // Other decimations: 6 at 96 kHz, 1 at 22.05 kHz.
    for (double rate : { 96000.0, 22050.0 })
        for (double f : { 110.0, 440.0, 880.0 })
        {
            const auto x = tone (f, rate, (int) (rate * 0.5));
            EXPECT_NEAR (estimateSamplePitch (x.data(), (int) x.size(), rate), noteOf (f), twoCents)
                << f << " Hz at " << rate;
        }
}

TEST (Analysis, SamplePitchNeutralResults)
{
    const std::vector<float> silence (24000, 0.0f);
    EXPECT_EQ (estimateSamplePitch (silence.data(), 24000, 48000.0), -1.0);

    const auto n = noise (24000, 42);
    EXPECT_EQ (estimateSamplePitch (n.data(), 24000, 48000.0), -1.0);

    // The peak of the block means gates the whole chop at 0.001.
    const auto quiet = tone (220.0, 48000.0, 24000, 0.0, 0.00095);
    EXPECT_EQ (estimateSamplePitch (quiet.data(), 24000, 48000.0), -1.0);
    const auto justAudible = tone (220.0, 48000.0, 24000, 0.0, 0.0012);
    EXPECT_NEAR (estimateSamplePitch (justAudible.data(), 24000, 48000.0), 57.0, twoCents);

    // 50 Hz lies below the 70 Hz floor of the lag search.
    const auto hum = tone (50.0, 48000.0, 24000);
    EXPECT_EQ (estimateSamplePitch (hum.data(), 24000, 48000.0), -1.0);

    const auto x = tone (220.0, 48000.0, 24000);
    EXPECT_EQ (estimateSamplePitch (nullptr, 24000, 48000.0), -1.0);
    EXPECT_EQ (estimateSamplePitch (x.data(), 0, 48000.0), -1.0);
    EXPECT_EQ (estimateSamplePitch (x.data(), -1, 48000.0), -1.0);
    EXPECT_EQ (estimateSamplePitch (x.data(), 24000, 0.0), -1.0);
    EXPECT_EQ (estimateSamplePitch (x.data(), 24000, -48000.0), -1.0);
    EXPECT_EQ (estimateSamplePitch (x.data(), 24000, 20.0), -1.0);   // hop of zero frames
}

TEST (Analysis, SamplePitchIgnoresQuietFramesAndSurvivesNaN)
{
    // A tone followed by a long, much quieter noise tail: the tail frames are under 0.2 of the
    // peak, so they are neither analysed nor counted against the tone.
    auto x = tone (220.0, 48000.0, 48000);
    const auto tail = noise (48000, 3, 0.05f);
    for (int i = 14400; i < 48000; ++i)
        x[(size_t) i] = tail[(size_t) i];
    EXPECT_NEAR (estimateSamplePitch (x.data(), 48000, 48000.0), 57.0, twoCents);

    // A louder noise tail is analysed and outvotes the tone.
    auto loud = tone (220.0, 48000.0, 48000);
    const auto loudTail = noise (48000, 3, 0.5f);
    for (int i = 14400; i < 48000; ++i)
        loud[(size_t) i] = loudTail[(size_t) i];
    EXPECT_EQ (estimateSamplePitch (loud.data(), 48000, 48000.0), -1.0);

    for (float bad : { nanValue, infValue })
    {
        auto y = tone (220.0, 48000.0, 24000);
        y[5000] = bad;
        const double p = estimateSamplePitch (y.data(), 24000, 48000.0);
        EXPECT_TRUE (p == -1.0 || (p > 30.0 && p < 100.0)) << p;

        const std::vector<float> allBad (24000, bad);
        EXPECT_EQ (estimateSamplePitch (allBad.data(), 24000, 48000.0), -1.0);
        EXPECT_EQ (estimateFramePitch (allBad.data(), 4096, 48000.0), -1.0);
    }
}

TEST (Analysis, SamplePitchAsksToStopOncePerFrame)
{
    // 24000 samples at 48 kHz: 8000 block means, frames of 960 every 480, so 15 frames.
    const auto x = tone (220.0, 48000.0, 24000);
    const int frames = (8000 - 960) / 480 + 1;
    const double unstopped = estimateSamplePitch (x.data(), 24000, 48000.0);
    ASSERT_NEAR (unstopped, 57.0, twoCents);

    int asked = 0;
    EXPECT_EQ (estimateSamplePitch (x.data(), 24000, 48000.0, [&] { ++asked; return false; }), unstopped);
    EXPECT_EQ (asked, frames);

    for (int stopAt : { 1, 3, frames })
    {
        asked = 0;
        EXPECT_EQ (estimateSamplePitch (x.data(), 24000, 48000.0, [&] { return ++asked == stopAt; }), -1.0) << stopAt;
        EXPECT_EQ (asked, stopAt) << "returns as soon as it is told";
    }
}

TEST (Analysis, ChopTuningStopsWhenAsked)
{
    // 230 Hz sits between A and B of A minor: a clear correction, until stopped.
    const auto x = tone (230.0, 48000.0, 24000);
    const float tuned = chopTuningOffset (x.data(), 0, 24000, 48000.0, 9, true);
    ASSERT_LT (tuned, -0.5f);
    EXPECT_EQ (chopTuningOffset (x.data(), 0, 24000, 48000.0, 9, true, [] { return false; }), tuned);

    int asked = 0;
    EXPECT_EQ (chopTuningOffset (x.data(), 0, 24000, 48000.0, 9, true, [&] { return ++asked == 2; }), 0.0f);
    EXPECT_EQ (asked, 2);
}

TEST (Analysis, ChopTuningOfAScaleMovesEveryChopOntoIt)
{
    // The A minor scale from A3 to A5, a quarter of a second per note, each note a chop;
    // played in tune the chops need no correction, played sharp or flat each one is moved
    // back by what it is off, within 3 cents (a whole lag would miss G5 by 35 cents).
    const int notes[] = { 57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81 };
    struct Case { double detune; double tolerance; };
    const Case cases[] = { { 0.0, 0.02 }, { 0.40, 0.03 }, { -0.30, 0.03 } };

    for (double rate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
            for (int bright : { 1, 6 })
            {
                const int len = (int) (rate * 0.25);
                std::vector<float> mono;
                for (int note : notes)
                {
                    const auto chop = harmonicTone (midiToHz (note + c.detune), rate, len, bright);
                    mono.insert (mono.end(), chop.begin(), chop.end());
                }

                for (int j = 0; j < (int) std::size (notes); ++j)
                    EXPECT_NEAR (chopTuningOffset (mono.data(), j * len, len, rate, 9, true), -c.detune, c.tolerance)
                        << "note " << notes[j] << " detuned " << c.detune << " at " << rate << ", harmonics " << bright;
            }
}

//==============================================================================
TEST (Analysis, NearestScaleOffsetTable)
{
    struct Case { double note; int root; bool minor; float expected; };
    const Case cases[] = {
        { 60.5, 0, false, -0.5f },   // C nearer than D
        { 61.0, 0, false, -1.0f },   // C and D tie: the lower wins
        { 61.0, 0, true,  -1.0f },
        { -1.0, 0, false,  0.0f },   // no pitch
        { -1.0, 9, true,   0.0f },
        { 61.0, 1, false,  0.0f },   // C# in C# major
        { 63.0, 0, false, -1.0f },   // D / E tie
        { 63.0, 0, true,   0.0f },   // Eb in C minor
        { 64.0, 0, true,  -1.0f },   // Eb / F tie
        { 66.0, 0, false, -1.0f },   // F / G tie
        { 70.0, 0, false, -1.0f },   // A / B tie
        { 68.0, 9, true,  -1.0f },   // G# in A minor: G / A tie
        { 68.0, 9, false,  0.0f },   // G# in A major
        { 59.7, 0, false, (float) (60.0 - 59.7) },
        { 61.4, 0, false, (float) (62.0 - 61.4) },
        { 61.6, 0, false, (float) (62.0 - 61.6) },
        { 64.4, 2, true,  (float) (64.0 - 64.4) },   // E in D minor
        { 0.2,  0, false, (float) (0.0 - 0.2) },     // candidates below note 0 wrap correctly
        { 0.4,  1, false, (float) (0.0 - 0.4) },     // B# of C# major, as note 0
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

//==============================================================================
TEST (Analysis, KeyOfSimpleChromas)
{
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
    root = 5;
    minor = true;
    ASSERT_TRUE (estimateKey (flat, root, minor));
    EXPECT_EQ (root, 0);
    EXPECT_FALSE (minor);
}

TEST (Analysis, KeyNotFoundLeavesOutputsUntouched)
{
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

    for (int key = 0; key < 12; ++key)
        for (bool isMinor : { false, true })
        {
            double chroma[12];
            for (int k = 0; k < 12; ++k)
                chroma[(key + k) % 12] = isMinor ? minor[k] : major[k];

            int root = -1;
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
    struct Case { double chroma[12]; int root; bool minor; };
    const Case cases[] = {
        { { 5, 8, 8, 6, 1, 2, 3, 4, 5, 9, 3, 1 }, 2,  false },
        { { 5, 2, 8, 9, 1, 5, 1, 1, 3, 3, 5, 5 }, 3,  false },
        { { 6, 4, 9, 8, 4, 0, 3, 2, 9, 7, 9, 2 }, 3,  false },
        { { 6, 1, 2, 6, 5, 2, 0, 6, 4, 2, 7, 9 }, 0,  true },
        { { 2, 2, 8, 7, 5, 4, 2, 2, 6, 0, 6, 5 }, 8,  true },
        { { 3, 5, 5, 3, 2, 8, 3, 4, 5, 9, 8, 6 }, 5,  false },
        { { 3, 1, 8, 7, 2, 8, 3, 8, 7, 0, 8, 9 }, 3,  false },
        { { 2, 5, 9, 3, 0, 4, 3, 6, 9, 9, 9, 0 }, 7,  true },
        { { 0, 5, 2, 1, 2, 5, 9, 6, 2, 6, 3, 9 }, 11, true },
        { { 3, 2, 6, 3, 6, 6, 7, 2, 2, 7, 9, 5 }, 10, false },
        { { 6, 3, 8, 9, 3, 4, 0, 8, 3, 0, 6, 5 }, 0,  true },
        { { 7, 7, 5, 5, 0, 2, 4, 2, 9, 8, 4, 8 }, 8,  false },
    };
    for (const auto& c : cases)
    {
        int root = -1;
        bool minor = ! c.minor;
        ASSERT_TRUE (estimateKey (c.chroma, root, minor));
        EXPECT_EQ (root, c.root) << c.chroma[0] << ", " << c.chroma[1] << ", " << c.chroma[2] << " ...";
        EXPECT_EQ (minor, c.minor) << c.chroma[0] << ", " << c.chroma[1] << ", " << c.chroma[2] << " ...";
    }
}

//==============================================================================
TEST (Analysis, KeyFromSynthesisedAudio)
{
    struct Case { const char* name; std::vector<Segment> music; int root; bool minor; };
    const Case cases[] = {
        // I - IV - V - I progressions with the root doubled in the bass.
        { "C major", { { { 48, 60, 64, 67 }, {} }, { { 53, 65, 69, 72 }, {} }, { { 55, 67, 71, 74 }, {} }, { { 48, 60, 64, 67 }, {} } }, 0, false },
        { "A minor", { { { 57, 60, 64, 69 }, {} }, { { 62, 65, 69, 74 }, {} }, { { 64, 68, 71, 76 }, {} }, { { 57, 60, 64, 69 }, {} } }, 9, true },
        { "G major", { { { 55, 59, 62, 67 }, {} }, { { 60, 64, 67, 72 }, {} }, { { 62, 66, 69, 74 }, {} }, { { 55, 59, 62, 67 }, {} } }, 7, false },
        { "D minor", { { { 62, 65, 69, 74 }, {} }, { { 55, 58, 62, 67 }, {} }, { { 57, 61, 64, 69 }, {} }, { { 62, 65, 69, 74 }, {} } }, 2, true },
        // Scale tones over a held tonic triad.
        { "F major scale", { { { 65, 67, 69, 70, 72, 74, 76, 77, 53, 57, 60 }, { 1, .5, 1, .5, 1, .5, .5, 1, 1.5, 1.5, 1.5 } } }, 5, false },
        { "E minor scale", { { { 64, 66, 67, 69, 71, 72, 74, 76, 52, 55, 59 }, { 1, .5, 1, .5, 1, .5, .5, 1, 1.5, 1.5, 1.5 } } }, 4, true },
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
    computeChroma (chroma, a4.data(), (int) a4.size(), 48000.0);   // two whole frames, the rest ignored
    EXPECT_EQ (chroma[9], 4.0);

    // Each pure tone lands on its own pitch class (bins are 11.7 Hz apart at 48 kHz).
    struct Case { double f; int pc; };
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
    struct Case { double f; int pc; };
    const Case outside[] = { { 9 * bin, 8 }, { 12 * bin, 1 }, { 342 * bin, 11 }, { 400 * bin, 2 } };
    for (const auto& c : outside)
    {
        const auto x = mix ({ { 37 * bin, 0.1 }, { c.f, 0.8 } });   // 433.6 Hz: A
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

    computeChroma (chroma, x.data(), 4095, 48000.0);      // under one frame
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

        x[100] = bad;   // spoils the first frame only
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

//==============================================================================
TEST (Analysis, TransientPositionsOfSeparatedHits)
{
    // Hits aligned to frame starts rise in frame J and are placed at (J - 1) * 256.
    struct Case { std::vector<int> onsets; std::vector<float> amps; std::vector<int> expected; };
    const Case cases[] = {
        { { 256 },               { 1.0f },             { 0 } },             // frame 1: position 0
        { { 6 * 256 },           { 1.0f },             { 1280 } },          // 1280 <= 1440: no 0 inserted
        { { 7 * 256 },           { 1.0f },             { 0, 1536 } },       // 1536 > 1440
        { { 1920 },              { 1.0f },             { 0, 1536 } },       // 40 ms in
        { { 256, 20 * 256, 40 * 256, 60 * 256 }, { 0.5f, 1.0f, 0.7f, 0.9f }, { 0, 19 * 256, 39 * 256, 59 * 256 } },
        // Spacing is 11 frames, measured from the accepted frame minus one.
        { { 20 * 256, 29 * 256 }, { 1.0f, 0.5f },      { 0, 19 * 256 } },
        { { 20 * 256, 30 * 256 }, { 1.0f, 0.5f },      { 0, 19 * 256, 29 * 256 } },
        { { 20 * 256, 9 * 256 },  { 1.0f, 0.5f },      { 0, 19 * 256 } },
        { { 20 * 256, 8 * 256 },  { 1.0f, 0.5f },      { 0, 7 * 256, 19 * 256 } },
        // The weaker one comes first in time but loses to the stronger one.
        { { 20 * 256, 25 * 256 }, { 0.4f, 1.0f },      { 0, 24 * 256 } },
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
    struct Case { float ratio; int expected; };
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
    addHit (x, 15 * 256, 0.5f, 44100.0);   // |5 - 15| = 10: far enough
    EXPECT_EQ (detectTransients (x.data(), (int) x.size(), 44100.0, 16), (std::vector<int> { 1280, 14 * 256 }));

    std::vector<float> y (88200, 0.0f);
    addHit (y, 6 * 256, 1.0f, 44100.0);
    addHit (y, 14 * 256, 0.5f, 44100.0);   // |5 - 14| = 9 < 10: too close
    EXPECT_EQ (detectTransients (y.data(), (int) y.size(), 44100.0, 16), std::vector<int> { 1280 });
}

TEST (Analysis, TransientMaxCountKeepsTheStrongest)
{
    // Ten hits 20 frames apart.
    using Amps = std::vector<float>;
    const Amps strongestInMiddle { 0.30f, 0.90f, 0.50f, 0.80f, 0.20f, 1.00f, 0.40f, 0.70f, 0.60f, 0.35f };   // 5, 1, 3, 7
    const Amps strongestFirst    { 1.00f, 0.30f, 0.90f, 0.50f, 0.80f, 0.20f, 0.40f, 0.70f, 0.60f, 0.35f };   // 0, 2, 4, 7

    struct Case { const Amps* amps; int firstFrame; int maxCount; std::vector<int> expected; };
    const Case cases[] = {
        // The four strongest start beyond 30 ms: 0 first, then the three earliest of them.
        { &strongestInMiddle, 10, 4,  { 0, 29 * 256, 69 * 256, 109 * 256 } },
        { &strongestInMiddle, 10, 1,  { 0 } },
        // The strongest hit opens the loop at position 0: nothing is inserted.
        { &strongestFirst,    1,  4,  { 0, 40 * 256, 80 * 256, 140 * 256 } },
        { &strongestFirst,    1,  1,  { 0 } },
        // All ten are accepted, 0 goes in front, and the latest one is dropped.
        { &strongestInMiddle, 10, 10, { 0, 9 * 256, 29 * 256, 49 * 256, 69 * 256, 89 * 256, 109 * 256, 129 * 256, 149 * 256, 169 * 256 } },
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
    struct Case { int count; int onsetFrame; std::vector<int> expected; };
    const Case cases[] = {
        { 2561, 8, { 0, 7 * 256 } },
        { 2561, 9, { 0 } },          // the last frame is never a candidate
        { 2560, 8, { 0 } },          // 9 frames: the last must leave one sample after it
        { 256,  0, { 0 } },
        { 257,  0, { 0 } },
        { 100,  0, { 0 } },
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
