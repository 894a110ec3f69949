// The plug-in state as a tree: the parameter tree and the model as one "PLIMOSTATE"
// tree. Stored values are untrusted: parameter values are kept inside their ranges and
// step values that would poison the audio are replaced.
#include "edits/StateCodec.h"
#include "edits/StepCodec.h"

#include <cmath>

const juce::Identifier stateType ("PLIMOSTATE");
const juce::Identifier modelType ("PLIMO");

namespace
{
const char* const bankKeys[pl::numBanks] = { "v0", "v1", "v2", "v3" };

//==============================================================================
int readInt (const juce::ValueTree& tree, const char* key, int fallback, int lo, int hi)
{
    return juce::jlimit (lo, hi, (int) tree.getProperty (key, fallback));
}

bool readBool (const juce::ValueTree& tree, const char* key, bool fallback)
{
    return (bool) tree.getProperty (key, fallback);
}

// A stored step text may hold "nan" or "inf" (or values from a damaged file); those
// would turn every later sample of a voice or filter into NaN, so they fall back to the
// step defaults, and pan stays within the range the renderers rely on.
void sanitiseBank (pl::Bank& bank) noexcept
{
    for (auto& step : bank)
    {
        if (! std::isfinite (step.pitch))
            step.pitch = 0.0f;
        if (! std::isfinite (step.filter))
            step.filter = 1.0f;
        if (! std::isfinite (step.volume))
            step.volume = 0.0f;
        if (! std::isfinite (step.pan))
            step.pan = 0.0f;
        step.pan = juce::jlimit (-1.0f, 1.0f, step.pan);
    }
}
} // namespace

// The stored parameter tree as JUCE's parameter state should see it: the first "PARAM" of
// each of our ids, in stored order, nothing else (JUCE would keep unknown children and
// duplicates in its state and save them again). A value that is not a finite number is
// dropped, so the parameter takes its default; the others are held within the range.
juce::ValueTree cleanParameterTree (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& stored)
{
    const juce::Identifier paramType ("PARAM"), idKey ("id"), valueKey ("value");
    juce::ValueTree clean (stored.getType());
    juce::StringArray taken;

    for (const auto& child : stored)
    {
        if (! child.hasType (paramType))
            continue;

        const auto id = child.getProperty (idKey).toString();
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr || taken.contains (id))
            continue;
        taken.add (id);

        juce::ValueTree param (paramType);
        param.setProperty (idKey, id, nullptr);
        if (child.hasProperty (valueKey))
        {
            const auto& storedValue = child.getProperty (valueKey);
            const double value = storedValue;
            if (std::isfinite (value))
            {
                const auto& range = parameter->getNormalisableRange();
                const double held = juce::jlimit ((double) range.start, (double) range.end, value);
                param.setProperty (valueKey, held != value ? juce::var (held) : storedValue, nullptr);
            }
        }
        clean.appendChild (param, nullptr);
    }
    return clean;
}
//==============================================================================
pl::Model readModelFromTree (const juce::ValueTree& tree)
{
    pl::Model m;
    if (! tree.isValid())
        return m;

    m.mode = (PlayMode) readInt (tree, "mode", 0, 0, 1);
    m.division = readInt (tree, "div", 1, 0, 6);
    m.numSteps = readInt (tree, "steps", 16, 4, 16);

    for (int b = 0; b < pl::numBanks; ++b)
        if (tree.hasProperty (bankKeys[b]))
            m.banks[(size_t) b] = bankFromText (tree.getProperty (bankKeys[b]).toString());

    m.currentBank = readInt (tree, "cur", 0, 0, 3);

    if (tree.hasProperty ("pads"))
        m.pads = bankFromText (tree.getProperty ("pads").toString());

    m.padMode = (PadMode) readInt (tree, "pmode", 0, 0, 2);
    m.velocity = readBool (tree, "vel", true);
    m.choke = readBool (tree, "choke", false);
    m.style = readInt (tree, "style", 0, 0, 7);
    m.seed = (int) tree.getProperty ("seed", 1);
    m.autoKey = readBool (tree, "kauto", true);
    m.keyRoot = readInt (tree, "kroot", 9, 0, 11);
    m.keyMinor = readBool (tree, "kmin", true);
    m.tune = readBool (tree, "tune", true);
    m.live = readBool (tree, "live", true);
    m.freeze = readBool (tree, "freeze", false);
    m.filePath = tree.getProperty ("file", juce::String()).toString();
    m.presetName = tree.getProperty ("preset", "Init").toString();
    m.selectedStep = readInt (tree, "sel", 0, 0, 15);
    m.selectedPad = readInt (tree, "selp", 0, 0, 15);

    for (auto& bank : m.banks)
        sanitiseBank (bank);
    sanitiseBank (m.pads);

    return m;
}

juce::ValueTree writeModelToTree (const pl::Model& m)
{
    juce::ValueTree tree (modelType);
    tree.setProperty ("mode", (int) m.mode, nullptr);
    tree.setProperty ("div", (int) m.division, nullptr);
    tree.setProperty ("steps", (int) m.numSteps, nullptr);
    for (int b = 0; b < pl::numBanks; ++b)
        tree.setProperty (bankKeys[b], bankToText (m.banks[(size_t) b].data()), nullptr);
    tree.setProperty ("cur", (int) m.currentBank, nullptr);
    tree.setProperty ("pads", bankToText (m.pads.data()), nullptr);
    tree.setProperty ("pmode", (int) m.padMode, nullptr);
    tree.setProperty ("vel", m.velocity, nullptr);
    tree.setProperty ("choke", m.choke, nullptr);
    tree.setProperty ("style", (int) m.style, nullptr);
    tree.setProperty ("seed", (int) m.seed, nullptr);
    tree.setProperty ("kauto", m.autoKey, nullptr);
    tree.setProperty ("kroot", (int) m.keyRoot, nullptr);
    tree.setProperty ("kmin", m.keyMinor, nullptr);
    tree.setProperty ("tune", m.tune, nullptr);
    tree.setProperty ("live", m.live, nullptr);
    tree.setProperty ("freeze", m.freeze, nullptr);
    tree.setProperty ("file", m.filePath, nullptr);
    tree.setProperty ("preset", m.presetName, nullptr);
    tree.setProperty ("sel", (int) m.selectedStep, nullptr);
    tree.setProperty ("selp", (int) m.selectedPad, nullptr);
    return tree;
}
