/*
 * Implements a general 4x4 matrix over sixteen contiguous doubles, leaving most of the arithmetic
 * to the Kge kernels. Element (row, column) sits at 4 * row + column, which puts the translation
 * at 12 to 14. Binary operators copy this matrix and apply the compound form to the copy.
 * GetElements goes the opposite way from the setters, splitting a matrix into its parts by making
 * the first three rows perpendicular one after another.
 */
#include "math/kzelmatrix.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"

#include <cstring>

namespace zelsdk_2012_0 {

// Double44, SetRow and the kernels address the object as one run of doubles, so padding or an
// added member would break them.
static_assert(sizeof(KZelMatrix) == 16 * sizeof(double), "sixteen doubles");

KZelMatrix::KZelMatrix() { SetIdentity(); }

KZelMatrix::KZelMatrix(const KZelXMatrix& m) { KgeMatrixCopy(Data(), m); }

// Starts from the identity because SetTRS leaves m03, m13 and m23 alone; they must already be 0.
KZelMatrix::KZelMatrix(const KZelVector4& t, const KZelVector4& r, const KZelVector4& s) : KZelMatrix()
{
    SetTRS(t, r, s);
}

KZelMatrix::KZelMatrix(const KZelVector4& t, const KZelQuaternion& q, const KZelVector4& s) : KZelMatrix()
{
    SetTQS(t, q, s);
}

void KZelMatrix::SetIdentity() { KgeMatrixIdentity(Data()); }

void KZelMatrix::SetTRS(const KZelVector4& t, const KZelVector4& r, const KZelVector4& s)
{
    KgeAMatrixFromTRS(Data(), t, r, s);
    Data()[15] = 1.0;
}

void KZelMatrix::SetTQS(const KZelVector4& t, const KZelQuaternion& q, const KZelVector4& s)
{
    double rotation[16];
    KgeQuaternionToRMatrix(rotation, q);
    // Points are row vectors, so scaling rows rather than columns makes the scale act before the
    // rotation.
    KgeRMatrixScaleRows(Data(), rotation, s);
    KgeAMatrixSetT(Data(), t);
    Data()[15] = 1.0;
}

KZelVector4 KZelMatrix::GetRow(int i) const { return KZelVector4(Data() + 4 * i); }

KZelVector4 KZelMatrix::GetColumn(int i) const
{
    const double* m = Data();
    return KZelVector4(m[i], m[4 + i], m[8 + i], m[12 + i]);
}

// 32 bytes are the four doubles of a row; row 2 starts at element 8.
void KZelMatrix::SetRow(int i, const KZelVector4& v) { std::memcpy(Data() + 4 * i, static_cast<const double*>(v), 32); }

void KZelMatrix::SetColumn(int i, const KZelVector4& v)
{
    for (int r = 0; r < 4; ++r)
        Data()[4 * r + i] = v[r];
}

KZelMatrix KZelMatrix::operator+(const KZelMatrix& m) const { return KZelMatrix(*this) += m; }

KZelMatrix KZelMatrix::operator-(const KZelMatrix& m) const { return KZelMatrix(*this) -= m; }

KZelMatrix& KZelMatrix::operator+=(const KZelMatrix& m)
{
    KgeMatrixAdd(Data(), Data(), m);
    return *this;
}

KZelMatrix& KZelMatrix::operator-=(const KZelMatrix& m)
{
    KgeMatrixSub(Data(), Data(), m);
    return *this;
}

KZelMatrix KZelMatrix::operator-() const
{
    KZelMatrix r;
    for (int i = 0; i < 16; ++i)
        r.Data()[i] = -Data()[i];
    return r;
}

KZelMatrix KZelMatrix::operator*(const KZelMatrix& m) const { return KZelMatrix(*this) *= m; }

KZelMatrix& KZelMatrix::operator*=(const KZelMatrix& m)
{
    KgeMatrixMult(Data(), Data(), m);
    return *this;
}

KZelMatrix KZelMatrix::Transpose() const
{
    KZelMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.Data()[4 * i + j] = Data()[4 * j + i];
    return r;
}

KZelMatrix KZelMatrix::Inverse() const
{
    KZelMatrix r;
    KgeMatrixInverse(r, Data());
    return r;
}

KZelVector4 KZelMatrix::MultNormalize(const KZelVector4& v) const
{
    KZelVector4 r(0.0, 0.0, 0.0, 1.0);
    KgeMultNormalize(r, Data(), v);
    return r;
}

// The tolerance makes equality non-transitive: 0 equals 0.8e-6 and that equals 1.6e-6, yet 0 and
// 1.6e-6 differ.
bool KZelMatrix::operator==(const KZelMatrix& m) const { return KgeMatrixCompare(Data(), m, 1e-6) == 0; }

bool KZelMatrix::operator==(const KZelXMatrix& m) const { return KgeMatrixCompare(Data(), m, 1e-6) == 0; }

bool operator==(const KZelXMatrix& a, const KZelMatrix& b) { return b == a; }

void KZelMatrix::GetElements(KZelVector4& t, KZelQuaternion& q, KZelVector4& shear, KZelVector4& scale,
                             double& sign) const
{
    const double* m = Data();
    t.Set(m[12], m[13], m[14], 1.0);
    KZelVector4 r0(m), r1(m + 4), r2(m + 8);

    scale[0] = r0.Length();
    r0.Normalize();

    // r0 is unit by now, so a is the length of row 1 along it. Rows (2, 0, 0) and (3, 4, 0) give a
    // = 3, a remainder (0, 4, 0), scale y = 4 and shear x = 3 / 4 = 0.75.
    const double a = r0.DotProduct(r1);
    r1 -= r0 * a;
    scale[1] = r1.Length();
    r1.Normalize();
    shear[0] = a / scale[1];

    // Both projections are measured before r2 changes, against axes already perpendicular to each
    // other.
    const double b = r2.DotProduct(r0);
    const double c = r2.DotProduct(r1);
    r2 -= r0 * b;
    r2 -= r1 * c;
    scale[2] = r2.Length();
    r2.Normalize();
    shear[1] = b / scale[2];
    shear[2] = c / scale[2];

    KZelMatrix rotation;
    rotation.SetRow(0, r0);
    rotation.SetRow(1, r1);
    rotation.SetRow(2, r2);
    // Lengths cannot be negative, so the scales hide a mirror; it shows only in the sign of this
    // determinant.
    const double det = KgeMatrix3Determinant(rotation);
    if (det > 0.0) {
        sign = 1.0;
    } else if (det < 0.0) {
        sign = -1.0;
        // Negating three rows flips the determinant's sign, but also turns m33 into -1, hence the
        // reset. For diag(-1, 1, 1) the result is sign -1 with rotation diag(1, -1, -1), a half
        // turn about X.
        rotation = -rotation;
        rotation.Set(3, 3, 1.0);
    }
    KgeRMatrixToQuaternion(q, rotation);
}

// A view of the same storage, so writing through it changes the matrix.
KZelMatrix::Double44Array& KZelMatrix::Double44() { return *reinterpret_cast<Double44Array*>(Data()); }

const KZelMatrix::Double44Array& KZelMatrix::Double44() const
{
    return *reinterpret_cast<const Double44Array*>(Data());
}

} // namespace zelsdk_2012_0
