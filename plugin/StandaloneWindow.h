#pragma once

// The standalone program's main window and the settings it keeps, built on JUCE's own
// standalone classes (StandaloneFilterWindow and its StandalonePluginHolder).
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

// JUCE's standalone window header needs the modules above included first.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace plimo_standalone
{
// Where the settings live: ~/.config/PLIMO Sampler.settings on Linux. The holder keeps
// the audio device choice ("audioSetup"), the input mute ("shouldMuteInput") and the
// processor's state ("filterState") there.
juce::PropertiesFile::Options settingsOptions();

// Builds the window, its holder and the processor, and opens the audio device. The
// settings must outlive the window.
std::unique_ptr<juce::StandaloneFilterWindow> createWindow (juce::PropertySet& settings);
} // namespace plimo_standalone
