#include "object/kzelpropertypage.h"

#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

// ---------------------------------------------------------------------------------------
// Construction and destruction

namespace {

// An item made for an entry that could not be made is freed again.
template <typename Item>
void DestroyUnowned(Item* item)
{
    if (item && item->GetRef() == 0)
        item->Destroy();
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const char* left, const char* right)
{
    for (; *left && *right; ++left, ++right) {
        if (LowerAscii(*left) != LowerAscii(*right))
            return false;
    }
    return *left == *right;
}

// The pages of a class family live on every thread that makes objects of the class, and
// objects may be released while the process exits: the lock is never destroyed.
std::mutex& SharedNameIndexLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::atomic<unsigned int> gClassDefaultRevision(0);

} // namespace

unsigned int KZelPropertyPage::GetClassDefaultRevision() { return gClassDefaultRevision.load(std::memory_order_relaxed); }

void KZelPropertyPage::ReviseClassDefaults() { gClassDefaultRevision.fetch_add(1, std::memory_order_relaxed); }

void KZelPropertyPage::ShareAsClassDefault()
{
    mClassDefault = true;
    const KZelPropertyInfo* none = nullptr;
    for (const KZelPropertyEntryMap::RecordType* record = mEntryMap.Minimum(); record; record = record->Successor()) {
        if (KZelPropertyInfo* info = record->GetValue()->Get(none))
            info->ShareAsClassDefault(this);
    }
}

