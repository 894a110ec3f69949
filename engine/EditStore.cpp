#include "EditStore.h"

void EditStore::pushUndo()
{
    const Lock lock (editLock);
    undoStack.push_back (model);
    if (undoStack.size() > (size_t) pl::maxUndoEntries)
        undoStack.erase (undoStack.begin());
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
