#include "plugin/kpointcachemanagerzelimp.h"

#include "plugin/zelamstatics.h"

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
