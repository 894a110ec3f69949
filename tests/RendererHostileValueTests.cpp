// Hostile step, setting and source values: the output stays finite and the voice healthy.
#include "RendererTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace testing_support::renderer;

// Each case pushes one step, setting or source value to an extreme and renders with it, then
// renders ordinary steps on the same voice; both renders must stay finite and the second must
// still sound, so no extreme may leave NaN or a stuck gain in the voice.
TEST (Renderer, HostileStepValuesStayFinite)
{
    using Edit = std::function<void (pl::Step&, RenderSettings&, ChopView&)>;
    struct Case
    {
        const char* name;
        Edit edit;
    };
    const Case cases[] = {
        { "pitch NaN", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pitch = kNaN; } },
        { "pitch +kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pitch = kInf; } },
        { "pitch -kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pitch = -kInf; } },
        { "pitch 1e30", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pitch = 1e30f; } },
        { "pitch -1e30 reverse",
          [] (pl::Step& s, RenderSettings&, ChopView&)
          {
              s.pitch = -1e30f;
              s.reverse = true;
          } },
        { "volume NaN", [] (pl::Step& s, RenderSettings&, ChopView&) { s.volume = kNaN; } },
        { "volume +kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.volume = kInf; } },
        { "volume 1e30", [] (pl::Step& s, RenderSettings&, ChopView&) { s.volume = 1e30f; } },
        { "volume -kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.volume = -kInf; } },
        { "filter NaN", [] (pl::Step& s, RenderSettings&, ChopView&) { s.filter = kNaN; } },
        { "filter -kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.filter = -kInf; } },
        { "filter 1e30", [] (pl::Step& s, RenderSettings&, ChopView&) { s.filter = 1e30f; } },
        { "pan 5", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pan = 5.0f; } },
        { "pan -5", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pan = -5.0f; } },
        { "pan NaN", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pan = kNaN; } },
        { "pan kInf", [] (pl::Step& s, RenderSettings&, ChopView&) { s.pan = kInf; } },
        { "stutter INT_MAX", [] (pl::Step& s, RenderSettings&, ChopView&) { s.stutter = INT_MAX; } },
        { "chop INT_MIN", [] (pl::Step& s, RenderSettings&, ChopView&) { s.chop = INT_MIN; } },
        { "chop INT_MAX", [] (pl::Step& s, RenderSettings&, ChopView&) { s.chop = INT_MAX; } },
        { "tuning NaN",
          [] (pl::Step&, RenderSettings&, ChopView& v)
          {
              for (auto& t : v.tuning)
                  t = kNaN;
          } },
        { "tuning kInf",
          [] (pl::Step&, RenderSettings&, ChopView& v)
          {
              for (auto& t : v.tuning)
                  t = kInf;
          } },
        { "afinar NaN", [] (pl::Step&, RenderSettings& r, ChopView&) { r.afinar = kNaN; } },
        { "human NaN", [] (pl::Step&, RenderSettings& r, ChopView&) { r.human = kNaN; } },
        { "human 1e30", [] (pl::Step&, RenderSettings& r, ChopView&) { r.human = 1e30f; } },
        { "swing NaN", [] (pl::Step&, RenderSettings& r, ChopView&) { r.swing = kNaN; } },
        { "swing -1e30 tape stop",
          [] (pl::Step& s, RenderSettings& r, ChopView&)
          {
              r.swing = -1e30f;
              s.tapeStop = true;
          } },
        { "fade kInf", [] (pl::Step&, RenderSettings& r, ChopView&) { r.fade = kInf; } },
        { "numChops huge",
          [] (pl::Step& s, RenderSettings&, ChopView& v)
          {
              // The claimed chop count makes chop 1000 look in range while it lies far beyond the
              // real source.
              v.numChops = INT_MAX;
              s.chop = 1000;
          } },
        { "length beyond buffer", [] (pl::Step&, RenderSettings&, ChopView& v) { v.length = INT_MAX; } },
        { "source rate NaN", [] (pl::Step&, RenderSettings&, ChopView& v) { v.sampleRate = (double) kNaN; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RampSource src;
        auto settings = plainSettings();
        for (auto& step : settings.steps)
        {
            // The filter is set to 0.4 first so the filter path runs, and the filter cases
            // overwrite it. The edit runs once per step, so edits of settings or source are simply
            // repeated.
            step.filter = 0.4f;
            c.edit (step, settings, src.view);
        }
        SequencerVoice voice;
        // A default-constructed voice rather than a settled one, so the hostile values meet its
        // starting state.
        EXPECT_TRUE (allFinite (render (voice, src.view, settings, 2 * 16 * chopLen)));
        // The voice is still healthy for ordinary steps afterwards.
        RampSource fresh;
        // A new source, since the edit may have altered src.view, and plain settings, so only the
        // voice's state carries over.
        const auto after = render (voice, fresh.view, plainSettings(), 2 * chopLen, 8.0);
        EXPECT_TRUE (allFinite (after));
        // From the first chop's end on, the output must still reach above 0.5.
        EXPECT_GT (peak (after.r, chopLen), 0.5f);
    }
}

TEST (Renderer, PanBeyondRangeIsHeldAtTheSide)
{
    for (float side : { 1.0f, -1.0f })
    {
        RampSource src;
        src.makeDc();
        auto wide = plainSettings(), edge = plainSettings();
        for (int i = 0; i < 16; ++i)
        {
            // Every step is panned to five times the side in one render and exactly to the side in
            // the other.
            wide.steps[(size_t) i].pan = side * 5.0f;
            edge.steps[(size_t) i].pan = side;
        }
        SequencerVoice v1, v2;
        const auto a = render (v1, src.view, wide, 2 * chopLen);
        const auto b = render (v2, src.view, edge, 2 * chopLen);
        // The two renders must match sample for sample, so a pan beyond ±1 is held at ±1.
        EXPECT_EQ (a.l, b.l);
        EXPECT_EQ (a.r, b.r);
        // A hard pan leaves the opposite channel silent and brings the DC source to √2 ≈ 1.4142 on
        // the panned side, measured 3000 to 4000 samples into step 1.
        EXPECT_EQ (peak (side > 0 ? a.l : a.r), 0.0f);
        EXPECT_NEAR (peak (side > 0 ? a.r : a.l, chopLen + 3000, chopLen + 4000), 1.4142f, 1e-3f);
    }
}

TEST (Renderer, NonFiniteSourceSampleDoesNotPoisonTheFilter)
{
    RampSource src;
    // One NaN sample in the left channel, 100 samples into step 1, which the filter at 0.3 then
    // runs over.
    src.audio.setSample (0, chopLen + 100, kNaN);
    auto settings = plainSettings();
    settings.steps[1].filter = 0.3f;
    SequencerVoice voice;
    render (voice, src.view, settings, chopLen + 500);
    // The same voice renders on from chopLen + 2000 samples, given in beats through spb120; the
    // filter's state must not keep the NaN, so the output is finite and not silent.
    const auto later = render (voice, src.view, settings, 3000, (chopLen + 2000) / spb120);
    EXPECT_TRUE (allFinite (later));
    EXPECT_GT (peak (later.l), 0.0f);
}

// A stored volume above the step knob's +6 dB plays as +6 dB, humanised as such a step
// would be; below it the level is as stored.
TEST (Renderer, VolumesAboveTheKnobPlayAsItsTop)
{
    // Every step at the given volume with full humanisation, on a settled voice, over four chops.
    auto renderAt = [] (float volumeDb)
    {
        RampSource src;
        auto settings = plainSettings();
        settings.human = 1.0f;
        for (auto& step : settings.steps)
            step.volume = volumeDb;
        auto voice = settledVoice();
        return render (voice, src.view, settings, 4 * chopLen);
    };
    const auto top = renderAt (6.0f);
    ASSERT_GT (peak (top.r), 1.0f);
    // +6 dB is a gain of 10^(6/20) ≈ 1.995, so the peak may not exceed that times unity, allowing
    // a 0.01 % margin.
    EXPECT_LE (peak (top.r), std::pow (10.0f, 6.0f / 20.0f) * unity * 1.0001f);
    for (float dB : { 6.0f, 7.0f, 50.0f, 200.0f, 1.0e30f, kInf })
    {
        SCOPED_TRACE (dB);
        const auto out = renderAt (dB);
        // Output identical to the +6 dB render, sample for sample, shows the humanisation also
        // works from the clamped value.
        EXPECT_EQ (out.l, top.l);
        EXPECT_EQ (out.r, top.r);
    }
    EXPECT_LT (peak (renderAt (5.5f).r), peak (top.r));
    // A NaN volume plays as silence: from two chops on, its peak stays below 1e-6.
    EXPECT_LT (peak (renderAt (kNaN).r, 2 * chopLen), 1.0e-6f); // silent: the gain glides to 0
}
