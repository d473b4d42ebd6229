#ifndef ZEL_ASSETS_KZELTHUMBNAILGENERATOR_H
#define ZEL_ASSETS_KZELTHUMBNAILGENERATOR_H

#include "assets/kzelpreviewgenerator.h"

namespace zelsdk_2012_0 {

/// The base of the generators of thumbnails.
class KZelThumbnailGenerator : public KZelPreviewGenerator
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
    static KZelThumbnailGenerator* Create(KZelSdkManager* manager, const char* name);

    kZelClassId GetClassId() const override { return ClassId; }

protected:
    KZelThumbnailGenerator(KZelSdkManager& manager, const char* name) : KZelPreviewGenerator(manager, name) {}
};

/// Makes object thumbnail generators for the objects that have a "thumbnail" property. The
/// SDK registers it nowhere: a program registers one with the preview manager for the
/// classes it wants thumbnails of.
class KZelThumbnailGeneratorFactory : public KZelPreviewGeneratorFactory
{
public:
    /// "ThumbnailPreview" made as a "KZelImage".
    static const KZelPreviewDescriptor smThumbnailPreview;

    ~KZelThumbnailGeneratorFactory() override;

    /// The descriptor is smThumbnailPreview and the object has a property named exactly
    /// "thumbnail".
    bool CanGeneratePreviewFor(const KZelObject* object, KZelPreviewDescriptor descriptor) override;

protected:
    /// A new unnamed KZelObjectThumbnailGenerator in the object's manager.
    KZelPreviewGenerator* CreateSpecificPreviewGenerator(const KZelObject* object,
                                                         KZelPreviewDescriptor descriptor) override;
};

} // namespace zelsdk_2012_0

#endif
