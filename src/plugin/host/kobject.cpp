/*
 * Keeps an object's name, split into namespace and short name, and its properties, which it owns
 * in creation order. Up to 11 properties are found by walking the list; from 12 on a hash table of
 * borrowed pointers answers instead, and creating or destroying a property keeps the two in step.
 * Sources are counted and fetched by class through one shared test, and the plain object list
 * answers an index out of range with null or no change.
 */
#include "plugin/host/kobject.h"

#include "plugin/host/kdatatype.h"
#include "plugin/host/kproperty.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace {

// Below this many properties a search by first letter is as quick as a hash.
constexpr size_t kPropertiesIndexedFrom = 12;

} // namespace

int KObject::ClassId = kClassIdObject;
const KClassDefinition KObject::ClassDefinition(KObject::ClassId, "KObject", &KPlug::ClassDefinition, nullptr,
                                                sizeof(KObject));
int KObject::ClassGroupId = 1;
const char* KObject::ClassGroupName = "Object";
int KObjectSet::ClassId = kClassIdObjectSet;
const KClassDefinition KObjectSet::ClassDefinition(KObjectSet::ClassId, "KObjectSet", &KObject::ClassDefinition,
                                                   nullptr, sizeof(KObjectSet));
int KFolder::ClassId = kClassIdFolder;
const KClassDefinition KFolder::ClassDefinition(KFolder::ClassId, "KFolder", &KObject::ClassDefinition, nullptr,
                                                sizeof(KFolder));

KObject::KObject(const char* fullName) { SetObjectFullName(fullName); }

KObject::~KObject()
{
    mByName.clear();
    // Properties may connect to other objects: they leave before the object does.
    for (KProperty* property : mProperties)
        delete property;
}

// Splits at the last colon: "A:B:Arm" gives namespace "A:B" and name "Arm", and a text without a
// colon clears the namespace. Null counts as an empty name.
void KObject::SetObjectFullName(const char* fullName)
{
    const char* text = fullName ? fullName : "";
    const char* colon = std::strrchr(text, ':');
    mNamespace = colon ? KString(text, static_cast<size_t>(colon - text)) : KString();
    mName = colon ? colon + 1 : text;
    // Only the first name that is not empty is kept as the original; later renames leave it alone.
    if (mOriginalFullName.IsEmpty())
        mOriginalFullName = text;
}

KString KObject::GetObjectOriginalName() const
{
    const KString full = GetObjectFullOriginalName();
    const char* colon = std::strrchr(full.Buffer(), ':');
    return colon ? KString(colon + 1) : full;
}

KString KObject::GetObjectFullName() const { return mNamespace.IsEmpty() ? mName : mNamespace + ":" + mName; }

KProperty* KObject::PropertyCreate(const char* name, const KDataType& type, uint32_t flags, bool evaluation)
{
    // Names are unique within an object: a second request gets the existing property, whatever
    // type and flags it asks for.
    if (KProperty* existing = FindPropertyByName(name))
        return existing;
    KProperty* property =
        evaluation ? new KEvaluationProperty(this, name, type, flags) : new KProperty(this, name, type, flags);
    mProperties.push_back(property);
    // The table stays at most half full. Made at 12 properties it has 64 slots, which serve up to
    // 32; the 33rd property brings a rebuild to 256.
    if (!mByName.empty() && mProperties.size() * 2 <= mByName.size())
        IndexProperty(property);
    else if (mProperties.size() >= kPropertiesIndexedFrom)
        RebuildNameIndex();
    return property;
}

KProperty* KObject::PropertyGet(int index) const
{
    return index >= 0 && index < PropertyGetCount() ? mProperties[static_cast<size_t>(index)] : nullptr;
}

KProperty* KObject::FindPropertyByName(const char* name) const
{
    if (!name)
        return nullptr;
    if (!mByName.empty()) {
        const size_t hash = HashName(name);
        const size_t mask = mByName.size() - 1;
        // Linear probing from the hash's home slot, wrapping at the end of the table. An empty
        // slot ends the search, and there is one because at least half the slots are free.
        for (size_t slot = hash & mask; mByName[slot].second; slot = (slot + 1) & mask) {
            if (mByName[slot].first == hash && std::strcmp(mByName[slot].second->GetName(), name) == 0)
                return mByName[slot].second;
        }
        return nullptr;
    }
    // Most names differ in their first letter: only the others are compared whole.
    for (KProperty* property : mProperties) {
        const char* own = property->GetName();
        if (own[0] == name[0] && std::strcmp(own, name) == 0)
            return property;
    }
    return nullptr;
}

