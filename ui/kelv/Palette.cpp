/*
 * Keeps the two fixed colour tables as function-local statics, built on the first call and
 * returned by reference afterwards. Every caller therefore shares the same arrays, and the
 * look-and-feel and menu code index into them.
 */
#include "Palette.h"

namespace kelv
{
const std::array<juce::Colour, 13>& palette()
{
    static const std::array<juce::Colour, 13> colours {
        juce::Colour (0xffe9eef8), juce::Colour (0xff7c879a), juce::Colour (0xff4a5568), juce::Colour (0xff1c2432),
        juce::Colour (0xff10151f), juce::Colour (0xff0a0d14), juce::Colour (0xff05080d), juce::Colour (0x0effffff),
        juce::Colour (0xff1a2230), juce::Colour (0xff0b1018), juce::Colour (0xff070a10), juce::Colour (0xff2b3546),
        juce::Colour (0xff151c28)
    };
    return colours;
}

const std::array<juce::Colour, 2>& accentColours()
{
    static const std::array<juce::Colour, 2> colours { juce::Colour (0xff24c9ff), juce::Colour (0xffb46bff) };
    return colours;
}
} // namespace kelv
