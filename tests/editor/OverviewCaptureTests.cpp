// An open editor never changes what live capture records: with the panel refreshing its
// source overview as fast as it can all through a render, the render is bit for bit the one
// with no editor, with the same loops captured and played; and the overview still shows the
// playing loop's own peaks and chop markers.
#include "Content.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double rate = 48000.0;
constexpr double bpm = 120.0;
constexpr double samplesPerBeat = rate * 60.0 / bpm;
constexpr int stepSamples = 6000; // a sixteenth at 120 BPM
constexpr int blockSize = 512;

struct PlayHead : juce::AudioPlayHead
{
    std::atomic<double> ppq { 0.0 };
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setPpqPosition (ppq.load());
        return info;
    }
};

// A note per step, each loop's notes different from the loop before.
float input (int64_t i)
{
    const int64_t step = i / stepSamples;
    const double f = 180.0 * std::pow (2.0, (double) ((step * 5) % 12) / 12.0);
    const double t = (double) (i % stepSamples) / rate;
    return (float) (0.5 * std::exp (-t / 0.05) * std::sin (2.0 * juce::MathConstants<double>::pi * f * t));
}

struct Render
{
    std::vector<float> left, right;
    std::vector<int> playing; // the source loop's generation after each block
    int captured = 0;         // loops completed
    int refreshes = 0;        // overview refreshes made meanwhile
    // The overview at the end, and the one of the playing loop computed from the capture itself.
    std::vector<float> peaks, markers, loopPeaks, loopMarkers;
};

// Four steps of a sixteenth, live, on a host playing from the song start; in real time each
// block starts when the wall clock reaches it, otherwise the next follows at once. With a
// panel, the message thread refreshes its overview without a pause until the render ends.
Render render (bool withPanel, bool realTime, int loops)
{
    PlayHead head;
    PlimoProcessor p;
    p.setPlayHead (&head);
    p.prepareToPlay (rate, blockSize);
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.mode = PlayMode::sequencer;
            m.live = true;
            m.freeze = false;
            m.numSteps = 4;
            m.division = 1;
            m.banks[(size_t) m.currentBank] = pl::makeDefaultBank();
        },
        false);
    std::unique_ptr<plui::Content> panel;
    if (withPanel)
        panel = std::make_unique<plui::Content> (p);

    Render r;
    std::atomic<bool> done { false };
    std::thread audio (
        [&]
        {
            const int64_t total = (int64_t) loops * 4 * stepSamples + blockSize;
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            const auto start = Clock::now();
            for (int64_t position = 0; position < total; position += blockSize)
            {
                if (realTime)
                    std::this_thread::sleep_until (start
                                                   + std::chrono::duration_cast<Clock::duration> (
                                                       std::chrono::duration<double> (position / rate)));
                head.ppq = (double) position / samplesPerBeat;
                for (int i = 0; i < blockSize; ++i)
                {
                    buffer.setSample (0, i, input (position + i));
                    buffer.setSample (1, i, -0.5f * input (position + i));
                }
                p.processBlock (buffer, midi);
                midi.clear();
                r.left.insert (r.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
                r.right.insert (r.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
                r.playing.push_back (p.capture.source.generation);
            }
            done.store (true);
        });
    while (panel != nullptr && ! done.load())
    {
        panel->refreshOverview();
        ++r.refreshes;
    }
    audio.join();
    p.setPlayHead (nullptr);
    r.captured = p.capture.captureGeneration;

    if (panel != nullptr)
    {
        panel->refreshOverview();
        r.peaks = panel->peaks;
        r.markers = panel->chopMarkers;
        const auto& source = p.capture.source;
        if (source.bufferIndex >= 0)
            plui::Content::computeOverview (p.capture.captureBuffers[source.bufferIndex], p.capture.liveChops.length,
                                            p.capture.liveChops, p.model().numSteps, r.loopPeaks, r.loopMarkers);
    }
    return r;
}

void expectSameRender (const Render& withPanel, const Render& without)
{
    EXPECT_GT (withPanel.refreshes, 100);
    EXPECT_EQ (withPanel.captured, without.captured) << "loops completed";
    EXPECT_EQ (withPanel.playing, without.playing) << "the loop each block played";
    ASSERT_EQ (withPanel.left.size(), without.left.size());
    size_t firstDifference = withPanel.left.size();
    for (size_t i = 0; i < withPanel.left.size() && firstDifference == withPanel.left.size(); ++i)
        if (withPanel.left[i] != without.left[i] || withPanel.right[i] != without.right[i])
            firstDifference = i;
    EXPECT_EQ (firstDifference, withPanel.left.size()) << "the renders part at this sample";

    ASSERT_EQ (withPanel.peaks.size(), 700u);
    EXPECT_EQ (withPanel.peaks, withPanel.loopPeaks);
    EXPECT_EQ (withPanel.markers, withPanel.loopMarkers);
    EXPECT_EQ (withPanel.markers.size(), 4u);
}
} // namespace

TEST (OverviewCapture, ARefreshingPanelLeavesAFastBounceAsItIs)
{
    const Render without = render (false, false, 24);
    EXPECT_GE (without.captured, 23);
    expectSameRender (render (true, false, 24), without);
}

TEST (OverviewCapture, ARefreshingPanelLeavesARenderInRealTimeAsItIs)
{
    const Render without = render (false, true, 6); // 3 s
    EXPECT_GE (without.captured, 5);
    expectSameRender (render (true, true, 6), without);
}
