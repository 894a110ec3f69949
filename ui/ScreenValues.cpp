/*
 * Copies the values the processor publishes into the fields the panel paints from, rounding the
 * loop phase to needle steps and each pad meter to its glow alpha. takeFrequent, takeReadouts and
 * takeRest each read their own group; takeAll runs all three.
 */
#include "ScreenValues.h"

#include <cmath>

namespace plui
{
float ScreenValues::needlePhase (float phase) noexcept
{
    // The phase is first held to 0..1; 0.5 stays 4096/8192, and 1.2 becomes 1.
    return std::round (juce::jlimit (0.0f, 1.0f, phase) * needleSteps) / needleSteps;
}

float ScreenValues::meterGlow (float meter) noexcept
{
    // juce::Colour::withAlpha rounds alpha to the nearest 1/255, as this does.
    if (! (meter > hotMeter))
        return 0.0f;
    // A meter of 0.2 gives 51/255; meters above 1 give 1.
    return (float) juce::roundToInt (juce::jmin (meter, 1.0f) * 255.0f) / 255.0f;
}

void ScreenValues::takeFrequent (PlimoProcessor& processor)
{
    playingStep = processor.currentStep.load();
    phase = needlePhase (processor.loopPhase.load());
    lastPad = processor.lastPad.load();
    for (int i = 0; i < pl::maxSteps; ++i)
        meters[i] = meterGlow (processor.padMeters[i].load());
}

void ScreenValues::takeReadouts (PlimoProcessor& processor)
{
    bpm = processor.hostBpm.load();
    hostPlaying = processor.hostPlaying.load();
    headerKey = processor.detectedKey();
}

void ScreenValues::takeRest (PlimoProcessor& processor)
{
    captured = processor.loopCaptured.load();
    detailKey = processor.detectedKey();
    for (int i = 0; i < pl::maxSteps; ++i)
        tuning[i] = processor.displayTuning[i].load();
}

void ScreenValues::takeAll (PlimoProcessor& processor)
{
    takeFrequent (processor);
    takeReadouts (processor);
    takeRest (processor);
}
} // namespace plui
