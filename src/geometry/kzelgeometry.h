#ifndef ZEL_GEOMETRY_KZELGEOMETRY_H
#define ZEL_GEOMETRY_KZELGEOMETRY_H

#include "core/kerror.h"
#include "geometry/kzeldeformer.h"
#include "geometry/kzelgeometrybase.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelxmatrix.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelGeometryWeightedMap;

/// The base of the geometries that deformers bend: over the control points and layers it
/// keeps the deformers (source objects, in order), an optional pivot that can be baked into
/// the points and normals, and the links to the weighted maps between geometries.
class KZelGeometry : public KZelObjectClass<KZelGeometry, KZelGeometryBase>
{
public:
    /// An int, so that -1 (no error recorded) is one of its values.
    enum EError : int
    {
        eIndexOutOfRange = 0,
        eNullParameter = 1,
        eShapeAlreadyAdded = 2,
        eShapeInvalidName = 3,
        eShapeNameClash = 4,
        eShapeNoCurveFound = 5,
        eUnknownError = 6,
        eErrorCount
    };

    /// How a parametric surface is shown; surfaces store and copy the value only (4 when
    /// they are made).
    enum ESurfaceMode : int32_t
    {
    };

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    // Deformers. Out-of-range indices record eIndexOutOfRange and answer null.
    /// Its index; -1 for null or when the connection is refused.
    int AddDeformer(KZelDeformer* deformer);
    /// Disconnects the deformer (it is not destroyed) and answers it.
    KZelDeformer* RemoveDeformer(int index);
    int GetDeformerCount() const;
    /// Of one type; eUnidentified counts them all.
    int GetDeformerCount(KZelDeformer::EDeformerType type) const;
    KZelDeformer* GetDeformer(int index) const;
    /// The index-th deformer of the type; eUnidentified is any type.
    KZelDeformer* GetDeformer(int index, KZelDeformer::EDeformerType type) const;
    /// Disconnects every blend shape; none is destroyed.
    void ClearShape();

    // Weighted maps.
    /// The map that maps another geometry onto this one; null when none.
    KZelGeometryWeightedMap* GetSourceGeometryWeightedMap();
    /// The maps that map this geometry onto others.
    int GetDestinationGeometryWeightedMapCount() const;
    KZelGeometryWeightedMap* GetDestinationGeometryWeightedMap(int index);

    // Pivot.
    void SetPivot(KZelXMatrix& pivot);
    /// The identity when the geometry has no pivot.
    KZelXMatrix& GetPivot(KZelXMatrix& pivot) const;
    /// Transforms the control points, those of the blend-shape targets with as many points,
    /// and turns the normals of layer 0 by the pivot's rotation alone. The pivot stays. A
    /// pivot whose rotation cannot be had (an axis of length 0) leaves the normals alone.
    void ApplyPivot();

    /// The points and layers, then copies of the deformers, the blend-shape targets and the
    /// pivot.
    KZelObject& Copy(const KZelObject& other) override;

protected:
    friend class KZelObjectClass<KZelGeometry, KZelGeometryBase>;
    KZelGeometry(KZelSdkManager& manager, const char* name);
    ~KZelGeometry() override;

    /// Releases the pivot, then destructs as a layer container.
    void Destruct(bool recursive, bool dependents) override;

    /// Destroys this geometry's deformers and connects clones of the source's.
    void CopyDeformers(const KZelGeometry* source);
    /// Destroys the targets of this geometry's blend shapes, disconnects the blend shapes and
    /// rebuilds the source's blend shapes, channels and targets (not their percentages).
    void CopyShapes(const KZelGeometry* source);
    /// The source's pivot; a geometry without one takes it only when it is not the identity.
    void CopyPivot(const KZelGeometry* source);

private:
    /// Records eIndexOutOfRange; null.
    KZelDeformer* OutOfRange() const;
    void ReleasePivot();

    KZelXMatrix* mPivot;
    mutable KError mError;
};

} // namespace zelsdk_2012_0

#endif
