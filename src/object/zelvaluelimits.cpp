/*
 * Builds the infinite bounds of the double value types once and hands out one shared constant
 * object by reference.
 */
#include "object/zelvaluelimits.h"

#include <limits>

namespace zelsdk_2012_0 {

namespace {

zelValueLimits MakeLimits()
{
    const double up = std::numeric_limits<double>::infinity();
    const double down = -up;
    const zelVectorTemplate4<double> max4(up);
    const zelVectorTemplate4<double> min4(down);
    // The values follow the member order of the struct, maximum before minimum; two swapped
    // entries of one type would still compile.
    return zelValueLimits{up,
                          down,
                          zelVectorTemplate2<double>(up),
                          zelVectorTemplate2<double>(down),
                          zelVectorTemplate3<double>(up),
                          zelVectorTemplate3<double>(down),
                          max4,
                          min4,
                          zelDouble44(max4),
                          zelDouble44(min4)};
}

} // namespace

const zelValueLimits& zelGetValueLimits()
{
    // Threads that race on the first call wait for a single initialisation.
    static const zelValueLimits limits = MakeLimits();
    return limits;
}

} // namespace zelsdk_2012_0
