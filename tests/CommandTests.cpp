/*
 * These tests drive PlimoProcessor's edit commands and check the undo list, the step-count clamp
 * and snapshot publication. applyEdit runs a change on the model, clamps numSteps into 4..16, and
 * publishes a new snapshot, which raises snapshotGeneration. When asked to, it also pushes the
 * previous model onto an undo list of at most sixty entries, but only if the change took effect. A
 * change that throws is rolled back with no trace. pushUndo and dropUndoIfUnchanged bracket a knob
 * gesture so that it leaves one entry or none. A SnapshotExchange::ScopedRead keeps the snapshot
 * it reads alive across later publications until it is released.
 */
#include "model/Generator.h"
#include "processor/PlimoProcessor.h"

#include <gtest/gtest.h>

namespace
{
void setSteps (PlimoProcessor& p, int steps)
{
    // True asks applyEdit to keep an undo entry for the change.
    p.applyEdit ([steps] (pl::Model& m) { m.numSteps = steps; }, true);
}
} // namespace

TEST (Commands, UndoListKeepsTheNewestSixty)
{
    PlimoProcessor p;
    const pl::Model original = p.model();
    for (int i = 0; i < 61; ++i)
        p.applyEdit ([i] (pl::Model& m) { m.seed = 1000 + i; }, true);

    // Sixty-one pushes leave sixty entries, because the model from before the first edit was
    // dropped.
    ASSERT_EQ (p.edits.undoStack.size(), 60u);
    // The oldest entry left is the model after the first edit, whose seed is 1000.
    EXPECT_EQ (p.edits.undoStack.front().seed, 1000); // the model before the first edit is gone
    while (! p.edits.undoStack.empty())
        p.undo();
    EXPECT_EQ (p.model().seed, 1000);
    EXPECT_NE (p.model(), original);
}

TEST (Commands, UndoRestoresAndEmptyUndoPublishesNothing)
{
    PlimoProcessor p;
    const pl::Model before = p.model();
    p.applyEdit (
        [] (pl::Model& m)
        {
            m.presetName = "Changed";
            m.banks[0][3].pitch = 5.0f;
        },
        true);
    EXPECT_EQ (p.snapshots.current()->model.presetName, "Changed");

    p.undo();
    EXPECT_EQ (p.model(), before);
    EXPECT_EQ (p.snapshots.current()->model, before);

    // With the undo list empty, undo publishes nothing, so the generation stays the same.
    const int generation = p.snapshotGeneration.load();
    p.undo();
    EXPECT_EQ (p.snapshotGeneration.load(), generation);
}

