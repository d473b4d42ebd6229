/*
 * Keeps the elements of one geometry layer in three sets of slots: one by element kind, and two by
 * texture channel, for textures and for UVs. SlotOf turns a type and the UV flag into a slot, and
 * ClassOf turns the same pair into the functions that create, clone or check an element for it.
 * The UV set kind and the UVs of the first channel normally share one element, which shapes how
 * slots are set, cleared, cloned and read. The layer destroys the elements it holds, and its
 * stream has a record for each slot, filled or not.
 */
#include "geometry/kzellayer.h"

#include "geometry/kzellayercontainer.h"
#include "geometry/kzellayerstream.h"

#include <algorithm>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

typedef KZelLayerElement E;

const int kFirstChannel = E::LAYERELEMENT_TYPE_TEXTURE_START_INDEX;
const int kLastChannel = E::LAYERELEMENT_TYPE_TEXTURE_END_INDEX;

/// What a layer needs to know of the class that fills one kind of slot.
struct SlotClass
{
    KZelLayerElement* (*mCreate)(KZelLayerContainer* owner, const char* name);
    /// A new element for the owner with the source's name and values.
    KZelLayerElement* (*mClone)(const KZelLayerElement& source, KZelLayerContainer* owner);
    bool (*mFits)(const KZelLayerElement* element);
};

template <typename T>
KZelLayerElement* CreateAs(KZelLayerContainer* owner, const char* name)
{
    return T::Create(owner, name);
}

template <typename T>
KZelLayerElement* CloneAs(const KZelLayerElement& source, KZelLayerContainer* owner)
{
    // The cast is unchecked and relies on the slot holding an element of its own class, which
    // SetLayerElementOfType ensures through mFits. If creation fails, the null goes on to the
    // caller and the cloned slot stays empty.
    T* copy = T::Create(owner, source.GetName());
    if (copy)
        *copy = static_cast<const T&>(source);
    return copy;
}

// User data is created from the source element itself, which supplies its columns. That form of
// Create takes no name, so the name is set afterwards.
template <>
KZelLayerElement* CloneAs<KZelLayerElementUserData>(const KZelLayerElement& source, KZelLayerContainer* owner)
{
    KZelLayerElementUserData* copy =
        KZelLayerElementUserData::Create(owner, static_cast<const KZelLayerElementUserData&>(source));
    if (copy)
        copy->SetName(source.GetName());
    return copy;
}

template <typename T>
bool FitsAs(const KZelLayerElement* element)
{
    // Null fits any slot, which lets SetLayerElementOfType empty one.
    return !element || dynamic_cast<const T*>(element);
}

// Gives the user data entry a function that can be called like the others and answers null.
KZelLayerElement* CreateNothing(KZelLayerContainer*, const char*) { return nullptr; }

template <typename T>
constexpr SlotClass SlotOfClass()
{
    return SlotClass{&CreateAs<T>, &CloneAs<T>, &FitsAs<T>};
}

// Kinds 0 to 13; user data (12) is never made from nothing.
const SlotClass kKindClasses[] = {
    SlotClass{nullptr, nullptr, nullptr},
    SlotOfClass<KZelLayerElementNormal>(),
    SlotOfClass<KZelLayerElementBinormal>(),
    SlotOfClass<KZelLayerElementTangent>(),
    SlotOfClass<KZelLayerElementMaterial>(),
    SlotOfClass<KZelLayerElementPolygonGroup>(),
    SlotOfClass<KZelLayerElementUV>(),
    SlotOfClass<KZelLayerElementVertexColor>(),
    SlotOfClass<KZelLayerElementSmoothing>(),
    SlotOfClass<KZelLayerElementCrease>(),
    SlotOfClass<KZelLayerElementCrease>(),
    SlotOfClass<KZelLayerElementHole>(),
    SlotClass{&CreateNothing, &CloneAs<KZelLayerElementUserData>, &FitsAs<KZelLayerElementUserData>},
    SlotOfClass<KZelLayerElementVisibility>(),
};
const SlotClass kTextureClass = SlotOfClass<KZelLayerElementTexture>();
const SlotClass kUVClass = SlotOfClass<KZelLayerElementUV>();

// The table is indexed by the kind's value, so its entries must stay in the order of the enum. The
// flag matters only for texture channels. SlotOf has to accept the same types, since callers that
// got a slot use this result without testing it.
const SlotClass* ClassOf(int type, bool uvFlag)
{
    if (type >= E::eNormal && type <= E::eVisibility)
        return &kKindClasses[type];
    if (type >= kFirstChannel && type <= kLastChannel)
        return uvFlag ? &kUVClass : &kTextureClass;
    return nullptr;
}

} // namespace

// The empty initialisers set the slots to null, which Clear and the getters rely on.
KZelLayer::KZelLayer(KZelLayerContainer& container) : mContainer(container), mElements(), mUVs(), mTextures() {}

KZelLayer::~KZelLayer() { Clear(); }

