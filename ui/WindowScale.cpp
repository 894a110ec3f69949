#include "WindowScale.h"

namespace plui::windowscale
{
float read (const juce::File& file)
{
    if (! file.existsAsFile())
        return defaultScale;
    const float v = file.loadFileAsString().trim().getFloatValue();
    return v > 0.0f ? juce::jlimit (minScale, maxScale, v) : defaultScale;
}

juce::String format (float scale)
{
    return juce::String (scale, 3);
}

void write (const juce::File& file, float scale)
{
    // 8-bit text without a header; JUCE writes a temporary file beside it and swaps it in.
    file.replaceWithText (format (scale), false, false, "\n");
}
} // namespace plui::windowscale
