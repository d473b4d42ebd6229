#ifndef ZEL_MANAGER_KZELOBJECTLIST_H
#define ZEL_MANAGER_KZELOBJECTLIST_H

#include "core/kpointermap.h"

#include <vector>

namespace zelsdk_2012_0 {

class KZelObject;

/// One of the manager's lists of registered objects: the objects in the order they were added,
/// the same object possibly more than once. Removing an object's first entry takes constant
/// time wherever it is: the entry becomes a hole, and the next read by index closes every hole
/// in one pass, so that destroying the objects of a large scene one by one stays linear.
/// Adding only appends, and a removal records where the entries are only as far as it has to
/// look for its object: neither building a large scene nor destroying it in the order it was
/// made touches a record of every object at random.
class KZelObjectList
{
public:
    int GetCount() const { return mLive; }
    /// Null outside 0 to count - 1.
    KZelObject* GetAt(int index) const;
    /// The index of the new entry, or -1 when memory runs out.
    int Add(KZelObject* object);
    /// Removes the first entry of the object; false when it has none.
    bool RemoveIt(KZelObject* object);
    /// The entries in order, contiguous; valid until the list changes.
    KZelObject** GetArray();
    /// After the caller rearranged the entries through GetArray: keeps the first count.
    void Rearranged(int count);
    void Clear();

private:
    struct Entries
    {
        int mFirst = -1; // slot of the first entry
        int mCount = 0;
    };

    /// Closes every hole, keeping the order; the record is made again when next needed.
    void Compact() const;
    void Forget(KZelObject* object, int slot);

    // Slots from mBegin on hold the entries in order, mHoles of them null. The record covers
    // the slots before mRecorded; holes are only ever made there.
    mutable std::vector<KZelObject*> mSlots;
    mutable KPointerMap<KZelObject, Entries> mIndex;
    mutable size_t mRecorded = 0;
    mutable int mBegin = 0;
    mutable int mHoles = 0;
    int mLive = 0;
};

} // namespace zelsdk_2012_0

#endif
