#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace plui
{
// Notes that a parameter changed, from whatever thread changed it (host automation arrives
// on the audio thread), so the panel's timer can repaint its knob: the listener only sets
// an atomic flag, and takes no lock and allocates nothing. Header only: there is no
// ParameterWatch.cpp.
class ParameterWatch : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterWatch (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterWatch() override { parameter.removeListener (this); }

    // True once after each change. [message]
    bool takeChange() noexcept { return changed.exchange (false); }

private:
    void parameterValueChanged (int, float) override { changed.store (true); } // [any]
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::atomic<bool> changed { false }; // [any] sets, [message] takes
};
} // namespace plui
