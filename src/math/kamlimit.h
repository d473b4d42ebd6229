#ifndef ZEL_MATH_KAMLIMIT_H
#define ZEL_MATH_KAMLIMIT_H

#include "math/kgevector.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// Per-axis minimum and maximum of a 3-vector with their enable bits, and an active bit. The
/// active bit takes no part in the clamp: on a node's rotation block it is the switch that
/// makes the transform model use the rotation space. Stiffness is only stored.
class KAMLimit
{
public:
    KAMLimit() = default;
    /// Copies the flags and x, y, z of the three vectors.
    KAMLimit(const KAMLimit&) = default;
    KAMLimit& operator=(const KAMLimit&) = default;

    void SetActive(bool value) { SetFlag(eActive, value); }
    bool GetActive() const { return HasFlag(eActive); }
    void SetXMinEnable(bool value) { SetFlag(eXMin, value); }
    void SetYMinEnable(bool value) { SetFlag(eYMin, value); }
    void SetZMinEnable(bool value) { SetFlag(eZMin, value); }
    bool GetXMinEnable() const { return HasFlag(eXMin); }
    bool GetYMinEnable() const { return HasFlag(eYMin); }
    bool GetZMinEnable() const { return HasFlag(eZMin); }
    void SetXMaxEnable(bool value) { SetFlag(eXMax, value); }
    void SetYMaxEnable(bool value) { SetFlag(eYMax, value); }
    void SetZMaxEnable(bool value) { SetFlag(eZMax, value); }
    bool GetXMaxEnable() const { return HasFlag(eXMax); }
    bool GetYMaxEnable() const { return HasFlag(eYMax); }
    bool GetZMaxEnable() const { return HasFlag(eZMax); }
    /// Any minimum or maximum enabled.
    bool GetSomethingEnable() const { return (mFlags & eAnyBound) != 0; }

    void SetMin(double x, double y, double z);
    void SetMin(const KgeTVector& v) { mMin = v; }
    void GetMin(KgeTVector& v) const { v = mMin; }
    void SetMax(double x, double y, double z);
    void SetMax(const KgeTVector& v) { mMax = v; }
    void GetMax(KgeTVector& v) const { v = mMax; }

    /// Both bounds of the axis enabled and the minimum at or above the maximum.
    bool GetXCenterEnable() const { return IsCentered(0); }
    bool GetYCenterEnable() const { return IsCentered(1); }
    bool GetZCenterEnable() const { return IsCentered(2); }

    void SetStiffness(double x, double y, double z);
    void SetStiffness(const KgeTVector& v) { mStiffness = v; }
    void GetStiffness(KgeTVector& v) const { v = mStiffness; }
    /// Any stiffness component above 0.
    bool HasStiffness() const;

    /// out's x, y, z = in's, raised to each enabled minimum, then lowered to each enabled
    /// maximum (which wins when the two cross). out may be in.
    void Apply(KgeTVector& out, const KgeTVector& in) const;

private:
    enum : int32_t {
        eActive = 1 << 0,
        eXMin = 1 << 1,
        eYMin = 1 << 2,
        eZMin = 1 << 3,
        eXMax = 1 << 4,
        eYMax = 1 << 5,
        eZMax = 1 << 6,
        eAnyBound = eXMin | eYMin | eZMin | eXMax | eYMax | eZMax
    };

    bool HasFlag(int32_t bit) const { return (mFlags & bit) != 0; }
    void SetFlag(int32_t bit, bool value) { mFlags = value ? (mFlags | bit) : (mFlags & ~bit); }
    bool IsCentered(int axis) const;

    int32_t mFlags = 0;
    KgeTVector mMin;
    KgeTVector mMax;
    KgeTVector mStiffness;
};

} // namespace zelsdk_2012_0

#endif
