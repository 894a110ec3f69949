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

using Areas = std::vector<juce::Rectangle<int>>;

// An area that shows nothing (a chop the overview does not show, no playing step) adds none.
void add (Areas& areas, juce::Rectangle<int> area)
{
    if (! area.isEmpty())
        areas.push_back (area);
}

juce::String tempoText (const ScreenValues& values)
{
    return juce::String (values.bpm, 2) + (values.hostPlaying ? "+" : "-");
}

// The detected key, where the model shows it (automatic key on); otherwise the model's own.
bool sameKey (const pl::Model& model, PublishedValues::DetectedKey a, PublishedValues::DetectedKey b)
{
    return ! model.autoKey || (a.root == b.root && a.minor == b.minor);
}

// How a pad's glow draws: the selected pad's outline is red whatever the meter says.
float padGlow (const pl::Model& model, const ScreenValues& values, int pad)
{
    return pad == model.selectedPad ? (values.meters[pad] > 0.0f ? 1.0f : 0.0f) : values.meters[pad];
}

// The needle leaves one place and shows at another; the playing step's segment and LED.
void addRingAreas (Areas& areas, const ScreenValues& before, const ScreenValues& now, int numSteps)
{
    const bool wasShown = before.playingStep >= 0, isShown = now.playingStep >= 0;
    if (wasShown != isShown || (isShown && before.phase != now.phase))
    {
        if (wasShown)
            add (areas, Content::needleArea (before.phase));
        if (isShown)
            add (areas, Content::needleArea (now.phase));
    }
    if (before.playingStep != now.playingStep)
    {
        add (areas, Content::segmentArea (before.playingStep, numSteps));
        add (areas, Content::segmentArea (now.playingStep, numSteps));
    }
}

// The pads whose glow changed.
void addPadAreas (Areas& areas, const pl::Model& model, const ScreenValues& before, const ScreenValues& now)
{
    for (int i = 0; i < pl::maxSteps; ++i)
        if (padGlow (model, before, i) != padGlow (model, now, i))
            add (areas, padArea (i).expanded (2.0f).getSmallestIntegerContainer());
}

// The header's tempo and key readouts.
void addReadoutAreas (Areas& areas, const pl::Model& model, const ScreenValues& before, const ScreenValues& now)
{
    if (tempoText (before) != tempoText (now))
        add (areas, tempoArea);
    if (! sameKey (model, before.headerKey, now.headerKey))
        add (areas, keyArea);
}

// What a full refresh may change besides the readouts: the detail panel's key and tuning
// hint, the capture hints and, with a new overview, everything that shows its peaks.
void addRefreshAreas (Areas& areas, const pl::Model& model, const ScreenValues& before, const ScreenValues& now,
                      bool overviewChanged)
{
    const bool padsMode = model.mode == PlayMode::pads;
    if (! sameKey (model, before.detailKey, now.detailKey))
        add (areas, detailKeyArea);
    const int shownChop = juce::jlimit (
        0, pl::maxSteps - 1, padsMode ? (int) model.selectedPad : (int) Content::selectedRecord (model).chop);
    if (before.tuning[shownChop] != now.tuning[shownChop])
        add (areas, tuningHintArea);
    if (before.captured != now.captured && model.live)
        add (areas, padsMode ? padsHintArea : ringHintArea);
    if (! overviewChanged)
        return;
    add (areas, overviewArea);
    add (areas, detailBarsArea);
    if (! padsMode)
        add (areas, ringBarsArea);
    else
        for (int i = 0; i < juce::jmin ((int) model.numSteps, pl::maxSteps); ++i)
            add (areas, padArea (i)
                            .reduced (12.0f, 0.0f)
                            .withTrimmedTop (46.0f)
                            .withHeight (42.0f)
                            .expanded (1.0f)
                            .getSmallestIntegerContainer());
}
} // namespace

void Content::tick()
{
    ++tickCount;
    const int generation = processor.snapshotGeneration.load();
    const bool captured = processor.loopCaptured.load();

    // A parameter knob moved by the host (automation) follows at the next tick.
    for (size_t i = 0; i < parameterWatches.size() && i < knobs.size(); ++i)
        if (parameterWatches[i]->takeChange())
            knobs[i]->repaint();

    const bool publication = generation != lastGeneration;
    const bool full = publication || captured != lastCaptured || tickCount % 15 == 0;
    const bool readouts = full || tickCount % 6 == 0;

    const ScreenValues before = published;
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
        overviewChanged = refreshOverviewReportingChange();
    }

    // A new snapshot may have changed anything the model shows.
    if (publication || firstTick)
    {
        repaintAll();
        return;
    }

    const auto model = processor.modelCopy();
    const bool padsMode = model.mode == PlayMode::pads;
    const int numSteps = juce::jmin ((int) model.numSteps, pl::maxSteps);
    Areas areas;
    if (! padsMode)
        addRingAreas (areas, before, now, numSteps);
    else
        addPadAreas (areas, model, before, now);

    // The overview lights another chop.
    const int wasSounding = soundingChop (model, before), isSounding = soundingChop (model, now);
    if (wasSounding != isSounding && ! overviewChanged)
    {
        add (areas, overviewChopArea (wasSounding));
        add (areas, overviewChopArea (isSounding));
    }

    addReadoutAreas (areas, model, before, now);
    if (full)
        addRefreshAreas (areas, model, before, now, overviewChanged);
    repaintAreas (areas, padsMode ? -1 : numSteps);
}

bool Content::refreshOverviewReportingChange()
{
    const auto oldPeaks = peaks, oldMarkers = chopMarkers;
    const int oldCount = chopCount;
    refreshOverview();
    return peaks != oldPeaks || chopMarkers != oldMarkers || chopCount != oldCount;
}

void Content::repaintAreas (std::vector<juce::Rectangle<int>>& areas, int ringSteps)
{
    if (areas.empty())
        return;
    takeInWhole (areas, ringSteps);
    mergeOverlapping (areas);
    takeInWhole (areas, ringSteps);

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
    {
        if (repaintArea)
            repaintArea (area);
        else
            repaint (area);
    }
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
    // of its last pixel column that a paint of everything draws. So an area touching a changing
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
