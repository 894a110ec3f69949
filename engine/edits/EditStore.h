#pragma once

#include "model/Model.h"

#include <cstdint>
#include <mutex>
#include <optional>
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

    // Appends a copy of the model; beyond 60 entries the oldest goes. Returns the push's
    // number, for dropIfUnchanged. [message] [host] (state restore)
    std::uint64_t pushUndo();
    // Appends a copy of entry the same way; does not throw once reserveUndo succeeded.
    // [message]
    std::uint64_t pushUndo (const pl::Model& entry);
    // Makes room for one more entry, so that the next pushUndo cannot run out of memory
    // (may throw std::bad_alloc; nothing changes). [message]
    void reserveUndo();

    // Takes push number `push` back when nothing has been pushed, undone or cleared since
    // and the model is again equal to its copy: a whole knob gesture that changed nothing
    // must not leave an undo step that does nothing. The oldest entry that push made room
    // for comes back, so the list is exactly as before. True when the push was taken back.
    // [message]
    bool dropIfUnchanged (std::uint64_t push);

    // Puts the newest undo copy back into the model; false when the list is empty.
    // [message]
    bool restoreNewest();

    void clearUndo(); // [host] (state restore)

    pl::Model model;                  // [message] [host] under editLock
    std::vector<pl::Model> undoStack; // [message] [host] under editLock, oldest first
    std::recursive_mutex editLock;    // [message] [host] take it; never taken by the audio thread

private:
    std::uint64_t pushes = 0;         // [message] [host] under editLock: pushes so far
    std::uint64_t droppablePush = 0;  // [message] [host] under editLock: the one to take back, 0 none
    std::optional<pl::Model> evicted; // [message] [host] under editLock: what it erased to stay in 60
};
