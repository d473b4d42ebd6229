/*
 * Records which host object, attribute or property stands for which SDK one during a file
 * operation, and answers look-ups between them. Object pairs go into an ordered list and,
 * depending on whether a name came along, into one of two maps, which the pose conversion and
 * FindHostCharacter read. Attribute pairs are searched linearly, property pairs through hash
 * indexes. After a host merge FollowMerge rewrites host pointers held in the pair lists and as map
 * values, and ClearTables empties the tables before it destroys the SDK scene.
 */
#include "plugin/zelam.h"

#include "geometry/kzeltexture.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kmergemanager.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kzelobject.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"

#include <cstring>

namespace sdk = zelsdk_2012_0;

// The name decides the direction: without one only the host-to-SDK map is filled, with one only
// the SDK-to-host map. An empty string still counts as a name. The result is the pair's place in
// the list, as GetPairHostObject takes it.
int ZelAM::RegisterObjectPair(sdk::KZelObject* sdkObject, KObject* hostObject, const char* name)
{
    const int index = mObjectPairs.Add(ZelAM_ObjectPair{sdkObject, hostObject});
    if (!name) {
        // An existing key gives back its slot, so registering the same host object again replaces
        // its counterpart. A null slot means memory ran out; the pair then stays in the list
        // alone.
        if (sdk::KZelObject** slot = mHostToSdk.LookupOrInsert(hostObject))
            *slot = sdkObject;
        return index;
    }
    if (mStorable)
        mStorable->ObjectRegister(name, hostObject);
    if (KObject** slot = mSdkToHost.LookupOrInsert(sdkObject))
        *slot = hostObject;
    // A shared attribute belongs to its first node only.
    sdk::KZelNode* node = sdk::KZelCheckedCast<sdk::KZelNode>(sdkObject);
    sdk::KZelNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    // Without the test on node 0, every further node sharing the attribute would overwrite the
    // slot with its own host object.
    if (attribute && attribute->GetNode(0) == node) {
        if (KObject** slot = mSdkToHost.LookupOrInsert(attribute))
            *slot = hostObject;
    }
    return index;
}

KObject* ZelAM::GetPairHostObject(int index) const
{
    // An index outside 0 to count - 1, such as -1, gives null, as does a pair registered without a
    // host object.
    return index >= 0 && index < mObjectPairs.GetCount() ? mObjectPairs[index].mHostObject : nullptr;
}

void ZelAM::SetPairHostFlags(uint32_t bits, bool on)
{
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        if (KObject* host = mObjectPairs[i].mHostObject)
            host->SetObjectFlags(bits, on);
    }
}

void ZelAM::ApplyFolderMergeInfo()
{
    KMergeManager* merge = Object_GetMergeManager();
    for (int i = 0; i < mObjectPairs.GetCount(); ++i) {
        KObject* host = mObjectPairs[i].mHostObject;
        // The class test has to come before the cast, as IsSceneFolder exists for folders only.
        if (!host || !host->Is(KFolder::ClassId) || !static_cast<KFolder*>(host)->IsSceneFolder())
            continue;
        const KSceneOption option = mOptions.GetSceneOption(host);
        merge->SetMergeInfo(host, KMergeInfo(ConvertToMergeInfoElement(option.Element()),
                                             ConvertToMergeInfoAnimation(option.Animation())));
    }
}

int ZelAM::RegisterAttributePair(sdk::KZelNodeAttribute* attribute, KObject* hostObject, bool registerName)
{
    // The flag governs only the name registration; the pair itself is added in either case.
    if (registerName && mStorable && hostObject)
        mStorable->ObjectRegister(hostObject->GetObjectFullName().Buffer(), hostObject);
    return mAttributePairs.Add(ZelAM_AttributePair{attribute, hostObject});
}

sdk::KZelNodeAttribute* ZelAM::FindAttributeOfHostObject(const KObject* hostObject) const
{
    // The first match wins when a host object was paired with several attributes. A null argument
    // finds the first pair that has no host object.
    for (int i = 0; i < mAttributePairs.GetCount(); ++i) {
        if (mAttributePairs[i].mHostObject == hostObject)
            return mAttributePairs[i].mAttribute;
    }
    return nullptr;
}

KObject* ZelAM::FindHostObjectOfAttribute(const sdk::KZelNodeAttribute* attribute) const
{
    for (int i = 0; i < mAttributePairs.GetCount(); ++i) {
        if (mAttributePairs[i].mAttribute == attribute)
            return mAttributePairs[i].mHostObject;
    }
    return nullptr;
}

