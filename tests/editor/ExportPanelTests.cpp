// The bottom panel: the source title and hints, the overview bars with the sounding chop lit,
// the chop markers and the dashed export tiles; and the sequencer page in a real window.
#include "MessagePump.h"
#include "Paint.h"
#include "PanelRig.h"
#include "Pixels.h"
#include "PlimoEditor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using editor_testing::FillRecord;
using editor_testing::PanelRig;
using editor_testing::pixelAt;
using editor_testing::utf8;

namespace
{
using Rect = juce::Rectangle<float>;
using Change = std::function<void (pl::Model&)>;

// barDim colours both the unlit bars and the hints in the well; tileOutline colours the dashed
// outlines of the two tiles.
const juce::Colour barDim { 0xff7a3238 }, tileOutline { 0xff4a4f59 };
// Design units of the 1440 by 900 panel; the centre of the well is at y = 746 + 112 / 2 = 802.
const Rect titleArea { 56, 724, 400, 14 }, well { 44, 746, 610, 112 };
const juce::Rectangle<int> wavTile { 1126, 740, 270, 44 }, midiTile { 1126, 792, 270, 44 };

// A two-second stereo WAV of decaying bursts, removed again with the fixture.
struct WavFixture
{
    // The file goes under the temporary HOME; getNonexistentChildFile picks an unused name, so a
    // leftover file cannot clash. The space in the name is dropped in the expected title.
    juce::File file = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", "/tmp"))
                          .getChildFile ("fixtures")
                          .getNonexistentChildFile ("breakbeat 92bpm", ".wav");

    WavFixture()
    {
        file.getParentDirectory().createDirectory();
        // Two seconds at 44100 Hz: 88200 frames.
        const int rate = 44100, n = 2 * rate;
        juce::AudioBuffer<float> audio (2, n);
        // The fixed seed gives the same noise on every run.
        juce::Random random (7);
        for (int s = 0; s < n; ++s)
        {
            // Each burst restarts every 11025 frames (a quarter second), falling to about exp(−3)
            // ≈ 0.05 by its end.
            const float decay = std::exp (-12.0f * (float) (s % (rate / 4)) / (float) rate);
            const float v = 0.8f * decay * (random.nextFloat() * 2.0f - 1.0f);
            audio.setSample (0, s, v);
            audio.setSample (1, s, v);
        }
        testing_support::writeWav (file, audio, rate, 16);
    }
    ~WavFixture() { file.deleteFile(); }
};

// Sixteen equal chops over peaks of known heights; the largest peak is 2.
void installOverview (plui::Content& content, bool silent = false)
{
    // With silent set, all 700 peaks stay 0. Otherwise peak 350 is 2, the largest, and the others
    // run from 1.0 to 1.9, e.g. k = 3 gives 1 + (21 % 10) / 10 = 1.1.
    content.peaks.assign (700, 0.0f);
    if (! silent)
        for (size_t k = 0; k < 700; ++k)
            content.peaks[k] = k == 350 ? 2.0f : 1.0f + (float) ((k * 7) % 10) / 10.0f;
    content.chopMarkers.clear();
    for (int j = 0; j < 16; ++j)
        content.chopMarkers.push_back ((float) j / 16.0f);
    content.chopCount = 16;
}

// The chop a bar at i belongs to, with the sixteen equal markers above.
int chopOfBar (int i)
{
    // The last marker at or left of the bar's fraction of the 602-wide area, e.g. i = 40 gives
    // 0.066 ≥ 1/16, so chop 1.
    int w = 0;
    for (int j = 0; j < 16; ++j)
        if ((float) i / 602.0f >= (float) j / 16.0f)
            w = j;
    return w;
}

bool isMarkerColumn (int x)
{
    // Marker lines sit at the truncated 48 + 602 × j / 16, e.g. j = 1 gives 85. Their pixels cover
    // the bar below, so the pixel checks skip them.
    for (int j = 0; j < 16; ++j)
        if (x == (int) (48.0f + 602.0f * (float) j / 16.0f))
            return true;
    return false;
}

// The overview's bars, left to right: rectangles 1.6 wide inside the well.
std::vector<const FillRecord*> barsOf (const editor_testing::Recording& r)
{
    // Bars are told apart from other fills by their 1.6 width and by lying wholly inside the well.
    std::vector<const FillRecord*> bars;
    for (const auto& f : r.fills())
        if (f.kind == FillRecord::Kind::rectangle && std::abs (f.bounds.getWidth() - 1.6f) < 1.0e-3f
            && well.contains (f.bounds))
            bars.push_back (&f);
    return bars;
}
} // namespace

