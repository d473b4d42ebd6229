#ifndef ZEL_CORE_KSTRINGLIST_H
#define ZEL_CORE_KSTRINGLIST_H

#include "core/karraytemplate.h"
#include "core/kstring.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// One text of a string list with its 64-bit reference.
class KStringListItem
{
public:
    KStringListItem() : mReference(0) {}
    KStringListItem(const char* text, uint64_t reference) : mString(text), mReference(reference) {}
    KStringListItem(const KStringListItem& other) = default;
    KStringListItem& operator=(const KStringListItem& other) = default;

    KString mString;
    uint64_t mReference;
};

/// An ordered list of owned items; its text form joins the texts with "~". Items are
/// records allocated with ZelSdkMalloc and constructed in place; the list destroys and
/// frees them. Only the KStringListItem instance exists.
template <class Type>
class KStringListTemplate
{
public:
    KStringListTemplate() = default;
    virtual ~KStringListTemplate();
    KStringListTemplate(const KStringListTemplate&) = delete;
    KStringListTemplate& operator=(const KStringListTemplate&) = delete;

    /// False for an index outside the list.
    virtual bool SetStringAt(int index, const char* text);
    /// An index past the count appends. The index used, or -1 when memory runs out (the
    /// list is then unchanged).
    virtual int InsertAt(int index, const char* text, uint64_t reference = 0);
    /// Ignores an index outside the list.
    virtual void RemoveAt(int index);
    virtual void Clear();
    /// Appends the texts joined by "~" to text, which is not emptied first.
    virtual void GetText(KString& text) const;
    /// Replaces the items by the "~"-separated pieces of text (an empty piece after the
    /// last separator is dropped). The index of the last item, 0 when there is none, or -1
    /// when memory runs out (the list is then unchanged).
    virtual int SetText(const char* text);

    int Add(const char* text, uint64_t reference = 0) { return InsertAt(GetCount(), text, reference); }
    /// The list takes ownership of the item unless the answer is -1.
    int AddItem(Type* item) { return InsertItemAt(GetCount(), item); }
    int InsertItemAt(int index, Type* item);
    void RemoveLast() { RemoveAt(GetCount() - 1); }

    int GetCount() const { return mList.GetCount(); }
    /// Null for an index outside the list.
    char* GetStringAt(int index) const;
    /// Null for an index outside the list.
    Type* GetItemAt(int index) const;
    /// Not checked: 0 <= index < GetCount().
    KString& operator[](int index) { return mList[index]->mString; }
    /// 0 for an index outside the list.
    uint64_t GetReferenceAt(int index) const;
    /// Ignores an index outside the list.
    void SetReferenceAt(int index, uint64_t reference);

    // Exact, case-sensitive text matches; -1 or 0 when none.
    int FindIndex(const char* text) const;
    int FindIndex(uint64_t reference) const;
    uint64_t FindReference(const char* text) const;

    // Identity of the item, not equality of its text.
    int Find(Type& item) const { return FindItem(&item); }
    int FindItem(Type* item) const { return mList.Find(item); }
    bool Remove(Type& item) { return RemoveIt(item); }
    bool RemoveIt(Type& item);
    bool Remove(const char* text);

    /// By text, ignoring ASCII case; equal texts end in no particular order.
    void Sort();
    /// Binary searches of a sorted list: the array slot holding the matching item, or null.
    Type** FindEqual(const char* text) const;
    Type** FindCaseSensitive(const char* text) const;

protected:
    /// Replaces every item by the fresh ones, whose ownership passes to the list. False,
    /// with the list and the fresh items untouched, when memory runs out.
    bool ReplaceItems(KArrayTemplate<Type*>& fresh);
    static Type* NewItem(const char* text, uint64_t reference);
    static void DeleteItem(Type* item);
    static void DeleteItems(KArrayTemplate<Type*>& items);

    KArrayTemplate<Type*> mList;
};

extern template class KStringListTemplate<KStringListItem>;

class KStringList : public KStringListTemplate<KStringListItem>
{
public:
    KStringList() = default;
    /// Empty when memory runs out.
    KStringList(const KStringList& other);
    /// Leaves this list unchanged when memory runs out.
    KStringList& operator=(const KStringList& other);
    ~KStringList() override;

    /// New items with the texts and references of other, in order. False, with this list
    /// unchanged, when memory runs out.
    bool CopyFrom(const KStringList* other);
};

} // namespace zelsdk_2012_0

#endif
