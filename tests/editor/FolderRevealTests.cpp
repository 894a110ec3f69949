// Showing a folder in the file browser: the desktop's opener gets the folder's path as
// its one argument, with no shell to read anything in it as a command, and is reaped.
#include "FolderReveal.h"
#include "MessagePump.h"
#include "MouseEditingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using editor_testing::PanelRig;

namespace
{
// A fake "xdg-open" first on PATH, run in a scratch folder that is also the working
// folder: it writes down how many arguments it got and the first, and a command that
// leaked out of a path would leave its file in the scratch folder.
struct FakeOpener
{
    juce::File scratch =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("plimo-reveal", "");
    juce::File bin = scratch.getChildFile ("bin");
    juce::String oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
    juce::String oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", "/tmp");
    juce::File oldDirectory = juce::File::getCurrentWorkingDirectory();

    FakeOpener()
    {
        bin.createDirectory();
        const auto script = bin.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\n"
                                "d=$(dirname \"$0\")\n"
                                "printf '%s' \"$1\" > \"$d/first\"\n"
                                "printf '%s' \"$#\" > \"$d/count.tmp\"\n"
                                "mv \"$d/count.tmp\" \"$d/count\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
        scratch.setAsCurrentWorkingDirectory();
    }

    ~FakeOpener()
    {
        oldDirectory.setAsCurrentWorkingDirectory();
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        setenv ("HOME", oldHome.toRawUTF8(), 1);
        scratch.deleteRecursively();
    }

    // Forgets the last run; awaitRun then waits for the next one and gives its argument
    // count and first argument as "count|first".
    void nextRun()
    {
        bin.getChildFile ("count").deleteFile();
        bin.getChildFile ("first").deleteFile();
    }
    juce::String awaitRun()
    {
        const auto count = bin.getChildFile ("count");
        if (! editor_testing::pumpUntil ([&count] { return count.existsAsFile(); }, 0))
            return "no run";
        return count.loadFileAsString() + "|" + bin.getChildFile ("first").loadFileAsString();
    }

    // Files the commands hidden in the test's folder names would make.
    int leaks() const { return scratch.getNumberOfChildFiles (juce::File::findFiles, "made-by-*"); }
};

// Children of this process that ended and were never waited for.
int zombieChildren()
{
    int zombies = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const int close = stat.lastIndexOfChar (')');
        if (close < 0)
            continue;
        const auto fields = juce::StringArray::fromTokens (stat.substring (close + 1).trim(), " ", "");
        if (fields.size() > 1 && fields[0] == "Z" && fields[1].getIntValue() == (int) getpid())
            ++zombies;
    }
    return zombies;
}

const char* const hostileNames[] {
    "open $(touch made-by-dollar)", "quote\";touch made-by-quote;\"", "semi;touch made-by-semicolon",
    "tick`touch made-by-backtick`", "single';touch made-by-single;'",
};
} // namespace

TEST (FolderReveal, APathReachesTheOpenerAsOneArgumentAndRunsNothing)
{
    FakeOpener opener;
    for (const char* name : hostileNames)
    {
        SCOPED_TRACE (name);
        const auto folder = opener.scratch.getChildFile (name);
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("PLIMO_Init_120BPM.mid");
        ASSERT_TRUE (file.replaceWithText ("x"));

        // A folder opens itself; a file opens the folder it is in.
        for (const auto& target : { folder, file })
        {
            opener.nextRun();
            ASSERT_TRUE (plui::revealInFileBrowser (target));
            EXPECT_EQ (opener.awaitRun(), "1|" + folder.getFullPathName());
        }
    }
    EXPECT_EQ (opener.leaks(), 0);
    EXPECT_FALSE (plui::revealInFileBrowser (opener.scratch.getChildFile ("missing")));
    EXPECT_TRUE (editor_testing::pumpUntil ([] { return zombieChildren() == 0; }, 0)) << zombieChildren();
}

// The export tiles and the main menu's folder item show the export folder through the
// same opener, with the user folder under a home whose name holds a command.
TEST (FolderReveal, TilesAndTheMainMenuOpenTheExportFolderThroughTheOpener)
{
    FakeOpener opener;
    const auto home = opener.scratch.getChildFile ("home $(touch made-by-home);x");
    ASSERT_TRUE (home.createDirectory());
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    PanelRig rig;
    rig.content->seams.reveal = plui::EditorSeams().reveal; // the real one, not the rig's recorder
    const auto exportFolder = rig.processor->getExportFolder();
    ASSERT_TRUE (exportFolder.getFullPathName().startsWith (home.getFullPathName()));

    opener.nextRun();
    editor_testing::click (*rig.content, { 1200.0f, 810.0f }); // the MIDI tile
    EXPECT_EQ (opener.awaitRun(), "1|" + exportFolder.getFullPathName());

    opener.nextRun();
    rig.content->showMainMenu ({ 1244, 25, 40, 40 });
    ASSERT_EQ (rig.menus.size(), 1u);
    rig.menus.back().result (3); // "Abrir carpeta de exportación"
    EXPECT_EQ (opener.awaitRun(), "1|" + exportFolder.getFullPathName());

    EXPECT_EQ (opener.leaks(), 0);
    EXPECT_TRUE (editor_testing::pumpUntil ([] { return zombieChildren() == 0; }, 0)) << zombieChildren();
}
