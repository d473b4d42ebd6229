#include "plugin/kamrdeformerpointcache.h"

#include "plugin/zelamstatics.h"

int KAMRDeformerPointCache::ClassId = 0;
const KClassDefinition KAMRDeformerPointCache::ClassDefinition(KAMRDeformerPointCache::ClassId,
                                                               "KAMRDeformerPointCache",
                                                               &KApplyManagerRule::ClassDefinition, nullptr,
                                                               sizeof(KAMRDeformerPointCache));
int KAMRDeformerPointCache::InstanceCount = 0;

KPropertyLookupMap& KAMRDeformerPointCache::PropertyLookupMap()
{
    static KPropertyLookupMap map;
    return map;
}

KAMRDeformerPointCache::KAMRDeformerPointCache(const char* name) : KApplyManagerRule(name)
{
    ZelAM_SetUpLoadTimeStatics();
}

int KtObjectFilterDeformer::ClassId = 0;
const KClassDefinition KtObjectFilterDeformer::ClassDefinition(KtObjectFilterDeformer::ClassId,
                                                               "KtObjectFilterDeformer",
                                                               &KtObjectFilter::ClassDefinition, nullptr,
                                                               sizeof(KtObjectFilterDeformer));
int KtObjectFilterDeformer::InstanceCount = 0;

KPropertyLookupMap& KtObjectFilterDeformer::PropertyLookupMap()
{
    static KPropertyLookupMap map;
    return map;
}

KtObjectFilterDeformer::KtObjectFilterDeformer(const char* name) : KtObjectFilter(name)
{
    ZelAM_SetUpLoadTimeStatics();
}
