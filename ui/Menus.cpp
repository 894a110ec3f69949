// The popup menus: main, key, style, factory presets and the step menu of the ring.
#include "Content.h"
#include "Guarded.h"
#include "Paint.h"
#include "PlimoEditor.h"
#include "model/Generator.h"

#include <cstdint>

namespace plui
{
namespace
{
const int windowPercents[] = { 60, 70, 85, 100, 115, 130 };

// The running product's version (from the build); the about line names it beside the
// product and its maker.
const char* const productVersion = PLIMO_VERSION_STRING;

// Main menu ids; a window size is 100 + its percentage.
enum MainMenuId
{
    fourVariations = 2,
    openExportFolder = 3,
    aboutLine = 4,
    windowSizeBase = 100
};
} // namespace

void Content::showMenu (juce::PopupMenu& menu, juce::Rectangle<float> anchor, std::function<void (int)> result)
{
    // The panel has no look and feel of its own: this is the editor's, found up the parents.
    menu.setLookAndFeel (&getLookAndFeel());

    // The anchor is in design units; localAreaToGlobal applies the window's scale.
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (
        localAreaToGlobal (anchor.toNearestInt()));

    // A dismissed menu, or one JUCE closes because the panel went away, reports 0: nothing
    // runs. A choice whose answer arrives after the panel went away reaches nothing either.
    seams.showMenu (menu, options,
                    [panel = juce::Component::SafePointer<Content> (this), result = std::move (result)] (int id)
                    {
                        if (id != 0 && result && panel != nullptr)
                            guarded ([&] { result (id); });
                    });
}

//============================================================================== builders
juce::PopupMenu Content::buildMainMenu()
{
    juce::PopupMenu sizes;
    for (int percent : windowPercents)
        sizes.addItem (windowSizeBase + percent, juce::String (percent) + " %");

    juce::PopupMenu menu;
    menu.addSubMenu (utf8 ("Tamaño de la ventana"), sizes);
    menu.addItem (fourVariations, "Generar las 4 variaciones");
    menu.addItem (openExportFolder, utf8 ("Abrir carpeta de exportación"));
    menu.addSeparator();
    menu.addItem (aboutLine, processor.getName() + " " + productVersion + utf8 (" · VANTE-WORKS"), false, false);
    return menu;
}

juce::PopupMenu Content::buildKeyMenu()
{
    const bool autoKey = processor.readModel ([] (const pl::Model& m) { return m.autoKey; });

    juce::PopupMenu minor, major;
    for (int k = 0; k < 12; ++k)
    {
        minor.addItem (100 + k, juce::String (solfegeNoteNames[k]) + " menor");
        major.addItem (200 + k, juce::String (solfegeNoteNames[k]) + " mayor");
    }

    // The fixed key is not ticked: the readout already shows it, the tick is for the mode.
    juce::PopupMenu menu;
    menu.addItem (1, utf8 ("Automática (detecta la tonalidad)"), true, autoKey);
    menu.addSubMenu ("Menor", minor);
    menu.addSubMenu ("Mayor", major);
    return menu;
}

juce::PopupMenu Content::buildStyleMenu()
{
    const int style = processor.readModel ([] (const pl::Model& m) { return (int) m.style; });

    juce::PopupMenu menu;
    for (int s = 0; s < 8; ++s)
        menu.addItem (s + 1, styleName (s), true, s == style);
    menu.addSeparator();
    // A caption, not a choice: every pick above also generates.
    menu.addItem (100, "Elegir y GENERAR", false, false);
    return menu;
}

juce::PopupMenu Content::buildPresetMenu()
{
    const auto current = processor.readModel ([] (const pl::Model& m) { return m.presetName; });

    juce::PopupMenu menu;
    menu.addSectionHeader ("PRESETS DE FABRICA");
    const auto& presets = factoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto name = juce::String::fromUTF8 (presets[i].name);
        menu.addItem ((int) i + 1, name, true, name == current);
    }
    return menu;
}

juce::PopupMenu Content::buildStepMenu (int stepIndex)
{
    const auto model = processor.modelCopy();
    const auto& step = model.playingBank()[(size_t) juce::jlimit (0, pl::maxSteps - 1, stepIndex)];

    // Only the chops the pattern plays are offered; a chop beyond them shows no tick.
    juce::PopupMenu chops;
    const int playable = juce::jlimit (0, pl::maxSteps, (int) model.numSteps);
    for (int i = 0; i < playable; ++i)
        chops.addItem (100 + i, "Chop " + juce::String (i + 1), true, i == step.chop);

    juce::PopupMenu menu;
    menu.addSubMenu ("Que chop suena", chops);
    menu.addItem (1, "Reversa", true, step.reverse);
    menu.addItem (2, "Mute", true, step.mute);
    menu.addItem (3, "Bloquear (GENERAR no lo cambia)", true, step.lock);
    menu.addItem (4, "Limpiar este paso", true, false);
    return menu;
}

