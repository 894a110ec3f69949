// The right panel: the selected step or pad, its chop, its buttons and the key-tuning switch.
#include "Content.h"
#include "Paint.h"

#include <cmath>

namespace plui
{
namespace
{
using Rect = juce::Rectangle<float>;

juce::String twoDigits (int value)
{
    return juce::String (value).paddedLeft ('0', 2);
}

// 1 -> 2 -> 4 -> 8 -> 1. Counts the cycle never produces (a restored 3, say) still land in
// 1..8, the range the renderer plays, so the button never names a count that is not heard.
int nextStutter (int stutter)
{
    return stutter < 8 ? juce::jmin (8, juce::jmax (1, stutter) * 2) : 1;
}

juce::String chipText (const pl::Step& record)
{
    juce::String text;
    if (record.reverse)
        text << utf8 ("\xe2\x97\x84 REV");
    if (record.stutter > 1)
    {
        if (text.isNotEmpty())
            text << utf8 (" \xc2\xb7 ");
        text << "x" << record.stutter;
    }
    return text;
}

juce::String keySwitchText (int root, bool minor)
{
    return utf8 ("\xe2\x99\xaa Afinar a ") + solfegeNoteNames[wrapIndex (root, 12)] + (minor ? " menor" : " mayor");
}

juce::String tuningHint (float semitones)
{
    // A value the analysis could not make finite says as little as no note at all.
    if (! std::isfinite (semitones) || std::abs (semitones) < 0.01f)
        return utf8 ("Este chop ya est\xc3\xa1 en tono (o no tiene nota)");
    return juce::String ("Este chop se mueve ") + (semitones > 0.0f ? "+" : "") + juce::String (semitones, 2) + " st";
}

Rect buttonArea (int index)
{
    return { 1170.0f + 118.0f * (float) (index % 2), 254.0f + 40.0f * (float) (index / 2), 112.0f, 34.0f };
}

// A pad as it is before anyone touches it: its own chop, nothing switched on.
void resetPad (pl::Model& m)
{
    const int index = juce::jlimit (0, pl::maxSteps - 1, (int) m.selectedPad);
    pl::Step fresh;
    fresh.chop = index;
    m.pads[(size_t) index] = fresh;
}
} // namespace

// Fixed: the wells, the captions, the selector's arrows and the pills' faces; the title, the
// chip and the chop's bars end above the wells and captions drawn after them.
void Content::paintDetail (juce::Graphics& g, const pl::Model& model, Layer layer)
{
    const bool fixed = drawsFixed (layer), changing = drawsChanging (layer);
    const bool padsMode = model.mode == PlayMode::pads;
    const auto& record = selectedRecord (model);
    // Pad k always plays chop k; a step plays the chop it names.
    const int chop = padsMode ? (int) model.selectedPad : (int) record.chop;

    if (changing)
        paintDetailTitle (g, model, record);

    // The chop in full colour: a muted record is dimmed in the ring, not here.
    if (fixed)
        drawDisplay (g, { 1170.0f, 132.0f, 230.0f, 70.0f }, 10.0f);
    if (changing)
        drawBars (g, { 1182.0f, 140.0f, 206.0f, 54.0f }, peaks, chopStart (chop), chopEnd (chop), record.reverse,
                  record.reverse ? accentCyan : accentRed);

    if (padsMode)
    {
        if (fixed)
            drawText (g, "Toca la tecla o haz clic en el pad", { 1170.0f, 212.0f, 230.0f, 32.0f }, 9.5f, 1, textGrey,
                      juce::Justification::centredLeft, 0.0f);
    }
    else
    {
        paintChopSelector (g, record, fixed, changing);
    }

    paintDetailButtons (g, record, padsMode, layer);
    paintKeySwitch (g, model, layer);
    if (! changing)
        return;

    // The analysis result as it is, whatever the switch or the "afinar" amount make of it.
    const float semitones = published.tuning[juce::jlimit (0, pl::maxSteps - 1, chop)];
    drawText (g, tuningHint (semitones), { 1170.0f, 648.0f, 230.0f, 14.0f }, 9.0f, 0, textGrey,
              juce::Justification::centredLeft, 0.0f);
}

// "PAD 03" or "PASO 03", and the chip naming what the record does besides playing its chop.
void Content::paintDetailTitle (juce::Graphics& g, const pl::Model& model, const pl::Step& record)
{
    const bool padsMode = model.mode == PlayMode::pads;
    const int selected = padsMode ? (int) model.selectedPad : (int) model.selectedStep;
    paintSectionTitle (g, 1170.0f, 108.0f, (padsMode ? "PAD " : "PASO ") + twoDigits (selected + 1));
    const auto chip = chipText (record);
    if (chip.isNotEmpty())
        drawChip (g, { 1316.0f, 106.0f, 84.0f, 18.0f }, chip, accentCyan);
}

// The step's chop between two arrows that step it down and up.
void Content::paintChopSelector (juce::Graphics& g, const pl::Step& record, bool fixed, bool changing)
{
    // The two digits stay well clear of the arrows on either side.
    if (fixed)
    {
        drawText (g, "SUENA EL CHOP", { 1170.0f, 212.0f, 120.0f, 32.0f }, 9.0f, 1, textGrey,
                  juce::Justification::centredLeft, 1.6f);
        drawDisplay (g, { 1290.0f, 212.0f, 110.0f, 32.0f }, 8.0f);
        drawText (g, utf8 ("\xe2\x97\x82"), { 1290.0f, 212.0f, 26.0f, 32.0f }, 13.0f, 0, accentCoral,
                  juce::Justification::centred, 0.0f);
    }
    if (changing)
        drawText (g, twoDigits (record.chop + 1), { 1290.0f, 212.0f, 110.0f, 32.0f }, 15.0f, 1, accentCoral,
                  juce::Justification::centred, 0.0f);
    if (fixed)
        drawText (g, utf8 ("\xe2\x96\xb8"), { 1374.0f, 212.0f, 26.0f, 32.0f }, 13.0f, 0, accentCoral,
                  juce::Justification::centred, 0.0f);
    if (! changing)
        return;

    // The edit looks its record up again: the model it runs on is the one that counts.
    addHitZone ({ 1290.0f, 212.0f, 40.0f, 32.0f },
                [this] (const juce::MouseEvent&)
                {
                    edit (
                        [] (pl::Model& m)
                        {
                            auto& s = selectedRecord (m);
                            s.chop = wrapIndex (s.chop + m.numSteps - 1, m.numSteps);
                        });
                });
    addHitZone ({ 1360.0f, 212.0f, 40.0f, 32.0f },
                [this] (const juce::MouseEvent&)
                {
                    edit (
                        [] (pl::Model& m)
                        {
                            auto& s = selectedRecord (m);
                            s.chop = wrapIndex (s.chop + 1, m.numSteps);
                        });
                });
}

// Six switches of the record, two by two; the sixth locks a step or resets a pad.
void Content::paintDetailButtons (juce::Graphics& g, const pl::Step& record, bool padsMode, Layer layer)
{
    struct Button
    {
        juce::String text;
        bool lit;
        juce::Colour colour;
        std::function<void (pl::Model&)> change;
    };
    const Button buttons[6] = {
        { "Reversa", record.reverse, accentCyan,
          [] (pl::Model& m)
          {
              auto& s = selectedRecord (m);
              s.reverse = ! s.reverse;
          } },
        { record.stutter <= 1 ? juce::String ("Stutter") : "Stutter x" + juce::String (record.stutter),
          record.stutter > 1, accentRed,
          [] (pl::Model& m)
          {
              auto& s = selectedRecord (m);
              s.stutter = nextStutter (s.stutter);
          } },
        { "Tape stop", record.tapeStop, accentRed,
          [] (pl::Model& m)
          {
              auto& s = selectedRecord (m);
              s.tapeStop = ! s.tapeStop;
          } },
        { "Gate", record.gate, accentRed,
          [] (pl::Model& m)
          {
              auto& s = selectedRecord (m);
              s.gate = ! s.gate;
          } },
        { "Mute", record.mute, accentRed,
          [] (pl::Model& m)
          {
              auto& s = selectedRecord (m);
              s.mute = ! s.mute;
          } },
        // What the sixth button does is fixed by the mode this paint shows.
        padsMode ? Button { "Reset pad", false, accentOrange, resetPad }
                 : Button { "Bloquear", record.lock, accentOrange,
                            [] (pl::Model& m)
                            {
                                auto& s = selectedRecord (m);
                                s.lock = ! s.lock;
                            } },
    };
    for (int b = 0; b < 6; ++b)
    {
        const auto& button = buttons[b];
        drawPill (g, buttonArea (b), button.text, button.lit, button.colour, true, 11.0f, layer);
        if (drawsChanging (layer))
            addHitZone (buttonArea (b), [this, change = button.change] (const juce::MouseEvent&) { edit (change); });
    }
}

// Tunes every chop to the key: the detected one with automatic key on, else the model's.
void Content::paintKeySwitch (juce::Graphics& g, const pl::Model& model, Layer layer)
{
    int root = model.keyRoot;
    bool minor = model.keyMinor;
    if (model.autoKey)
    {
        const auto detected = published.detailKey;
        root = detected.root;
        minor = detected.minor;
    }
    drawPill (g, { 1170.0f, 610.0f, 230.0f, 34.0f }, keySwitchText (root, minor), model.tune, accentOrange, true, 11.0f,
              layer);
    if (drawsChanging (layer))
        addHitZone ({ 1170.0f, 610.0f, 230.0f, 34.0f },
                    [this] (const juce::MouseEvent&) { edit ([] (pl::Model& m) { m.tune = ! m.tune; }); });
}
} // namespace plui
