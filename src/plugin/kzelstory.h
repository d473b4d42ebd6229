#ifndef ZEL_PLUGIN_KZELSTORY_H
#define ZEL_PLUGIN_KZELSTORY_H
// Internal: not part of the interface.

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelcollection.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

// The plug-in's SDK classes named after the parts of the host's story timeline.

/// A story: a collection with "Dummy", "MyBlob" (1,024 zero bytes) and "MyString" ("yeah!").
class KZelStory : public KZelObjectClass<KZelStory, KZelCollection>
{
public:
    const char* GetTypeName() const override { return ""; }
    KZelTypedProperty<KString> Dummy;

protected:
    friend class KZelObjectClass<KZelStory, KZelCollection>;
    KZelStory(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelStory, KZelCollection>(manager, name) {}
    bool ConstructProperties(bool forceSet) override;
};

/// A track of a story: a collection with "Dummy".
class KZelStoryTrack : public KZelObjectClass<KZelStoryTrack, KZelCollection>
{
public:
    KZelTypedProperty<KString> Dummy;

protected:
    friend class KZelObjectClass<KZelStoryTrack, KZelCollection>;
    KZelStoryTrack(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelStoryTrack, KZelCollection>(manager, name)
    {
    }
    bool ConstructProperties(bool forceSet) override;
};

/// A clip of a story track: an object with "Dummy".
class KZelStoryClip : public KZelObjectClass<KZelStoryClip, KZelObject>
{
public:
    KZelTypedProperty<KString> Dummy;

protected:
    friend class KZelObjectClass<KZelStoryClip, KZelObject>;
    KZelStoryClip(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelStoryClip, KZelObject>(manager, name)
    {
    }
    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
