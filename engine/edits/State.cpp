// Saving and restoring the whole instance in the host's project.
#include "edits/StateChecks.h"
#include "edits/StateCodec.h"
#include "processor/PlimoProcessor.h"

void PlimoProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Hosts save from threads of their own while the message thread may be editing the
    // model, so the model is taken from the current snapshot, which never changes.
    pl::Model m;
    {
        const SnapshotExchange::ScopedRead read (snapshots);
        if (const Snapshot* snapshot = read.get())
            m = snapshot->model;
    }

    juce::ValueTree root (stateType);
    root.appendChild (parameters.copyState(), nullptr);
    root.appendChild (writeModelToTree (m), nullptr);

    if (auto xml = root.createXml())
        copyXmlToBinary (*xml, destData);
}

void PlimoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Hosts restore from threads of their own. The block is parsed and the stored file
    // read before the edit lock is taken: a slow disk or a hanging network share must
    // hold up neither the message thread's commands nor the editor's reads of the model.
    // Under the lock the restore then goes in as one piece.
    const auto text = readStateText (data, sizeInBytes);
    if (text.isEmpty())
        return;

    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return;

    const auto root = juce::ValueTree::fromXml (*xml);
    if (! root.isValid() || ! root.hasType (stateType))
        return;

    auto restored = readModelFromTree (root.getChildWithName (modelType));

    // The stored path is input from the project file: only a well-formed absolute path
    // of this platform is turned into a juce::File. Anything else is kept in the model
    // and treated like a file that no longer exists, and so is anything but a regular
    // file (a FIFO or a device would never finish reading).
    juce::File stored;
    bool fileThere = false;
    if (isWellFormedAbsolutePath (restored.filePath))
    {
        stored = juce::File (restored.filePath);
        fileThere = FileSource::isRegularFile (stored);
    }
    FileSource::Audio audio;
    if (fileThere)
        audio = FileSource::readAudio (stored);

    const EditStore::Lock lock (edits.editLock);

    const auto storedParameters = root.getChildWithName (parameters.state.getType());
    if (storedParameters.isValid())
        parameters.replaceState (cleanParameterTree (parameters, storedParameters));

    edits.model = std::move (restored);
    edits.clearUndo();

    if (fileThere)
    {
        if (audio.buffer != nullptr)
        {
            // The stored source stays as stored; reloading its file is the one undo
            // step a restore leaves.
            file.take (std::move (audio), stored);
            edits.pushUndo();
        }
        computeChops();
    }

    // The whole restore is one publication.
    publishSnapshot();
}
