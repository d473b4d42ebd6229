#ifndef ZEL_CORE_KBASELIB_H
#define ZEL_CORE_KBASELIB_H

#include <cstdint>

namespace zelsdk_2012_0 {

class KMpThread;

/// What the base library's start-up recorded. Zero until the first start-up.
struct KMpInfo
{
    uint64_t mAffinityMask;          // processors the process may run on
    int64_t mMicroSecondOffset;      // added to every converted counter value; stays 0
    uint64_t mMicroSecondMultiplier; // 1,000,000 / gcd(1,000,000, rate)
    uint64_t mMicroSecondDivisor;    // rate / gcd(1,000,000, rate)
    int mInitialized;                // bit 0 timer, bit 1 processors
    int mProcessorCount;             // set bits of mAffinityMask
    KMpThread* mStartupThread;       // wraps the thread that initialised the library
    int64_t mCounterAtStart;
    uint64_t mSystemTimeAtStart;     // UTC, 100-ns intervals since 1601-01-01
};

extern KMpInfo kMpInfo;

/// Counted start-up: the first call initialises the timer and processor parts, later
/// calls only count. Always true. Safe to call from several threads.
bool KBaseLib_Init();
/// The call that balances the first KBaseLib_Init releases what it set up.
void KBaseLib_Terminate();

/// Initialises the parts named by bits of parts (1 timer, 2 processors) that are not yet
/// initialised; answers the initialised-parts word. The counter rate is the monotonic
/// clock's, unless "K_SPEED_OVERRIDE" holds a decimal rate above 0. Nothing is cached.
int kMpInit(int parts);
/// Releases the named parts that are initialised; answers the initialised-parts word.
int kMpUnInit(int parts);

/// A mask from a text: null gives defaultMask, "All" (any case) the process mask, else
/// bit i is set for each '1' at position i (modulo 64). Any mask of 0 becomes 1.
uint64_t kMpGetAffinity(const char* text, uint64_t defaultMask);

/// The current counter value.
uint64_t kMpGetCounter();
/// A counter value in microseconds by the start-up conversion (the clock's own rate when
/// the timer part was never initialised). Exact for any uptime; saturates, never wraps.
uint64_t kMpCounterToMicroSeconds(uint64_t counter);

} // namespace zelsdk_2012_0

#endif