TEST (ExportPanel, Texts)
{
    const WavFixture wav;
    struct Case
    {
        const char* name;
        std::function<void (PlimoProcessor&)> setup;
        Rect area;
        juce::String text;
        juce::Colour colour;
    };
    // Wraps a model change into a processor setup that applies it through applyEdit with false.
    const auto model = [] (Change change) { return [change] (PlimoProcessor& p) { p.applyEdit (change, false); }; };
    // Expected texts carry no spaces, as the file title shows by removing them from the file name.
    // With freeze on and live off, no file is loaded, so only the prefix shows.
    const Case cases[] {
        { "live title", {}, titleArea, utf8 ("ENTRADAENVIVO\xc2\xb7\xc3\x9aLTIMAVUELTA"), plui::textGrey },
        { "frozen title", model ([] (pl::Model& m) { m.freeze = true; }), titleArea, "CAPTURACONGELADA",
          plui::textGrey },
        { "frozen file stays a file",
          model (
              [] (pl::Model& m)
              {
                  m.freeze = true;
                  m.live = false;
              }),
          titleArea, utf8 ("SAMPLE\xc2\xb7"), plui::textGrey },
        { "file title", [&wav] (PlimoProcessor& p) { p.loadFile (wav.file); }, titleArea,
          utf8 ("SAMPLE\xc2\xb7") + wav.file.getFileNameWithoutExtension().removeCharacters (" "), plui::textGrey },
        { "live again after a file",
          [&wav] (PlimoProcessor& p)
          {
              p.loadFile (wav.file);
              p.enableLive();
          },
          titleArea, utf8 ("ENTRADAENVIVO\xc2\xb7\xc3\x9aLTIMAVUELTA"), plui::textGrey },
        { "waiting hint", {}, well, "Esperandoaudio:dalePLAYentuDAW", barDim },
        { "drop hint", model ([] (pl::Model& m) { m.live = false; }), well,
          utf8 ("Arrastraunaudioaqu\xc3\xad(WAV,AIFF,MP3...)"), barDim },
        { "caption above the tiles", {}, { 1126, 722, 270, 12 }, "ARRASTRAALDAW", plui::textGrey },
        { "WAV icon", {}, { 1140, 740, 36, 44 }, utf8 ("\xe2\x96\xae\xe2\x96\xae\xe2\x96\xae"), plui::accentRed },
        { "WAV text", {}, { 1180, 740, 200, 44 }, "AUDIO.WAV", plui::textWhite },
        { "MIDI icon", {}, { 1140, 792, 36, 44 }, utf8 ("\xe2\x99\xac"), plui::accentCyan },
        { "MIDI text", {}, { 1180, 792, 200, 44 }, "MIDI.MID", plui::textWhite },
        { "caption below",
          {},
          { 1126, 842, 270, 14 },
          utf8 ("AltempodelDAW\xc2\xb7"
                "clic=abrircarpeta"),
          plui::textGrey },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        // Cases without a setup paint the processor as constructed, which shows the live input.
        if (c.setup)
            c.setup (*rig.processor);
        rig.content->peaks.clear(); // the hints show only without an overview
        const auto r = rig.paint();
        EXPECT_EQ (r.renderer->textIn (c.area), c.text);
        const auto glyphs = r.renderer->glyphsIn (c.area);
        // Guards the colour loop below, which would otherwise check nothing.
        ASSERT_FALSE (glyphs.empty());
        for (const auto& g : glyphs)
            EXPECT_EQ (g.colour(), c.colour);
        // A hint in the well is only drawn when there are no bars.
        if (c.area == well)
        {
            EXPECT_TRUE (barsOf (r).empty());
        }
    }
}

