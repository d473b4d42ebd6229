#ifndef ZEL_PLUGIN_HOST_KANIMATIONSTACK_H
#define ZEL_PLUGIN_HOST_KANIMATIONSTACK_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

/// The animation of one take: its layers are its KAnimationLayer sources, in order.
class KAnimationStack : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

#endif
