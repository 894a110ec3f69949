// The source overview: peak columns and chop markers of the audio that plays, and the
// span rule the ring, pads and detail views share for each chop.
#include "Content.h"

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

void Content::refreshWaveform()
{
    peaks.clear();
    chopMarkers.clear();
    const auto model = processor.modelCopy();
    chopCount = model.numSteps;

    if (model.live)
    {
        // The playing loop is read in place while the audio thread keeps out of it.
        processor.readCapturedLoop ([this] (const juce::AudioBuffer<float>& audio, const ChopView& chops)
                                    { computeOverview (audio, chops.length, chops, chopCount, peaks, chopMarkers); });
        return;
    }

    processor.readModel (
        [this] (const pl::Model&)
        {
            if (const auto& audio = processor.file.fileBuffer)
                computeOverview (*audio, audio->getNumSamples(), processor.file.fileChops, chopCount, peaks,
                                 chopMarkers);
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
