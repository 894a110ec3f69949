// The 33 ms refresh: which of the engine's values to take, and which areas a new one changes.
//
// The schedule says when an area may change: the needle, the playing step, the pads' glow
// and the overview's sounding chop at every tick; the tempo and key readouts every sixth;
// everything else (a fresh overview, the capture hints, the detail panel's key and tuning) on a
// full refresh: a publication, a newly captured loop, or every fifteenth tick. Every paint
// draws the values the last tick took, so a tick repaints exactly the areas whose pixels its
// new values change, each no larger than that change: nothing at all while nothing moves.
#include "Content.h"

namespace plui
{
namespace
{
// Where the values of the readouts, the detail panel and the hints show (design units).
const juce::Rectangle<int> tempoArea { 927, 24, 142, 42 }, keyArea { 1075, 24, 116, 42 },
    detailKeyArea { 1169, 609, 232, 36 }, tuningHintArea { 1168, 646, 234, 18 }, ringHintArea { 608, 486, 224, 18 },
    padsHintArea { 326, 660, 788, 20 };
// Where the overview's peaks show: the ring's bars, the detail panel's chop, the overview
// well (its marker labels are taken in whole).
const juce::Rectangle<int> ringBarsArea { 438, 114, 564, 564 }, detailBarsArea { 1181, 139, 208, 56 },
    overviewArea { 43, 745, 612, 114 };

juce::String tempoText (const LiveValues& v)
{
    return juce::String (v.bpm, 2) + (v.playing ? "+" : "-");
}

// The detected key, where the model shows it (automatic key on); otherwise the model's own.
bool sameKey (const pl::Model& model, PublishedValues::DetectedKey a, PublishedValues::DetectedKey b)
{
    return ! model.autoKey || (a.root == b.root && a.minor == b.minor);
}

// How a pad's glow draws: the selected pad's outline is red whatever the meter says.
float padGlow (const pl::Model& model, const LiveValues& v, int pad)
{
    return pad == model.selectedPad ? (v.meters[pad] > 0.0f ? 1.0f : 0.0f) : v.meters[pad];
}
} // namespace

void Content::tick()
{
    ++tickCount;
    const int generation = processor.snapshotGeneration.load();
    const bool captured = processor.loopCaptured.load();

    auto repaintRegion = [this] (juce::Rectangle<int> area)
    {
        if (repaintArea)
            repaintArea (area);
        else
            repaint (area);
    };

    // A parameter knob moved by the host (automation) follows at the next tick.
    for (size_t i = 0; i < parameterWatches.size() && i < knobs.size(); ++i)
        if (parameterWatches[i]->takeChange())
            knobs[i]->repaint();

    const bool publication = generation != lastGeneration;
    const bool full = publication || captured != lastCaptured || tickCount % 15 == 0;
    const bool readouts = full || tickCount % 6 == 0;

    const LiveValues before = published;
    published.takeFrequent (processor);
    if (readouts)
        published.takeReadouts (processor);
    if (full)
        published.takeRest (processor);
    const bool firstTick = ! publishedFromTick;
    publishedFromTick = true;
    const auto& now = published;

    bool overviewChanged = false;
    if (full)
    {
        lastGeneration = generation;
        lastCaptured = captured;
        const auto oldPeaks = peaks, oldMarkers = chopMarkers;
        const int oldCount = chopCount;
        refreshWaveform();
        overviewChanged = peaks != oldPeaks || chopMarkers != oldMarkers || chopCount != oldCount;
    }

    // A new snapshot may have changed anything the model shows.
    if (publication || firstTick)
    {
        repaintAll();
        return;
    }

    const auto model = processor.modelCopy();
    const bool pads = model.mode == PlayMode::pads;
    const int n = juce::jmin ((int) model.numSteps, pl::maxSteps);
    std::vector<juce::Rectangle<int>> areas;
    const auto add = [&areas] (juce::Rectangle<int> area)
    {
        if (! area.isEmpty())
            areas.push_back (area);
    };

    if (! pads)
    {
        // The needle leaves one place and shows at another; the playing step's segment and LED.
        const bool wasShown = before.step >= 0, isShown = now.step >= 0;
        if (wasShown != isShown || (isShown && before.phase != now.phase))
        {
            if (wasShown)
                add (needleArea (before.phase));
            if (isShown)
                add (needleArea (now.phase));
        }
        if (before.step != now.step)
        {
            add (segmentArea (before.step, n));
            add (segmentArea (now.step, n));
        }
    }
    else
    {
        for (int i = 0; i < pl::maxSteps; ++i)
            if (padGlow (model, before, i) != padGlow (model, now, i))
                add (padArea (i).expanded (2.0f).getSmallestIntegerContainer());
    }

    // The overview lights another chop.
    const int wasSounding = soundingChop (model, before), isSounding = soundingChop (model, now);
    if (wasSounding != isSounding && ! overviewChanged)
    {
        add (overviewChopArea (wasSounding));
        add (overviewChopArea (isSounding));
    }

    if (tempoText (before) != tempoText (now))
        add (tempoArea);
    if (! sameKey (model, before.headerKey, now.headerKey))
        add (keyArea);

    if (full)
    {
        if (! sameKey (model, before.detailKey, now.detailKey))
            add (detailKeyArea);
        const int shownChop =
            juce::jlimit (0, pl::maxSteps - 1, pads ? (int) model.selectedPad : (int) selectedRecord (model).chop);
        if (before.tuning[shownChop] != now.tuning[shownChop])
            add (tuningHintArea);
        if (before.captured != now.captured && model.live)
            add (pads ? padsHintArea : ringHintArea);
        if (overviewChanged)
        {
            add (overviewArea);
            add (detailBarsArea);
            if (! pads)
                add (ringBarsArea);
            else
                for (int i = 0; i < n; ++i)
                    add (padArea (i)
                             .reduced (12.0f, 0.0f)
                             .withTrimmedTop (46.0f)
                             .withHeight (42.0f)
                             .expanded (1.0f)
                             .getSmallestIntegerContainer());
        }
    }

    if (areas.empty())
        return;
    takeInWhole (areas, pads ? -1 : n);
    mergeOverlapping (areas);
    takeInWhole (areas, pads ? -1 : n);

    // JUCE's software renderer draws a path cut by the right edge of the clip's bounds with
    // a trace (a 256th of a level) of its parts beyond it in that last column. A window
    // paints all the areas asked for at once, within their bounds: with a column at the
    // panel's right edge beside them, as a paint of everything has, they give exactly the
    // pixels such a paint gives (and the painters' ClipToRows keep that column).
    auto rows = areas.front();
    for (const auto& area : areas)
        rows = rows.getUnion (area);
    areas.push_back ({ designWidth - 1, rows.getY(), 1, rows.getHeight() });
    for (const auto& area : areas)
        repaintRegion (area);
}

void Content::mergeOverlapping (std::vector<juce::Rectangle<int>>& areas)
{
    // Two areas that overlap (the needle's old and new places) become one when that paints
    // little more than the two do.
    const auto size = [] (juce::Rectangle<int> r) { return (juce::int64) r.getWidth() * r.getHeight(); };
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t i = 0; i < areas.size() && ! merged; ++i)
            for (size_t j = i + 1; j < areas.size() && ! merged; ++j)
            {
                const auto both = areas[i].getUnion (areas[j]);
                if (areas[i].intersects (areas[j]) && size (both) * 4 <= (size (areas[i]) + size (areas[j])) * 5)
                {
                    areas[i] = both;
                    areas.erase (areas.begin() + (std::ptrdiff_t) j);
                    merged = true;
                }
            }
    }
}

void Content::takeInWhole (std::vector<juce::Rectangle<int>>& areas, int ringSteps) const
{
    // JUCE's software renderer draws a glyph that a repaint's edge cuts without the sliver
    // of its last pixel column that a paint of everything draws. So an area touching a live
    // text or a knob (which has texts of its own) takes all of it in.
    std::vector<juce::Rectangle<int>> wholes;
    if (ringSteps >= 0)
        ringTextAreas (ringSteps, wholes);
    overviewTextAreas (wholes);
    for (const auto& knob : knobs)
        if (knob->isVisible())
            wholes.push_back (knob->getBoundsInParent());

    for (auto& area : areas)
        for (bool grown = true; grown;)
        {
            grown = false;
            for (const auto& whole : wholes)
                if (area.intersects (whole) && ! area.contains (whole))
                {
                    area = area.getUnion (whole);
                    grown = true;
                }
        }
}
} // namespace plui