void KZelPropertyPage::NoteChange() const
{
    // A class default changes through the objects of any thread; any other page only on the
    // one thread its family is used from, which needs no locked add.
    if (mClassDefault)
        mChangeCount.fetch_add(1, std::memory_order_relaxed);
    else
        mChangeCount.store(mChangeCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void KZelPropertyPage::SetDataPtr(void* data)
{
    if (data != mDataPtr) {
        NoteChange();
        ClassDefaultChanged();
    }
    mDataPtr = data;
}

KZelPropertyPage::KZelPropertyPage(KZelPropertyPage* instanceOf)
    : mInstanceOf(nullptr),
      mInstanceSlot(-1),
      mDataPtr(nullptr),
      mCreateOrFindScope(0),
      mSharedNameIndexRevision(0),
      mOwnRevision(0),
      mIdGenerator(nullptr),
      mNameCacheRevision(0),
      mNameCacheComplete(true),
      mClassDefault(false),
      mClassDefaultChanged(false),
      mChangeCount(0)
{
    if (!instanceOf) {
        mIdGenerator = KZelPropertyIdGenerator::Create();
        return;
    }
    mInstanceSlot = instanceOf->mInstances.Add(this);
    if (mInstanceSlot < 0)
        return;
    mInstanceOf = instanceOf;
    mIdGenerator = instanceOf->mIdGenerator;
    mIdGenerator->IncRef();
    // An instance may change the infos it shares with its page. Every object is an instance
    // of its class default, which ClassDefaultChanged covers.
    if (!instanceOf->mClassDefault)
        instanceOf->NoteChange();
}

KZelPropertyPage* KZelPropertyPage::New(KZelPropertyPage* instanceOf)
{
    void* memory = ZelSdkMalloc(sizeof(KZelPropertyPage));
    if (!memory)
        return nullptr;
    KZelPropertyPage* page = new (memory) KZelPropertyPage(instanceOf);
    if (!page->mIdGenerator) {
        page->Destroy();
        return nullptr;
    }
    return page;
}

KZelPropertyPage* KZelPropertyPage::NewRoot(KZelPropertyInfo* info)
{
    if (!info)
        return nullptr;
    KZelPropertyPage* page = New(nullptr);
    if (!page) {
        info->Destroy();
        return nullptr;
    }
    if (page->AddItems(-1, info, KZelPropertyValue::Create(nullptr, info->GetType()), nullptr, true) != 0) {
        page->Destroy();
        return nullptr;
    }
    return page;
}

KZelPropertyPage* KZelPropertyPage::Create(KZelPropertyPage* instanceOf)
{
    return instanceOf ? New(instanceOf) : NewRoot(KZelPropertyInfo::Create("", eZelTypeNone));
}

KZelPropertyPage* KZelPropertyPage::Create(const char* name, EZelType type)
{
    return NewRoot(KZelPropertyInfo::Create(name, type));
}

KZelPropertyPage* KZelPropertyPage::Create(const char* name, KZelPropertyPage* typeInfo)
{
    return typeInfo ? NewRoot(KZelPropertyInfo::Create(name, typeInfo)) : nullptr;
}

void KZelPropertyPage::Destroy()
{
    this->~KZelPropertyPage();
    ZelSdkFree(this);
}

KZelPropertyPage::~KZelPropertyPage()
{
    // The infos that outlive a class default (in its detached instances) are no longer one's.
    const KZelPropertyInfo* none = nullptr;
    for (const KZelPropertyEntryMap::RecordType* record = mClassDefault ? mEntryMap.Minimum() : nullptr; record;
         record = record->Successor()) {
        KZelPropertyInfo* info = record->GetValue()->Get(none);
        if (info && info->GetClassDefault() == this)
            info->ShareAsClassDefault(nullptr);
    }
    for (int i = 0; i < mInstances.GetCount(); ++i)
        DetachInstance(mInstances[i]);
    mEntryMap.Clear();
    if (mInstanceOf) {
        // The last instance takes this one's place.
        KArrayTemplate<KZelPropertyPage*>& siblings = mInstanceOf->mInstances;
        KZelPropertyPage* last = siblings[siblings.GetCount() - 1];
        siblings[mInstanceSlot] = last;
        last->mInstanceSlot = mInstanceSlot;
        siblings.RemoveLast();
        if (!mInstanceOf->mClassDefault)
            mInstanceOf->NoteChange();
    }
    if (mIdGenerator)
        mIdGenerator->DecRef();
    mInstanceOf = nullptr;
    mInstances.Clear();
    ReleaseNameCache();
    {
        std::lock_guard<std::mutex> guard(SharedNameIndexLock());
        mSharedNameIndex.reset();
    }
}

// The instance keeps what it saw through this page: its values (copied), its infos (shared,
// with their labels, limits and enum strings) and its merged flags. Connections stay with
// the pages that made them.
void KZelPropertyPage::DetachInstance(KZelPropertyPage* instance)
{
    for (int id = 0; id < GetPropertyEntryCount(); ++id) {
        if (!instance->GetPropertyEntry(id))
            continue;
        KZelPropertyFlags flags;
        flags.SetFlags(ZelPropertyFlags::eZelPropertyFlagsAll, instance->GetFlags(id));
        KZelPropertyEntry* entry = instance->ChangePropertyEntryState(id, eZelLocal);
        if (!entry)
            continue;
        KZelPropertyPage* holder = nullptr;
        KZelPropertyInfo* info = instance->FindPropertyItem<KZelPropertyInfo>(id, &holder);
        if (info && holder != instance)
            entry->Set(info);
        KZelPropertyValue* value = instance->FindPropertyItem<KZelPropertyValue>(id, &holder);
        if (value && holder != instance) {
            if (KZelPropertyValue* copy = value->Clone(instance))
                entry->Set(copy);
        }
        entry->Set(flags);
    }
    instance->mInstanceOf = nullptr;
    instance->NoteChange();
}

// ---------------------------------------------------------------------------------------
// Entries and ids

int KZelPropertyPage::GetPropertyEntryCount() const
{
    int count = 0;
    for (const KZelPropertyPage* from = this; from; from = from->mInstanceOf) {
        const KZelPropertyEntryMap::RecordType* last = from->mEntryMap.Maximum();
        if (last && last->GetKey() + 1 > count)
            count = last->GetKey() + 1;
    }
    return count;
}

int KZelPropertyPage::GetMinimumPropertyIdAndEntry(int id, KZelPropertyEntry** entry) const
{
    const int after = id < 0 ? 0 : id;
    int best = -1;
    KZelPropertyEntry* bestEntry = nullptr;
    // Farther pages win ties: an id both pages hold answers with the chain's entry.
    for (const KZelPropertyPage* from = this; from; from = from->mInstanceOf) {
        const KZelPropertyEntryMap::RecordType* record = from->mEntryMap.UpperBound(after);
        if (record && (best == -1 || record->GetKey() <= best)) {
            best = record->GetKey();
            bestEntry = record->GetValue();
        }
    }
    if (entry)
        *entry = bestEntry;
    return best;
}

int KZelPropertyPage::GetMinimumPropertyId(int id, bool useNext) const
{
    const int next = GetMinimumPropertyIdAndEntry(id);
    if (next != -1 || !useNext)
        return next;
    return (id < 0 ? 0 : id) + 1;
}

KZelPropertyEntry* KZelPropertyPage::InsertEntry(int id, int parentId)
{
    NoteChange();
    ClassDefaultChanged();
    return mEntryMap.Emplace(id, parentId, nullptr, nullptr, nullptr);
}

void KZelPropertyPage::EraseEntry(int id)
{
    NoteChange();
    ClassDefaultChanged();
    // Out of the table before it goes, so nothing its destruction sets off can reach it.
    mEntryMap.Erase(id);
}

bool KZelPropertyPage::RemoveProperty(int id)
{
    if (!Owns(id))
        return false;
    EraseEntry(id);
    ReviseFamily(false);
    return true;
}

void KZelPropertyPage::ReviseFamily(bool cachedHere)
{
    // A cache that was current and took the change in stays current; every other page of
    // the family refills its own on its next search.
    const bool current = IsNameCacheCurrent();
    mOwnRevision.fetch_add(1, std::memory_order_relaxed);
    mIdGenerator->Revise();
    if (cachedHere && current)
        mNameCacheRevision = mIdGenerator->GetRevision();
}

// ---------------------------------------------------------------------------------------
// The property tree

int KZelPropertyPage::GetParent(int id) const
{
    const KZelPropertyEntry* entry = GetPropertyEntry(id);
    return entry ? entry->GetParentId() : -1;
}

bool KZelPropertyPage::IsChildOf(int id, int parentId) const
{
    const KZelPropertyEntry* entry = GetPropertyEntry(id);
    return entry ? entry->GetParentId() == parentId : parentId == -1;
}

bool KZelPropertyPage::IsDescendentOf(int id, int ancestorId) const
{
    if (ancestorId <= 0)
        return true;
    // Parents have smaller ids than their children, so the walk ends.
    for (int parent = GetParent(id); parent != -1 && parent >= ancestorId; parent = GetParent(parent)) {
        if (parent == ancestorId)
            return true;
    }
    return false;
}

int KZelPropertyPage::GetChild(int id) const
{
    if (id == -1)
        return -1;
    KZelPropertyEntry* entry = nullptr;
    for (int next = GetMinimumPropertyIdAndEntry(id, &entry); next != -1;
         next = GetMinimumPropertyIdAndEntry(next, &entry)) {
        if (entry->GetParentId() == id)
            return next;
    }
    return -1;
}

int KZelPropertyPage::GetSibling(int id) const
{
    const int parent = GetParent(id);
    if (parent == -1)
        return -1;
    KZelPropertyEntry* entry = nullptr;
    for (int next = GetMinimumPropertyIdAndEntry(id, &entry); next != -1;
         next = GetMinimumPropertyIdAndEntry(next, &entry)) {
        if (entry->GetParentId() == parent)
            return next;
    }
    return -1;
}

int KZelPropertyPage::GetFirstDescendent(int id) const { return GetNextDescendent(id, id); }

int KZelPropertyPage::GetNextDescendent(int ancestorId, int currentId) const
{
    if (currentId == -1)
        return -1;
    KZelPropertyEntry* entry = nullptr;
    for (int next = GetMinimumPropertyIdAndEntry(currentId, &entry); next != -1;
         next = GetMinimumPropertyIdAndEntry(next, &entry)) {
        if (entry->GetParentId() != -1 && (ancestorId <= 0 || IsDescendentOf(next, ancestorId)))
            return next;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// Adding properties

struct KZelPropertyPage::TypeExpansion
{
    const KZelPropertyPage* mTypePage;
    const TypeExpansion* mOuter;
};

int KZelPropertyPage::Add(int parentId, const char* name, EZelType type)
{
    if (!GetPropertyEntry(parentId))
        return -1;
    return AddItems(parentId, KZelPropertyInfo::Create(name, type), KZelPropertyValue::Create(nullptr, type), nullptr,
                    true);
}

int KZelPropertyPage::Add(int parentId, const char* name, KZelPropertyPage* typeInfo)
{
    if (!typeInfo || !GetPropertyEntry(parentId))
        return -1;
    return AddItems(parentId, KZelPropertyInfo::Create(name, typeInfo),
                    KZelPropertyValue::Create(nullptr, typeInfo->GetType(0)), nullptr, true);
}

int KZelPropertyPage::AddItems(int parentId, KZelPropertyInfo* info, KZelPropertyValue* value,
                               KZelPropertyConnect* connect, bool copyTypeChildren, const TypeExpansion* expanding)
{
    KZelPropertyEntry* entry = nullptr;
    const int id = info && mIdGenerator->GetNextId() < INT_MAX ? mIdGenerator->GetNextIdAndInc() : -1;
    if (id != -1)
        entry = mEntryMap.Emplace(id, parentId, info, value, connect);
    if (!entry) {
        DestroyUnowned(info);
        DestroyUnowned(value);
        DestroyUnowned(connect);
        return -1;
    }
    NoteChange();
    KZelPropertyFlags flags;
    flags.ModifyFlags(ZelPropertyFlags::eZelPropertyFlagsAll, false);
    entry->Set(flags);
    if (mClassDefault) {
        info->ShareAsClassDefault(this);
        ClassDefaultChanged();
    }
    const bool cached = mCreateOrFindScope != 0;
    if (cached)
        CacheName(parentId, info, id);
    ReviseFamily(cached);
    if (copyTypeChildren && info->GetTypeInfo())
        CopyTypeChildren(id, info->GetTypeInfo(), expanding);
    return id;
}

void KZelPropertyPage::CopyTypeChildren(int id, KZelPropertyPage* typeInfo, const TypeExpansion* expanding)
{
    // A type page that holds a property of its own type would expand without end.
    for (const TypeExpansion* outer = expanding; outer; outer = outer->mOuter) {
        if (outer->mTypePage == typeInfo)
            return;
    }
    const TypeExpansion here = {typeInfo, expanding};
    for (int child = typeInfo->GetChild(0); child != -1; child = typeInfo->GetSibling(child)) {
        const KZelPropertyInfo* info = typeInfo->FindInfo(child);
        const KZelPropertyValue* value = typeInfo->FindPropertyItem<KZelPropertyValue>(child);
        // The new property gets its connect item when it is first connected.
        AddItems(id, info ? info->Clone(this) : nullptr, value ? value->Clone(this) : nullptr, nullptr, true, &here);
    }
}

// ---------------------------------------------------------------------------------------
// Search by name

int KZelPropertyPage::NameKeyCompare::operator()(const NameKey& left, const NameKey& right) const
{
    if (left.mParentId != right.mParentId)
        return left.mParentId < right.mParentId ? -1 : 1;
    // Ordered as strcmp orders, which most pairs decide by their first letter.
    const unsigned char a = static_cast<unsigned char>(left.mName[0]);
    const unsigned char b = static_cast<unsigned char>(right.mName[0]);
    if (a != b)
        return a < b ? -1 : 1;
    return a == 0 ? 0 : std::strcmp(left.mName + 1, right.mName + 1);
}

unsigned int KZelPropertyPage::GetFamilyRevision() const { return mIdGenerator->GetRevision(); }

bool KZelPropertyPage::IsNameCacheCurrent() const { return mNameCacheRevision == mIdGenerator->GetRevision(); }

void KZelPropertyPage::BeginCreateOrFindProperty()
{
    if (mCreateOrFindScope != 0)
        return;
    // Stale until the first search fills it: a scope in which every property is reached
    // through a member it already holds costs no filling.
    mNameCache.Clear();
    mNameCacheRevision = mIdGenerator->GetRevision() - 1u;
    mCreateOrFindScope = 1;
}

void KZelPropertyPage::EndCreateOrFindProperty()
{
    if (mCreateOrFindScope == 0)
        return;
    if (--mCreateOrFindScope == 0)
        ReleaseNameCache();
}

bool KZelPropertyPage::HasName(const KZelPropertyInfo* info, const char* name, bool caseSensitive) const
{
    // Most names a search passes differ in their first letter: no call for those.
    const char* own = info->GetName();
    if (caseSensitive)
        return *own == *name && std::strcmp(own, name) == 0;
    return LowerAscii(*own) == LowerAscii(*name) && EqualsNoCase(own, name);
}

namespace {

/// The ids of a page and its instance-of chain in ascending order, each with the entry of the
/// farthest page that holds it: a step of the walk costs no search of the pages' maps.
template <typename Record>
class KIdWalk
{
public:
    /// The pages' records above the id, the page's own first.
    void Add(const Record* record)
    {
        if (mCount < kInline)
            mInline[mCount] = record;
        else
            mMore.push_back(record);
        ++mCount;
    }
    /// The next id, or -1 after the last.
    int Next(KZelPropertyEntry** entry)
    {
        int best = -1;
        for (int i = 0; i < mCount; ++i) {
            const Record* record = At(i);
            if (record && (best == -1 || record->GetKey() <= best)) {
                best = record->GetKey();
                *entry = record->GetValue();
            }
        }
        for (int i = 0; best != -1 && i < mCount; ++i) {
            const Record*& record = At(i);
            if (record && record->GetKey() == best)
                record = record->Successor();
        }
        return best;
    }

private:
    static constexpr int kInline = 4;
    const Record*& At(int i) { return i < kInline ? mInline[i] : mMore[static_cast<size_t>(i - kInline)]; }

    const Record* mInline[kInline] = {};
    std::vector<const Record*> mMore;
    int mCount = 0;
};

} // namespace

void KZelPropertyPage::ReleaseNameCache() const
{
    mNameIndex.reset();
    mNameCache.Clear();
}

void KZelPropertyPage::FillNameCache() const
{
    ReleaseNameCache();
    mNameCacheRevision = mIdGenerator->GetRevision();
    mNameCacheComplete = true;
    try {
        if (!FillFromInstanceOf())
            mNameIndex = BuildNameIndex();
    } catch (const std::bad_alloc&) {
        ReleaseNameCache();
        mNameCacheComplete = false;
    }
}

std::shared_ptr<const KZelPropertyPage::NameIndex> KZelPropertyPage::BuildNameIndex() const
{
    KIdWalk<KZelPropertyEntryMap::RecordType> walk;
    size_t bound = 0; // ids held by several pages of the chain count once each
    for (const KZelPropertyPage* from = this; from; from = from->mInstanceOf) {
        walk.Add(from->mEntryMap.Minimum());
        bound += static_cast<size_t>(from->mEntryMap.GetSize());
    }
    auto index = std::make_shared<NameIndex>();
    index->reserve(bound);
    KZelPropertyEntry* entry = nullptr;
    for (int id = walk.Next(&entry); id != -1; id = walk.Next(&entry)) {
        const KZelPropertyInfo* info = entry->Get(static_cast<KZelPropertyInfo*>(nullptr));
        if (!info)
            info = FindInfo(id);
        if (info)
            index->push_back(NameRecord{NameKey{entry->GetParentId(), info->GetName()}, id});
    }
    // Ids break ties, so the first, smallest id of a name comes first.
    std::sort(index->begin(), index->end(), [](const NameRecord& left, const NameRecord& right) {
        const int order = NameKeyCompare()(left.mKey, right.mKey);
        return order != 0 ? order < 0 : left.mId < right.mId;
    });
    return index;
}

bool KZelPropertyPage::FillFromInstanceOf() const
{
    const KZelPropertyPage* classPage = mInstanceOf;
    if (!classPage || classPage->mInstanceOf)
        return false;
    // An id both pages hold is named by the class page's info, as a walk of the chain names
    // it, unless only this page holds an info for it. An id only this page holds is an extra
    // property; the map answers with the smaller id when the class page has the name too.
    for (const auto* record = mEntryMap.Minimum(); record; record = record->Successor()) {
        const KZelPropertyEntry* entry = record->GetValue();
        const KZelPropertyInfo* info = entry->Get(static_cast<KZelPropertyInfo*>(nullptr));
        if (const auto* classRecord = classPage->mEntryMap.Find(record->GetKey())) {
            if (info && !classRecord->GetValue()->Get(static_cast<KZelPropertyInfo*>(nullptr))) {
                mNameCache.Clear();
                mNameCacheComplete = true;
                return false;
            }
        } else if (info && !mNameCache.Insert(NameKey{entry->GetParentId(), info->GetName()}, record->GetKey()).mFirst) {
            mNameCacheComplete = false;
        }
    }
    mNameIndex = classPage->GetSharedNameIndex();
    return true;
}

std::shared_ptr<const KZelPropertyPage::NameIndex> KZelPropertyPage::GetSharedNameIndex() const
{
    std::lock_guard<std::mutex> guard(SharedNameIndexLock());
    const unsigned int revision = mOwnRevision.load(std::memory_order_relaxed);
    if (!mSharedNameIndex || mSharedNameIndexRevision != revision) {
        mSharedNameIndex = BuildNameIndex();
        mSharedNameIndexRevision = revision;
    }
    return mSharedNameIndex;
}

namespace {

template <typename Index, typename Key, typename Compare>
int FindInIndex(const Index* index, const Key& key, Compare compare)
{
    if (!index)
        return -1;
    const auto found = std::lower_bound(index->begin(), index->end(), key, [&](const auto& record, const Key& key) {
        return compare(record.mKey, key) < 0;
    });
    return found != index->end() && compare(found->mKey, key) == 0 ? found->mId : -1;
}

} // namespace

int KZelPropertyPage::FindCachedName(int parentId, const char* name) const
{
    const NameKey key{parentId, name};
    int id = FindInIndex(mNameIndex.get(), key, NameKeyCompare());
    const KZelPropertyNameCache::RecordType* record = mNameCache.Find(key);
    if (record && (id == -1 || record->GetValue() < id))
        id = record->GetValue();
    return id;
}

void KZelPropertyPage::CacheName(int parentId, const KZelPropertyInfo* info, int id) const
{
    // The first, smallest id of a name keeps its place. Ids only grow, so a name cached
    // already holds a smaller one: the map keeps what it holds, and only the array needs
    // a look.
    const NameKey key{parentId, info->GetName()};
    if (FindInIndex(mNameIndex.get(), key, NameKeyCompare()) != -1)
        return;
    if (!mNameCache.Insert(key, id).mFirst)
        mNameCacheComplete = false;
}

int KZelPropertyPage::ScanChildren(int parentId, const char* name, KZelPropertyPage* typeInfo,
                                   bool caseSensitive) const
{
    // An entry's info, when it has one, is the info that applies: every page of a family
    // holds the same name and type for an id.
    const auto matches = [&](int id, const KZelPropertyEntry* entry) {
        const KZelPropertyInfo* info = entry->Get(static_cast<KZelPropertyInfo*>(nullptr));
        if (!info)
            info = FindInfo(id);
        return info && (!typeInfo || info->GetTypeInfo() == typeInfo) && HasName(info, name, caseSensitive);
    };
    // The root is the one property without a parent.
    if (parentId == -1) {
        const KZelPropertyEntry* root = GetParent(0) == -1 ? GetPropertyEntry(0) : nullptr;
        return root && matches(0, root) ? 0 : -1;
    }
    // The children of the parent in id order, as GetChild and GetSibling give them.
    KIdWalk<KZelPropertyEntryMap::RecordType> walk;
    for (const KZelPropertyPage* from = this; from; from = from->mInstanceOf)
        walk.Add(from->mEntryMap.UpperBound(parentId));
    KZelPropertyEntry* entry = nullptr;
    for (int id = walk.Next(&entry); id != -1; id = walk.Next(&entry)) {
        if (entry->GetParentId() == parentId && matches(id, entry))
            return id;
    }
    return -1;
}

int KZelPropertyPage::FastFind(int parentId, const char* name, KZelPropertyPage* typeInfo, bool caseSensitive) const
{
    if (!name)
        return -1;
    // The cache is ordered case-sensitively, so only case-sensitive searches can use it.
    if (caseSensitive && mCreateOrFindScope != 0) {
        if (!IsNameCacheCurrent())
            FillNameCache();
        if (mNameCacheComplete) {
            const int id = FindCachedName(parentId, name);
            if (id == -1)
                return -1;
            const KZelPropertyInfo* info = FindInfo(id);
            if (!typeInfo || (info && info->GetTypeInfo() == typeInfo))
                return id;
        }
    }
    return ScanChildren(parentId, name, typeInfo, caseSensitive);
}

int KZelPropertyPage::Find(int parentId, const char* path, KZelPropertyPage* typeInfo, bool caseSensitive,
                           const char* separators) const
{
    if (!path)
        return -1;
    while (separators && *separators) {
        const size_t length = std::strcspn(path, separators);
        if (path[length] == '\0')
            break;
        parentId = FastFind(parentId, std::string(path, length).c_str(), nullptr, caseSensitive);
        if (parentId == -1)
            return -1;
        path += length + 1;
    }
    return FastFind(parentId, path, typeInfo, caseSensitive);
}

// ---------------------------------------------------------------------------------------
// Info accessors

const char* KZelPropertyPage::GetName(int id) const
{
    const KZelPropertyInfo* info = FindInfo(id);
    return info ? static_cast<const char*>(info->GetName()) : "";
}

const char* KZelPropertyPage::GetLabel(int id) const
{
    const KZelPropertyInfo* info = FindInfo(id);
    return info ? info->GetLabel() : "";
}

bool KZelPropertyPage::SetLabel(int id, const char* label)
{
    NoteChange();
    KZelPropertyInfo* info = FindInfo(id);
    if (info)
        info->SetLabel(label);
    return info != nullptr;
}

void* KZelPropertyPage::GetUserData(int id) const
{
    const KZelPropertyInfo* info = FindInfo(id);
    return info ? info->GetUserData() : nullptr;
}

bool KZelPropertyPage::SetUserData(int id, const void* data)
{
    NoteChange();
    KZelPropertyInfo* info = FindInfo(id);
    if (info)
        info->SetUserData(const_cast<void*>(data));
    return info != nullptr;
}

int KZelPropertyPage::GetUserTag(int id) const
{
    const KZelPropertyInfo* info = FindInfo(id);
    return info ? info->GetUserTag() : 0;
}

bool KZelPropertyPage::SetUserTag(int id, int tag)
{
    NoteChange();
    KZelPropertyInfo* info = FindInfo(id);
    if (info)
        info->SetUserTag(tag);
    return info != nullptr;
}

EZelType KZelPropertyPage::GetType(int id) const
{
    const KZelPropertyInfo* info = FindInfo(id);
    return info ? info->GetType() : eZelTypeNone;
}

KZelPropertyPage* KZelPropertyPage::GetTypeInfo(int id) const
{
    const KZelPropertyInfo* info = FindInfo(id);
    return info ? info->GetTypeInfo() : nullptr;
}

int KZelPropertyPage::AddEnumValue(int id, const char* text)
{
    NoteChange();
    KZelPropertyInfo* info = FindInfo(id);
    return info ? info->AddEnumValue(text) : -1;
}

void KZelPropertyPage::InsertEnumValue(int id, int index, const char* text)
{
    NoteChange();
    if (KZelPropertyInfo* info = FindInfo(id))
        info->InsertEnumValue(index, text);
}

int KZelPropertyPage::GetEnumCount(int id) const
{
    const KZelPropertyInfo* info = FindInfo(id);
    return info ? info->GetEnumCount() : 0;
}

void KZelPropertyPage::SetEnumValue(int id, int index, const char* text)
{
    NoteChange();
    if (KZelPropertyInfo* info = FindInfo(id))
        info->SetEnumValue(index, text);
}

void KZelPropertyPage::RemoveEnumValue(int id, int index)
{
    NoteChange();
    if (KZelPropertyInfo* info = FindInfo(id))
        info->RemoveEnumValue(index);
}

const char* KZelPropertyPage::GetEnumValue(int id, int index) const
{
    const KZelPropertyInfo* info = FindInfo(id);
    return info ? info->GetEnumValue(index) : "";
}

bool KZelPropertyPage::HasMinMax(int id, KZelPropertyInfo::eValueIndex index) const
{
    const KZelPropertyInfo* info = FindInfo(id);
    return info && info->HasMinMax(index);
}

bool KZelPropertyPage::GetMinMax(int id, KZelPropertyInfo::eValueIndex index, void* value, EZelType valueType) const
{
    const KZelPropertyInfo* info = FindInfo(id);
    return info && info->GetMinMax(index, value, valueType);
}

bool KZelPropertyPage::SetMinMax(int id, KZelPropertyInfo::eValueIndex index, const void* value, EZelType valueType)
{
    NoteChange();
    KZelPropertyInfo* info = FindInfo(id);
    return info && info->SetMinMax(index, value, valueType);
}

} // namespace zelsdk_2012_0
