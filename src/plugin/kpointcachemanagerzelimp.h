#ifndef ZEL_PLUGIN_KPOINTCACHEMANAGERZELIMP_H
#define ZEL_PLUGIN_KPOINTCACHEMANAGERZELIMP_H
// Internal: not part of the interface.

#include "plugin/host/kdeformer.h"

/// The plug-in's point-cache manager; entered in the host's class system at load, it answers
/// the host's class queries from its statics.
class KPointCacheManagerZelImp : public KPointCacheManager
{
public:
    /// 0 until the load-time set-up enters the class.
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    /// Never incremented.
    static int InstanceCount;
    static KPropertyLookupMap& PropertyLookupMap();

    explicit KPointCacheManagerZelImp(const char* name);

    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    int GetClassInstanceCount() const override { return InstanceCount; }
    KProperty* FastFindPropertyByName(const char* name) const
    {
        return KObject::FastFindPropertyByName(name, PropertyLookupMap());
    }
};

#endif
