#ifndef ZEL_GEOMETRY_CONVERSION_KZELNURBSCURVEEVALUATOR_H
#define ZEL_GEOMETRY_CONVERSION_KZELNURBSCURVEEVALUATOR_H

#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

/// Points of a rational B-spline curve, one parameter at a time. It holds nothing: one
/// instance serves any number of curves and threads.
///
/// With degree p and last span index n, the knots U must hold the values the search and the
/// basis read: U[p] to U[n + 1] and U[i + 1 - p] to U[i + p] for a span i from p to n.
/// type is the curve's form: 0 open, 1 closed, 2 periodic.
class KZELNURBSCurveEvaluator
{
public:
    /// The span i, from p to n, with U[i] <= u < U[i + 1]; n at u = U[n + 1], p below the
    /// knots, n above them.
    int FindSpan(int n, int p, double u, const double* U) const;
    /// The p + 1 basis values of span i at u into N; N[k] belongs to basis function i - p + k.
    /// A zero denominator gives a zero quotient; an open or closed curve's last span ends on
    /// its last basis function.
    void GetBasisFunction(int n, int type, int p, int i, double u, const double* U, double* N) const;
    /// The point at u of count control points (x, y, z, w, combined as homogeneous
    /// coordinates), in x, y, z with 1 in w; w is -1 when the point cannot be had (a weight
    /// sum of 0, a negative degree). Indices past the points wrap for a periodic curve, go to
    /// the first point for a closed one and to the last for an open one.
    void EvaluateCurvePoint(int n, int count, int type, int p, double u, const double* U, KZelVector4* P,
                            KZelVector4& out) const;
};

} // namespace zelsdk_2012_0

#endif
