#ifndef ZEL_TESTS_FORMATS_FOGSPANS_H
#define ZEL_TESTS_FORMATS_FOGSPANS_H

// The fog spans every native reader must bring back whole: a scene read starts with fog from
// 0.3 to 1000, and each setter holds its end to the other, so a span above the default one or
// below it is where a reader that sets the two in the wrong order cuts one end.

#include "scene/kzelgloballightsettings.h"

#include <gtest/gtest.h>

#include <ostream>

namespace zeltest {

struct FogSpan
{
    double mStart;
    double mEnd;
};

inline std::ostream& operator<<(std::ostream& out, const FogSpan& span)
{
    return out << "fog " << span.mStart << "-" << span.mEnd;
}

constexpr FogSpan kFogSpans[] = {{1500.0, 2000.0}, {0.1, 0.2}, {0.0, 0.0}};

/// The settings' span made that span, whatever it was.
inline void SetFogSpan(zelsdk_2012_0::KZelGlobalLightSettings& light, const FogSpan& span)
{
    light.SetFogStart(0.0);
    light.SetFogEnd(span.mEnd);
    light.SetFogStart(span.mStart);
}

inline void ExpectFogSpan(const zelsdk_2012_0::KZelGlobalLightSettings& light, const FogSpan& span)
{
    EXPECT_EQ(light.GetFogStart(), span.mStart);
    EXPECT_EQ(light.GetFogEnd(), span.mEnd);
}

} // namespace zeltest

#endif
