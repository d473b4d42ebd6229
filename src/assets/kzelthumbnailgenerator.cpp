/*
 * Decides which objects get thumbnail previews and makes the generators and images for them.
 * KZelPreviewManager::GetPreviewGenerator asks CanGeneratePreviewFor before it has a registered
 * factory create anything; the generator made here then answers GeneratePreview with a raw image.
 * Generator and image are created in the manager of the object they serve.
 */
#include "assets/kzelthumbnailgenerator.h"

#include "assets/kzelcreatechecked.h"
#include "assets/kzelimagewidgetpreviewgenerator.h"
#include "assets/kzelobjectthumbnailgenerator.h"
#include "assets/kzelrawimage.h"
#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

// Built during static initialisation, so initialisers of globals in other source files cannot
// count on it being ready.
const KZelPreviewDescriptor KZelThumbnailGeneratorFactory::smThumbnailPreview("ThumbnailPreview", "KZelImage");

KZelThumbnailGenerator* KZelThumbnailGenerator::Create(KZelSdkManager* manager, const char* name)
{
    return KZelCreateChecked<KZelThumbnailGenerator>(manager, name);
}

KZelThumbnailGeneratorFactory::~KZelThumbnailGeneratorFactory() = default;

bool KZelThumbnailGeneratorFactory::CanGeneratePreviewFor(const KZelObject* object, KZelPreviewDescriptor descriptor)
{
    return descriptor == smThumbnailPreview && object && object->FindProperty("thumbnail", true).IsValid();
}

KZelPreviewGenerator* KZelThumbnailGeneratorFactory::CreateSpecificPreviewGenerator(const KZelObject* object,
                                                                                    KZelPreviewDescriptor)
{
    return object ? KZelObjectThumbnailGenerator::Create(object->GetZelSdkManager(), "") : nullptr;
}

// No settings are compared, only the class, so FindPreview can give one generator the preview that
// another of this class made for the same unchanged target.
bool KZelObjectThumbnailGenerator::Compare(KZelObject* other, eZelCompare)
{
    return other && other->Is(ClassId);
}

// Null without a target or when the image cannot be created. Only format and size are set here;
// KZelRawImage fits its buffer to them when it is locked.
KZelObject* KZelObjectThumbnailGenerator::GeneratePreview(AbortCallback*)
{
    const KZelObject* target = GetTarget();
    KZelRawImage* image = target ? KZelRawImage::Create(target->GetZelSdkManager(), "ThumbnailPreview") : nullptr;
    if (image)
        image->Init(KZelImagePixelFormat(KZelImagePixelFormat::eComponent8bit, KZelImagePixelFormat::ePixelRGBA),
                    kThumbnailSide, kThumbnailSide);
    return image;
}

KZelImageWidgetPreviewGenerator* KZelImageWidgetPreviewGenerator::Create(KZelSdkManager* manager, const char* name)
{
    return KZelCreateChecked<KZelImageWidgetPreviewGenerator>(manager, name);
}

bool KZelImageWidgetPreviewGenerator::ConstructProperties(bool forceSet)
{
    TargetProperty.InitWithDefault(this, "TargetProperty", DTString, KString(), forceSet);
    KZelThumbnailGenerator::ConstructProperties(forceSet);
    return true;
}

} // namespace zelsdk_2012_0
