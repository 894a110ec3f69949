#pragma once

#include <juce_core/juce_core.h>

// Checks on the stored state before anything of it is used: the block comes from the
// host's project file, so it is untrusted input.

// The XML text of a stored block (JUCE's binary form: magic, text length, text), empty
// when the block is refused: what JUCE's reader would refuse, plus blocks that would make
// the XML parser slow, recurse deeply or expand DTD entities. Reads nothing past the
// block as given, nor past the text length its header declares.
juce::String readStateText (const void* data, int sizeInBytes);

// True when path is an absolute path this platform's juce::File accepts as it is.
bool isWellFormedAbsolutePath (const juce::String& path);
