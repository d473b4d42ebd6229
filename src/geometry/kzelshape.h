#ifndef ZEL_GEOMETRY_KZELSHAPE_H
#define ZEL_GEOMETRY_KZELSHAPE_H

#include "core/karraytemplate.h"
#include "geometry/kzelgeometrybase.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

class KZelBlendShapeChannel;
class KZelGeometry;

/// A target of a blend-shape channel: control points and layers, and optionally the index of
/// the base geometry's control point that each of its own points stands for.
class KZelShape : public KZelObjectClass<KZelShape, KZelGeometryBase>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeShape; }
    /// "Shape".
    KStringList GetTypeFlags() const override;

    /// The first channel the shape is a target of; null when none.
    KZelBlendShapeChannel* GetBlendShapeChannel() const;
    bool SetBlendShapeChannel(KZelBlendShapeChannel* channel);
    /// The geometry of the blend shape of the shape's channel; null where the chain breaks.
    KZelGeometry* GetBaseGeometry();

    int GetControlPointIndicesCount() const { return mControlPointIndices.GetCount(); }
    /// Null while empty.
    int* GetControlPointIndices() const;
    /// Grows with zeros or truncates.
    void SetControlPointIndicesCount(int count);
    /// A negative index is ignored.
    void AddControlPointIndex(int index);

    /// No control-point index, and detached from its channel.
    void Reset();
    /// Reset, then the points, layers and indices of the source; the copy is no target.
    KZelObject& Copy(const KZelObject& other) override;

protected:
    friend class KZelObjectClass<KZelShape, KZelGeometryBase>;
    KZelShape(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelShape, KZelGeometryBase>(manager, name)
    {
    }

private:
    KArrayTemplate<int> mControlPointIndices;
};

} // namespace zelsdk_2012_0

#endif
