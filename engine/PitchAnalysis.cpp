#include "Analysis.h"
#include "AnalysisDetail.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// Pitch estimates and the chop tuning that follows from them.
// These routines feed the key display, the chop tuning and the transient grid, and the
// results are compared bit for bit across builds: every sum runs in the order written and
// each value keeps the width (float or double) it is declared with. They allocate freely;
// they never run on the audio thread.

using namespace analysis_detail;

//==============================================================================
double estimateFramePitch (const float* samples, int count, double sampleRate)
{
    if (samples == nullptr || count <= 0 || ! isUsableRate (sampleRate))
        return -1.0;

    const int window = std::min (truncToInt (sampleRate * 0.03), count / 2);
    if (window < 64)
        return -1.0;

    // About 1 kHz down to 70 Hz; the window keeps every x[k + t] inside the frame.
    const int minLag = std::max (2, truncToInt (sampleRate / 1000.0));
    const int maxLag = std::min (truncToInt (sampleRate / 70.0), window - 2);
    if (maxLag <= minLag)
        return -1.0;

    std::vector<float> d ((size_t) maxLag + 2, 1.0f);
    float runningSum = 0.0f;

    for (int t = 1; t <= maxLag; ++t)
    {
        float diff = 0.0f;
        for (int k = 0; k < window; ++k)
        {
            const float delta = samples[k] - samples[k + t];
            diff += delta * delta;
        }

        runningSum += diff;
        d[(size_t) t] = runningSum > 0.0f ? ((float) t * diff) / runningSum : 1.0f;
    }

    // First lag under the threshold (a NaN never is, so a NaN frame simply finds none) ...
    int t = minLag;
    while (t <= maxLag && ! (d[(size_t) t] < 0.18))
        ++t;

    if (t > maxLag)
        return -1.0;

    // ... then slide down to the bottom of that dip.
    while (t + 1 <= maxLag && d[(size_t) t] > d[(size_t) t + 1])
        ++t;

    return 12.0 * std::log2 (sampleRate / t / 440.0) + 69.0;
}

//==============================================================================
double estimateSamplePitch (const float* samples, int count, double sampleRate)
{
    if (samples == nullptr || count <= 0 || ! isUsableRate (sampleRate))
        return -1.0;

    // Work near 16 kHz: the frame pitch search is quadratic in the rate.
    const int factor = std::max (1, truncToInt (std::round (sampleRate / 16000.0)));
    const int numMeans = count / factor;

    std::vector<float> means ((size_t) numMeans);
    float peak = 0.0f;

    for (int i = 0; i < numMeans; ++i)
    {
        const float* block = samples + (size_t) i * (size_t) factor;
        float sum = 0.0f;
        for (int n = 0; n < factor; ++n)
            sum += block[n];

        const float mean = sum / (float) factor;
        means[(size_t) i] = mean;

        if (std::abs (mean) > peak)
            peak = std::abs (mean);
    }

    if (peak < 0.001)
        return -1.0;

    const double rate = sampleRate / factor;
    const int frameLength = truncToInt (rate * 0.06);
    const int hop = truncToInt (rate * 0.03);

    // A zero hop (absurdly low rates) would never advance.
    if (hop <= 0 || frameLength <= 0)
        return -1.0;

    const float gate = 0.2f * peak;
    std::vector<double> pitches;
    int analysed = 0;

    for (int start = 0; start <= numMeans - frameLength; start += hop)
    {
        const float* frame = means.data() + start;

        float frameMax = 0.0f;
        for (int i = 0; i < frameLength; ++i)
            frameMax = std::max (frameMax, std::abs (frame[i]));

        // Quiet frames (decay tails, gaps) would only add octave errors.
        if (frameMax < gate)
            continue;

        ++analysed;
        const double p = estimateFramePitch (frame, frameLength, rate);
        if (p > 30.0 && p < 100.0)
            pitches.push_back (p);

        if (start > numMeans - frameLength - hop)
            break;   // next start would be past the end; also keeps start + hop from overflowing
    }

    const int kept = (int) pitches.size();
    if (kept < 2 || kept < analysed / 2)
        return -1.0;

    std::sort (pitches.begin(), pitches.end());
    const double median = pitches[(size_t) (kept / 2)];

    double sum = 0.0;
    int close = 0;
    for (double p : pitches)
    {
        if (std::abs (p - median) < 0.6)
        {
            sum += p;
            ++close;
        }
    }

    if (close < 2 || close < kept / 2)
        return -1.0;

    return sum / close;
}

//==============================================================================
float nearestScaleOffset (double midiNote, int root, bool minor)
{
    // No pitch (-1), and anything that is not a usable note number, needs no correction.
    if (! (midiNote >= 0.0) || midiNote > 1.0e12)
        return 0.0f;

    const auto lowest = (long long) std::floor (midiNote) - 2;
    const auto highest = (long long) std::ceil (midiNote) + 2;

    double best = 99.0;
    for (long long note = lowest; note <= highest; ++note)
    {
        if (! isScaleDegree (note - (long long) root, minor))
            continue;

        const double offset = (double) note - midiNote;
        if (std::abs (best) > std::abs (offset))   // strict: on a tie the lower note stays
            best = offset;
    }

    if (std::abs (best) > 6.0)
        return 0.0f;

    return (float) best;
}

float chopTuningOffset (const float* mono, int start, int len, double sampleRate, int root, bool minor)
{
    const double pitch = (len > 512 && start >= 0) ? estimateSamplePitch (mono + start, len, sampleRate) : -1.0;
    return nearestScaleOffset (pitch, root, minor);
}
