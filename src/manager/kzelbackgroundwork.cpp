#include "manager/kzelbackgroundwork.h"

#include "core/kneverdestroyed.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The managers that have work running, each with the number of its workers. An entry goes
/// when its count drops to 0, so an address used again by a later manager starts afresh.
struct Running
{
    std::mutex mLock;
    std::condition_variable mEnded;
    std::vector<std::pair<const KZelSdkManager*, int>> mCounts;

    std::vector<std::pair<const KZelSdkManager*, int>>::iterator Find(const KZelSdkManager* manager)
    {
        return std::find_if(mCounts.begin(), mCounts.end(),
                            [manager](const std::pair<const KZelSdkManager*, int>& entry) { return entry.first == manager; });
    }
};

Running& TheRunning()
{
    static KNeverDestroyed<Running> running;
    return running.Get();
}

} // namespace

namespace KZelBackgroundWork {

void Starts(const KZelSdkManager& manager)
{
    Running& running = TheRunning();
    std::lock_guard<std::mutex> hold(running.mLock);
    const auto entry = running.Find(&manager);
    if (entry != running.mCounts.end())
        ++entry->second;
    else
        running.mCounts.emplace_back(&manager, 1);
}

void Ended(const KZelSdkManager& manager)
{
    Running& running = TheRunning();
    std::lock_guard<std::mutex> hold(running.mLock);
    const auto entry = running.Find(&manager);
    if (entry == running.mCounts.end())
        return;
    if (--entry->second > 0)
        return;
    running.mCounts.erase(entry);
    running.mEnded.notify_all();
}

void WaitFor(const KZelSdkManager& manager)
{
    Running& running = TheRunning();
    std::unique_lock<std::mutex> hold(running.mLock);
    running.mEnded.wait(hold, [&running, &manager] { return running.Find(&manager) == running.mCounts.end(); });
}

} // namespace KZelBackgroundWork

} // namespace zelsdk_2012_0
