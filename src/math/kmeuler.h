#ifndef ZEL_MATH_KMEULER_H
#define ZEL_MATH_KMEULER_H

namespace zelsdk_2012_0 {

// Euler angles in degrees and rotation orders. Matrices follow math/kgekernels.h and only
// their 3x3 part is read or written. A triple is either axis-indexed (x about X, y about Y,
// z about Z) or positional (first, second, third angle of an order); each function says which.
//
// Rotation order n indexes KmEulerAxis. Bit 0 of n selects the repeated-axis form (axes i, j, i);
// bit 1 is set for the odd permutations, whose angles are negated inside the conversions so that
// every angle turns right-handedly about its named axis. Order n with positional angles
// (a1, a2, a3) is R_i(a1) x R_j(a2) x R_t(a3), t = i for odd n and k for even n: the first axis
// is applied first. Order 12, the spheric order of a node, is taken as X-Y-Z here. Any other
// order is refused: the function answers null and leaves its result as it was.

/// Axes (i, j, k) of each rotation order, 0 = X, 1 = Y, 2 = Z.
extern const int KmEulerAxis[12][3];
extern const int KmEulerAxisCount;

/// X-Y-Z matrix of axis-indexed angles.
double* KgeEulerXYZToRMatrix(double* m, double x, double y, double z);
double* KgeEulerXYZToRMatrix(double* m, const double* v);
/// The 3x3 part of m := the identity turned by count one-angle turns in order, turn t being
/// the X-Y-Z matrix of the one angle degrees[t] about axis axes[t] (0, 1 or 2) applied as
/// KgeRMatrixMult(m, m, R) applies it, but without the products by the zeros of each R: for
/// finite angles every entry equals that of the matrix products, or both are zeros that may
/// differ in sign. A whole matrix product per turn costs three times as much.
double* KgeRMatrixFromAxisTurns(double* m, const int* axes, const double* degrees, int count);
/// X-Y-Z angles of a rotation matrix. Within 0.999999 of m02 = +-1 the middle angle is reported
/// as exactly -+90, z as 0 and the whole rotation about the combined axis goes to x.
double* KgeRMatrixToEulerXYZ(double* v, const double* m);
/// X-Y-Z angles of an affine matrix after its axes are divided by their signed lengths.
double* KgeAMatrixToEulerXYZ(double* v, const double* m);
/// Axis lengths, all three negated when the 3x3 determinant is negative.
double* KgeAMatrixGetScaling(double* s, const double* m);
double* KgeEulerXYZToQuaternion(double* q, double x, double y, double z);
double* KgeEulerXYZToQuaternion(double* q, const double* v);
double* KgeQuaternionToEulerXYZ(double* v, const double* q);

/// Matrix of positional angles in order n.
double* KmEulerToMatrix(double* m, double a1, double a2, double a3, int n);
double* KmEulerToMatrix(double* m, const double* v, int n);
/// Positional angles of order n. The middle angle lies in [-90, 90] for the three-axis orders
/// and in [0, 180] for the repeated-axis ones (before the negation of the odd permutations).
double* KmMatrixToEuler(double* v, const double* m, int n);
double* KmEulerToQuaternion(double* q, double a1, double a2, double a3, int n);
double* KmEulerToQuaternion(double* q, const double* v, int n);
double* KmQuaternionToEuler(double* v, const double* q, int n);

/// 3x3 part = X-Y-Z matrix of r with row i scaled by s_i, translation row = t; column 3 untouched.
double* KgeAMatrixFromTRS(double* m, const double* t, const double* r, const double* s);
/// The same with positional angles of order n.
double* KmAMatrixFromTRS(double* m, const double* t, const double* r, const double* s, int n);

/// Unnormalised quaternion of the spheric X-Y-Z angles (x, y, z): the twist about X by x is
/// applied first, then the swing that carries the X axis off by y and z.
double* KmSphericXYZToQuaternion(double* q, double x, double y, double z);
/// Spheric swing angles (out[0] = y, out[1] = z, degrees) of the unit swing quaternion
/// (0, sy, sz, sw): undoes the normalisation of the quaternion that the angles compose.
double* KmSwingToSphericYZ(double* out, double sy, double sz);

/// a in [0, 360).
double KgeAngleNormalize(double a);
/// a plus the whole number of turns that brings it nearest to b; half a turn does not move it.
double KgeAngleNearest(double a, double b);

/// Of the axis-indexed triple in and its flip (first + 180, 180 - middle, last + 180) over the
/// axes row (a row of KmEulerAxis for a three-axis order), each angle moved by whole turns
/// nearest to ref, writes the one nearer ref; true when the flip was written (ties flip). When
/// the middle angle is at +-90 the outer angles are then moved together toward ref along the
/// direction that keeps the rotation. out may share storage with in or ref. An axes row that
/// is not a permutation of 0, 1, 2 copies in to out and answers false.
bool KmEulerClosest(double* out, const double* in, const double* ref, const int* axes);
/// The same for rotation order n, whose repeated-axis forms have their own flip (first + 180,
/// -middle, last + 180) and their gimbal positions at a middle angle of 0 and 180. A refused
/// order copies in to out and answers false.
bool KmEulerClosestInOrder(double* out, const double* in, const double* ref, int n);

/// 0 when the axis-indexed triples count as equal within tol, the X-Y-Z flip included; 1
/// otherwise. Triples that differ by whole turns only are different.
int KgeRVectorCompare(const double* a, const double* b, double tol);

} // namespace zelsdk_2012_0

#endif
