#pragma once

// Synthetic signals whose pitch, key and onsets are known, shared by the analysis tests.
#include "analysis/Analysis.h"
#include "analysis/PitchAnalysis.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <vector>

namespace testing_support::analysis
{
inline constexpr double twoPi = 6.283185307179586;

inline double noteOfLag (double rate, int lag)
{
    return 12.0 * std::log2 (rate / lag / 440.0) + 69.0;
}

inline double noteOf (double hz)
{
    return 12.0 * std::log2 (hz / 440.0) + 69.0;
}

inline double midiToHz (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

// Two cents, in semitones: how close an in-tune tone must measure.
inline constexpr double twoCents = 0.02;

// Sine at f, optionally with a third harmonic of relative level h3.
inline std::vector<float> tone (double f, double sampleRate, int count, double h3 = 0.0, double amp = 0.5)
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
inline std::vector<float> harmonicTone (double f, double sampleRate, int count, int numHarmonics, double amp = 0.3)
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

inline std::vector<float> noise (int count, juce::int64 seed, float amp = 0.5f)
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
    std::vector<double> weights; // empty: all 1
};

inline std::vector<float> tonalSignal (const std::vector<Segment>& segments, double sampleRate, double secondsEach)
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
inline void addHit (std::vector<float>& v, int onset, float amp, double sampleRate = 48000.0)
{
    for (int n = 0; n < 2048 && onset + n < (int) v.size(); ++n)
        v[(size_t) (onset + n)] += (float) (amp * std::exp (-n / 240.0) * std::sin (twoPi * 1000.0 * n / sampleRate));
}

inline constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
inline constexpr float infValue = std::numeric_limits<float>::infinity();
} // namespace testing_support::analysis
