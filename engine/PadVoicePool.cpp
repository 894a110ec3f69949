/*
 * Plays chops of the source loop as pad voices on the audio thread, summing them into a pair of
 * wet buffers. render clears the wet buffers, starts any audition, caches the source's sample
 * pointers and fade length, then walks the MIDI events in order. Before acting on each event it
 * renders the voices up to that event's sample, so starts and releases land on their own sample.
 * startVoice takes a free voice or steals one and derives rate, gain, pan and filter from the
 * model's pad; releaseNote only sets a decay step, which renderVoices then applies. Pad meters and
 * the last pad played are reported through out.
 */
#include "PadVoicePool.h"

// Only active is cleared; startVoice resets every other field when a voice is reused.
void PadVoicePool::reset() noexcept
{
    for (auto& v : padVoices)
        v.active = false;
}

void PadVoicePool::render (const Block& block, bool hasSource, const juce::MidiBuffer& midi, float* wetLeft,
                           float* wetRight, int n) noexcept
{
    juce::FloatVectorOperations::clear (wetLeft, n);
    juce::FloatVectorOperations::clear (wetRight, n);
    // The request is taken even when there is no source, so a request made while nothing plays is
    // dropped rather than played later.
    const int request = out.padAuditionRequest.exchange (-1);

    // Without a source, the wet buffers stay silent and the voices neither advance nor end.
    if (! hasSource)
        return;

    // An audition always plays one-shot, whatever the pad mode.
    if (request >= 0 && request < pl::maxSteps)
        if (auto* voice = startVoice (block, pl::padBaseNote + request, 0.85f))
            voice->playMode = PadMode::oneShot;

    const auto& src = *block.source;
    // Cached for renderVoices, which reads these members rather than block.
    source = &src;
    sourceLeft = src.buffer->getReadPointer (0);
    // A mono source feeds channel 0 to both sides.
    sourceRight = src.buffer->getReadPointer (src.buffer->getNumChannels() > 1 ? 1 : 0);
    // Segment fades last fadeMs but never less than 8 samples: 5 ms at 48000 Hz gives 240.
    fadeSamples = juce::jmax ((float) (block.fadeMs * 0.001 * block.sampleRate), 8.0f);

    // MIDI is read from its raw bytes: building a MidiMessage from a long SysEx allocates.
    int renderedUpTo = 0;
    for (const auto event : midi)
    {
        // Events are clamped into the block. An event at 100 in a 512-sample block renders samples
        // 0 to 99, then acts, and the final call renders 100 to 511.
        const int pos = juce::jlimit (0, n, event.samplePosition);
        renderVoices (renderedUpTo, pos, wetLeft, wetRight);
        renderedUpTo = pos;

        if (event.numBytes < 3 || event.data == nullptr)
            continue;

        // The channel bits are masked off, so every MIDI channel plays the pads.
        const int status = event.data[0] & 0xF0;
        const int note = event.data[1] & 0x7F;
        const int velocity = event.data[2] & 0x7F;

        // A note-on with velocity 0 counts as a note-off, as MIDI allows.
        if (status == 0x90 && velocity > 0)
            startVoice (block, note, (float) velocity / 127.0f);
        else if (status == 0x80 || status == 0x90)
            releaseNote (note, block.sampleRate);
    }

    renderVoices (renderedUpTo, n, wetLeft, wetRight);

    // Meters decay by 10% per block; startVoice sets a struck pad's meter back to 1.
    for (auto& meter : out.padMeters)
        meter.store (meter.load() * 0.9f);
}

// Only voices still held on this note are released. One-shot voices just lose held and play to
// their end. The others decay: at 48000 Hz the step is 1/1440, and level falls to about 0.37 after
// 30 ms.
void PadVoicePool::releaseNote (int note, double sampleRate) noexcept
{
    for (auto& v : padVoices)
    {
        if (v.active && v.note == note && v.held)
        {
            v.held = false;
            if (v.playMode != PadMode::oneShot)
                v.releaseStep = (float) (1.0 / (0.03 * sampleRate));
        }
    }
}

