#include "StandaloneWindow.h"

namespace plimo_standalone
{
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options;
}

std::unique_ptr<juce::StandaloneFilterWindow> createWindow (juce::PropertySet& settings)
{
    // The holder offers its feedback guard (the "Mute audio input" toggle in Audio/MIDI
    // Settings and the notice above the editor) only to a processor it sees with input
    // channels when it builds it. "Entrada" is off at that moment, so the holder is told
    // what the processor is: an effect with a stereo input and a stereo output. The bus
    // itself stays off; JUCE's player switches it on when the device delivers input.
    juce::Array<juce::StandalonePluginHolder::PluginInOuts> stereoEffect;
    stereoEffect.add ({ 2, 2 });

    // Told of a stereo input, the holder would open the default device's first two
    // inputs at the very first start. Nothing is captured until the user chooses input
    // channels: the input device is named (on JACK its in_1 and in_2 ports exist, ready
    // to be connected) but none of its channels are opened. A saved device choice
    // replaces this on later starts.
    juce::AudioDeviceManager::AudioDeviceSetup firstStart;
    firstStart.useDefaultInputChannels = false;
    firstStart.inputChannels.clear();

    const auto background =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    return std::make_unique<juce::StandaloneFilterWindow> (JucePlugin_Name, background, &settings, false,
                                                           juce::String(), &firstStart, stereoEffect);
}
} // namespace plimo_standalone
