#ifndef ZEL_PLUGIN_KZELMOTIONCLIP_H
#define ZEL_PLUGIN_KZELMOTIONCLIP_H
// Internal: not part of the interface.

#include "plugin/host/kmotionfile.h"

/// The host motion clip of the plug-in, backed by an SDK scene; entered in the host's class
/// system at load, it answers the host's class queries from its statics.
class KZelMotionClip : public KMotionFile
{
public:
    /// 0 until the load-time set-up enters the class.
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    /// Never incremented: the host counts no instances of the plug-in's classes.
    static int InstanceCount;
    /// The cache of FastFindPropertyByName.
    static KPropertyLookupMap& PropertyLookupMap();

    explicit KZelMotionClip(const char* name);

    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    int GetClassInstanceCount() const override { return InstanceCount; }
    KProperty* FastFindPropertyByName(const char* name) const
    {
        return KObject::FastFindPropertyByName(name, PropertyLookupMap());
    }
};

#endif
