/*
 * Links a blend-shape target to its channel and keeps its list of control-point indices. The
 * channel is not stored in a member: it is looked up among the destination objects on each call,
 * and the base geometry is reached from it through the blend shape. Copying empties and detaches
 * the shape before taking over the source's data.
 */
#include "geometry/kzelshape.h"

#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzeldeformerutils.h"
#include "geometry/kzelgeometry.h"

namespace zelsdk_2012_0 {

KStringList KZelShape::GetTypeFlags() const { return ZelTypeFlagsOf("Shape"); }

KZelBlendShapeChannel* KZelShape::GetBlendShapeChannel() const
{
    return KZelCheckedCast<KZelBlendShapeChannel>(GetDstObject(KZelBlendShapeChannel::ClassId, 0));
}

bool KZelShape::SetBlendShapeChannel(KZelBlendShapeChannel* channel)
{
    return ZelReplaceFirstDstObject(*this, KZelBlendShapeChannel::ClassId, channel);
}

KZelGeometry* KZelShape::GetBaseGeometry()
{
    // Steps from shape to channel to blend shape to geometry, testing each link before the next
    // call uses it.
    KZelBlendShapeChannel* channel = GetBlendShapeChannel();
    KZelBlendShape* blendShape = channel ? channel->GetBlendShapeDeformer() : nullptr;
    return blendShape ? blendShape->GetGeometry() : nullptr;
}

int* KZelShape::GetControlPointIndices() const { return ZelArrayOrNull(mControlPointIndices); }

void KZelShape::SetControlPointIndicesCount(int count)
{
    if (count >= 0)
        mControlPointIndices.SetCount(count);
}

void KZelShape::AddControlPointIndex(int index)
{
    if (index >= 0)
        mControlPointIndices.Add(index);
}

void KZelShape::Reset()
{
    mControlPointIndices.Clear();
    SetBlendShapeChannel(nullptr);
}

KZelObject& KZelShape::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    Reset();
    KZelObjectClass<KZelShape, KZelGeometryBase>::Copy(other);
    // The cast makes no check of its own and relies on the Copyable test above.
    mControlPointIndices = static_cast<const KZelShape&>(other).mControlPointIndices;
    return *this;
}

} // namespace zelsdk_2012_0
