#include "model/Generator.h"

// Patterns must be reproducible bit for bit from (style, steps, density, seed): every
// probability, threshold and draw below is a 32-bit float, each product is formed in the
// order written, and the draws happen in a fixed order where a skipped test takes none.

//==============================================================================
PatternRandom::PatternRandom (uint64_t key) noexcept : x (key * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull)
{
    // Warm-up: spreads small, similar keys apart before the first real draw.
    for (int i = 0; i < 4; ++i)
        next();
}

uint64_t PatternRandom::next() noexcept
{
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

float PatternRandom::uniform() noexcept
{
    // 24 bits fit a float mantissa exactly, so U is exact and strictly below 1.
    return (float) ((next() >> 11) & 0xFFFFFFull) * (1.0f / 16777216.0f);
}

uint32_t PatternRandom::index (uint32_t below) noexcept
{
    const auto bits = (uint32_t) (next() >> 11);
    return below == 0 ? 0u : bits % below;
}

//==============================================================================
const char* const styleNames[8] = { "Reggaet\xc3\xb3n", "Trap", "Drill", "Dembow", "Afro", "R&B", "House", "Pop" };

juce::String styleName (int style)
{
    return juce::String::fromUTF8 (styleNames[juce::jlimit (0, 7, style)]);
}

namespace
{
struct StyleOdds
{
    float jump, repeat, ratchet, reverse, gate, mute, pitch, endStop;
};

constexpr StyleOdds styleOdds[8] = {
    { 0.22f, 0.22f, 0.18f, 0.14f, 0.06f, 0.06f, 0.07f, 0.25f }, // Reggaetón
    { 0.22f, 0.30f, 0.32f, 0.14f, 0.06f, 0.06f, 0.06f, 0.25f }, // Trap
    { 0.22f, 0.22f, 0.22f, 0.14f, 0.14f, 0.06f, 0.16f, 0.25f }, // Drill
    { 0.22f, 0.34f, 0.22f, 0.14f, 0.12f, 0.06f, 0.07f, 0.25f }, // Dembow
    { 0.30f, 0.22f, 0.18f, 0.10f, 0.06f, 0.10f, 0.07f, 0.25f }, // Afro
    { 0.22f, 0.30f, 0.10f, 0.30f, 0.06f, 0.06f, 0.07f, 0.35f }, // R&B
    { 0.22f, 0.22f, 0.25f, 0.14f, 0.18f, 0.06f, 0.07f, 0.25f }, // House
    { 0.22f, 0.22f, 0.14f, 0.18f, 0.06f, 0.06f, 0.07f, 0.25f }, // Pop
};

constexpr float pitchChoices[6] = { 12.0f, -12.0f, 7.0f, -5.0f, 5.0f, -7.0f };

// Seed key of a pattern; computed unsigned so large seeds wrap instead of overflowing.
uint32_t patternKey (int seed, int style) noexcept
{
    return (uint32_t) seed * 7919u + (uint32_t) style * 104729u;
}

float clampDensity (float density) noexcept
{
    // NaN falls to 0 rather than poisoning every threshold.
    return density >= 0.0f ? (density <= 1.0f ? density : 1.0f) : 0.0f;
}

// The thresholds of one pattern's draws that follow from its style and density.
struct Thresholds
{
    float repeat, jump, ratchetBase, mute;
};

Thresholds thresholdsFor (const StyleOdds& odds, float d) noexcept
{
    const float v = d * 0.8f + 0.6f;
    Thresholds t;
    t.repeat = odds.repeat * v;
    t.jump = odds.jump * v;
    t.ratchetBase = (d + 0.5f) * odds.ratchet;
    t.mute = odds.mute * (1.5f - d);
    return t;
}

// The draws of one step, in the order they happen: the chop (a repeat of the step before,
// a jump, the pull back to the bar's start), reverse, ratchet, pitch, gate and mute,
// filter and pan. Each draw is taken only when its test is reached.
struct StepDraws
{
    PatternRandom& rng;
    const StyleOdds& odds;
    const Thresholds& thresholds;
    int style, n;

    void chop (pl::Bank& bank, int i, bool downbeat) noexcept
    {
        auto& step = bank[(size_t) i];
        bool repeated = false;
        if (i > 0 && rng.uniform() < thresholds.repeat)
        {
            step.chop = bank[(size_t) (i - 1)].chop;
            repeated = true;
        }

        if (! repeated && ! downbeat && rng.uniform() < thresholds.jump)
        {
            if (rng.uniform() < 0.55f)
                step.chop = n == 4 ? 0 : (int) rng.index ((uint32_t) ((n + 3) / 4)) * 4;
            else
                step.chop = (int) rng.index ((uint32_t) n);
        }

        // Reggaetón and dembow pull the off-beat hits back to the bar's start.
        if ((style == 0 || style == 3) && (i % 8 == 3 || i % 8 == 6) && rng.uniform() < 0.45f)
            step.chop = (i / 4) * 4;
    }

    void reverse (pl::Step& step, bool downbeat) noexcept
    {
        if (! downbeat && rng.uniform() < odds.reverse)
            step.reverse = true;
    }

    void ratchet (pl::Step& step, int i) noexcept
    {
        // Rolls cluster on the last three steps, leading into the loop point.
        const float ratchetThreshold = thresholds.ratchetBase * (i < n - 3 ? 0.6f : 2.2f);
        if (rng.uniform() < ratchetThreshold)
        {
            const float w = rng.uniform();
            if (style == 1)
                step.stutter = w < 0.4f ? 4 : (w < 0.75f ? 8 : 2);
            else
                step.stutter = w < 0.55f ? 2 : (w < 0.9f ? 4 : 8);
        }
    }

    void pitch (pl::Step& step) noexcept
    {
        if (rng.uniform() < odds.pitch)
        {
            if (style == 2 && rng.uniform() < 0.6f)
                step.pitch = -12.0f;
            else
                step.pitch = pitchChoices[rng.index (6)];
        }
    }

    void gateAndMute (pl::Step& step, int i, bool downbeat) noexcept
    {
        if (! downbeat)
        {
            if (rng.uniform() < odds.gate)
                step.gate = true;
            if (i >= 2 && rng.uniform() < thresholds.mute)
                step.mute = true;
        }
    }

    void filterAndPan (pl::Step& step, bool downbeat) noexcept
    {
        if (style == 2 && rng.uniform() < 0.12f)
            step.filter = 0.45f + 0.3f * rng.uniform();

        if (! downbeat && rng.uniform() < 0.12f)
        {
            const float sign = rng.uniform() < 0.5f ? -1.0f : 1.0f;
            step.pan = (0.25f + 0.35f * rng.uniform()) * sign;
        }
    }
};
} // namespace

//==============================================================================
const std::vector<FactoryPreset>& factoryPresets()
{
    static const std::vector<FactoryPreset> presets {
        { "Init (en orden)", 0, 0, 0.0f, 1, 16 },     { "Perreo Stutter 01", 0, 11, 0.6f, 1, 16 },
        { "Perreo Reversa 02", 0, 23, 0.45f, 1, 16 }, { "Dembow Loco", 3, 31, 0.8f, 1, 16 },
        { "Trap Rolls", 1, 47, 0.75f, 0, 16 },        { "Trap Half Time", 1, 59, 0.4f, 2, 16 },
        { "Drill Glide", 2, 61, 0.6f, 1, 16 },        { "Afro Bounce", 4, 73, 0.55f, 1, 16 },
        { "R&B Reverse Wash", 5, 89, 0.35f, 2, 8 },   { "House Gate", 6, 97, 0.7f, 1, 16 },
        { "Pop Glitch", 7, 101, 0.65f, 1, 16 },       { "Vocal Chops Lentos", 5, 113, 0.3f, 3, 8 },
    };
    return presets;
}

//==============================================================================
pl::Bank buildStyleBank (int style, int numSteps, float density, int seed, const pl::Bank& current)
{
    auto bank = pl::makeDefaultBank();

    const int n = juce::jlimit (4, 16, numSteps);
    const float d = clampDensity (density);
    const auto& odds = styleOdds[(style >= 1 && style <= 7) ? style : 0];
    const Thresholds thresholds = thresholdsFor (odds, d);

    PatternRandom rng (patternKey (seed, style));
    StepDraws draws { rng, odds, thresholds, style, n };

    for (int i = 0; i < n; ++i)
    {
        auto& step = bank[(size_t) i];
        const bool downbeat = i % 4 == 0;
        draws.chop (bank, i, downbeat);
        draws.reverse (step, downbeat);
        draws.ratchet (step, i);
        draws.pitch (step);
        draws.gateAndMute (step, i, downbeat);
        draws.filterAndPan (step, downbeat);
    }

    // The pattern may end in a tape stop.
    if (rng.uniform() < odds.endStop)
    {
        auto& last = bank[(size_t) (n - 1)];
        last.tapeStop = true;
        last.stutter = 1;
    }

    // Locks go last so that locking a step never shifts what the other steps draw.
    for (size_t k = 0; k < 16; ++k)
        if (current[k].lock)
            bank[k] = current[k];

    return bank;
}

//==============================================================================
void applyFactoryPreset (pl::Model& model, int index)
{
    const auto& presets = factoryPresets();
    const auto& preset = presets[(size_t) juce::jlimit (0, (int) presets.size() - 1, index)];

    model.style = preset.style;
    model.seed = preset.seed;
    model.division = preset.division;
    model.numSteps = preset.numSteps;
    model.presetName = preset.name;
    model.currentBank = 0;

    const auto plain = pl::makeDefaultBank();

    for (int i = 0; i < 4; ++i)
    {
        auto& bank = model.banks[(size_t) i];

        if (preset.seed == 0)
        {
            bank = plain;
            continue;
        }

        // The sum wraps like the unsigned seed key does, instead of overflowing int.
        const int seed = (int) ((uint32_t) preset.seed + 17u * (uint32_t) i);
        bank = buildStyleBank (preset.style, preset.numSteps, (float) i * 0.08f + preset.density, seed, plain);
    }
}

void generateIntoModel (pl::Model& model, int newSeed, float density)
{
    model.seed = newSeed;

    auto& bank = model.banks[(size_t) juce::jlimit (0, 3, (int) model.currentBank)];
    bank = buildStyleBank (model.style, model.numSteps, density, newSeed, bank);

    model.presetName = styleName (model.style) + " #" + juce::String (newSeed % 1000);
}

//==============================================================================
void applyBankOperation (pl::Model& model, int op, uint64_t randomKey)
{
    auto& bank = model.banks[(size_t) juce::jlimit (0, 3, (int) model.currentBank)];
    const int n = juce::jlimit (4, 16, (int) model.numSteps);

    switch (op)
    {
        case toggleReverse:
        {
            bool all = true;
            for (int i = 0; i < n; ++i)
                all = all && bank[(size_t) i].reverse;

            for (int i = 0; i < n; ++i)
                if (! bank[(size_t) i].lock)
                    bank[(size_t) i].reverse = ! all;
            break;
        }

        case randomizeChops:
        {
            PatternRandom rng (randomKey);
            for (int i = 0; i < n; ++i)
                if (! bank[(size_t) i].lock)
                    bank[(size_t) i].chop = (int) rng.index ((uint32_t) n);
            break;
        }

        case resetOrder:
        {
            const auto plain = pl::makeDefaultBank();
            for (size_t i = 0; i < 16; ++i)
                if (! bank[i].lock)
                    bank[i] = plain[i];
            break;
        }

        default:
            break;
    }
}

void applyBankOperation (pl::Model& model, int op)
{
    // Only the random-chop operation consumes randomness.
    const uint64_t key = op == randomizeChops ? (uint64_t) juce::Random::getSystemRandom().nextInt64() : 0;
    applyBankOperation (model, op, key);
}
