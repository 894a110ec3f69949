// Stopping the long analysis routines: each stops once its stop request answers true,
// and a processor destroyed in the middle of a long pass of its analysis thread goes at
// once instead of waiting for the pass to end.
#include "TestHelpers.h"
#include "analysis/Analysis.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace
{
constexpr double twoPi = 6.283185307179586;
using Clock = std::chrono::steady_clock;

// Under a sanitizer every unit of work, and the copy of the loop before them, is several
// times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int slowdown = 15;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int slowdown = 15;
#else
constexpr int slowdown = 1;
#endif
#else
constexpr int slowdown = 1;
#endif

// A stop request that answers true from its (after + 1)th question on, counting them.
struct CountingStop
{
    explicit CountingStop (int answerTrueAfter) : after (answerTrueAfter) {}

    StopRequest request()
    {
        return [this] { return ++asked > after; };
    }

    int after;
    int asked = 0;
};

// A chord struck every quarter second: tones for the key and the tuning, onsets for the
// transients.
std::vector<float> struckChord (double rate, int n)
{
    std::vector<float> v ((size_t) n);
    const int hit = (int) (rate * 0.25);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double tone = 0.2 * std::sin (twoPi * 220.0 * t) + 0.15 * std::sin (twoPi * 277.18 * t);
        v[(size_t) i] = (float) (tone * (0.5 + std::exp (-12.0 * (i % hit) / rate)));
    }
    return v;
}
} // namespace

TEST (AnalysisStop, RoutinesStopAtTheRequestAndAskBetweenUnits)
{
    const double rate = 48000.0;
    const int n = 10 * 4096 + 100; // ten chroma frames, 160 onset frames, one mono chunk
    const auto x = struckChord (rate, n);

    // Never stopped: each unit asks once, and the result is the one without a request.
    {
        CountingStop never (1 << 30);
        double withRequest[12] {}, without[12] {};
        computeChroma (withRequest, x.data(), n, rate, never.request());
        computeChroma (without, x.data(), n, rate);
        EXPECT_EQ (never.asked, 10);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ (withRequest[k], without[k]) << k;

        CountingStop neverAgain (1 << 30);
        EXPECT_EQ (detectTransients (x.data(), n, rate, 16, neverAgain.request()),
                   detectTransients (x.data(), n, rate, 16));
        EXPECT_GE (neverAgain.asked, (n - 1) / 256 / 4);
    }

    // Stopped after k chroma frames: exactly those k frames are in the profile.
    for (int k : { 0, 1, 4 })
    {
        CountingStop stop (k);
        double stopped[12] {}, firstFrames[12] {};
        computeChroma (stopped, x.data(), n, rate, stop.request());
        computeChroma (firstFrames, x.data(), k * 4096, rate);
        EXPECT_EQ (stop.asked, k + 1) << k;
        for (int c = 0; c < 12; ++c)
            EXPECT_EQ (stopped[c], firstFrames[c]) << k << " class " << c;
    }

    // Stopped onset detection finds nothing and asks no more once told.
    for (int k : { 0, 3, 30 })
    {
        CountingStop stop (k);
        EXPECT_TRUE (detectTransients (x.data(), n, rate, 16, stop.request()).empty()) << k;
        EXPECT_EQ (stop.asked, k + 1) << k;
    }

    // The mono mix asks once per chunk of 65536 samples; a stopped one is left short or
    // unfinished, a whole one is the plain mix.
    juce::AudioBuffer<float> stereo (2, 3 * 65536 + 7);
    for (int i = 0; i < stereo.getNumSamples(); ++i)
    {
        stereo.setSample (0, i, (float) (i % 101) * 0.01f);
        stereo.setSample (1, i, (float) (i % 37) * -0.02f);
    }
    CountingStop whole (1 << 30);
    std::vector<float> mono;
    mixToMono (stereo, stereo.getNumSamples(), mono, whole.request());
    EXPECT_EQ (whole.asked, 4);
    ASSERT_EQ (mono.size(), (size_t) stereo.getNumSamples());
    for (int i = 0; i < stereo.getNumSamples(); i += 997)
        EXPECT_EQ (mono[(size_t) i], (stereo.getSample (0, i) + stereo.getSample (1, i)) * 0.5f) << i;

    CountingStop early (1);
    std::vector<float> part;
    mixToMono (stereo, stereo.getNumSamples(), part, early.request());
    EXPECT_EQ (early.asked, 2);
    EXPECT_LT (part.size(), (size_t) stereo.getNumSamples());
}