int ZelAM::RegisterPropertyPair(const sdk::KZelProperty& property, KPlug* hostPlug)
{
    return mPropertyPairs.Add(ZelAM_PropertyPair{property, hostPlug});
}

KPlug* ZelAM::FindHostPlugOfProperty(const sdk::KZelProperty& property) const
{
    const ZelAM_PropertyPair* pair = mPropertyPairs.FindProperty(property);
    return pair ? pair->mHostPlug : nullptr;
}

sdk::KZelProperty ZelAM::FindPropertyOfHostPlug(const KPlug* hostPlug) const
{
    const ZelAM_PropertyPair* pair = mPropertyPairs.FindPlug(hostPlug);
    // A miss gives a default property rather than null, so callers have to test its validity.
    return pair ? pair->mProperty : sdk::KZelProperty();
}

KCharacter* ZelAM::FindHostCharacter(const char* name)
{
    if (!mScene)
        return nullptr;
    for (int i = 0; i < mScene->GetSrcObjectCount(sdk::KZelCharacter::ClassId); ++i) {
        sdk::KZelObject* character = mScene->GetSrcObject(sdk::KZelCharacter::ClassId, i);
        // A null name accepts any character. A name match is not final either: if its host
        // counterpart is absent or no character, the search goes on.
        if (name && std::strcmp(character->GetName(), name) != 0)
            continue;
        // An unknown character is entered with a null value, which the map reads as no
        // counterpart; this write is why the method is not const.
        KObject** slot = mSdkToHost.LookupOrInsert(character);
        KObject* host = slot ? *slot : nullptr;
        if (host && host->Is(KCharacter::ClassId))
            return static_cast<KCharacter*>(host);
    }
    return nullptr;
}

sdk::KZelProperty ZelAM::FindSdkProperty(sdk::KZelObject* sdkObject, KProperty* hostProperty) const
{
    return sdkObject && hostProperty ? sdkObject->FindProperty(hostProperty->GetName(), true) : sdk::KZelProperty();
}

int ZelAM::GetTextureIndex(sdk::KZelObject* sdkObject, sdk::KZelTexture* texture) const
{
    if (!sdkObject)
        return -1;
    // The index counts textures only, not all sources: with a material, texture A and texture B
    // connected in that order, B gives 1.
    for (int i = 0; i < sdkObject->GetSrcObjectCount(sdk::KZelTexture::ClassId); ++i) {
        if (sdkObject->GetSrcObject(sdk::KZelTexture::ClassId, i) == texture)
            return i;
    }
    return -1;
}

void ZelAM::FollowMerge(const KMergeManager& merge)
{
    // One generic lambda serves objects and plugs: the cast restores the argument's own pointer
    // type, which relies on the kept plug being of that type. A pointer that was not taken away
    // comes back unchanged.
    const auto follow = [&merge](auto* plug) {
        bool takenAway = false;
        KPlug* kept = merge.GetTakenAway(plug, takenAway);
        return takenAway ? static_cast<decltype(plug)>(kept) : plug;
    };
    for (int i = 0; i < mObjectPairs.GetCount(); ++i)
        mObjectPairs[i].mHostObject = follow(mObjectPairs[i].mHostObject);
    for (int i = 0; i < mAttributePairs.GetCount(); ++i)
        mAttributePairs[i].mHostObject = follow(mAttributePairs[i].mHostObject);
    for (int i = 0; i < mPropertyPairs.GetCount(); ++i)
        mPropertyPairs[i].mHostPlug = follow(mPropertyPairs[i].mHostPlug);
    for (int i = 0; i < mMatchedObjects.GetCount(); ++i)
        mMatchedObjects[i] = follow(mMatchedObjects[i]);
    mSdkToHost.ReplaceValues(follow);
    mNameToHost.ReplaceValues(follow);
}

void ZelAM::ClearTables()
{
    mObjectPairs.Clear();
    mAttributePairs.Clear();
    mPropertyPairs.Clear();
    mSdkToHost.Clear();
    mHostToSdk.Clear();
    mNameToHost.Clear();
    // The scene goes after the tables, so no entry is left pointing at an SDK object that died
    // with it. Nulling both pointers lets the method run twice without freeing anything again.
    ZelAM_DestroySdkScene(mScene);
    mScene = nullptr;
    delete mStorable;
    mStorable = nullptr;
}
