// What must hold after every restore of the fuzz target: a well-formed save that reads
// back, a model within its ranges and finite audio.
#include "StateFuzzSupport.h"

#include <cmath>

namespace state_fuzz
{
namespace
{
// The nine parameter ids; the count matches the nine children checkSavedState expects.
const char* const parameterIds[9] = { "fade",   "swing",   "human",  "density", "mix",
                                      "afinar", "espacio", "salida", "bypass" };

void checkBank (const pl::Bank& bank)
{
    for (const auto& s : bank)
    {
        // A NaN pan fails both comparisons on the pan check below, so it aborts as out of range.
        require (s.chop >= 0 && s.chop <= 15 && s.stutter >= 1 && s.stutter <= 8, "step index out of range");
        require (std::isfinite (s.pitch) && std::isfinite (s.filter) && std::isfinite (s.volume),
                 "step value not finite");
        require (s.pan >= -1.0f && s.pan <= 1.0f, "step pan out of range");
    }
}
} // namespace

// Checks the shape of a fresh save: a root with two children, nine parameters, and exactly the 24
// model keys in modelKeys order. The save is then restored into the same instance, so the
// rendering that follows runs on the state as read back.
void checkSavedState (PlimoProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    require (xml != nullptr, "saved state does not parse");
    require (xml->hasTagName ("PLIMOSTATE") && xml->getNumChildElements() == 2, "saved root is not a PLIMOSTATE");

    const auto* params = xml->getChildElement (0);
    require (params->hasTagName ("PLIMOPARAMS") && params->getNumChildElements() == 9, "saved parameters malformed");
    for (auto* param : params->getChildIterator())
        require (std::isfinite (param->getDoubleAttribute ("value", 0.0)), "saved parameter not finite");

    const auto* model = xml->getChildElement (1);
    require (model->hasTagName ("PLIMO") && model->getNumAttributes() == 24, "saved model malformed");
    for (int i = 0; i < 24; ++i)
        require (model->getAttributeName (i) == modelKeys[i], "saved model attributes out of order");

    // Saving is idempotent: what was saved restores to a model that saves the same way.
    p.setStateInformation (block.getData(), (int) block.getSize());
    juce::MemoryBlock again;
    p.getStateInformation (again);
    const auto xmlAgain = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    require (xmlAgain != nullptr && xmlAgain->getNumChildElements() == 2, "second save malformed");
    // Passing false makes attribute order count as well; only the model element is compared, not
    // the parameters.
    require (xmlAgain->getChildElement (1)->isEquivalentTo (model, false), "saved model does not read back");
}

void checkModel (const PlimoProcessor& p)
{
    const auto& m = p.model();
    require ((int) m.mode >= 0 && (int) m.mode <= 1 && m.division >= 0 && m.division <= 6,
             "mode or division out of range");
    require (m.numSteps >= 4 && m.numSteps <= 16 && m.currentBank >= 0 && m.currentBank <= 3,
             "steps or bank out of range");
    require ((int) m.padMode >= 0 && (int) m.padMode <= 2 && m.style >= 0 && m.style <= 7,
             "pad mode or style out of range");
    require (m.keyRoot >= 0 && m.keyRoot <= 11, "key root out of range");
    require (m.selectedStep >= 0 && m.selectedStep <= 15 && m.selectedPad >= 0 && m.selectedPad <= 15,
             "selection out of range");
    for (const auto& bank : m.banks)
        checkBank (bank);
    checkBank (m.pads);
    // The two restores of an input must leave at most one undo entry between them.
    require (p.edits.undoStack.size() <= 1, "restore left more than one undo entry");
    for (const char* id : parameterIds)
        require (std::isfinite (p.parameters.getRawParameterValue (id)->load()), "parameter not finite");
}

// Runs six 64-sample blocks, 384 samples in all, of noise in -0.5..0.5. The fixed seed gives every
// input the same signal. With notes, sixteen note-ons (60 to 75) start at offsets 0 to 15 of block
// 0, and all of them end at the start of block 4.
void processAndCheck (PlimoProcessor& p, bool withNotes)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::Random r (5);
    for (int block = 0; block < 6; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, r.nextFloat() - 0.5f);

        juce::MidiBuffer midi;
        if (withNotes && block == 0)
            for (int note = 60; note < 76; ++note)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), note - 60);
        if (withNotes && block == 4)
            for (int note = 60; note < 76; ++note)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

        p.processBlock (buffer, midi);
        // Every output sample is checked after each block, so a NaN or infinity aborts at the
        // first block that produces it.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                require (std::isfinite (buffer.getSample (ch, i)), "audio not finite");
    }
}
} // namespace state_fuzz
