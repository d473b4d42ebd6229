/*
 * Builds the default properties of a story, its tracks and its clips. Each ConstructProperties
 * override makes its own properties first, then passes forceSet to its base class, whose result is
 * the answer.
 */
#include "plugin/kzelstory.h"

#include "object/kzeldatatype.h"
#include "object/zeltypes.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

constexpr int kStoryBlobSize = 1024;

void CreateDummy(KZelObject* object, KZelTypedProperty<KString>& dummy)
{
    dummy = KZelProperty::Create(object, DTString, "Dummy", "", true, nullptr);
}

} // namespace

bool KZelStory::ConstructProperties(bool forceSet)
{
    CreateDummy(this, Dummy);
    KZelProperty blob = KZelProperty::Create(this, DTBlob, "MyBlob", "", true, nullptr);
    // The blob's size and the fill share one constant, so the memset stays within the block; a
    // null from Modify skips the fill.
    zelBlob zeros(kStoryBlobSize);
    if (void* bytes = zeros.Modify())
        std::memset(bytes, 0, kStoryBlobSize);
    blob.Set(&zeros, eZelTypeBlob);
    KZelProperty text = KZelProperty::Create(this, DTString, "MyString", "", true, nullptr);
    const KString yeah("yeah!");
    text.Set(&yeah, eZelTypeString);
    return KZelCollection::ConstructProperties(forceSet);
}

bool KZelStoryTrack::ConstructProperties(bool forceSet)
{
    CreateDummy(this, Dummy);
    return KZelCollection::ConstructProperties(forceSet);
}

bool KZelStoryClip::ConstructProperties(bool forceSet)
{
    CreateDummy(this, Dummy);
    return KZelObject::ConstructProperties(forceSet);
}

} // namespace zelsdk_2012_0
