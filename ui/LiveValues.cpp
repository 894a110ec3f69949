/*
 * Copies the processor's live atomic values into plain fields for painting, in three groups that
 * can be taken separately; takeAll takes all three. The loop phase is clamped and rounded to
 * needleSteps steps, and meter levels to the 1/255 grid of a colour's alpha.
 */
#include "LiveValues.h"

#include <cmath>

namespace plui
{
float LiveValues::needlePhase (float phase) noexcept
{
    return std::round (juce::jlimit (0.0f, 1.0f, phase) * needleSteps) / needleSteps;
}

// Zero at or below hotMeter, and for NaN too, because the test is negated; above it, the level is
// capped at 1 and rounded, so 0.5 gives 128/255.
float LiveValues::meterGlow (float meter) noexcept
{
    // juce::Colour::withAlpha rounds alpha to the nearest 1/255, as this does.
    if (! (meter > hotMeter))
        return 0.0f;
    return (float) juce::roundToInt (juce::jmin (meter, 1.0f) * 255.0f) / 255.0f;
}

void LiveValues::takeFrequent (PlimoProcessor& p)
{
    step = p.currentStep.load();
    phase = needlePhase (p.loopPhase.load());
    lastPad = p.lastPad.load();
    for (int i = 0; i < pl::maxSteps; ++i)
        meters[i] = meterGlow (p.padMeters[i].load());
}

void LiveValues::takeReadouts (PlimoProcessor& p)
{
    bpm = p.hostBpm.load();
    playing = p.hostPlaying.load();
    headerKey = p.detectedKey();
}

void LiveValues::takeRest (PlimoProcessor& p)
{
    captured = p.loopCaptured.load();
    detailKey = p.detectedKey();
    for (int i = 0; i < pl::maxSteps; ++i)
        tuning[i] = p.displayTuning[i].load();
}

void LiveValues::takeAll (PlimoProcessor& p)
{
    takeFrequent (p);
    takeReadouts (p);
    takeRest (p);
}
} // namespace plui
