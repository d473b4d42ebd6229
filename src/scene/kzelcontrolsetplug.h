#ifndef ZEL_SCENE_KZELCONTROLSETPLUG_H
#define ZEL_SCENE_KZELCONTROLSETPLUG_H

#include "core/kerror.h"
#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcharacter.h"

namespace zelsdk_2012_0 {

/// A character's control set as a scene object, so that it travels through files and
/// connections: one reference property per handle (named after the slot, user tag: slot id
/// + 1000) and per effector (named after the effector, user tag: effector id + 1000), whose
/// source objects are the nodes. KZelControlSet::ToPlug and FromPlug convert.
class KZelControlSetPlug : public KZelObjectClass<KZelControlSetPlug, KZelObject>
{
public:
    enum EError
    {
        eError = 0,
        eErrorCount
    };

    /// The slots that have no handle: "HipsTranslation", the props, the game-mode parents and
    /// the hand floor contacts.
    static constexpr int kFirstSlotWithoutHandle = 70;
    static constexpr int kLastSlotWithoutHandle = 89;
    static constexpr int kHandleCount = KZelCharacter::kLinkCount - (kLastSlotWithoutHandle - kFirstSlotWithoutHandle + 1);

    /// "ControlSetPlug".
    KStringList GetTypeFlags() const override;

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

    KZelTypedProperty<KZelControlSet::EType> ControlSetType;
    KZelTypedProperty<bool> UseAxis;
    KZelTypedProperty<zelObjectRef> Character;

protected:
    friend class KZelObjectClass<KZelControlSetPlug, KZelObject>;
    KZelControlSetPlug(KZelSdkManager& manager, const char* name);

    /// Finds or creates the properties; "UseAxis" is true again after every construction.
    bool ConstructProperties(bool forceSet) override;

private:
    friend class KZelControlSet;

    /// The handle properties in slot order, then the effector properties in effector order.
    KZelProperty mFKProperties[kHandleCount];
    int mFKCount = 0;
    KZelProperty mIKProperties[KZelControlSet::kEffectorCount];
    int mIKCount = 0;
    KError mError;
};

} // namespace zelsdk_2012_0

#endif
