/*
 * Implements an ordered list of texts that owns its items through raw pointers held in mList. The
 * list makes items in NewItem and ends them in DeleteItem, so the two must keep using the same
 * allocator. SetText and CopyFrom first build a full set of new items in a local array and hand it
 * to ReplaceItems, which deletes the old ones only once the list's array is known to be large
 * enough. Sort moves pointers, not items, and FindEqual depends on the order it leaves.
 */
#include "core/kstringlist.h"

#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zelsdk_2012_0 {

template <class Type>
KStringListTemplate<Type>::~KStringListTemplate()
{
    // Any derived part is already gone here, so this virtual call runs the template's own Clear
    // and no override.
    Clear();
}

template <class Type>
Type* KStringListTemplate<Type>::NewItem(const char* text, uint64_t reference)
{
    void* memory = ZelSdkMalloc(sizeof(Type));
    if (!memory)
        return nullptr;
    // The text copy may throw; the record must not leak then.
    KZelPointerFreeGuard guard(memory);
    Type* item = new (memory) Type(text, reference);
    // Disarmed only after the constructor has returned; from here on the caller owns the record.
    guard.SetPointer(nullptr);
    return item;
}

template <class Type>
void KStringListTemplate<Type>::DeleteItem(Type* item)
{
    if (!item)
        return;
    // Undoes the placement new by hand: a plain delete would not match memory that came from
    // ZelSdkMalloc.
    item->~Type();
    ZelSdkFree(item);
}

template <class Type>
void KStringListTemplate<Type>::DeleteItems(KArrayTemplate<Type*>& items)
{
    for (int i = 0; i < items.GetCount(); ++i)
        DeleteItem(items[i]);
    items.Clear();
}

template <class Type>
bool KStringListTemplate<Type>::ReplaceItems(KArrayTemplate<Type*>& fresh)
{
    const int oldCount = GetCount();
    const int newCount = fresh.GetCount();
    // Make room first so that nothing is lost when the array cannot grow.
    if (newCount > oldCount) {
        mList.AddMultiple(static_cast<size_t>(newCount - oldCount));
        // The count is what tells whether the array really grew.
        if (GetCount() != newCount)
            return false;
    }
    // Stops at oldCount because the slots added above hold no items yet.
    for (int i = 0; i < oldCount; ++i)
        DeleteItem(mList[i]);
    for (int i = 0; i < newCount; ++i)
        mList[i] = fresh[i];
    // With 5 old and 2 fresh items, slots 2 to 4 still point at deleted items until this cut to 2.
    mList.SetCount(newCount);
    fresh.Clear();
    return true;
}

template <class Type>
bool KStringListTemplate<Type>::SetStringAt(int index, const char* text)
{
    if (index < 0 || index >= GetCount())
        return false;
    mList[index]->mString = text;
    return true;
}

template <class Type>
int KStringListTemplate<Type>::InsertAt(int index, const char* text, uint64_t reference)
{
    Type* item = NewItem(text, reference);
    if (!item)
        return -1;
    const int used = mList.InsertAt(index, item);
    // The array did not take the item, so it still belongs to this call and must be freed here.
    if (used < 0)
        DeleteItem(item);
    return used;
}

template <class Type>
int KStringListTemplate<Type>::InsertItemAt(int index, Type* item)
{
    return item ? mList.InsertAt(index, item) : -1;
}

template <class Type>
void KStringListTemplate<Type>::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    DeleteItem(mList.RemoveAt(index));
}

template <class Type>
void KStringListTemplate<Type>::Clear()
{
    DeleteItems(mList);
}

template <class Type>
void KStringListTemplate<Type>::GetText(KString& text) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (i > 0)
            text += '~';
        text += mList[i]->mString;
    }
}

template <class Type>
int KStringListTemplate<Type>::SetText(const char* text)
{
    KArrayTemplate<Type*> fresh;
    // "a~~b~" gives "a", "" and "b", and the answer is 2. The text may point into an item of this
    // very list, because the old items live until ReplaceItems runs.
    for (const char* piece = text ? text : ""; *piece;) {
        const char* separator = std::strchr(piece, '~');
        const size_t length = separator ? static_cast<size_t>(separator - piece) : std::strlen(piece);
        // The temporary KString ends the piece with a zero byte and lives until NewItem has copied
        // it.
        Type* item = NewItem(KString(piece, length), 0);
        if (!item || fresh.Add(item) < 0) {
            // An item that Add refused is not in fresh, so it is deleted separately; DeleteItem
            // accepts the null of a failed NewItem.
            DeleteItem(item);
            DeleteItems(fresh);
            return -1;
        }
        if (!separator)
            break;
        piece = separator + 1;
    }
    if (!ReplaceItems(fresh)) {
        DeleteItems(fresh);
        return -1;
    }
    return GetCount() > 0 ? GetCount() - 1 : 0;
}

