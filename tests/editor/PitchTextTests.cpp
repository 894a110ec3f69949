// Pitches as the texts show them: whatever float a stored state holds, the step knob's text,
// the ring's step tag and the pad tag read the whole semitones the renderers play (held to
// +-96; a non-number or an infinity plays at 0).
#include "PadsViewTestSupport.h"
#include "PanelRig.h"
#include "RingViewPanelSupport.h"
#include "RingViewTestSupport.h"
#include "StepKnobMappings.h"

#include <gtest/gtest.h>

#include <limits>

using editor_testing::PanelRig;

TEST (PitchTexts, AnyStoredPitchReadsAsTheSemitonesPlayed)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float pitch;
        const char* semitones; // as the tags show them
    };
    const Case cases[] = {
        { 3.0e9f, "+96" },         { -3.0e9f, "-96" },       { inf, "0" },     { -inf, "0" },
        { std::nanf (""), "0" },   { 1.0e6f, "+96" },        { 96.7f, "+96" }, { 12.4f, "+12" },
        { -12.6f, "-12" },         { 0.4f, "+0" },           { -0.4f, "0" },   { 2147483648.0f, "+96" },
        { -2147483904.0f, "-96" }, { 2147483520.0f, "+96" },
    };
    constexpr int count = (int) std::size (cases);
    static_assert (count <= pl::maxSteps);

    PanelRig rig;
    editor_testing::setModel (rig,
                              [&] (pl::Model& m)
                              {
                                  editor_testing::ring_view::plainBank (m);
                                  for (int i = 0; i < count; ++i)
                                      m.banks[0][(size_t) i].pitch = m.pads[(size_t) i].pitch = cases[i].pitch;
                              });
    const auto ring = rig.paint();
    editor_testing::pads_view::setUp (*rig.processor, {});
    const auto pads = rig.paint();

    for (int i = 0; i < count; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (juce::String (c.pitch) + " -> " + c.semitones);
        pl::Step step;
        step.pitch = c.pitch;
        EXPECT_EQ (plui::stepknob::pitchText (step), juce::String (c.semitones) + " st");
        EXPECT_EQ (editor_testing::ring_view::tagAt (ring, i, pl::maxSteps), c.semitones);
        const auto pad = plui::padArea (i);
        EXPECT_EQ (pads.renderer->textIn ({ pad.getX() + 44, pad.getY() + 10, 100, 16 }),
                   juce::String (c.semitones) + "st");
    }
}
