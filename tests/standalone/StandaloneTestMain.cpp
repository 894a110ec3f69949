// Entry point of the standalone program's tests: a private HOME (JUCE's settings, the
// user folder, the test's logs), and JUCE's message loop running on the main thread, as
// in the program, while the tests run on a thread of their own. JUCE hands some news
// only to the message thread (JACK's port connections, for one); a test waits for it
// there, and takes juce::MessageManagerLock whenever it touches a window.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <thread>

int main (int argc, char** argv)
{
    char pattern[] = "/tmp/plimo-standalone-test-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home != nullptr)
        setenv ("HOME", home, 1);

    testing::InitGoogleTest (&argc, argv);

    // Without an application object JUCE treats this process as a plug-in and a real
    // window under a bare X server ends the process; a factory that is never called makes
    // it a standalone application, as the standalone program is.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;

    int result = 1;
    std::thread tests (
        [&result]
        {
            result = RUN_ALL_TESTS();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    juce::MessageManager::getInstance()->runDispatchLoop();
    tests.join();

    // The logs of the servers and programs stay for a failed run only.
    if (result == 0 && home != nullptr)
        juce::File (home).deleteRecursively();
    return result;
}
