/*
 * A rotation constraint built on the shared channel class, adding only its type, its offset's
 * property name and a second name for the inherited offset member.
 */
#ifndef ZEL_SCENE_KZELCONSTRAINTROTATION_H
#define ZEL_SCENE_KZELCONSTRAINTROTATION_H

#include "manager/kzelobjectclass.h"
#include "scene/kzelconstraintchannel.h"

namespace zelsdk_2012_0 {

/// Ties the rotation of an object to that of weighted sources.
class KZelConstraintRotation : public KZelObjectClass<KZelConstraintRotation, KZelConstraintChannel>
{
public:
    EConstraintType GetConstraintType() const override { return eConstraintRotation; }

    /// The offset, "Rotation".
    KZelTypedProperty<zelVectorTemplate3<double>>& Rotation = mOffset;

protected:
    friend class KZelObjectClass<KZelConstraintRotation, KZelConstraintChannel>;
    KZelConstraintRotation(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelConstraintRotation, KZelConstraintChannel>(manager, name)
    {
    }

    // Asked for when the channel class's ConstructProperties binds mOffset, so this string is the
    // name of the property behind Rotation.
    const char* GetOffsetPropertyName() const override { return "Rotation"; }
};

} // namespace zelsdk_2012_0

#endif
