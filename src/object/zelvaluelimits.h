#ifndef ZEL_OBJECT_ZELVALUELIMITS_H
#define ZEL_OBJECT_ZELVALUELIMITS_H

#include "math/zelvectortemplate.h"
#include "object/zeltypes.h"

namespace zelsdk_2012_0 {

/// The constant limits of the double value types: every component of a maximum is +infinity,
/// of a minimum -infinity.
struct zelValueLimits
{
    double mDoubleMax;
    double mDoubleMin;
    zelVectorTemplate2<double> mDouble2Max;
    zelVectorTemplate2<double> mDouble2Min;
    zelVectorTemplate3<double> mDouble3Max;
    zelVectorTemplate3<double> mDouble3Min;
    zelVectorTemplate4<double> mDouble4Max;
    zelVectorTemplate4<double> mDouble4Min;
    zelDouble44 mDouble44Max;
    zelDouble44 mDouble44Min;
};

/// Made once, on first use; the plug-in makes them while it loads.
const zelValueLimits& zelGetValueLimits();

} // namespace zelsdk_2012_0

#endif
