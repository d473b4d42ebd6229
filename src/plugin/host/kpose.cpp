#include "plugin/host/kpose.h"

int KGenericPose::ClassId = kClassIdGenericPose;
const KClassDefinition KGenericPose::ClassDefinition(KGenericPose::ClassId, "KGenericPose",
                                                     &KObject::ClassDefinition, nullptr, sizeof(KGenericPose));
