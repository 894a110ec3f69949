// The model commands. Every change runs the same path: an optional undo copy (taken back
// when the edit changed nothing), the edit, the step count clamped, the file's chops
// recomputed when what they depend on changed, and one snapshot published. [message];
// the host's restore and prepare calls [host] take the same lock.
#include "model/Generator.h"
#include "processor/PlimoProcessor.h"

#include <type_traits>

// A failed edit is undone by copying the model back, and its undo entry goes into room
// made beforehand: neither copy may fail.
static_assert (std::is_nothrow_copy_constructible_v<pl::Model> && std::is_nothrow_copy_assignable_v<pl::Model>);

std::uint64_t PlimoProcessor::pushUndo()
{
    return edits.pushUndo();
}

void PlimoProcessor::dropUndoIfUnchanged (std::uint64_t push)
{
    edits.dropIfUnchanged (push);
}

bool PlimoProcessor::applyEdit (std::function<void (pl::Model&)> edit, bool withUndo)
{
    const EditStore::Lock lock (edits.editLock);
    auto& model = edits.model;

    // All or nothing: when memory runs out in any stage (the edit itself, the chops, the
    // snapshot), the model and the file's chops are put back, the undo list is as it was
    // and the snapshot in use stays. The undo entry goes in last, into room made first.
    const pl::Model before = model;
    const ChopView chopsBefore = file.fileChops;
    try
    {
        if (withUndo)
            edits.reserveUndo();

        if (edit)
            edit (model);

        model.numSteps = juce::jlimit (pl::minSteps, pl::maxSteps, (int) model.numSteps);

        // The file's chops depend on the grid and on the key they are tuned to.
        const bool gridChanged = model.division != before.division || model.numSteps != before.numSteps;
        const bool keyChanged =
            model.autoKey != before.autoKey || model.keyRoot != before.keyRoot || model.keyMinor != before.keyMinor;
        if (file.hasFile() && (gridChanged || keyChanged))
            computeChops();

        publishSnapshot();
    }
    catch (...)
    {
        model = before;
        file.fileChops = chopsBefore;
        return false;
    }

    // A click on what is already chosen changes nothing: no undo step that does nothing.
    if (withUndo && model != before)
        edits.pushUndo (before);
    return true;
}

void PlimoProcessor::undo()
{
    const EditStore::Lock lock (edits.editLock);
    if (! edits.restoreNewest())
        return;

    if (file.hasFile())
        computeChops();

    publishSnapshot();
}

void PlimoProcessor::publishSnapshot()
{
    const EditStore::Lock lock (edits.editLock);

    auto snapshot = std::make_unique<Snapshot>();
    snapshot->model = edits.model;
    snapshot->fileBuffer = file.fileBuffer;
    snapshot->fileChops = file.fileChops;
    snapshot->fileChops.buffer = snapshot->fileBuffer.get();
    snapshots.publish (std::move (snapshot));
}

void PlimoProcessor::enableLive()
{
    applyEdit ([] (pl::Model& m) { m.live = true; }, true);
}

void PlimoProcessor::loadPreset (int index)
{
    applyEdit ([index] (pl::Model& m) { applyFactoryPreset (m, index); }, true);
}

void PlimoProcessor::generatePattern()
{
    const float density = params.density->load();
    const int newSeed = juce::Random::getSystemRandom().nextInt (1 << 30);
    applyEdit ([density, newSeed] (pl::Model& m) { generateIntoModel (m, newSeed, density); }, true);
}

void PlimoProcessor::stepOperation (int op)
{
    applyEdit ([op] (pl::Model& m) { applyBankOperation (m, op); }, true);
}
