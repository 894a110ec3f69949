/*
 * Keeps the undo list under editLock; because the lock is recursive, pushUndo() can lock again
 * when it forwards the current model.
 */
#include "EditStore.h"

void EditStore::pushUndo()
{
    const Lock lock (editLock);
    pushUndo (model);
}

void EditStore::pushUndo (const pl::Model& entry)
{
    const Lock lock (editLock);
    undoStack.push_back (entry);
    // Erasing the front after the push caps the list at maxUndoEntries, so the oldest copy is
    // dropped first.
    if (undoStack.size() > (size_t) pl::maxUndoEntries)
        undoStack.erase (undoStack.begin());
}

void EditStore::reserveUndo()
{
    const Lock lock (editLock);
    undoStack.reserve (undoStack.size() + 1);
}

bool EditStore::restoreNewest()
{
    const Lock lock (editLock);
    if (undoStack.empty())
        return false;

    model = undoStack.back();
    undoStack.pop_back();
    return true;
}
