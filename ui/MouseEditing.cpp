// Pointer input of the panel: selection, the step menu, swaps, wheel and double click on the ring, pad auditions, the export tiles, file drops and the file chooser result.
#include "Content.h"
#include "Paint.h"

namespace plui
{
void Content::mouseDown (const juce::MouseEvent& e)
{
    mouseDownPos = e.getPosition();
    dispatchHitZone (e);
}
void Content::mouseDrag (const juce::MouseEvent&) {}
void Content::mouseUp (const juce::MouseEvent&) {}
void Content::mouseDoubleClick (const juce::MouseEvent&) {}
void Content::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
bool Content::isInterestedInFileDrag (const juce::StringArray&) { return false; }
void Content::filesDropped (const juce::StringArray&, int, int) {}
void Content::onAudioFileChosen (const juce::FileChooser&) {}
} // namespace plui
