#ifndef ZEL_MATH_KGEOMETRYHELPERS_H
#define ZEL_MATH_KGEOMETRYHELPERS_H

#include "math/kgematrix.h"
#include "math/kgevector.h"
#include "math/kgvector.h"

namespace zelsdk_2012_0 {

// Stateless helpers on the row-vector storage of math/kgekernels.h. Vectors are read on x, y, z;
// angles are degrees.

/// Fits a box of size (w, h) into a container of size (containerW, containerH) at (x, y). With
/// resize: the container's size, or with keepRatio the box scaled to fit inside (to cover the
/// container with cover). With center the box is centred in the container, else placed at
/// (x, y). A scale that is not finite (a box of size 0 by 0) leaves the size as it is. `unused`
/// has no effect; null outputs are skipped.
void KFitBoxInBox(double w, double h, double x, double y, double containerW, double containerH, bool center,
                  bool resize, bool keepRatio, bool cover, bool unused, double* outX, double* outY, double* outW,
                  double* outH);

/// position = m's translation, lookAt = position + m's row 0, roll = the X angle of m's 3x3
/// part read as X-Y-Z Euler angles (axes not normalised).
void KTransformation2LookAtRoll(KgeTVector& lookAt, double* roll, KgeTVector& position, const KgeAMatrix& m);
/// m = the frame whose X axis points from position to lookAt, its Y axis the up vector made
/// orthogonal to X, turned by roll about X; translation position, column 3 (0, 0, 0, 1).
void KLookAtRoll2Transformation(KgeAMatrix& m, const KgeTVector& position, const KgeTVector& lookAt, double roll,
                                const KgeTVector& up);

/// The hit of the ray origin + t direction (t of any sign) with the sphere, the nearer or the
/// farther of the two. False, with hit unchanged, when the line misses the sphere, when the
/// direction is zero or when the radius is not above 0.
bool IntersectRayWithSphere(KgVector& hit, const KgVector& center, double radius, const KgVector& origin,
                            const KgVector& direction, bool nearest);
/// As IntersectRayWithSphere for a line that meets the sphere (nearest hit). A line that misses
/// is folded back onto it: as the miss distance grows the ray is re-aimed from the silhouette
/// through the centre to the opposite silhouette and back, alternating far and near hits.
bool IntersectRayWithWrapSphere(KgVector& hit, const KgVector& center, double radius, const KgVector& origin,
                                const KgVector& direction);

/// The rotation by angle about axis (any length); the identity for a zero axis.
KgeRMatrix KgeMatrixRotation(double angle, const KgVector& axis);
/// The rotation about the common normal that turns the direction center -> p1 into
/// center -> p2; the identity for parallel or opposite directions.
KgeRMatrix GetRotMatrixWith2Points(const KgVector& center, const KgVector& p1, const KgVector& p2);

} // namespace zelsdk_2012_0

#endif