//============================================================================== showing
void Content::showMainMenu (juce::Rectangle<float> anchor)
{
    auto menu = buildMainMenu();
    showMenu (menu, anchor, [this] (int id) { onMainMenuResult (id); });
}

void Content::showKeyMenu (juce::Rectangle<float> anchor)
{
    auto menu = buildKeyMenu();
    showMenu (menu, anchor, [this] (int id) { onKeyMenuResult (id); });
}

void Content::showStyleMenu (juce::Rectangle<float> anchor)
{
    auto menu = buildStyleMenu();
    showMenu (menu, anchor, [this] (int id) { onStyleMenuResult (id); });
}

void Content::showPresetMenu (juce::Rectangle<float> anchor)
{
    auto menu = buildPresetMenu();
    showMenu (menu, anchor, [this] (int id) { onPresetMenuResult (id); });
}

//============================================================================== results
void Content::onMainMenuResult (int id)
{
    if (id > windowSizeBase)
    {
        // The window size is the window's business; the model and the undo list stay out of it.
        if (auto* editor = findParentComponentOfClass<PlimoEditor>())
            editor->setScale ((float) (id - windowSizeBase) / 100.0f);
        return;
    }

    if (id == fourVariations)
    {
        const float density = processor.parameters.getRawParameterValue (paramid::density)->load();
        edit ([density] (pl::Model& m) { generateAllVariations (m, density); });
    }
    else if (id == openExportFolder)
    {
        seams.reveal (processor.getExportFolder());
    }
}

void Content::onKeyMenuResult (int id)
{
    // Only ids the menu offers: a stray one must not store a root outside 0..11.
    const bool fixedKey = (id >= 100 && id < 112) || (id >= 200 && id < 212);
    if (id != 1 && ! fixedKey)
        return;

    edit (
        [id] (pl::Model& m)
        {
            if (id == 1)
            {
                m.autoKey = true; // the stored fixed key waits for the switch back
                return;
            }
            m.autoKey = false;
            m.keyRoot = id % 100;
            m.keyMinor = id < 200;
        });
}

void Content::onStyleMenuResult (int id)
{
    if (id < 1 || id > 8)
        return;

    // Two undo entries: one undo keeps the new style with the old pattern, a second the old style.
    edit ([id] (pl::Model& m) { m.style = id - 1; });
    processor.generatePattern();
    repaintAll();
}

void Content::onPresetMenuResult (int id)
{
    if (id < 1 || id > (int) factoryPresets().size())
        return;

    processor.loadPreset (id - 1);
    repaintAll();
}

void Content::onStepMenuResult (int stepIndex, int id)
{
    if (stepIndex < 0 || stepIndex >= pl::maxSteps)
        return;
    const bool chopChoice = id >= 100 && id < 100 + pl::maxSteps;
    if (! chopChoice && (id < 1 || id > 4))
        return;

    // The step is looked up when the choice is made, not when the menu opened.
    edit (
        [stepIndex, id] (pl::Model& m)
        {
            auto& step = m.playingBank()[(size_t) stepIndex];
            if (id >= 100)
                step.chop = id - 100;
            else if (id == 1)
                step.reverse = ! step.reverse;
            else if (id == 2)
                step.mute = ! step.mute;
            else if (id == 3)
                step.lock = ! step.lock;
            else
            {
                step = pl::Step {}; // lock included
                step.chop = stepIndex;
            }
        });
}

void Content::generateAllVariations (pl::Model& model, float density)
{
    // Each bank gets its own seed, 101 on from the one before, and a density 0.1 denser;
    // each keeps its own locked steps. The seed wraps in 32 bits as the generator's key does.
    for (int i = 0; i < pl::numBanks; ++i)
    {
        model.seed = (int32_t) ((uint32_t) model.seed + 101u);
        const float d = std::min ((float) i * 0.1f + density, 1.0f);
        auto& bank = model.banks[(size_t) i];
        bank = buildStyleBank (model.style, model.numSteps, d, model.seed, bank);
    }
}
} // namespace plui
