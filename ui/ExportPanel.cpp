// The bottom panel: its title, the well the source overview shows in (SourceOverview.cpp
// draws it) and the export tiles.
#include "Content.h"
#include "Paint.h"

#include <algorithm>

namespace plui
{
namespace
{
const juce::Colour tileOutline { 0xff4a4f59 };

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
} // namespace

// Fixed: the well, the caption and the tiles; the title and the overview change.
void Content::paintExport (juce::Graphics& g, const pl::Model& model, Layer layer)
{
    const bool fixed = drawsFixed (layer), changing = drawsChanging (layer);
    const juce::Rectangle<float> well { 44.0f, 746.0f, 610.0f, 112.0f };
    if (changing)
        paintTitle (g, *this, model);
    if (fixed)
        drawDisplay (g, well, 12.0f);
    if (changing)
        paintOverview (g, model, well);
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
