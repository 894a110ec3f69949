// Every call JUCE makes into the main panel, each behind the guard: an exception that got
// out here would unwind through JUCE into the host's event loop.
#include "Content.h"
#include "Guarded.h"

namespace plui
{
void Content::paint (juce::Graphics& g)
{
    // A frame that could not be drawn to its end is drawn afresh with the next one.
    guarded ([&] { paintPanel (g); });
}

void Content::mouseDown (const juce::MouseEvent& e)
{
    if (! guarded ([&] { onMouseDown (e); }))
        endGesture();
}

void Content::mouseDrag (const juce::MouseEvent& e)
{
    if (! guarded ([&] { onMouseDrag (e); }))
        endGesture();
}

void Content::mouseUp (const juce::MouseEvent& e)
{
    if (! guarded ([&] { onMouseUp (e); }))
        endGesture();
}

void Content::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! guarded ([&] { onMouseDoubleClick (e); }))
        endGesture();
}

void Content::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! guarded ([&] { onMouseWheel (e, wheel); }))
        endGesture();
}

bool Content::isInterestedInFileDrag (const juce::StringArray& files)
{
    bool wanted = false;
    guarded ([&] { wanted = wantsFiles (files); });
    return wanted;
}

void Content::filesDropped (const juce::StringArray& files, int, int)
{
    guarded ([&] { onFilesDropped (files); });
}

void Content::endGesture() noexcept
{
    dragStep = -1;
    dragTile = 0;
    dragging = false;
}
} // namespace plui
