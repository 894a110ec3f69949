// A file is read without the edit lock, from the chooser and from a state: the disk, however
// slow, never holds up the editor's reads of the model. Run under ThreadSanitizer in CI.
#include "StateTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace testing_support;

namespace
{
// Says whether the file is read while this thread holds the edit lock and start's work
// runs on another thread. The kernel reports each read of the file (inotify); a load that
// waits for the lock before reading never causes one, and is let go after a minute (a
// correct build reads in milliseconds).
bool readWhileTheLockIsHeld (PlimoProcessor& p, const juce::File& file, const std::function<void()>& work)
{
    const int watcher = ::inotify_init1 (IN_CLOEXEC);
    EXPECT_GE (watcher, 0);
    EXPECT_GE (::inotify_add_watch (watcher, file.getFullPathName().toRawUTF8(), IN_ACCESS), 0);

    bool read = false;
    {
        std::unique_lock<std::recursive_mutex> lock (p.edits.editLock);
        std::thread worker (work);
        pollfd events { watcher, POLLIN, 0 };
        read = ::poll (&events, 1, 60000) == 1;
        lock.unlock();
        worker.join();
    }
    ::close (watcher);
    return read;
}

juce::AudioBuffer<float> tone (int n)
{
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, 0.3f * std::sin (0.05f * (float) i));
    return b;
}
} // namespace

TEST (FileReading, TheEditLockIsNotHeldWhileAFileIsRead)
{
    TempFolder folder;
    const auto first = writeWav (folder.file ("first.wav"), tone (24000), 48000.0, 16);
    const auto second = writeWav (folder.file ("second.wav"), tone (12000), 48000.0, 16);

    PlimoProcessor p;
    EXPECT_TRUE (readWhileTheLockIsHeld (p, first, [&] { EXPECT_TRUE (p.loadFile (first)); }));
    ASSERT_NE (p.file.fileBuffer, nullptr);
    EXPECT_EQ (p.file.fileBuffer->getNumSamples(), 24000);

    const auto state = state::editedState (p,
                                           [&] (juce::XmlElement& e)
                                           {
                                               e.setAttribute ("file", second.getFullPathName());
                                               e.setAttribute ("steps", 7);
                                           });
    EXPECT_TRUE (readWhileTheLockIsHeld (p, second, [&] { state::restore (p, state); }));

    // The restore went in whole once the lock was free.
    ASSERT_NE (p.file.fileBuffer, nullptr);
    EXPECT_EQ (p.file.fileBuffer->getNumSamples(), 12000);
    EXPECT_EQ (p.model().filePath, second.getFullPathName());
    EXPECT_EQ (p.model().numSteps, 7);
    EXPECT_EQ (p.file.fileChops.numChops, 7);
    EXPECT_EQ (p.edits.undoStack.size(), 1u);
    EXPECT_EQ (p.snapshots.current()->fileBuffer, p.file.fileBuffer);
}
