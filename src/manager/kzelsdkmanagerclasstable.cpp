#include "assets/kzellibrary.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelcollection.h"
#include "scene/kzelscene.h"
#include "shading/kzelimplementation.h"

namespace zelsdk_2012_0 {

namespace {

/// One row: the class entered under its name (and file pair when it has a file type), its
/// id kept in the class's static ClassId, its object-name prefix set.
template <typename T>
void RegisterRow(KZelSdkManager& manager, const char* name, const kZelClassId& parent, const char* fileType,
                 const char* fileSubType, const char* prefix)
{
    T::ClassId = manager.Internal_RegisterZelClass(name, parent, &T::SdkManagerCreate, fileType, fileSubType);
    if (prefix)
        T::ClassId.SetObjectTypePrefix(prefix);
}

} // namespace

// The rows of the classes built so far, in table order.
void KZelSdkManager::ClassInit()
{
    RegisterRow<KZelObject>(*this, "KZelObject", kZelClassId(), "Object", nullptr, nullptr);
    RegisterRow<KZelCollection>(*this, "KZelCollection", KZelObject::ClassId, "Collection", nullptr, "Collection::");
    RegisterRow<KZelCollectionExclusive>(*this, "KZelCollectionExclusive", KZelCollection::ClassId,
                                         "CollectionExclusive", nullptr, "CollectionExclusive::");
    RegisterRow<KZelDocument>(*this, "KZelDocument", KZelCollection::ClassId, "Document", nullptr, "Document::");
    RegisterRow<KZelScene>(*this, "KZelScene", KZelDocument::ClassId, "Scene", nullptr, "Scene::");
    RegisterRow<KZelLibrary>(*this, "KZelLibrary", KZelDocument::ClassId, nullptr, nullptr, nullptr);
    RegisterRow<KZelImplementation>(*this, "KZelImplementation", KZelObject::ClassId, "Implementation", nullptr,
                                    "Implementation::");
}

void KZelSdkManager::ClassRelease() { ReleaseClassRegistry(); }

} // namespace zelsdk_2012_0
