#ifndef ZEL_MATH_KTRSLIMITS_H
#define ZEL_MATH_KTRSLIMITS_H

#include "math/kgematrix.h"
#include "math/kgevector.h"

namespace zelsdk_2012_0 {

/// A self-contained limit set for one transform: offset, minimum and maximum of the translation,
/// factor and limits of the scaling, and limits of the rotation measured in the space between a
/// pre-rotation and a post-rotation, as X-Y-Z Euler or spheric (twist, then swing) angles with
/// a rectangular or an elliptic clamp of the swing. The owner configures it through its fields.
class KTRSLimits
{
public:
    enum ERotationType { eSpheric = 0, eEulerXYZ = 1 };
    enum ERotationClampType { eRectangular = 0, eElliptic = 1 };

    KTRSLimits() = default;
    /// Copies every field; the matrices whole.
    KTRSLimits(const KTRSLimits&) = default;
    /// Copies the flags, the vectors' x, y, z and the 3x3 parts of the matrices.
    KTRSLimits& operator=(const KTRSLimits&) = default;

    /// out = in + translation offset; GetT undoes it.
    void SetT(KgeTVector& out, const KgeTVector& in) const;
    void GetT(KgeTVector& out, const KgeTVector& in) const;
    /// out = in x scaling factor per component; GetS undoes it.
    void SetS(KgeSVector& out, const KgeSVector& in) const;
    void GetS(KgeSVector& out, const KgeSVector& in) const;

    /// Per component: raised to the minimum (a NaN becomes the minimum), then lowered to the
    /// maximum, which wins when the two cross.
    void ClampT(KgeTVector& out, const KgeTVector& in) const;
    void ClampS(KgeSVector& out, const KgeSVector& in) const;
    /// The same with the rotation limits; the elliptic clamp type then pulls (y, z) inside the
    /// curve through the four limits.
    void ClampR(KgeRVector& out, const KgeRVector& in) const;

    void ConstraintT(KgeTVector& out, const KgeTVector& in) const;
    void ConstraintS(KgeSVector& out, const KgeSVector& in) const;

    /// The rotation of m in limit space as angles of the rotation type; out is left as it was
    /// for an unknown type.
    void GetR(KgeRVector& out, const KgeRMatrix& m) const;
    /// Angles of the rotation type to a rotation out of limit space. An unknown type keeps m's
    /// 3x3 part and applies only the pre- and inverse post-rotation.
    void SetR(KgeRMatrix& m, const KgeRVector& v) const;
    void ConstraintR(KgeRMatrix& out, const KgeRMatrix& in) const;
    /// Rotation of r out of limit space, scaled by s x factor, translated by t + offset.
    void SetTRS(KgeAMatrix& out, const KgeTVector& t, const KgeRVector& r, const KgeSVector& s) const;

    bool mFlags[3] = {false, false, false};
    KgeTVector mTOffset;
    KgeRVector mROffset;
    KgeSVector mSFactor;
    KgeTVector mTMin;
    KgeTVector mTMax;
    KgeRVector mRMin;
    KgeRVector mRMax;
    KgeSVector mSMin;
    KgeSVector mSMax;
    int mRotationType = eEulerXYZ;
    int mRotationClampType = eRectangular;
    KgeTVector mAuxVector;
    KgeRMatrix mPreR;
    KgeRMatrix mPreRInverse;
    KgeRMatrix mPostR;
    KgeRMatrix mPostRInverse;
};

} // namespace zelsdk_2012_0

#endif
