/*
 * Moves translations, scalings and rotations into a limit space, bounds them there and moves them
 * back. The Get methods enter that space, the Clamp methods work inside it and the Set methods
 * leave it, which is why the Constraint methods call them in that order. Rotations are clamped as
 * three angles whose meaning depends on mRotationType, so GetR and SetR must run under the same
 * type. SetTRS only leaves the space and applies no limit.
 */
#include "math/ktrslimits.h"

#include "math/kgekernels.h"
#include "math/kgetransformutils.h"
#include "math/kmeuler.h"

#include <cmath>

namespace zelsdk_2012_0 {

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// Each in[c] is read before out[c] is written, so out may be in, as the Constraint methods need.
void Clamp3(double* out, const double* in, const double* minimum, const double* maximum)
{
    for (int c = 0; c < 3; ++c) {
        const double a = in[c] > minimum[c] ? in[c] : minimum[c];
        out[c] = a < maximum[c] ? a : maximum[c];
    }
}

// The limit of a swing component along its own sign.
double SwingReach(double unit, double minimum, double maximum) { return unit * (unit < 0.0 ? minimum : maximum); }

} // namespace

void KTRSLimits::SetT(KgeTVector& out, const KgeTVector& in) const { KgeTVectorAdd(out, in, mTOffset); }

void KTRSLimits::GetT(KgeTVector& out, const KgeTVector& in) const { KgeTVectorSub(out, in, mTOffset); }

void KTRSLimits::SetS(KgeSVector& out, const KgeSVector& in) const
{
    for (int c = 0; c < 3; ++c)
        out[c] = in[c] * mSFactor[c];
}

void KTRSLimits::GetS(KgeSVector& out, const KgeSVector& in) const
{
    for (int c = 0; c < 3; ++c)
        out[c] = in[c] / mSFactor[c];
}

void KTRSLimits::ClampT(KgeTVector& out, const KgeTVector& in) const { Clamp3(out, in, mTMin, mTMax); }

void KTRSLimits::ClampS(KgeSVector& out, const KgeSVector& in) const { Clamp3(out, in, mSMin, mSMax); }

void KTRSLimits::ClampR(KgeRVector& out, const KgeRVector& in) const
{
    Clamp3(out, in, mRMin, mRMax);
    if (mRotationClampType != eElliptic)
        return;
    const double y = out[1], z = out[2];
    const double m = y * y + z * z;
    if (!(m > 0.0))
        return;
    // The pair keeps its direction and only its length shrinks. With maxima 30 and 40, the corner
    // (30, 40) has o = 50, ry = 18 and rz = 32, so f is about 0.734 and the result about (22.0,
    // 29.4).
    const double o = std::sqrt(m);
    const double ry = SwingReach(y / o, mRMin[1], mRMax[1]);
    const double rz = SwingReach(z / o, mRMin[2], mRMax[2]);
    const double u = ry * ry + rz * rz;
    if (m > u) {
        const double f = std::sqrt(u) / o;
        out[1] = y * f;
        out[2] = z * f;
    }
}

void KTRSLimits::ConstraintT(KgeTVector& out, const KgeTVector& in) const
{
    // With offset 10 and maximum 5, an input of 18 becomes 8, is clamped to 5 and returns as 15.
    GetT(out, in);
    ClampT(out, out);
    SetT(out, out);
}

void KTRSLimits::ConstraintS(KgeSVector& out, const KgeSVector& in) const
{
    GetS(out, in);
    ClampS(out, out);
    SetS(out, out);
}

void KTRSLimits::GetR(KgeRVector& out, const KgeRMatrix& m) const
{
    KgeRMatrix local(m);
    KgeRMatrixMultTranspose(local, mPreR, local);
    KgeRMatrixMult(local, local, mPostR);
    if (mRotationType == eEulerXYZ) {
        KgeRMatrixToEulerXYZ(out, local);
        return;
    }
    if (mRotationType != eSpheric)
        return;

    const double* l = local;
    // Row 0 of local is where X lands. Adding 1 to its x gives the half-angle quaternion without
    // trigonometry: a row of (0, 1, 0) gives g = sqrt(2) and a swing of 90 degrees about Z.
    const double g = std::sqrt(l[2] * l[2] + l[1] * l[1] + (l[0] + 1.0) * (l[0] + 1.0));
    if (!(g > 1e-10)) {
        // X is turned fully around: the half turn about Y serves as the swing, the rest of the
        // rotation of the Y axis is the twist.
        KgeTVectorSet(out, std::atan2(-l[6], l[5]) * kRadToDeg, 180.0, 0.0);
        return;
    }
    const double swing[4] = {0.0, -l[2] / g, l[1] / g, (l[0] + 1.0) / g};
    KgeRMatrix swingMatrix;
    KgeQuaternionToRMatrix(swingMatrix, swing);
    KgeRMatrix twist;
    // Taking the swing out of local leaves a turn about X alone, whose sine and cosine stand in
    // row 1.
    KgeRMatrixMultTranspose(twist, swingMatrix, local);
    double yz[2];
    KmSwingToSphericYZ(yz, swing[1], swing[2]);
    KgeTVectorSet(out, std::atan2(twist[6], twist[5]) * kRadToDeg, yz[0], yz[1]);
}

void KTRSLimits::SetR(KgeRMatrix& m, const KgeRVector& v) const
{
    if (mRotationType == eSpheric) {
        double q[4];
        KmSphericXYZToQuaternion(q, v[0], v[1], v[2]);
        KgeQuaternionToRMatrix(m, q);
    } else if (mRotationType == eEulerXYZ) {
        KgeEulerXYZToRMatrix(m, v);
    }
    KgeRMatrixMult(m, mPreR, m);
    // GetR multiplies by mPostR, so the round trip holds only while the owner keeps mPostRInverse
    // its inverse.
    KgeRMatrixMult(m, m, mPostRInverse);
}

void KTRSLimits::ConstraintR(KgeRMatrix& out, const KgeRMatrix& in) const
{
    KgeRVector v;
    GetR(v, in);
    ClampR(v, v);
    SetR(out, v);
}

void KTRSLimits::SetTRS(KgeAMatrix& out, const KgeTVector& t, const KgeRVector& r, const KgeSVector& s) const
{
    KgeRMatrix rotation;
    SetR(rotation, r);
    KgeTVector translation;
    SetT(translation, t);
    KgeSVector scaling;
    SetS(scaling, s);
    KgeSetTRMS(out, translation, rotation, scaling);
}

} // namespace zelsdk_2012_0
