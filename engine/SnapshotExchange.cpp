#include "SnapshotExchange.h"

#include <thread>

SnapshotExchange::SnapshotExchange (std::atomic<int>& generationCounter) noexcept
    : generation (generationCounter)
{
}

SnapshotExchange::~SnapshotExchange()
{
    // The history is the only owner; the current pointer is one of its entries.
    currentSnapshot.store (nullptr);
}

void SnapshotExchange::publish (std::unique_ptr<Snapshot> snapshot)
{
    currentSnapshot.exchange (snapshot.get());
    snapshotHistory.push_back (std::move (snapshot));

    // Keep the newest 48. An older one that a reader still marks stays until a later
    // publication finds it free.
    while (snapshotHistory.size() > keptSnapshots)
    {
        size_t older = snapshotHistory.size() - keptSnapshots;
        auto it = snapshotHistory.begin();
        bool erased = false;
        for (; older > 0; --older, ++it)
        {
            if (! isMarked (it->get()))
            {
                snapshotHistory.erase (it);
                erased = true;
                break;
            }
        }
        if (! erased)
            break;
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
