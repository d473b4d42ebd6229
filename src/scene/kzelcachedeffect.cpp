/*
 * Ties a cache to a node attribute through an object connection and keeps a category beside it as
 * a property. SetCache writes both, GetCache reads the connection back, and Copy passes the
 * source's pair through SetCache, so the copy refers to the same cache object.
 */
#include "scene/kzelcachedeffect.h"

#include "cache/kzelcache.h"
#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

namespace {

const char* const kCategory = "Category";
const KZelCachedEffect::ECategory kDefaultCategory = static_cast<KZelCachedEffect::ECategory>(3);

} // namespace

bool KZelCachedEffect::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelCachedEffect, KZelNodeAttribute>::ConstructProperties(forceSet);
    Category.InitWithDefault(this, kCategory, DTEnum, kDefaultCategory, forceSet);
    return true;
}

void KZelCachedEffect::Construct(const KZelCachedEffect* source)
{
    KZelObjectClass<KZelCachedEffect, KZelNodeAttribute>::Construct(static_cast<const KZelObject*>(source));
}

void KZelCachedEffect::SetCache(KZelCache* cache, ECategory category)
{
    Category.Set(category);
    if (!cache)
        return;
    // Old caches go before the new one is connected: GetCache reads index 0 and could otherwise
    // still find an earlier one.
    if (GetSrcObjectCount(KZelCache::ClassId) > 0)
        ClearCacheConnections();
    ConnectSrcObject(cache);
}

KZelCache* KZelCachedEffect::GetCache() const
{
    return KZelCheckedCast<KZelCache>(GetSrcObject(KZelCache::ClassId, 0));
}

void KZelCachedEffect::ClearCacheConnections() { DisconnectAllSrcObject(KZelCache::ClassId); }

KZelObject& KZelCachedEffect::Copy(const KZelObject& source)
{
    const auto* effect = dynamic_cast<const KZelCachedEffect*>(&source);
    // A source of another class, or one that Copyable refuses, leaves this object unchanged.
    if (!effect || !Copyable(source))
        return *this;
    KZelObjectClass<KZelCachedEffect, KZelNodeAttribute>::Copy(source);
    SetCache(effect->GetCache(), effect->GetCategory());
    return *this;
}

const char* KZelCachedEffect::GetTypeName() const { return AsNull() ? "Null" : "CachedEffect"; }

KStringList KZelCachedEffect::GetTypeFlags() const
{
    KStringList flags;
    flags.Add(AsNull() ? "Null" : "Cached_Effect");
    return flags;
}

} // namespace zelsdk_2012_0
