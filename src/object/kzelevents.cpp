#include "object/kzelevents.h"

#include "core/kneverdestroyed.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace zelsdk_2012_0 {
namespace kzelevents {

typedef KIntrusiveListNode<KZelEventHandler> KHandlerNode;

namespace {

// Ids are the process's for good, so the registry lives on the run-time library's heap: a
// block of the allocation hooks would outlast the managers that installed them.
struct KEventNameRegistry
{
    std::mutex mLock;
    std::map<std::string, int> mIds;
    int mNextId = 2;
};

KEventNameRegistry& Registry()
{
    static KNeverDestroyed<KEventNameRegistry> registry;
    return registry.Get();
}

// The registry's lock is held.
int LockedTypeId(KEventNameRegistry& registry, const char* name)
{
    try {
        const auto inserted = registry.mIds.emplace(name ? name : "", registry.mNextId);
        if (inserted.second)
            ++registry.mNextId;
        return inserted.first->second;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

/// Moves on whenever a type's id is forced: the type summaries of emitters made before then
/// no longer tell which ids their handlers answer.
std::atomic<unsigned int> gTypeIdEpoch{0};

/// A type id's bit in an emitter's summary. Ids share bits (only a wasted lock then); an id
/// of 0 (a name the registry could not record yet) may turn into any other, so it takes all.
uint64_t TypeBit(int typeId)
{
    return typeId == 0 ? ~uint64_t(0) : uint64_t(1) << (static_cast<unsigned int>(typeId) % 64u);
}

} // namespace

// Lives on the run-time library's heap, apart from the allocation hooks. While emissions are
// under way the record outlives its emitter; the last emission to finish deletes it.
struct KZelEmitterListenerList
{
    KIntrusiveList<KZelEventHandler, KZelEventHandler::eListNodeEmitter> mHandlers;
    kzelmp::KZelMutex mMutex;
    int mEmitDepth = 0;
    bool mOrphaned = false;
    // The bits of the type ids of every handler bound since the summary was last made, read
    // without the lock: most objects are watched by handlers of types they never emit, and
    // an event no handler can take is then not delivered under the lock. Handlers that go
    // leave their bits (a wasted lock only); a forced type id makes the summary again.
    std::atomic<uint64_t> mTypes{0};
    std::atomic<unsigned int> mTypesEpoch{gTypeIdEpoch.load(std::memory_order_acquire)};
};

KZelEventBase::~KZelEventBase() = default;

int KZelEventBase::GetStaticTypeId(const char* name)
{
    KEventNameRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.mLock);
    return LockedTypeId(registry, name);
}

int KZelEventBase::TypeIdOf(std::atomic<int>& slot, const char* name)
{
    KEventNameRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.mLock);
    if (slot.load(std::memory_order_relaxed) == 0)
        slot.store(LockedTypeId(registry, name), std::memory_order_release);
    return slot.load(std::memory_order_relaxed);
}

void KZelEventBase::ForceTypeIdOf(std::atomic<int>& slot, int id)
{
    KEventNameRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.mLock);
    slot.store(id, std::memory_order_release);
    gTypeIdEpoch.fetch_add(1, std::memory_order_acq_rel);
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
    mData->mTypes.fetch_or(TypeBit(handler.GetEventTypeId()), std::memory_order_relaxed);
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

namespace {

// The record's lock is held.
void Summarise(KZelEmitterListenerList& record, unsigned int epoch)
{
    uint64_t types = 0;
    const KHandlerNode* head = record.mHandlers.GetHead();
    for (KHandlerNode* node = head->GetNext(); node != head; node = node->GetNext()) {
        if (const KZelEventHandler* handler = node->GetData())
            types |= TypeBit(handler->GetEventTypeId());
    }
    record.mTypes.store(types, std::memory_order_relaxed);
    record.mTypesEpoch.store(epoch, std::memory_order_release);
}

} // namespace

bool KZelEmitter::MayDeliverType(int typeId) const
{
    // Only a summary made since the last forced type id tells which types are taken.
    const KZelEmitterListenerList& record = *mData;
    const unsigned int epoch = gTypeIdEpoch.load(std::memory_order_acquire);
    if (record.mTypesEpoch.load(std::memory_order_acquire) != epoch)
        return true;
    return (record.mTypes.load(std::memory_order_relaxed) & TypeBit(typeId)) != 0;
}

// Two marks walk with the emission: one at the tail, so that handlers bound meanwhile wait
// for the next event, and one after the handler being called, so that the walk goes on
// whatever the handler unbinds. Marks carry no handler and every walk skips them.
void KZelEmitter::EmitEvent(const KZelEventBase& event) const
{
    KZelEmitterListenerList& record = *mData;
    const int typeId = event.GetTypeId();
    const unsigned int epoch = gTypeIdEpoch.load(std::memory_order_acquire);
    const bool summarised = record.mTypesEpoch.load(std::memory_order_acquire) == epoch;
    if (summarised && !(record.mTypes.load(std::memory_order_relaxed) & TypeBit(typeId)))
        return;
    KEmission emission(record);
    if (!summarised)
        Summarise(record, epoch);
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