// Hands out the address of the slot so that callers can replace the element as well as read it.
// The second channel with the flag set, for example, is mUVs[1]. An unknown type gives null.
KZelLayerElement** KZelLayer::SlotOf(int type, bool uvFlag)
{
    if (type >= E::eNormal && type <= E::eVisibility)
        return &mElements[type];
    if (IsChannel(type))
        return uvFlag ? &mUVs[type - kFirstChannel] : &mTextures[type - kFirstChannel];
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Slots

KZelLayerElementUV* KZelLayer::GetUVs(ELayerElementType channel)
{
    return IsChannel(channel) ? static_cast<KZelLayerElementUV*>(mUVs[channel - kFirstChannel]) : nullptr;
}

const KZelLayerElementUV* KZelLayer::GetUVs(ELayerElementType channel) const
{
    return const_cast<KZelLayer*>(this)->GetUVs(channel);
}

void KZelLayer::SetUVs(KZelLayerElementUV* element, ELayerElementType channel)
{
    if (!IsChannel(channel))
        return;
    // The element that was in the slot is not destroyed here.
    mUVs[channel - kFirstChannel] = element;
    // Keeps the UV set kind in step, so GetLayerElementOfType finds the same element by kind and
    // by channel.
    if (channel == E::eDiffuseTextures)
        mElements[E::eUVSet] = element;
}

KZelLayerElementTexture* KZelLayer::GetTextures(ELayerElementType channel)
{
    return IsChannel(channel) ? static_cast<KZelLayerElementTexture*>(mTextures[channel - kFirstChannel]) : nullptr;
}

const KZelLayerElementTexture* KZelLayer::GetTextures(ELayerElementType channel) const
{
    return const_cast<KZelLayer*>(this)->GetTextures(channel);
}

void KZelLayer::SetTextures(ELayerElementType channel, KZelLayerElementTexture* element)
{
    if (!IsChannel(channel))
        return;
    mTextures[channel - kFirstChannel] = element;
    // The element is told which channel it now serves; one placed in two channels carries the type
    // of the later call.
    if (element)
        element->SetType(&KZelLayerElement::TEXTURE_TYPES[channel - kFirstChannel]);
}

KZelLayerElement* KZelLayer::GetLayerElementOfType(ELayerElementType type, bool uvFlag)
{
    KZelLayerElement** slot = SlotOf(type, uvFlag);
    return slot ? *slot : nullptr;
}

const KZelLayerElement* KZelLayer::GetLayerElementOfType(ELayerElementType type, bool uvFlag) const
{
    return const_cast<KZelLayer*>(this)->GetLayerElementOfType(type, uvFlag);
}

void KZelLayer::SetLayerElementOfType(KZelLayerElement* element, ELayerElementType type, bool uvFlag)
{
    KZelLayerElement** slot = SlotOf(type, uvFlag);
    // The typed getters hand a slot's element out as the slot's class.
    if (slot && ClassOf(type, uvFlag)->mFits(element))
        *slot = element;
}

KZelLayerElement* KZelLayer::CreateLayerElementOfType(ELayerElementType type, bool uvFlag)
{
    KZelLayerElement** slot = SlotOf(type, uvFlag);
    if (!slot)
        return nullptr;
    // User data cannot be created here, so the caller gets what the slot already holds, which may
    // be null.
    if (type == E::eUserData)
        return *slot;
    *slot = ClassOf(type, uvFlag)->mCreate(&mContainer, "");
    // Whichever of the two shared slots was asked for, the new element is put into the other as
    // well. A diffuse texture, with the flag off, has no such partner.
    if (type == E::eUVSet)
        mUVs[0] = *slot;
    else if (type == E::eDiffuseTextures && uvFlag)
        mElements[E::eUVSet] = *slot;
    return *slot;
}

// ---------------------------------------------------------------------------------------
// UV sets

int KZelLayer::GetUVSetCount() const
{
    // Only the channel slots are counted; adding the UV set kind would count the shared element
    // twice.
    int count = 0;
    for (const KZelLayerElement* uvs : mUVs)
        count += uvs ? 1 : 0;
    return count;
}

KArrayTemplate<KZelLayer::ELayerElementType> KZelLayer::GetUVSetChannels() const
{
    KArrayTemplate<ELayerElementType> channels;
    // Runs in the same channel order as GetUVSets, so entries at the same position in the two
    // results belong together.
    for (int i = 0; i < kChannels; ++i) {
        if (mUVs[i])
            channels.Add(static_cast<ELayerElementType>(kFirstChannel + i));
    }
    return channels;
}

KArrayTemplate<const KZelLayerElementUV*> KZelLayer::GetUVSets() const
{
    KArrayTemplate<const KZelLayerElementUV*> sets;
    for (const KZelLayerElement* uvs : mUVs) {
        if (uvs)
            sets.Add(static_cast<const KZelLayerElementUV*>(uvs));
    }
    return sets;
}

// ---------------------------------------------------------------------------------------
// Whole layer

void KZelLayer::Clear()
{
    std::vector<KZelLayerElement*> held;
    // The slots are emptied before anything is destroyed, and each element is listed once, so a
    // shared one is not destroyed twice.
    TakeElements(held);
    for (KZelLayerElement* element : held) {
        element->Clear();
        element->Destroy();
    }
}

void KZelLayer::TakeElements(std::vector<KZelLayerElement*>& held)
{
    // Slot 6 normally repeats the diffuse UVs, and a caller may place one element twice.
    const size_t before = held.size();
    // A repeated element is not listed again, but its slot is still set to null. The search starts
    // at the entries this call added and does not compare with what the caller had in the list
    // before.
    auto hold = [&held, before](KZelLayerElement*& slot) {
        if (slot && std::find(held.begin() + static_cast<std::ptrdiff_t>(before), held.end(), slot) == held.end())
            held.push_back(slot);
        slot = nullptr;
    };
    for (int type = E::eNormal; type <= E::eVisibility; ++type) {
        if (type != E::eUVSet)
            hold(mElements[type]);
    }
    for (int i = 0; i < kChannels; ++i) {
        hold(mUVs[i]);
        hold(mTextures[i]);
    }
    // Taken last, when the channel UVs are already listed: the usual shared element is skipped,
    // and a different one placed only here is still collected.
    hold(mElements[E::eUVSet]);
}

void KZelLayer::Clone(const KZelLayer& source, KZelSdkManager* /*manager*/)
{
    // The old elements are destroyed first, since the assignments below overwrite the slots
    // without looking at them.
    Clear();
    for (int type = E::eNormal; type <= E::eVisibility; ++type) {
        if (type != E::eUVSet && source.mElements[type])
            mElements[type] = kKindClasses[type].mClone(*source.mElements[type], &mContainer);
    }
    for (int i = 0; i < kChannels; ++i) {
        if (source.mTextures[i])
            mTextures[i] = kTextureClass.mClone(*source.mTextures[i], &mContainer);
        if (source.mUVs[i])
            mUVs[i] = kUVClass.mClone(*source.mUVs[i], &mContainer);
    }
    // Points at the copy made for the first channel; cloning this slot separately would give two
    // elements where there should be one.
    mElements[E::eUVSet] = mUVs[0];
}

int KZelLayer::MemoryUsage() const
{
    int size = static_cast<int>(sizeof(*this));
    for (int type = E::eNormal; type <= E::eVisibility; ++type)
        size += mElements[type] ? mElements[type]->MemorySize() : 0;
    for (int i = 0; i < kChannels; ++i) {
        size += mTextures[i] ? mTextures[i]->MemorySize() : 0;
        size += mUVs[i] ? mUVs[i]->MemorySize() : 0;
    }
    return size;
}

// ---------------------------------------------------------------------------------------
// Content stream

namespace {

/// Calls visit(type, uvFlag) for every slot in stream order until it answers false.
template <typename Visit>
bool ForEachStreamSlot(Visit visit)
{
    // This order is the stream format: kinds once each, then every channel twice, texture before
    // UVs. The kinds must run straight into the channels, because the visitors use the slot
    // without testing for null.
    for (int type = E::eNormal; type <= kLastChannel; ++type) {
        if (type < kFirstChannel) {
            if (!visit(type, false))
                return false;
        } else if (!visit(type, false) || !visit(type, true)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool KZelLayer::ContentWriteTo(KZelStream& stream) const
{
    // The cast is only there to reach SlotOf; no slot is changed.
    KZelLayer& self = const_cast<KZelLayer&>(*this);
    return ForEachStreamSlot([&](int type, bool uvFlag) {
        KZelLayerElement* element = *self.SlotOf(type, uvFlag);
        const unsigned char present = element ? 1 : 0;
        // A record is the type, one byte for presence and, if that is 1, the element's content. An
        // empty slot still writes its first two parts, so the reader can follow slot by slot.
        return ZelLayerWriteInt(stream, type) && ZelLayerWriteBytes(stream, &present, 1) &&
               (!element || element->ContentWriteTo(stream));
    });
}

bool KZelLayer::ContentReadFrom(const KZelStream& stream)
{
    return ForEachStreamSlot([&](int type, bool uvFlag) {
        int32_t storedType = 0;
        unsigned char present = 0;
        if (!ZelLayerReadInt(stream, storedType) || !ZelLayerReadBytes(stream, &present, 1))
            return false;
        // A type other than the expected one means the stream is not at the record for this slot,
        // so reading stops.
        if (storedType != type)
            return false;
        // Any value but 1 counts as absent, and the slot keeps what it held.
        if (present != 1)
            return true;
        // An element already in the slot is read into, not replaced. When the UV set record
        // creates one, it also fills the first channel's UV slot, so the later record for that
        // channel reads into the same element.
        KZelLayerElement* element = *SlotOf(type, uvFlag);
        if (!element)
            element = CreateLayerElementOfType(static_cast<ELayerElementType>(type), uvFlag);
        // User data cannot be made without its columns: its content has nowhere to go.
        return element && element->ContentReadFrom(stream);
    });
}

} // namespace zelsdk_2012_0
