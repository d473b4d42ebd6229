#ifndef ZEL_PLUGIN_KAMRDEFORMERPOINTCACHE_H
#define ZEL_PLUGIN_KAMRDEFORMERPOINTCACHE_H
// Internal: not part of the interface.

#include "plugin/host/knavigator.h"

/// The apply rule of deformer point caches; entered in the host's class system at load, it
/// answers the host's class queries from its statics.
class KAMRDeformerPointCache : public KApplyManagerRule
{
public:
    /// 0 until the load-time set-up enters the class.
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    /// Never incremented.
    static int InstanceCount;
    static KPropertyLookupMap& PropertyLookupMap();

    explicit KAMRDeformerPointCache(const char* name);

    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    int GetClassInstanceCount() const override { return InstanceCount; }
    KProperty* FastFindPropertyByName(const char* name) const
    {
        return KObject::FastFindPropertyByName(name, PropertyLookupMap());
    }
};

/// The browsing filter of deformer point caches; entered in the host's class system at load,
/// it answers the host's class queries from its statics.
class KtObjectFilterDeformer : public KtObjectFilter
{
public:
    /// 0 until the load-time set-up enters the class.
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    /// Never incremented.
    static int InstanceCount;
    static KPropertyLookupMap& PropertyLookupMap();

    explicit KtObjectFilterDeformer(const char* name);

    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    int GetClassInstanceCount() const override { return InstanceCount; }
    KProperty* FastFindPropertyByName(const char* name) const
    {
        return KObject::FastFindPropertyByName(name, PropertyLookupMap());
    }
};

#endif
