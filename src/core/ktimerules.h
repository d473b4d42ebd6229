#ifndef ZEL_CORE_KTIMERULES_H
#define ZEL_CORE_KTIMERULES_H

// Internal: not part of the interface.

// Tick arithmetic and number text shared by the time, time-text and date-time sources.

#include "core/ktime.h"

#include <cstdint>
#include <string>

namespace zelsdk_2012_0 {
namespace ktimerules {

typedef __int128 Wide; // every product of parts fits, so overflow is found, never wrapped

constexpr int64_t kTicksPerMilliSecond = 46186158;
constexpr int64_t kSecond = 46186158000;
constexpr int64_t kHour = 3600 * kSecond;

/// The constants of one mode's arithmetic.
struct ModeRules
{
    int mode;              // resolved: 1 to 14
    int64_t frame;         // one frame
    int64_t field;         // the half frame of the split; 0 for a mode without fields
    int64_t cumulativeField;
    int64_t second;        // one timecode second
    int64_t hour;          // one timecode hour
    int framesPerSecond;   // for the modes counted in whole frames per second
};

/// The rules of a mode (0: the global one) with the custom rate; false for a mode
/// without a row or a custom mode without a frame length.
bool Resolve(KTime::ETimeMode mode, double rate, ModeRules& rules);

/// The ticks of the parts plus residual hundredths of a frame; false outside 64 bits.
bool PartsToTicks(const ModeRules& rules, Wide hours, Wide minutes, Wide seconds, Wide frames, Wide fields,
                  Wide residual, int64_t& ticks);

struct TimeParts
{
    int64_t hours, minutes, seconds, frames, fields, residual;
};

void Split(const ModeRules& rules, int64_t ticks, TimeParts& parts);

/// Rounds toward minus infinity; divisor above 0.
inline int64_t FloorDiv(int64_t value, int64_t divisor)
{
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

/// "%0<width>d" without the process locale: the sign counts in the width.
void AppendNumber(std::string& text, int64_t value, int width = 0);

} // namespace ktimerules
} // namespace zelsdk_2012_0

#endif
