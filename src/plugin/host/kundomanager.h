#ifndef ZEL_PLUGIN_HOST_KUNDOMANAGER_H
#define ZEL_PLUGIN_HOST_KUNDOMANAGER_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <vector>

class KObject;
class KPlug;

/// The host's undo stack: named transactions the user can undo. Here each transaction keeps
/// its name and the operations recorded in it (kind and object name), which is what callers
/// can observe; replaying them backwards is the host's.
class KUndoManager
{
public:
    /// One recorded operation: "Create", "Delete", "Connect", "Disconnect" or "Property",
    /// with the full name of the object (for connections, of the source; for a property, its name) and the transaction
    /// it belongs to (-1 outside any).
    struct Operation
    {
        KString mKind;
        KString mObject;
        int mTransaction;
    };

    static KUndoManager& TheOne();

    /// Transactions nest; only the outermost one is a step of the stack.
    void TransactionBegin(const char* name);
    void TransactionEnd();
    int GetCount() const { return static_cast<int>(mNames.size()); }
    /// Null outside 0 to count - 1.
    const char* GetName(int index) const;
    void Clear();

    /// Deletes the object (it leaves its connections), recorded as "Delete".
    void UndoableDelete(KObject* object);
    /// Records an object the caller just made.
    void UndoableCreate(KObject* object);
    /// Connects the source to the destination (KPlug::ConnectSrc); recorded when it connected.
    bool UndoableConnect(KPlug* source, KPlug* destination);
    bool UndoableDisconnect(KPlug* source, KPlug* destination);
    /// Records a property before the caller changes it.
    void UndoStack_AddProperty(KPlug* property, int reserved);
    int GetOperationCount() const { return static_cast<int>(mOperations.size()); }
    /// Null outside 0 to count - 1.
    const Operation* GetOperation(int index) const;

private:
    void Record(const char* kind, const KPlug* plug);

    std::vector<KString> mNames;
    std::vector<Operation> mOperations;
    int mDepth = 0;
};

#endif
