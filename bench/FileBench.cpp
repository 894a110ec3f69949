// Loading a 60 s stereo 48 kHz WAV file against the plain read of the same file through
// JUCE's reader. Every iteration times a plain read next to the measured work, so that
// both see the same machine; the counter "of_read" is the median of the work over the
// median of those reads. Run with --benchmark_repetitions=N for medians across runs.
//
//   fileLoad       the whole load (read, chops, key, tuning) on the grid and at transients
//   fileStages     the parts of the load one by one, in milliseconds (medians)
#include "analysis/Analysis.h"
#include "analysis/PitchAnalysis.h"
#include "files/FileChops.h"
#include "files/FileSource.h"
#include "processor/PlimoProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
bool fileWritten = false;

const juce::File& benchFile()
{
    static const juce::File file = []
    {
        const auto folder =
            juce::File::getSpecialLocation (juce::File::tempDirectory)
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
            const float tone =
                (float) (0.2 * std::sin (6.283185307 * 196.0 * t) + 0.15 * std::sin (6.283185307 * 246.94 * t));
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

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point t0)
{
    return std::chrono::duration<double> (Clock::now() - t0).count();
}

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 != 0 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// The plain read: JUCE's reader into a buffer, nothing else.
double plainReadSeconds()
{
    const auto t0 = Clock::now();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (benchFile()));
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    benchmark::DoNotOptimize (buffer.getReadPointer (0));
    return secondsSince (t0);
}

void fileLoad (benchmark::State& state)
{
    const int division = (int) state.range (0);
    benchFile();
    plainReadSeconds(); // the file in the page cache
    std::vector<double> reads, loads;

    for (auto _ : state)
    {
        // A fresh processor each time: loads keep the previous audio alive through the
        // snapshot history.
        auto p = std::make_unique<PlimoProcessor>();
        p->applyEdit (
            [division] (pl::Model& m)
            {
                m.division = division;
                m.numSteps = 16;
            },
            false);

        reads.push_back (plainReadSeconds());
        const auto t0 = Clock::now();
        const bool ok = p->loadFile (benchFile());
        loads.push_back (secondsSince (t0));
        state.SetIterationTime (loads.back());
        if (! ok)
            state.SkipWithError ("the file did not load");
    }

    state.counters["read_ms"] = 1000.0 * median (reads);
    state.counters["of_read"] = median (loads) / median (reads);
    state.SetLabel (division == pl::transientDivision ? "60 s, transients" : "60 s, 1/16 grid");
}

// Where the time of a load goes. "cut" is cutFileIntoChops as a whole (mono mix, layout,
// key and the tuning of 16 chops); "mono", "chroma", "onsets" and "tuning" (the pitch of
// the 16 chops it cut) are its parts on their own.
void fileStages (benchmark::State& state)
{
    benchFile();
    plainReadSeconds();
    pl::Model model;
    model.numSteps = 16;
    model.division = pl::transientDivision;
    std::vector<double> reads, fileReads, monos, chromas, onsets, cuts, tunings;

    for (auto _ : state)
    {
        reads.push_back (plainReadSeconds());

        auto t0 = Clock::now();
        const auto audio = FileSource::readAudio (benchFile());
        fileReads.push_back (secondsSince (t0));
        if (audio.buffer == nullptr)
        {
            state.SkipWithError ("the file did not load");
            break;
        }
        const int n = audio.buffer->getNumSamples();

        std::vector<float> mono;
        t0 = Clock::now();
        mixToMono (*audio.buffer, n, mono);
        monos.push_back (secondsSince (t0));

        double chroma[12] {};
        t0 = Clock::now();
        computeChroma (chroma, mono.data(), n, rate);
        chromas.push_back (secondsSince (t0));
        benchmark::DoNotOptimize (chroma);

        t0 = Clock::now();
        benchmark::DoNotOptimize (detectTransients (mono.data(), n, rate, 16));
        onsets.push_back (secondsSince (t0));

        t0 = Clock::now();
        const auto cut = cutFileIntoChops (*audio.buffer, rate, 0.0, 120.0f, model);
        cuts.push_back (secondsSince (t0));

        float tuning = 0.0f;
        t0 = Clock::now();
        for (int j = 0; j < pl::maxSteps; ++j)
        {
            const int start = cut.view.starts[j];
            tuning +=
                chopTuningOffset (mono.data(), start, juce::jmin (cut.view.lengths[j], n - start), rate, 0, false);
        }
        tunings.push_back (secondsSince (t0));
        benchmark::DoNotOptimize (tuning);
    }

    const auto ms = [] (const std::vector<double>& v) { return 1000.0 * median (v); };
    state.counters["plain_read"] = ms (reads);
    state.counters["readAudio"] = ms (fileReads);
    state.counters["mono"] = ms (monos);
    state.counters["chroma"] = ms (chromas);
    state.counters["onsets"] = ms (onsets);
    state.counters["tuning"] = ms (tunings);
    state.counters["cut"] = ms (cuts);
    state.SetLabel ("60 s, transients; ms");
}
} // namespace

BENCHMARK (fileLoad)
    ->Arg (1)
    ->Arg (pl::transientDivision)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime (2.0);
BENCHMARK (fileStages)->Unit (benchmark::kMillisecond)->Iterations (15);
