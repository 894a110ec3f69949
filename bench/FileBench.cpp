// Loading a 60 s stereo 48 kHz WAV file: the whole load (read, chops, key, tuning) on
// the grid and at transients, and the plain read through JUCE's reader. The counter
// "of_read" puts each against the plain read measured in the same run.
#include "PlimoProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;
bool fileWritten = false;

const juce::File& benchFile()
{
    static const juce::File file = []
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("plimo-bench-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
        folder.createDirectory();
        const auto f = folder.getChildFile ("bench loop.wav");

        const int n = (int) (60.0 * rate);
        juce::AudioBuffer<float> audio (2, n);
        juce::Random random (3);
        const int hit = (int) (rate * 0.25);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            const float envelope = std::exp (-12.0f * (float) (i % hit) / (float) rate);
            const float tone = (float) (0.2 * std::sin (6.283185307 * 196.0 * t) + 0.15 * std::sin (6.283185307 * 246.94 * t));
            const float noise = 0.2f * envelope * (random.nextFloat() * 2.0f - 1.0f);
            audio.setSample (0, i, tone * (0.5f + envelope) + noise);
            audio.setSample (1, i, tone * (0.5f + envelope) - noise);
        }

        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (f);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, n);
        }
        fileWritten = true;
        return f;
    }();
    return file;
}

struct Cleanup
{
    ~Cleanup()
    {
        if (fileWritten)
            benchFile().getParentDirectory().deleteRecursively();
    }
} cleanup;

double readOnce()
{
    const auto t0 = std::chrono::steady_clock::now();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (benchFile()));
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    benchmark::DoNotOptimize (buffer.getReadPointer (0));
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
}

// The plain read, best of five, measured once per run.
double plainReadSeconds()
{
    static const double seconds = []
    {
        double best = 1.0e9;
        for (int i = 0; i < 5; ++i)
            best = std::min (best, readOnce());
        return best;
    }();
    return seconds;
}

void plainRead (benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state)
        seconds += readOnce();
    state.counters["of_read"] = seconds / (double) state.iterations() / plainReadSeconds();
}

void loadAndChop (benchmark::State& state)
{
    const int division = (int) state.range (0);
    benchFile();
    plainReadSeconds();
    double seconds = 0.0;

    for (auto _ : state)
    {
        // A fresh processor each time: loads keep the previous audio alive through the
        // snapshot history.
        state.PauseTiming();
        auto p = std::make_unique<PlimoProcessor>();
        p->applyEdit ([division] (pl::Model& m) { m.division = division; m.numSteps = 16; }, false);
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = p->loadFile (benchFile());
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        if (! ok)
            state.SkipWithError ("the file did not load");

        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }

    state.counters["of_read"] = seconds / (double) state.iterations() / plainReadSeconds();
    state.SetLabel (division == 6 ? "60 s, transients" : "60 s, 1/16 grid");
}
} // namespace

BENCHMARK (plainRead)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (loadAndChop)->Arg (1)->Arg (6)->Unit (benchmark::kMillisecond)->MinTime (2.0);
