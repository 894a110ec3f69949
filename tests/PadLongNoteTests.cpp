// Long pad notes: a voice held for half a minute plays exactly as its read position worked
// out afresh from the samples played would have it.
#include "render/PadVoicePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Output rate, block size and fade time shared by the pool under test and the reference.
constexpr double outRate = 48000.0;
constexpr int blockSize = 512;
constexpr float fadeMs = 4.0f;

// The voice as rendered with the remainder taken from the position every sample: the
// plain statement of the segment loop the pool has to keep to.
void renderReference (PadVoice& v, const ChopView& src, int n, float* wetL, float* wetR)
{
    const float* sourceLeft = src.buffer->getReadPointer (0);
    // A mono buffer feeds channel 0 to both sides.
    const float* sourceRight = src.buffer->getReadPointer (src.buffer->getNumChannels() > 1 ? 1 : 0);
    // The fade is fadeMs in output samples, at least 8: 4 ms at 48 kHz gives 192 samples.
    const float fade = juce::jmax ((float) (fadeMs * 0.001 * outRate), 8.0f);
    // Reads stop 2 samples short of the buffer end, so index k + 1 of the linear interpolation
    // stays inside the buffer.
    const double readableEnd = (double) src.length - 2.0;

    const auto& pad = v.pad;
    const int chop = juce::jlimit (0, pl::maxSteps - 1, v.chop);
    const double chopLen = src.lengths[chop];
    // The chop's output length divides by the voice rate, with a floor of 16 samples: a
    // 5000-sample chop at rate 2 lasts 2500 output samples.
    const double outLen = juce::jmax (chopLen / v.rate, 16.0);
    const int stutter = juce::jlimit (1, 8, (int) pad.stutter);
    // Stutter cuts the output into equal segments, but tape stop keeps one segment the full
    // length. Gate ends a non-loop voice at half the length, and ref is where the closing fade
    // reaches zero.
    const double segLen = pad.tapeStop ? outLen : outLen / stutter;
    const double endLen = pad.gate ? outLen * 0.5 : outLen;
    const double ref = pad.tapeStop ? outLen : segLen;
    const bool filtered = pad.filter < pl::filterOpenFrom;
    const double chopStart = src.starts[chop];

    // The segment offset comes from the absolute position on each sample, so no remainder is
    // carried from one sample to the next.
    for (int i = 0; i < n && v.active; ++i)
    {
        const double p = v.position;
        double off;
        // Loop mode wraps the position forever. Other modes end the voice once the position
        // reaches endLen, before any sample is written.
        if (v.playMode == PadMode::loop)
        {
            off = std::fmod (p, segLen);
        }
        else
        {
            if (p >= endLen)
            {
                v.active = false;
                break;
            }
            off = pad.tapeStop ? p : std::fmod (p, segLen);
        }

        // Tape stop slows the read along a parabola: at off = outLen the read offset is outLen / 2
        // and the speed has reached zero.
        const double readOff = pad.tapeStop ? off - off * off / (2.0 * outLen) : off;

        // A linear ramp in over the first fade samples and out over the last fade samples before
        // ref; where they overlap the lower one wins. The max with 0 keeps offsets past ref
        // silent.
        float env = off < fade ? (float) (off / fade) : 1.0f;
        if (off > ref - fade)
            env = juce::jmin (env, juce::jmax (0.0f, (float) ((ref - off) / fade)));

        if (v.releaseStep > 0.0f)
        {
            // Each sample multiplies level by (1 - releaseStep), and the voice ends once level
            // drops below 0.0001.
            v.level *= 1.0f - v.releaseStep;
            if (v.level < 0.0001f)
            {
                v.active = false;
                break;
            }
        }

        // Reverse reads backward from the chop's last sample. The read offset is scaled by the
        // voice rate to land in source samples.
        const double q = pad.reverse ? chopStart + chopLen - 1.0 - readOff * v.rate : chopStart + readOff * v.rate;
        float sL = 0.0f, sR = 0.0f;
        // Outside the readable range the sample is silent, but the filters still run and the
        // position still advances.
        if (q >= 0.0 && q < readableEnd)
        {
            const auto k = (int) q;
            const auto frac = (float) (q - k);
            const float amp = v.level * env;
            sL = (sourceLeft[k] + (sourceLeft[k + 1] - sourceLeft[k]) * frac) * amp;
            sR = (sourceRight[k] + (sourceRight[k + 1] - sourceRight[k]) * frac) * amp;
        }

        if (filtered)
        {
            sL = v.filterLeft.process (sL);
            sR = v.filterRight.process (sR);
        }

        wetL[i] += sL * v.gain * v.panLeft;
        wetR[i] += sR * v.gain * v.panRight;
        // Position counts output samples since the note started.
        v.position = p + 1.0;
    }
}