TEST (ExportPanel, BarsFollowThePeaks)
{
    for (const bool silent : { false, true })
    {
        SCOPED_TRACE (silent ? "silent" : "loud");
        PanelRig rig;
        installOverview (*rig.content, silent);
        const auto r = rig.paint();
        const auto bars = barsOf (r);
        // One bar at every second x from 48 to 648: i = 0, 2 … 600 gives 301.
        ASSERT_EQ (bars.size(), 301u);
        for (int n = 0; n < 301; ++n)
        {
            const int i = 2 * n;
            // The bar's position is mapped onto the 700 peaks, e.g. i = 300 gives k = 348.
            const auto k = (size_t) juce::jlimit (0, 699, (int) (700.0f * ((float) i / 602.0f)));
            // Peaks are scaled so the largest, 2, fills 96 units, with a floor of 1; k = 348 has
            // peak 1.6, so the height is 76.8. When silent, every bar is 1 high.
            const float height = silent ? 1.0f : std::max (1.0f, 96.0f * rig.content->peaks[k] / 2.0f);
            const auto b = bars[(size_t) n]->bounds;
            EXPECT_NEAR (b.getX(), 48.0f + (float) i, 1.0e-3f) << i;
            EXPECT_NEAR (b.getHeight(), height, 1.0e-3f) << i;
            EXPECT_NEAR (b.getCentreY(), 802.0f, 1.0e-3f) << i;
        }
    }
}

TEST (ExportPanel, MarkersSixteenEqualChops)
{
    for (const bool silent : { false, true })
    {
        PanelRig rig;
        installOverview (*rig.content, silent);
        const auto r = rig.paint();
        std::vector<const FillRecord*> lines;
        for (const auto& f : r.fills())
            if (f.kind == FillRecord::Kind::rectangle && f.colour() == plui::accentCoral.withAlpha (0.25f))
                lines.push_back (&f);
        ASSERT_EQ (lines.size(), 16u);
        float previousLabel = 0.0f;
        for (int j = 0; j < 16; ++j)
        {
            SCOPED_TRACE (j);
            const float x = 48.0f + 37.625f * (float) j;
            // 37.625 is 602 / 16. The line is floored to a whole pixel, one wide, and runs 2 units
            // inside the well's top and bottom.
            EXPECT_EQ (lines[(size_t) j]->bounds, Rect (std::floor (x), 748, 1, 108));
            const auto label = r.renderer->glyphsIn ({ x + 3.0f, 749, 20, 10 });
            ASSERT_FALSE (label.empty());
            EXPECT_EQ (r.renderer->textIn ({ x + 3.0f, 749, 20, 10 }), juce::String (j + 1));
            EXPECT_EQ (label[0].colour().getARGB(), 0xffa5444du);
            EXPECT_FLOAT_EQ (label[0].height, 8.0f);
            if (j > 0)
            {
                // The labels keep the unrounded spacing, so they sit at fractional x.
                EXPECT_NEAR (label[0].baseline.x - previousLabel, 37.625f, 1.0e-3f);
            }
            previousLabel = label[0].baseline.x;
        }
    }
}

