// The left panel: chop grid, step count, source and capture freeze; the file chooser its
// "Archivo" pill opens.
#include "Content.h"
#include "Guarded.h"
#include "Paint.h"

namespace plui
{
namespace
{
using Rect = juce::Rectangle<float>;

// The panel's small captions sit above each group of pills.
void drawLabel (juce::Graphics& g, const juce::String& text, Rect area)
{
    drawText (g, text, area, 9.0f, 1, textGrey, juce::Justification::centredLeft, 2.0f);
}

void drawSwitch (juce::Graphics& g, Layer layer, Rect area, const juce::String& text, bool lit,
                 juce::Colour accent = accentRed)
{
    drawPill (g, area, text, lit, accent, true, 11.0f, layer);
}

constexpr const char* gridTexts[] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1 COMP" };
} // namespace

// The title, the captions and the pills' faces are fixed; the pills' marks change.
void Content::paintChopSettings (juce::Graphics& g, const pl::Model& model, Layer layer)
{
    const bool fixed = drawsFixed (layer), changing = drawsChanging (layer);
    if (fixed)
    {
        paintSectionTitle (g, 40.0f, 108.0f, "CORTE");
        drawLabel (g, utf8 ("TAMAÑO DEL CHOP"), { 40.0f, 140.0f, 220.0f, 12.0f });
    }
    for (int i = 0; i < 6; ++i)
    {
        const Rect area (40.0f + (float) (i % 3) * 78.666664f, 158.0f + (float) (i / 3) * 40.0f, 72.666664f, 34.0f);
        drawSwitch (g, layer, area, gridTexts[i], model.division == i);
        if (changing)
            addHitZone (area, [this, i] (const juce::MouseEvent&) { edit ([i] (pl::Model& m) { m.division = i; }); });
    }

    const Rect transientPill (40.0f, 238.0f, 230.0f, 34.0f);
    drawSwitch (g, layer, transientPill, utf8 ("TRANSIENTE · corta en cada golpe"),
                model.division == pl::transientDivision);
    if (changing)
        addHitZone (transientPill, [this] (const juce::MouseEvent&)
                    { edit ([] (pl::Model& m) { m.division = pl::transientDivision; }); });

    if (fixed)
        drawLabel (g, "PASOS / CHOPS", { 40.0f, 286.0f, 220.0f, 12.0f });
    for (int j = 0; j < 4; ++j)
    {
        const int n = 4 + 4 * j;
        const Rect area (40.0f + (float) j * 59.0f, 304.0f, 53.0f, 34.0f);
        drawSwitch (g, layer, area, juce::String (n), model.numSteps == n);
        if (! changing)
            continue;
        // A shorter pattern keeps the selections on steps and pads that still exist.
        addHitZone (area,
                    [this, n] (const juce::MouseEvent&)
                    {
                        edit (
                            [n] (pl::Model& m)
                            {
                                m.numSteps = n;
                                m.selectedStep = juce::jmin ((int) m.selectedStep, n - 1);
                                m.selectedPad = juce::jmin ((int) m.selectedPad, n - 1);
                            });
                    });
    }

    if (fixed)
        drawLabel (g, "FUENTE", { 40.0f, 574.0f, 220.0f, 12.0f });
    const Rect livePill (40.0f, 592.0f, 112.0f, 34.0f), filePill (158.0f, 592.0f, 112.0f, 34.0f),
        freezePill (40.0f, 632.0f, 230.0f, 34.0f);
    drawSwitch (g, layer, livePill, "En vivo", model.live);
    drawSwitch (g, layer, filePill, "Archivo", ! model.live);
    drawSwitch (g, layer, freezePill, utf8 (model.freeze ? "❄ Congelado (no captura)" : "❄ Congelar captura"),
                model.freeze, accentCyan);
    if (! changing)
        return;

    // The switch to live capture is a command with its own undo entry; the file pill only
    // opens the chooser, and a load that succeeds records itself.
    addHitZone (livePill, [this] (const juce::MouseEvent&) { processor.enableLive(); });
    addHitZone (filePill, [this] (const juce::MouseEvent&) { chooseAudioFile(); });
    addHitZone (freezePill, [this] (const juce::MouseEvent&) { edit ([] (pl::Model& m) { m.freeze = ! m.freeze; }); });
}

void Content::chooseAudioFile()
{
    const juce::String title ("Elige un audio para cortar");
    const juce::String patterns ("*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");
    const int browserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The chooser must outlive its asynchronous dialog; a new click replaces the old one.
    fileChooser = std::make_unique<juce::FileChooser> (title, juce::File(), patterns, true);
    seams.launchChooser (*fileChooser, title, patterns, browserFlags,
                         [this] (const juce::FileChooser& c) { guarded ([&] { onAudioFileChosen (c); }); });
}

void Content::onAudioFileChosen (const juce::FileChooser& chooser)
{
    // A cancel leaves everything as it was; a chosen file refreshes the overview whether or
    // not it loaded.
    const auto file = chooser.getResult();
    if (! file.existsAsFile())
        return;
    processor.loadFile (file);
    refreshOverview();
    repaintAll();
}
} // namespace plui
