#include "plugin/kzelmotionclip.h"

#include "plugin/zelamstatics.h"

int KZelMotionClip::ClassId = 0;
const KClassDefinition KZelMotionClip::ClassDefinition(KZelMotionClip::ClassId, "KZelMotionClip",
                                                       &KMotionFile::ClassDefinition, nullptr, sizeof(KZelMotionClip));
int KZelMotionClip::InstanceCount = 0;

KPropertyLookupMap& KZelMotionClip::PropertyLookupMap()
{
    static KPropertyLookupMap map;
    return map;
}

KZelMotionClip::KZelMotionClip(const char* name) : KMotionFile(name) { ZelAM_SetUpLoadTimeStatics(); }
