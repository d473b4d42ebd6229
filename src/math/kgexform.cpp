/*
 * Keeps one rotation in matrix, quaternion and Euler form and converts between them only when a
 * stale form is read. Setters store one form and reduce mValid to its bit; getters test their bit,
 * convert from a valid form, then add the bit. At least one bit must stay set, since the getters
 * take the remaining form as current without checking. Translation sits in the matrix and has no
 * bit, so it can be changed while the matrix's rotation is stale.
 */
#include "math/kgexform.h"

#include "math/kgekernels.h"
#include "math/kmeuler.h"

namespace zelsdk_2012_0 {

// mValid keeps its default eAll: the rotation is the identity, which the default quaternion and
// angles already express.
KgeXForm::KgeXForm(const KgeTVector& t) : mMatrix(t) {}

KgeXForm::KgeXForm(const KgeRVector& r) : mRotation(r), mValid(eEuler) {}

// Only the matrix is marked valid, because r holds angles of order n while mRotation must hold
// X-Y-Z angles.
KgeXForm::KgeXForm(const KgeRVector& r, int n) : mMatrix(r, n), mValid(eMatrix) {}

KgeXForm::KgeXForm(const KgeTVector& t, const KgeQuaternion& q)
    : mMatrix(t, q), mQuaternion(q), mValid(eMatrix | eQuaternion)
{
}

KgeXForm::KgeXForm(const KgeTVector& t, const KgeRVector& r) : mMatrix(t, r), mRotation(r), mValid(eMatrix | eEuler) {}

KgeXForm::KgeXForm(const KgeTVector& t, const KgeRVector& r, int n) : mMatrix(t, r, n), mValid(eMatrix) {}

KgeXForm::KgeXForm(const double m[4][4]) : mMatrix(m), mValid(eMatrix) {}

KgeXForm::KgeXForm(const KgeAMatrix& m) : mMatrix(m), mValid(eMatrix) {}

KgeXForm& KgeXForm::operator=(const KgeXForm& other)
{
    // All 16 values: the matrix's own assignment would keep this record's projective column.
    KgeMatrixCopy(mMatrix, other.mMatrix);
    mQuaternion = other.mQuaternion;
    mRotation = other.mRotation;
    // The bits travel with all three forms, so a stale cache in other stays marked stale here.
    mValid = other.mValid;
    return *this;
}

KgeXForm& KgeXForm::Init()
{
    mMatrix.Init();
    mQuaternion.Init();
    mRotation.Init();
    mValid = eAll;
    return *this;
}

const KgeAMatrix& KgeXForm::GetM() const
{
    if (!(mValid & eMatrix)) {
        // Both other forms can be valid here, and the quaternion then wins: SetQ leaves 4, GetR
        // makes it 6, and this conversion makes it 7.
        if (mValid & eQuaternion)
            KgeQuaternionToRMatrix(mMatrix, mQuaternion);
        else
            KgeEulerXYZToRMatrix(mMatrix, mRotation);
        mValid |= eMatrix;
    }
    return mMatrix;
}

const KgeRVector& KgeXForm::GetR() const
{
    if (!(mValid & eEuler)) {
        if (mValid & eMatrix) {
            KgeRMatrixToEulerXYZ(mRotation, mMatrix);
        } else {
            // Converted through scratch storage: the matrix stays as it is.
            double m[16];
            KgeQuaternionToRMatrix(m, mQuaternion);
            KgeRMatrixToEulerXYZ(mRotation, m);
        }
        mValid |= eEuler;
    }
    return mRotation;
}

KgeRVector& KgeXForm::GetR(KgeRVector& out, int n) const
{
    if (n == 0)
        out = GetR();
    else
        KmMatrixToEuler(out, GetM(), n);
    return out;
}

const KgeQuaternion& KgeXForm::GetQ() const
{
    if (!(mValid & eQuaternion)) {
        // Euler angles reach the quaternion by way of the matrix, so after SetR this call takes
        // mValid from 2 through 3 to 7.
        KgeRMatrixToQuaternion(mQuaternion, GetM());
        mValid |= eQuaternion;
    }
    return mQuaternion;
}

KgeTVector KgeXForm::Row(int i) const
{
    const double* row = static_cast<const double*>(mMatrix) + 4 * i;
    KgeTVector v(row);
    // The constructor used above sets w to 1, so the stored column 3 value has to be written
    // separately.
    v[3] = row[3];
    return v;
}

KgeXForm& KgeXForm::CopyMatrix(const double* m)
{
    // Skips the copy when handed its own matrix, as in x.SetM(x.GetM()); the other two forms are
    // still dropped.
    if (m != static_cast<const double*>(mMatrix))
        KgeAMatrixCopy(mMatrix, m);
    mValid = eMatrix;
    return *this;
}

const KgeAMatrix& KgeXForm::SetM(const KgeAMatrix& m)
{
    CopyMatrix(m);
    return m;
}

KgeXForm& KgeXForm::operator=(const KgeAMatrix& m) { return CopyMatrix(m); }

// A rotation matrix takes the same path as an affine one, so its translation row replaces this
// record's translation too.
KgeXForm& KgeXForm::operator=(const KgeRMatrix& m) { return CopyMatrix(m); }

KgeXForm& KgeXForm::operator=(const KgeTMatrix& m) { return CopyMatrix(m); }

KgeXForm& KgeXForm::operator=(const double m[4][4]) { return CopyMatrix(m[0]); }

const KgeTVector& KgeXForm::SetT(const KgeTVector& t)
{
    KgeAMatrixSetT(mMatrix, t);
    return t;
}

double KgeXForm::SetTX(double v) { return mMatrix[12] = v; }

double KgeXForm::SetTY(double v) { return mMatrix[13] = v; }

double KgeXForm::SetTZ(double v) { return mMatrix[14] = v; }

const KgeRVector& KgeXForm::SetR(const KgeRVector& r)
{
    mRotation = r;
    mValid = eEuler;
    // Returning the member rather than r matters to the three-double overload, which passes a
    // temporary that is gone once it returns.
    return mRotation;
}

const KgeRVector& KgeXForm::SetR(double x, double y, double z) { return SetR(KgeRVector(x, y, z)); }

double KgeXForm::SetRComponent(int i, double v)
{
    // The other two angles come from the current rotation, whichever form holds it.
    GetR();
    mRotation[i] = v;
    // The matrix and quaternion still hold the old angle, so their bits must go. With angles (10,
    // 20, 40), SetRX(30) leaves (30, 20, 40) as the only valid form.
    mValid = eEuler;
    return v;
}

double KgeXForm::SetRX(double v) { return SetRComponent(0, v); }

double KgeXForm::SetRY(double v) { return SetRComponent(1, v); }

double KgeXForm::SetRZ(double v) { return SetRComponent(2, v); }

const KgeRVector& KgeXForm::SetR(const KgeRVector& r, int n)
{
    // The bits change only if the conversion succeeded; otherwise a stale matrix could be marked
    // current.
    if (KmEulerToMatrix(mMatrix, r, n))
        mValid = eMatrix;
    return r;
}

const KgeQuaternion& KgeXForm::SetQ(const KgeQuaternion& q)
{
    mQuaternion = q;
    mValid = eQuaternion;
    return mQuaternion;
}

KgeXForm& KgeXForm::operator*=(const KgeXForm& o)
{
    // GetM() on both sides brings stale matrices up to date before the product. The output is also
    // an input, and for x *= x it is both inputs, so the kernel must allow aliasing.
    KgeAMatrixMult(mMatrix, o.GetM(), GetM());
    mValid = eMatrix;
    return *this;
}

KgeXForm& KgeXForm::operator/=(const KgeXForm& o)
{
    KgeAMatrixMultInverse(mMatrix, o.GetM(), GetM());
    mValid = eMatrix;
    return *this;
}

} // namespace zelsdk_2012_0
