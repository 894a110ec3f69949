// Project state through the module as a host restores it: our own bypass travels in the
// state, and damaged states (the private-data trailer JUCE's wrapper appends, truncated
// or flipped bytes) never take the host down.
#include "HostSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace host_support;

namespace
{
void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& chunk)
{
    const auto block = hostStateWith (chunk);
    instance.setStateInformation (block.getData(), (int) block.getSize());
}

constexpr const char* trailerMagic = "JUCEPrivateData";
constexpr size_t magicSize = 15;

// Writes a little-endian 64-bit size just before the trailer magic.
juce::MemoryBlock withTrailerSize (juce::MemoryBlock chunk, uint64_t size)
{
    const auto at = chunk.getSize() - magicSize - sizeof (uint64_t);
    for (size_t i = 0; i < sizeof (uint64_t); ++i)
        chunk[at + i] = (char) ((size >> (8 * i)) & 0xff);
    return chunk;
}

bool processesFinitely (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.3f * std::sin (0.02f * (float) (block * 512 + i + ch)));
        instance.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
    }
    return true;
}
} // namespace

TEST (HostVst3, BypassPassesAudioAndTravelsWithTheState)
{
    Vst3Module module;
    auto a = module.create();
    auto b = module.create();
    ASSERT_TRUE (a != nullptr && b != nullptr);
    prepare (*a);

    // Our own bypass is the one the host sees: still eight parameters and a Bypass.
    ASSERT_EQ (a->getParameters().size(), 9);
    auto* bypass = a->getParameters()[8];
    EXPECT_TRUE (bypass->getName (100).containsIgnoreCase ("bypass"));

    // Without a source the input takes the wet path through the reverb; bypassed it
    // comes out untouched, once the 30 ms fade of the switch (three blocks) is over.
    auto run = [&a] (bool bypassed)
    {
        a->getParameters()[8]->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float worst = 0.0f;
        for (int block = 0; block < 20; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.4f * std::sin (0.013f * (float) (block * 512 + i)));
            a->processBlock (buffer, midi);
            if (block >= 3)
                for (int i = 0; i < 512; ++i)
                    worst = std::max (worst, std::abs (buffer.getSample (0, i)
                                                       - 0.4f * std::sin (0.013f * (float) (block * 512 + i))));
        }
        return worst;
    };
    EXPECT_GT (run (false), 1.0e-3f);
    EXPECT_EQ (run (true), 0.0f);

    juce::MemoryBlock state;
    a->getStateInformation (state);
    b->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_GE (b->getParameters()[8]->getValue(), 0.5f);
    a->releaseResources();
}

TEST (HostVst3, DamagedStatesNeverCrashTheHost)
{
    Vst3Module module;
    auto source = module.create();
    auto target = module.create();
    ASSERT_TRUE (source != nullptr && target != nullptr);
    prepare (*target);

    findParameter (*source, "Salida")->setValueNotifyingHost (0.25f);
    juce::MemoryBlock hostState;
    source->getStateInformation (hostState);
    const auto chunk = componentChunk (hostState);
    ASSERT_GT (chunk.getSize(), magicSize + 16);
    ASSERT_EQ (std::memcmp ((const char*) chunk.getData() + chunk.getSize() - magicSize, trailerMagic, magicSize), 0)
        << "the wrapper appends its trailer";

    std::vector<juce::MemoryBlock> damaged;

    // The trailer's size field, from nothing to far past the chunk.
    const auto total = (uint64_t) chunk.getSize();
    for (uint64_t size :
         { (uint64_t) 0, (uint64_t) 1, (uint64_t) 7, total / 2, total - 24, total - 23, total - 22, total, total + 1,
           (uint64_t) 1 << 31, ((uint64_t) 1 << 32) + 5, (uint64_t) 1 << 62, ~(uint64_t) 0, ~(uint64_t) 0 - 23 })
        damaged.push_back (withTrailerSize (chunk, size));

    // The magic alone, or behind a bare size field.
    damaged.emplace_back (trailerMagic, magicSize);
    for (uint64_t size : { (uint64_t) 0, (uint64_t) 8, (uint64_t) 1000, ~(uint64_t) 0 })
    {
        juce::MemoryBlock bare (sizeof (uint64_t), true);
        bare.append (trailerMagic, magicSize);
        damaged.push_back (withTrailerSize (bare, size));
    }

    // Cut anywhere inside the trailer, with and without the magic kept at the end.
    const auto ownEnd = (size_t) juce::ByteOrder::littleEndianInt ((const char*) chunk.getData() + 4) + 8;
    for (size_t cut = ownEnd; cut < chunk.getSize(); ++cut)
    {
        damaged.emplace_back (chunk.getData(), cut);
        juce::MemoryBlock kept (chunk.getData(), cut);
        kept.append (trailerMagic, magicSize);
        damaged.push_back (kept);
    }

    // Random flips of one to four bytes, anywhere.
    juce::Random random (20261216);
    for (int i = 0; i < 2500; ++i)
    {
        auto copy = chunk;
        for (int flips = 1 + random.nextInt (4); flips > 0; --flips)
        {
            const auto at = (size_t) random.nextInt ((int) copy.getSize());
            copy[at] = (char) (copy[at] ^ (char) (1 + random.nextInt (255)));
        }
        damaged.push_back (copy);
    }

    for (const auto& d : damaged)
        restore (*target, d);

    // Still a working instance, and a sound state still restores whole.
    EXPECT_TRUE (processesFinitely (*target));
    restore (*target, chunk);
    EXPECT_EQ (findParameter (*target, "Salida")->getCurrentValueAsText(),
               findParameter (*source, "Salida")->getCurrentValueAsText());
    EXPECT_TRUE (processesFinitely (*target));
    target->releaseResources();
}
