#include "core/kmpthread.h"

#include "core/kbaselib.h"
#include "core/kzelmemoryallocator.h"
#include "platform/threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>

namespace zelsdk_2012_0 {

// What a KMpThread shares with the thread it names. The thread keeps its own reference
// (in its slot below), so the record outlives whichever of the two ends first.
struct KMpThreadRecord
{
    std::mutex lock;
    std::condition_variable changed;
    uint32_t threadId = 0;
    bool alive = true;      // the thread exists, so threadId still names it
    bool started = false;   // a started thread has published its id
    bool begun = false;     // it passed its start gate
    bool cancelled = false; // released from the gate without running its function
    bool ended = false;     // its function returned
    int holds = 0;          // suspensions keeping it at the gate
    KMpThreadFunction function = nullptr;
    void* argument = nullptr;
    KMpThread* self = nullptr;
    KMpThread* implicitSelf = nullptr; // made by kMpSelf, released with its thread
};

namespace {

struct ThreadSlot
{
    std::shared_ptr<KMpThreadRecord> record;
    ~ThreadSlot();
};

thread_local ThreadSlot tSlot;

// Runs on the ending thread itself, so its id is still its own while this holds the lock.
ThreadSlot::~ThreadSlot()
{
    if (!record)
        return;
    KMpThread* implicitSelf = nullptr;
    {
        std::lock_guard<std::mutex> guard(record->lock);
        record->alive = false;
        std::swap(implicitSelf, record->implicitSelf);
    }
    record->changed.notify_all();
    if (implicitSelf) {
        implicitSelf->~KMpThread();
        ZelSdkFree(implicitSelf);
    }
}

struct PriorityLevel
{
    KMpPriority priority;
    int nice;
};

// Seven steps of the time-sharing class; the top one is its most favoured level, never a
// real-time class.
constexpr PriorityLevel kPriorityLevels[] = {
    {eMpPriorityIdle, 19},       {eMpPriorityLowest, 10},  {eMpPriorityBelowNormal, 5},
    {eMpPriorityNormal, 0},      {eMpPriorityAboveNormal, -5}, {eMpPriorityHighest, -10},
    {eMpPriorityTimeCritical, -20},
};

const PriorityLevel* LevelOfPriority(KMpPriority priority)
{
    for (const PriorityLevel& level : kPriorityLevels)
        if (level.priority == priority)
            return &level;
    return nullptr;
}

const PriorityLevel* LevelOfNice(int nice)
{
    for (const PriorityLevel& level : kPriorityLevels)
        if (level.nice == nice)
            return &level;
    return nullptr;
}

constexpr auto kKillGrace = std::chrono::milliseconds(10);

} // namespace

KMpThread::KMpThread()
{
    ThreadSlot& slot = tSlot;
    if (!slot.record) {
        slot.record = std::make_shared<KMpThreadRecord>();
        slot.record->threadId = platform::CurrentThreadId();
    }
    mRecord = slot.record;
    std::lock_guard<std::mutex> guard(mRecord->lock);
    mRecord->self = this;
}

KMpThread::KMpThread(KMpThreadFunction function, void* argument, bool suspended)
{
    Start(function, argument);
    if (!suspended)
        resume();
}

KMpThread::KMpThread(KMpThreadFunction function, void* argument, KMpPriority priority, uint64_t affinityMask,
                     bool suspended)
{
    Start(function, argument);
    if (mRecord) {
        prioritize(priority);
        affinity(affinityMask);
    }
    if (!suspended)
        resume();
}

KMpThread::~KMpThread()
{
    if (!mRecord || kill())
        return;
    // Still running its function: it finishes on its own, holding its own reference.
    if (mThread.joinable())
        mThread.detach();
    ReleaseRecord();
}

void KMpThread::Start(KMpThreadFunction function, void* argument)
{
    if (!function)
        return;
    auto record = std::make_shared<KMpThreadRecord>();
    record->function = function;
    record->argument = argument;
    record->holds = 1; // held at the gate until the constructor has applied its settings
    record->self = this;
    try {
        mThread = std::thread(&KMpThread::_startup, record);
    } catch (const std::system_error&) {
        return; // no thread: state() answers 4
    }
    std::unique_lock<std::mutex> guard(record->lock);
    record->changed.wait(guard, [&] { return record->started; });
    mRecord = record;
}

void KMpThread::_startup(std::shared_ptr<KMpThreadRecord> record)
{
    tSlot.record = record;
    std::unique_lock<std::mutex> guard(record->lock);
    record->threadId = platform::CurrentThreadId();
    record->started = true;
    record->changed.notify_all();
    record->changed.wait(guard, [&] { return record->holds == 0 || record->cancelled; });
    if (record->cancelled)
        return;
    record->begun = true;
    guard.unlock();

    record->function(record->argument);

    guard.lock();
    record->ended = true;
    record->changed.notify_all();
}

bool KMpThread::WrapsCallingThread() const { return tSlot.record == mRecord; }

void KMpThread::ReleaseRecord()
{
    {
        std::lock_guard<std::mutex> guard(mRecord->lock);
        if (mRecord->self == this)
            mRecord->self = nullptr;
    }
    mRecord.reset();
}

bool KMpThread::prioritize(KMpPriority priority)
{
    const PriorityLevel* level = LevelOfPriority(priority);
    if (!mRecord || !level)
        return false;
    std::lock_guard<std::mutex> guard(mRecord->lock);
    return mRecord->alive && platform::SetThreadNice(mRecord->threadId, level->nice);
}

bool KMpThread::getPriority(KMpPriority& priority)
{
    if (!mRecord)
        return false;
    int nice = 0;
    {
        std::lock_guard<std::mutex> guard(mRecord->lock);
        if (!mRecord->alive || !platform::GetThreadNice(mRecord->threadId, nice))
            return false;
    }
    if (const PriorityLevel* level = LevelOfNice(nice))
        priority = level->priority;
    return true;
}

bool KMpThread::affinity(uint64_t mask)
{
    if (!mRecord)
        return false;
    if (mask == 0)
        mask = kMpInfo.mAffinityMask ? kMpInfo.mAffinityMask : platform::ProcessAffinityMask();
    std::lock_guard<std::mutex> guard(mRecord->lock);
    return mRecord->alive && platform::SetThreadAffinity(mRecord->threadId, mask);
}

bool KMpThread::suspend()
{
    if (!mRecord)
        return false;
    std::lock_guard<std::mutex> guard(mRecord->lock);
    if (!mRecord->function || mRecord->begun || mRecord->cancelled)
        return false; // a running thread cannot be stopped where it stands
    ++mRecord->holds;
    return true;
}

bool KMpThread::resume()
{
    if (!mRecord)
        return false;
    {
        std::lock_guard<std::mutex> guard(mRecord->lock);
        if (mRecord->holds > 0)
            --mRecord->holds;
    }
    mRecord->changed.notify_all();
    return true;
}

bool KMpThread::join()
{
    if (!mRecord || WrapsCallingThread())
        return false;
    std::unique_lock<std::mutex> guard(mRecord->lock);
    mRecord->changed.wait(guard, [this] { return !mRecord->alive; });
    return true;
}

bool KMpThread::kill()
{
    if (!mRecord)
        return false;
    if (mThread.joinable()) {
        if (WrapsCallingThread())
            return false; // it cannot wait for itself to end
        std::unique_lock<std::mutex> guard(mRecord->lock);
        if (!mRecord->begun) {
            mRecord->cancelled = true;
            mRecord->changed.notify_all();
        } else if (!mRecord->changed.wait_for(guard, kKillGrace, [this] { return mRecord->ended; })) {
            return false;
        }
        guard.unlock();
        mThread.join();
    }
    ReleaseRecord();
    return true;
}

int KMpThread::state()
{
    if (!mRecord)
        return 4;
    std::lock_guard<std::mutex> guard(mRecord->lock);
    if (mRecord->ended)
        return 2;
    return mRecord->alive ? 0 : 4;
}

KMpThread* kMpSelf()
{
    ThreadSlot& slot = tSlot;
    if (slot.record) {
        std::lock_guard<std::mutex> guard(slot.record->lock);
        if (slot.record->self)
            return slot.record->self;
        if (slot.record->implicitSelf)
            return slot.record->self = slot.record->implicitSelf;
    }
    void* block = ZelSdkMalloc(sizeof(KMpThread));
    if (!block)
        return nullptr;
    KMpThread* self = new (block) KMpThread();
    std::lock_guard<std::mutex> guard(slot.record->lock);
    slot.record->implicitSelf = self;
    return self;
}

} // namespace zelsdk_2012_0
