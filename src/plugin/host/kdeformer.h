#ifndef ZEL_PLUGIN_HOST_KDEFORMER_H
#define ZEL_PLUGIN_HOST_KDEFORMER_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

/// A host deformer of a model's geometry.
class KDeformer : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// The host's deformer that plays a point cache.
class KDeformerPointCache : public KDeformer
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KDeformer::KDeformer;
    /// A new deformer without a name, in no scene yet.
    static KDeformerPointCache* Create() { return new KDeformerPointCache(""); }
};

/// A point-cache file as the host's deformers play it.
class KPointCacheFile : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// The host's manager of the point caches of a scene; plug-ins derive their own.
class KPointCacheManager : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

#endif
