#include "analysis/Analysis.h"
#include "analysis/AnalysisDetail.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Key (chroma) and transient analysis.
// These routines feed the key display, the chop tuning and the transient grid, and the
// results are compared bit for bit across builds: every sum runs in the order written and
// each value keeps the width (float or double) it is declared with. They allocate freely;
// they never run on the audio thread.

using namespace analysis_detail;

namespace
{
// Krumhansl-Kessler probe-tone ratings, tonic first.
constexpr double majorProfile[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
constexpr double minorProfile[12] = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

struct CentredProfile
{
    double p[12];
    double sumSquares;
};

CentredProfile centre (const double (&profile)[12]) noexcept
{
    double sum = 0.0;
    for (double v : profile)
        sum += v;
    const double mean = sum / 12.0;

    CentredProfile c {};
    for (int k = 0; k < 12; ++k)
    {
        c.p[k] = profile[k] - mean;
        c.sumSquares += c.p[k] * c.p[k];
    }
    return c;
}
} // namespace

//==============================================================================
struct ChromaFrames::State
{
    static constexpr int order = 12;
    static constexpr int size = frameSize;
    static_assert (size == 1 << order);

    explicit State (double sampleRate)
        : fft (order), window ((size_t) size), buffer ((size_t) size * 2), power ((size_t) size / 2)
    {
        // The pitch class each bin votes for. Bins 3 to 2046 may vote, those from 150 Hz
        // to 4 kHz do: one run of bins, from lo to hi, empty when the rate leaves none.
        for (int i = 3; i <= size / 2 - 2; ++i)
        {
            const double f = i * sampleRate / 4096.0;
            if (! (f >= 150.0 && f <= 4000.0))
                continue;
            const int note = (int) std::nearbyint (12.0 * std::log2 (f / 440.0) + 69.0);
            pitchClass[i] = ((note % 12) + 12) % 12;
            lo = std::min (lo, i);
            hi = std::max (hi, i);
        }

        for (int i = 0; i < size; ++i)
            window[(size_t) i] = 0.5f - 0.5f * std::cos ((float) i * 6.2831855f / (float) (size - 1));
    }

