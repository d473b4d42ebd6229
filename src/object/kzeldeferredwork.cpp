#include "object/kzeldeferredwork.h"

#include "object/kzelobject.h"
#include "scene/kzeldocument.h"

#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// Deep enough for every ordinary hierarchy, shallow enough for any stack.
const int kMaxChainDepth = 64;

struct KZelDeferredItem
{
    KZelObject* mObject;
    KZelDocument* mDocument; // null for a destruction
    bool mRecursive;
    bool mDependents;
};

struct KZelDeferredWork
{
    int mDepth = 0;
    bool mDraining = false;
    std::vector<KZelDeferredItem> mItems;
    /// Objects and documents named by queued items and not destroyed since.
    std::unordered_set<const KZelPlug*> mLive;
    /// Objects whose queued destruction has not run yet.
    std::unordered_set<const KZelPlug*> mToDestroy;

    void Drain()
    {
        mDraining = true;
        // Items queued while draining are appended and met in turn.
        for (size_t i = 0; i < mItems.size(); ++i) {
            const KZelDeferredItem item = mItems[i];
            if (!item.mDocument) {
                if (mToDestroy.erase(item.mObject) != 0)
                    item.mObject->Destroy(item.mRecursive, item.mDependents);
            } else if (mLive.count(item.mObject) != 0 && mLive.count(item.mDocument) != 0) {
                item.mObject->SetDocument(item.mDocument);
            }
        }
        mItems.clear();
        mLive.clear();
        mToDestroy.clear();
        mDraining = false;
    }
};

KZelDeferredWork& Work()
{
    thread_local KZelDeferredWork work;
    return work;
}

} // namespace

KZelChainScope::KZelChainScope() { ++Work().mDepth; }

KZelChainScope::~KZelChainScope()
{
    KZelDeferredWork& work = Work();
    if (--work.mDepth == 0 && !work.mDraining && !work.mItems.empty())
        work.Drain();
}

bool KZelChainScope::TooDeep() { return Work().mDepth > kMaxChainDepth; }

void KZelDeferDestroy(KZelObject* object, bool recursive, bool dependents)
{
    KZelDeferredWork& work = Work();
    if (!work.mToDestroy.insert(object).second)
        return;
    work.mItems.push_back(KZelDeferredItem{object, nullptr, recursive, dependents});
}

void KZelDeferSetDocument(KZelObject* object, KZelDocument* document)
{
    KZelDeferredWork& work = Work();
    work.mLive.insert(object);
    work.mLive.insert(document);
    work.mItems.push_back(KZelDeferredItem{object, document, false, false});
}

void KZelForgetDeferred(const KZelPlug* plug)
{
    KZelDeferredWork& work = Work();
    if (work.mItems.empty())
        return;
    work.mLive.erase(plug);
    work.mToDestroy.erase(plug);
}

} // namespace zelsdk_2012_0
