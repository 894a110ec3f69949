#include "edits/SnapshotExchange.h"

#include <thread>

SnapshotExchange::SnapshotExchange (std::atomic<int>& generationCounter) noexcept : generation (generationCounter) {}

SnapshotExchange::~SnapshotExchange()
{
    // The history is the only owner; the current pointer is one of its entries.
    currentSnapshot.store (nullptr);
}

void SnapshotExchange::publish (std::unique_ptr<Snapshot> snapshot)
{
    // Owned first, shown second: should storing it fail, nothing has changed.
    snapshotHistory.push_back (std::move (snapshot));
    currentSnapshot.exchange (snapshotHistory.back().get());

    // Every older snapshot that no reader marks goes at once: a reader that has not yet
    // marked it will find it no longer current when it checks, and never touches it.
    // One still marked stays until a later publication finds it free. So a loaded
    // file's audio lives only as long as something still plays or reads it.
    const Snapshot* newest = snapshotHistory.back().get();
    for (auto it = snapshotHistory.begin(); it != snapshotHistory.end();)
    {
        if (it->get() != newest && ! isMarked (it->get()))
            it = snapshotHistory.erase (it);
        else
            ++it;
    }

    generation.fetch_add (1);
}

bool SnapshotExchange::isMarked (const Snapshot* snapshot) const noexcept
{
    for (auto& mark : inUse)
        if (mark.load() == snapshot)
            return true;
    return false;
}

bool SnapshotExchange::isRetained (const Snapshot* snapshot) const noexcept
{
    for (auto& s : snapshotHistory)
        if (s.get() == snapshot)
            return true;
    return false;
}

const Snapshot* SnapshotExchange::acquireInSlot (int slot) noexcept
{
    for (;;)
    {
        const Snapshot* s = currentSnapshot.load();
        inUse[slot].store (s);
        // Still current after the mark: publication cannot have freed it, and from now
        // on it sees the mark and keeps it.
        if (currentSnapshot.load() == s)
            return s;
    }
}

int SnapshotExchange::claimSpareSlot() noexcept
{
    for (;;)
    {
        for (int slot = (int) SnapshotReader::analysis + 1; slot < numSlots; ++slot)
        {
            bool expected = false;
            if (slotTaken[slot].compare_exchange_strong (expected, true))
                return slot;
        }
        std::this_thread::yield();
    }
}

SnapshotExchange::ScopedRead::ScopedRead (SnapshotExchange& exchange) noexcept
    : owner (exchange), slot (exchange.claimSpareSlot()), snapshot (exchange.acquireInSlot (slot))
{
}

SnapshotExchange::ScopedRead::~ScopedRead()
{
    owner.inUse[slot].store (nullptr);
    owner.slotTaken[slot].store (false);
}
