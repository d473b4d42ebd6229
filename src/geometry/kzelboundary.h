#ifndef ZEL_GEOMETRY_KZELBOUNDARY_H
#define ZEL_GEOMETRY_KZELBOUNDARY_H

#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelvector4.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

class KZelNurbsCurve;

/// A closed loop of NURBS curves (its sources, in connection order) drawn in a surface's
/// parameter space: the tests work on the x and y of the curves' control points as (u, v).
/// A trimmed surface marks the first boundary of each of its regions as outer.
class KZelBoundary : public KZelObjectClass<KZelBoundary, KZelGeometry>
{
public:
    /// "OuterBoundary".
    static const char* const sOuterFlag;

    EAttributeType GetAttributeType() const override { return eAttributeBoundary; }
    /// Copies of the other boundary's curves in place of this one's.
    KZelObject& Copy(const KZelObject& other) override;

    void AddCurve(KZelNurbsCurve* curve);
    int GetCurveCount() const;
    /// Null out of range.
    KZelNurbsCurve* GetCurve(int index);
    const KZelNurbsCurve* GetCurve(int index) const;
    /// Destroys every curve, the last first.
    void ClearCurves();
    /// Connects a copy of each of the other boundary's curves.
    void CopyCurves(const KZelBoundary& other);

    /// Two-dimensional curves: one closed or periodic, or several open ones; with mustClosed,
    /// consecutive curves of full multiplicity meet end to start.
    bool IsValid(bool mustClosed = true) const;
    /// The control polygon turns counter-clockwise at its rightmost point.
    bool IsCounterClockwise() const;
    /// An even-odd test of (x, y) against the curves' control polygons, counting a ray that
    /// passes through a shared vertex once.
    bool IsPointInControlHull(const KZelVector4& point) const;
    /// A point 0.01 inside the loop from its start, along the bisector of the directions that
    /// leave the start and the end; the zero vector without a first and a last curve of two
    /// points or more.
    KZelVector4 ComputePointInBoundary() const;

    KZelTypedProperty<bool> OuterFlag;

protected:
    friend class KZelObjectClass<KZelBoundary, KZelGeometry>;
    KZelBoundary(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelBoundary, KZelGeometry>(manager, name)
    {
    }

    using KZelObjectClass<KZelBoundary, KZelGeometry>::Construct;
    void Construct(const KZelObject* from) override { Construct(dynamic_cast<const KZelBoundary*>(from)); }
    /// The object's construction; then "OuterBoundary", false whatever it was.
    virtual void Construct(const KZelBoundary* from);

    /// The segments p1-p2 and p3-p4 meet, in x and y, ends included; parallel ones never do.
    bool LineSegmentIntersect(const KZelVector4& p1, const KZelVector4& p2, const KZelVector4& p3,
                              const KZelVector4& p4) const;
    /// Not an outer boundary.
    void Reset();
};

} // namespace zelsdk_2012_0

#endif
