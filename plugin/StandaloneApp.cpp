// The standalone program's application object. It takes the place of JUCE's default one
// (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP) only so that the window is ours to configure
// (see StandaloneWindow.cpp); starting, saving and quitting behave as in JUCE's.
#include "StandaloneWindow.h"

namespace
{
class PlimoStandaloneApp final : public juce::JUCEApplication
{
public:
    PlimoStandaloneApp() { properties.setStorageParameters (plimo_standalone::settingsOptions()); }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        window = plimo_standalone::createWindow (*properties.getUserSettings());
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr; // the holder stores the device choice as it goes
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // A dialog still open (Audio/MIDI Settings, a file chooser) is dismissed first and
        // the quit asked again once it is gone, so that nothing outlives the window.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
            return;
        }
        quit();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (PlimoStandaloneApp)