// Returns null when the note lies outside the usable chops. Note padBaseNote + 3 plays chop 3 only
// if the source has more than three chops.
PadVoice* PadVoicePool::startVoice (const Block& block, int note, float velocity) noexcept
{
    const auto& src = *block.source;
    const int pad = note - pl::padBaseNote;
    if (pad < 0 || pad >= juce::jmin ((int) src.numChops, pl::maxSteps))
        return nullptr;

    const double rate = block.sampleRate;
    const auto& m = *block.model;

    // Choke gives every playing voice a fast 4 ms decay before the new one starts.
    if (m.choke)
        for (auto& v : padVoices)
            if (v.active)
                v.releaseStep = (float) (1.0 / (0.004 * rate));

    // A free voice, else the one that has played longest.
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
        // Ties on position keep the earliest voice in the array.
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
    // padMode is clamped to 0..2 before the cast.
    voice->playMode = (PadMode) juce::jlimit (0, 2, (int) m.padMode);

    const auto& p = voice->pad;
    // The chop's detected tuning, scaled by afinar, is added to the pad's own pitch. rate also
    // folds in the source-to-output rate ratio: a total of +12 semitones on a 44100 Hz source at
    // 48000 Hz reads about 1.84 source samples per output sample.
    const float tuneSemis =
        m.tune ? shaping::safeSemitones (block.afinar * shaping::safeSemitones (src.tuning[pad])) : 0.0f;
    voice->rate =
        std::pow (2.0, (double) (tuneSemis + shaping::safeSemitones (p.pitch)) / 12.0) * src.sampleRate / rate;

    // A muted pad still takes a voice and advances; it only adds silence.
    voice->gain = (m.velocity ? velocity : 1.0f) * shaping::gainFromDb (p.volume) * (p.mute ? 0.0f : 1.0f);

    const float pan = shaping::safePan (p.pan);
    voice->panLeft = shaping::panLeftGain (pan);
    voice->panRight = shaping::panRightGain (pan);

    // Both filters start from zero state with the pad's coefficient.
    const float g = shaping::filterCoefficient (p.filter, rate);
    voice->filterLeft = shaping::LowPass {};
    voice->filterRight = shaping::LowPass {};
    voice->filterLeft.g = voice->filterRight.g = g;

    voice->position = 0.0;
    voice->level = 1.0f;
    voice->releaseStep = 0.0f;

    out.padMeters[pad].store (1.0f);
    out.lastPad.store (pad);
    return voice;
}

// Adds samples from to upTo - 1 of each active voice into the wet buffers, advancing position by
// one per sample. A voice that ends mid-range stops there and is marked inactive.
void PadVoicePool::renderVoices (int from, int upTo, float* wetL, float* wetR) noexcept
{
    if (source == nullptr)
        return;

    const auto& src = *source;
    const float fade = fadeSamples;
    // Interpolation reads k and k + 1, so a read at or past length - 2 gives silence instead.
    const double readableEnd = (double) src.length - 2.0;

    for (auto& v : padVoices)
    {
        if (! v.active)
            continue;

        const auto& pad = v.pad;
        const int chop = juce::jlimit (0, pl::maxSteps - 1, v.chop);
        const double chopLen = src.lengths[chop];
        // outLen is the chop's length in output samples, at least 16: a 48000-sample chop at rate
        // 2 lasts 24000.
        const double outLen = juce::jmax (chopLen / v.rate, 16.0);
        const int stutter = juce::jlimit (1, 8, (int) pad.stutter);
        // Stutter repeats the chop's opening in equal segments. With stutter 4 and outLen 24000,
        // each 6000-sample segment replays the first 12000 source samples at rate 2.
        const double segLen = pad.tapeStop ? outLen : outLen / stutter;
        // Gate ends one-shot voices halfway through.
        const double endLen = pad.gate ? outLen * 0.5 : outLen;
        // ref is where the fade-out ends: each segment's end, or the whole chop under tape stop.
        const double ref = pad.tapeStop ? outLen : segLen;
        const bool filtered = pad.filter < pl::filterOpenFrom;
        const double chopStart = src.starts[chop];

        for (int i = from; i < upTo; ++i)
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

            // This is the integral of a speed falling linearly from 1 to 0. With outLen 1000, off
            // 1000 gives readOff 500, half the chop.
            const double readOff = pad.tapeStop ? off - off * off / (2.0 * outLen) : off;

            float env = off < fade ? (float) (off / fade) : 1.0f;
            // The fade-in and fade-out let each stutter repeat start and end at zero.
            if (off > ref - fade)
                env = juce::jmin (env, juce::jmax (0.0f, (float) ((ref - off) / fade)));

            if (v.releaseStep > 0.0f)
            {
                // The release is exponential, and below 0.0001 (−80 dB) the voice is freed.
                v.level *= 1.0f - v.releaseStep;
                if (v.level < 0.0001f)
                {
                    v.active = false;
                    break;
                }
            }

            // Reverse reads backwards from the chop's last sample.
            const double q = pad.reverse ? chopStart + chopLen - 1.0 - readOff * v.rate : chopStart + readOff * v.rate;
            float sL = 0.0f, sR = 0.0f;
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
            v.position = p + 1.0;
        }
    }
}
