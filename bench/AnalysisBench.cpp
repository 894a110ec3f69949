// One analysis pass over the longest loop the capture holds (34 s at 48 kHz): the mono
// mix, the key (chroma and estimate), transients when the grid asks for them, and the
// pitch and scale offset of 16 one-step chops. The counter "of_loop" is the pass time
// as a fraction of the loop's own duration.
#include "analysis/Analysis.h"
#include "analysis/PitchAnalysis.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double loopSeconds = 34.0;
constexpr int steps = 16;

// A chord with a hit every half beat at 120 BPM, slightly different on the two sides.
const juce::AudioBuffer<float>& loopAudio()
{
    static const juce::AudioBuffer<float> audio = []
    {
        const int n = (int) (loopSeconds * rate);
        juce::AudioBuffer<float> b (2, n);
        juce::Random random (7);
        const int hit = (int) (rate * 0.25);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            const float envelope = std::exp (-12.0f * (float) (i % hit) / (float) rate);
            const float tone =
                (float) (0.2 * std::sin (6.283185307 * 220.0 * t) + 0.15 * std::sin (6.283185307 * 261.63 * t)
                         + 0.12 * std::sin (6.283185307 * 329.63 * t));
            const float noise = 0.2f * envelope * (random.nextFloat() * 2.0f - 1.0f);
            b.setSample (0, i, tone * (0.5f + envelope) + noise);
            b.setSample (1, i, tone * (0.5f + envelope) - noise);
        }
        return b;
    }();
    return audio;
}

void analysisPass (benchmark::State& state)
{
    const bool atTransients = state.range (0) != 0;
    const auto& audio = loopAudio();
    const int n = audio.getNumSamples();
    const double stepSamples = (double) n / steps;
    std::vector<float> mono;
    double accumulator[12] {};
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();

        mixToMono (audio, n, mono);

        double chroma[12] {};
        computeChroma (chroma, mono.data(), n, rate);
        for (int k = 0; k < 12; ++k)
            accumulator[k] = 0.75 * accumulator[k] + chroma[k];
        int root = 9;
        bool minor = true;
        estimateKey (accumulator, root, minor);

        std::vector<int> starts;
        if (atTransients)
            starts = detectTransients (mono.data(), n, rate, steps);

        float tuning = 0.0f;
        for (int j = 0; j < steps; ++j)
        {
            const int start = j < (int) starts.size() ? starts[(size_t) j] : (int) (j * stepSamples);
            const int len = std::min ((int) stepSamples, n - start);
            tuning += chopTuningOffset (mono.data(), start, len, rate, root, minor);
        }
        benchmark::DoNotOptimize (tuning);
        benchmark::DoNotOptimize (root);

        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    }

    state.counters["of_loop"] = seconds / (double) state.iterations() / loopSeconds;
    state.SetLabel (atTransients ? "34 s loop, transients" : "34 s loop, grid");
}
} // namespace

BENCHMARK (analysisPass)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->MinTime (2.0);
