#ifndef ZEL_GEOMETRY_KZELBLENDSHAPE_H
#define ZEL_GEOMETRY_KZELBLENDSHAPE_H

#include "geometry/kzeldeformer.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

class KZelBlendShapeChannel;
class KZelGeometry;

/// A blend-shape deformer: its channels are its source objects, in order.
class KZelBlendShape : public KZelObjectClass<KZelBlendShape, KZelDeformer>
{
public:
    EDeformerType GetDeformerType() const override { return eBlendShape; }
    /// "Deformer".
    KStringList GetTypeFlags() const override { return DeformerTypeFlags(); }

    /// The connection's result.
    bool AddBlendShapeChannel(KZelBlendShapeChannel* channel);
    /// The channel when it was disconnected (not destroyed); else null.
    KZelBlendShapeChannel* RemoveBlendShapeChannel(KZelBlendShapeChannel* channel);
    int GetBlendShapeChannelCount() const;
    /// Null outside [0, count).
    KZelBlendShapeChannel* GetBlendShapeChannel(int index);
    const KZelBlendShapeChannel* GetBlendShapeChannel(int index) const;

    /// The first geometry the blend shape deforms; null when none.
    KZelGeometry* GetGeometry();
    /// Moves the blend shape from its geometry to this one (null only detaches it).
    bool SetGeometry(KZelGeometry* geometry);

    /// Disconnects every channel; none is destroyed.
    void Reset();
    /// Reset, then a copy of each of the source's channels.
    KZelObject& Copy(const KZelObject& other) override;

protected:
    friend class KZelObjectClass<KZelBlendShape, KZelDeformer>;
    KZelBlendShape(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelBlendShape, KZelDeformer>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
