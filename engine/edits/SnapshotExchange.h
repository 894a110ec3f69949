#pragma once

#include "edits/Snapshot.h"

#include <atomic>
#include <deque>
#include <memory>

// Who reads snapshots off the message thread. Each named reader owns one mark; state
// saves on host threads claim one of the spare marks for the length of the save.
enum class SnapshotReader : int
{
    audio = 0,
    analysis = 1
};

// The one road from the message thread to the audio and analysis threads: immutable
// snapshots of the model, published through one atomic pointer.
//
// A reader marks the snapshot it uses and then checks that it is still current; a
// publication never frees a marked snapshot. Either the reader sees the newer pointer
// and tries again, or the publisher sees the mark and keeps the snapshot: no reader ever
// sees a freed one, and readers never wait. Publication keeps only the current snapshot
// and the ones still marked.
class SnapshotExchange
{
public:
    explicit SnapshotExchange (std::atomic<int>& generationCounter) noexcept;
    ~SnapshotExchange();

    // Makes snapshot the current one and counts the publication. [message] [host]
    // serialised by the caller's edit lock
    void publish (std::unique_ptr<Snapshot> snapshot);

    // The newest snapshot, null before the first publication. Only the publishing side
    // may use it without a mark. [message]
    const Snapshot* current() const noexcept { return currentSnapshot.load(); }

    // Marks the current snapshot for reader and returns it (null before the first);
    // release ends the use. [audio] [analysis] lock-free
    const Snapshot* acquire (SnapshotReader reader) noexcept { return acquireInSlot ((int) reader); }
    void release (SnapshotReader reader) noexcept { inUse[(int) reader].store (nullptr); }

    // A mark of its own for a reader on any other thread (a host saving state), held for
    // the lifetime of the object. [host]
    class ScopedRead
    {
    public:
        explicit ScopedRead (SnapshotExchange& exchange) noexcept;
        ~ScopedRead();
        const Snapshot* get() const noexcept { return snapshot; }

    private:
        SnapshotExchange& owner;
        int slot;
        const Snapshot* snapshot;
        ScopedRead (const ScopedRead&) = delete;
        ScopedRead& operator= (const ScopedRead&) = delete;
    };

    // How many published snapshots are still alive, and whether one of them is. [message]
    size_t retainedCount() const noexcept { return snapshotHistory.size(); }
    bool isRetained (const Snapshot* snapshot) const noexcept;
    template <typename Visit>
    void forEachRetained (Visit&& visit) const
    {
        for (const auto& s : snapshotHistory)
            visit (static_cast<const Snapshot*> (s.get()));
    }

private:
    static constexpr int numSlots = 6; // audio, analysis, then spare marks for host threads

    const Snapshot* acquireInSlot (int slot) noexcept;       // [audio] [analysis] [host]
    int claimSpareSlot() noexcept;                           // [host]
    bool isMarked (const Snapshot* snapshot) const noexcept; // [message] [host]

    std::atomic<int>& generation;                          // [message] [host] count publications
    std::atomic<Snapshot*> currentSnapshot { nullptr };    // [message] [host] store, [audio] [analysis] [host] load
    std::deque<std::unique_ptr<Snapshot>> snapshotHistory; // [message] [host] oldest first
    std::atomic<const Snapshot*> inUse[numSlots] {};       // [audio] [analysis] [host] mark, [message] [host] check
    std::atomic<bool> slotTaken[numSlots] {};              // [host] spare slots claimed

    SnapshotExchange (const SnapshotExchange&) = delete;
    SnapshotExchange& operator= (const SnapshotExchange&) = delete;
};
