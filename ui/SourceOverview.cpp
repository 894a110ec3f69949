// The source overview: peak columns and chop markers of the audio that plays, and the
// span rule the ring, pads and detail views share for each chop.
#include "Content.h"

#include <algorithm>

namespace plui
{
void Content::computeOverview (const juce::AudioBuffer<float>& audio, int total, const ChopView& chops, int count,
                               std::vector<float>& outPeaks, std::vector<float>& outMarkers)
{
    outPeaks.clear();
    outMarkers.clear();
    total = juce::jmin (total, audio.getNumSamples());
    if (total <= 0 || audio.getNumChannels() < 1)
        return;

    const int n = juce::jlimit (0, pl::maxSteps, count);
    int lo = total, hi = 0;
    for (int c = 0; c < n; ++c)
    {
        lo = juce::jmin (lo, (int) chops.starts[c]);
        hi = juce::jmax (hi, (int) chops.starts[c] + (int) chops.lengths[c]);
    }

    const int start = juce::jlimit (0, total - 1, lo);
    const int end = hi < start + 1 ? start + 1 : juce::jmin (hi, total);
    const int span = end - start;
    if (span < 700)
        return;

    // Every other sample of each column is enough for its peak.
    const float* left = audio.getReadPointer (0);
    const float* right = audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0);
    const double k = span / 700.0;
    outPeaks.resize (700);
    for (int i = 0; i < 700; ++i)
    {
        const int a = start + (int) (i * k);
        const int b = juce::jmin (start + (int) ((i + 1) * k), total);
        float peak = 0.0f;
        for (int s = a; s < b; s += 2)
            peak = juce::jmax (peak, std::abs (left[s]), std::abs (right[s]));
        outPeaks[(size_t) i] = peak;
    }

    for (int c = 0; c < n; ++c)
        outMarkers.push_back ((float) (chops.starts[c] - start) / (float) span);
}

bool Content::OverviewSource::operator== (const OverviewSource& o) const
{
    const bool sameFile =
        ! file.owner_before (o.file) && ! o.file.owner_before (file) && file.expired() == o.file.expired();
    if (live != o.live || generation != o.generation || ! sameFile || total != o.total || count != o.count)
        return false;
    for (int c = 0; c < juce::jlimit (0, pl::maxSteps, count); ++c)
        if (starts[c] != o.starts[c] || lengths[c] != o.lengths[c])
            return false;
    return true;
}

void Content::refreshWaveform()
{
    const auto model = processor.modelCopy();

    // What the overview would be computed from: unchanged, it is left as it is.
    OverviewSource source;
    source.live = model.live;
    source.count = model.numSteps;
    const auto takeChops = [&source] (const ChopView& chops, int total)
    {
        source.total = total;
        std::copy (std::begin (chops.starts), std::end (chops.starts), std::begin (source.starts));
        std::copy (std::begin (chops.lengths), std::end (chops.lengths), std::begin (source.lengths));
    };

    if (model.live)
    {
        // The playing loop as the analysis copied it: reading it here never touches the
        // capture, so the editor cannot change what is captured.
        ChopView chops;
        int generation = -1;
        if (processor.capture.readSourceChops (chops, generation))
        {
            source.generation = generation;
            takeChops (chops, chops.length);
        }
        if (source == overviewSource)
            return;

        peaks.clear();
        chopMarkers.clear();
        chopCount = model.numSteps;
        overviewSource = {};
        if (source.generation < 0)
        {
            overviewSource = source;
            return;
        }
        if (const auto audio = processor.capture.copyOf (generation))
        {
            computeOverview (*audio, chops.length, chops, chopCount, peaks, chopMarkers);
            overviewSource = source;
        }
        return;
    }

    processor.readModel (
        [&] (const pl::Model&)
        {
            const auto& audio = processor.file.fileBuffer;
            source.file = audio;
            if (audio != nullptr)
                takeChops (processor.file.fileChops, audio->getNumSamples());
            if (source == overviewSource)
                return 0;

            peaks.clear();
            chopMarkers.clear();
            chopCount = model.numSteps;
            if (audio != nullptr)
                computeOverview (*audio, audio->getNumSamples(), processor.file.fileChops, chopCount, peaks,
                                 chopMarkers);
            overviewSource = source;
            return 0;
        });
}

float Content::chopStart (int chop) const
{
    const int m = (int) chopMarkers.size();
    if (chop >= 0 && chop < m)
        return chopMarkers[(size_t) chop];
    return (float) chop / (float) juce::jmax (chopCount, 1);
}

float Content::chopEnd (int chop) const
{
    const int m = (int) chopMarkers.size();
    const float s = chopStart (chop);
    if (chop + 1 >= 0 && chop + 1 < m && chopMarkers[(size_t) chop + 1] > s)
        return chopMarkers[(size_t) chop + 1];
    return juce::jmin (s + 1.0f / (float) juce::jmax (chopCount, 1), 1.0f);
}
} // namespace plui
