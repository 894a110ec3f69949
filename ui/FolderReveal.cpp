// Opening a folder in the desktop's file browser without a shell, and reaping the opener.
#include "FolderReveal.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace plui
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
constexpr int reapIntervalMs = 250;

// The openers started and not yet seen to end. The list outlives every window: an opener
// may run as long as the file browser it started. [message]
std::vector<std::unique_ptr<juce::ChildProcess>>& openers()
{
    static std::vector<std::unique_ptr<juce::ChildProcess>> running;
    return running;
}

// When the look scheduled last is due; 0 for none. JUCE drops a pending look when it shuts
// down (the last window of the module going), and one long overdue is taken for dropped.
juce::uint32 reapDueAt = 0;

void scheduleReap();

// isRunning asks the system without waiting and collects an opener that has ended; while
// any is left, look again a little later.
void reapOpeners()
{
    auto& running = openers();
    running.erase (std::remove_if (running.begin(), running.end(), [] (const auto& p) { return ! p->isRunning(); }),
                   running.end());
    if (! running.empty())
        scheduleReap();
}

void scheduleReap()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (reapDueAt != 0 && now < reapDueAt + 20 * reapIntervalMs)
        return;
    reapDueAt = now + reapIntervalMs;
    juce::Timer::callAfterDelay (reapIntervalMs,
                                 []
                                 {
                                     reapDueAt = 0;
                                     reapOpeners();
                                 });
}
} // namespace

bool revealInFileBrowser (const juce::File& fileOrFolder)
{
    if (! fileOrFolder.exists())
        return false;
    const auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();

    // Openers that ended since the last look go first; room for the new one is made before
    // it starts, so a started opener is always kept (and reaped).
    reapOpeners();
    auto& running = openers();
    running.reserve (running.size() + 1);

    // ChildProcess::start with a list runs the program through execvp with exactly these
    // arguments. Its output goes nowhere: a pipe nobody reads would stall it once full.
    auto opener = std::make_unique<juce::ChildProcess>();
    if (! opener->start (juce::StringArray ("xdg-open", folder.getFullPathName()), 0))
        return false;
    running.push_back (std::move (opener));
    scheduleReap();
    return true;
}
#else
bool revealInFileBrowser (const juce::File& fileOrFolder)
{
    if (! fileOrFolder.exists())
        return false;
    fileOrFolder.revealToUser();
    return true;
}
#endif
} // namespace plui
