#pragma once

#include "capture/ChopView.h"
#include "model/EngineConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// Value sets of the model.
enum class PlayMode : int32_t
{
    sequencer = 0,
    pads = 1
};

enum class PadMode : int32_t
{
    oneShot = 0,
    gate = 1,
    loop = 2
};

// Step length in beats for each Model::division index. The transient division cuts chops
// at transients but its steps still run on the 1/16 grid.
inline constexpr double divisionBeats[pl::numDivisions] = { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 0.25 };

// Step length of a (possibly out-of-range) division index.
inline double stepBeatsForDivision (int division) noexcept
{
    return divisionBeats[division < 0 ? 0 : (division >= pl::numDivisions ? pl::numDivisions - 1 : division)];
}

namespace pl
{
// One step of a pattern bank, or one pad.
struct Step
{
    int32_t chop = 0;
    bool reverse = false;
    bool tapeStop = false;
    bool gate = false;
    bool mute = false;
    bool lock = false;
    int32_t stutter = 1;
    float pitch = 0.0f;
    float filter = 1.0f;
    float volume = 0.0f;
    float pan = 0.0f;

    bool operator== (const Step& o) const noexcept
    {
        return chop == o.chop && reverse == o.reverse && tapeStop == o.tapeStop && gate == o.gate && mute == o.mute
               && lock == o.lock && stutter == o.stutter && pitch == o.pitch && filter == o.filter && volume == o.volume
               && pan == o.pan;
    }
    bool operator!= (const Step& o) const noexcept { return ! (*this == o); }
};

using Bank = std::array<Step, maxSteps>;

// Overwrites all sixteen steps with default values and chop 0.
void clearBank (Bank& bank) noexcept;

// Sixteen default steps, step i playing chop i.
Bank makeDefaultBank() noexcept;

// Everything a user edits in one instance, apart from the automatable parameters.
struct Model
{
    PlayMode mode = PlayMode::sequencer;
    int32_t division = 1;
    int32_t numSteps = maxSteps;
    std::array<Bank, numBanks> banks { makeDefaultBank(), makeDefaultBank(), makeDefaultBank(), makeDefaultBank() };
    int32_t currentBank = 0;
    Bank pads = makeDefaultBank();
    PadMode padMode = PadMode::oneShot;
    bool velocity = true;
    bool choke = false;
    int32_t style = 0;
    int32_t seed = 1;
    bool autoKey = true;
    int32_t keyRoot = defaultKeyRoot;
    bool keyMinor = defaultKeyMinor;
    bool tune = true;
    bool live = true;
    bool freeze = false;
    juce::String filePath;
    juce::String presetName { "Init" };
    int32_t selectedStep = 0;
    int32_t selectedPad = 0;

    // The bank that plays, with currentBank clamped into 0..3.
    const Bank& playingBank() const noexcept
    {
        return banks[(size_t) juce::jlimit (0, numBanks - 1, (int) currentBank)];
    }
    Bank& playingBank() noexcept { return banks[(size_t) juce::jlimit (0, numBanks - 1, (int) currentBank)]; }

    bool operator== (const Model& o) const noexcept;
    bool operator!= (const Model& o) const noexcept { return ! (*this == o); }
};
} // namespace pl
