// The bottom panel: the source overview and the export tiles.
#include "Content.h"
#include "Paint.h"

#include <algorithm>

namespace plui
{
namespace
{
const juce::Colour markerLabel { 0xffa5444d };
const juce::Colour tileOutline { 0xff4a4f59 };

// The overview's bars: one every two units over 602, each of the chop whose marker it
// last passed (the first chop's before any marker).
constexpr int lastBar = 600;
int chopOfBar (const std::vector<float>& chopMarkers, int i)
{
    const float f = (float) i / 602.0f;
    int w = 0;
    for (size_t j = 0; j < chopMarkers.size(); ++j)
        if (f >= chopMarkers[j])
            w = (int) j;
    return w;
}

// A dashed tile: the drop target look, a faint fill under a dashed rounded outline.
void drawTile (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, const juce::String& icon,
               const juce::String& text)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (juce::Colour (0x05ffffff));
    g.fillRoundedRectangle (area, 10.0f);

    juce::Path outline;
    outline.addRoundedRectangle (x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 10.0f);
    const float dashes[] = { 5.0f, 4.0f };
    juce::Path dashed;
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (tileOutline);
    g.fillPath (dashed);

    drawText (g, icon, { x + 14.0f, y, 36.0f, h }, 12.0f, 2, colour, juce::Justification::centredLeft, 0.0f);
    drawText (g, text, { x + 54.0f, y, 200.0f, h }, 11.0f, 2, textWhite, juce::Justification::centredLeft, 1.5f);
}

// The source's name is read under the edit lock, as the file members are.
void paintTitle (juce::Graphics& g, Content& content, const pl::Model& model)
{
    auto& processor = content.processor;
    juce::String title;
    if (model.live)
        title = model.freeze ? utf8 ("CAPTURA CONGELADA") : utf8 ("ENTRADA EN VIVO \xc2\xb7 \xc3\x9aLTIMA VUELTA");
    else
        title = utf8 ("SAMPLE \xc2\xb7 ")
                + processor.readModel ([&processor] (const pl::Model&) { return processor.file.fileBaseName; });
    content.paintSectionTitle (g, 44.0f, 724.0f, title);
}

// One bar every two units over 602 units, and the chop markers; a hint without audio.
void paintOverview (juce::Graphics& g, const Content& content, const pl::Model& model, juce::Rectangle<float> well)
{
    const auto& peaks = content.peaks;
    const auto& chopMarkers = content.chopMarkers;
    if (peaks.empty())
    {
        drawText (g,
                  model.live ? utf8 ("Esperando audio: dale PLAY en tu DAW")
                             : utf8 ("Arrastra un audio aqu\xc3\xad (WAV, AIFF, MP3...)"),
                  well, 11.0f, 1, textDimRed, juce::Justification::centred, 0.0f);
    }
    else
    {
        // The whole chopped span, each bar coloured by the chop whose marker it last passed.
        const int h = Content::soundingChop (model, content.published);
        const int count = (int) peaks.size();
        const float top = std::max (0.0001f, *std::max_element (peaks.begin(), peaks.end()));
        for (int i = 0; i <= lastBar; i += 2)
        {
            const float f = (float) i / 602.0f;
            const float peak = peaks[(size_t) juce::jlimit (0, count - 1, (int) ((float) count * f))];
            const int w = chopOfBar (chopMarkers, i);
            const float height = std::max (1.0f, 96.0f * peak / top);
            g.setColour (w == h ? accentCoral : textDimRed);
            g.fillRect (juce::Rectangle<float> (48.0f + (float) i, 802.0f - height / 2.0f, 1.6f, height));
        }

        for (size_t j = 0; j < chopMarkers.size(); ++j)
        {
            const float x = 48.0f + 602.0f * chopMarkers[j];
            g.setColour (accentCoral.withAlpha (0.25f));
            g.fillRect (juce::Rectangle<float> ((float) (int) x, 748.0f, 1.0f, 108.0f));
            drawText (g, juce::String ((int) j + 1), { x + 3.0f, 749.0f, 20.0f, 10.0f }, 8.0f, 0, markerLabel,
                      juce::Justification::centredLeft, 0.0f);
        }
    }
}
} // namespace

int Content::soundingChop (const pl::Model& model, const LiveValues& values)
{
    if (model.mode == PlayMode::pads)
        return values.lastPad;
    if (values.step < 0 || values.step >= pl::maxSteps)
        return -1;
    return model.playingBank()[(size_t) values.step].chop;
}

juce::Rectangle<int> Content::overviewChopArea (int chop) const
{
    if (peaks.empty())
        return {};
    int first = -1, last = -1;
    for (int i = 0; i <= lastBar; i += 2)
        if (chopOfBar (chopMarkers, i) == chop)
        {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return {};
    // Bars 1.6 wide, at most 96 tall about y = 802 (the last ends short of the knob beside).
    return { 47 + first, 753, last - first + 3, 98 };
}

void Content::overviewTextAreas (std::vector<juce::Rectangle<int>>& areas) const
{
    if (peaks.empty())
        return;
    for (const float marker : chopMarkers)
        areas.push_back (juce::Rectangle<float> (48.0f + 602.0f * marker + 3.0f, 749.0f, 20.0f, 10.0f)
                             .expanded (3.0f)
                             .getSmallestIntegerContainer());
}

// Fixed: the well, the caption and the tiles; the title and the overview are live.
void Content::paintExport (juce::Graphics& g, const pl::Model& model, Layer layer)
{
    const bool fixed = drawsFixed (layer), live = drawsLive (layer);
    const juce::Rectangle<float> well { 44.0f, 746.0f, 610.0f, 112.0f };
    if (live)
        paintTitle (g, *this, model);
    if (fixed)
        drawDisplay (g, well, 12.0f);
    if (live)
        paintOverview (g, *this, model, well);
    if (! fixed)
        return;

    drawText (g, "ARRASTRA AL DAW", { 1126.0f, 722.0f, 270.0f, 12.0f }, 9.0f, 1, textGrey,
              juce::Justification::centredLeft, 2.0f);
    drawTile (g, wavTileArea, accentRed, utf8 ("\xe2\x96\xae\xe2\x96\xae\xe2\x96\xae"), "AUDIO .WAV");
    drawTile (g, midiTileArea, accentCyan, utf8 ("\xe2\x99\xac"), "MIDI .MID");
    drawText (g, utf8 ("Al tempo del DAW \xc2\xb7 clic = abrir carpeta"), { 1126.0f, 842.0f, 270.0f, 14.0f }, 9.0f, 0,
              textGrey, juce::Justification::centredLeft, 0.0f);
}
} // namespace plui
