#pragma once

#include "model/EngineConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// Sound shaping shared by the step renderer and the pad voices.
namespace shaping
{
// Two-state low-pass (trapezoidal state-variable form), damping k = 1.4.
struct LowPass
{
    float s1 = 0.0f, s2 = 0.0f, g = 1.0f, k = 1.4f;

    // What every sample needs of g, worked out once for a run of samples with the same g:
    // with D = 1 / (1 + g (g + k)), a = 2 D - 1, b = 2 g D and c = 2 g^2 D.
    struct Coefficients
    {
        float a, b, c;
    };

    Coefficients coefficients() const noexcept
    {
        const float D = 1.0f / (1.0f + g * (g + k));
        return { 2.0f * D - 1.0f, 2.0f * (g * D), 2.0f * (g * g * D) };
    }

    // The state update s1' = 2 band - s1, s2' = 2 low - s2 written out, so that each new
    // state is the old one plus a change: s2 moves by b s1 + c (x - s2), with the x term
    // taken first so that the chain from one sample to the next stays short. The output
    // low is the mean of the old and new s2. (Closer to the exact filter than the plain
    // band / low form in float, and exact at DC.)
    float process (float x, const Coefficients& c) noexcept { return advance (x, s1, s2, c); }

    // The same update for a float, or for several channels side by side in a vector type,
    // with coefficients of either kind (factors with members a, b and c): each lane is
    // then exactly the float filter.
    template <typename Value, typename Factors>
    static Value advance (Value x, Value& s1, Value& s2, const Factors& c) noexcept
    {
        const Value next1 = c.a * s1 + c.b * (x - s2);
        const Value next2 = s2 + ((c.b * s1 + c.c * x) - c.c * s2);
        const Value low = 0.5f * (s2 + next2);
        s1 = next1;
        s2 = next2;
        return low;
    }

    float process (float x) noexcept { return process (x, coefficients()); }

    void resetState() noexcept { s1 = s2 = 0.0f; }
};

// Cut-off coefficient for a filter position (clamped to 0..1, see pl::filterCutoffHz)
// at an output rate.
inline float filterCoefficient (float position, double sampleRate) noexcept
{
    double fc = pl::filterCutoffHz (position);
    if (fc < 20.0)
        fc = 20.0;
    else if (fc > 0.45 * sampleRate)
        fc = 0.45 * sampleRate;
    return (float) std::tan (3.14159265358979323846 * fc / sampleRate);
}

// The loudest a step or pad plays: the top of the step knob. A damaged or hand-edited
// project may store more (the record keeps it, so a save loses nothing), but a stored
// level must never turn the output into a full-scale square wave.
inline constexpr float maxVolumeDb = 6.0f;

// A stored volume as it plays: held at maxVolumeDb; lower values (and NaN) pass as they are.
inline float playedVolumeDb (float dB) noexcept
{
    return dB > maxVolumeDb ? maxVolumeDb : dB;
}

// Linear gain of a level in dB; -100 dB or less (and NaN) is silence, and no level plays
// louder than maxVolumeDb.
inline float gainFromDb (float dB) noexcept
{
    if (! (dB > -100.0f))
        return 0.0f;
    return std::pow (10.0f, playedVolumeDb (dB) / 20.0f);
}

// A pan value that is safe for the equal-power law: clamped to -1..1, NaN is centre.
inline float safePan (float pan) noexcept
{
    if (! (pan == pan))
        return 0.0f;
    return pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
}

// Equal-power pan gains of a level: sqrt ((1 -+ pan) / 2) x gain, scaled by 1.4142 so
// that the centre plays the level itself. The step renderer passes its step's level, the
// pad voices apply theirs later and take unity here; the products are always formed in
// this order (root, level, scale), and a product with 1 is exact, so both play the same
// law to the last bit.
inline float panLeftGain (float pan, float gain = 1.0f) noexcept
{
    return std::sqrt ((1.0f - pan) * 0.5f) * gain * 1.4142f;
}
inline float panRightGain (float pan, float gain = 1.0f) noexcept
{
    return std::sqrt ((1.0f + pan) * 0.5f) * gain * 1.4142f;
}

// A finite semitone value (NaN/inf give 0, huge values are held at +-96).
inline float safeSemitones (float s) noexcept
{
    if (! std::isfinite (s))
        return 0.0f;
    return s < -96.0f ? -96.0f : (s > 96.0f ? 96.0f : s);
}

// The largest sample magnitude the engine passes on: 60 dB above full scale, far beyond
// real audio, low enough that no gain, filter or reverb downstream can overflow.
inline constexpr float sampleLimit = 1000.0f;

// Keeps a block of samples finite and bounded: NaN and infinities become silence,
// anything louder than limit (a positive finite value) is held there. A branch-free scan
// of the magnitude bits (it vectorises) finds the rare bad block, which is then repaired
// sample by sample. Returns true when something had to be repaired.
// [any] no allocation
inline bool boundSamples (float* data, int n, float limit = sampleLimit) noexcept
{
    uint32_t limitBits;
    std::memcpy (&limitBits, &limit, sizeof (limitBits));
    uint32_t bad = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));
        bad |= (uint32_t) ((bits & 0x7fffffffu) > limitBits); // NaN and inf compare above too
    }
    if (bad == 0)
        return false;

    for (int i = 0; i < n; ++i)
    {
        if (! std::isfinite (data[i]))
            data[i] = 0.0f;
        else if (data[i] > limit)
            data[i] = limit;
        else if (data[i] < -limit)
            data[i] = -limit;
    }
    return true;
}

// True when a block holds a NaN or an infinity. [any] no allocation
inline bool hasNonFinite (const float* data, int n) noexcept
{
    uint32_t bad = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));
        bad |= (uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return bad != 0;
}

// A parameter value that may have arrived as NaN from a host, with its fallback.
inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// The reverb settings for an "espacio" amount, live and in the WAV export alike.
inline juce::Reverb::Parameters reverbParameters (float espacio) noexcept
{
    juce::Reverb::Parameters rp;
    rp.roomSize = 0.55f + 0.35f * espacio;
    rp.damping = 0.45f;
    rp.wetLevel = 0.2f * espacio;
    rp.dryLevel = (1.0f - 0.3f * espacio) * 0.5f;
    rp.width = 1.0f;
    rp.freezeMode = 0.0f;
    return rp;
}
} // namespace shaping
