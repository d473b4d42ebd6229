/*
 * Stores the bounds and stiffness of a three-axis limit and clamps vectors to whichever bounds are
 * switched on; stiffness plays no part in the clamp.
 */
#include "math/kamlimit.h"

#include "math/kgekernels.h"

namespace zelsdk_2012_0 {

void KAMLimit::SetMin(double x, double y, double z) { KgeTVectorSet(mMin, x, y, z); }

void KAMLimit::SetMax(double x, double y, double z) { KgeTVectorSet(mMax, x, y, z); }

void KAMLimit::SetStiffness(double x, double y, double z) { KgeTVectorSet(mStiffness, x, y, z); }

bool KAMLimit::HasStiffness() const { return mStiffness[0] > 0.0 || mStiffness[1] > 0.0 || mStiffness[2] > 0.0; }

bool KAMLimit::IsCentered(int axis) const
{
    // The shifts rely on the minimum bits, and likewise the maximum bits, being adjacent in X, Y,
    // Z order: eXMin << 2 is eZMin.
    return HasFlag(eXMin << axis) && HasFlag(eXMax << axis) && mMin[axis] >= mMax[axis];
}

void KAMLimit::Apply(KgeTVector& out, const KgeTVector& in) const
{
    KgeTVectorCopy(out, in);
    if (!GetSomethingEnable())
        return;
    for (int axis = 0; axis < 3; ++axis) {
        if (HasFlag(eXMin << axis) && out[axis] < mMin[axis])
            out[axis] = mMin[axis];
        if (HasFlag(eXMax << axis) && out[axis] > mMax[axis])
            out[axis] = mMax[axis];
    }
}

} // namespace zelsdk_2012_0
