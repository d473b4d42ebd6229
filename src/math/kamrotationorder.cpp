/*
 * Converts between rotation angles and matrices for a chosen axis order, with an optional pre- and
 * post-rotation around it. The order class picks the plain X-Y-Z kernel, the spheric form or a
 * table-driven Euler path. The space class calls it for the angles alone and multiplies the other
 * two rotations in or out, as its presence flags tell.
 */
#include "math/kamrotationorder.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <cmath>

namespace zelsdk_2012_0 {

namespace {

constexpr double kRadToDeg = 57.29577951308232;

void SphericToMatrix(double* m, const double* v)
{
    double q[4];
    KmSphericXYZToQuaternion(q, v[0], v[1], v[2]);
    KgeQuaternionToRMatrix(m, q);
}

// Twist about X first, then the shortest swing that takes X to row 0.
void MatrixToSpheric(double* v, const double* m)
{
    // Near m[0] = -1 the divisor below would approach 0. The negated test also sends NaN this way.
    // The half turn about Y negates Z, so the sine of the twist is found as -m[6].
    if (!(m[0] > -0.9999999999)) {
        // X is turned fully around, so no shortest swing exists: the half turn about Y serves,
        // and the twist is what remains of the rotation of the Y axis.
        KgeTVectorSet(v, std::atan2(-m[6], m[5]) * kRadToDeg, 180.0, 0.0);
        return;
    }
    const double d = 1.0 / std::sqrt(m[2] * m[2] + m[1] * m[1] + (m[0] + 1.0) * (m[0] + 1.0));
    // Unit quaternion (x, y, z, w) along the cross product of X and row 0. For row 0 = (0, 1, 0),
    // d is 0.7071 and the swing is (0, 0, 0.7071, 0.7071), 90 degrees about Z.
    const double swing[4] = {0.0, -m[2] * d, m[1] * d, (m[0] + 1.0) * d};
    double yz[2];
    KmSwingToSphericYZ(yz, swing[1], swing[2]);

    double q[4], conjugate[4], t[4];
    KgeRMatrixToQuaternion(q, m);
    KgeQuaternionConjugate(conjugate, swing);
    // Multiplying by the inverse swing leaves the twist alone, whose X angle is read below.
    KgeQuaternionMult(t, conjugate, q);
    KgeQuaternionNormalize(t, t);
    const double x = std::atan2(2.0 * (t[1] * t[2] + t[3] * t[0]), 2.0 * (0.5 - t[0] * t[0] - t[2] * t[2]));
    KgeTVectorSet(v, x * kRadToDeg, yz[0], yz[1]);
}

} // namespace

KAMRotationOrder::KAMRotationOrder(int order) : mOrder(IsValid(order) ? order : 0) {}

bool KAMRotationOrder::SetOrder(int order)
{
    if (!IsValid(order))
        return false;
    mOrder = order;
    return true;
}

void KAMRotationOrder::V2M(KgeRMatrix& m, const KgeRVector& v) const
{
    if (mOrder == 0) {
        KgeEulerXYZToRMatrix(m, v);
        return;
    }
    if (mOrder == kSpheric) {
        SphericToMatrix(m, v);
        return;
    }
    // The kernel takes angles in the order's sequence, while v is indexed by axis: a table row 2,
    // 0, 1 passes v[2], v[0], v[1]. M2V scatters them back the same way.
    const int* axes = KmEulerAxis[mOrder];
    KmEulerToMatrix(m, v[axes[0]], v[axes[1]], v[axes[2]], mOrder);
}

void KAMRotationOrder::M2V(KgeRVector& v, const KgeRMatrix& m) const
{
    if (mOrder == 0) {
        KgeRMatrixToEulerXYZ(v, m);
        return;
    }
    if (mOrder == kSpheric) {
        MatrixToSpheric(v, m);
        return;
    }
    double p[3];
    KmMatrixToEuler(p, m, mOrder);
    const int* axes = KmEulerAxis[mOrder];
    for (int c = 0; c < 3; ++c)
        v[axes[c]] = p[c];
}

bool KAMRotationOrder::V2VRef(KgeRVector& out, const KgeRVector& in, const KgeRVector& ref) const
{
    if (mOrder == kSpheric) {
        out = in;
        return false;
    }
    return KmEulerClosestInOrder(out, in, ref, mOrder);
}

void KAMRotationSpace::SetPreRM(const KgeRMatrix& m)
{
    mPreRotation = m;
    mFlags |= ePreRotation;
}

void KAMRotationSpace::SetPostRM(const KgeRMatrix& m)
{
    mPostRotation = m;
    mFlags |= ePostRotation;
}

namespace {

bool IsZeroRotation(const KgeRVector& v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

} // namespace

// The matrix is rewritten even when the flag is cleared, so GetPreRM gives no stale rotation. Only
// exact zeros clear it: 360 degrees still counts as present.
void KAMRotationSpace::SetPreRM(const KgeRVector& v)
{
    KgeEulerXYZToRMatrix(mPreRotation, v);
    mFlags = IsZeroRotation(v) ? (mFlags & ~ePreRotation) : (mFlags | ePreRotation);
}

void KAMRotationSpace::SetPostRM(const KgeRVector& v)
{
    KgeEulerXYZToRMatrix(mPostRotation, v);
    mFlags = IsZeroRotation(v) ? (mFlags & ~ePostRotation) : (mFlags | ePostRotation);
}

KgeTVector KAMRotationSpace::PostRow(int axis) const
{
    const int order = mOrder.GetOrder();
    const int row = order == KAMRotationOrder::kSpheric ? axis : KmEulerAxis[order][axis];
    const double* data = static_cast<const double*>(mPostRotation) + 4 * row;
    KgeTVector v(data);
    v[3] = data[3];
    return v;
}

void KAMRotationSpace::DoF2LRM(KgeRMatrix& m, const KgeRVector& v) const
{
    mOrder.V2M(m, v);
    // KgeRMatrixMult(out, a, b) yields b x a in the header's notation, so pre lands on the right
    // and the transposed post on the left.
    if (HasPreRM())
        KgeRMatrixMult(m, mPreRotation, m);
    if (HasPostRM()) {
        KgeRMatrix inversePost;
        KgeRMatrixTranspose(inversePost, mPostRotation);
        KgeRMatrixMult(m, m, inversePost);
    }
}

void KAMRotationSpace::LRM2DoF(KgeRVector& v, const KgeRMatrix& m) const
{
    KgeRMatrix local(m);
    if (HasPreRM())
        KgeRMatrixMultTranspose(local, mPreRotation, local);
    if (HasPostRM())
        KgeRMatrixMult(local, local, mPostRotation);
    mOrder.M2V(v, local);
}

} // namespace zelsdk_2012_0
