#pragma once

#include <juce_core/juce_core.h>

// The user folder Documents/VANTE-WORKS/PLIMO, created when missing; it holds the
// window-scale file and the export folder. [message]
juce::File getUserFolder();

// The export folder inside the user folder, Documents/VANTE-WORKS/PLIMO/Export, created
// when missing. [message]
juce::File getUserExportFolder();
