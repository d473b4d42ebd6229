#ifndef ZEL_MATH_KAMTRANSFORM_H
#define ZEL_MATH_KAMTRANSFORM_H

#include "math/kamlimit.h"
#include "math/kamrotationorder.h"
#include "math/kgematrix.h"
#include "math/kgevector.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// How a node's scaling and rotation combine with its parent's: "RrSs" (the parent's scaling
/// and shearing stay unrotated), "RSrs" (the parent's scale-shear is seen through the node's
/// rotation) and "Rrs" (the node ignores its parent's own scaling).
enum kAMInheritType : int32_t { eInheritRrSs = 0, eInheritRSrs = 1, eInheritRrs = 2 };

/// The transform model of one node. For row vectors a point p of the node's space maps to its
/// parent's space as
///   p' = ((p - Sp) S + Sp + So - Rp) R + Rp + Ro + T
/// with T, R, S the degrees of freedom (R from DoF2LRM), Sp, So the scaling pivot and offset and
/// Rp, Ro the rotation pivot and offset. The linked rotation limit's active bit decides whether
/// the rotation space (order, pre- and post-rotation) is used; without a link it is not.
///
/// Products in the comments below are row-vector products on the 3x3 part: A x B applies A
/// first. pgsm is the parent's global scale-shear, lrm the local rotation, pls the parent's
/// local scaling.
class KAMTransform
{
public:
    KAMTransform() = default;
    /// Copies every field, the limit link included.
    KAMTransform(const KAMTransform&) = default;
    KAMTransform& operator=(const KAMTransform&) = default;

    kAMInheritType GetInheritType() const { return mInheritType; }
    void SetInheritType(kAMInheritType type) { mInheritType = type; }

    bool HasROffset() const { return (mFlags & eROffset) != 0; }
    bool HasRPivot() const { return (mFlags & eRPivot) != 0; }
    bool HasSOffset() const { return (mFlags & eSOffset) != 0; }
    bool HasSPivot() const { return (mFlags & eSPivot) != 0; }
    bool HasPreRM() const { return mRotationSpace.HasPreRM(); }
    bool HasPostRM() const { return mRotationSpace.HasPostRM(); }

    void GetROffset(KgeTVector& v) const { v = mROffset; }
    void GetRPivot(KgeTVector& v) const { v = mRPivot; }
    void GetSOffset(KgeTVector& v) const { v = mSOffset; }
    void GetSPivot(KgeTVector& v) const { v = mSPivot; }
    /// Each stores x, y, z and marks the vector present unless all three are exactly 0.
    void SetROffset(const KgeTVector& v) { Store(mROffset, v, eROffset); }
    void SetRPivot(const KgeTVector& v) { Store(mRPivot, v, eRPivot); }
    void SetSOffset(const KgeTVector& v) { Store(mSOffset, v, eSOffset); }
    void SetSPivot(const KgeTVector& v) { Store(mSPivot, v, eSPivot); }

    void GetPreRM(KgeRMatrix& m) const { mRotationSpace.GetPreRM(m); }
    void GetPostRM(KgeRMatrix& m) const { mRotationSpace.GetPostRM(m); }
    /// X-Y-Z angles; present unless all three are exactly 0.
    void SetPreRM(const KgeRVector& v) { mRotationSpace.SetPreRM(v); }
    void SetPostRM(const KgeRVector& v) { mRotationSpace.SetPostRM(v); }
    double GetAxisLen() const { return mRotationSpace.GetAxisLen(); }
    void SetAxisLen(double length) { mRotationSpace.SetAxisLen(length); }

    bool GetRotationSpaceForLimitOnly() const { return mRotationSpaceForLimitOnly; }
    void SetRotationSpaceForLimitOnly(bool value) { mRotationSpaceForLimitOnly = value; }
    /// The rotation order and pre- and post-rotation; the node writes the order here.
    KAMRotationSpace& GetRotationSpace() { return mRotationSpace; }
    const KAMRotationSpace& GetRotationSpace() const { return mRotationSpace; }

    /// Links the node's rotation limit block (not owned); null until set, and null counts as
    /// inactive.
    void SetRLimit(KAMLimit* limit) { mRLimit = limit; }
    KAMLimit* GetRLimit() const { return mRLimit; }

