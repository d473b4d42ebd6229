#ifndef ZEL_GEOMETRY_KZELNURBSCURVE_H
#define ZEL_GEOMETRY_KZELNURBSCURVE_H

#include "core/karraytemplate.h"
#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

class KZelLine;

/// A non-uniform rational B-spline curve: homogeneous control points (x, y, z, weight), an
/// order, a form and a knot vector whose length follows from them. It also serves as a trim
/// boundary's curve, drawn in a surface's parameter space.
class KZelNurbsCurve : public KZelObjectClass<KZelNurbsCurve, KZelGeometry>
{
public:
    enum EType
    {
        eOpen = 0,
        eClosed = 1,
        ePeriodic = 2
    };
    /// Stored and copied; a trim boundary takes only two-dimensional curves.
    enum EDimension
    {
        e2D = 2,
        e3D = 3
    };

    EAttributeType GetAttributeType() const override { return eAttributeNurbsCurve; }
    /// The order, step, dimension, form, points and knots of another curve.
    KZelObject& Copy(const KZelObject& other) override;

    /// Degree + 1; -1 until set. Set it before InitControlPoints.
    void SetOrder(int order) { mOrder = order; }
    int GetOrder() const { return mOrder; }
    /// The display step; TessellateCurve takes its own.
    void SetStep(int step) { mStep = step; }
    int GetStep() const { return mStep; }
    void SetDimension(EDimension dimension) { mDimension = dimension; }
    EDimension GetDimension() const { return mDimension; }
    EType GetType() const { return mType; }

    /// count zero points of the form and GetKnotCount() zero knots, for the caller to fill;
    /// refused, changing nothing, while the order is below 1.
    void InitControlPoints(int count, EType form);
    using KZelGeometry::InitControlPoints;
    /// Null before InitControlPoints.
    double* GetKnotVector() const { return mKnots.GetArray(); }
    /// With n points and order k: n + k (open), n + k + 1 (closed), n + 2k - 1 (periodic).
    int GetKnotCount() const;
    /// n - k + 1 (open), n - k + 2 (closed), n (periodic); -1 without points.
    int GetSpanCount() const;
    /// Some weight differs from 1 by more than 1e-6.
    bool IsRational() const;
    /// The first order knots are equal, and so are the last order knots.
    bool FullMultiplicity() const;
    /// Every inner group of order - 1 knots is one value: the curve is a chain of Bezier spans.
    bool IsBezier() const;
    bool IsPolyline() const { return mOrder == 2; }

    /// Appends step samples per knot span and one at the end of the range: how many. None
    /// for a step below 1, or without an order, points or the knots they call for.
    int TessellateCurve(KArrayTemplate<KZelVector4>& points, int step);
    /// A new line through the samples, named as the curve and connected to nothing; null
    /// when there is none.
    KZelLine* TessellateCurve(int step);

protected:
    friend class KZelObjectClass<KZelNurbsCurve, KZelGeometry>;
    KZelNurbsCurve(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelNurbsCurve, KZelGeometry>(manager, name)
    {
    }

    /// Reset, then the geometry.
    void Destruct(bool recursive, bool dependents) override;
    /// No knot, order -1, step 16.
    void Reset();

private:
    /// The knots when the vector holds GetKnotCount() of them; else null.
    const double* Knots() const;

    KArrayTemplate<double> mKnots;
    EType mType = eOpen;
    int mOrder = -1;
    EDimension mDimension = e3D;
    int mStep = 16;
};

} // namespace zelsdk_2012_0

#endif
