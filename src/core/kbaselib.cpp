/*
 * Keeps one process-wide record, kMpInfo, of the clock rate as a reduced fraction and of the
 * processors available, and uses it to convert counter values and affinity texts. The counted
 * KBaseLib_Init and the direct kMpInit take the same lock and end in InitParts, which skips parts
 * whose bit is already set. The conversions read the record without that lock; before start-up
 * they fall back to the clock's own rate, or to mask 1 for "all".
 */
#include "core/kbaselib.h"

#include "core/kmpthread.h"
#include "core/kzelmemoryallocator.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/threads.h"

#include <bitset>
#include <charconv>
#include <limits>
#include <mutex>
#include <new>
#include <numeric>

namespace zelsdk_2012_0 {

KMpInfo kMpInfo = {};

namespace {

constexpr int kPartTimer = 0x1;
constexpr int kPartProcessors = 0x2;
constexpr int kBaseLibParts = 0x7; // bit 2 names nothing
constexpr uint64_t kMicroSecondsPerSecond = 1000000;

// Start-up may come from managers created on different threads.
std::mutex& StartupLock()
{
    static std::mutex lock;
    return lock;
}

int sBaseLibCount = 0;

// A leading unsigned decimal, as an override is written; nothing for no digits or overflow.
bool ParseRate(const std::string& text, uint64_t& rate)
{
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    // from_chars accepts neither leading blanks nor a plus sign, hence the skipping above. It
    // stops at the first non-digit, so " +3000x" yields 3000.
    const auto result = std::from_chars(begin, end, rate);
    return result.ec == std::errc();
}

uint64_t CounterRate()
{
    uint64_t rate = platform::MonotonicCounterRate();
    const std::optional<std::string> forced = platform::GetEnvironmentValue("K_SPEED_OVERRIDE");
    uint64_t value = 0;
    // A rate of 0 would leave every conversion dividing by zero.
    if (forced && ParseRate(*forced, value) && value != 0)
        rate = value;
    return rate;
}

void InitTimer()
{
    const uint64_t rate = CounterRate();
    // Reducing the fraction keeps later products small: a rate of 10,000,000 has gcd 1,000,000 and
    // is stored as 1/10.
    const uint64_t g = std::gcd(kMicroSecondsPerSecond, rate);
    kMpInfo.mMicroSecondMultiplier = kMicroSecondsPerSecond / g;
    kMpInfo.mMicroSecondDivisor = rate / g;
    kMpInfo.mSystemTimeAtStart = platform::SystemFileTime();
    kMpInfo.mCounterAtStart = static_cast<int64_t>(platform::MonotonicCounter());
    kMpInfo.mInitialized |= kPartTimer;
}

void InitProcessors()
{
    kMpInfo.mAffinityMask = platform::ProcessAffinityMask();
    kMpInfo.mProcessorCount = static_cast<int>(std::bitset<64>(kMpInfo.mAffinityMask).count());
    // With an empty mask the part's bit stays clear, so a later InitParts call tries again.
    if (kMpInfo.mProcessorCount == 0)
        return;
    void* block = ZelSdkMalloc(sizeof(KMpThread));
    kMpInfo.mStartupThread = block ? new (block) KMpThread() : nullptr;
    kMpInfo.mInitialized |= kPartProcessors;
}

int InitParts(int parts)
{
    if ((parts & kPartTimer) && !(kMpInfo.mInitialized & kPartTimer))
        InitTimer();
    if ((parts & kPartProcessors) && !(kMpInfo.mInitialized & kPartProcessors))
        InitProcessors();
    return kMpInfo.mInitialized;
}

int UnInitParts(int parts)
{
    if ((parts & kPartProcessors) && (kMpInfo.mInitialized & kPartProcessors)) {
        if (KMpThread* thread = kMpInfo.mStartupThread) {
            thread->~KMpThread();
            ZelSdkFree(thread);
            kMpInfo.mStartupThread = nullptr;
        }
        kMpInfo.mInitialized &= ~kPartProcessors;
    }
    // Clearing the bit leaves multiplier and divisor in place, so conversions keep the recorded
    // rate until InitTimer runs again.
    if ((parts & kPartTimer) && (kMpInfo.mInitialized & kPartTimer))
        kMpInfo.mInitialized &= ~kPartTimer;
    return kMpInfo.mInitialized;
}

} // namespace

bool KBaseLib_Init()
{
    std::lock_guard<std::mutex> guard(StartupLock());
    if (sBaseLibCount++ == 0)
        InitParts(kBaseLibParts);
    return true;
}

void KBaseLib_Terminate()
{
    std::lock_guard<std::mutex> guard(StartupLock());
    if (sBaseLibCount == 0)
        return; // unbalanced: nothing to release
    if (--sBaseLibCount == 0)
        UnInitParts(kBaseLibParts);
}

// Works on the part bits alone: neither this nor kMpUnInit changes sBaseLibCount, so kMpUnInit can
// release parts while KBaseLib_Init calls are still outstanding.
int kMpInit(int parts)
{
    std::lock_guard<std::mutex> guard(StartupLock());
    return InitParts(parts);
}

int kMpUnInit(int parts)
{
    std::lock_guard<std::mutex> guard(StartupLock());
    return UnInitParts(parts);
}

uint64_t kMpGetAffinity(const char* text, uint64_t defaultMask)
{
    if (!text)
        return defaultMask ? defaultMask : 1;
    static const char kAll[] = "all";
    bool isAll = true;
    // sizeof counts the terminator, so "ALL" matches but "allx" fails at index 3. A shorter text
    // mismatches at its own terminator, which ends the loop before anything past it is read.
    for (size_t i = 0; i < sizeof kAll; ++i) {
        const char c = (text[i] >= 'A' && text[i] <= 'Z') ? char(text[i] - 'A' + 'a') : text[i];
        if (c != kAll[i]) {
            isAll = false;
            break;
        }
    }
    uint64_t mask = 0;
    if (isAll) {
        mask = kMpInfo.mAffinityMask;
    } else {
        // "0110" sets bits 1 and 2, a mask of 6; a '1' at position 64 wraps round to bit 0.
        for (size_t i = 0; text[i]; ++i)
            if (text[i] == '1')
                mask |= uint64_t(1) << (i % 64);
    }
    return mask ? mask : 1;
}

uint64_t kMpGetCounter() { return platform::MonotonicCounter(); }

uint64_t kMpCounterToMicroSeconds(uint64_t counter)
{
    uint64_t multiplier = kMpInfo.mMicroSecondMultiplier;
    uint64_t divisor = kMpInfo.mMicroSecondDivisor;
    // A divisor of 0 means InitTimer has not run yet; the fraction is then worked out for this
    // call and not stored.
    if (divisor == 0) {
        const uint64_t rate = platform::MonotonicCounterRate();
        const uint64_t g = std::gcd(kMicroSecondsPerSecond, rate);
        multiplier = kMicroSecondsPerSecond / g;
        divisor = rate / g;
    }
    // 128 bits: the product outgrows 64 bits after months of uptime at some rates.
    const __int128 micro =
        static_cast<__int128>(static_cast<unsigned __int128>(counter) * multiplier / divisor) +
        kMpInfo.mMicroSecondOffset;
    const uint64_t most = std::numeric_limits<uint64_t>::max();
    // A negative offset may exceed the converted value; the result then stops at 0.
    if (micro < 0)
        return 0;
    return micro > static_cast<__int128>(most) ? most : static_cast<uint64_t>(micro);
}

} // namespace zelsdk_2012_0
