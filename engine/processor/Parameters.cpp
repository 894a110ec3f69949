#include "processor/Parameters.h"

namespace
{
juce::String percentText (float value, int)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

// The percent parameters show value x 100, so typed text is read as percent too:
// "25", "25 %" and "25%" all mean 0.25.
float percentFromText (const juce::String& text)
{
    return text.trim().getFloatValue() / 100.0f;
}

juce::String millisecondsText (float value, int)
{
    return juce::String (value, 1) + " ms";
}
juce::String decibelText (float value, int)
{
    return juce::String (value, 1) + " dB";
}

std::unique_ptr<juce::AudioParameterFloat> makeParameter (const char* id, const char* name, float start, float end,
                                                          float interval, float skew, float defaultValue,
                                                          bool isPercent, juce::String (*text) (float, int))
{
    auto attributes = juce::AudioParameterFloatAttributes().withLabel ({}).withStringFromValueFunction (text);
    if (isPercent)
        attributes = attributes.withValueFromStringFunction (percentFromText);

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (start, end, interval, skew),
                                                        defaultValue, attributes);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createPlimoParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeParameter (paramid::fade, "Fade", 0.5f, 30.0f, 0.1f, 0.5f, 4.0f, false, millisecondsText));
    layout.add (makeParameter (paramid::swing, "Swing", 0.0f, 0.6f, 0.001f, 1.0f, 0.0f, true, percentText));
    layout.add (makeParameter (paramid::human, "Humano", 0.0f, 1.0f, 0.001f, 1.0f, 0.25f, true, percentText));
    layout.add (makeParameter (paramid::density, "Densidad", 0.0f, 1.0f, 0.001f, 1.0f, 0.6f, true, percentText));
    layout.add (makeParameter (paramid::mix, "Mix", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f, true, percentText));
    layout.add (makeParameter (paramid::afinar, "Afinar", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f, true, percentText));
    layout.add (makeParameter (paramid::espacio, "Espacio", 0.0f, 1.0f, 0.001f, 1.0f, 0.15f, true, percentText));
    layout.add (makeParameter (paramid::salida, "Salida", -24.0f, 12.0f, 0.1f, 1.0f, 0.0f, false, decibelText));

    // A bypass of our own, last as the wrapper's would be. With it JUCE's VST3 wrapper
    // neither adds its own nor parses the private trailer it appends to our state, whose
    // size field it trusts (a damaged project would crash the host there); bypass then
    // travels in our own state.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { paramid::bypass, 1 }, "Bypass", false));
    return layout;
}

ParameterRefs::ParameterRefs (juce::AudioProcessorValueTreeState& parameters)
    : fade (parameters.getRawParameterValue (paramid::fade)), swing (parameters.getRawParameterValue (paramid::swing)),
      human (parameters.getRawParameterValue (paramid::human)),
      density (parameters.getRawParameterValue (paramid::density)),
      mix (parameters.getRawParameterValue (paramid::mix)), afinar (parameters.getRawParameterValue (paramid::afinar)),
      espacio (parameters.getRawParameterValue (paramid::espacio)),
      salida (parameters.getRawParameterValue (paramid::salida)),
      bypass (parameters.getRawParameterValue (paramid::bypass))
{
}
