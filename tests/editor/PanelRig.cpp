/*
 * Builds synthetic mouse events and passes them straight to a component's handlers, bypassing any
 * window, and sets up PanelRig: a processor with its panel whose desktop seams and repaint
 * requests append to the rig's vectors instead of acting. paint records the panel twice, once with
 * the fixed-layer setting as it stands and once drawn in full, and checks that both give the same
 * pixels.
 */
#include "PanelRig.h"
#include "Pixels.h"

namespace editor_testing
{
juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                               int clicks, juce::Point<float> downPosition)
{
    // A negative x marks the default down position, {-1, -1}, and means the press happened where
    // the event is.
    if (downPosition.x < 0.0f)
        downPosition = position;
    const auto now = juce::Time::getCurrentTime();
    // Target is both event and originating component, the event and its mouse-down share one
    // timestamp, and the last argument marks the mouse as moved whenever position and down
    // position differ.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now, clicks,
                             position.getDistanceFrom (downPosition) > 0.0f);
}

void press (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
{
    target.mouseDown (mouseEventAt (target, at, mods));
}

void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods)
{
    // The event sits at `to` with its press at `from`, so any distance between them counts as a
    // drag.
    target.mouseDrag (mouseEventAt (target, to, mods, 1, from));
}

void release (juce::Component& target, juce::Point<float> from, juce::Point<float> at, juce::ModifierKeys mods)
{
    // Buttons are removed from the modifiers, as on a real mouse-up.
    target.mouseUp (mouseEventAt (target, at, mods.withoutMouseButtons(), 1, from));
}

void click (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods)
{
    press (target, at, mods);
    release (target, at, at, mods);
}

void doubleClick (juce::Component& target, juce::Point<float> at)
{
    click (target, at);
    // The second press and release carry a click count of 2, and mouseDoubleClick comes last.
    target.mouseDown (mouseEventAt (target, at, juce::ModifierKeys::leftButtonModifier, 2));
    target.mouseUp (mouseEventAt (target, at, {}, 2));
    target.mouseDoubleClick (mouseEventAt (target, at, {}, 2));
}

void wheel (juce::Component& target, juce::Point<float> at, float deltaY, float deltaX)
{
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    // A plain, non-smooth, non-inertial wheel step with no buttons held.
    target.mouseWheelMove (mouseEventAt (target, at, {}), details);
}

PanelRig::PanelRig (bool standalone)
{
    PlimoProcessor::Options options;
    options.standalone = standalone;
    processor = std::make_unique<PlimoProcessor> (std::move (options));
    content = std::make_unique<plui::Content> (*processor);

    auto& seams = content->seams;
    // Each seam captures `this`, so the rig must stay where it was built; a copied or moved rig
    // would leave these lambdas writing to the old object.
    seams.dragFilesOut = [this] (const juce::StringArray& files, juce::Component&) { dragged.push_back (files); };
    seams.reveal = [this] (const juce::File& file) { revealed.push_back (file); };
    seams.showMenu = [this] (juce::PopupMenu& menu, const juce::PopupMenu::Options& menuOptions,
                             std::function<void (int)> result) {
        menus.push_back ({ menu, menuOptions.getTargetScreenArea(), std::move (result) });
    };
    seams.launchChooser = [this] (juce::FileChooser&, const juce::String& title, const juce::String& patterns,
                                  int flags, std::function<void (const juce::FileChooser&)> done) {
        choosers.push_back ({ title, patterns, flags, std::move (done) });
    };
    content->repaintArea = [this] (juce::Rectangle<int> area) { repaints.push_back (area); };
}

Recording PanelRig::paint()
{
    const auto paintPanel = [this] (juce::Graphics& g) { content->paintEntireComponent (g, false); };
    const auto shown = record (plui::Content::designWidth, plui::Content::designHeight, paintPanel);
    // The first recording uses the panel's current cacheFixedLayer setting. This one draws every
    // call, and afterwards caching is set to true whatever it was before.
    content->cacheFixedLayer = false;
    auto drawn = record (plui::Content::designWidth, plui::Content::designHeight, paintPanel);
    content->cacheFixedLayer = true;
    // EXPECT rather than ASSERT, so a mismatch is reported and the full-draw recording is still
    // returned.
    EXPECT_TRUE (imagesNear (shown.image, drawn.image)) << "the panel through its fixed layer and drawn in full";
    return drawn;
}
} // namespace editor_testing
