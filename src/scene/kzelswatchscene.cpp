/*
 * Describes a swatch scene through string properties and decides from two of them whether an asset
 * can be rendered in it.
 */
#include "scene/kzelswatchscene.h"

#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

bool KZelSwatchScene::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelSwatchScene, KZelObject>::ConstructProperties(forceSet);
    const KString empty;
    Scene.InitWithDefault(this, "Scene", DTXRefUrl, empty, forceSet);
    Settings.InitWithDefault(this, "Settings", DTXRefUrl, empty, forceSet);
    Description.InitWithDefault(this, "description", DTString, empty, forceSet);
    AssetType.InitWithDefault(this, "asset_type", DTString, empty, forceSet);
    AssetRender.InitWithDefault(this, "asset_render", DTString, empty, forceSet);
    return true;
}

KZelSwatchScene::ESwatchSceneComptability KZelSwatchScene::CanRenderAsset(const KZelObject* asset) const
{
    while (asset && asset->IsAReferenceTo())
        asset = asset->GetReferenceTo();
    // A null asset ends up with an invalid property here and is therefore incompatible.
    const KZelProperty internalType = asset ? asset->FindProperty("InternalType") : KZelProperty();
    if (!internalType.IsValid())
        return eSwatchIncompatible;
    const KString assetType = AssetType.Get();
    if (assetType.IsEmpty() || KZelTypedProperty<KString>(internalType).Get() != assetType)
        return eSwatchIncompatible;
    const KString render = AssetRender.Get();
    if (render.IsEmpty())
        return eSwatchCompatible;
    const KString name(asset->GetName());
    // The substring search only rules out names that occur nowhere; the token comparison decides.
    // With "Wood:Metal", the name "Wo" is found at 0 but equals neither token, so the result is
    // eSwatchTypeOnly, while "Metal" matches the second token and is compatible.
    if (render.Find(name.Buffer()) >= 0) {
        for (int i = 0; i < render.GetTokenCount(":"); ++i) {
            if (render.GetToken(i, ":") == name)
                return eSwatchCompatible;
        }
    }
    return eSwatchTypeOnly;
}

} // namespace zelsdk_2012_0
