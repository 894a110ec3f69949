#pragma once

#include <juce_core/juce_core.h>

namespace plui
{
// Shows a folder, or the folder a file is in, in the desktop's file browser. On Linux the
// desktop's opener "xdg-open" (found on PATH) is started with the folder's path as its one
// argument and no shell in between, so nothing in the path (a "$(...)", a ";", a quote) is
// ever run as a command; each opener is reaped once it ends, so none stays behind as a
// zombie. Elsewhere JUCE's reveal, which needs no shell there. False when fileOrFolder does
// not exist or no opener could be started. [message]
bool revealInFileBrowser (const juce::File& fileOrFolder);
} // namespace plui
