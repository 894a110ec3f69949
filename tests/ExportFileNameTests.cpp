// The export folder and the names of exported files.
#include "ExportTestSupport.h"

using namespace testing_support::exports;

// Deletes the whole tree under Documents first, so the test sees getUserFolder create the folders
// rather than find them from an earlier run.
TEST (Export, UserFolderIsCreatedInsideDocuments)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Documents");
    documents.getChildFile ("VANTE-WORKS").deleteRecursively();

    const auto folder = getUserFolder();
    EXPECT_EQ (folder, documents.getChildFile ("VANTE-WORKS").getChildFile ("PLIMO"));
    EXPECT_TRUE (folder.isDirectory());

    PlimoProcessor p;
    // By the time getExportFolder returns, an Export folder exists inside the user folder, and the
    // other export tests write into it.
    EXPECT_EQ (p.getExportFolder(), folder.getChildFile ("Export"));
    EXPECT_TRUE (folder.getChildFile ("Export").isDirectory());
}

TEST (Export, FileNamesReplaceUnsafeCharactersAndRoundTheTempoHalfToEven)
{
    struct Case
    {
        const char* preset;
        float bpm;
        const char* expected;
    };
    // Each character of the third name and each space becomes an underscore, while & and
    // multi-byte UTF-8 letters pass through unchanged. The tempo is rounded half to even: 120.5
    // gives 120 and 121.5 gives 122, while 120.49 stays below the half.
    const Case cases[] = {
        { "Init", 120.0f, "PLIMO_Init_120BPM.mid" },
        { "Trap #47", 93.6f, "PLIMO_Trap__47_94BPM.mid" },
        { "a/b\\c:d*e?f\"g<h>i|j#k l", 120.0f, "PLIMO_a_b_c_d_e_f_g_h_i_j_k_l_120BPM.mid" },
        { "  //", 120.0f, "PLIMO______120BPM.mid" },
        { "R&B \xc3\x91o\xc3\xb1o", 100.0f, "PLIMO_R&B_\xc3\x91o\xc3\xb1o_100BPM.mid" },
        { "Half", 120.5f, "PLIMO_Half_120BPM.mid" },
        { "Half", 121.5f, "PLIMO_Half_122BPM.mid" },
        { "Half", 120.49f, "PLIMO_Half_120BPM.mid" },
        { "Slow", 30.0f, "PLIMO_Slow_30BPM.mid" },
        { "Fast", 299.7f, "PLIMO_Fast_300BPM.mid" },
    };

    PlimoProcessor p;
    for (const auto& c : cases)
    {
        const juce::String preset = juce::String::fromUTF8 (c.preset);
        p.applyEdit ([preset] (pl::Model& m) { m.presetName = preset; }, false);
        // The tempo in the name is read from hostBpm, which is set here without playing any block.
        p.hostBpm.store (c.bpm);
        const auto file = p.exportMidi();
        EXPECT_EQ (file.getFileName(), juce::String::fromUTF8 (c.expected)) << c.preset << " at " << c.bpm;
        EXPECT_EQ (file.getParentDirectory(), exportFolder());
        EXPECT_TRUE (file.existsAsFile());
    }
}
