/*
 * Sets up the run-time class data of the three pose classes: an id, then a definition that
 * combines it with a name, the parent's definition and the object size. Bind poses descend from
 * generic poses; character poses hang directly under KObject.
 */
#include "plugin/host/kpose.h"

int KGenericPose::ClassId = kClassIdGenericPose;
const KClassDefinition KGenericPose::ClassDefinition(KGenericPose::ClassId, "KGenericPose",
                                                     &KObject::ClassDefinition, nullptr, sizeof(KGenericPose));

int KBindPose::ClassId = kClassIdBindPose;
const KClassDefinition KBindPose::ClassDefinition(KBindPose::ClassId, "KBindPose", &KGenericPose::ClassDefinition,
                                                  nullptr, sizeof(KBindPose));
int KCharacterPose::ClassId = kClassIdCharacterPose;
const KClassDefinition KCharacterPose::ClassDefinition(KCharacterPose::ClassId, "KCharacterPose",
                                                       &KObject::ClassDefinition, nullptr, sizeof(KCharacterPose));