    /// The translation that the pivots and offsets add, for rotation r and scaling s (diagonal).
    void SumPivots(KgeTVector& t, const KgeRMatrix& r, const KgeSMatrix& s) const;
    /// lt = dof + SumPivots(r, s); LT2DoF undoes it.
    void DoF2LT(KgeTVector& lt, const KgeTVector& dof, const KgeRMatrix& r, const KgeSMatrix& s) const;
    void LT2DoF(KgeTVector& dof, const KgeTVector& lt, const KgeRMatrix& r, const KgeSMatrix& s) const;
    /// Angles to the local rotation: through the rotation space when the limit is active and
    /// either the space is not for limits only or forLimit is set; plain X-Y-Z otherwise.
    void DoF2LRM(KgeRMatrix& m, const KgeRVector& v, bool forLimit = false) const;
    void LRM2DoF(KgeRVector& v, const KgeRMatrix& m, bool forLimit = false) const;

    /// Global scale-shear from the local one: RrSs lsm x pgsm (affine, translation included),
    /// RSrs lsm x (lrm x pgsm x lrm^T) on the 3x3 part, Rrs lsm itself.
    void LSM2GSM(KgeSMatrix& gsm, const KgeSMatrix& pgsm, const KgeSMatrix& lsm, const KgeRMatrix& lrm) const;
    /// The inverse of LSM2GSM; Rrs first takes the parent's own scaling pls out of pgsm.
    void GSM2LSM(KgeSMatrix& lsm, const KgeSMatrix& pgsm, const KgeSMatrix& gsm, const KgeRMatrix& lrm,
                 const KgeSVector& pls) const;
    /// The same on scaling vectors, through the diagonal of the parent's scale-shear.
    void LS2GS(KgeSVector& gs, const KgeSMatrix& pgsm, const KgeSVector& ls, const KgeRMatrix& lrm,
               const KgeSVector& pls) const;
    void GS2LS(KgeSVector& ls, const KgeSMatrix& pgsm, const KgeSVector& gs, const KgeRMatrix& lrm,
               const KgeSVector& pls) const;

    /// gx = translation gt with 3x3 gsm x grm. RrSs keeps gx's column 3; the other types start
    /// from the identity.
    void GTRSM2GX(KgeAMatrix& gx, const KgeTVector& gt, const KgeRMatrix& grm, const KgeSMatrix& gsm) const;
    /// gsm's 3x3 = gx x grm^T.
    void GX2GSM(KgeSMatrix& gsm, const KgeAMatrix& gx, const KgeRMatrix& grm) const;
    /// Inverse of a global matrix: orthogonal axes for RrSs, a general 3x3 inverse otherwise.
    void GX2GXInv(KgeAMatrix& inv, const KgeAMatrix& gx) const;
    /// RrSs only: translation, rotation and signed scaling (diagonal of gsm) with
    /// gsm x grm = gx's 3x3, grm a proper rotation even for a mirroring gx. Other types leave
    /// the outputs as they are.
    void GX2GTRSM(KgeTVector& gt, KgeRMatrix& grm, KgeSMatrix& gsm, const KgeAMatrix& gx) const;

    /// out = wa a + wb b per component.
    void BlendT(KgeTVector& out, const KgeTVector& a, const KgeTVector& b, double wa, double wb) const;
    void BlendS(KgeSVector& out, const KgeSVector& a, const KgeSVector& b, double wa, double wb) const;
    /// With the limit active, per Euler angle; otherwise through quaternions along the shorter way.
    void BlendR(KgeRVector& out, const KgeRVector& a, const KgeRVector& b, double wa, double wb) const;

private:
    enum : int32_t { eROffset = 1, eRPivot = 2, eSOffset = 4, eSPivot = 8 };

    void Store(KgeTVector& field, const KgeTVector& v, int32_t bit);
    bool RotationActive() const { return mRLimit && mRLimit->GetActive(); }
    bool UsesRotationSpace(bool forLimit) const;

    int32_t mFlags = 0;
    kAMInheritType mInheritType = eInheritRrSs;
    KgeTVector mROffset;
    KgeTVector mRPivot;
    KgeTVector mSOffset;
    KgeTVector mSPivot;
    bool mRotationSpaceForLimitOnly = false;
    KAMRotationSpace mRotationSpace;
    KAMLimit* mRLimit = nullptr;
};

} // namespace zelsdk_2012_0

#endif