TEST (ExportPanel, SoundingChopIsLit)
{
    struct Case
    {
        const char* name;
        Change setup;
        int currentStep, lastPad;
        int lit; // the chop whose bars are lit, -1 none
    };
    // On the pads page the last pad played picks the chop and the current step is ignored: pad 4
    // is lastPad 3, which lights chop 3.
    const auto padsMode = [] (pl::Model& m) { m.mode = PlayMode::pads; };
    // On the sequencer page the playing step's chop in the current bank is lit; a current step of
    // −1 lights nothing.
    const Case cases[] {
        { "the playing step's chop", [] (pl::Model& m) { m.banks[0][3].chop = 5; }, 3, 2, 5 },
        { "nothing plays", {}, -1, 4, -1 },
        { "every step plays chop 0", [] (pl::Model& m) { pl::clearBank (m.banks[0]); }, 7, -1, 0 },
        { "the current bank",
          [] (pl::Model& m)
          {
              m.currentBank = 2;
              m.banks[2][1].chop = 9;
          },
          1, -1, 9 },
        { "pad 4", padsMode, 6, 3, 3 },
        { "pad 16 lights the last bar", padsMode, -1, 15, 15 },
        { "no pad yet", padsMode, 2, -1, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelRig rig;
        rig.processor->applyEdit (c.setup, false);
        // These are stored directly, as the audio thread would.
        rig.processor->currentStep.store (c.currentStep);
        rig.processor->lastPad.store (c.lastPad);
        installOverview (*rig.content);
        const auto r = rig.paint();
        int litBars = 0;
        // Each bar's pixel is sampled on the well's centre row, y = 802.
        for (int i = 0; i <= 600; i += 2)
        {
            const bool lit = chopOfBar (i) == c.lit;
            litBars += lit ? 1 : 0;
            if (! isMarkerColumn (48 + i))
            {
                EXPECT_EQ (pixelAt (r.image, 48 + i, 802), lit ? plui::accentCoral : barDim) << i;
            }
        }
        EXPECT_EQ (litBars > 0, c.lit >= 0);
        if (c.lit == 15)
        {
            // The rightmost bar, at x 648 (i = 600), belongs to chop 15.
            EXPECT_EQ (pixelAt (r.image, 648, 802), plui::accentCoral);
        }
    }
}

TEST (ExportPanel, DashedTiles)
{
    PanelRig rig;
    const auto r = rig.paint();
    std::vector<const FillRecord*> outlines;
    for (const auto& f : r.fills())
        if (f.kind == FillRecord::Kind::path && f.colour() == tileOutline)
            outlines.push_back (&f);
    ASSERT_EQ (outlines.size(), 2u);
    for (size_t t = 0; t < 2; ++t)
    {
        SCOPED_TRACE (t);
        const auto tile = (t == 0 ? wavTile : midiTile).toFloat();
        const auto b = outlines[t]->bounds;
        EXPECT_NEAR (b.getX(), tile.getX(), 0.01f);
        EXPECT_NEAR (b.getY(), tile.getY(), 0.01f);
        EXPECT_NEAR (b.getRight(), tile.getRight(), 0.01f);
        EXPECT_NEAR (b.getBottom(), tile.getBottom(), 0.01f);
        // About 611 units of outline in dashes of 5 every 9.
        const auto dashes = editor_testing::subPathBounds (outlines[t]->path).size();
        // 611 / 9 gives about 68 dashes, so the bounds leave room around that.
        EXPECT_GT (dashes, 60u);
        EXPECT_LT (dashes, 75u);
    }
}

TEST (ExportPanel, SequencerPageInAWindow)
{
    const WavFixture wav;
    PlimoProcessor processor;
    ASSERT_TRUE (processor.loadFile (wav.file));

    auto editor = std::make_unique<PlimoEditor> (processor);
    // At scale 1, design units equal window pixels, which the height of 900 confirms.
    editor->setScale (1.0f);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // The window's refresh computes the overview.
    ASSERT_TRUE (editor_testing::pumpUntil ([&] { return ! editor->content->peaks.empty(); }, 400));
    ASSERT_EQ (editor->getHeight(), 900);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // The bars' band: 96 units centred on y 802.
    const juce::Rectangle<int> bars { 48, 754, 602, 96 };
    // Bars in the well, none lit while nothing plays.
    EXPECT_GT (editor_testing::countPixelsNear (image, bars, barDim), 500);
    // Nothing plays, so no chop is lit.
    EXPECT_EQ (editor_testing::countPixelsNear (image, bars, plui::accentCoral), 0);
    // The tiles' outlines: dashes along their straight top and bottom edges.
    for (const auto& tile : { wavTile, midiTile })
        for (const int y : { tile.getY(), tile.getBottom() - 1 })
        {
            // Rows along the top and bottom edges, inset 12 from each side to stay off the rounded
            // corners. Dashes of 5 in 9 cover about 55 %, so 40 % to 70 % of 246, that is 98 to
            // 172 pixels, is expected.
            const int dashed =
                editor_testing::countPixelsNear (image, { tile.getX() + 12, y, tile.getWidth() - 24, 1 }, tileOutline);
            EXPECT_GT (dashed, (tile.getWidth() - 24) * 4 / 10) << y;
            EXPECT_LT (dashed, (tile.getWidth() - 24) * 7 / 10) << y;
        }
    // The editor goes before the processor and the file it loaded.
    editor.reset();
}
