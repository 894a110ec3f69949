// The 33 ms refresh: what to repaint, from the values the engine publishes.
#include "Content.h"

namespace plui
{
void Content::tick()
{
    ++tickCount;
    const int generation = processor.snapshotGeneration.load();
    const bool captured = processor.loopCaptured.load();

    auto repaintRegion = [this] (juce::Rectangle<int> area)
    {
        if (repaintArea)
            repaintArea (area);
        else
            repaint (area);
    };

    // A parameter knob moved by the host (automation) follows at the next tick.
    for (size_t i = 0; i < parameterWatches.size() && i < knobs.size(); ++i)
        if (parameterWatches[i]->takeChange())
            knobs[i]->repaint();

    // A new snapshot, a newly captured loop, or every fifteenth tick: everything afresh.
    if (generation != lastGeneration || captured != lastCaptured || tickCount % 15 == 0)
    {
        lastGeneration = generation;
        lastCaptured = captured;
        refreshWaveform();
        repaintAll();
        return;
    }

    // The playing step moved, or the pads glow: the centre panel and the overview strip;
    // otherwise only the ring, for its needle.
    const int step = processor.currentStep.load();
    const bool padsShown = processor.readModel ([] (const pl::Model& m) { return m.mode == PlayMode::pads; });
    if (step != lastStep || padsShown)
    {
        lastStep = step;
        repaintRegion ({ 306, 92, 828, 600 });
        repaintRegion ({ 20, 708, 700, 172 });
    }
    else
    {
        repaintRegion ({ 420, 96, 600, 600 });
    }

    // The tempo and key readouts follow the host and the analysis about five times a second.
    if (tickCount % 6 == 0)
        repaintRegion ({ 920, 20, 280, 60 });
}
} // namespace plui
