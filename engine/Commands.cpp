/*
 * Edits to the model run under the recursive edit lock, so the helpers here can call one another
 * while holding it. applyEdit saves an undo copy first, applies the edit, clamps the step count,
 * and recomputes the file's chops when the grid or key changed. It then publishes a fresh
 * snapshot. undo restores the last saved copy the same way.
 */
#include "PlimoProcessor.h"
#include "Generator.h"

namespace
{
constexpr size_t maxUndo = 60;
constexpr size_t keptSnapshots = 48;
} // namespace

void PlimoProcessor::pushUndo()
{
    std::lock_guard<std::recursive_mutex> edit (editLock);
    undoStack.push_back (model);
    // The stack holds at most 60 models; once over, the oldest at the front is dropped.
    if (undoStack.size() > maxUndo)
        undoStack.erase (undoStack.begin());
}

void PlimoProcessor::applyEdit (std::function<void (pl::Model&)> edit, bool withUndo)
{
    std::lock_guard<std::recursive_mutex> lock (editLock);
    if (withUndo)
        pushUndo();

    const int oldDivision = model.division;
    const int oldSteps = model.numSteps;
    const bool oldAutoKey = model.autoKey;
    const int oldKeyRoot = model.keyRoot;
    const bool oldKeyMinor = model.keyMinor;

    if (edit)
        edit (model);

    // The clamp runs after every edit, so a requested 20 steps becomes 16 before the grid
    // comparison below.
    model.numSteps = juce::jlimit (4, 16, (int) model.numSteps);

    // The file's chops depend on the grid and on the key they are tuned to.
    const bool gridChanged = model.division != oldDivision || model.numSteps != oldSteps;
    const bool keyChanged = model.autoKey != oldAutoKey || model.keyRoot != oldKeyRoot || model.keyMinor != oldKeyMinor;
    if (fileBuffer != nullptr && (gridChanged || keyChanged))
        computeChops();

    publishSnapshot();
}

void PlimoProcessor::undo()
{
    std::lock_guard<std::recursive_mutex> lock (editLock);
    if (undoStack.empty())
        return;

    model = undoStack.back();
    undoStack.pop_back();

    // Undo recomputes the chops whenever a file is loaded, because the restored model may differ
    // in grid or key.
    if (fileBuffer != nullptr)
        computeChops();

    publishSnapshot();
}

void PlimoProcessor::publishSnapshot()
{
    std::lock_guard<std::recursive_mutex> lock (editLock);

    auto snapshot = std::make_unique<Snapshot>();
    snapshot->model = model;
    snapshot->fileBuffer = fileBuffer;
    snapshot->fileChops = fileChops;
    // This points the snapshot's chops at the buffer this snapshot itself holds.
    snapshot->fileChops.buffer = snapshot->fileBuffer.get();

    // The history keeps ownership, so the published pointer stays valid.
    currentSnapshot.exchange (snapshot.get());
    snapshotHistory.push_back (std::move (snapshot));

    // Keep the newest 48. An older one that a reader still marks as in use stays until
    // a later publication finds it free.
    while (snapshotHistory.size() > keptSnapshots)
    {
        size_t older = snapshotHistory.size() - keptSnapshots;
        auto it = snapshotHistory.begin();
        bool erased = false;
        // Only entries older than the newest 48 are scanned; with 50 entries, older is 2. The
        // first one no reader slot marks is erased and the scan starts again. It stops when every
        // older entry is still in use.
        for (; older > 0; --older, ++it)
        {
            bool inUse = false;
            for (auto& slot : snapshotInUse)
                inUse = inUse || slot.load() == it->get();
            if (! inUse)
            {
                snapshotHistory.erase (it);
                erased = true;
                break;
            }
        }
        if (! erased)
            break;
    }

    snapshotGeneration.fetch_add (1);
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
    // The seed lies in [0, 2^30).
    const int newSeed = juce::Random::getSystemRandom().nextInt (1 << 30);
    applyEdit ([density, newSeed] (pl::Model& m) { generateIntoModel (m, newSeed, density); }, true);
}

void PlimoProcessor::stepOperation (int op)
{
    applyEdit ([op] (pl::Model& m) { applyBankOperation (m, op); }, true);
}

RenderSettings PlimoProcessor::makeRenderSettings (const pl::Model& m) const
{
    RenderSettings s;
    s.numSteps = m.numSteps;
    s.stepBeats = stepBeatsForDivision (m.division);
    s.fade = params.fade->load();
    s.swing = params.swing->load();
    s.human = params.human->load();
    s.afinar = params.afinar->load();
    s.tune = m.tune;
    s.steps = m.playingBank();
    return s;
}
