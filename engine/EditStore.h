#pragma once

#include "Model.h"

#include <mutex>
#include <vector>

// The editable model, its undo list and the lock that keeps every change in one piece.
//
// The model belongs to the message thread; hosts may also restore state and prepare on
// threads of their own, so every change to it (and to the file source that goes with
// it) runs under editLock. The audio thread never takes the lock and never reads the
// model: it sees published snapshots only.
class EditStore
{
public:
    using Lock = std::lock_guard<std::recursive_mutex>;

    // Appends a copy of the model; beyond 60 entries the oldest goes. [message thread]
    void pushUndo();
    // Appends a copy of entry the same way; does not throw once reserveUndo succeeded.
    // [message thread]
    void pushUndo (const pl::Model& entry);
    // Makes room for one more entry, so that the next pushUndo cannot run out of memory
    // (may throw std::bad_alloc; nothing changes). [message thread]
    void reserveUndo();

    // Puts the newest undo copy back into the model; false when the list is empty.
    // [message thread]
    bool restoreNewest();

    void clearUndo()
    {
        const Lock lock (editLock);
        undoStack.clear();
    } // [message thread]

    pl::Model model;                  // [message thread, under editLock]
    std::vector<pl::Model> undoStack; // [message thread, under editLock] oldest first
    std::recursive_mutex editLock;    // never taken by the audio thread
};
