#ifndef ZEL_GEOMETRY_KZELVERTEXCACHEDEFORMER_H
#define ZEL_GEOMETRY_KZELVERTEXCACHEDEFORMER_H

#include "core/kstring.h"
#include "geometry/kzeldeformer.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

class KZelCache;

/// A deformer that plays a vertex cache: the cache is a source object, shared, never owned.
/// The channel and cache-set names mean what the cache makes of them; they are only kept.
class KZelVertexCacheDeformer : public KZelObjectClass<KZelVertexCacheDeformer, KZelDeformer>
{
public:
    /// "ChannelName".
    static const char* sChannelPropertyName;
    /// "Active".
    static const char* sActivePropertyName;
    /// "CacheSet".
    static const char* sCacheSetPropertyName;

    EDeformerType GetDeformerType() const override { return eVertexCache; }
    /// "Deformer".
    KStringList GetTypeFlags() const override { return DeformerTypeFlags(); }

    /// Makes the cache the only one played; null is ignored.
    void SetCache(KZelCache* cache);
    /// The first cache; null when none.
    KZelCache* GetCache() const;
    void SetCacheChannel(const char* channel);
    KString GetCacheChannel() const { return Channel.Get(); }
    void SetCacheSetName(const char* name);
    KString GetCacheSetName() const { return CacheSet.Get(); }
    void SetActive(bool active) { Active.Set(active); }
    bool IsActive() const { return Active.Get(); }

    /// The source's values, and its cache itself when it has one.
    KZelObject& Copy(const KZelObject& other) override;

    KZelTypedProperty<KString> Channel;
    KZelTypedProperty<bool> Active;
    KZelTypedProperty<KString> CacheSet;

protected:
    friend class KZelObjectClass<KZelVertexCacheDeformer, KZelDeformer>;
    KZelVertexCacheDeformer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelVertexCacheDeformer, KZelDeformer>(manager, name)
    {
    }

    /// "ChannelName" without a value, "Active" true, "CacheSet" "ZelCacheExport".
    bool ConstructProperties(bool forceSet) override;

private:
    void ClearCacheConnections();
};

} // namespace zelsdk_2012_0

#endif
