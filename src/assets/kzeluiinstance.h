#ifndef ZEL_ASSETS_KZELUIINSTANCE_H
#define ZEL_ASSETS_KZELUIINSTANCE_H

#include "assets/kzeluinode.h"
#include "core/kstring.h"
#include "object/kzelevents.h"

namespace zelsdk_2012_0 {

/// Ties a built UI tree together: holds its root (not owned), finds its nodes by name and
/// re-emits the script and update events of its nodes to the host.
class KZelUIInstance : public kzelevents::KZelEmitter, public kzelevents::KZelListener
{
public:
    /// Storage from the allocation hooks; null when there is none.
    static KZelUIInstance* Create(KZelUINode* root);
    /// Unbinds what the instance bound, then frees it.
    void Destroy();

    KZelUIInstance(const KZelUIInstance&) = delete;
    KZelUIInstance& operator=(const KZelUIInstance&) = delete;

    KZelUINode* GetRootUINode() const { return mRootNode; }
    /// The first node below the root, depth first, with exactly that name; the root itself
    /// is never compared. Null when none has it.
    KZelUINode* FindNode(const KString& name) const;

    /// Both hold the same root node.
    bool operator==(const KZelUIInstance& other) const { return mRootNode == other.mRootNode; }
    bool operator==(const KZelUIInstance& other) { return mRootNode == other.mRootNode; }

    /// Emits the event unchanged through the instance.
    void OnScriptEvent(const KZelScriptEvent* event);
    void OnUpdateEvent(const KZelUIUpdateEvent* event);

protected:
    explicit KZelUIInstance(KZelUINode* root) : mRootNode(root) {}
    ~KZelUIInstance();

private:
    static KZelUINode* RecursiveFindNode(KZelUINode* start, const KString& name);

    KZelUINode* mRootNode;
};

} // namespace zelsdk_2012_0

#endif
