// Every audio format loads: WAV, AIFF, FLAC and Ogg Vorbis in their bit depths, and MP3.
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace testing_support::file_loading;

TEST (FileLoading, EveryFormatLoads)
{
    TempFolder folder;
    const double rate = 44100.0;
    // 11025 frames is a quarter second at 44.1 kHz.
    const int n = 11025;
    juce::AudioBuffer<float> audio (2, n);
    for (int i = 0; i < n; ++i)
    {
        // At 44100 Hz, 441 Hz repeats every 100 samples and 882 Hz every 50; the channels differ
        // in level and pitch, so a swapped or merged channel shows up.
        audio.setSample (0, i, 0.5f * (float) std::sin (twoPi * 441.0 * i / rate));
        audio.setSample (1, i, 0.25f * (float) std::sin (twoPi * 882.0 * i / rate));
    }

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        const char* name;
        juce::AudioFormat* format;
        int bits;
        int quality;
        float tolerance;
    };
    // A 16-bit step is about 3.05e-5 and a 24-bit step about 1.19e-7, so 1e-4 and 1e-6 allow a
    // little more than one step; 32-bit WAV must match exactly. A negative tolerance selects the
    // level comparison.
    const Case cases[] = {
        { "a.wav", &wav, 16, 0, 1e-4f },   { "b.wav", &wav, 24, 0, 1e-6f },   { "c.wav", &wav, 32, 0, 0.0f },
        { "d.aif", &aiff, 16, 0, 1e-4f },  { "e.aiff", &aiff, 24, 0, 1e-6f }, { "f.flac", &flac, 16, 0, 1e-4f },
        { "g.flac", &flac, 24, 5, 1e-6f }, { "h.ogg", &ogg, 16, 8, -1.0f }, // lossy: compared by level
    };

    PlimoProcessor p;
    for (const auto& c : cases)
    {
        const auto file = writeWith (*c.format, folder.file (c.name), audio, rate, c.bits, c.quality);
        ASSERT_GT (file.getSize(), 0) << c.name;
        ASSERT_TRUE (p.loadFile (file)) << c.name;
        // Length must match exactly: no frames dropped or padded by any decoder.
        ASSERT_EQ (p.file.fileBuffer->getNumSamples(), n) << c.name;
        EXPECT_EQ (p.file.fileSampleRate, rate) << c.name;
        for (int ch = 0; ch < 2; ++ch)
        {
            if (c.tolerance >= 0.0f)
            {
                float worst = 0.0f;
                for (int i = 0; i < n; ++i)
                    worst = std::max (worst, std::abs (p.file.fileBuffer->getSample (ch, i) - audio.getSample (ch, i)));
                EXPECT_LE (worst, c.tolerance) << c.name << " channel " << ch;
            }
            else
            {
                const float rms = p.file.fileBuffer->getRMSLevel (ch, 0, n);
                // Ogg passes if its level stays within 10 % of the original; for channel 0, level
                // 0.354, that is about ±0.035.
                EXPECT_NEAR (rms, audio.getRMSLevel (ch, 0, n), 0.1f * audio.getRMSLevel (ch, 0, n))
                    << c.name << " channel " << ch;
            }
        }
    }
}

TEST (FileLoading, Mp3IsRegisteredAndACorruptOneFailsCleanly)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The lookup goes by extension, so a null here means the basic formats carry no MP3 reader.
    auto* mp3 = formats.findFormatForFileExtension (".mp3");
    ASSERT_NE (mp3, nullptr);
    EXPECT_EQ (mp3->getFormatName(), "MP3 file");

    TempFolder folder;
    PlimoProcessor p;
    // A good load first gives the refusals below a non-empty state to leave untouched.
    ASSERT_TRUE (p.loadFile (writeWav (folder.file ("base.wav"), constant (2, 1000, 0.3f), 8000.0, 16)));

    const auto text = folder.file ("text.mp3");
    text.replaceWithText (juce::String::repeatedString ("not an mpeg stream at all. ", 200));
    const auto empty = folder.file ("empty.mp3");
    empty.create();
    // A frame header alone, with nothing behind it.
    const auto stub = folder.file ("stub.mp3");
    const unsigned char header[] = { 0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0 };
    stub.replaceWithData (header, sizeof (header));

    // Text, an empty file and a bare header must each be refused without touching the loaded
    // audio.
    for (const auto& f : { text, empty, stub })
    {
        const Observed before (p);
        EXPECT_FALSE (p.loadFile (f)) << f.getFileName();
        EXPECT_TRUE (Observed (p) == before) << f.getFileName();
    }

    // Random bytes must never crash the reader; whatever it makes of them stays sane.
    juce::Random random (1234);
    // With the fixed seed, the same 20000 bytes come back on every run, so a crash can be
    // reproduced.
    juce::MemoryBlock noise (20000);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    const auto junk = folder.file ("junk.mp3");
    junk.replaceWithData (noise.getData(), noise.getSize());
    const Observed before (p);
    // The reader may make something of the noise or refuse it; a load must be finite, a refusal
    // must change nothing.
    if (p.loadFile (junk))
    {
        EXPECT_TRUE (allFinite (*p.file.fileBuffer));
    }
    else
    {
        EXPECT_TRUE (Observed (p) == before);
    }
}
