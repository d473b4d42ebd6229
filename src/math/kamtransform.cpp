/*
 * Converts a node's translation, rotation and scale between degrees of freedom, local and global
 * form, under one of three rules for how the parent's scaling reaches the child. The local
 * rotation has to be known before the translation and before scaling that is seen through it; the
 * pivot sum needs the local scale too. Methods that switch on mInheritType leave their outputs
 * unwritten for a value outside the three cases.
 */
#include "math/kamtransform.h"

#include "math/kgekernels.h"
#include "math/kgetransformutils.h"
#include "math/kmeuler.h"

namespace zelsdk_2012_0 {

namespace {

// lrm x pgsm x lrm^T: the parent's scale-shear seen through the node's rotation.
void ParentThroughRotation(double* p, const double* pgsm, const double* lrm)
{
    // With a quarter turn that takes X to Y, a parent scale of (2, 1, 1) becomes (1, 2, 1): the
    // child's Y axis lies along the parent's X.
    double t[16];
    KgeRMatrixMultTranspose(t, lrm, pgsm);
    KgeRMatrixMult(p, t, lrm);
}

// The same with the affine inverse of lrm in place of its transpose.
void ParentThroughRotationInverse(double* p, const double* pgsm, const double* lrm)
{
    KgeAMatrixMultInverse(p, lrm, pgsm);
    KgeAMatrixMult(p, p, lrm);
}

// diag(1 / pls) x pgsm: the parent's scale-shear without the parent's own scaling.
void WithoutParentScaling(double* r, const double* pgsm, const double* pls)
{
    // Each pls component must be non-zero. With pgsm = diag(2, 3, 4) and pls = (2, 3, 4) the
    // result is the identity, so no parent scaling remains.
    const KgeSMatrix inverse(1.0 / pls[0], 1.0 / pls[1], 1.0 / pls[2]);
    KgeMatrixMult(r, pgsm, inverse);
}

} // namespace

// The value is stored in either case; the bit is on only while x, y or z is non-zero, and negative
// zero counts as zero.
void KAMTransform::Store(KgeTVector& field, const KgeTVector& v, int32_t bit)
{
    field = v;
    const bool zero = v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0;
    mFlags = zero ? (mFlags & ~bit) : (mFlags | bit);
}

// With the limit-only switch set, ordinary conversions fall back to plain X-Y-Z angles and only
// calls made for a limit go through the rotation space.
bool KAMTransform::UsesRotationSpace(bool forLimit) const
{
    return RotationActive() && (!mRotationSpaceForLimitOnly || forLimit);
}

void KAMTransform::SumPivots(KgeTVector& t, const KgeRMatrix& r, const KgeSMatrix& s) const
{
    const double* scale = s;
    double sum[3] = {0.0, 0.0, 0.0};
    // Holds the scaling pivot still: a pivot at x = 3 under scale 2 needs a shift of (1 - 2) * 3 =
    // -3, and 3 * 2 - 3 is 3 again.
    if (HasSPivot())
        KgeTVectorSet(sum, (1.0 - scale[0]) * mSPivot[0], (1.0 - scale[5]) * mSPivot[1],
                      (1.0 - scale[10]) * mSPivot[2]);
    if (HasSOffset())
        KgeTVectorAdd(sum, sum, mSOffset);
    // Rotates the sum about the rotation pivot. Subtracting the pivot before the rotation and
    // adding it back after keeps that point fixed; the rotation offset comes later and so is not
    // rotated.
    if (HasRPivot()) {
        KgeTVectorSub(sum, sum, mRPivot);
        KgeTVectorMultRMatrix(sum, r, sum);
        KgeTVectorAdd(sum, sum, mRPivot);
    } else if (HasSOffset() || HasSPivot()) {
        KgeTVectorMultRMatrix(sum, r, sum);
    }
    if (HasROffset())
        KgeTVectorAdd(sum, sum, mROffset);
    KgeTVectorCopy(t, sum);
}

void KAMTransform::DoF2LT(KgeTVector& lt, const KgeTVector& dof, const KgeRMatrix& r, const KgeSMatrix& s) const
{
    KgeTVector sum;
    SumPivots(sum, r, s);
    KgeTVectorAdd(lt, dof, sum);
}

// Undoes DoF2LT only when r and s are the same as were used there, since the pivot sum is rebuilt
// from them and subtracted.
void KAMTransform::LT2DoF(KgeTVector& dof, const KgeTVector& lt, const KgeRMatrix& r, const KgeSMatrix& s) const
{
    KgeTVector sum;
    SumPivots(sum, r, s);
    KgeTVectorSub(dof, lt, sum);
}

void KAMTransform::DoF2LRM(KgeRMatrix& m, const KgeRVector& v, bool forLimit) const
{
    if (UsesRotationSpace(forLimit))
        mRotationSpace.DoF2LRM(m, v);
    else
        KgeEulerXYZToRMatrix(m, v);
}

void KAMTransform::LRM2DoF(KgeRVector& v, const KgeRMatrix& m, bool forLimit) const
{
    if (UsesRotationSpace(forLimit))
        mRotationSpace.LRM2DoF(v, m);
    else
        KgeRMatrixToEulerXYZ(v, m);
}

// Gives lsm x pgsm, or lsm x (lrm x pgsm x transpose(lrm)), or lsm alone, where the parent's
// scaling is ignored.
void KAMTransform::LSM2GSM(KgeSMatrix& gsm, const KgeSMatrix& pgsm, const KgeSMatrix& lsm, const KgeRMatrix& lrm) const
{
    switch (mInheritType) {
    case eInheritRrSs:
        KgeAMatrixMult(gsm, pgsm, lsm);
        return;
    case eInheritRSrs: {
        double p[16];
        ParentThroughRotation(p, pgsm, lrm);
        KgeRMatrixMult(gsm, p, lsm);
        return;
    }
    case eInheritRrs:
        KgeAMatrixCopy(gsm, lsm);
        return;
    }
}

void KAMTransform::GSM2LSM(KgeSMatrix& lsm, const KgeSMatrix& pgsm, const KgeSMatrix& gsm, const KgeRMatrix& lrm,
                           const KgeSVector& pls) const
{
    const double* parent = pgsm;
    KgeMatrix adjusted;
    switch (mInheritType) {
    case eInheritRrSs: {
        const double* g = gsm;
        // Only the diagonals are divided, so shear is dropped: 6 under a parent's 2 gives 3. The
        // parent's diagonal must be non-zero. The quotients are taken before lsm is written.
        const double diagonal[3] = {g[0] / parent[0], g[5] / parent[5], g[10] / parent[10]};
        double* l = lsm;
        l[1] = l[2] = l[4] = l[6] = l[8] = l[9] = 0.0;
        KgeSMatrixSetS(l, diagonal);
        return;
    }
    case eInheritRrs:
        // Once the parent's own scaling is divided out, this case shares the steps of the next
        // one. If pgsm is exactly diag(pls) and lrm is a rotation, lsm comes out equal to gsm.
        WithoutParentScaling(adjusted, pgsm, pls);
        parent = adjusted;
        [[fallthrough]];
    case eInheritRSrs: {
        double p[16], inverse[16];
        ParentThroughRotation(p, parent, lrm);
        KgeMatrix3Inverse(inverse, p);
        KgeRMatrixMult(lsm, inverse, gsm);
        return;
    }
    }
}

namespace {

// The diagonal of the parent's scale-shear as the inherit type sees it; false for an unknown type.
bool ParentScaling(double* diagonal, kAMInheritType type, const double* pgsm, const double* lrm, const double* pls)
{
    double p[16];
    KgeMatrixIdentity(p);
    switch (type) {
    case eInheritRrSs:
        KgeSMatrixGetS(diagonal, pgsm);
        return true;
    case eInheritRSrs:
        ParentThroughRotationInverse(p, pgsm, lrm);
        KgeSMatrixGetS(diagonal, p);
        return true;
    case eInheritRrs: {
        double adjusted[16];
        WithoutParentScaling(adjusted, pgsm, pls);
        ParentThroughRotationInverse(p, adjusted, lrm);
        KgeSMatrixGetS(diagonal, p);
        return true;
    }
    }
    return false;
}

} // namespace

// Works on three factors instead of whole matrices, so the parent's shear counts only through the
// diagonal that ParentScaling extracts. With eInheritRrSs, a parent of (2, 3, 4) and ls = (1, 1,
// 2) give (2, 3, 8).
void KAMTransform::LS2GS(KgeSVector& gs, const KgeSMatrix& pgsm, const KgeSVector& ls, const KgeRMatrix& lrm,
                         const KgeSVector& pls) const
{
    double d[3];
    if (ParentScaling(d, mInheritType, pgsm, lrm, pls))
        KgeTVectorSet(gs, d[0] * ls[0], d[1] * ls[1], d[2] * ls[2]);
}

// Divides by the same factors LS2GS multiplies by, so none of them may be 0.
void KAMTransform::GS2LS(KgeSVector& ls, const KgeSMatrix& pgsm, const KgeSVector& gs, const KgeRMatrix& lrm,
                         const KgeSVector& pls) const
{
    double d[3];
    if (ParentScaling(d, mInheritType, pgsm, lrm, pls))
        KgeTVectorSet(ls, gs[0] / d[0], gs[1] / d[1], gs[2] / d[2]);
}

void KAMTransform::GTRSM2GX(KgeAMatrix& gx, const KgeTVector& gt, const KgeRMatrix& grm, const KgeSMatrix& gsm) const
{
    switch (mInheritType) {
    case eInheritRSrs:
    case eInheritRrs:
        KgeMatrixIdentity(gx);
        [[fallthrough]];
    case eInheritRrSs:
        KgeAMatrixSetTR(gx, gt, grm);
        // Puts gsm on the left, applying scale-shear before rotation. GX2GSM relies on this order:
        // multiplying gx by transpose(grm) on the right leaves gsm, provided grm is a pure
        // rotation.
        KgeRMatrixMult(gx, gx, gsm);
        return;
    }
}

void KAMTransform::GX2GSM(KgeSMatrix& gsm, const KgeAMatrix& gx, const KgeRMatrix& grm) const
{
    KgeRMatrixMultTranspose(gsm, grm, gx);
}

void KAMTransform::GX2GXInv(KgeAMatrix& inv, const KgeAMatrix& gx) const
{
    switch (mInheritType) {
    case eInheritRrSs:
        KgeAMatrixInverse(inv, gx);
        return;
    case eInheritRSrs:
    case eInheritRrs: {
        double r[16];
        KgeMatrix3Inverse(r, gx);
        double t[3];
        // The inverse translation is the old one taken through the inverse 3x3 part and negated:
        // scale 2 with translation 4 gives 0.5 and -2, so 1 maps to 6 and back to 1.
        KgeTVectorMultRMatrix(t, r, static_cast<const double*>(gx) + 12);
        KgeRMatrixCopy(inv, r);
        KgeAMatrixSetT(inv, -t[0], -t[1], -t[2]);
        return;
    }
    }
}

void KAMTransform::GX2GTRSM(KgeTVector& gt, KgeRMatrix& grm, KgeSMatrix& gsm, const KgeAMatrix& gx) const
{
    // For the other two types gt, grm and gsm keep what the caller had in them.
    if (mInheritType != eInheritRrSs)
        return;
    KgeSVector s;
    KgeSetRightHandTRMS(gt, grm, s, gx);
    KgeSMatrixSetS(gsm, s);
}

void KAMTransform::BlendT(KgeTVector& out, const KgeTVector& a, const KgeTVector& b, double wa, double wb) const
{
    KgeTVectorSet(out, wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2]);
}

void KAMTransform::BlendS(KgeSVector& out, const KgeSVector& a, const KgeSVector& b, double wa, double wb) const
{
    KgeTVectorSet(out, wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2]);
}

void KAMTransform::BlendR(KgeRVector& out, const KgeRVector& a, const KgeRVector& b, double wa, double wb) const
{
    // Angles are blended as plain numbers here: 350 and 10 at half weight each give 180, where the
    // quaternion path below gives 0.
    if (RotationActive()) {
        KgeTVectorSet(out, wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2]);
        return;
    }
    double qa[4], qb[4];
    KgeQuaternionScale(qa, KgeEulerXYZToQuaternion(qa, a), wa);
    KgeQuaternionScale(qb, KgeEulerXYZToQuaternion(qb, b), wb);
    // q and -q are the same rotation. Without the flip, opposite signs would cancel in the sum or
    // turn the blend the long way round.
    if (KgeQuaternionDot(qa, qb) < 0.0)
        KgeQuaternionScale(qb, qb, -1.0);
    KgeQuaternionAdd(qa, qa, qb);
    KgeQuaternionToEulerXYZ(out, qa);
}

} // namespace zelsdk_2012_0
