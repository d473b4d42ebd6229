#ifndef ZEL_PLUGIN_HOST_KUNDOMANAGER_H
#define ZEL_PLUGIN_HOST_KUNDOMANAGER_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <vector>

/// The host's undo stack: named transactions the user can undo.
class KUndoManager
{
public:
    static KUndoManager& TheOne();

    /// Transactions nest; only the outermost one is a step of the stack.
    void TransactionBegin(const char* name);
    void TransactionEnd();
    int GetCount() const { return static_cast<int>(mNames.size()); }
    /// Null outside 0 to count - 1.
    const char* GetName(int index) const;
    void Clear();

private:
    std::vector<KString> mNames;
    int mDepth = 0;
};

#endif
