/*
 * Plays pads mode from MIDI notes and the editor's audition requests. Each block, render clears
 * the wet buffers and takes any audition request, then sets the source pointers and fade length
 * that renderVoices reads. It then walks the MIDI note events, rendering the voices up to each one
 * before that event starts or releases a voice. startVoice chooses a voice (a free one, or else
 * the one that has played longest) and fills it from the model's pad. It also publishes the pad's
 * meter and its index.
 */
#include "render/PadVoicePool.h"

void PadVoicePool::reset() noexcept
{
    // Only the active flag is cleared; startVoice rewrites every other field.
    for (auto& v : voices)
        v.active = false;
}

void PadVoicePool::render (const Block& block, bool hasSource, const juce::MidiBuffer& midi, float* wetLeft,
                           float* wetRight, int n) noexcept
{
    juce::FloatVectorOperations::clear (wetLeft, n);
    juce::FloatVectorOperations::clear (wetRight, n);
    // The request is taken even without a source, so it is dropped and never plays later.
    const int request = out.padAuditionRequest.exchange (-1);

    if (! hasSource)
        return;

    // An audition always plays one-shot, whatever the pad mode.
    if (request >= 0 && request < pl::maxSteps)
        if (auto* voice = startVoice (block, pl::padBaseNote + request, 0.85f))
            voice->playMode = PadMode::oneShot;

    const auto& src = *block.source;
    source = &src;
    sourceLeft = src.buffer->getReadPointer (0);
    // A mono source is read from channel 0 for both sides.
    sourceRight = src.buffer->getReadPointer (src.buffer->getNumChannels() > 1 ? 1 : 0);
    // At 4 ms and 48000 Hz the fade lasts 192 samples; at 0.5 ms and 8000 Hz the result, 4, is
    // raised to the minimum of 8.
    fadeSamples = juce::jmax ((float) (block.fadeMs * 0.001 * block.sampleRate), 8.0f);

    // MIDI is read from its raw bytes: building a MidiMessage from a long SysEx allocates.
    // The voices are rendered up to each note event; the other events change nothing, and
    // rendering on across them gives the same samples as stopping there.
    int renderedUpTo = 0;
    for (const auto event : midi)
    {
        if (event.numBytes < 3 || event.data == nullptr)
            continue;

        // Only the status nibble is tested, so notes on any MIDI channel count.
        const int status = event.data[0] & 0xF0;
        if (status != 0x80 && status != 0x90)
            continue;

        // A position past the block is clamped to n, so that event's render call renders nothing.
        const int pos = juce::jlimit (0, n, event.samplePosition);
        renderVoices (renderedUpTo, pos, wetLeft, wetRight);
        renderedUpTo = pos;

        const int note = event.data[1] & 0x7F;
        const int velocity = event.data[2] & 0x7F;
        // A note-on with velocity 0 counts as a note-off.
        if (status == 0x90 && velocity > 0)
            startVoice (block, note, (float) velocity / 127.0f);
        else
            releaseNote (note, block.sampleRate);
    }

    renderVoices (renderedUpTo, n, wetLeft, wetRight);

    // Each block multiplies every meter by 0.9, so after ten blocks a meter at 1 has fallen to
    // about 0.35.
    for (auto& meter : out.padMeters)
        meter.store (meter.load() * 0.9f);
}

void PadVoicePool::releaseNote (int note, double sampleRate) noexcept
{
    for (auto& v : voices)
    {
        // Only held voices are released, so a second note-off changes nothing.
        if (v.active && v.note == note && v.held)
        {
            v.held = false;
            // One-shot voices play on to their end; other voices fade out over 30 ms, a step of
            // 1/1440 per sample at 48000 Hz.
            if (v.playMode != PadMode::oneShot)
                v.releaseStep = (float) (1.0 / (0.03 * sampleRate));
        }
    }
}

PadVoice* PadVoicePool::startVoice (const Block& block, int note, float velocity) noexcept
{
    const auto& src = *block.source;
    const int pad = note - pl::padBaseNote;
    // Note 59 gives pad -1, and a pad beyond the source's chops also returns null.
    if (pad < 0 || pad >= juce::jmin ((int) src.numChops, pl::maxSteps))
        return nullptr;

    const double rate = block.sampleRate;
    const auto& m = *block.model;

    // Choke releases every active voice over 4 ms, one-shot voices included, before the new voice
    // is chosen.
    if (m.choke)
        for (auto& v : voices)
            if (v.active)
                v.releaseStep = (float) (1.0 / (0.004 * rate));

    // A free voice, else the one that has played longest.
    PadVoice* voice = nullptr;
    for (auto& v : voices)
    {
        if (! v.active)
        {
            voice = &v;
            break;
        }
    }
    if (voice == nullptr)
    {
        voice = &voices[0];
        for (auto& v : voices)
            if (v.position > voice->position)
                voice = &v;
    }

    *voice = PadVoice {};
    // The voice was reset above, and the reset clears offsetSpan, so renderVoices works out the
    // new voice's offset afresh.
    voice->active = voice->held = true;
    voice->note = note;
    voice->chop = pad;
    voice->pad = m.pads[(size_t) pad];
    // Out-of-range mode values are clamped into the three modes.
    voice->playMode = (PadMode) juce::jlimit (0, 2, (int) m.padMode);

    const auto& p = voice->pad;
    const float tuneSemis =
        m.tune ? shaping::safeSemitones (block.afinar * shaping::safeSemitones (src.tuning[pad])) : 0.0f;
    // For example, +12 semitones with a 44100 Hz source at 48000 Hz gives a rate of 2 × 44100 /
    // 48000 = 1.8375.
    voice->rate =
        std::pow (2.0, (double) (tuneSemis + shaping::safeSemitones (p.pitch)) / 12.0) * src.sampleRate / rate;

    // A muted pad still plays, at zero gain.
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
    // A release step of 0 means the voice is not releasing.
    voice->releaseStep = 0.0f;

    out.padMeters[pad].store (1.0f);
    out.lastPad.store (pad);
    return voice;
}
