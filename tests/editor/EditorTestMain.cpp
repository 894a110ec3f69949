// Entry point of the editor tests: a private HOME (JUCE writes under ~/.config and the user
// folder lives in ~/Documents) and JUCE's GUI initialised. JUCE installs its X error
// handlers only in a standalone app; without them an X error from a window (a menu) ends
// the program under a bare Xvfb, so a dummy application factory marks this program as one.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    char pattern[] = "/tmp/plimo-editor-test-home-XXXXXX";
    if (const char* home = mkdtemp (pattern))
        setenv ("HOME", home, 1);

    testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
