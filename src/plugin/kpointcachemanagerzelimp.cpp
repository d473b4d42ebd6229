#include "plugin/kpointcachemanagerzelimp.h"

#include "plugin/zelamsdkmanager.h"
#include "plugin/zelamstatics.h"

#include <atomic>

int KPointCacheManagerZelImp::ClassId = 0;
const KClassDefinition KPointCacheManagerZelImp::ClassDefinition(KPointCacheManagerZelImp::ClassId,
                                                                 "KPointCacheManagerZelImp",
                                                                 &KPointCacheManager::ClassDefinition, nullptr,
                                                                 sizeof(KPointCacheManagerZelImp));
int KPointCacheManagerZelImp::InstanceCount = 0;

KPropertyLookupMap& KPointCacheManagerZelImp::PropertyLookupMap()
{
    static KPropertyLookupMap map;
    return map;
}

KPointCacheManagerZelImp::KPointCacheManagerZelImp(const char* name) : KPointCacheManager(name)
{
    ZelAM_SetUpLoadTimeStatics();
}

KPointCacheManagerZelImp::~KPointCacheManagerZelImp() { Destruct(); }

zelsdk_2012_0::KZelScene* KPointCacheManagerZelImp::GetSdkScene()
{
    if (!mSdkScene)
        mSdkScene = ZelAM_CreateSdkScene();
    return mSdkScene;
}

namespace {
std::atomic<int> gSceneGeneration{0};
}

int KPointCacheManagerZelImp::GetSdkSceneGeneration() { return gSceneGeneration.load(); }

void KPointCacheManagerZelImp::Destruct()
{
    if (mSdkScene) {
        ZelAM_DestroySdkScene(mSdkScene);
        ++gSceneGeneration;
    }
    mSdkScene = nullptr;
}
