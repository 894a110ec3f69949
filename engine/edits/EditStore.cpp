/*
 * Keeps the undo list bounded and lets the newest push be taken back exactly: each push parks the
 * entry it evicted, and dropping the push restores it. Every method takes the recursive editLock,
 * so calls nest inside a caller that already holds it.
 */
#include "edits/EditStore.h"

std::uint64_t EditStore::pushUndo()
{
    const Lock lock (editLock);
    return pushUndo (model);
}

std::uint64_t EditStore::pushUndo (const pl::Model& entry)
{
    const Lock lock (editLock);
    // Only the latest push's eviction can come back, so an older one is forgotten here.
    evicted.reset();
    undoStack.push_back (entry);
    if (undoStack.size() > (size_t) pl::maxUndoEntries)
    {
        evicted = std::move (undoStack.front());
        undoStack.erase (undoStack.begin());
    }
    // Only this number is droppable: after pushes 3 and 4, dropIfUnchanged (3) returns false.
    droppablePush = ++pushes;
    return droppablePush;
}

bool EditStore::dropIfUnchanged (std::uint64_t push)
{
    const Lock lock (editLock);
    if (push == 0 || push != droppablePush || undoStack.empty() || undoStack.back() != model)
        return false;

    undoStack.pop_back();
    // Puts the evicted oldest entry back at the front, so the list matches its state before the
    // push.
    if (evicted.has_value())
        undoStack.insert (undoStack.begin(), std::move (*evicted));
    evicted.reset();
    droppablePush = 0;
    return true;
}

void EditStore::reserveUndo()
{
    const Lock lock (editLock);
    undoStack.reserve (undoStack.size() + 1);
}

bool EditStore::restoreNewest()
{
    const Lock lock (editLock);
    droppablePush = 0;
    evicted.reset();
    if (undoStack.empty())
        return false;

    model = undoStack.back();
    undoStack.pop_back();
    return true;
}

void EditStore::clearUndo()
{
    const Lock lock (editLock);
    droppablePush = 0;
    evicted.reset();
    undoStack.clear();
}
