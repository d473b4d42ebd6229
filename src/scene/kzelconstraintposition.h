#ifndef ZEL_SCENE_KZELCONSTRAINTPOSITION_H
#define ZEL_SCENE_KZELCONSTRAINTPOSITION_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraintchannel.h"

namespace zelsdk_2012_0 {

/// Ties the translation of an object to that of weighted sources.
class KZelConstraintPosition : public KZelObjectClass<KZelConstraintPosition, KZelConstraintChannel>
{
public:
    EConstraintType GetConstraintType() const override { return eConstraintPosition; }
    /// Disconnects the source; its weight property stays. False only for a null source.
    bool RemoveConstraintSource(KZelObject* source);

    /// The offset, "Translation".
    KZelTypedProperty<zelVectorTemplate3<double>>& Translation = mOffset;

protected:
    friend class KZelObjectClass<KZelConstraintPosition, KZelConstraintChannel>;
    KZelConstraintPosition(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintPosition, KZelConstraintChannel>(manager, name)
    {
    }

    const char* GetOffsetPropertyName() const override { return "Translation"; }
};

} // namespace zelsdk_2012_0

#endif
