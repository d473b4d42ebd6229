/*
 * Sets up the properties of a deformer and links it to its cache through source-object
 * connections, so no cache pointer is stored here. GetCache looks the cache up in those
 * connections each time. Copy goes through the public setters, which write the properties and
 * replace the connection.
 */
#include "geometry/kzelvertexcachedeformer.h"

#include "cache/kzelcache.h"
#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

const char* KZelVertexCacheDeformer::sChannelPropertyName = "ChannelName";
const char* KZelVertexCacheDeformer::sActivePropertyName = "Active";
const char* KZelVertexCacheDeformer::sCacheSetPropertyName = "CacheSet";

bool KZelVertexCacheDeformer::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelVertexCacheDeformer, KZelDeformer>::ConstructProperties(forceSet);
    Channel = KZelProperty::Create(this, DTString, sChannelPropertyName, "", true, nullptr);
    Active.InitWithDefault(this, sActivePropertyName, DTBool, true, forceSet);
    CacheSet.InitWithDefault(this, sCacheSetPropertyName, DTString, KString("ZelCacheExport"), forceSet);
    return true;
}

void KZelVertexCacheDeformer::SetCache(KZelCache* cache)
{
    if (!cache)
        return;
    // Old caches go first because GetCache takes the one at index 0. A null argument has already
    // returned, so it cannot serve to detach the current cache.
    ClearCacheConnections();
    ConnectSrcObject(cache);
}

KZelCache* KZelVertexCacheDeformer::GetCache() const
{
    return KZelCheckedCast<KZelCache>(GetSrcObject(KZelCache::ClassId, 0));
}

void KZelVertexCacheDeformer::ClearCacheConnections() { DisconnectAllSrcObject(KZelCache::ClassId); }

void KZelVertexCacheDeformer::SetCacheChannel(const char* channel) { Channel.Set(KString(channel)); }

void KZelVertexCacheDeformer::SetCacheSetName(const char* name) { CacheSet.Set(KString(name)); }

KZelObject& KZelVertexCacheDeformer::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    const KZelVertexCacheDeformer& source = static_cast<const KZelVertexCacheDeformer&>(other);
    KZelObjectClass<KZelVertexCacheDeformer, KZelDeformer>::Copy(other);
    SetActive(source.IsActive());
    SetCacheChannel(source.GetCacheChannel().Buffer());
    // The cache itself is connected, not duplicated. With a source that has none, this step leaves
    // the present connection alone.
    if (KZelCache* cache = source.GetCache())
        SetCache(cache);
    SetCacheSetName(source.GetCacheSetName().Buffer());
    return *this;
}

} // namespace zelsdk_2012_0