template <class Type>
char* KStringListTemplate<Type>::GetStringAt(int index) const
{
    Type* item = GetItemAt(index);
    return item ? item->mString.Buffer() : nullptr;
}

template <class Type>
Type* KStringListTemplate<Type>::GetItemAt(int index) const
{
    return index >= 0 && index < GetCount() ? mList.GetAt(index) : nullptr;
}

template <class Type>
uint64_t KStringListTemplate<Type>::GetReferenceAt(int index) const
{
    Type* item = GetItemAt(index);
    return item ? item->mReference : 0;
}

template <class Type>
void KStringListTemplate<Type>::SetReferenceAt(int index, uint64_t reference)
{
    if (Type* item = GetItemAt(index))
        item->mReference = reference;
}

template <class Type>
int KStringListTemplate<Type>::FindIndex(const char* text) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (mList[i]->mString == text)
            return i;
    return -1;
}

template <class Type>
int KStringListTemplate<Type>::FindIndex(uint64_t reference) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (mList[i]->mReference == reference)
            return i;
    return -1;
}

// An answer of 0 can also mean an item whose reference is 0; FindIndex tells the two apart.
template <class Type>
uint64_t KStringListTemplate<Type>::FindReference(const char* text) const
{
    const int index = FindIndex(text);
    return index >= 0 ? mList[index]->mReference : 0;
}

template <class Type>
bool KStringListTemplate<Type>::RemoveIt(Type& item)
{
    const int index = FindItem(&item);
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

template <class Type>
bool KStringListTemplate<Type>::Remove(const char* text)
{
    const int index = FindIndex(text);
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

// Only the pointers change places, so a Type* obtained earlier stays good while an index may now
// name another item.
template <class Type>
void KStringListTemplate<Type>::Sort()
{
    Type** first = mList.GetArray();
    std::sort(first, first + GetCount(),
              [](const Type* l, const Type* r) { return l->mString.CompareNoCase(r->mString) < 0; });
}

namespace {

// The items must already be in the order that compareToKey uses. It compares the item with the
// key, so a negative result moves the search to the right. With 5 items the first probe is slot 2;
// with none, hi starts at -1 and the loop is skipped. Among equal items, whichever is probed first
// is returned.
template <class Type, class Compare>
Type** BinarySearch(Type** items, int count, Compare compareToKey)
{
    int lo = 0;
    int hi = count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int order = compareToKey(*items[mid]);
        if (order == 0)
            return items + mid;
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

} // namespace

template <class Type>
Type** KStringListTemplate<Type>::FindEqual(const char* text) const
{
    return BinarySearch(mList.GetArray(), GetCount(), [&](const Type& item) { return item.mString.CompareNoCase(text); });
}

template <class Type>
Type** KStringListTemplate<Type>::FindCaseSensitive(const char* text) const
{
    return BinarySearch(mList.GetArray(), GetCount(), [&](const Type& item) { return item.mString.Compare(text); });
}

// The member bodies are visible only here, so a list of another item type needs its own
// instantiation line.
template class KStringListTemplate<KStringListItem>;

KStringList::KStringList(const KStringList& other) : KStringListTemplate<KStringListItem>() { CopyFrom(&other); }

KStringList& KStringList::operator=(const KStringList& other)
{
    CopyFrom(&other);
    return *this;
}

KStringList::~KStringList() = default;

bool KStringList::CopyFrom(const KStringList* other)
{
    // Copying a list onto itself succeeds without work; only a null source is a failure.
    if (!other || other == this)
        return other != nullptr;
    KArrayTemplate<KStringListItem*> fresh;
    for (int i = 0; i < other->GetCount(); ++i) {
        const KStringListItem* source = other->mList[i];
        KStringListItem* item = NewItem(source->mString, source->mReference);
        if (!item || fresh.Add(item) < 0) {
            DeleteItem(item);
            DeleteItems(fresh);
            return false;
        }
    }
    if (!ReplaceItems(fresh)) {
        DeleteItems(fresh);
        return false;
    }
    return true;
}

} // namespace zelsdk_2012_0
