/*
 * Implements the reference-counted records that a property entry is made of: an info with name,
 * type, label, limits and enum texts, a value, and a connection point. Records are built in place
 * in ZelSdkMalloc memory, and destroying one means running its destructor by hand and then freeing
 * the block. An entry takes a reference to each record it is given and drops it when the record is
 * replaced or the entry goes away. Flags pack values and a mask of locally set bits into one word.
 * Edits to an info or a new connection point are reported to the class default page, if there is
 * one.
 */
#include "object/kzelpropertyentry.h"

#include "core/kstringlist.h"
#include "core/kzelmemoryallocator.h"
#include "object/kzelobject.h"
#include "object/kzelplug.h"
#include "object/kzelpropertypage.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <typeinfo>

namespace zelsdk_2012_0 {

namespace {

typedef ZelPropertyFlags::eZelPropertyFlags eZelPropertyFlags;

// The low 16 bits hold the flag values and the high 16 bits say which of them are set locally, so
// flag 0x4 has its mask bit at 0x40000.
const uint32_t kValueBits = 0xFFFFu;

uint32_t MaskBits(eZelPropertyFlags flags) { return static_cast<uint32_t>(flags) << 16; }

// Type pages may be typed by further type pages; a loop among them is broken here.
const int kMaxTypeDepth = 32;

} // namespace

// ---------------------------------------------------------------------------------------
// Flags

bool KZelPropertyFlags::SetMask(eZelPropertyFlags flags)
{
    mFlagData |= MaskBits(flags);
    return true;
}

// Only the mask half is cleared, after which GetFlagsInheritType reports these flags as inherited
// again.
bool KZelPropertyFlags::UnsetMask(eZelPropertyFlags flags)
{
    mFlagData &= ~MaskBits(flags);
    return true;
}

// Turning a flag off also marks it as local: an explicit false is not the same as a flag never
// set, which would take the inherited value. For flag 0x2 and false, bit 0x20000 is set and bit
// 0x2 cleared.
bool KZelPropertyFlags::ModifyFlags(eZelPropertyFlags flags, bool value)
{
    mFlagData |= MaskBits(flags);
    if (value)
        mFlagData |= static_cast<uint32_t>(flags);
    else
        mFlagData &= ~static_cast<uint32_t>(flags);
    return true;
}

bool KZelPropertyFlags::SetFlags(eZelPropertyFlags flags, eZelPropertyFlags values)
{
    // Value bits not named in flags are carried over, and the mask only grows. From 0x00040006
    // with flags 0x3 and values 0x1, kept is 0x4, the value half becomes 0x5 and the result is
    // 0x00070005.
    const uint32_t kept = mFlagData & kValueBits & ~static_cast<uint32_t>(flags);
    mFlagData = (mFlagData & ~kValueBits) | ((static_cast<uint32_t>(values) | kept) & kValueBits) | MaskBits(flags);
    return true;
}

// Inherited bits count only where the mask is clear. With inherited 0x5, mask 0x4 and local value
// 0, the result is 0x1: the local false hides the inherited 0x4.
ZelPropertyFlags::eZelPropertyFlags KZelPropertyFlags::GetMergedFlags(eZelPropertyFlags inherited) const
{
    return static_cast<eZelPropertyFlags>((static_cast<uint32_t>(inherited) & ~static_cast<uint32_t>(GetMask())) |
                                          static_cast<uint32_t>(GetFlags()));
}

// One locally set bit among those asked for is enough to answer local; with mask 0x1, asking for
// 0x3 gives eZelLocal.
KZelInheritType KZelPropertyFlags::GetFlagsInheritType(eZelPropertyFlags flags) const
{
    return (GetMask() & flags) ? eZelLocal : eZelInherited;
}

// Compares values only, and only under the given flags; whether a bit is local or inherited makes
// no difference.
bool KZelPropertyFlags::Equal(const KZelPropertyFlags& other, eZelPropertyFlags flags) const
{
    return ((GetFlags() ^ other.GetFlags()) & flags) == 0;
}

// ---------------------------------------------------------------------------------------
// Infos

KZelPropertyInfo::KZelPropertyInfo(const KZelStringSymbol& name, EZelType type, KZelPropertyPage* typePage)
    : mRefCount(0),
      mName(name),
      mType(type),
      mTypeInfo(typePage),
      mUserTag(0),
      mMinMaxValue{},
      mUserData(nullptr),
      mEnumList(nullptr),
      mMinMaxType(eZelTypeNone),
      mClassDefault(nullptr)
{
}

// All limits share one type, so mMinMaxType serves to destroy each of them. The enum list was
// built in ZelSdkMalloc memory and has to be taken down the same way, not with delete.
KZelPropertyInfo::~KZelPropertyInfo()
{
    for (void*& limit : mMinMaxValue)
        zelDestroy(mMinMaxType, limit);
    if (mEnumList) {
        mEnumList->~KStringList();
        ZelSdkFree(mEnumList);
    }
}

// Gives null for a null name or when memory runs out. The new info has a count of 0 and belongs to
// nobody until an entry takes a reference.
KZelPropertyInfo* KZelPropertyInfo::New(const KZelStringSymbol& name, EZelType type, KZelPropertyPage* typePage)
{
    if (static_cast<const char*>(name) == nullptr)
        return nullptr;
    void* memory = ZelSdkMalloc(sizeof(KZelPropertyInfo));
    return memory ? new (memory) KZelPropertyInfo(name, type, typePage) : nullptr;
}

// An info typed by a page stores no type of its own; GetType reads it from that page.
KZelPropertyInfo* KZelPropertyInfo::Create(const char* name, KZelPropertyPage* typePage)
{
    return New(KZelStringSymbol(name), eZelTypeNone, typePage);
}

KZelPropertyInfo* KZelPropertyInfo::Create(const char* name, EZelType type)
{
    return New(KZelStringSymbol(name), type, nullptr);
}

KZelPropertyInfo* KZelPropertyInfo::Create(const KZelStringSymbol& name, KZelPropertyPage* typePage)
{
    return New(name, eZelTypeNone, typePage);
}

void KZelPropertyInfo::Destroy()
{
    this->~KZelPropertyInfo();
    ZelSdkFree(this);
}

// A single DecRef also destroys an info that no entry ever took, as its count goes from 0 to -1.
void KZelPropertyInfo::DecRef()
{
    if (--mRefCount <= 0)
        Destroy();
}

// Only the name and the type, or type page, carry over. The copy starts without label, limits,
// enum texts, user data or class default; the page argument is not used.
KZelPropertyInfo* KZelPropertyInfo::Clone(KZelPropertyPage*) const
{
    return New(mName, mTypeInfo ? eZelTypeNone : mType, mTypeInfo);
}

// Follows type pages to the info at id 0 of each, until one has no type page and states the type
// itself. A page without such an info, or a chain longer than the limit, gives eZelTypeNone.
EZelType KZelPropertyInfo::GetType() const
{
    const KZelPropertyInfo* info = this;
    for (int depth = 0; info && depth < kMaxTypeDepth; ++depth) {
        if (!info->mTypeInfo)
            return info->mType;
        info = info->mTypeInfo->FindPropertyItem<KZelPropertyInfo>(0);
    }
    return eZelTypeNone;
}

// Never returns null, so callers can use the text directly.
const char* KZelPropertyInfo::GetLabel() const
{
    const char* label = mLabel;
    return label ? label : "";
}

// Only an info with a class default page has anyone to tell. Setters call this only when something
// really differs, so repeating a value does not disturb the class default.
void KZelPropertyInfo::Changed() const
{
    if (mClassDefault)
        mClassDefault->ClassDefaultChanged();
}

void KZelPropertyInfo::SetLabel(const char* label)
{
    const KZelStringSymbol symbol(label);
    if (symbol == mLabel)
        return;
    mLabel = symbol;
    Changed();
}

void KZelPropertyInfo::SetUserTag(int tag)
{
    if (tag == mUserTag)
        return;
    mUserTag = tag;
    Changed();
}

void KZelPropertyInfo::SetUserData(void* data)
{
    if (data == mUserData)
        return;
    mUserData = data;
    Changed();
}

// The range is tested before the array is read, so any index may be asked about.
bool KZelPropertyInfo::HasMinMax(eValueIndex index) const
{
    return index >= 0 && index < eZelIndexCount && mMinMaxValue[index] != nullptr;
}

bool KZelPropertyInfo::GetMinMax(eValueIndex index, void* value, EZelType valueType) const
{
    return HasMinMax(index) && zelConvert(value, valueType, mMinMaxValue[index], mMinMaxType);
}

// A class default's info is shared by the objects of every manager, and each construction
// sets its limits again: setting the value already held writes nothing, so objects on other
// threads read their limits safely.
bool KZelPropertyInfo::SetExistingLimit(void* limit, const void* value, EZelType valueType)
{
    // Objects set their limits again at every construction, mostly to what they hold.
    if (valueType == mMinMaxType && zelIsEqual(limit, value, mMinMaxType))
        return true;
    // Room for converting most limits without touching the heap, aligned for any standard type. A
    // type larger than 128 bytes falls back to zelCreate.
    alignas(std::max_align_t) unsigned char room[128];
    // The order matters: the type is checked before it indexes the size table, and the value is
    // constructed only once it is known to fit.
    const bool onStack = mMinMaxType >= 0 && mMinMaxType < kZelTypeCount && zelTypeSizes[mMinMaxType] <= sizeof(room) &&
                         zelConstructAt(mMinMaxType, room);
    void* converted = onStack ? static_cast<void*>(room) : zelCreate(mMinMaxType);
    // With no room for a converted copy there is nothing to compare against, so the change is
    // reported and the limit written directly.
    if (!converted) {
        Changed();
        return zelConvert(limit, mMinMaxType, value, valueType);
    }
    // The value is brought to the limit's own type before comparing. Given the integer 5 for a
    // limit of 5.0, the copy becomes 5.0, proves equal, and nothing is written or reported. A
    // failed conversion leaves the limit as it was.
    bool done = zelConvert(converted, mMinMaxType, value, valueType);
    if (done && !zelIsEqual(limit, converted, mMinMaxType)) {
        Changed();
        done = zelConvert(limit, mMinMaxType, converted, mMinMaxType);
    }
    // The teardown must match how the copy was made: a value on the stack is only destructed, one
    // from zelCreate is also released.
    if (onStack)
        zelDestructAt(mMinMaxType, converted);
    else
        zelDestroy(mMinMaxType, converted);
    return done;
}

bool KZelPropertyInfo::SetMinMax(eValueIndex index, const void* value, EZelType valueType)
{
    if (index < 0 || index >= eZelIndexCount)
        return false;
    if (mMinMaxValue[index])
        return SetExistingLimit(mMinMaxValue[index], value, valueType);
    // Limits are made as values of the type, so texts, blobs and distances are sound too;
    // every limit keeps the type the first one was made with.
    bool anyLimit = false;
    for (const void* limit : mMinMaxValue)
        anyLimit = anyLimit || limit;
    // The first limit takes the property's type and later ones follow mMinMaxType, which has no
    // meaning before a limit exists. A minimum made as a double therefore makes an integer maximum
    // a double too.
    const EZelType type = anyLimit ? mMinMaxType : GetType();
    void* limit = zelCreate(type);
    if (!limit)
        return false;
    // The new limit is stored only after conversion succeeds, so a failure leaves the info
    // unchanged.
    if (!zelConvert(limit, type, value, valueType)) {
        zelDestroy(type, limit);
        return false;
    }
    mMinMaxType = type;
    mMinMaxValue[index] = limit;
    Changed();
    return true;
}

// Made on first use, so infos without enum texts carry only a null pointer. Returns null when
// memory runs out, which each caller checks.
KStringList* KZelPropertyInfo::GetOrCreateEnumList()
{
    if (!mEnumList) {
        void* memory = ZelSdkMalloc(sizeof(KStringList));
        mEnumList = memory ? new (memory) KStringList() : nullptr;
    }
    return mEnumList;
}

// Returns the new index, or -1 when the info is not an enum, the text is null or already listed,
// or no list can be made.
int KZelPropertyInfo::AddEnumValue(const char* text)
{
    if (!IsEnum() || !text)
        return -1;
    KStringList* list = GetOrCreateEnumList();
    if (!list || list->FindIndex(text) >= 0)
        return -1;
    const int index = list->Add(text);
    if (index >= 0)
        Changed();
    return index;
}

void KZelPropertyInfo::InsertEnumValue(int index, const char* text)
{
    if (!IsEnum() || !text)
        return;
    KStringList* list = GetOrCreateEnumList();
    if (!list)
        return;
    // The change is detected by comparing counts, so an insertion the list turns down is not
    // reported. Unlike AddEnumValue, this does not look for duplicates.
    const int count = list->GetCount();
    list->InsertAt(index, text);
    if (list->GetCount() != count)
        Changed();
}

int KZelPropertyInfo::GetEnumCount() const { return mEnumList ? mEnumList->GetCount() : 0; }

void KZelPropertyInfo::SetEnumValue(int index, const char* text)
{
    if (!IsEnum() || !text)
        return;
    KStringList* list = GetOrCreateEnumList();
    if (!list)
        return;
    // Writing the text already held ends here, so the class default hears only of real changes.
    const char* held = list->GetStringAt(index);
    if (held && std::strcmp(held, text) == 0)
        return;
    if (list->SetStringAt(index, text))
        Changed();
}

void KZelPropertyInfo::RemoveEnumValue(int index)
{
    if (!IsEnum())
        return;
    KStringList* list = GetOrCreateEnumList();
    if (!list)
        return;
    const int count = list->GetCount();
    list->RemoveAt(index);
    if (list->GetCount() != count)
        Changed();
}

const char* KZelPropertyInfo::GetEnumValue(int index) const
{
    // A list is made for an enum info only, and an info's type never changes: the type,
    // which a walk of the type pages finds, needs no look for every text read.
    return mEnumList ? mEnumList->GetStringAt(index) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Values

KZelPropertyValue* KZelPropertyValue::Create(const void* data, EZelType type)
{
    // The type indexes the size table below, so one outside the table is refused first.
    if (type < eZelTypeNone || type >= kZelTypeCount)
        return nullptr;
    // The data follows the record in the same block: every object holds many values.
    static_assert(sizeof(KZelPropertyValue) % alignof(std::max_align_t) == 0, "the data follows the record");
    void* memory = ZelSdkMalloc(sizeof(KZelPropertyValue) + zelTypeSizes[type]);
    if (!memory)
        return nullptr;
    KZelPropertyValue* value = new (memory) KZelPropertyValue(type);
    // A type of size 0 has no data: mData stays null, and Get and Set then return false.
    if (zelTypeSizes[type] == 0)
        return value;
    // The address just past the record is where the data starts; the assertion above keeps it
    // aligned for any standard type.
    value->mData = value + 1;
    zelConstructAt(type, value->mData);
    // A reference value ignores the data passed in and stays as zelConstructAt made it. For other
    // types the data must already be of this same type.
    if (data && type != eZelTypeReference)
        zelConvert(value->mData, type, data, type);
    return value;
}

// Only the data's own destructor runs here; its memory is part of the record's block and goes with
// it in Destroy.
KZelPropertyValue::~KZelPropertyValue()
{
    if (mData)
        zelDestructAt(mType, mData);
}

void KZelPropertyValue::Destroy()
{
    this->~KZelPropertyValue();
    ZelSdkFree(this);
}

void KZelPropertyValue::DecRef()
{
    if (--mRefCount <= 0)
        Destroy();
}

// The value is converted to the type the caller asks for, and Set converts the other way, so the
// stored type never changes.
bool KZelPropertyValue::Get(void* value, EZelType valueType) const
{
    return mData && zelConvert(value, valueType, mData, mType);
}

bool KZelPropertyValue::Set(const void* value, EZelType valueType)
{
    return mData && zelConvert(mData, mType, value, valueType);
}

// ---------------------------------------------------------------------------------------
// Connection records

KZelPropertyConnect::KZelPropertyConnect(KZelPropertyPage* page, int propertyId)
    : mPage(page), mPropertyId(propertyId), mRefCount(0), mConnectionPoint(this)
{
}

KZelPropertyConnect* KZelPropertyConnect::Create(KZelPropertyPage* page, int propertyId)
{
    void* memory = ZelSdkMalloc(sizeof(KZelPropertyConnect));
    if (!memory)
        return nullptr;
    // A class default that gains a connection point may be connected through it.
    if (page)
        page->ClassDefaultChanged();
    return new (memory) KZelPropertyConnect(page, propertyId);
}

KZelPropertyConnect* KZelPropertyConnect::FromPoint(KZelConnectionPoint* point)
{
    // KPoint is final: its exact type answers what a dynamic_cast would, at a fraction of the
    // cost on a path every connection walk takes.
    if (!point || typeid(*point) != typeid(KPoint))
        return nullptr;
    // The point's data is the record that contains it, set in the constructor, so this leads from
    // a neighbour's point back to its record.
    return static_cast<KZelPropertyConnect*>(static_cast<KPoint*>(point)->GetData());
}

// Each step reads only what the earlier steps asked to have loaded: the point, its record, the
// page, then the object. Steps are therefore meant to run in rising order, with other work between
// them. They are hints only, and leaving one out changes no result.
void KZelPropertyConnect::Prefetch(KZelConnectionPoint* point, int step)
{
    if (!point)
        return;
    if (step == 0) {
        __builtin_prefetch(point);
        return;
    }
    const KZelPropertyConnect* record = FromPoint(point);
    if (!record)
        return;
    if (step == 1) {
        __builtin_prefetch(&record->mPage);
        return;
    }
    const KZelPropertyPage* page = record->mPage;
    if (!page)
        return;
    if (step == 2) {
        page->PrefetchDataPtr();
        return;
    }
    // Only a root property's page belongs to an object.
    const auto* object = static_cast<const KZelObject*>(record->mPropertyId == 0 ? page->GetDataPtr() : nullptr);
    if (!object)
        return;
    if (step == 3)
        object->PrefetchRecord();
    else
        object->PrefetchClassAndName();
}

void KZelPropertyConnect::Destroy()
{
    // In wipe mode the connection list is wiped before the destructor runs on the point.
    if (KZelPlug::GetWipeMode())
        mConnectionPoint.WipeConnectionList();
    this->~KZelPropertyConnect();
    ZelSdkFree(this);
}

void KZelPropertyConnect::DecRef()
{
    if (--mRefCount <= 0)
        Destroy();
}

// Joins the two points and nothing more: owners are asked and told further up, in
// KZelProperty::Change. A null record gives false, here and in the calls below.
bool KZelPropertyConnect::ConnectSrc(KZelPropertyConnect* other, kZelConnectionType type)
{
    return other && mConnectionPoint.ConnectSrc(&other->mConnectionPoint, type);
}

bool KZelPropertyConnect::ConnectDst(KZelPropertyConnect* other, kZelConnectionType type)
{
    return other && mConnectionPoint.ConnectDst(&other->mConnectionPoint, type);
}

bool KZelPropertyConnect::DisconnectSrc(KZelPropertyConnect* other)
{
    return other && mConnectionPoint.DisconnectSrc(&other->mConnectionPoint);
}

bool KZelPropertyConnect::DisconnectDst(KZelPropertyConnect* other)
{
    return other && mConnectionPoint.DisconnectDst(&other->mConnectionPoint);
}

bool KZelPropertyConnect::IsConnectedSrc(KZelPropertyConnect* other) const
{
    return other && mConnectionPoint.IsConnectedSrc(&other->mConnectionPoint);
}

bool KZelPropertyConnect::IsConnectedDst(KZelPropertyConnect* other) const
{
    return other && mConnectionPoint.IsConnectedDst(&other->mConnectionPoint);
}

// A null filter means all connections, so a caller for whom a missing filter means no match must
// check before calling.
int KZelPropertyConnect::GetSrcCount(KZelConnectionPointFilter* filter)
{
    return filter ? mConnectionPoint.GetSrcCount(filter) : mConnectionPoint.GetSrcCount();
}

int KZelPropertyConnect::GetDstCount(KZelConnectionPointFilter* filter)
{
    return filter ? mConnectionPoint.GetDstCount(filter) : mConnectionPoint.GetDstCount();
}

// Gives null when the neighbouring point is not a KPoint, as FromPoint cannot reach a record from
// it.
KZelPropertyConnect* KZelPropertyConnect::GetSrc(KZelConnectionPointFilter* filter, int index)
{
    return FromPoint(filter ? mConnectionPoint.GetSrc(index, filter) : mConnectionPoint.GetSrc(index));
}

KZelPropertyConnect* KZelPropertyConnect::GetDst(KZelConnectionPointFilter* filter, int index)
{
    return FromPoint(filter ? mConnectionPoint.GetDst(index, filter) : mConnectionPoint.GetDst(index));
}

void KZelPropertyConnect::ClearConnectCache() { mConnectionPoint.SubConnectRemoveAll(); }

void KZelPropertyConnect::WipeAllConnections() { mConnectionPoint.WipeConnectionList(); }

// ---------------------------------------------------------------------------------------
// Entries

KZelPropertyEntry::KZelPropertyEntry(int parentId, KZelPropertyInfo* info, KZelPropertyValue* value,
                                     KZelPropertyConnect* connect)
    : mInfo(nullptr), mValue(nullptr), mConnect(nullptr), mParentId(parentId)
{
    // The slots had to be null first, because Set drops whatever reference the slot held before.
    Set(info);
    Set(value);
    Set(connect);
}

KZelPropertyEntry::~KZelPropertyEntry()
{
    // The casts pick the overload; a null record only releases the one held, destroying it if this
    // was the last reference.
    Set(static_cast<KZelPropertyInfo*>(nullptr));
    Set(static_cast<KZelPropertyValue*>(nullptr));
    Set(static_cast<KZelPropertyConnect*>(nullptr));
}

namespace {

template <typename Item>
void Replace(Item*& slot, Item* item)
{
    // The new reference is taken before the old one is dropped. Setting the item already held,
    // with a count of 1, would otherwise destroy it and leave the slot pointing at freed memory.
    if (item)
        item->IncRef();
    Item* old = slot;
    slot = item;
    if (old)
        old->DecRef();
}

} // namespace

void KZelPropertyEntry::Set(KZelPropertyInfo* info) { Replace(mInfo, info); }
void KZelPropertyEntry::Set(KZelPropertyValue* value) { Replace(mValue, value); }
void KZelPropertyEntry::Set(KZelPropertyConnect* connect) { Replace(mConnect, connect); }

// The mask is tested rather than the values, so a flag explicitly set to false still keeps the
// entry from counting as empty.
bool KZelPropertyEntry::IsEmpty() const { return !mInfo && !mValue && !mConnect && mFlags.GetMask() == 0; }

// ---------------------------------------------------------------------------------------
// Id generators

KZelPropertyIdGenerator* KZelPropertyIdGenerator::Create()
{
    void* memory = ZelSdkMalloc(sizeof(KZelPropertyIdGenerator));
    if (!memory)
        return nullptr;
    KZelPropertyIdGenerator* generator = new (memory) KZelPropertyIdGenerator();
    // Unlike an info, which starts at 0, a generator is handed out with one reference that the
    // caller must drop.
    generator->IncRef();
    return generator;
}

void KZelPropertyIdGenerator::DecRef()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire and release ordering makes what other threads wrote before dropping theirs
    // visible to the destructor.
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) <= 1) {
        this->~KZelPropertyIdGenerator();
        ZelSdkFree(this);
    }
}

} // namespace zelsdk_2012_0
