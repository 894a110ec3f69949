#pragma once

#include "model/Model.h"

#include <vector>

// The engine's deterministic random generator (xorshift64).
struct PatternRandom
{
    uint64_t x = 0;

    explicit PatternRandom (uint64_t key) noexcept;
    uint64_t next() noexcept;
    float uniform() noexcept;                 // 0 <= U < 1
    uint32_t index (uint32_t below) noexcept; // 0 <= i < below
};

// The eight generator style names, indexed by Model::style.
extern const char* const styleNames[8];
juce::String styleName (int style);

struct FactoryPreset
{
    const char* name;
    int style;
    int seed;
    float density;
    int division;
    int numSteps;
};

const std::vector<FactoryPreset>& factoryPresets();

// Builds one bank from a style; locked steps of current survive unchanged.
pl::Bank buildStyleBank (int style, int numSteps, float density, int seed, const pl::Bank& current);

// Applies factory preset index (clamped to 0..11) to the model.
void applyFactoryPreset (pl::Model& model, int index);

// The generatePattern edit for a drawn seed and the current density.
void generateIntoModel (pl::Model& model, int newSeed, float density);

// Bank operations on the current bank; locked steps are spared.
enum BankOperation : int
{
    toggleReverse = 0,
    randomizeChops = 1,
    resetOrder = 2
};

// The random-chop operation seeds from randomKey (a 64-bit draw of the caller).
void applyBankOperation (pl::Model& model, int op, uint64_t randomKey);
void applyBankOperation (pl::Model& model, int op);
