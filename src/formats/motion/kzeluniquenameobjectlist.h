#ifndef ZEL_FORMATS_MOTION_KZELUNIQUENAMEOBJECTLIST_H
#define ZEL_FORMATS_MOTION_KZELUNIQUENAMEOBJECTLIST_H

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelsdk_2012_0 {

class KString;

/// Hands out unique names for objects. An object added under a name that no stored name
/// equals (letter case ignored) keeps it; otherwise it gets the first free variant made by
/// appending or incrementing a trailing number ("A" -> "A 1", "Marker9" -> "Marker10"). The
/// objects are opaque tags: the list neither owns nor dereferences them.
///
/// Names are hashed by the sum of their bytes, so two names that differ only in case are
/// found equal only when they land in the same bucket. Every lookup goes through hash tables
/// of its own, so that adding n names takes time in proportion to n.
class KZelUniqueNameObjectList
{
public:
    /// 2^(bits mod 32) buckets (two for bits of 0 or less); tables grow by step entries.
    explicit KZelUniqueNameObjectList(int bits = 8, int step = 64);
    ~KZelUniqueNameObjectList();
    KZelUniqueNameObjectList(const KZelUniqueNameObjectList&) = delete;
    KZelUniqueNameObjectList& operator=(const KZelUniqueNameObjectList&) = delete;

    /// Forgets every name and object; the list stays usable.
    void ClearObject();
    /// Stores the object under the name, trimmed of blanks and made unique, and answers the
    /// stored name, which stays valid until the next addition, removal or clearing. Null for
    /// an empty name or when memory runs out.
    const char* AddObject(const char* name, const void* object);
    /// The name of the most recently slotted entry holding the object; null when none.
    const char* GetNameByObject(const void* object) const;
    /// The object stored under exactly that name (no trimming); null when none.
    const void* GetObjectByName(const char* name) const;
    /// The name of a slot; "Empty Space" for a removed slot below the slot count; null at or
    /// above it.
    const char* GetObjectNameByIndex(int index) const;
    /// Removes the entry stored under exactly that name; the object is not consulted.
    void RemoveObject(const char* name, const void* object);

private:
    const void* GetObjectArrayItemObject(int index) const;
    /// The slot of the bucket's most recent entry that holds the name; -1 when none.
    int FindStringInPool(int bucket, const char* name, int length) const;
    /// Stores a name known to be free; null when memory runs out.
    const char* AddObjectAndStringInPool(const void* object, int bucket, const char* name, int length);
    int BucketOf(const char* name, int length) const;
    bool GrowSlots();
    bool GrowPool(int length);
    /// A bucket and the name in lower case: the names a lookup finds equal.
    static std::string KeyOf(int bucket, const char* name, int length);
    /// The free variant of base followed by a number from first on; -1 when none fits.
    long long FirstFreeNumber(const KString& base, long long first);

    int mHashMask = 1;
    int mSlotCount = 0;
    const void** mObjects = nullptr;
    int mSlotCapacity = 0;
    int* mOffsets = nullptr;
    int* mLengths = nullptr;
    char* mPool = nullptr;
    int mPoolCapacity = 0;
    int mPoolUsed = 0;
    int mStep = 64;
    /// The slots of each name by bucket, in the order they were stored.
    std::unordered_map<std::string, std::vector<int>> mSlotsByName;
    /// The slots of each object.
    std::unordered_map<const void*, std::set<int>> mSlotsByObject;
    /// Removed slots below the slot count.
    std::set<int> mFreeSlots;
    /// For a series (base and first number): every number below the value was taken when it
    /// was recorded. Additions never free a name; a removal forgets them all.
    std::unordered_map<std::string, long long> mNextFree;
};

/// The name without leading and trailing blanks (tabs are kept), "Default" when nothing is
/// left, in destination; its length is answered. digitPosition receives the start of the
/// trailing number, or the length when there is none; the digit after ".mpg", ".mp" or ".sd"
/// belongs to the name ("song.mp3" has no number).
int UnSpaceBeginEndStringAndFindDigit(const char* source, KString& destination, int& digitPosition);
/// The text cut at position, followed by the value in decimal.
void PutEndDigitString(KString& text, int position, int value);

} // namespace zelsdk_2012_0

#endif
