/*
 * Gives the small vector, quaternion and colour types their conversions, resets, assignments and
 * comparisons. The arithmetic is left to free kernel functions, which take the raw component
 * pointer that each type converts to. Assignments to translations and RGB colours write three
 * components, so a fourth value already in the target survives them. Translations, scalings and
 * angles compare within one shared tolerance, colours exactly.
 */
#include "math/kgevector.h"

#include "math/kgekernels.h"
#include "math/kgematrix.h"
#include "math/kmeuler.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// An absolute bound that does not grow with the values compared. Equality built on it is not
// transitive: 0 matches 0.8e-6 and that matches 1.6e-6, yet 0 and 1.6e-6 differ.
constexpr double kTolerance = 1e-6;

} // namespace

// Element 12 is row 3, column 0 of the 4x4 array (3 * 4 + 0). The constructor delegated to reads
// three values and sets w to 1, whatever m33 holds.
KgeTVector::KgeTVector(const KgeAMatrix& m) : KgeTVector(static_cast<const double*>(m) + 12) {}

KgeTVector::KgeTVector(const KgeTMatrix& m) : KgeTVector(static_cast<const double*>(m) + 12) {}

KgeTVector& KgeTVector::Init()
{
    KgeTVectorSet(mData, 0.0, 0.0, 0.0);
    return *this;
}

KgeTVector& KgeTVector::operator=(const KgeTVector& v)
{
    // The target keeps its own w: if it was set to 0 through operator[], it is still 0 afterwards.
    KgeTVectorCopy(mData, v.mData);
    return *this;
}

KgeTVector& KgeTVector::operator=(const double* v)
{
    KgeTVectorCopy(mData, v);
    return *this;
}

KgeTVector& KgeTVector::operator=(const float* v)
{
    KgeTVectorSet(mData, v[0], v[1], v[2]);
    return *this;
}

bool KgeTVector::operator==(const KgeTVector& v) const { return KgeTVectorCompare(mData, v.mData, kTolerance) == 0; }

KgeSVector::KgeSVector(const KgeSMatrix& m) { KgeSMatrixGetS(mData, m); }

KgeSVector::KgeSVector(const KgeAMatrix& m) { KgeAMatrixGetScaling(mData, m); }

KgeSVector& KgeSVector::Init()
{
    KgeTVectorSet(mData, 1.0, 1.0, 1.0);
    return *this;
}

KgeSVector& KgeSVector::operator=(const double* v)
{
    KgeTVectorCopy(mData, v);
    return *this;
}

bool KgeSVector::operator==(const KgeSVector& v) const { return KgeTVectorCompare(mData, v.mData, kTolerance) == 0; }

KgeRVector::KgeRVector(const KgeAMatrix& m) { KgeAMatrixToEulerXYZ(mData, m); }

KgeRVector::KgeRVector(const KgeRMatrix& m) { KgeRMatrixToEulerXYZ(mData, m); }

KgeRVector::KgeRVector(const KgeQuaternion& q) { KgeQuaternionToEulerXYZ(mData, q); }

// Delegating to the default constructor zeroes mData first, which is what remains when the
// conversion rejects n.
KgeRVector::KgeRVector(const KgeRMatrix& m, int n) : KgeRVector() { KmMatrixToEuler(mData, m, n); }

KgeRVector::KgeRVector(const KgeQuaternion& q, int n) : KgeRVector() { KmQuaternionToEuler(mData, q, n); }

KgeRVector& KgeRVector::Init()
{
    KgeTVectorSet(mData, 0.0, 0.0, 0.0);
    return *this;
}

KgeRVector& KgeRVector::operator=(const double* v)
{
    KgeTVectorCopy(mData, v);
    return *this;
}

bool KgeRVector::operator==(const KgeRVector& v) const { return KgeRVectorCompare(mData, v.mData, kTolerance) == 0; }

KgeQuaternion::KgeQuaternion(const KgeAMatrix& m) { KgeRMatrixToQuaternion(mData, m); }

KgeQuaternion::KgeQuaternion(const KgeRMatrix& m) { KgeRMatrixToQuaternion(mData, m); }

KgeQuaternion::KgeQuaternion(const KgeRVector& r) { KgeEulerXYZToQuaternion(mData, r); }

// The identity is in place before the conversion runs, so a rejected order still leaves a valid
// rotation.
KgeQuaternion::KgeQuaternion(const KgeRVector& r, int n) : KgeQuaternion() { KmEulerToQuaternion(mData, r, n); }

KgeQuaternion& KgeQuaternion::Init()
{
    KgeQuaternionSet(mData, 0.0, 0.0, 0.0, 1.0);
    return *this;
}

KgeQuaternion& KgeQuaternion::operator=(const double* q)
{
    KgeQuaternionCopy(mData, q);
    return *this;
}

KgeRGBVector::KgeRGBVector(const KgeRGBAVector& c) : KgeRGBVector(static_cast<const double*>(c)) {}

KgeRGBVector& KgeRGBVector::Init()
{
    // The four-component kernel is used so that the fourth double returns to 1 as well; the
    // assignments below leave it alone.
    KgeQuaternionSet(mData, 0.0, 0.0, 0.0, 1.0);
    return *this;
}

KgeRGBVector& KgeRGBVector::operator=(const KgeRGBVector& c)
{
    KgeTVectorCopy(mData, c.mData);
    return *this;
}

KgeRGBVector& KgeRGBVector::operator=(const double* c)
{
    KgeTVectorCopy(mData, c);
    return *this;
}

KgeRGBVector& KgeRGBVector::operator=(const KgeRGBAVector& c)
{
    KgeTVectorCopy(mData, c);
    return *this;
}

bool KgeRGBVector::operator==(const KgeRGBVector& c) const
{
    return std::memcmp(mData, c.mData, 3 * sizeof(double)) == 0;
}

KgeRGBAVector& KgeRGBAVector::Init()
{
    // Alpha resets to 0 here, whereas the fourth value of KgeRGBVector resets to 1.
    KgeQuaternionSet(mData, 0.0, 0.0, 0.0, 0.0);
    return *this;
}

KgeRGBAVector& KgeRGBAVector::operator=(const double* c)
{
    KgeQuaternionCopy(mData, c);
    return *this;
}

bool KgeRGBAVector::operator==(const KgeRGBAVector& c) const
{
    for (int i = 0; i < 4; ++i)
        if (!(mData[i] == c.mData[i]))
            return false;
    return true;
}

} // namespace zelsdk_2012_0
