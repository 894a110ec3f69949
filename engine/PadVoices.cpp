// The sixteen pad voices of pads mode. [audio thread]
#include "PlimoProcessor.h"

// Note 60 is pad 0, with at most 16 pads; note 63 plays chop 3 only when the source has at least
// four chops.
PadVoice* PlimoProcessor::startVoice (const Snapshot& snapshot, const ChopView& source, int note, float velocity) noexcept
{
    const int pad = note - 60;
    if (pad < 0 || pad >= juce::jmin ((int) source.numChops, 16))
        return nullptr;

    // Read once, so choke, rate and filter all use the same value.
    const double rate = sampleRate.load();
    const auto& m = snapshot.model;

    // At 48000 Hz, the choke step is 1/192 per sample.
    if (m.choke)
        for (auto& v : padVoices)
            if (v.active)
                v.releaseStep = (float) (1.0 / (0.004 * rate));

    PadVoice* voice = nullptr;
    for (auto& v : padVoices)
    {
        if (! v.active)
        {
            voice = &v;
            break;
        }
    }
    if (voice == nullptr)
    {
        // Steals the voice with the greatest position; ties keep the earlier one.
        voice = &padVoices[0];
        for (auto& v : padVoices)
            if (v.position > voice->position)
                voice = &v;
    }

    *voice = PadVoice {};
    voice->active = voice->held = true;
    voice->note = note;
    voice->chop = pad;
    voice->pad = m.pads[(size_t) pad];
    voice->playMode = juce::jlimit (0, 2, (int) m.padMode);

    const auto& p = voice->pad;
    // afinar is read at note start, so later changes do not retune a playing voice.
    const float tuneSemis = m.tune ? shaping::safeSemitones (params.afinar->load() * shaping::safeSemitones (source.tuning[pad]))
                                   : 0.0f;
    voice->rate = std::pow (2.0, (double) (tuneSemis + shaping::safeSemitones (p.pitch)) / 12.0) * source.sampleRate / rate;

    voice->gain = (m.velocity ? velocity : 1.0f) * shaping::gainFromDb (p.volume) * (p.mute ? 0.0f : 1.0f);

    const float pan = shaping::safePan (p.pan);
    voice->panLeft = shaping::panLeftGain (pan);
    voice->panRight = shaping::panRightGain (pan);

    const float g = shaping::filterCoefficient (p.filter, rate);
    voice->filterLeft = shaping::LowPass {};
    voice->filterRight = shaping::LowPass {};
    voice->filterLeft.g = voice->filterRight.g = g;

    voice->position = 0.0;
    voice->level = 1.0f;
    voice->releaseStep = 0.0f;

    padMeters[pad].store (1.0f);
    lastPad.store (pad);
    return voice;
}

// Renders active voices from ctx.renderedUpTo to upTo into the wet buffers. Nothing here advances
// renderedUpTo, so the caller must move it to upTo before the next call, or the same samples are
// summed twice.
void PlimoProcessor::renderVoices (int upTo) noexcept
{
    const auto& ctx = voiceContext;
    if (ctx.source == nullptr)
        return;

    const auto& source = *ctx.source;
    float* wetL = wetLeft.data();
    float* wetR = wetRight.data();
    const float fade = ctx.fadeSamples;
    const double readableEnd = (double) source.length - 2.0;

    for (auto& v : padVoices)
    {
        if (! v.active)
            continue;

        const auto& pad = v.pad;
        const int chop = juce::jlimit (0, 15, v.chop);
        const double chopLen = source.lengths[chop];
        const double outLen = juce::jmax (chopLen / v.rate, 16.0);
        const int stutter = juce::jlimit (1, 8, (int) pad.stutter);
        const double segLen = pad.tapeStop ? outLen : outLen / stutter;
        const double endLen = pad.gate ? outLen * 0.5 : outLen;
        const double ref = pad.tapeStop ? outLen : segLen;
        // Filter values of 0.995 and above count as open, and the filter is skipped.
        const bool filtered = pad.filter < 0.995f;
        const double chopStart = source.starts[chop];

        for (int i = ctx.renderedUpTo; i < upTo; ++i)
        {
            const double p = v.position;
            double off;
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

            // Tape stop reads readOff = off − off²/(2·outLen), a speed falling linearly to zero:
            // off 1000 with outLen 1000 reads 500 samples.
            const double readOff = pad.tapeStop ? off - off * off / (2.0 * outLen) : off;

            float env = off < fade ? (float) (off / fade) : 1.0f;
            if (off > ref - fade)
                env = juce::jmin (env, juce::jmax (0.0f, (float) ((ref - off) / fade)));

            // Each sample multiplies level by 1 − releaseStep, and the voice is freed below
            // 0.0001.
            if (v.releaseStep > 0.0f)
            {
                v.level *= 1.0f - v.releaseStep;
                if (v.level < 0.0001f)
                {
                    v.active = false;
                    break;
                }
            }

            const double q = pad.reverse ? chopStart + chopLen - 1.0 - readOff * v.rate : chopStart + readOff * v.rate;
            float sL = 0.0f, sR = 0.0f;
            // Reads outside 0 to length - 3 give silence, since interpolation also needs k + 1.
            if (q >= 0.0 && q < readableEnd)
            {
                const auto k = (int) q;
                const auto frac = (float) (q - k);
                const float amp = v.level * env;
                // ctx.left and ctx.right are the source channel pointers held in voiceContext.
                sL = (ctx.left[k] + (ctx.left[k + 1] - ctx.left[k]) * frac) * amp;
                sR = (ctx.right[k] + (ctx.right[k + 1] - ctx.right[k]) * frac) * amp;
            }

            if (filtered)
            {
                sL = v.filterLeft.process (sL);
                sR = v.filterRight.process (sR);
            }

            wetL[i] += sL * v.gain * v.panLeft;
            wetR[i] += sR * v.gain * v.panRight;
            v.position = p + 1.0;
        }
    }
}
