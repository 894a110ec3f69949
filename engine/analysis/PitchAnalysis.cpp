#include "analysis/PitchAnalysis.h"
#include "analysis/AnalysisDetail.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Pitch estimates and the chop tuning that follows from them.
// These routines feed the key display, the chop tuning and the transient grid, and the
// results are compared bit for bit across builds: every sum runs in the order written and
// each value keeps the width (float or double) it is declared with. They allocate freely;
// they never run on the audio thread.

using namespace analysis_detail;

namespace
{
// The frame's difference function sum_k (x[k] - x[k + t])^2 over k < window, for the lags
// first ... first + lanes - 1 at once. Each lag keeps its own float sum, added to in the
// order of k exactly as a loop over one lag would, so the values are those of that loop;
// running the lags side by side only lets the compiler put them in vector lanes.
template <size_t lanes>
void differenceLags (const float* x, int window, int first, float* out)
{
    float sums[lanes] {};
    for (int k = 0; k < window; ++k)
    {
        const float here = x[k];
        const float* later = x + k + first;
        for (size_t j = 0; j < lanes; ++j)
        {
            const float delta = here - later[j];
            sums[j] += delta * delta;
        }
    }

    std::copy (sums, sums + lanes, out);
}

// The difference function for the lags 1 ... maxLag into diff[1 ... maxLag]: 32 lags at a
// time, then the few left over in ever smaller groups (a lag on its own is the slowest,
// its one sum waiting on each addition).
void differenceFunction (const float* x, int window, int maxLag, float* diff)
{
    int t = 1;
    for (; t + 32 - 1 <= maxLag; t += 32)
        differenceLags<32> (x, window, t, diff + t);
    for (; t + 8 - 1 <= maxLag; t += 8)
        differenceLags<8> (x, window, t, diff + t);
    if (t + 4 - 1 <= maxLag)
    {
        differenceLags<4> (x, window, t, diff + t);
        t += 4;
    }
    if (t + 2 - 1 <= maxLag)
    {
        differenceLags<2> (x, window, t, diff + t);
        t += 2;
    }
    if (t <= maxLag)
        differenceLags<1> (x, window, t, diff + t);
}

// Where the lowest point of the frame's difference function lies, to a fraction of a
// sample, given the whole lag t at the bottom of its dip. A whole lag is off by up to
// half a sample, some 50 cents near 1 kHz.
//
// A parabola through three lags is biased where the upper harmonics (only a few samples
// long at the decimated rate) shape the bottom of the dip: up to 5 cents near 1 kHz for a
// bright tone. So the differences are taken again, at t - 2 ... t + 2, on the frame with
// a gentle low-pass ([1 4 6 4 1] / 16) that weakens those harmonics, and the bottom is
// that of the quartic through the five values, found by Newton steps from the vertex of
// the parabola through the middle three. Lags stay within the frame: t + 2 <= window.
double refinedLag (const float* samples, int count, int window, int t)
{
    if (t < 3)
        return t;

    std::vector<float> smooth ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto at = [samples, count] (int j) { return samples[std::clamp (j, 0, count - 1)]; };
        smooth[(size_t) i] = (at (i - 2) + 4.0f * at (i - 1) + 6.0f * at (i) + 4.0f * at (i + 1) + at (i + 2)) / 16.0f;
    }

    float sums[5];
    differenceLags<5> (smooth.data(), window, t - 2, sums);
    double y[5];
    std::copy (sums, sums + 5, y);

    // The parabola first: no upward curve, no refinement.
    const double curvature = y[1] - 2.0 * y[2] + y[3];
    if (! (curvature > 0.0))
        return t;
    double u = std::clamp (0.5 * (y[1] - y[3]) / curvature, -1.0, 1.0);

    // The quartic a0 + a1 u + ... + a4 u^4 through u = -2 ... 2, from its even and odd parts.
    const double even1 = 0.5 * (y[3] + y[1]), even2 = 0.5 * (y[4] + y[0]);
    const double odd1 = 0.5 * (y[3] - y[1]), odd2 = 0.5 * (y[4] - y[0]);
    const double a4 = (even2 - 4.0 * even1 + 3.0 * y[2]) / 12.0;
    const double a2 = even1 - y[2] - a4;
    const double a3 = (odd2 - 2.0 * odd1) / 6.0;
    const double a1 = odd1 - a3;

    for (int step = 0; step < 8; ++step)
    {
        const double slope = a1 + u * (2.0 * a2 + u * (3.0 * a3 + u * 4.0 * a4));
        const double bend = 2.0 * a2 + u * (6.0 * a3 + u * 12.0 * a4);
        if (! (bend > 0.0))
            break; // keep the last estimate: the quartic has no bottom here
        u = std::clamp (u - slope / bend, -1.0, 1.0);
    }

    return std::isfinite (u) ? t + u : (double) t;
}
} // namespace

