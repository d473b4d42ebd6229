#include "assets/kzelimage.h"

#include "assets/kzelimageprocess.h"
#include "assets/kzelrawimage.h"
#include "assets/kzeltiledimage.h"

namespace zelsdk_2012_0 {

namespace {

template <typename T>
bool Register(KZelSdkManager& manager, const char* name, const kZelClassId& parent, kZelPlugConstructor creator,
              const char* fileType)
{
    T::ClassId = manager.Internal_RegisterZelClass(name, parent, creator, fileType, nullptr);
    return T::ClassId.IsValid();
}

} // namespace

bool Module_ImageInit(KZelSdkManager* manager)
{
    if (!manager)
        return false;
    bool registered =
        Register<KZelImage>(*manager, "KZelImage", KZelObject::ClassId, &KZelImage::SdkManagerCreate, "KZelImage");
    // "Rawe" is the stored name of the type; files written before depend on it.
    registered &= Register<KZelRawImage>(*manager, "KZelRawImage", KZelImage::ClassId, &KZelRawImage::SdkManagerCreate,
                                         "KZelRaweImage");
    registered &= Register<KZelTiledImage>(*manager, "KZelTiledImage", KZelImage::ClassId,
                                           &KZelTiledImage::SdkManagerCreate, "KZelTiledImage");
    registered &= Register<KZelImageProcess>(*manager, "KZelImageProcess", KZelObject::ClassId,
                                             KZelImageProcess::SdkManagerCreate, "KZelImageProcess");
    return registered;
}

bool Module_ImageRelease(KZelSdkManager*)
{
    KZelImage::ClassId = kZelClassId();
    KZelRawImage::ClassId = kZelClassId();
    KZelTiledImage::ClassId = kZelClassId();
    KZelImageProcess::ClassId = kZelClassId();
    return true;
}

} // namespace zelsdk_2012_0
