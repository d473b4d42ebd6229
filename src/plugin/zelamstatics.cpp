/*
 * Fills the plug-in's process-wide statics once, on demand. ZelAM_SetUpLoadTimeStatics does the
 * work behind a once flag, and the getter of the group sizes runs it first. The extension list is
 * a function-local static, so it can be used before the set-up.
 */
#include "plugin/zelamstatics.h"

#include "object/zelvaluelimits.h"

#include "plugin/kamrdeformerpointcache.h"
#include "plugin/kpointcachemanagerzelimp.h"
#include "plugin/kzelmotionclip.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr int kCharacterGroupSizes[kZelAMCharacterGroupCount] = {15, 7, 9, 9, 8, 1, 5, 6, 6, 6, 6, 24, 24, 24, 24, 12};
int sCharacterGroupSizes[kZelAMCharacterGroupCount] = {};
std::once_flag sSetUp;

template <typename T>
void RegisterHostClass()
{
    T::ClassId = KPlug_RegisterClassId(&T::ClassDefinition, -1);
}

} // namespace

void ZelAM_SetUpLoadTimeStatics()
{
    // Concurrent first callers wait here until the block has finished, so none of them reads sizes
    // that are still zero.
    std::call_once(sSetUp, [] {
        // The value-type limits come first, as the SDK's headers set them at load.
        zelsdk_2012_0::zelGetValueLimits();
        std::copy(kCharacterGroupSizes, kCharacterGroupSizes + kZelAMCharacterGroupCount, sCharacterGroupSizes);
        RegisterHostClass<KZelMotionClip>();
        RegisterHostClass<KPointCacheManagerZelImp>();
        // The result is dropped: the call only makes sure that the empty list is constructed at
        // this point.
        ZelAM_GetExtensionList();
        RegisterHostClass<KAMRDeformerPointCache>();
        RegisterHostClass<KtObjectFilterDeformer>();
    });
}

const int* ZelAM_GetCharacterGroupSizes()
{
    ZelAM_SetUpLoadTimeStatics();
    return sCharacterGroupSizes;
}

KArrayTemplate<ZelAM_ExtensionRecord, 0>& ZelAM_GetExtensionList()
{
    static KArrayTemplate<ZelAM_ExtensionRecord, 0> extensions;
    return extensions;
}
