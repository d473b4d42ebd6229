/*
 * Builds, takes apart and combines affine transforms held as one block of sixteen doubles.
 * Rotation and scaling are not stored separately: the getters derive them from the block when
 * called. A setter for one part therefore reads the other parts back first and then rebuilds the
 * 3x3 part, so its reads must come before its write. The Kge kernels do the numeric work on raw
 * pointers, and KAMRotationOrder handles angle orders other than the usual one.
 */
#include "math/kzelxmatrix.h"

#include "math/kamrotationorder.h"
#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <cstring>

namespace zelsdk_2012_0 {

// The affine view hands out this storage as a KgeAMatrix.
static_assert(sizeof(KZelXMatrix) == sizeof(KgeAMatrix), "same storage as KgeAMatrix");

namespace {

// Wraps the three doubles a kernel has filled, with the w the caller wants.
KZelVector4 Triple(const double* v, double w) { return KZelVector4(v[0], v[1], v[2], w); }

// For example eEulerZXY (4) gives 8 and eSphericXYZ (6) gives 12, while a stored value of 7 falls
// back to 0.
int RotationOrderIndex(ERotationOrder order) { return order >= eEulerXYZ && order <= eSphericXYZ ? 2 * order : 0; }

} // namespace

KZelXMatrix::KZelXMatrix() { SetIdentity(); }

// Starting from the identity gives m03, m13 and m23 defined values before SetTRS runs, which
// itself sets only m33 of that column.
KZelXMatrix::KZelXMatrix(const KZelVector4& t, const KZelVector4& r, const KZelVector4& s) : KZelXMatrix()
{
    SetTRS(t, r, s);
}

KZelXMatrix& KZelXMatrix::operator=(const KgeAMatrix& m)
{
    KgeAMatrixCopy(Data(), m);
    return *this;
}

// Row 3 starts at element 4 * 3 = 12.
KZelVector4 KZelXMatrix::GetT() const { return Triple(Data() + 12, 0.0); }

KZelVector4 KZelXMatrix::GetR() const
{
    double r[3];
    return Triple(KgeAMatrixToEulerXYZ(r, Data()), 0.0);
}

KZelVector4 KZelXMatrix::GetS() const
{
    double s[3];
    return Triple(KgeAMatrixGetScaling(s, Data()), 0.0);
}

// Goes through the angles, so scaling is already removed; MultQ instead converts the 3x3 part
// directly.
KZelQuaternion KZelXMatrix::GetQ() const
{
    KZelQuaternion q;
    KgeEulerXYZToQuaternion(q, GetR());
    return q;
}

KZelVector4 KZelXMatrix::GetRow(int i) const { return KZelVector4(Data() + 4 * i); }

KZelVector4 KZelXMatrix::GetColumn(int i) const
{
    const double* m = Data();
    return KZelVector4(m[i], m[4 + i], m[8 + i], m[12 + i]);
}

void KZelXMatrix::SetIdentity() { KgeMatrixIdentity(Data()); }

void KZelXMatrix::SetTRS(const KZelVector4& t, const KZelVector4& r, const KZelVector4& s)
{
    KgeAMatrixFromTRS(Data(), t, r, s);
    Data()[15] = 1.0;
}

void KZelXMatrix::SetTQS(const KZelVector4& t, const KZelQuaternion& q, const KZelVector4& s)
{
    double rotation[16];
    KgeQuaternionToRMatrix(rotation, q);
    // Scaling the rows means scaling happens before rotation for row vectors: with s = (2, 1, 1)
    // the point (1, 0, 0) lands on twice row 0 of the rotation.
    KgeRMatrixScaleRows(Data(), rotation, s);
    KgeAMatrixSetT(Data(), t);
    Data()[15] = 1.0;
}

// Writes the 3x3 part only; translation and column 3 stay.
void KZelXMatrix::RebuildRotation(const double* rotation, const double* factors)
{
    KgeRMatrixScaleRows(Data(), rotation, factors);
}

void KZelXMatrix::SetT(const KZelVector4& t)
{
    double rotation[16];
    KgeEulerXYZToRMatrix(rotation, GetR());
    // GetS is evaluated before the call, so it still measures the old matrix, which the call then
    // overwrites. Writing just the translation row would keep shearing, which this setter drops.
    RebuildRotation(rotation, GetS());
    KgeAMatrixSetT(Data(), t);
}

void KZelXMatrix::SetR(const KZelVector4& r)
{
    double rotation[16];
    KgeEulerXYZToRMatrix(rotation, r);
    // The old factors are reapplied to the new rotation; their common negative sign is what keeps
    // a mirrored matrix mirrored.
    RebuildRotation(rotation, GetS());
}

void KZelXMatrix::SetQ(const KZelQuaternion& q)
{
    double rotation[16];
    KgeQuaternionToRMatrix(rotation, q);
    RebuildRotation(rotation, GetS());
}

void KZelXMatrix::SetS(const KZelVector4& s)
{
    double rotation[16];
    KgeEulerXYZToRMatrix(rotation, GetR());
    // s replaces the old factors and is not multiplied with them.
    RebuildRotation(rotation, s);
}

void KZelXMatrix::CreateKZelXMatrixRotation(double x, double y, double z)
{
    double rotation[16];
    double canonical[3];
    KgeEulerXYZToRMatrix(rotation, x, y, z);
    // The round trip through a matrix reduces the angles: (370, 0, 0) comes back as (10, 0, 0).
    KgeRMatrixToEulerXYZ(canonical, rotation);
    KgeEulerXYZToRMatrix(Data(), canonical);
}

// v times the 3x3 part plus row 3; the w of v is ignored. With no rotation and translation (5, 0,
// 0), the point (1, 2, 3) gives (6, 2, 3).
KZelVector4 KZelXMatrix::MultT(const KZelVector4& v) const
{
    double p[3];
    KgeTVectorMultRMatrix(p, Data(), v);
    return Triple(KgeTVectorAdd(p, p, Data() + 12), 0.0);
}

KZelVector4 KZelXMatrix::MultR(const KZelVector4& r) const
{
    double m[16];
    KgeEulerXYZToRMatrix(m, r);
    // m is both the second operand and the result. Only its 3x3 part is ever filled, which is
    // enough for the angles.
    KgeRMatrixMult(m, Data(), m);
    double angles[3];
    return Triple(KgeAMatrixToEulerXYZ(angles, m), 0.0);
}

KZelVector4 KZelXMatrix::MultS(const KZelVector4& s) const
{
    double m[16];
    // Axis lengths (2, 3, 4) with s = (1, 2, 1) are measured as (2, 6, 4).
    KgeRMatrixScaleRows(m, Data(), s);
    double scaling[3];
    return Triple(KgeAMatrixGetScaling(scaling, m), 0.0);
}

KZelQuaternion KZelXMatrix::MultQ(const KZelQuaternion& q) const
{
    double own[4];
    KgeRMatrixToQuaternion(own, Data());
    KZelQuaternion r;
    KgeQuaternionMult(r, own, q);
    return r;
}

KZelXMatrix KZelXMatrix::operator*(const KZelXMatrix& b) const
{
    KZelXMatrix r;
    KgeAMatrixMult(r, *this, b);
    return r;
}

KZelXMatrix& KZelXMatrix::operator*=(const KZelXMatrix& b)
{
    KgeAMatrixMult(Data(), Data(), b);
    return *this;
}

KZelXMatrix KZelXMatrix::operator*(double x) const
{
    KZelXMatrix r;
    const double s[3] = {x, x, x};
    KgeRMatrixScaleRows(r, Data(), s);
    return r;
}

// x must not be 0, since the factor 1 / x would be infinite.
KZelXMatrix KZelXMatrix::operator/(double x) const { return *this * (1.0 / x); }

KZelXMatrix& KZelXMatrix::operator*=(double x)
{
    const double s[3] = {x, x, x};
    KgeRMatrixScaleRows(Data(), Data(), s);
    return *this;
}

KZelXMatrix& KZelXMatrix::operator/=(double x) { return *this *= 1.0 / x; }

KZelXMatrix KZelXMatrix::operator-() const
{
    KZelXMatrix r;
    for (int i = 0; i < 16; ++i)
        r.Data()[i] = -Data()[i];
    return r;
}

bool KZelXMatrix::operator==(const KZelXMatrix& m) const { return KgeAMatrixCompare(Data(), m, 1e-6) == 0; }

KZelXMatrix KZelXMatrix::Inverse() const
{
    KZelXMatrix r;
    const double det = KgeMatrix3Determinant(Data());
    // Written as a negated test so that a NaN determinant also returns the identity. The limit
    // applies to the volume: a uniform scaling of 0.001 (determinant 1e-9) is inverted, one of
    // 0.0001 (1e-12) is not.
    if (!(det > 1e-10 || det < -1e-10))
        return r;
    KgeMatrix3Inverse(r, Data());
    double t[3];
    // Undoing q = p * M + t gives p = q * inverse(M) - t * inverse(M), so the 3x3 inverse must
    // already be in r. Scaling 2 with translation (4, 0, 0) yields scaling 0.5 and translation
    // (-2, 0, 0).
    KgeTVectorMultRMatrix(t, r, Data() + 12);
    KgeAMatrixSetT(r, -t[0], -t[1], -t[2]);
    return r;
}

// Transposes the full 4x4, so the translation moves into column 3, where the affine operations no
// longer read it.
KZelXMatrix KZelXMatrix::Transpose() const
{
    KZelXMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.Data()[4 * i + j] = Data()[4 * j + i];
    return r;
}

void KZelXMatrix::V2M(KZelXMatrix& m, const KZelVector4& v, ERotationOrder order)
{
    KgeRMatrix rotation;
    KAMRotationOrder(RotationOrderIndex(order)).V2M(rotation, KgeRVector(v));
    KgeRMatrixCopy(m, rotation);
    KgeAMatrixSetT(m, 0.0, 0.0, 0.0);
    m.Data()[15] = 1.0;
}

void KZelXMatrix::M2V(KZelVector4& v, const KZelXMatrix& m, ERotationOrder order)
{
    KgeRMatrix rotation;
    // Rebuilding a rotation from GetR removes scaling first, so KAMRotationOrder is given a pure
    // rotation to express in the requested order.
    KgeEulerXYZToRMatrix(rotation, m.GetR());
    KgeRVector angles;
    KAMRotationOrder(RotationOrderIndex(order)).M2V(angles, rotation);
    KgeTVectorCopy(v, angles);
}

// This and the views below refer to the matrix's own storage: writes through them change the
// matrix, and they are valid only as long as it lives.
KZelXMatrix::operator KgeAMatrix&() { return *reinterpret_cast<KgeAMatrix*>(Data()); }

KZelXMatrix::operator const KgeAMatrix&() const { return *reinterpret_cast<const KgeAMatrix*>(Data()); }

KZelXMatrix::Double44Array& KZelXMatrix::Double44() { return *reinterpret_cast<Double44Array*>(Data()); }

const KZelXMatrix::Double44Array& KZelXMatrix::Double44() const
{
    return *reinterpret_cast<const Double44Array*>(Data());
}

} // namespace zelsdk_2012_0
