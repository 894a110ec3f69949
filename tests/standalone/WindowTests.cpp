// The standalone's window and holder in this process, as the program builds them on its
// first start: the input is off and muted, and JUCE's feedback guard is there to lift.
#include "JackTestServer.h"
#include "StandaloneWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
template <typename Type>
Type* findChild (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
        {
            if constexpr (std::is_base_of_v<juce::Label, Type>)
            {
                if (typed->getText() == text)
                    return typed;
            }
            else if (typed->getButtonText() == text)
            {
                return typed;
            }
        }
        if (auto* found = findChild<Type> (*child, text))
            return found;
    }
    return nullptr;
}

juce::Component* findWindow (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::TopLevelWindow*> (desktop.getComponent (i)))
            if (window->getName() == title)
                return window;
    return nullptr;
}

// Waits, with the message loop running, until the condition (checked under the message
// manager's lock) holds: at most half a minute, which a busy machine never needs.
bool eventually (const std::function<bool()>& condition, double timeoutSeconds = 30.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (timeoutSeconds);
    for (;;)
    {
        {
            const juce::MessageManagerLock lock;
            if (condition())
                return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

// The program's window, built and closed under the message manager's lock.
struct StandaloneWindowUnderTest
{
    explicit StandaloneWindowUnderTest (juce::PropertySet& settings)
    {
        const juce::MessageManagerLock lock;
        window = plimo_standalone::createWindow (settings);
    }

    ~StandaloneWindowUnderTest()
    {
        const juce::MessageManagerLock lock;
        dialog = nullptr;
        window = nullptr;
    }

    juce::StandalonePluginHolder& holder() const { return *window->getPluginHolder(); }
    juce::AudioProcessor& processor() const { return *holder().processor; }
    juce::AudioIODevice* device() const { return holder().deviceManager.getCurrentAudioDevice(); }

    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<juce::Component> dialog;
};
} // namespace

TEST (StandaloneWindow, StartsWithTheInputOffAndOffersTheFeedbackGuard)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the window needs a display: run under xvfb-run";
    // A device to open on any machine: the test's own JACK server.
    JackTestServer jack (std::getenv ("HOME"));
    ASSERT_TRUE (jack.isUp()) << jack.log();

    juce::PropertySet settings; // nothing saved yet: the first start
    StandaloneWindowUnderTest app (settings);
    auto& processor = app.processor();

    // The device plays on both outputs (JACK may report its second connection a moment
    // later, through the message thread).
    ASSERT_TRUE (eventually (
        [&]
        {
            return app.device() != nullptr && app.device()->isPlaying()
                   && app.device()->getActiveOutputChannels().countNumberOfSetBits() == 2;
        }));
    {
        const juce::MessageManagerLock lock;
        // Nothing is captured: "Entrada" is off and no input channel is open, though the
        // input device is named, its channels ready to be chosen.
        EXPECT_FALSE (processor.getBus (true, 0)->isEnabled());
        EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
        EXPECT_TRUE (app.device()->getActiveInputChannels().isZero());
        EXPECT_GE (app.device()->getInputChannelNames().size(), 2);

        // The feedback guard is on, and says so above the editor.
        EXPECT_TRUE (app.holder().getProcessorHasPotentialFeedbackLoop());
        EXPECT_TRUE ((bool) app.holder().getMuteInputValue().getValue());
        auto* notice = findChild<juce::Label> (*app.window, "Audio input is muted to avoid feedback loop");
        ASSERT_NE (notice, nullptr);
        EXPECT_TRUE (notice->getParentComponent()->isVisible());

        // Audio/MIDI Settings offers the toggle that lifts it.
        app.holder().showAudioSettingsDialog();
        app.dialog.reset (findWindow ("Audio/MIDI Settings"));
        ASSERT_NE (app.dialog, nullptr);
        auto* mute = findChild<juce::ToggleButton> (*app.dialog, "Mute audio input");
        ASSERT_NE (mute, nullptr);
        EXPECT_TRUE (mute->isVisible());
        EXPECT_TRUE (mute->getToggleState());

        // The user chooses the first two input channels, as the dialog's channel list does.
        auto setup = app.holder().deviceManager.getAudioDeviceSetup();
        setup.useDefaultInputChannels = false;
        setup.inputChannels.setRange (0, 2, true);
        ASSERT_EQ (app.holder().deviceManager.setAudioDeviceSetup (setup, true), juce::String());
    }

    // "Entrada" comes on with them...
    EXPECT_TRUE (eventually (
        [&] { return processor.getBus (true, 0)->isEnabled() && processor.getTotalNumInputChannels() == 2; }));

    // ...and unticking the guard unmutes the holder's input.
    const juce::MessageManagerLock lock;
    auto* mute = findChild<juce::ToggleButton> (*app.dialog, "Mute audio input");
    mute->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) app.holder().getMuteInputValue().getValue());
    EXPECT_FALSE (processor.getBus (true, 0)->isEnabledByDefault());
}
