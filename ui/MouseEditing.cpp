// Pointer input of the panel: selection, the step menu, swaps, wheel and double click on the
// ring, pad auditions, the export tiles and file drops.
#include "Content.h"
#include "Paint.h"

namespace plui
{
namespace
{
constexpr int dragThreshold = 5; // a press that moves this far or less is a click
const char* const audioExtensions = "wav;aif;aiff;flac;mp3;ogg";

// The pad under the point, numbered left to right, then top to bottom; -1 for none.
int padAt (juce::Point<float> p)
{
    for (int i = 0; i < pl::maxSteps; ++i)
        if (padArea (i).contains (p))
            return i;
    return -1;
}

// Renders a tile's file now and returns it only when this very export wrote it: the
// exports give an empty File on failure, and a file already standing under the name (an
// earlier export) must never be handed over in its place. Linux stamps files in whole
// seconds and its file clock may trail the wall clock by a tick, hence the one-second slack.
juce::File freshExport (const EditorSeams& seams, PlimoProcessor& processor, int tile)
{
    const auto started = juce::Time::getCurrentTime().toMilliseconds();
    const auto file = seams.writeExport (processor, tile);
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || file.getSize() <= 0)
        return {};
    const auto earliest = (started / 1000 - 1) * 1000;
    if (file.getLastModificationTime().toMilliseconds() < earliest)
        return {};
    return file;
}
} // namespace

void Content::onMouseDown (const juce::MouseEvent& e)
{
    mouseDownPos = e.getPosition();
    dragging = false;
    dragStep = -1;
    dragTile = 0;
    const auto p = e.position;

    // Tiles act on release or drag, never on the press itself.
    if (wavTileArea.contains (p))
    {
        dragTile = 1;
        return;
    }
    if (midiTileArea.contains (p))
    {
        dragTile = 2;
        return;
    }

    shown = processor.modelCopy();
    if (shown.mode != PlayMode::sequencer)
    {
        // A dimmed pad (at or past the step count) is not a pad: the press goes on to the zones.
        const int pad = padAt (p);
        if (pad >= 0 && pad < shown.numSteps)
        {
            processor.applyEdit ([pad] (pl::Model& m) { m.selectedPad = pad; }, false);
            processor.padAuditionRequest.exchange (pad);
            repaintAll();
            return;
        }
    }
    else if (const int stepIndex = stepAtPoint (p); stepIndex >= 0)
    {
        if (e.mods.isRightButtonDown())
        {
            // The menu acts on the step without selecting it or arming a swap.
            auto menu = buildStepMenu (stepIndex);
            showMenu (menu, { (float) mouseDownPos.x, (float) mouseDownPos.y, 1.0f, 1.0f },
                      [this, stepIndex] (int id) { onStepMenuResult (stepIndex, id); });
        }
        else
        {
            dragStep = stepIndex;
            processor.applyEdit ([stepIndex] (pl::Model& m) { m.selectedStep = stepIndex; }, false);
            repaintAll();
        }
        return;
    }

    dispatchHitZone (e);
}

void Content::onMouseDrag (const juce::MouseEvent& e)
{
    if (e.getDistanceFromDragStart() <= dragThreshold)
        return;

    if (dragTile != 0 && ! dragging)
    {
        // Once per press, however long the drag: the file is rendered as the drag starts.
        dragging = true;
        const auto file = freshExport (seams, processor, dragTile);
        if (file.getFullPathName().isNotEmpty())
            seams.dragFilesOut (juce::StringArray (file.getFullPathName()), *this); // X11 wants an on-screen source
    }
    else if (dragStep >= 0)
    {
        dragging = true;
        repaintAll();
    }
}

void Content::onMouseUp (const juce::MouseEvent& e)
{
    if (dragTile != 0 && ! dragging)
    {
        const auto file = freshExport (seams, processor, dragTile);
        if (file.getFullPathName().isNotEmpty())
            seams.reveal (file);
    }

    if (dragStep >= 0 && dragging)
    {
        const int from = dragStep;
        const int to = stepAtPoint (e.position);
        if (to >= 0 && to != from)
            edit (
                [from, to] (pl::Model& m)
                {
                    auto& bank = m.playingBank();
                    std::swap (bank[(size_t) from], bank[(size_t) to]);
                    m.selectedStep = to;
                });
    }

    dragStep = -1;
    dragTile = 0;
}

void Content::onMouseDoubleClick (const juce::MouseEvent& e)
{
    shown = processor.modelCopy();
    if (shown.mode != PlayMode::sequencer)
        return;

    // Both presses already selected the step; the double click adds the reverse toggle.
    if (const int stepIndex = stepAtPoint (e.position); stepIndex >= 0)
        edit (
            [stepIndex] (pl::Model& m)
            {
                auto& step = m.playingBank()[(size_t) stepIndex];
                step.reverse = ! step.reverse;
            });
}

void Content::onMouseWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    shown = processor.modelCopy();
    if (shown.mode != PlayMode::sequencer)
        return;

    // One chop per event whatever its size; sideways scrolling (deltaY 0) counts as down.
    if (const int stepIndex = stepAtPoint (e.position); stepIndex >= 0)
    {
        const int direction = wheel.deltaY > 0.0f ? 1 : -1;
        edit (
            [stepIndex, direction] (pl::Model& m)
            {
                auto& step = m.playingBank()[(size_t) stepIndex];
                if (m.numSteps > 0)
                    step.chop = wrapIndex (step.chop + direction, m.numSteps);
                m.selectedStep = stepIndex;
            });
    }
}

bool Content::wantsFiles (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (juce::File (path).hasFileExtension (audioExtensions))
            return true;
    return false;
}

void Content::onFilesDropped (const juce::StringArray& files)
{
    // The first file that loads wins; extensions are not looked at again, the loader decides.
    for (const auto& path : files)
    {
        if (processor.loadFile (juce::File (path)))
        {
            refreshOverview();
            repaintAll();
            return;
        }
    }
}
} // namespace plui
