#ifndef ZEL_PLUGIN_HOST_KNAVIGATOR_H
#define ZEL_PLUGIN_HOST_KNAVIGATOR_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

/// A rule of the host's apply manager (what a drop of one object on another does); plug-ins
/// derive their own.
class KApplyManagerRule : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// A filter of the host's browser; plug-ins derive their own.
class KtObjectFilter : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

#endif