KProperty* KObject::FastFindPropertyByName(const char* name, KPropertyLookupMap& cache) const
{
    if (!name)
        return nullptr;
    // The cached index is only a hint: removals shift indices, so the property found there must
    // still bear the name. Otherwise the list is walked and the entry corrected; a name not found
    // is not cached.
    const auto cached = cache.find(KString(name));
    if (cached != cache.end()) {
        KProperty* property = PropertyGet(static_cast<int>(cached->second));
        if (property && std::strcmp(property->GetName(), name) == 0)
            return property;
    }
    for (int i = 0; i < PropertyGetCount(); ++i) {
        if (std::strcmp(mProperties[static_cast<size_t>(i)]->GetName(), name) == 0) {
            cache[KString(name)] = i;
            return mProperties[static_cast<size_t>(i)];
        }
    }
    return nullptr;
}

void KObject::PropertyDestroy(KProperty* property)
{
    const auto found = std::find(mProperties.begin(), mProperties.end(), property);
    if (found == mProperties.end())
        return;
    // The property leaves the list and the table before it is deleted, so no lookup can reach a
    // dead pointer. One the object does not own is left untouched.
    mProperties.erase(found);
    // Removals are rare: the index is made again rather than unlinked.
    if (!mByName.empty())
        RebuildNameIndex();
    delete property;
}

size_t KObject::HashName(const char* name) { return std::hash<std::string_view>()(name); }

void KObject::IndexProperty(KProperty* property)
{
    const size_t hash = HashName(property->GetName());
    const size_t mask = mByName.size() - 1;
    size_t slot = hash & mask;
    while (mByName[slot].second)
        slot = (slot + 1) & mask;
    mByName[slot] = {hash, property};
}

void KObject::RebuildNameIndex()
{
    // Below 12 properties the table stays empty, which is the sign for FindPropertyByName to walk
    // the list.
    mByName.clear();
    if (mProperties.size() < kPropertiesIndexedFrom)
        return;
    // The slot count must be a power of two, as the hash is masked with the count less one. Four
    // slots per property leave room to grow before the next rebuild.
    size_t slots = 32;
    while (slots < mProperties.size() * 4)
        slots *= 2;
    mByName.assign(slots, {0, nullptr});
    for (KProperty* property : mProperties)
        IndexProperty(property);
}

// Class id -1 counts sources of any object class; sources that are not objects are left out.
int KObject::ObjectGetCount(int classId) const
{
    int count = 0;
    for (int i = 0; i < GetSrcCount(); ++i) {
        const KPlug* source = GetSrc(i);
        if (source->Is(KObject::ClassId) && (classId == -1 || source->Is(classId)))
            ++count;
    }
    return count;
}

KObject* KObject::ObjectGet(int classId, int index) const
{
    // The index drops by one at each match only, as its decrement comes last in the condition. For
    // index 1 the first match lowers it to 0 and the second is returned; a negative index gives
    // null.
    for (int i = 0; i < GetSrcCount() && index >= 0; ++i) {
        KPlug* source = GetSrc(i);
        if (source->Is(KObject::ClassId) && (classId == -1 || source->Is(classId)) && index-- == 0)
            return static_cast<KObject*>(source);
    }
    return nullptr;
}

// Returns the new entry's index. Duplicates are not refused, and Find gives the first of them.
int KGenericObjectList::InternalAdd(KObject* object)
{
    mObjects.push_back(object);
    return GetCount() - 1;
}

int KGenericObjectList::Find(const KObject* object) const
{
    const auto found = std::find(mObjects.begin(), mObjects.end(), object);
    return found == mObjects.end() ? -1 : static_cast<int>(found - mObjects.begin());
}

KObject* KGenericObjectList::operator[](int index) const
{
    return index >= 0 && index < GetCount() ? mObjects[static_cast<size_t>(index)] : nullptr;
}

void KGenericObjectList::RemoveAt(int index)
{
    // Later entries move down by one, so a loop that removes while counting up would skip the next
    // entry. The object itself is not deleted.
    if (index >= 0 && index < GetCount())
        mObjects.erase(mObjects.begin() + index);
}