// An edit that runs out of memory half way (here: the change itself throws after writing)
// is taken back whole: the model, the undo list and the published snapshot stay, and the
// command reports it; the next edit works as ever.
TEST (Commands, AnEditThatFailsChangesNothing)
{
    struct Case
    {
        const char* name;
        bool withUndo;
        int earlierEdits; // undoable edits made before the failing one
    };
    const Case cases[] { { "without undo", false, 0 },
                         { "with undo", true, 3 },
                         { "with a full undo list", true, 61 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlimoProcessor p;
        for (int i = 0; i < c.earlierEdits; ++i)
            p.applyEdit ([i] (pl::Model& m) { m.seed = 500 + i; }, true);
        const pl::Model before = p.model();
        const auto undoBefore = p.edits.undoStack;
        const int generation = p.snapshotGeneration.load();

        // The change throws std::bad_alloc after writing; applyEdit reports this by returning
        // false.
        const bool applied = p.applyEdit (
            [] (pl::Model& m)
            {
                m.seed = 7;
                m.presetName = "Half done";
                m.numSteps = 8;
                m.banks[0][2].mute = true;
                throw std::bad_alloc();
            },
            c.withUndo);

        EXPECT_FALSE (applied);
        EXPECT_EQ (p.model(), before);
        EXPECT_EQ (p.edits.undoStack, undoBefore);
        EXPECT_EQ (p.snapshotGeneration.load(), generation);
        EXPECT_EQ (p.snapshots.current()->model, before);

        EXPECT_TRUE (p.applyEdit ([] (pl::Model& m) { m.seed = 8; }, c.withUndo));
        EXPECT_EQ (p.model().seed, 8);
        // The list grows by one only for an undoable edit and never past sixty.
        EXPECT_EQ (p.edits.undoStack.size(), std::min<size_t> (60, undoBefore.size() + (c.withUndo ? 1 : 0)));
        if (c.withUndo)
        {
            // The failed edit left the model as it was, so the new entry is the model from before
            // that attempt.
            EXPECT_EQ (p.edits.undoStack.back(), before);
        }
    }
}

TEST (Commands, StepCountIsClampedAfterEveryEdit)
{
    PlimoProcessor p;
    // The step count is clamped into 4..16, so 20 gives 16, and 2 and -7 give 4.
    const std::pair<int, int> cases[] = { { 20, 16 }, { 2, 4 }, { -7, 4 }, { 9, 9 }, { 16, 16 }, { 4, 4 } };
    for (auto [given, expected] : cases)
    {
        setSteps (p, given);
        EXPECT_EQ (p.model().numSteps, expected) << given;
        EXPECT_EQ (p.snapshots.current()->model.numSteps, expected) << given;
    }
}

TEST (Commands, EveryCommandThatChangesTheModelAddsOneUndoEntryAndEveryOnePublishes)
{
    PlimoProcessor p;
    struct Case
    {
        const char* name;
        std::function<void (PlimoProcessor&)> run;
        size_t entries; // none when the model is left as it was
    };
    // The cases run in order on one processor and share its state, so loading preset 4 a second
    // time changes nothing and adds no entry.
    const Case cases[] = {
        { "enableLive while live", [] (PlimoProcessor& q) { q.enableLive(); }, 0 },
        { "loadPreset", [] (PlimoProcessor& q) { q.loadPreset (4); }, 1 },
        { "loadPreset of the preset loaded", [] (PlimoProcessor& q) { q.loadPreset (4); }, 0 },
        { "generatePattern", [] (PlimoProcessor& q) { q.generatePattern(); }, 1 },
        { "stepOperation reverse", [] (PlimoProcessor& q) { q.stepOperation (BankOperation::toggleReverse); }, 1 },
        { "stepOperation random", [] (PlimoProcessor& q) { q.stepOperation (BankOperation::randomizeChops); }, 1 },
        { "stepOperation unknown", [] (PlimoProcessor& q) { q.stepOperation (7); }, 0 },
        { "applyEdit with undo", [] (PlimoProcessor& q) { q.applyEdit ([] (pl::Model& m) { m.seed += 1; }, true); },
          1 },
        { "applyEdit with undo, no change", [] (PlimoProcessor& q) { q.applyEdit ([] (pl::Model&) {}, true); }, 0 },
        { "applyEdit with undo, undone by the clamp",
          [] (PlimoProcessor& q) { q.applyEdit ([] (pl::Model& m) { m.numSteps = 40; }, true); }, 0 },
    };
    for (const auto& c : cases)
    {
        const size_t undoBefore = p.edits.undoStack.size();
        const int generation = p.snapshotGeneration.load();
        c.run (p);
        EXPECT_EQ (p.edits.undoStack.size(), undoBefore + c.entries) << c.name;
        // Every command publishes exactly one snapshot, even when it leaves the model unchanged.
        EXPECT_EQ (p.snapshotGeneration.load(), generation + 1) << c.name;
        EXPECT_EQ (p.snapshots.current()->model, p.model()) << c.name;
    }

    // Selection changes publish without an undo entry.
    const size_t undoBefore = p.edits.undoStack.size();
    // False keeps the edit off the undo list; it is still published.
    p.applyEdit ([] (pl::Model& m) { m.selectedStep = 5; }, false);
    EXPECT_EQ (p.edits.undoStack.size(), undoBefore);
    EXPECT_EQ (p.snapshots.current()->model.selectedStep, 5);
}

TEST (Commands, AnUnchangedEditOrGestureIsTakenBackWithoutLosingTheOldestEntry)
{
    PlimoProcessor p;
    for (int i = 0; i < 60; ++i)
        p.applyEdit ([i] (pl::Model& m) { m.seed = 1000 + i; }, true);
    const auto full = p.edits.undoStack;
    ASSERT_EQ (full.size(), 60u);

    // The push that changed nothing made room by dropping the oldest entry; it comes back.
    p.applyEdit ([] (pl::Model& m) { m.seed = 1059; }, true);
    EXPECT_TRUE (p.edits.undoStack == full);

    // A knob gesture: one copy at its start, values set and set back, nothing left.
    const auto gesture = p.pushUndo();
    p.applyEdit ([] (pl::Model& m) { m.banks[0][2].pitch = 5.0f; }, false);
    p.applyEdit ([] (pl::Model& m) { m.banks[0][2].pitch = 0.0f; }, false);
    p.dropUndoIfUnchanged (gesture);
    EXPECT_TRUE (p.edits.undoStack == full);

    // A gesture that changed something keeps its entry; the oldest stays gone.
    const auto before = p.model();
    const auto changing = p.pushUndo();
    p.applyEdit ([] (pl::Model& m) { m.banks[0][2].pitch = 5.0f; }, false);
    p.dropUndoIfUnchanged (changing);
    ASSERT_EQ (p.edits.undoStack.size(), 60u);
    EXPECT_TRUE (p.edits.undoStack.back() == before);
    // The gesture's entry went to the back and pushed out the oldest, so full[1] is now at the
    // front.
    EXPECT_TRUE (p.edits.undoStack.front() == full[1]);

    // Only the newest push can be taken back, and not once it was undone.
    PlimoProcessor q;
    q.applyEdit ([] (pl::Model& m) { m.seed = 7; }, true);
    const auto first = q.pushUndo();
    const auto second = q.pushUndo();
    // First is no longer the newest push, so the list keeps all three entries.
    q.dropUndoIfUnchanged (first);
    EXPECT_EQ (q.edits.undoStack.size(), 3u) << "not the newest push";
    q.undo();
    // Undo popped the second push, so dropping it afterwards changes nothing and two entries stay.
    q.dropUndoIfUnchanged (second);
    EXPECT_EQ (q.edits.undoStack.size(), 2u) << "undone since";
}

TEST (Commands, PresetAndGeneratedNames)
{
    PlimoProcessor p;
    // Loading preset 40 and then preset -3 both succeed, and each sets the preset name shown.
    p.loadPreset (40);
    EXPECT_EQ (p.model().presetName, "Vocal Chops Lentos");
    p.loadPreset (-3);
    EXPECT_EQ (p.model().presetName, "Init (en orden)");

    p.applyEdit ([] (pl::Model& m) { m.style = 1; }, true);
    p.generatePattern();
    EXPECT_TRUE (p.model().presetName.startsWith ("Trap #"));
    // A generated name is the style's name and the seed modulo 1000; the seed lies in [0, 2^30).
    EXPECT_EQ (p.model().presetName, "Trap #" + juce::String (p.model().seed % 1000));
    EXPECT_GE (p.model().seed, 0);
    EXPECT_LT (p.model().seed, 1 << 30);
}

TEST (Snapshots, AReplacedSnapshotNoReaderHoldsIsReleasedAtOnce)
{
    PlimoProcessor p;
    const Snapshot* first = p.snapshots.current();
    ASSERT_NE (first, nullptr);
    // The constructor publishes one snapshot, which the exchange owns.
    EXPECT_EQ (p.snapshots.retainedCount(), 1u);

    p.publishSnapshot();
    EXPECT_FALSE (p.snapshots.isRetained (first));
    EXPECT_TRUE (p.snapshots.isRetained (p.snapshots.current()));
    EXPECT_EQ (p.snapshots.retainedCount(), 1u);
    // The generation reaches 2 here, so the constructor's publication counted as the first.
    EXPECT_EQ (p.snapshotGeneration.load(), 2);
}

TEST (Snapshots, ASnapshotInUseOutlivesLaterPublications)
{
    PlimoProcessor p;
    // The read is taken on the heap so that it can be released at a chosen point, after the edits.
    auto read = std::make_unique<SnapshotExchange::ScopedRead> (p.snapshots);
    const Snapshot* held = read->get();
    for (int i = 0; i < 200; ++i)
        p.applyEdit ([i] (pl::Model& m) { m.seed = i; }, false);

    // Still alive (AddressSanitizer runs check this read) and still owned by the exchange.
    EXPECT_EQ (held->model.presetName, "Perreo Stutter 01");
    EXPECT_TRUE (p.snapshots.isRetained (held));
    // Only the held snapshot and the current one remain; the 199 snapshots published in between
    // were released.
    EXPECT_EQ (p.snapshots.retainedCount(), 2u);

    read.reset();
    // The held snapshot goes once a publication happens after its reader has let go.
    p.publishSnapshot();
    EXPECT_FALSE (p.snapshots.isRetained (held));
    EXPECT_EQ (p.snapshots.retainedCount(), 1u);
}
