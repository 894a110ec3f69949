// The window-scale file when it is not what the editor wrote: a device, a FIFO, a directory,
// a huge file or garbage behind the name is read at once (a few bytes of it at most) and
// gives the default or the number it starts with; a write that fails leaves the old file.
#include "PlimoEditor.h"
#include "WindowScale.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
juce::File scaleFile()
{
    return PlimoEditor::windowSizeFile();
}

void clearScaleFile()
{
    const auto f = scaleFile();
    if (f.isDirectory())
        f.deleteRecursively();
    f.deleteFile(); // a link or a FIFO goes too, not what a link points to
}

// Bytes this process has read so far (Linux's accounting of read calls), -1 unknown.
long long bytesReadSoFar()
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/io").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("rchar:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return -1;
}

struct WatchedRead
{
    float scale = 0.0f;
    bool fifoOpened = false; // someone opened the FIFO behind the name to read it
};

// Reads the scale on a thread of its own while watching it: a read that goes on through far
// more than a few bytes (a device that never ends) ends the program, since the thread cannot
// be stopped; a read blocked on opening a FIFO is let go by writing a number into it, and
// reported.
WatchedRead readWatched (const juce::File& file, bool isFifo)
{
    WatchedRead result;
    std::atomic<bool> done { false };
    const auto readBefore = bytesReadSoFar();
    std::thread reader (
        [&]
        {
            result.scale = plui::windowscale::read (file);
            done = true;
        });
    while (! done)
    {
        if (readBefore >= 0 && bytesReadSoFar() - readBefore > (16 << 20))
        {
            std::fprintf (stderr, "reading %s went on past 16 MB\n", file.getFullPathName().toRawUTF8());
            std::abort();
        }
        if (isFifo)
        {
            // Opening the writing end without blocking succeeds only while a reader has it open.
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                result.fifoOpened = true;
                const char text[] = "1.2";
                [[maybe_unused]] const auto written = ::write (fd, text, 3);
                ::close (fd);
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    reader.join();
    const auto readAfter = bytesReadSoFar();
    if (readBefore >= 0)
    {
        EXPECT_LT (readAfter - readBefore, 4096) << "a few dozen bytes at most";
    }
    return result;
}

void makeSparse (const juce::File& f, const char* start, juce::int64 size)
{
    ASSERT_TRUE (f.replaceWithText (start, false, false, "\n"));
    ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) size), 0);
}
} // namespace

TEST (WindowScaleFile, WhateverIsBehindTheNameIsReadAtOnce)
{
    const auto target = juce::File::createTempFile ("scale-target");
    ASSERT_TRUE (target.replaceWithText ("1.1", false, false, "\n"));
    const auto link = [] (const char* to)
    { return [to] (const juce::File& f) { return ::symlink (to, f.getFullPathName().toRawUTF8()) == 0; }; };
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File&)> make;
        float scale;
        bool fifo = false;
    };
    const Case cases[] = {
        { "a link to /dev/zero", link ("/dev/zero"), 0.85f },
        { "a link to /dev/urandom", link ("/dev/urandom"), 0.85f },
        { "a link to a file holding 1.1", link (target.getFullPathName().toRawUTF8()), 1.1f },
        { "a link to nothing", link ("/nonexistent/ventana"), 0.85f },
        { "a FIFO", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }, 0.85f,
          true },
        { "a directory", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, 0.85f },
        { "1 GiB of zeros",
          [] (const juce::File& f)
          {
              makeSparse (f, "", (juce::int64) 1 << 30);
              return f.getSize() == (juce::int64) 1 << 30;
          },
          0.85f },
        { "1 GiB starting with 1.2",
          [] (const juce::File& f)
          {
              makeSparse (f, "1.2", (juce::int64) 1 << 30);
              return f.getSize() == (juce::int64) 1 << 30;
          },
          1.2f },
        { "1.15 and a megabyte of blanks",
          [] (const juce::File& f)
          { return f.replaceWithText ("1.15" + juce::String::repeatedString (" ", 1 << 20), false, false, "\n"); },
          1.15f },
        { "garbage",
          [] (const juce::File& f)
          {
              const unsigned char bytes[] = { 0x80, 0xc3, 0x28, 'z', 0x00, '1', '.', '2', 0xfe };
              return f.replaceWithData (bytes, sizeof (bytes));
          },
          0.85f },
        { "a number with blanks", [] (const juce::File& f) { return f.replaceWithText (" 0.7\n", false, false, "\n"); },
          0.7f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearScaleFile();
        ASSERT_TRUE (c.make (scaleFile()));
        const auto read = readWatched (scaleFile(), c.fifo);
        EXPECT_NEAR (read.scale, c.scale, 1.0e-6f);
        EXPECT_FALSE (read.fifoOpened) << "a FIFO is never opened";
        if (read.fifoOpened)
            continue; // a window would block on it

        // The window opens at that scale.
        PlimoProcessor p;
        PlimoEditor editor (p);
        EXPECT_EQ (editor.getHeight(), juce::roundToInt (900.0f * c.scale));
    }
    clearScaleFile();
    target.deleteFile();
}

TEST (WindowScaleFile, AFailedWriteLeavesTheOldFile)
{
    // A full disk, as far as this process can tell: no file may grow past 0 bytes.
    struct NoRoom
    {
        NoRoom()
        {
            previousSignal = std::signal (SIGXFSZ, SIG_IGN);
            ::getrlimit (RLIMIT_FSIZE, &previous);
            rlimit none = previous;
            none.rlim_cur = 0;
            ::setrlimit (RLIMIT_FSIZE, &none);
        }
        ~NoRoom()
        {
            ::setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousSignal);
        }
        rlimit previous {};
        void (*previousSignal) (int) = SIG_DFL;
    };

    clearScaleFile();
    const auto folder = scaleFile().getParentDirectory();
    const auto entries = [&folder] { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); };
    ASSERT_TRUE (plui::windowscale::write (scaleFile(), 1.15f));
    EXPECT_EQ (scaleFile().loadFileAsString(), "1.150");
    const int before = entries();

    {
        const NoRoom full;
        EXPECT_FALSE (plui::windowscale::write (scaleFile(), 0.7f));
    }
    EXPECT_EQ (scaleFile().loadFileAsString(), "1.150");
    EXPECT_EQ (entries(), before) << "no temporary file left behind";

    // Closing a window whose scale changed, on that full disk.
    {
        PlimoProcessor p;
        auto editor = std::make_unique<PlimoEditor> (p);
        editor->setScale (0.7f);
        const NoRoom full;
        editor.reset();
    }
    EXPECT_EQ (scaleFile().loadFileAsString(), "1.150");

    // With room again the write takes the place of a link, never writing through it.
    clearScaleFile();
    ASSERT_EQ (::symlink ("/dev/null", scaleFile().getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (plui::windowscale::write (scaleFile(), 0.7f));
    EXPECT_FALSE (scaleFile().isSymbolicLink());
    EXPECT_EQ (scaleFile().loadFileAsString(), "0.700");
    clearScaleFile();
}
