// Loading an audio file as the source, and recomputing its chops.
//
// Loading runs on the message thread; recomputing also on host threads, through
// prepareToPlay and state restore. The edit lock serialises both with the other
// commands. Every snapshot pairs a buffer with chops computed on that same buffer.
#include "files/FileChops.h"
#include "processor/PlimoProcessor.h"

bool PlimoProcessor::loadFile (const juce::File& f)
{
    // Reading touches no member, so it happens before the lock: a host preparing on
    // another thread is not held up by the disk.
    auto audio = FileSource::readAudio (f);
    if (audio.buffer == nullptr)
        return false;

    const EditStore::Lock lock (edits.editLock);
    file.take (std::move (audio), f);

    // One undo entry and one publication, with the chops of the new audio already in
    // place: no snapshot may pair the new buffer with the chops of the previous file.
    // Undo leaves the audio as it is, so reloading the file that already plays leaves no
    // undo step that does nothing.
    const auto push = edits.pushUndo();
    edits.model.live = false;
    edits.model.filePath = f.getFullPathName();
    edits.model.numSteps = juce::jlimit (pl::minSteps, pl::maxSteps, (int) edits.model.numSteps);
    edits.dropIfUnchanged (push);
    computeChops();
    publishSnapshot();
    return true;
}

void PlimoProcessor::computeChops()
{
    const EditStore::Lock lock (edits.editLock);
    if (! file.hasFile())
        return;

    const auto& model = edits.model;
    auto cut = cutFileIntoChops (*file.fileBuffer, file.fileSampleRate, file.fileNameBpm, hostBpm.load(), model);

    // The file's key is shown only while automatic key is on; its tuning only while the
    // file is the source.
    if (cut.keyFound && model.autoKey)
    {
        storeDetectedKey (cut.keyRoot, cut.keyMinor);
    }
    if (! model.live)
        for (int j = 0; j < pl::maxSteps; ++j)
            displayTuning[j].store (cut.view.tuning[j]);

    cut.view.buffer = file.fileBuffer.get();
    file.fileChops = cut.view;
}
