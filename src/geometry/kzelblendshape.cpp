/*
 * Expresses a blend shape entirely through object connections: channels are sources, and the
 * deformed geometry is the first destination of its class. No channel or geometry pointer is
 * stored here, so counts, order and lookups follow the connections as they stand.
 */
#include "geometry/kzelblendshape.h"

#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzeldeformerutils.h"
#include "geometry/kzelgeometry.h"

namespace zelsdk_2012_0 {

bool KZelBlendShape::AddBlendShapeChannel(KZelBlendShapeChannel* channel) { return ConnectSrcObject(channel); }

KZelBlendShapeChannel* KZelBlendShape::RemoveBlendShapeChannel(KZelBlendShapeChannel* channel)
{
    return DisconnectSrcObject(channel) ? channel : nullptr;
}

int KZelBlendShape::GetBlendShapeChannelCount() const { return GetSrcObjectCount(KZelBlendShapeChannel::ClassId); }

KZelBlendShapeChannel* KZelBlendShape::GetBlendShapeChannel(int index)
{
    // The class filter makes the index count channels only, whatever else is connected as a
    // source.
    return index >= 0 ? KZelCheckedCast<KZelBlendShapeChannel>(GetSrcObject(KZelBlendShapeChannel::ClassId, index))
                      : nullptr;
}

const KZelBlendShapeChannel* KZelBlendShape::GetBlendShapeChannel(int index) const
{
    return const_cast<KZelBlendShape*>(this)->GetBlendShapeChannel(index);
}

KZelGeometry* KZelBlendShape::GetGeometry()
{
    return KZelCheckedCast<KZelGeometry>(GetDstObject(KZelGeometry::ClassId, 0));
}

bool KZelBlendShape::SetGeometry(KZelGeometry* geometry)
{
    return ZelReplaceFirstDstObject(*this, KZelGeometry::ClassId, geometry);
}

void KZelBlendShape::Reset() { DisconnectAllSrcObject(KZelBlendShapeChannel::ClassId); }

KZelObject& KZelBlendShape::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    const KZelBlendShape& source = static_cast<const KZelBlendShape&>(other);
    // The old channels are disconnected before the new ones are added, so the copies do not end up
    // behind them. They remain alive, and other code may still use them.
    Reset();
    KZelObjectClass<KZelBlendShape, KZelDeformer>::Copy(other);
    for (int i = 0; i < source.GetBlendShapeChannelCount(); ++i) {
        const KZelBlendShapeChannel* channel = source.GetBlendShapeChannel(i);
        KZelBlendShapeChannel* copy = channel ? KZelBlendShapeChannel::Create(GetZelSdkManager(), "") : nullptr;
        // A channel that is missing or cannot be created is skipped, so the result may have fewer
        // channels than the source, with later ones moved down.
        if (!copy)
            continue;
        copy->Copy(*channel);
        AddBlendShapeChannel(copy);
    }
    return *this;
}

} // namespace zelsdk_2012_0
