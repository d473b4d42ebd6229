#ifndef ZEL_PLUGIN_HOST_KCHARACTER_H
#define ZEL_PLUGIN_HOST_KCHARACTER_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

/// A host character: the rig that binds a skeleton to the host's character solver.
class KCharacter : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

#endif
