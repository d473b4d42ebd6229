#ifndef ZEL_PLUGIN_HOST_KMOTIONFILE_H
#define ZEL_PLUGIN_HOST_KMOTIONFILE_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

/// A motion file the host's story tool plays; plug-ins derive their own.
class KMotionFile : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

#endif
