#include "MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's Linux message loop step; JUCE's own plug-in wrappers declare it the same way,
// since JUCE_MODAL_LOOPS_PERMITTED=0 takes MessageManager::runDispatchLoopUntil away.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editor_testing
{
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

bool pumpUntil (const std::function<bool()>& done, int minMilliseconds, int timeoutMilliseconds)
{
    // Timed by the clock, not by counting pumps: done() may itself take a while.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    pumpMessages (minMilliseconds);
    while (! done() && juce::Time::getMillisecondCounter() < end)
        pumpMessages (20);
    return done();
}
} // namespace editor_testing
