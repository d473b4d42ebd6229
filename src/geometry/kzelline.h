#ifndef ZEL_GEOMETRY_KZELLINE_H
#define ZEL_GEOMETRY_KZELLINE_H

#include "core/karraytemplate.h"
#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// A set of polylines: the control points are positions, the index array lists points in
/// drawing order and the end-point array marks, in strictly increasing positions of the index
/// array, where each polyline ends.
class KZelLine : public KZelObjectClass<KZelLine, KZelGeometry>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeLine; }
    /// The geometry, then both arrays.
    KZelObject& Copy(const KZelObject& other) override;

    KArrayTemplate<int>* GetIndexArray() { return &mIndexArray; }
    KArrayTemplate<int>* GetEndPointArray() { return &mEndPointArray; }
    /// New entries are 0; a negative size changes nothing.
    void SetIndexArraySize(int count);
    int GetIndexArraySize() const { return mIndexArray.GetCount(); }
    /// -1 outside the index array.
    int GetPointIndexAt(int position) const;
    /// False for a position or a point out of range; with asEndPoint, AddEndPoint's answer.
    bool SetPointIndexAt(int controlPoint, int position, bool asEndPoint = false);
    /// False for a point out of range; with asEndPoint, false unless the new position ends a
    /// polyline.
    bool AddPointIndex(int controlPoint, bool asEndPoint = false);
    /// False for a position outside the index array or not after the last end point.
    bool AddEndPoint(int position);
    /// -1 out of range.
    int GetEndPointAt(int index) const;
    int GetEndPointCount() const { return mEndPointArray.GetCount(); }

    /// No point, index, end point or layer.
    void Reset();

    KZelTypedProperty<bool> Renderable;

protected:
    friend class KZelObjectClass<KZelLine, KZelGeometry>;
    KZelLine(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelLine, KZelGeometry>(manager, name) {}

    /// The geometry's properties, then "Renderable", false.
    bool ConstructProperties(bool forceSet) override;
    /// Reset, then the geometry.
    void Destruct(bool recursive, bool dependents) override;

private:
    KArrayTemplate<int> mIndexArray;
    KArrayTemplate<int> mEndPointArray;
};

} // namespace zelsdk_2012_0

#endif
