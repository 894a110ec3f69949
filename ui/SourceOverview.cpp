// The source overview: peak columns and chop markers of the audio that plays, the span
// rule the ring, pads and detail views share for each chop, and the overview as the bottom
// panel shows it, with the areas its repaints take.
#include "Content.h"
#include "Paint.h"

#include <algorithm>

namespace plui
{
namespace
{
const juce::Colour markerLabel { 0xffa5444d };

// The overview's bars: one every two units over 602, each of the chop whose marker it
// last passed (the first chop's before any marker).
constexpr int lastBar = 600;
int chopOfBar (const std::vector<float>& chopMarkers, int bar)
{
    const float position = (float) bar / 602.0f;
    int chop = 0;
    for (size_t j = 0; j < chopMarkers.size(); ++j)
        if (position >= chopMarkers[j])
            chop = (int) j;
    return chop;
}
} // namespace

void Content::computeOverview (const juce::AudioBuffer<float>& audio, int total, const ChopView& chops, int count,
                               std::vector<float>& outPeaks, std::vector<float>& outMarkers)
{
    outPeaks.clear();
    outMarkers.clear();
    total = juce::jmin (total, audio.getNumSamples());
    if (total <= 0 || audio.getNumChannels() < 1)
        return;

    const int chopsShown = juce::jlimit (0, pl::maxSteps, count);
    int lo = total, hi = 0;
    for (int c = 0; c < chopsShown; ++c)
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
    const double columnLength = span / 700.0;
    outPeaks.resize (700);
    for (int i = 0; i < 700; ++i)
    {
        const int from = start + (int) (i * columnLength);
        const int to = juce::jmin (start + (int) ((i + 1) * columnLength), total);
        float peak = 0.0f;
        for (int s = from; s < to; s += 2)
            peak = juce::jmax (peak, std::abs (left[s]), std::abs (right[s]));
        outPeaks[(size_t) i] = peak;
    }

    for (int c = 0; c < chopsShown; ++c)
        outMarkers.push_back ((float) (chops.starts[c] - start) / (float) span);
}

bool Content::OverviewSource::operator== (const OverviewSource& other) const
{
    const bool sameFile =
        ! file.owner_before (other.file) && ! other.file.owner_before (file) && file.expired() == other.file.expired();
    if (live != other.live || generation != other.generation || ! sameFile || total != other.total
        || count != other.count)
        return false;
    for (int c = 0; c < juce::jlimit (0, pl::maxSteps, count); ++c)
        if (starts[c] != other.starts[c] || lengths[c] != other.lengths[c])
            return false;
    return true;
}

void Content::refreshOverview()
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
    const int markerCount = (int) chopMarkers.size();
    if (chop >= 0 && chop < markerCount)
        return chopMarkers[(size_t) chop];
    return (float) chop / (float) juce::jmax (chopCount, 1);
}

float Content::chopEnd (int chop) const
{
    const int markerCount = (int) chopMarkers.size();
    const float start = chopStart (chop);
    if (chop + 1 >= 0 && chop + 1 < markerCount && chopMarkers[(size_t) chop + 1] > start)
        return chopMarkers[(size_t) chop + 1];
    return juce::jmin (start + 1.0f / (float) juce::jmax (chopCount, 1), 1.0f);
}

// One bar every two units over 602 units, and the chop markers; a hint without audio.
void Content::paintOverview (juce::Graphics& g, const pl::Model& model, juce::Rectangle<float> well) const
{
    if (peaks.empty())
    {
        drawText (g,
                  model.live ? utf8 ("Esperando audio: dale PLAY en tu DAW")
                             : utf8 ("Arrastra un audio aqu\xc3\xad (WAV, AIFF, MP3...)"),
                  well, 11.0f, 1, textDimRed, juce::Justification::centred, 0.0f);
        return;
    }

    // The whole chopped span, each bar coloured by the chop whose marker it last passed.
    const int sounding = soundingChop (model, published);
    const int count = (int) peaks.size();
    const float top = std::max (0.0001f, *std::max_element (peaks.begin(), peaks.end()));
    for (int i = 0; i <= lastBar; i += 2)
    {
        const float position = (float) i / 602.0f;
        const float peak = peaks[(size_t) juce::jlimit (0, count - 1, (int) ((float) count * position))];
        const int chop = chopOfBar (chopMarkers, i);
        const float height = std::max (1.0f, 96.0f * peak / top);
        g.setColour (chop == sounding ? accentCoral : textDimRed);
        g.fillRect (juce::Rectangle<float> (48.0f + (float) i, 802.0f - height / 2.0f, 1.6f, height));
    }

    for (size_t j = 0; j < chopMarkers.size(); ++j)
    {
        const float x = 48.0f + 602.0f * chopMarkers[j];
        g.setColour (accentCoral.withAlpha (0.25f));
        g.fillRect (juce::Rectangle<float> ((float) (int) x, 748.0f, 1.0f, 108.0f));
        drawText (g, juce::String ((int) j + 1), { x + 3.0f, 749.0f, 20.0f, 10.0f }, 8.0f, 0, markerLabel,
                  juce::Justification::centredLeft, 0.0f);
    }
}

int Content::soundingChop (const pl::Model& model, const ScreenValues& values)
{
    if (model.mode == PlayMode::pads)
        return values.lastPad;
    if (values.playingStep < 0 || values.playingStep >= pl::maxSteps)
        return -1;
    return model.playingBank()[(size_t) values.playingStep].chop;
}

juce::Rectangle<int> Content::overviewChopArea (int chop) const
{
    if (peaks.empty())
        return {};
    int first = -1, last = -1;
    for (int i = 0; i <= lastBar; i += 2)
        if (chopOfBar (chopMarkers, i) == chop)
        {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return {};
    // Bars 1.6 wide, at most 96 tall about y = 802 (the last ends short of the knob beside).
    return { 47 + first, 753, last - first + 3, 98 };
}

void Content::overviewTextAreas (std::vector<juce::Rectangle<int>>& areas) const
{
    if (peaks.empty())
        return;
    for (const float marker : chopMarkers)
        areas.push_back (juce::Rectangle<float> (48.0f + 602.0f * marker + 3.0f, 749.0f, 20.0f, 10.0f)
                             .expanded (3.0f)
                             .getSmallestIntegerContainer());
}
} // namespace plui
