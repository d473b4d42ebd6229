#include "object/kzelevents.h"

#include "core/kredblacktree.h"
#include "core/kstring.h"

namespace zelsdk_2012_0 {
namespace kzelevents {

typedef KIntrusiveListNode<KZelEventHandler> KHandlerNode;

namespace {

struct KEventNameRegistry
{
    KMap<KString, int, KZelMapKStringCompare> mIds;
    int mNextId = 2;
};

} // namespace

// Lives on the run-time library's heap, apart from the allocation hooks. While emissions are
// under way the record outlives its emitter; the last emission to finish deletes it.
struct KZelEmitterListenerList
{
    KIntrusiveList<KZelEventHandler, KZelEventHandler::eListNodeEmitter> mHandlers;
    kzelmp::KZelMutex mMutex;
    int mEmitDepth = 0;
    bool mOrphaned = false;
};

kzelmp::KZelMutex KZelEventBase::smMutex;

KZelEventBase::~KZelEventBase() = default;

int KZelEventBase::GetStaticTypeId(const char* name)
{
    kzelmp::KZelMutexHelper hold(smMutex);
    static KEventNameRegistry registry;
    const KString key(name);
    if (const auto* found = registry.mIds.Find(key))
        return found->GetValue();
    if (!registry.mIds.Insert(key, registry.mNextId).mFirst)
        return 0;
    return registry.mNextId++;
}

KZelEventHandler::~KZelEventHandler()
{
    mNode[eListNodeListener].Unlink();
    mNode[eListNodeEmitter].Unlink();
}

void KZelEventHandler::Destroy(KZelEventHandler* handler)
{
    if (!handler)
        return;
    handler->~KZelEventHandler();
    ZelSdkFree(handler);
}

namespace {

// Holds the record's lock for one emission and deletes an orphaned record once the last
// emission under way has finished with it.
class KEmission
{
public:
    explicit KEmission(KZelEmitterListenerList& record) : mRecord(record)
    {
        mRecord.mMutex.Acquire();
        ++mRecord.mEmitDepth;
    }
    ~KEmission()
    {
        const bool last = --mRecord.mEmitDepth == 0 && mRecord.mOrphaned;
        mRecord.mMutex.Release();
        if (last)
            delete &mRecord;
    }
    KEmission(const KEmission&) = delete;
    KEmission& operator=(const KEmission&) = delete;

private:
    KZelEmitterListenerList& mRecord;
};

} // namespace

KZelEmitter::~KZelEmitter()
{
    KZelEmitterListenerList* record = mData;
    if (!record)
        return;
    mData = nullptr;
    record->mMutex.Acquire();
    KHandlerNode* head = record->mHandlers.GetHead();
    for (KHandlerNode* node = head->GetNext(); node != head;) {
        KZelEventHandler* handler = node->GetData();
        if (!handler) {
            node = node->GetNext(); // a mark of an emission under way
            continue;
        }
        KZelEventHandler::Destroy(handler);
        node = head->GetNext();
    }
    const bool inUse = record->mEmitDepth > 0;
    record->mOrphaned = inUse;
    record->mMutex.Release();
    if (!inUse)
        delete record;
}

void KZelEmitter::AddListener(KZelEventHandler& handler)
{
    if (!mData) {
        mData = new (std::nothrow) KZelEmitterListenerList;
        if (!mData)
            return;
    }
    mData->mHandlers.PushBack(handler);
}

void KZelEmitter::RemoveListener(KZelEventHandler& handler)
{
    if (!mData)
        return;
    const KHandlerNode* head = mData->mHandlers.GetHead();
    for (KHandlerNode* node = head->GetNext(); node != head; node = node->GetNext()) {
        if (node->GetData() == &handler) {
            KZelEventHandler::Destroy(&handler);
            return;
        }
    }
}

// Two marks walk with the emission: one at the tail, so that handlers bound meanwhile wait
// for the next event, and one after the handler being called, so that the walk goes on
// whatever the handler unbinds. Marks carry no handler and every walk skips them.
void KZelEmitter::EmitEvent(const KZelEventBase& event) const
{
    KEmission emission(*mData);
    KZelEmitterListenerList& record = *mData;
    const int typeId = event.GetTypeId();
    KHandlerNode end;
    KHandlerNode cursor;
    end.LinkBefore(record.mHandlers.GetHead());
    for (KHandlerNode* node = record.mHandlers.GetFirst(); node != &end;) {
        KZelEventHandler* handler = node->GetData();
        if (!handler) {
            node = node->GetNext();
            continue;
        }
        cursor.LinkAfter(node);
        if (handler->GetEventTypeId() == typeId)
            handler->Invoke(event);
        node = cursor.GetNext();
        cursor.Unlink();
    }
}

KZelListener::KZelListener() = default;

KZelListener::~KZelListener()
{
    while (!mHandlers.IsEmpty())
        KZelEventHandler::Destroy(mHandlers.GetFirst()->GetData());
}

void KZelListener::Unbind(const KZelEventHandler* handler)
{
    const KHandlerNode* head = mHandlers.GetHead();
    for (KHandlerNode* node = head->GetNext(); node != head; node = node->GetNext()) {
        if (node->GetData() == handler) {
            KZelEventHandler::Destroy(node->GetData());
            return;
        }
    }
}

KZelEventHandler* KZelListener::Adopt(KZelEmitter& emitter, KZelEventHandler* handler)
{
    emitter.AddListener(*handler);
    if (!handler->GetListNode(KZelEventHandler::eListNodeEmitter).IsLinked()) {
        KZelEventHandler::Destroy(handler);
        return nullptr;
    }
    mHandlers.PushBack(*handler);
    return handler;
}

} // namespace kzelevents
} // namespace zelsdk_2012_0
