// Saving and restoring the whole instance in the host's project.
#include "PlimoProcessor.h"
#include "StateCodec.h"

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
    // Hosts restore from threads of their own; the lock keeps the restore in one piece
    // against the message thread's commands and prepareToPlay.
    const EditStore::Lock lock (edits.editLock);

    const auto text = readStateText (data, sizeInBytes);
    if (text.isEmpty())
        return;

    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return;

    const auto root = juce::ValueTree::fromXml (*xml);
    if (! root.isValid() || ! root.hasType (stateType))
        return;

    const auto storedParameters = root.getChildWithName (parameters.state.getType());
    if (storedParameters.isValid())
        parameters.replaceState (cleanParameterTree (parameters, storedParameters));

    edits.model = readModelFromTree (root.getChildWithName (modelType));
    edits.clearUndo();

    // The stored path is input from the project file: only a well-formed absolute path
    // of this platform is turned into a juce::File. Anything else is kept in the model
    // and treated like a file that no longer exists.
    if (isWellFormedAbsolutePath (edits.model.filePath))
    {
        const juce::File stored (edits.model.filePath);
        if (stored.existsAsFile())
        {
            auto audio = FileSource::readAudio (stored);
            if (audio.buffer != nullptr)
            {
                // The stored source stays as stored; reloading its file is the one undo
                // step a restore leaves.
                file.take (std::move (audio), stored);
                edits.pushUndo();
            }
            computeChops();
        }
    }

    // The whole restore is one publication.
    publishSnapshot();
}
