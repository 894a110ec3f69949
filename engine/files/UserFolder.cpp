#include "files/UserFolder.h"

juce::File getUserFolder()
{
    auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // Without a Documents folder the home folder (or the temporary folder) is used rather
    // than a folder at the file system root.
    if (documents.getFullPathName().isEmpty())
        documents = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (documents.getFullPathName().isEmpty())
        documents = juce::File::getSpecialLocation (juce::File::tempDirectory);

    const auto folder = documents.getChildFile ("VANTE-WORKS").getChildFile ("PLIMO");
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

juce::File getUserExportFolder()
{
    const auto folder = getUserFolder().getChildFile ("Export");
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}
