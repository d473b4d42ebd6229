/*
 * Manages the storage shared by animation curves, and each curve's life cycle, settings and change
 * callbacks. Key attributes are reference-counted records from one process-wide manager, and key
 * blocks of the standard size are recycled through a queue; AllocateGlobals sets both up, and new
 * records need it. Changes to a curve are merged into one pending event, which goes to the
 * registered callbacks at once or, between KeyModifyBegin and KeyModifyEnd, when the outermost
 * edit ends.
 */
#include "animation/kfcurve.h"

#include "animation/kfcurveattr.h"
#include "core/kzelmemoryallocator.h"

#include <cstring>
#include <new>

namespace zelsdk_2012_0 {

using namespace kfcurve_detail;

// Merges one change into the pending event: type bits accumulate and the key range grows to cover
// the index. After Clear, adding indices 5, 2 and 9 leaves first 2, last 9 and a count of 3.
void KFCurveEvent::Add(int type, int keyIndex)
{
    mType |= type;
    ++mEventCount;
    if (mFirstKeyIndex == -1 || keyIndex < mFirstKeyIndex)
        mFirstKeyIndex = keyIndex;
    if (keyIndex > mLastKeyIndex)
        mLastKeyIndex = keyIndex;
}

// Records a run of keys in one step: a range of 3 to 7 with five events leaves a cleared event as
// five single calls for those keys would.
void KFCurveEvent::Add(int type, int firstKeyIndex, int lastKeyIndex, int events)
{
    mType |= type;
    // The count wraps as an event at a time would.
    mEventCount = static_cast<int>(static_cast<unsigned>(mEventCount) + static_cast<unsigned>(events));
    if (mFirstKeyIndex == -1 || firstKeyIndex < mFirstKeyIndex)
        mFirstKeyIndex = firstKeyIndex;
    if (lastKeyIndex > mLastKeyIndex)
        mLastKeyIndex = lastKeyIndex;
}

void KFCurveEvent::Clear()
{
    mType = 0;
    mFirstKeyIndex = -1;
    mLastKeyIndex = -1;
    mEventCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Process-wide storage.

KFCurveKeyAttrManager* KFCurve::smGlobalKeyAttrMemoryPool = nullptr;
KMemoryBlockQueue* KFCurve::smGlobalKeyBufferQueue = nullptr;
// Bytes now held in key blocks, both those in use and those kept for reuse.
std::atomic<unsigned long> KFCurve::smGlobalRecordingMemory{0};
const bool KFCurve::sConvertAutoTimeIndepedent = true;
const KTime KFCurve::sMinKeySpacing(static_cast<int64_t>(1e-5 * kTicksPerSecond));

namespace {

// The attribute manager outlives FreeGlobals while curves still hold its records: records go
// back to the live manager, published or not, and the last one back frees an orphaned manager.
// A later AllocateGlobals adopts an orphan instead of making a second one.
std::mutex& GlobalsLock()
{
    // A function-local static is created on first use, so the lock is ready even if another
    // static's constructor needs it.
    static std::mutex lock;
    return lock;
}
std::atomic<KFCurveKeyAttrManager*> sLiveManager{nullptr};
std::atomic<bool> sManagerOrphaned{false};

// The default record comes straight from the pool and is missing from the allocated count, so its
// own references have to be checked as well.
bool ManagerUnused(const KFCurveKeyAttrManager& manager)
{
    return manager.GetAllocatedCount() == 0 &&
           manager.GetDefaultKeyAttr()->mRefCount.load(std::memory_order_acquire) == 0;
}

// Called under the lock.
void DestroyOrphanIfUnused()
{
    KFCurveKeyAttrManager* manager = sLiveManager.load();
    if (!manager || !sManagerOrphaned.load() || !ManagerUnused(*manager))
        return;
    // Both globals are reset before the manager goes, so that a later AllocateGlobals does not
    // adopt a destroyed one.
    sLiveManager.store(nullptr);
    sManagerOrphaned.store(false);
    KFCurveKeyAttrManager::Destroy(manager);
}

void AddRecordingMemory(unsigned long bytes) { KFCurve::smGlobalRecordingMemory.fetch_add(bytes); }
void SubtractRecordingMemory(unsigned long bytes) { KFCurve::smGlobalRecordingMemory.fetch_sub(bytes); }

} // namespace

KFCurveKeyAttrManager::KFCurveKeyAttrManager() : mPool(sizeof(KPriFCurveKeyAttr), 1024, 0, true, true) {}

KFCurveKeyAttrManager* KFCurveKeyAttrManager::Create()
{
    void* memory = ZelSdkMalloc(sizeof(KFCurveKeyAttrManager));
    if (!memory)
        return nullptr;
    KFCurveKeyAttrManager* manager = new (memory) KFCurveKeyAttrManager();
    void* record = manager->mPool.Allocate();
    if (!record) {
        Destroy(manager);
        return nullptr;
    }
    KPriFCurveKeyAttr* defaults = new (record) KPriFCurveKeyAttr();
    defaults->mFlags = KFCURVE_INTERPOLATION_CUBIC | KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_TIME_INDEPENDENT;
    defaults->mData[0] = defaults->mData[1] = 0.0f;
    defaults->mWeight[0] = defaults->mWeight[1] = KFCURVE_DEFAULT_WEIGHT_STORED;
    defaults->mVelocity[0] = defaults->mVelocity[1] = 0;
    // This reference stands for the published manager. FreeGlobals gives it back, and
    // AllocateGlobals takes it again when it adopts an orphan.
    defaults->mRefCount.store(1);
    manager->mDefaultKeyAttr = defaults;
    return manager;
}

void KFCurveKeyAttrManager::Destroy(KFCurveKeyAttrManager* manager)
{
    if (!manager)
        return;
    // The default record lives in the pool's memory, so it has to go back before the pool is
    // destroyed with the manager.
    if (manager->mDefaultKeyAttr)
        manager->mPool.Free(manager->mDefaultKeyAttr);
    manager->~KFCurveKeyAttrManager();
    ZelSdkFree(manager);
}

// The record comes back with no references; NewRecord fills it and sets the count to 1.
KPriFCurveKeyAttr* KFCurveKeyAttrManager::AllocateKeyAttr()
{
    void* memory = mPool.Allocate();
    if (!memory)
        return nullptr;
    KPriFCurveKeyAttr* record = new (memory) KPriFCurveKeyAttr();
    CopyWords(*record, AttrWords());
    record->mRefCount.store(0, std::memory_order_relaxed);
    mAllocatedCount.fetch_add(1, std::memory_order_relaxed);
    return record;
}

void KFCurveKeyAttrManager::FreeKeyAttr(KPriFCurveKeyAttr* record)
{
    // The default record is shared for the manager's whole life and leaves only in Destroy, even
    // if its references reach 0.
    if (!record || record == mDefaultKeyAttr)
        return;
    mPool.Free(record);
    // Lowered only after the pool has taken the record back, so the count does not reach 0 while a
    // record is still being returned.
    mAllocatedCount.fetch_sub(1, std::memory_order_acq_rel);
}

// May be called again: each half is created only if absent. If the queue cannot be allocated, the
// manager stays published and the next call retries just the queue.
bool KFCurve::AllocateGlobals()
{
    std::lock_guard<std::mutex> hold(GlobalsLock());
    if (!smGlobalKeyAttrMemoryPool) {
        KFCurveKeyAttrManager* manager = sLiveManager.load();
        if (manager) {
            manager->GetDefaultKeyAttr()->mRefCount.fetch_add(1);
            sManagerOrphaned.store(false);
        } else {
            manager = KFCurveKeyAttrManager::Create();
            if (!manager)
                return false;
            sLiveManager.store(manager);
        }
        smGlobalKeyAttrMemoryPool = manager;
    }
    if (!smGlobalKeyBufferQueue) {
        void* memory = ZelSdkMalloc(sizeof(KMemoryBlockQueue));
        if (!memory)
            return false;
        smGlobalKeyBufferQueue = new (memory) KMemoryBlockQueue(KEY_BLOCK_SIZE, 1);
    }
    return true;
}

void KFCurve::FreeGlobals()
{
    std::lock_guard<std::mutex> hold(GlobalsLock());
    if (KFCurveKeyAttrManager* manager = smGlobalKeyAttrMemoryPool) {
        smGlobalKeyAttrMemoryPool = nullptr;
        // Raised before the reference is dropped, so that whoever gives back the last record
        // afterwards knows it must destroy the manager.
        sManagerOrphaned.store(true);
        manager->GetDefaultKeyAttr()->mRefCount.fetch_sub(1);
        DestroyOrphanIfUnused();
    }
    // Blocks still held by curves outlive the queue. WatchFree then finds no queue and frees them
    // directly, which fits because they were allocated with the same allocator.
    if (KMemoryBlockQueue* queue = smGlobalKeyBufferQueue) {
        smGlobalKeyBufferQueue = nullptr;
        queue->~KMemoryBlockQueue();
        ZelSdkFree(queue);
    }
}

void KFCurve::KeyAttrRelease(KPriFCurveKeyAttr* record) { ReleaseRecord(record, 1); }

// Drops several references at once, for callers that hold more than one. fetch_sub returns the
// earlier count, so the record is freed only if that equals references: 3 minus 3 frees it, while
// 5 minus 3 leaves 2.
void KFCurve::ReleaseRecord(KPriFCurveKeyAttr* record, int references)
{
    if (!record || record->mRefCount.fetch_sub(references, std::memory_order_acq_rel) != references)
        return;
    KFCurveKeyAttrManager* manager = sLiveManager.load();
    if (manager)
        manager->FreeKeyAttr(record);
    // Tested without the lock to keep the ordinary release cheap; DestroyOrphanIfUnused repeats
    // the test under the lock.
    if (sManagerOrphaned.load()) {
        std::lock_guard<std::mutex> hold(GlobalsLock());
        DestroyOrphanIfUnused();
    }
}

// Returns a record carrying one reference that the caller must release, or null without globals or
// memory. With shareDefault, content equal to the default costs no new record, just another
// reference to the shared one.
KPriFCurveKeyAttr* KFCurve::NewRecord(const AttrWords& content, bool shareDefault)
{
    KFCurveKeyAttrManager* manager = smGlobalKeyAttrMemoryPool;
    if (!manager)
        return nullptr;
    KPriFCurveKeyAttr* defaults = manager->GetDefaultKeyAttr();
    if (shareDefault && RecordEqual(*defaults, content)) {
        defaults->mRefCount.fetch_add(1, std::memory_order_relaxed);
        return defaults;
    }
    KPriFCurveKeyAttr* record = manager->AllocateKeyAttr();
    if (!record)
        return nullptr;
    CopyWords(*record, content);
    record->mRefCount.store(1, std::memory_order_relaxed);
    return record;
}

KPriFCurveKeyAttr* KFCurve::KeyAttrNew(const KPriFCurveKeyAttr& content, bool shareDefault)
{
    return NewRecord(WordsOf(content), shareDefault);
}

// Each call adds a reference, so each non-null result needs its own KeyAttrRelease.
KPriFCurveKeyAttr* KFCurve::KeyAttrDefault()
{
    KFCurveKeyAttrManager* manager = smGlobalKeyAttrMemoryPool;
    if (!manager)
        return nullptr;
    manager->GetDefaultKeyAttr()->mRefCount.fetch_add(1, std::memory_order_relaxed);
    return manager->GetDefaultKeyAttr();
}

bool KFCurve::KeyAttrEqual(const KPriFCurveKeyAttr& a, const KPriFCurveKeyAttr& b)
{
    return RecordEqual(a, b);
}

unsigned long KFCurve::GetRecordingMemory() { return smGlobalRecordingMemory.load(); }

// ---------------------------------------------------------------------------------------------
// Key-block recycling.

KMemoryBlockQueue::KMemoryBlockQueue(int blockSize, int listThreshold)
    : mListThreshold(listThreshold), mBlockSize(blockSize)
{
    ValidateListThreshold();
}

KMemoryBlockQueue::~KMemoryBlockQueue()
{
    // Kept blocks belong to nobody else: they go even when curves still hold others.
    FreeAllMemoryList();
}

// Appends at the back, so that with Get taking from the front the holders leave in the order they
// came.
void KMemoryBlockQueue::Put(Queue& queue, KMyBuffer* holder)
{
    holder->mLink.set(nullptr);
    if (queue.mBack)
        queue.mBack->set(&holder->mLink);
    else
        queue.mFront = &holder->mLink;
    queue.mBack = &holder->mLink;
}

KMyBuffer* KMemoryBlockQueue::Get(Queue* queue)
{
    KMpSLink* link = queue->mFront;
    if (!link)
        return nullptr;
    queue->mFront = link->next();
    // Once the last holder has gone, mBack must be cleared too, or the next Put would link behind
    // a holder that is no longer queued.
    if (!queue->mFront)
        queue->mBack = nullptr;
    // The link is the holder's first member.
    return reinterpret_cast<KMyBuffer*>(link);
}

namespace {

KMyBuffer* NewHolder(void* block)
{
    void* memory = ZelSdkMalloc(sizeof(KMyBuffer));
    if (!memory)
        return nullptr;
    KMyBuffer* holder = new (memory) KMyBuffer();
    holder->mBuffer = block;
    return holder;
}

// Frees the holder only; the caller deals with its block first, as DropKeptLocked does.
void FreeHolder(KMyBuffer* holder)
{
    holder->~KMyBuffer();
    ZelSdkFree(holder);
}

} // namespace

void KMemoryBlockQueue::ValidateListThreshold()
{
    std::lock_guard<std::mutex> hold(mLock);
    ValidateLocked();
}

// Expects mLock to be held. It is separate from ValidateListThreshold because SetListThreshold
// already owns the mutex, which cannot be locked twice by one thread.
void KMemoryBlockQueue::ValidateLocked()
{
    while (mKeptCount < mListThreshold) {
        void* block = ZelSdkCalloc(1, static_cast<size_t>(mBlockSize));
        KMyBuffer* holder = block ? NewHolder(block) : nullptr;
        if (!holder) {
            // Running out of memory is no error here: the queue just keeps fewer blocks, and
            // GetRecycleMemoryBlock allocates when none is kept.
            ZelSdkFree(block);
            return;
        }
        Put(mFreeQueue, holder);
        ++mKeptCount;
        AddRecordingMemory(static_cast<unsigned long>(mBlockSize));
    }
}

// Takes effect at once: going from 1 to 3 allocates two blocks, and going from 3 to 0 frees three.
// The queue test in the loop also ends it for a negative threshold, which the kept count can never
// reach.
void KMemoryBlockQueue::SetListThreshold(int threshold)
{
    std::lock_guard<std::mutex> hold(mLock);
    mListThreshold = threshold;
    if (mKeptCount < threshold) {
        ValidateLocked();
        return;
    }
    while (mKeptCount > threshold && mFreeQueue.mFront)
        DropKeptLocked();
}

void KMemoryBlockQueue::DropKeptLocked()
{
    KMyBuffer* holder = Get(&mFreeQueue);
    ZelSdkFree(holder->mBuffer);
    FreeHolder(holder);
    --mKeptCount;
    SubtractRecordingMemory(static_cast<unsigned long>(mBlockSize));
}

// Hands out a zero-filled block either way. A kept block was counted in the recording memory when
// it was allocated, so only a fresh one adds to the total.
void* KMemoryBlockQueue::GetRecycleMemoryBlock()
{
    std::lock_guard<std::mutex> hold(mLock);
    if (mKeptCount > 0 && mFreeQueue.mFront) {
        KMyBuffer* holder = Get(&mFreeQueue);
        --mKeptCount;
        void* block = holder->mBuffer;
        holder->mBuffer = nullptr;
        // The emptied holder waits in the spare queue, ready to carry a block when one is
        // recycled.
        Put(mSpareQueue, holder);
        return block;
    }
    void* block = ZelSdkCalloc(1, static_cast<size_t>(mBlockSize));
    if (!block)
        return nullptr;
    AddRecordingMemory(static_cast<unsigned long>(mBlockSize));
    // The spare holder only saves an allocation when the block comes back.
    if (KMyBuffer* holder = NewHolder(nullptr))
        Put(mSpareQueue, holder);
    return block;
}

// Keeps the block while there is room, otherwise frees it. With a threshold of 1 and nothing kept,
// the first block returned is zeroed and kept, and the second is freed and leaves the recording
// total.
void KMemoryBlockQueue::RecycleMemoryBlock(void* block)
{
    if (!block)
        return;
    std::lock_guard<std::mutex> hold(mLock);
    KMyBuffer* holder = Get(&mSpareQueue);
    if (mKeptCount < mListThreshold) {
        if (!holder)
            holder = NewHolder(nullptr);
        if (holder) {
            // Only a block that is kept is handed out again, and then as a zero-filled one.
            std::memset(block, 0, static_cast<size_t>(mBlockSize));
            holder->mBuffer = block;
            Put(mFreeQueue, holder);
            ++mKeptCount;
            return;
        }
    } else if (holder) {
        // Handing out a block normally adds a spare holder, so one is dropped when a block is
        // really freed; otherwise the spare queue would keep growing.
        FreeHolder(holder);
    }
    // Also reached when there was room but no holder could be allocated.
    ZelSdkFree(block);
    SubtractRecordingMemory(static_cast<unsigned long>(mBlockSize));
}

// Leaves the threshold alone, so blocks recycled later are kept again up to that number.
void KMemoryBlockQueue::FreeAllMemoryList()
{
    std::lock_guard<std::mutex> hold(mLock);
    while (mFreeQueue.mFront)
        DropKeptLocked();
    while (KMyBuffer* holder = Get(&mSpareQueue))
        FreeHolder(holder);
}

int KMemoryBlockQueue::GetKeptCount() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mKeptCount;
}

int KFCURVE_GetFCurveMemoryBlockSize()
{
    return KFCurve::smGlobalKeyBufferQueue ? KFCurve::smGlobalKeyBufferQueue->GetMemoryBlockSize() : 0;
}

// Does nothing before AllocateGlobals, and the count is not remembered: a new queue starts with a
// threshold of 1.
void KFCURVE_SetFCurveRecordMemoryBlockCount(int count)
{
    if (KFCurve::smGlobalKeyBufferQueue)
        KFCurve::smGlobalKeyBufferQueue->SetListThreshold(count);
}

void KFCURVE_ClearMemoryBlockQueue()
{
    if (KFCurve::smGlobalKeyBufferQueue)
        KFCurve::smGlobalKeyBufferQueue->FreeAllMemoryList();
}

// Returns zero-filled memory and counts its bytes. The length decides the route, so WatchFree must
// be given the same length for the right amount to be subtracted.
void* WatchMalloc(unsigned long len)
{
    KMemoryBlockQueue* queue = KFCurve::smGlobalKeyBufferQueue;
    if (queue && len == static_cast<unsigned long>(queue->GetMemoryBlockSize()))
        return queue->GetRecycleMemoryBlock();
    void* block = ZelSdkCalloc(1, len);
    if (block)
        AddRecordingMemory(len);
    return block;
}

void WatchFree(void* block, unsigned long len)
{
    KMemoryBlockQueue* queue = KFCurve::smGlobalKeyBufferQueue;
    if (queue && len == static_cast<unsigned long>(queue->GetMemoryBlockSize())) {
        queue->RecycleMemoryBlock(block);
        return;
    }
    if (!block)
        return;
    ZelSdkFree(block);
    SubtractRecordingMemory(len);
}

// ---------------------------------------------------------------------------------------------
// Life cycle, settings and callbacks.

KFCurve::KFCurve()
    : mValue(0.0f), mUpdateId(0), mFlags(kCallbacksEnabled | kOptimizeEnabled), mKeyAttrOptimizeThreshold(16),
      mKeyModifyDepth(0), mFCurveKeysList(nullptr), mFCurveKeyCount(0), mFCurveKeySize(0),
      mFCurveLastBlockIndex(-1), mPreExtrapolation(KFCURVE_EXTRAPOLATION_CONST), mPreExtrapolationCount(0),
      mPostExtrapolation(KFCURVE_EXTRAPOLATION_CONST), mPostExtrapolationCount(0), mWasData(0),
      mLastSearchIndex(0), mCandidateTime(kTimeInfinite), mCandidateValue(0.0f), mSegmentCache(nullptr),
      mKeyStamp(1), mExposure(0)
{
    mColor[0] = mColor[1] = mColor[2] = 1.0f;
    mEvent.Clear();
}

// The order matters: pending events are delivered as callbacks are switched back on, and the
// destroy event then reaches the listeners while the curve's members still exist.
KFCurve::~KFCurve()
{
    KeyClear();
    CallbackEnable(true);
    CallbackAddEvent(KFCURVEEVENT_DESTROY, -1);
    if (mExposure)
        EndExposure();
    ReleaseSegmentCache();
}

// Meant for curves made by KFCurveCreate, since it returns the memory to the SDK allocator. The
// pointer is dead afterwards.
void KFCurve::Destroy(int)
{
    this->~KFCurve();
    ZelSdkFree(this);
}

KFCurve* KFCurveCreate()
{
    void* memory = ZelSdkMalloc(sizeof(KFCurve));
    return memory ? new (memory) KFCurve() : nullptr;
}

void KFCurve::SetColor(const float* color)
{
    if (!color)
        return;
    mColor[0] = color[0];
    mColor[1] = color[1];
    mColor[2] = color[2];
}

// The index -1 marks a change that concerns no particular key.
void KFCurve::SetValue(float value)
{
    mValue = value;
    CallbackAddEvent(KFCURVEEVENT_EDITVALUE, -1);
}

void KFCurve::SetPreExtrapolation(unsigned type)
{
    mPreExtrapolation = type;
    CallbackAddEvent(KFCURVEEVENT_EDITKEYATTR, -1);
}

void KFCurve::SetPreExtrapolationCount(uint32_t count)
{
    mPreExtrapolationCount = count;
    CallbackAddEvent(KFCURVEEVENT_EDITKEYATTR, -1);
}

void KFCurve::SetPostExtrapolation(unsigned type)
{
    mPostExtrapolation = type;
    CallbackAddEvent(KFCURVEEVENT_EDITKEYATTR, -1);
}

void KFCurve::SetPostExtrapolationCount(uint32_t count)
{
    mPostExtrapolationCount = count;
    CallbackAddEvent(KFCURVEEVENT_EDITKEYATTR, -1);
}

void KFCurve::SetLockedByLayer(bool value)
{
    mFlags = value ? (mFlags | kLockedByLayer) : (mFlags & ~kLockedByLayer);
}

void KFCurve::SetLockedByProperty(bool value)
{
    mFlags = value ? (mFlags | kLockedByProperty) : (mFlags & ~kLockedByProperty);
}

void KFCurve::KeySetOptimizeEnable(bool enable)
{
    mFlags = enable ? (mFlags | kOptimizeEnabled) : (mFlags & ~kOptimizeEnabled);
}

// Values below 2 are raised to 2, including 0 and negative ones.
void KFCurve::KeySetOptimizeThreshold(int threshold) { mKeyAttrOptimizeThreshold = threshold < 2 ? 2 : threshold; }

void KFCurve::IncrementUpdateId(int amount)
{
    // The id wraps rather than overflowing.
    mUpdateId = static_cast<int>(static_cast<unsigned>(mUpdateId) + static_cast<unsigned>(amount));
}

void KFCurve::CallbackRegister(Callback callback, void* object)
{
    if (mCallbackFunctions.Add(callback) < 0)
        return;
    // Functions and objects are parallel arrays matched by index, so if the object cannot be
    // stored, the function just added is taken out again.
    if (mCallbackObjects.Add(object) < 0)
        mCallbackFunctions.RemoveLast();
}

// Removes one registration per call, the most recent match, so a pair registered twice has to be
// unregistered twice.
void KFCurve::CallbackUnregister(Callback callback, void* object)
{
    for (int i = mCallbackFunctions.GetCount() - 1; i >= 0; --i) {
        if (mCallbackFunctions[i] == callback && mCallbackObjects[i] == object) {
            mCallbackFunctions.RemoveAt(i);
            mCallbackObjects.RemoveAt(i);
            return;
        }
    }
}

void KFCurve::CallbackEnable(bool enable)
{
    if (enable == ((mFlags & kCallbacksEnabled) != 0))
        return;
    // Changes gathered while callbacks were off go out here as one merged event, before the flag
    // changes.
    if (enable && mEvent.GetEventCount() > 0)
        Deliver();
    mFlags = enable ? (mFlags | kCallbacksEnabled) : (mFlags & ~kCallbacksEnabled);
}

// Discards the pending event undelivered; the registered callbacks stay.
void KFCurve::CallbackClear() { mEvent.Clear(); }

void KFCurve::CallbackAddEvent(int type, int index)
{
    mEvent.Add(type, index);
    // Selection changes move the id by 0x10000 and other changes by 1, so an id of 5 becomes
    // 0x10005 after a selection and 6 after an edit.
    IncrementUpdateId((type & KFCURVEEVENT_SELECTION) ? 0x10000 : 1);
    if (mFlags & kCallbacksEnabled)
        Deliver();
}

void KFCurve::Deliver()
{
    // A callback may unregister itself: the count is read on every turn.
    for (int i = 0; i < mCallbackFunctions.GetCount(); ++i)
        mCallbackFunctions[i](this, &mEvent, mCallbackObjects[i]);
    mEvent.Clear();
}

// Calls nest, and each needs its KeyModifyEnd. With callbacks off, changes pile up in the pending
// event instead of being delivered singly.
void KFCurve::KeyModifyBegin()
{
    ++mKeyModifyDepth;
    mFlags &= ~kCallbacksEnabled;
}

void KFCurve::KeyModifyEnd()
{
    if (mKeyModifyDepth > 0)
        --mKeyModifyDepth;
    // Inner calls stop here: in Begin, Begin, End, End only the second End does the finishing
    // work.
    if (mKeyModifyDepth > 0)
        return;
    if (mExposure == 1)
        EndExposure();
    const int type = mEvent.GetType();
    // Attributes are shrunk only on an unlocked curve with optimisation on, a pending event of a
    // matching type and more keys than the threshold: with the initial 16, at least 17. The range
    // starts one key before the first changed one.
    if (!IsLocked() && (mFlags & kOptimizeEnabled) && mEvent.GetEventCount() >= 1 &&
        mFCurveKeyCount > mKeyAttrOptimizeThreshold && (type & (0x800 | 0x8000)))
        KeyAttrShrink(mEvent.GetFirstKeyIndex() - 1, mEvent.GetLastKeyIndex());
    ClearCandidate();
    if (!(mFlags & kCallbacksEnabled)) {
        // The whole edit reaches the listeners as one event, delivered before the flag goes up
        // again.
        if (mEvent.GetEventCount() > 0)
            Deliver();
        mFlags |= kCallbacksEnabled;
    }
}

} // namespace zelsdk_2012_0
