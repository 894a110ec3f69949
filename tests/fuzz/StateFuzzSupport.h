#pragma once

// What the parts of the state fuzz target share: the abort on a broken rule, the input
// reader, the one instance every input restores into, and the parts themselves.
#include "processor/PlimoProcessor.h"

#include <cstdio>
#include <cstdlib>

namespace state_fuzz
{
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "state fuzz: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

inline void require (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

inline const char* const modelKeys[24] = { "mode", "div",   "steps", "v0",     "v1",    "v2",     "v3",    "cur",
                                           "pads", "pmode", "vel",   "choke",  "style", "seed",   "kauto", "kroot",
                                           "kmin", "tune",  "live",  "freeze", "file",  "preset", "sel",   "selp" };

// Reads the fuzz input as a stream of small choices; past its end it gives zeros.
struct Input
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    uint8_t byte() noexcept { return pos < size ? data[pos++] : 0; }
    int below (int n) noexcept { return n <= 1 ? 0 : (int) (((unsigned) byte() << 8 | byte()) % (unsigned) n); }
    bool empty() const noexcept { return pos >= size; }

    // Printable text, XML's special characters and separators included.
    juce::String text (int maxLength)
    {
        static const char alphabet[] = "0123456789abcdefxyzABC-+.,;:eE &<>\"'/\\#~nanif_";
        juce::String s;
        for (int n = below (maxLength + 1); n > 0 && ! empty(); --n)
            s += juce::String::charToString ((juce::juce_wchar) alphabet[byte() % (sizeof (alphabet) - 1)]);
        return s;
    }
};

struct World
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder;
    juce::File wav;
    std::unique_ptr<PlimoProcessor> processor;
    juce::MemoryBlock baseState;
    std::unique_ptr<juce::XmlElement> baseXml;
};

extern World* world; // created by LLVMFuzzerInitialize

inline juce::MemoryBlock blockFromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

inline juce::XmlElement* modelElement (juce::XmlElement& root)
{
    return root.getChildByName ("PLIMO");
}

// The state block an input describes; its first byte picks how it is built.
juce::MemoryBlock buildBlock (Input& in);

// Checks of the instance after a restore; a failed one aborts.
void checkSavedState (PlimoProcessor& p);
void checkModel (const PlimoProcessor& p);
void processAndCheck (PlimoProcessor& p, bool withNotes);
} // namespace state_fuzz