//==============================================================================
double estimateFramePitch (const float* samples, int count, double sampleRate)
{
    if (samples == nullptr || count <= 0 || ! isUsableRate (sampleRate))
        return -1.0;

    const int window = std::min (truncToInt (sampleRate * 0.03), count / 2);
    if (window < 64)
        return -1.0;

    // About 1 kHz down to 70 Hz; the window keeps every x[k + t] inside the frame (and
    // x[k + t + 2], for the refinement).
    const int minLag = std::max (2, truncToInt (sampleRate / 1000.0));
    const int maxLag = std::min (truncToInt (sampleRate / 70.0), window - 2);
    if (maxLag <= minLag)
        return -1.0;

    // The differences first, then each scaled in place by the mean of those up to its lag.
    std::vector<float> d ((size_t) maxLag + 2, 1.0f);
    differenceFunction (samples, window, maxLag, d.data());

    float runningSum = 0.0f;
    for (int t = 1; t <= maxLag; ++t)
    {
        const float diff = d[(size_t) t];
        runningSum += diff;
        d[(size_t) t] = runningSum > 0.0f ? ((float) t * diff) / runningSum : 1.0f;
    }

    // First lag under the threshold (a NaN never is, so a NaN frame simply finds none) ...
    int t = minLag;
    while (t <= maxLag && ! (d[(size_t) t] < 0.18))
        ++t;

    if (t > maxLag)
        return -1.0;

    // ... then slide down to the bottom of that dip, and place it between lags.
    while (t + 1 <= maxLag && d[(size_t) t] > d[(size_t) t + 1])
        ++t;

    return 12.0 * std::log2 (sampleRate / refinedLag (samples, count, window, t) / 440.0) + 69.0;
}

//==============================================================================
namespace
{
// A chop brought near 16 kHz: the mean of each block of `factor` samples, and the largest
// magnitude among those means.
struct DecimatedAudio
{
    std::vector<float> means;
    float peak = 0.0f;
};

DecimatedAudio decimate (const float* samples, int numMeans, int factor)
{
    DecimatedAudio decimated;
    decimated.means.resize ((size_t) numMeans);

    for (int i = 0; i < numMeans; ++i)
    {
        const float* block = samples + (size_t) i * (size_t) factor;
        float sum = 0.0f;
        for (int n = 0; n < factor; ++n)
            sum += block[n];

        const float mean = sum / (float) factor;
        decimated.means[(size_t) i] = mean;

        if (std::abs (mean) > decimated.peak)
            decimated.peak = std::abs (mean);
    }
    return decimated;
}

// The pitches of the loud frames of the decimated audio, frameLength samples every hop,
// that lie between MIDI notes 30 and 100; analysed counts the loud frames. False when
// stopped (stop is asked once a frame).
bool loudFramePitches (const DecimatedAudio& decimated, double rate, int frameLength, int hop, const StopRequest& stop,
                       std::vector<double>& pitches, int& analysed)
{
    const int numMeans = (int) decimated.means.size();
    const float gate = 0.2f * decimated.peak;

    for (int start = 0; start <= numMeans - frameLength; start += hop)
    {
        if (stopRequested (stop))
            return false;

        const float* frame = decimated.means.data() + start;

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
            break; // next start would be past the end; also keeps start + hop from overflowing
    }
    return true;
}

// The mean of the frame pitches within 0.6 semitones of their median, or -1 when too few
// frames agree: fewer than two kept, or than half of those analysed, or of those kept
// close to the median. Sorts pitches.
double agreedPitch (std::vector<double>& pitches, int analysed)
{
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
} // namespace

// The chop is decimated, each loud frame's pitch estimated, and the frames that agree
// with their median averaged.
double estimateSamplePitch (const float* samples, int count, double sampleRate, const StopRequest& stop)
{
    if (samples == nullptr || count <= 0 || ! isUsableRate (sampleRate))
        return -1.0;

    // Work near 16 kHz: the frame pitch search is quadratic in the rate.
    const int factor = std::max (1, truncToInt (std::round (sampleRate / 16000.0)));
    const DecimatedAudio decimated = decimate (samples, count / factor, factor);
    if (decimated.peak < 0.001)
        return -1.0;

    const double rate = sampleRate / factor;
    const int frameLength = truncToInt (rate * 0.06);
    const int hop = truncToInt (rate * 0.03);

    // A zero hop (absurdly low rates) would never advance.
    if (hop <= 0 || frameLength <= 0)
        return -1.0;

    std::vector<double> pitches;
    int analysed = 0;
    if (! loudFramePitches (decimated, rate, frameLength, hop, stop, pitches, analysed))
        return -1.0;
    return agreedPitch (pitches, analysed);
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
        if (std::abs (best) > std::abs (offset)) // strict: on a tie the lower note stays
            best = offset;
    }

    if (std::abs (best) > 6.0)
        return 0.0f;

    return (float) best;
}

float chopTuningOffset (const float* mono, int start, int len, double sampleRate, int root, bool minor,
                        const StopRequest& stop)
{
    // A stopped estimate is -1 like no pitch, so a stopped chop gets no correction.
    const double pitch = (len > 512 && start >= 0) ? estimateSamplePitch (mono + start, len, sampleRate, stop) : -1.0;
    return nearestScaleOffset (pitch, root, minor);
}
