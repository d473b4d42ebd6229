#include "manager/kzelobjectlist.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace zelsdk_2012_0 {

KZelObject* KZelObjectList::GetAt(int index) const
{
    if (index < 0 || index >= mLive)
        return nullptr;
    if (mHoles > 0)
        Compact();
    return mSlots[static_cast<size_t>(mBegin + index)];
}

int KZelObjectList::Add(KZelObject* object)
{
    try {
        mSlots.push_back(object);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return mLive++;
}

namespace {

/// The slot of the object's first entry in a list whose record covers the slots before
/// recorded, or -1; -2 when memory for the record runs out.
template <typename Index>
int FirstSlot(KZelObject* object, const std::vector<KZelObject*>& slots, int begin, Index& index, size_t& recorded)
{
    if (index.Size() > 0) {
        if (const auto* found = index.Find(object))
            return found->mFirst;
    }
    // Not among the recorded entries, so its first entry, if any, is past them: the slots are
    // recorded in order only until it shows. Objects destroyed in the order they were made so
    // keep a record of the few entries passed over, where recording the whole list would probe
    // a table of every object at each removal.
    size_t slot = std::max(recorded, static_cast<size_t>(begin));
    try {
        for (; slot < slots.size(); ++slot) {
            KZelObject* entry = slots[slot];
            if (entry == object) {
                recorded = slot;
                return static_cast<int>(slot);
            }
            if (entry) {
                auto* entries = index.Emplace(entry, {static_cast<int>(slot), 0}).first;
                ++entries->mCount;
            }
            recorded = slot + 1;
        }
    } catch (const std::bad_alloc&) {
        index.Clear();
        recorded = 0;
        return -2;
    }
    return -1;
}

} // namespace

bool KZelObjectList::RemoveIt(KZelObject* object)
{
    const int slot = FirstSlot(object, mSlots, mBegin, mIndex, mRecorded);
    if (slot == -2) {
        // Without memory for the record: a search, and the entries behind move up.
        Compact();
        const auto found = std::find(mSlots.begin(), mSlots.end(), object);
        if (found == mSlots.end())
            return false;
        mSlots.erase(found);
        --mLive;
        return true;
    }
    if (slot < 0)
        return false;
    mSlots[static_cast<size_t>(slot)] = nullptr;
    --mLive;
    if (static_cast<size_t>(slot) < mRecorded)
        Forget(object, slot);
    else
        mRecorded = static_cast<size_t>(slot) + 1;
    if (slot == mBegin) {
        // The holes behind the first entry are now in front of the list.
        for (++mBegin; mBegin < static_cast<int>(mSlots.size()) && !mSlots[static_cast<size_t>(mBegin)]; ++mBegin)
            --mHoles;
    } else if (slot + 1 == static_cast<int>(mSlots.size())) {
        mSlots.pop_back();
        for (; !mSlots.empty() && !mSlots.back() && static_cast<int>(mSlots.size()) > mBegin; mSlots.pop_back())
            --mHoles;
    } else {
        ++mHoles;
    }
    mRecorded = std::min(mRecorded, mSlots.size());
    // Dropped slots are given back once they outnumber the entries.
    if (mBegin + mHoles > mLive)
        Compact();
    return true;
}

void KZelObjectList::Forget(KZelObject* object, int slot)
{
    Entries* found = mIndex.Find(object);
    if (--found->mCount == 0) {
        mIndex.Erase(object);
        return;
    }
    // An object listed twice: its next entry becomes its first.
    for (size_t next = static_cast<size_t>(slot) + 1; next < mSlots.size(); ++next) {
        if (mSlots[next] == object) {
            found->mFirst = static_cast<int>(next);
            return;
        }
    }
}

void KZelObjectList::Compact() const
{
    size_t kept = 0;
    for (size_t i = static_cast<size_t>(mBegin); i < mSlots.size(); ++i) {
        if (mSlots[i])
            mSlots[kept++] = mSlots[i];
    }
    mSlots.resize(kept);
    mBegin = 0;
    mHoles = 0;
    // Every recorded slot may have moved; the next removal records the list again.
    mIndex.Clear();
    mRecorded = 0;
}

KZelObject** KZelObjectList::GetArray()
{
    if (mBegin > 0 || mHoles > 0)
        Compact();
    return mSlots.data();
}

void KZelObjectList::Rearranged(int count)
{
    GetArray();
    if (count >= 0 && count < mLive) {
        mSlots.resize(static_cast<size_t>(count));
        mLive = count;
    }
    mIndex.Clear();
    mRecorded = 0;
}

void KZelObjectList::Clear()
{
    mSlots.clear();
    mIndex.Clear();
    mRecorded = 0;
    mBegin = 0;
    mHoles = 0;
    mLive = 0;
}

} // namespace zelsdk_2012_0
