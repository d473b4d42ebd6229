#ifndef ZEL_SCENE_KZELCACHEDEFFECT_H
#define ZEL_SCENE_KZELCACHEDEFFECT_H

#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

class KZelCache;

/// Attaches a cache to a node, with a category of the cached effect. The cache is a source
/// object of the attribute, never more than one once SetCache has chosen it.
class KZelCachedEffect : public KZelObjectClass<KZelCachedEffect, KZelNodeAttribute>
{
public:
    /// Stored and returned as given; 3 by default.
    enum ECategory : int
    {
    };

    EAttributeType GetAttributeType() const override { return eAttributeCachedEffect; }

    /// Writes the category, then makes the cache the only one connected; a null cache
    /// leaves the cache connected before.
    void SetCache(KZelCache* cache, ECategory category);
    /// The first cache connected; null without one.
    KZelCache* GetCache() const;
    ECategory GetCategory() const { return Category.Get(); }

    /// The values, then the source's cache (shared, not duplicated) and category.
    KZelObject& Copy(const KZelObject& source) override;
    /// "Null" while the object's flag 1 is set (the version-6 writer sets it), otherwise
    /// "CachedEffect".
    const char* GetTypeName() const override;
    /// "Null" or "Cached_Effect", by the same rule.
    KStringList GetTypeFlags() const override;

    KZelTypedProperty<ECategory> Category;

protected:
    friend class KZelObjectClass<KZelCachedEffect, KZelNodeAttribute>;
    KZelCachedEffect(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCachedEffect, KZelNodeAttribute>(manager, name)
    {
    }

    using KZelObjectClass<KZelCachedEffect, KZelNodeAttribute>::Construct;
    void Construct(const KZelObject* from) override { Construct(dynamic_cast<const KZelCachedEffect*>(from)); }
    virtual void Construct(const KZelCachedEffect* source);
    bool ConstructProperties(bool forceSet) override;

private:
    /// Every cache connected goes; other source objects stay.
    void ClearCacheConnections();
    bool AsNull() const { return GetObjectFlags(eZelObjectFlagInternal); }
};

} // namespace zelsdk_2012_0

#endif
