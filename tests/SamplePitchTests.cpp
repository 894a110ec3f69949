// Pitch of a whole chop from its frames, and the tuning correction each chop gets from it.
#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace testing_support::analysis;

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
    EXPECT_EQ (estimateSamplePitch (x.data(), 4319, 48000.0), -1.0); // one frame of block means only
    EXPECT_NEAR (estimateSamplePitch (x.data(), 4320, 48000.0), 57.0, twoCents);
    EXPECT_EQ (estimateSamplePitch (x.data(), 2000, 48000.0), -1.0);
}

TEST (Analysis, SamplePitchOfInTuneTonesWithinTwoCents)
{
    // From the 70 Hz floor to the 1 kHz ceiling of the lag search, notes and frequencies
    // between them, as sines, tones with a strong third harmonic and bright tones of six
    // harmonics. The decimated rates (14.7 and 16 kHz) put the periods anywhere between
    // whole lags: a whole lag alone would be up to 50 cents off near 1 kHz.
    const double frequencies[] = { 70.0,  73.42,  82.41,  97.0,   110.0,  130.81, 146.83, 164.81,
                                   185.0, 196.0,  220.0,  246.94, 261.63, 293.66, 329.63, 349.23,
                                   392.0, 415.3,  440.0,  493.88, 523.25, 587.33, 659.25, 698.46,
                                   740.0, 783.99, 830.61, 880.0,  932.33, 987.77, 1000.0 };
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
    EXPECT_EQ (estimateSamplePitch (x.data(), 24000, 20.0), -1.0); // hop of zero frames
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
    EXPECT_EQ (estimateSamplePitch (x.data(), 24000, 48000.0,
                                    [&]
                                    {
                                        ++asked;
                                        return false;
                                    }),
               unstopped);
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
    struct Case
    {
        double detune;
        double tolerance;
    };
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
