#ifndef ZEL_SCENE_KZELSWATCHSCENE_H
#define ZEL_SCENE_KZELSWATCHSCENE_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// The scene in which material swatches are rendered, and which assets it renders.
class KZelSwatchScene : public KZelObjectClass<KZelSwatchScene, KZelObject>
{
public:
    enum ESwatchSceneComptability : int
    {
        eSwatchIncompatible = 0,
        eSwatchCompatible = 1,
        eSwatchTypeOnly = 2
    };

    /// Through references to the object referred to: compatible when its "InternalType" is
    /// the swatch's "asset_type" and "asset_render" is empty or lists its name as one of its
    /// ":"-separated names; of the type only when the type matches but the name is not
    /// listed; incompatible otherwise (no "InternalType", another type, no "asset_type").
    ESwatchSceneComptability CanRenderAsset(const KZelObject* asset) const;

    KZelTypedProperty<KString> Scene;
    KZelTypedProperty<KString> Settings;
    KZelTypedProperty<KString> Description;
    KZelTypedProperty<KString> AssetType;
    KZelTypedProperty<KString> AssetRender;

protected:
    friend class KZelObjectClass<KZelSwatchScene, KZelObject>;
    KZelSwatchScene(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSwatchScene, KZelObject>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
