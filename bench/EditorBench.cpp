// The panel repaints 30 times a second on the message thread of a host that draws its own
// window too: the cost of a full paint at scale 1.0 and at the largest scale, and of the
// ring-only, readout, needle, segment and pad repaints, each into an image, beside a plain fill of the same image
// as the floor; and of a full paint that must first paint the fixed layer afresh, as after
// a switch of page. A file is loaded so the overview and the ring show audio.
#include "Content.h"
#include "processor/PlimoProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
struct Panel
{
    PlimoProcessor processor;
    plui::Content content { processor };

    Panel()
    {
        const auto file =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("plimo-editor-bench 120BPM.wav");
        juce::AudioBuffer<float> audio (2, 96000);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float v = 0.5f * std::sin (0.01f * (float) i) * (float) ((i / 3000) % 2 + 1) * 0.5f;
            audio.setSample (0, i, v);
            audio.setSample (1, i, -v);
        }
        juce::WavAudioFormat wav;
        if (std::unique_ptr<juce::AudioFormatWriter> writer {
                wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0) })
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        processor.loadFile (file);
        processor.currentStep.store (5);
        content.refreshOverview();
        file.deleteFile();
    }
};

Panel& panel()
{
    static Panel p;
    return p;
}

// Paints the panel's area (design units) into an image at scale, as a window's repaint of
// that region does.
void paintRegion (benchmark::State& state, float scale, juce::Rectangle<int> region, bool fillOnly)
{
    auto& p = panel();
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1440 * scale), juce::roundToInt (900 * scale), true);
    const auto clip = region.isEmpty() ? image.getBounds() : (region.toFloat() * scale).getSmallestIntegerContainer();
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        if (fillOnly)
        {
            g.fillAll (juce::Colours::black);
        }
        else
        {
            g.addTransform (juce::AffineTransform::scale (scale));
            p.content.paintEntireComponent (g, false);
        }
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}
} // namespace

static void EditorFullPaint (benchmark::State& s)
{
    paintRegion (s, s.range (0) / 100.0f, {}, false);
}
static void EditorFullFill (benchmark::State& s)
{
    paintRegion (s, s.range (0) / 100.0f, {}, true);
}
static void EditorRingRepaint (benchmark::State& s)
{
    paintRegion (s, 1.0f, { 420, 96, 600, 600 }, false);
}
static void EditorRingFill (benchmark::State& s)
{
    paintRegion (s, 1.0f, { 420, 96, 600, 600 }, true);
}
static void EditorReadoutRepaint (benchmark::State& s)
{
    paintRegion (s, 1.0f, { 920, 20, 280, 60 }, false);
}
// What a playing tick repaints at the default window scale: the needle's old and new
// places, a segment, a pad.
static void EditorNeedleRepaint (benchmark::State& s)
{
    paintRegion (s, 0.85f, plui::Content::needleArea (0.1f), false);
}
static void EditorSegmentRepaint (benchmark::State& s)
{
    paintRegion (s, 0.85f, plui::Content::segmentArea (5, 16), false);
}
static void EditorPadRepaint (benchmark::State& s)
{
    paintRegion (s, 0.85f, plui::padArea (5).expanded (2.0f).getSmallestIntegerContainer(), false);
}

// What one tick of a playing pattern costs (step mode or pads, at a window scale in per
// cent): the tick itself, then a paint of the areas it asks for, all at once, as a window's
// repaint does.
static void EditorPlayingTick (benchmark::State& state)
{
    auto& p = panel();
    const bool pads = state.range (0) != 0;
    p.processor.applyEdit ([pads] (pl::Model& m) { m.mode = pads ? PlayMode::pads : PlayMode::sequencer; }, false);
    const float scale = (float) state.range (1) / 100.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1440 * scale), juce::roundToInt (900 * scale), true);
    std::vector<juce::Rectangle<int>> asked;
    p.content.repaintArea = [&asked] (juce::Rectangle<int> area) { asked.push_back (area); };
    int t = 0;
    for (auto _ : state)
    {
        ++t;
        p.processor.loopPhase = (float) (t % 120) / 120.0f;
        p.processor.currentStep = pads ? -1 : (t / 4) % 16;
        if (pads)
        {
            for (auto& meter : p.processor.padMeters)
                meter = meter.load() * 0.75f;
            if (t % 4 == 0)
                p.processor.padMeters[(t / 4) % 16] = 1.0f;
        }
        asked.clear();
        p.content.tick();
        juce::RectangleList<int> clip;
        for (const auto& area : asked)
            clip.add (area.isEmpty() ? image.getBounds() : area.transformedBy (juce::AffineTransform::scale (scale)));
        if (clip.isEmpty())
            continue;
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        g.addTransform (juce::AffineTransform::scale (scale));
        p.content.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
    p.content.repaintArea = nullptr;
}

static void EditorFullPaintNewLayer (benchmark::State& state)
{
    auto& p = panel();
    juce::Image image (juce::Image::ARGB, 1440, 900, true);
    for (auto _ : state)
    {
        p.content.fixedLayer.clear();
        juce::Graphics g (image);
        p.content.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

BENCHMARK (EditorFullPaint)->Arg (100)->Arg (130)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorFullFill)->Arg (100)->Arg (130)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorRingRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorRingFill)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorReadoutRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorNeedleRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorSegmentRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorPadRepaint)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorPlayingTick)
    ->Args ({ 0, 85 })
    ->Args ({ 1, 85 })
    ->Args ({ 0, 130 })
    ->Args ({ 1, 130 })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (EditorFullPaintNewLayer)->Unit (benchmark::kMillisecond);