// A stereo source of unrelated tones, so that any drift of the read position shows.
struct ToneSource
{
    // Two seconds of stereo at the source rate, cut into 16 chops of 5000 samples. At 44.1 kHz the
    // last chop ends at 80000, within the 88200 samples.
    explicit ToneSource (double rate) : audio (2, 2 * (int) rate)
    {
        for (int k = 0; k < audio.getNumSamples(); ++k)
        {
            const double t = k / rate;
            audio.setSample (
                0, k, (float) (0.4 * std::sin (2.0 * M_PI * 441.3 * t) + 0.2 * std::sin (2.0 * M_PI * 1733.7 * t)));
            audio.setSample (1, k, (float) (0.5 * std::sin (2.0 * M_PI * 97.1 * t + 0.3)));
        }
        view.buffer = &audio;
        view.length = audio.getNumSamples();
        view.sampleRate = rate;
        view.numChops = 16;
        for (int c = 0; c < 16; ++c)
        {
            view.starts[c] = c * 5000;
            view.lengths[c] = 5000;
        }
    }

    juce::AudioBuffer<float> audio;
    ChopView view;
};
} // namespace

TEST (Pads, HeldNotesPlayTheirSegmentExactlyOverHalfAMinute)
{
    struct Case
    {
        const char* name;
        PadMode mode;
        double sourceRate;
        std::function<void (pl::Step&)> shape;
        int newChopLength = 0; // the chop's length from the block at a third of the note on
        bool releaseAtThird = false;
    };
    const Case cases[] = {
        { "unison", PadMode::loop, 48000.0, [] (pl::Step&) {} },
        { "fifth up, stutter 3", PadMode::loop, 48000.0,
          [] (pl::Step& s)
          {
              s.pitch = 7.0f;
              s.stutter = 3;
          } },
        { "fourth down from 44.1 kHz", PadMode::loop, 44100.0, [] (pl::Step& s) { s.pitch = -5.0f; } },
        { "octave up, reverse, filtered", PadMode::loop, 48000.0,
          [] (pl::Step& s)
          {
              s.pitch = 12.0f;
              s.reverse = true;
              s.filter = 0.4f;
          } },
        { "tape stop, repeating", PadMode::loop, 44100.0,
          [] (pl::Step& s)
          {
              s.pitch = 3.0f;
              s.tapeStop = true;
          } },
        { "far up, stutter 8", PadMode::loop, 48000.0,
          [] (pl::Step& s)
          {
              s.pitch = 30.0f;
              s.stutter = 8;
          } },
        { "chop length changes under the note", PadMode::loop, 48000.0, [] (pl::Step& s) { s.pitch = 1.0f; }, 3917 },
        { "released at a third", PadMode::loop, 44100.0, [] (pl::Step& s) { s.pitch = 2.0f; }, 0, true },
        { "one-shot, stutter 4", PadMode::oneShot, 48000.0,
          [] (pl::Step& s)
          {
              s.pitch = -7.0f;
              s.stutter = 4;
          } },
    };

    // 30 s at 48 kHz is 1440000 samples, or 2812.5 blocks, rounded up to 2813.
    const int blocks = (int) std::ceil (30.0 * outRate / blockSize);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ToneSource source (c.sourceRate);
        pl::Model model;
        model.padMode = c.mode;
        model.tune = false;
        c.shape (model.pads[5]);

        PublishedValues published;
        PadVoicePool pool (published);
        PadVoicePool::Block block;
        block.model = &model;
        block.source = &source.view;
        block.sampleRate = outRate;
        block.fadeMs = fadeMs;
        // Note pl::padBaseNote + 5 plays pad 5, the step the case shaped.
        auto* voice = pool.startVoice (block, pl::padBaseNote + 5, 1.0f);
        ASSERT_NE (voice, nullptr);
        // The reference starts as a copy of the voice the pool just started, so both begin from
        // one state.
        PadVoice reference = *voice;

        std::vector<float> l (blockSize), r (blockSize), refL (blockSize), refR (blockSize);
        double worst = 0.0;
        float latePeak = 0.0f;
        const juce::MidiBuffer noMidi;
        for (int b = 0; b < blocks; ++b)
        {
            // Both renderers read source.view, so a changed chop length reaches the pool and the
            // reference from the same block.
            if (c.newChopLength > 0 && b == blocks / 3)
                source.view.lengths[5] = c.newChopLength;
            if (c.releaseAtThird && b == blocks / 3)
                voice->releaseStep = reference.releaseStep = (float) (1.0 / (0.03 * outRate));
            pool.render (block, true, noMidi, l.data(), r.data(), blockSize);
            std::fill (refL.begin(), refL.end(), 0.0f);
            std::fill (refR.begin(), refR.end(), 0.0f);
            renderReference (reference, source.view, blockSize, refL.data(), refR.data());
            for (int i = 0; i < blockSize; ++i)
            {
                worst = std::max ({ worst, (double) std::abs (l[(size_t) i] - refL[(size_t) i]),
                                    (double) std::abs (r[(size_t) i] - refR[(size_t) i]) });
                // latePeak looks only at the last 199 blocks, about 2.1 s, to show that a looping
                // voice still sounds.
                if (b > blocks - 200)
                    latePeak = std::max (latePeak, std::abs (refL[(size_t) i]));
            }
        }
        EXPECT_LE (worst, 1.0e-5) << "-100 dB of full scale";
        EXPECT_EQ (voice->active, reference.active);
        if (c.mode == PadMode::loop && ! c.releaseAtThird)
        {
            EXPECT_TRUE (voice->active);
            EXPECT_GT (latePeak, 0.05f) << "still sounding at the end";
        }
        // After about 1.44 million samples the pool's position must equal the per-sample count
        // exactly.
        EXPECT_EQ (voice->position, reference.position);
    }
}
