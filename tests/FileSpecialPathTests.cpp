// Paths that name something other than a regular file (a FIFO, a folder, a device, or a
// link to one): refused without being opened, from the chooser and from a state alike.
#include "FileTestSupport.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testing_support::file_loading;

namespace
{
// Runs call on a thread of its own until it returns, and says whether it opened the FIFO
// on the way. Opening a FIFO to read blocks until a writer comes; while a reader waits
// there, a writer's non-blocking open succeeds, and the FIFO is then opened and closed
// for writing so that the reader gets an empty stream and the call can end.
bool openedTheFifo (const juce::File& fifo, const std::function<void()>& call)
{
    std::atomic<bool> done { false };
    std::thread caller (
        [&]
        {
            call();
            done = true;
        });

    bool opened = false;
    while (! done)
    {
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
        {
            opened = true;
            ::close (fd);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    caller.join();
    return opened;
}

juce::File linkTo (const juce::File& link, const char* target)
{
    EXPECT_EQ (::symlink (target, link.getFullPathName().toRawUTF8()), 0) << target;
    return link;
}
} // namespace

TEST (FileLoading, OnlyRegularFilesAreOpened)
{
    TempFolder folder;
    const auto fifo = folder.file ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto directory = folder.file ("folder.wav");
    ASSERT_TRUE (directory.createDirectory());
    const auto good = writeWav (folder.file ("good.wav"), constant (2, 10000, 0.3f), 8000.0, 16);

    // The FIFOs come first: a build that opens them would also open the devices, and
    // JUCE's FLAC and MP3 readers search an endless stream of zeros for ever.
    const juce::File cases[] = {
        fifo,
        linkTo (folder.file ("link to fifo.wav"), fifo.getFullPathName().toRawUTF8()),
        directory,
        linkTo (folder.file ("link to folder.wav"), directory.getFullPathName().toRawUTF8()),
        linkTo (folder.file ("zero.flac"), "/dev/zero"),
        linkTo (folder.file ("zero.mp3"), "/dev/zero"),
        linkTo (folder.file ("null.wav"), "/dev/null"),
    };

    PlimoProcessor p;
    ASSERT_TRUE (p.loadFile (good));
    const auto buffer = p.file.fileBuffer;
    const auto numChops = p.file.fileChops.numChops;

    for (const auto& f : cases)
    {
        const Observed before (p);
        bool loaded = true;
        ASSERT_FALSE (openedTheFifo (fifo, [&] { loaded = p.loadFile (f); })) << f.getFileName();
        EXPECT_FALSE (loaded) << f.getFileName();
        EXPECT_TRUE (Observed (p) == before) << f.getFileName();

        // From a state: the rest is restored and the file counts as missing, so the audio
        // loaded before stays with its chops.
        const auto state = testing_support::state::editedState (p,
                                                                [&] (juce::XmlElement& e)
                                                                {
                                                                    e.setAttribute ("file", f.getFullPathName());
                                                                    e.setAttribute ("steps", 5);
                                                                    e.setAttribute ("preset", "Restored");
                                                                });
        ASSERT_FALSE (openedTheFifo (fifo, [&] { testing_support::state::restore (p, state); })) << f.getFileName();
        EXPECT_EQ (p.model().filePath, f.getFullPathName());
        EXPECT_EQ (p.model().numSteps, 5);
        EXPECT_EQ (p.model().presetName, "Restored");
        EXPECT_TRUE (p.edits.undoStack.empty()) << f.getFileName();
        EXPECT_EQ (p.file.fileBuffer, buffer) << f.getFileName();
        EXPECT_EQ (p.file.fileChops.numChops, numChops) << f.getFileName();
        EXPECT_EQ (p.snapshots.current()->model, p.model());
        p.applyEdit ([] (pl::Model& m) { m.numSteps = 16; }, false);
    }

    // A link to a regular file is a regular file.
    const auto link = linkTo (folder.file ("link to good.wav"), good.getFullPathName().toRawUTF8());
    ASSERT_TRUE (p.loadFile (link));
    EXPECT_EQ (p.file.fileBaseName, "link to good");
    testing_support::state::restore (
        p, testing_support::state::editedState (p, [&] (juce::XmlElement& e)
                                                { e.setAttribute ("file", link.getFullPathName()); }));
    EXPECT_EQ (p.edits.undoStack.size(), 1u);
}
