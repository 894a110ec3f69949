#pragma once

#include "PixelLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace plui
{
// The panel's rotary control: a knurled hardware knob with a value arc, its value text and
// a label. It knows nothing of what it controls; five callbacks bind it to a value in 0..1.
// Vertical drags (finer with Shift), double clicks (back to the default) and wheel moves
// change it; every one of them is one gesture between onDragStart and onDragEnd.
class Knob : public juce::Component
{
public:
    Knob(); // [message]
    ~Knob() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // The bounds of a knob of diameter d whose dial is centred at cx with its top at top.
    static juce::Rectangle<int> boundsFor (int diameter, int cx, int top) noexcept;

    std::function<float()> getValue; // normalised value, 0..1
    std::function<void (float)> setValue;
    std::function<juce::String()> valueText; // shown under the dial
    std::function<void()> onDragStart;       // at the start of every gesture
    std::function<void()> onDragEnd;         // at its end
    // Where a value set lands once the setting has rounded it to its steps (whole
    // semitones, a centre snap); empty for a setting that takes any value.
    std::function<float (float)> settle;
    juce::String label;
    juce::Colour colour;
    float defaultValue = 0.5f; // restored by a double click
    int diameter = 70;
    bool showText = true;
    float dragStartValue = 0.0f; // value when the current drag began
    float dragStartY = 0.0f;     // its mouse y

private:
    float currentValue() const;
    float settled (float v) const;
    float wheelTarget (float from, float deltaY) const;
    void paintTrack (juce::Graphics& g) const;
    void paintBody (juce::Graphics& g) const;
    void begin() const;
    void end() const;

    PixelLayer track, body; // what the value never moves, under and over the value arc

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace plui
