/*
 * Hands out an entity's scene information object, adding one when it has none, and gives that
 * object a thumbnail copied from the caller's image.
 */
#include "plugin/host/ksceneinfo.h"

#include "plugin/host/kentity.h"
#include "plugin/host/kimage.h"

int KSceneInfo::ClassId = kClassIdSceneInfo;
const KClassDefinition KSceneInfo::ClassDefinition(KSceneInfo::ClassId, "KSceneInfo", &KObject::ClassDefinition,
                                                   nullptr, sizeof(KSceneInfo));

void KSceneInfo::SetThumbnail(const KImage* image)
{
    if (!image) {
        mThumbnail.reset();
        return;
    }
    // A KImage ends through Destroy, so the shared pointer gets a deleter that calls it in place
    // of delete.
    std::shared_ptr<KImage> copy(KImageCreate(), [](KImage* doomed) { doomed->Destroy(); });
    if (copy->Init(image->GetWidth(), image->GetHeight(), image->GetFormat()))
        copy->CopyPixels(image->GetBuffer(), image->GetBufferSize());
    mThumbnail = copy;
}

KSceneInfo* KSceneInfoCreate(KEntity* entity)
{
    if (!entity)
        return nullptr;
    // A repeated request finds the object added earlier, so texts and thumbnail already set are
    // kept.
    if (KObject* existing = entity->ObjectGet(KSceneInfo::ClassId, 0))
        return static_cast<KSceneInfo*>(existing);
    auto* info = new KSceneInfo("SceneInfo");
    entity->ObjectAdd(info);
    return info;
}
