#ifndef ZEL_ASSETS_KZELIMAGEWIDGETPREVIEWGENERATOR_H
#define ZEL_ASSETS_KZELIMAGEWIDGETPREVIEWGENERATOR_H

#include "assets/kzelthumbnailgenerator.h"
#include "core/kstring.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// The base of the generators of image-widget previews; the concrete ones come from outside
/// the SDK.
class KZelImageWidgetPreviewGenerator : public KZelThumbnailGenerator
{
public:
    /// Invalid until the first manager registers the class; invalid again after the last
    /// manager is gone.
    inline static kZelClassId ClassId;
    /// The creator the class is registered with. Nothing in the SDK sets it, so the class
    /// is registered without one and creating it by its class id makes nothing, unless a
    /// program sets it before the first manager is created.
    inline static kZelPlugConstructor SdkManagerCreate = nullptr;

    /// Null unless a concrete class was put in the class's place.
    static KZelImageWidgetPreviewGenerator* Create(KZelSdkManager* manager, const char* name);

    kZelClassId GetClassId() const override { return ClassId; }

    /// The name of the target's property that the image widget shows; "" by default.
    KZelTypedProperty<KString> TargetProperty;

protected:
    KZelImageWidgetPreviewGenerator(KZelSdkManager& manager, const char* name)
        : KZelThumbnailGenerator(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
