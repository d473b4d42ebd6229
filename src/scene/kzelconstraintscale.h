/*
 * A scale constraint that leaves sources, axis switches and offset storage to the channel class
 * and supplies just the type and the offset's name.
 */
#ifndef ZEL_SCENE_KZELCONSTRAINTSCALE_H
#define ZEL_SCENE_KZELCONSTRAINTSCALE_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraintchannel.h"

namespace zelsdk_2012_0 {

/// Ties the scaling of an object to that of weighted sources.
class KZelConstraintScale : public KZelObjectClass<KZelConstraintScale, KZelConstraintChannel>
{
public:
    EConstraintType GetConstraintType() const override { return eConstraintScale; }

    /// The offset, "Scaling".
    KZelTypedProperty<zelVectorTemplate3<double>>& Scaling = mOffset;

protected:
    friend class KZelObjectClass<KZelConstraintScale, KZelConstraintChannel>;
    // The base is constructed first, so mOffset exists when Scaling is bound to it; a write
    // through either one reaches the same property.
    KZelConstraintScale(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintScale, KZelConstraintChannel>(manager, name)
    {
    }

    const char* GetOffsetPropertyName() const override { return "Scaling"; }
};

} // namespace zelsdk_2012_0

#endif
