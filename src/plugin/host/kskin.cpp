#include "plugin/host/kskin.h"

int KDeformerSkin::ClassId = kClassIdDeformerSkin;
const KClassDefinition KDeformerSkin::ClassDefinition(KDeformerSkin::ClassId, "KDeformerSkin",
                                                      &KDeformer::ClassDefinition, nullptr, sizeof(KDeformerSkin));
int KClusterLink::ClassId = kClassIdClusterLink;
const KClassDefinition KClusterLink::ClassDefinition(KClusterLink::ClassId, "KClusterLink", &KObject::ClassDefinition,
                                                     nullptr, sizeof(KClusterLink));
int KCharacterPose::ClassId = kClassIdCharacterPose;
const KClassDefinition KCharacterPose::ClassDefinition(KCharacterPose::ClassId, "KCharacterPose",
                                                       &KObject::ClassDefinition, nullptr, sizeof(KCharacterPose));
int KControlSetPlug::ClassId = kClassIdControlSetPlug;
const KClassDefinition KControlSetPlug::ClassDefinition(KControlSetPlug::ClassId, "KControlSetPlug",
                                                        &KObject::ClassDefinition, nullptr, sizeof(KControlSetPlug));