TEST (AnalysisStop, DestroyingTheProcessorDuringALongPassIsQuick)
{
    // The longest loop the capture holds at 768 kHz, cut at transients into 16 chops: a
    // pass of about a third of a second of CPU in a Release build (copying the loop out
    // and the key take the longest). The processor goes a few milliseconds into each
    // stage; the pass then publishes nothing, which a pass that ran on would.
    //
    // What going costs is counted in CPU time of the process (the analysis thread
    // finishing its unit of work, the kernel giving back the buffers), which a busy
    // machine does not stretch the way it stretches the wall clock. It still adds a
    // little (the clock of a thread running on another core is brought up to date only
    // at the scheduler's next tick; the first transform of a process sets up FFTW), so
    // a stage whose first meeting costs more is met again, up to three times, and the
    // cheapest counts. A pass that did not stop would cost too much every time.
    //
    // Under a sanitizer, where every unit of work is many times slower, a quarter of the
    // rate makes a pass as long, and spares it the shadow memory of a gigabyte of buffers
    // per attempt, which takes minutes on a busy machine.
    const double rate = slowdown > 1 ? 192000.0 : 768000.0;
    const int n = (int) (rate * pl::captureSeconds);
    const auto second = struckChord (rate, (int) rate);
    using Stage = AnalysisWorker::Stage;
    const std::pair<Stage, const char*> stages[] = { { Stage::reading, "reading" },
                                                     { Stage::key, "key" },
                                                     { Stage::transients, "transients" },
                                                     { Stage::tuning, "tuning" } };

    for (const auto& [stage, name] : stages)
    {
        // On a busy machine this thread may look too late, when the pass has left the
        // stage or ended: that attempt proves nothing and another one is made.
        const double stopBound = 25.0 * slowdown, totalBound = 1000.0 * slowdown;
        int interrupted = 0;
        double stopMs = 1.0e9, totalMs = 1.0e9;
        for (int attempt = 0; attempt < 12 && interrupted < 3 && ! (stopMs < stopBound && totalMs < totalBound);
             ++attempt)
        {
            auto p = std::make_unique<PlimoProcessor>();
            p->prepareToPlay (rate, 512);
            ASSERT_EQ (p->capture.captureBuffers[1].getNumSamples(), n + pl::guardSamples);
            for (int ch = 0; ch < 2; ++ch)
            {
                float* to = p->capture.captureBuffers[1].getWritePointer (ch);
                for (int i = 0; i < n; i += (int) second.size())
                    std::copy_n (second.begin(), std::min ((int) second.size(), n - i), to + i);
            }

            // Handed over the way the audio thread does: the description, its generation
            // last, then the wake-up.
            auto& d = p->capture.capturedLoop;
            const int generation = d.generation.load() + 1;
            d.bufferIndex.store (1);
            d.length.store (n);
            d.stepSamples.store (n / 16.0);
            d.numSteps.store (16);
            d.division.store (pl::transientDivision);
            d.generation.store (generation);
            p->capture.completion.post();

            const auto published = [&] { return p->analysisResults.analysedGeneration.load() == generation; };
            const auto end = Clock::now() + std::chrono::seconds (60 * slowdown);
            while (p->analysis.stage.load() < stage && ! published() && Clock::now() < end)
                std::this_thread::yield();
            ASSERT_TRUE (Clock::now() < end) << "no pass began, in " << name;
            if (p->analysis.stage.load() != stage)
                continue;
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
            if (p->analysis.stage.load() != stage || published())
                continue;
            ++interrupted;

            // The destructor first waits for the thread (as here), then gives back the
            // buffers: about 1 GB at this rate, which costs the kernel a share of its
            // own that grows with the machine's memory traffic.
            const double start = testing_support::processCpuMs();
            p->analysis.stop();
            const double stopped = testing_support::processCpuMs();
            EXPECT_FALSE (published()) << "the stopped pass published its results, in " << name;
            p.reset();
            stopMs = std::min (stopMs, stopped - start);
            totalMs = std::min (totalMs, testing_support::processCpuMs() - start);
        }
        ASSERT_GT (interrupted, 0) << "the pass was never met in " << name;
        EXPECT_LT (stopMs, stopBound) << name;
        EXPECT_LT (totalMs, totalBound) << name;
        RecordProperty (std::string ("stop_cpu_ms_in_") + name, (int) std::lround (stopMs));
        RecordProperty (std::string ("destructor_cpu_ms_in_") + name, (int) std::lround (totalMs));
    }
}
