#ifndef ZEL_MATH_KGETRANSFORMUTILS_H
#define ZEL_MATH_KGETRANSFORMUTILS_H

#include "math/kgematrix.h"
#include "math/kgevector.h"

namespace zelsdk_2012_0 {

// Composition and decomposition of affine matrices, special rotations, quaternion limits,
// interpolation and a simple inverse-kinematics chain. Results are written through references;
// nothing allocates and nothing reports failure.

/// m's 3x3 row i = s_i x r's row i; m's translation = t; column 3 untouched.
void KgeSetTRMS(KgeAMatrix& m, const KgeTVector& t, const KgeRMatrix& r, const KgeSVector& s);
/// s_i = length of m's row i; r's row i = m's row i / s_i; t = m's translation. A zero axis
/// gives non-finite values.
void KgeSetTRMS(KgeTVector& t, KgeRMatrix& r, KgeSVector& s, const KgeAMatrix& m);
/// As the previous, but the lengths are negated for a left-handed m, so r is right-handed.
void KgeSetRightHandTRMS(KgeTVector& t, KgeRMatrix& r, KgeSVector& s, const KgeAMatrix& m);
/// r's rows = m's rows divided by their lengths.
void KgeSetRM(KgeRMatrix& r, const KgeAMatrix& m);
/// m's rotation replaced by r's, m's axis lengths kept.
void KgeSetRM(KgeAMatrix& m, const KgeRMatrix& r);
/// Determinant of the 3x3 part < 0.
bool IsLeftHand(const KgeAMatrix& m);
/// Signed scaling of r x diag(s) x inverse(r).
void KgeRotateScaleAprox(KgeSVector& out, const KgeRMatrix& r, const KgeSVector& s);
/// u <= 0: a; u >= 1: b; otherwise u b + (1 - u) a.
void KgeLinearInterpolation(KgeTVector& out, const KgeTVector& a, const KgeTVector& b, double u);
/// Rotation blend through quaternions taking the shorter way; 3x3 part only.
void KgeLinearInterpolation(KgeRMatrix& out, const KgeRMatrix& a, const KgeRMatrix& b, double u);

/// (0, -v.z, v.y, v.x + 1): the unnormalised rotation from the X axis to the unit vector v.
void KgeSetQuaternion(KgeQuaternion& q, const KgeTVector& v);
/// (axis sin(angle/2), cos(angle/2)); angle in radians, axis used as given.
void QuaternionFromAngularDisplacement(KgeQuaternion& q, const KgeTVector& axis, double angle);
/// b = (q.x, q.y, q.z) . axis; out = (b axis, sqrt(1 - b^2)).
void ProjectQuaternionOnAxis(KgeQuaternion& out, const KgeTVector& axis, const KgeQuaternion& q);
/// (a x b, |a||b| + a.b): the unnormalised shortest rotation from the direction of a to that of b.
void GetQuaternionFromPositionToPosition(KgeQuaternion& q, const KgeTVector& a, const KgeTVector& b);
/// The same in single precision.
void GetQuaternionFromPositionToPosition(KgeQuaternion& q, const KgeVertex& a, const KgeVertex& b);
/// The same for p1 - o and p2 - o.
void GetQuaternionFromPositionToPosition(KgeQuaternion& q, const KgeTVector& o, const KgeTVector& p1,
                                         const KgeTVector& p2);
/// (a x b, a.b + 1) in single precision, for unit vertices.
void KgeQuaternionFromUnitVertices(KgeQuaternion& q, const KgeVertex& a, const KgeVertex& b);
/// Limits the rotation angle of q to limit degrees about the same axis.
void ConstraintQuaternion(KgeQuaternion& q, double limit);
float KgeVertexDot(const KgeVertex& a, const KgeVertex& b);
float KgeVertexLength(const KgeVertex& v);

/// Row 0 normalised; row 2 = normalised (row 0 x row 1); row 1 = row 2 x row 0.
void Orthogonalize(KgeRMatrix& r);
/// Frame with row 0 along axis and row 1 = normalised (up x row 0); answers |axis|. A zero axis,
/// or an up parallel to it, gives the full identity.
double ComputeAxisRM(KgeRMatrix& r, const KgeTVector& axis, const KgeTVector& up);
/// Frame of a triangle: translation at the centroid, row 0 the normal, row 1 toward the midpoint
/// of p1 and p2. area2 = twice the area, sine = sine of the angle at p0. Degenerate triangles
/// give the identity rotation and sine 0. Column 3 untouched.
void ThreePointsTransform(KgeAMatrix& m, double& area2, double& sine, const KgeTVector& p0, const KgeTVector& p1,
                          const KgeTVector& p2);
/// Radians between sides b and c of a triangle whose opposite side is a (clamped to b + c).
double TriangleBaseAngle(double a, double b, double c);
/// The rotation (3x3 part) that turns from -> to in its vertical plane (Y up) so that a segment
/// of the same length from `from` ends at height h.
void GetRToH(KgeRMatrix& r, const KgeTVector& from, const KgeTVector& to, double h);
/// Cyclic-coordinate-descent chain: points[0] is the root, points[count - 1] the effector; the
/// points move in place. A segment longer than reach turns past the exact alignment, a shorter
/// one less. Nothing moves when reach is 0 or not finite, count < 2 or iterations <= 0.
void IKSolve(KgeTVector* points, int count, double reach, const KgeTVector& target, int iterations);

} // namespace zelsdk_2012_0

#endif
