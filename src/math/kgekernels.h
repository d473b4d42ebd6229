#ifndef ZEL_MATH_KGEKERNELS_H
#define ZEL_MATH_KGEKERNELS_H

namespace zelsdk_2012_0 {

// Kernels on caller storage. A matrix is 16 doubles row after row (element [r][c] at 4r + c);
// points are row vectors, rows 0..2 are the images of the X, Y and Z axes and row 3 is the
// translation. A vector is x, y, z (a fourth double, where a class has one, is never touched);
// a quaternion is x, y, z, w. Each kernel of a matrix kind writes only the elements that kind
// owns. The Kge value classes convert to double pointers, so every kernel takes them directly.
//
// Products take (result, a, b) and compute result = b x a: b's transform is applied first.
// Unless a kernel says otherwise, the result may be the same storage as any one operand.

/// The 4x4 identity.
extern const double KmIdentity[4][4];

// Matrix products, inverses and factorisation.

/// All 16 elements of b x a.
double* KgeMatrixMult(double* r, const double* a, const double* b);
/// 3x3 part b x a, translation b.t x a(3x3) + a.t; column 3 of r is not written.
double* KgeAMatrixMult(double* r, const double* a, const double* b);
/// 3x3 part only: b x a.
double* KgeRMatrixMult(double* r, const double* a, const double* b);
/// 3x3 part only: b x transpose(a).
double* KgeRMatrixMultTranspose(double* r, const double* a, const double* b);
/// b x inverse(a) for an affine a whose axes are mutually orthogonal; 3x3 part and translation
/// written. A zero axis gives non-finite values.
double* KgeAMatrixMultInverse(double* r, const double* a, const double* b);
/// Inverse of an affine matrix whose axes are mutually orthogonal; 3x3 part and translation.
double* KgeAMatrixInverse(double* r, const double* a);
/// General inverse of the 3x3 part; the determinant is not checked.
double* KgeMatrix3Inverse(double* r, const double* a);
/// Transpose of the 3x3 part.
double* KgeRMatrixTranspose(double* r, const double* a);
/// Factorises the 20-double LU storage in place: 16 factors, then the 4 pivot columns stored as
/// doubles. Answers m, or null when the matrix is singular (an exactly zero pivot).
double* KgeLUDecompose(double* m);
/// General inverse of all 16 elements through the LU factorisation, with no threshold: a nearly
/// singular matrix gets its (large) inverse. Answers r, or null for a singular m, leaving r as it
/// was.
double* KgeMatrixInverse(double* r, const double* m);
/// Element-wise sum and difference of all 16 elements.
double* KgeMatrixAdd(double* r, const double* a, const double* b);
double* KgeMatrixSub(double* r, const double* a, const double* b);
/// The point (v.x, v.y, v.z, 1) through all of m, divided by its resulting w; writes x, y, z of r.
/// A resulting w of 0 gives non-finite values.
double* KgeMultNormalize(double* r, const double* m, const double* v);
/// 0 when equal. A tolerance of exactly 0 compares the 128 bytes; otherwise 1 when one of the 16
/// elements differs by more than tol.
int KgeMatrixCompare(const double* a, const double* b, double tol);
/// As KgeMatrixCompare over the affine elements: with tol 0 the first 120 bytes (all but m33),
/// otherwise the 3x3 part and the translation (column 3 takes no part).
int KgeAMatrixCompare(const double* a, const double* b, double tol);

// Matrix elements.

double* KgeMatrixIdentity(double* m);
/// All 16 elements to the identity (the affine spelling of KgeMatrixIdentity).
double* KgeAMatrixSetIdentity(double* m);
/// r's 3x3 part = b x a, column 3 = (0, 0, 0, 1), translation 0. r may be a or b.
double* KgeAMatrixFromRMatrixMult(double* r, const double* a, const double* b);
/// m03 = m13 = m23 = 0, m33 = 1.
double* KgeAMatrixClearProjection(double* m);
/// Translation row and m03, m13, m23 to 0, m33 = 1; the 3x3 part is kept.
double* KgeRMatrixClearTranslation(double* m);
/// Everything but m00, m11, m22 to 0, and m33 = 1.
double* KgeSMatrixClearOffDiagonal(double* m);
double* KgeMatrixCopy(double* r, const double* m);
/// 3x3 part, translation row and m33.
double* KgeAMatrixCopy(double* r, const double* m);
double* KgeTMatrixCopy(double* r, const double* m);
double* KgeRMatrixCopy(double* r, const double* m);
double* KgeSMatrixCopy(double* r, const double* m);
double* KgeAMatrixGetT(double* v, const double* m);
double* KgeAMatrixSetT(double* m, double x, double y, double z);
double* KgeAMatrixSetT(double* m, const double* v);
/// r's 3x3 part = m's, r's translation = t.
double* KgeAMatrixSetTR(double* r, const double* t, const double* m);
double* KgeSMatrixSetS(double* m, const double* s);
double* KgeSMatrixGetS(double* s, const double* m);
/// Row i of r's 3x3 part = s_i x row i of m's (scale, then rotate).
double* KgeRMatrixScaleRows(double* r, const double* m, const double* s);
/// Lengths of the three axis rows.
double* KgeAMatrixGetAxisLengths(double* s, const double* m);
/// True when the determinant of the 3x3 part is >= 0.
bool KgeAMatrixIsRightHand(const double* m);
/// Determinant of the 3x3 part, (row 0 x row 1) . row 2.
double KgeMatrix3Determinant(const double* m);

// Vectors (x, y, z).

double* KgeTVectorSet(double* r, double x, double y, double z);
double* KgeTVectorCopy(double* r, const double* v);
/// Flips the sign bits: 0 becomes -0.
double* KgeTVectorNegate(double* r, const double* v);
double* KgeTVectorAdd(double* r, const double* a, const double* b);
double* KgeTVectorSub(double* r, const double* a, const double* b);
double* KgeTVectorScale(double* r, const double* v, double s);
double* KgeTVectorCross(double* r, const double* a, const double* b);
/// r = v x m(3x3).
double* KgeTVectorMultRMatrix(double* r, const double* m, const double* v);
double KgeTVectorDot(const double* a, const double* b);
double KgeTVectorLength(const double* v);
double KgeTVectorSquareLength(const double* v);
double KgeTVectorDistance(const double* a, const double* b);
double KgeTVectorSquareDistance(const double* a, const double* b);
/// 0 when equal. A tolerance of exactly 0 compares the bytes (so -0 differs from 0); otherwise
/// 1 when some component differs by more than tol.
int KgeTVectorCompare(const double* a, const double* b, double tol);
/// Unit vector; a zero vector gives (0, 0, 0).
double* KgeTVectorNormalize(double* r, const double* v);
/// r = v / |v| over n doubles; a zero vector writes nothing, so one normalised in place stays zero.
double* KgeVectorNormalize(double* r, const double* v, int n);

/// r = a + b over n doubles.
double* KgeVectorAdd(double* r, const double* a, const double* b, int n);
/// r = s x a over n doubles.
double* KgeVectorScale(double* r, const double* a, double s, int n);
double KgeVectorDot(const double* a, const double* b, int n);
/// r = (1 - t) x a + t x b over n doubles.
double* KgeVectorLerp(double* r, const double* a, const double* b, double t, int n);
/// The cubic Bezier of four n-vectors at t, by de Casteljau's six interpolations.
double* KgeVectorBezier(double* r, const double* p0, const double* p1, const double* p2, const double* p3, double t,
                        int n);

// Quaternions (x, y, z, w).

double* KgeQuaternionSet(double* r, double x, double y, double z, double w);
double* KgeQuaternionCopy(double* r, const double* q);
double* KgeQuaternionConjugate(double* r, const double* q);
double* KgeQuaternionScale(double* r, const double* q, double s);
double* KgeQuaternionAdd(double* r, const double* a, const double* b);
double KgeQuaternionDot(const double* a, const double* b);
double KgeQuaternionLength(const double* q);
double KgeQuaternionSquareLength(const double* q);
/// q x (1 / |q|); a zero quaternion gives non-finite values.
double* KgeQuaternionNormalize(double* r, const double* q);
/// Hamilton product a (x) b; as rotations b acts first.
double* KgeQuaternionMult(double* r, const double* a, const double* b);
/// Spherical interpolation from p (t = 0) to q (t = 1) along the shorter arc: q is taken
/// negated when p . q < 0. Nearly equal quaternions are interpolated linearly.
double* KgeQuaternionSlerp(double* r, const double* p, const double* q, double t);
/// The cubic Bezier of four quaternions at t, by de Casteljau's six slerps.
double* KgeQuaternionBezier(double* r, const double* p0, const double* p1, const double* p2, const double* p3,
                            double t);
/// As KgeTVectorCompare, over four components.
int KgeQuaternionCompare(const double* a, const double* b, double tol);
/// 3x3 part of the rotation of q, scaled by 2/|q|^2 (the zero quaternion gives the identity).
double* KgeQuaternionToRMatrix(double* m, const double* q);
/// Quaternion of the 3x3 part as stored (a scaled matrix gives a scaled result).
double* KgeRMatrixToQuaternion(double* q, const double* m);
/// Row 0 of the rotation matrix of a unit q.
double* KgeQuaternionGetIAxis(double* v, const double* q);
/// Row 1 of the rotation matrix of a unit q.
double* KgeQuaternionGetJAxis(double* v, const double* q);

// Scalars.

/// sqrt(a^2 + b^2).
double KgeLength2(double a, double b);
/// x becomes 0 when it is NaN or infinite.
double& KgeZeroIfNotFinite(double& x);
double KgeCosDegrees(double a);
/// exp(b x ln a).
double KgePow(double a, double b);

} // namespace zelsdk_2012_0

#endif
