#include "capture/LoopCopies.h"

void LoopCopies::keep (int generation, Audio audio, int playingGeneration)
{
    Audio replaced; // freed outside the lock
    const std::lock_guard<std::mutex> hold (lock);

    // The slot already holding this loop, else the oldest that does not hold the one playing.
    Entry* slot = nullptr;
    for (auto& entry : entries)
        if (entry.generation == generation)
            slot = &entry;
    if (slot == nullptr)
        for (auto& entry : entries)
            if (entry.generation != playingGeneration && (slot == nullptr || entry.generation < slot->generation))
                slot = &entry;
    if (slot == nullptr)
        slot = &entries[0];

    slot->generation = generation;
    replaced = std::exchange (slot->audio, std::move (audio));
}

LoopCopies::Audio LoopCopies::find (int generation) const
{
    if (generation < 0)
        return {};
    const std::lock_guard<std::mutex> hold (lock);
    for (const auto& entry : entries)
        if (entry.generation == generation)
            return entry.audio;
    return {};
}

void LoopCopies::clear()
{
    Audio old[2]; // freed outside the lock
    const std::lock_guard<std::mutex> hold (lock);
    for (int i = 0; i < 2; ++i)
    {
        entries[i].generation = -1;
        old[i] = std::move (entries[i].audio);
    }
}