    // One transform for all the frames: making one plans it (FFTW's planner, which JUCE
    // serialises between threads), running it only reads the plan. FFTW picks its code by
    // the processor's vector units, so the spectrum's last bits agree between builds on
    // one machine, not between machines.
    const juce::dsp::FFT fft;
    int pitchClass[size / 2] {};
    int lo = size / 2, hi = -1;
    std::vector<float> window;
    // The transform reads the first size values and writes size / 2 + 1 complex bins.
    std::vector<float> buffer;
    std::vector<double> power;
};

ChromaFrames::ChromaFrames (double sampleRate) : state (std::make_unique<State> (sampleRate)) {}

ChromaFrames::~ChromaFrames() = default;

void ChromaFrames::add (double chroma[12], const float* samples)
{
    auto& s = *state;
    float* buffer = s.buffer.data();
    const float* window = s.window.data();
    for (int i = 0; i < frameSize; ++i)
        buffer[i] = samples[i] * window[i];

    s.fft.performRealOnlyForwardTransform (buffer, true);

    double* power = s.power.data();
    for (int i = s.lo - 1; i <= s.hi + 1; ++i)
    {
        const double re = buffer[2 * i];
        const double im = buffer[2 * i + 1];
        power[i] = re * re + im * im;
    }

    double frame[12] = {};

    for (int i = s.lo; i <= s.hi; ++i)
    {
        // Only spectral peaks (plateaus included) vote, so window leakage does not smear.
        const double p = power[i];
        if (power[i - 1] > p || power[i + 1] > p)
            continue;

        frame[s.pitchClass[i]] += p;
    }

    double largest = frame[0];
    bool finite = true;
    for (double v : frame)
    {
        largest = std::max (largest, v);
        finite = finite && std::isfinite (v);
    }

    // A frame with NaN or infinite samples is left out: the analysis thread keeps a
    // decaying sum of these profiles, and one bad value would poison it for good.
    if (! finite || ! (largest > 0.0))
        return;

    for (int k = 0; k < 12; ++k)
        chroma[k] += std::sqrt (frame[k] / largest);
}

void computeChroma (double chroma[12], const float* samples, int count, double sampleRate, const StopRequest& stop)
{
    constexpr int size = ChromaFrames::frameSize;

    if (chroma == nullptr || samples == nullptr || count < size || ! isUsableRate (sampleRate))
        return;

    ChromaFrames frames (sampleRate);
    for (int start = 0; start <= count - size; start += size)
    {
        if (stopRequested (stop))
            return;
        frames.add (chroma, samples + start);
    }
}

//==============================================================================
bool estimateKey (const double chroma[12], int& root, bool& minor)
{
    if (chroma == nullptr)
        return false;

    double total = 0.0;
    for (int k = 0; k < 12; ++k)
        total += chroma[k];

    // The negated test also turns a NaN or infinite profile away.
    if (! (total > 1.0e-9) || ! std::isfinite (total))
        return false;

    static const CentredProfile major = centre (majorProfile);
    static const CentredProfile minorKey = centre (minorProfile);

    double best = -2.0;

    for (int i = 0; i < 12; ++i)
    {
        double r[12];
        double sum = 0.0;
        for (int k = 0; k < 12; ++k)
        {
            r[k] = chroma[(i + k) % 12];
            sum += r[k];
        }

        const double mean = sum / 12.0;
        double sumSquares = 0.0;
        for (int k = 0; k < 12; ++k)
        {
            r[k] -= mean;
            sumSquares += r[k] * r[k];
        }

        const auto score = [&] (const CentredProfile& profile)
        {
            double dot = 0.0;
            for (int k = 0; k < 12; ++k)
                dot += r[k] * profile.p[k];
            return dot / std::sqrt (sumSquares * profile.sumSquares + 1.0e-12);
        };

        // Strict comparisons: the lower root, and major before minor, win ties.
        const double majorScore = score (major);
        if (majorScore > best)
        {
            root = i;
            minor = false;
            best = majorScore;
        }

        const double minorScore = score (minorKey);
        if (minorScore > best)
        {
            root = i;
            minor = true;
            best = minorScore;
        }
    }

    return true;
}

//==============================================================================
namespace
{
constexpr int onsetFrameSize = 256;
} // namespace

// The energy of each frame, four frames in step: four sums, each still added in sample
// order, keep the adder busy where a single sum would wait on itself. A frame's energy
// is the same whichever frames it goes with.
void transientFrameEnergies (const float* frame, int numFrames, float* energies)
{
    const auto energy = [] (const float* x)
    {
        float sum = 0.0f;
        for (int i = 0; i < onsetFrameSize; ++i)
            sum += x[i] * x[i];
        return sum;
    };

    int j = 0;
    for (; j + 4 <= numFrames; j += 4, frame += 4 * onsetFrameSize)
    {
        float sums[4] = {};
        for (int i = 0; i < onsetFrameSize; ++i)
            for (int f = 0; f < 4; ++f)
                sums[f] += frame[f * onsetFrameSize + i] * frame[f * onsetFrameSize + i];
        std::copy (std::begin (sums), std::end (sums), energies + j);
    }
    for (; j < numFrames; ++j, frame += onsetFrameSize)
        energies[j] = energy (frame);
}

std::vector<int> detectTransients (const float* samples, int count, double sampleRate, int maxCount,
                                   const StopRequest& stop)
{
    if (maxCount <= 0)
        return {};

    if (samples == nullptr || count < 257 || ! isUsableRate (sampleRate))
        return { 0 };

    // The last frame always leaves at least one sample after it.
    const int numFrames = (count - 1) / onsetFrameSize;

    std::vector<float> flux ((size_t) numFrames);
    for (int j = 0; j < numFrames; j += 4)
    {
        if (stopRequested (stop))
            return {};
        transientFrameEnergies (samples + (size_t) j * onsetFrameSize, std::min (4, numFrames - j), flux.data() + j);
    }

    return transientsFromEnergies (std::move (flux), sampleRate, maxCount, stop);
}

std::vector<int> transientsFromEnergies (std::vector<float> flux, double sampleRate, int maxCount,
                                         const StopRequest& stop)
{
    if (maxCount <= 0)
        return {};

    constexpr int frameSize = onsetFrameSize;
    const int numFrames = (int) flux.size();

    // The rise of each frame's level over the smoothed level before it.
    float level = 0.0f;
    for (auto& value : flux)
    {
        const float rms = std::sqrt (value * (1.0f / 256.0f));
        const float rise = rms - level;
        value = rise > 0.0f ? rise : 0.0f; // NaN counts as no rise, keeping the sort below well-ordered
        level = 0.6f * rms + 0.4f * level;
    }

    struct Candidate
    {
        int frame;
        float strength;
    };

    std::vector<Candidate> candidates;
    for (int j = 1; j <= numFrames - 2; ++j)
        if (flux[(size_t) j] > flux[(size_t) j - 1] && flux[(size_t) j] >= flux[(size_t) j + 1])
            candidates.push_back ({ j, flux[(size_t) j] });

    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const Candidate& a, const Candidate& b) { return a.strength > b.strength; });
    if (stopRequested (stop))
        return {};

    const int spacing = truncToInt (sampleRate * 0.06 / 256.0);
    std::vector<int> accepted;

    for (const auto& c : candidates)
    {
        // An accepted position p is (frame - 1) * 256, so p / 256 is one frame before its rise.
        const bool tooClose = std::any_of (accepted.begin(), accepted.end(),
                                           [&] (int p) { return std::abs (p / frameSize - c.frame) < spacing; });

        if (! tooClose)
            accepted.push_back (std::max (0, (c.frame - 1) * frameSize));

        if ((int) accepted.size() >= maxCount)
            break;
    }

    std::sort (accepted.begin(), accepted.end());

    // The loop always starts a chop at its beginning unless an onset lies right there.
    if (accepted.empty() || accepted.front() > truncToInt (sampleRate * 0.03))
        accepted.insert (accepted.begin(), 0);

    if ((int) accepted.size() > maxCount)
        accepted.resize ((size_t) maxCount);

    return accepted;
}

//==============================================================================
void mixToMono (const juce::AudioBuffer<float>& audio, int n, std::vector<float>& mono, const StopRequest& stop)
{
    constexpr int chunk = 1 << 16;

    n = juce::jlimit (0, audio.getNumSamples(), n);
    if (n == 0 || audio.getNumChannels() < 1)
    {
        mono.resize ((size_t) n);
        return;
    }

    // A longer vector grows chunk by chunk, so that filling its new memory is part of
    // the work a stop request cuts short; what it held before need not move.
    if (mono.capacity() < (size_t) n)
    {
        mono.clear();
        mono.reserve ((size_t) n);
    }
    const float* left = audio.getReadPointer (0);
    const float* right = audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0);
    for (int from = 0; from < n; from += chunk)
    {
        if (stopRequested (stop))
            return;
        const int to = from + juce::jmin (chunk, n - from);
        if (mono.size() < (size_t) to)
            mono.resize ((size_t) to);
        float* out = mono.data();
        for (int i = from; i < to; ++i)
            out[i] = (left[i] + right[i]) * 0.5f;
    }
    mono.resize ((size_t) n);
}
