#ifndef ZEL_PLUGIN_HOST_KANIMATIONSTACK_H
#define ZEL_PLUGIN_HOST_KANIMATIONSTACK_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

/// The scene object that stands for a take's animation (KTake::GetAnimationStack); its
/// layers, when the scene holds them, are its sources.
class KAnimationStack : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

#endif
