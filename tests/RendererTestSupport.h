#pragma once

// Ramp sources, settled voices and level measures shared by the step renderer tests.
#include "render/Renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace testing_support::renderer
{
inline constexpr double outRate = 48000.0;
inline constexpr double spb120 = 24000.0; // 120 BPM at 48 kHz: a 1/16 step is 6000 samples
inline constexpr int chopLen = 6000;
inline const float unity = std::sqrt (0.5f) * 1.4142f; // settled centre gain of a 0 dB step
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

// A stereo source whose left channel holds each sample's own index and whose right channel
// is 1: left / right is then the read position, and right alone is envelope × gain.
struct RampSource
{
    explicit RampSource (int length = 16 * chopLen + 30000, double rate = outRate, int numChops = 16)
        : audio (2, length)
    {
        for (int k = 0; k < length; ++k)
        {
            audio.setSample (0, k, (float) k);
            audio.setSample (1, k, 1.0f);
        }
        view.buffer = &audio;
        view.length = length;
        view.sampleRate = rate;
        view.numChops = numChops;
        for (int c = 0; c < 16; ++c)
        {
            view.starts[c] = c * chopLen;
            view.lengths[c] = chopLen;
        }
    }

    // Both channels at 1: every output sample is then envelope × gain.
    void makeDc()
    {
        for (int k = 0; k < audio.getNumSamples(); ++k)
            audio.setSample (0, k, 1.0f);
    }

    juce::AudioBuffer<float> audio;
    ChopView view;
};

// A voice whose smoothed gains already sit at the centre 0 dB target, so levels read directly.
inline SequencerVoice settledVoice (double rate = outRate)
{
    SequencerVoice v;
    v.sampleRate = rate;
    v.smoothedLeft = v.smoothedRight = unity;
    return v;
}

// Sixteen steps in plain order, step i playing chop i.
inline RenderSettings plainSettings()
{
    RenderSettings s;
    for (int i = 0; i < 16; ++i)
        s.steps[(size_t) i].chop = i;
    return s;
}

struct Output
{
    std::vector<float> l, r;
    float readPos (double i) const { return l[(size_t) i] / r[(size_t) i]; }
};

inline Output render (SequencerVoice& v, const ChopView& src, const RenderSettings& s, int n, double startBeat = 0.0,
                      double spb = spb120, int seed = 1)
{
    Output o { std::vector<float> ((size_t) n, -7.0f), std::vector<float> ((size_t) n, -7.0f) };
    renderSequence (v, src, s, startBeat, spb, o.l.data(), o.r.data(), n, seed);
    return o;
}

inline bool allFinite (const Output& o)
{
    for (size_t i = 0; i < o.l.size(); ++i)
        if (! std::isfinite (o.l[i]) || ! std::isfinite (o.r[i]))
            return false;
    return true;
}

inline float peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float m = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

// The humanise values as the pattern defines them, restated for the checks.
inline float expectedDelay (int64_t bar, int seed, int step, float human, double rate)
{
    const uint32_t hi = (uint32_t) ((uint64_t) bar + (uint64_t) (int64_t) seed);
    const uint32_t lo = (uint32_t) step * 0x28B7BC6Fu + 0x538453D7u;
    const float share = (float) humaniseHash (((uint64_t) hi << 32) ^ lo) * (1.0f / 16777216.0f) * human;
    return (float) ((double) share * 0.012 * rate);
}

inline float expectedGain (int64_t bar, int seed, int step, float human)
{
    const uint32_t hi = (uint32_t) ((uint64_t) bar + (uint64_t) (int64_t) seed);
    const uint32_t lo = (uint32_t) step * 0x9E3779B1u + 0x2F740F73u;
    const float cut = (float) humaniseHash (((uint64_t) hi << 32) ^ lo) * (1.0f / 16777216.0f) * (human * 3.0f);
    return std::pow (10.0f, -cut / 20.0f);
}
} // namespace testing_support::renderer
