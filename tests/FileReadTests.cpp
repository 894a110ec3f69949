// Reading audio files into memory: files read in several blocks arrive whole and in
// place, one-channel files on both channels, bad values tamed wherever they lie.
#include "TestHelpers.h"
#include "files/FileSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testing_support;

namespace
{
constexpr double twoPi = 6.283185307179586;

juce::File writeWith (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                      double rate, int bits)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return file;
}

// A different tone on each channel, so that a block landing in the wrong place or on the
// wrong channel shows.
juce::AudioBuffer<float> tones (int channels, int n, double rate)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int i = 0; i < n; ++i)
    {
        b.setSample (0, i, 0.5f * (float) std::sin (twoPi * 441.0 * i / rate));
        if (channels > 1)
            b.setSample (1, i, 0.25f * (float) std::sin (twoPi * 97.3 * i / rate + 1.0));
    }
    return b;
}
} // namespace

TEST (FileReading, FilesOfSeveralBlocksArriveWholeAndTamed)
{
    TempFolder folder;
    const double rate = 44100.0;
    const int n = 3 * 32768 + 1234; // the reader's blocks hold 32768 samples: three and a part

    // Bad values in a float file: at the start of the second block, inside the third and
    // in the last, partial one; what each becomes.
    struct Bad
    {
        int at;
        float value;
        float tamed;
    };
    const Bad bad[] = { { 32768, 5000.0f, 4.0f },
                        { 2 * 32768 + 5, std::numeric_limits<float>::infinity(), 0.0f },
                        { n - 10, std::numeric_limits<float>::quiet_NaN(), 0.0f },
                        { n - 1, -3.0e30f, -4.0f } };

    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    struct Case
    {
        const char* name;
        juce::AudioFormat* format;
        int channels;
        int bits;
        float tolerance;
    };
    const Case cases[] = {
        { "stereo16.wav", &wav, 2, 16, 1e-4f },   { "mono24.wav", &wav, 1, 24, 1e-6f },
        { "stereo.wav", &wav, 2, 32, 0.0f },      { "mono.wav", &wav, 1, 32, 0.0f },
        { "stereo24.flac", &flac, 2, 24, 1e-6f }, { "mono16.flac", &flac, 1, 16, 1e-4f },
    };

    for (const auto& c : cases)
    {
        auto source = tones (c.channels, n, rate);
        const bool isFloat = c.bits == 32;
        if (isFloat)
            for (const auto& b : bad)
                source.setSample (0, b.at, b.value);

        const auto audio = FileSource::readAudio (writeWith (*c.format, folder.file (c.name), source, rate, c.bits));
        ASSERT_NE (audio.buffer, nullptr) << c.name;
        const auto& read = *audio.buffer;
        ASSERT_EQ (read.getNumChannels(), 2) << c.name;
        ASSERT_EQ (read.getNumSamples(), n) << c.name;

        for (int ch = 0; ch < 2; ++ch)
        {
            const int from = juce::jmin (ch, c.channels - 1);
            int wrong = 0;
            for (int i = 0; i < n; ++i)
            {
                const float expected = source.getSample (from, i);
                if (std::isfinite (expected) && std::abs (expected) <= 1.0f
                    && ! (std::abs (read.getSample (ch, i) - expected) <= c.tolerance))
                    ++wrong;
            }
            EXPECT_EQ (wrong, 0) << c.name << " channel " << ch;

            // Four zeros behind the audio, for interpolation.
            for (int i = 0; i < pl::guardSamples; ++i)
                EXPECT_EQ (read.getReadPointer (ch)[n + i], 0.0f) << c.name << " channel " << ch;

            if (isFloat && from == 0)
            {
                for (const auto& b : bad)
                    EXPECT_EQ (read.getSample (ch, b.at), b.tamed) << c.name << " channel " << ch << " at " << b.at;
            }
        }
    }
}
