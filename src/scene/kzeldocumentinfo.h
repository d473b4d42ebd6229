#ifndef ZEL_SCENE_KZELDOCUMENTINFO_H
#define ZEL_SCENE_KZELDOCUMENTINFO_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// What a scene file says about its document: author, title, revision and the like.
class KZelDocumentInfo : public KZelObjectClass<KZelDocumentInfo, KZelObject>
{
protected:
    friend class KZelObjectClass<KZelDocumentInfo, KZelObject>;
    KZelDocumentInfo(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelDocumentInfo, KZelObject>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
