#pragma once

#include <juce_core/juce_core.h>

// The window scale kept between openings in "ventana.txt" in the user folder: one number
// with three decimals, shared by every window of both deliverables.
namespace plui::windowscale
{
constexpr float defaultScale = 0.85f;
constexpr float minScale = 0.5f, maxScale = 1.3f;

// The scale a file holds: the trimmed text of its first few dozen bytes read as a number
// and held to 0.5..1.3; 0.85 when the file is missing, is not a regular file (a directory,
// a device, a FIFO), or holds nothing above 0. Never blocks. [message]
float read (const juce::File& file);

// The text stored for a scale: exactly three decimals, no line end ("0.850"). [any]
juce::String format (float scale);

// Replaces the file's contents with the scale's text; false, with the old file left as it
// was, when that fails. [message]
bool write (const juce::File& file, float scale);
} // namespace plui::windowscale
