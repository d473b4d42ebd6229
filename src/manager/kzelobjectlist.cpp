#include "manager/kzelobjectlist.h"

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
        const int slot = static_cast<int>(mSlots.size()) - 1;
        ++mIndex.Emplace(object, Entries{slot, 0}).first->mCount;
    } catch (const std::bad_alloc&) {
        if (mSlots.size() > static_cast<size_t>(mBegin + mLive + mHoles))
            mSlots.pop_back();
        return -1;
    }
    return mLive++;
}

bool KZelObjectList::RemoveIt(KZelObject* object)
{
    const Entries* found = mIndex.Find(object);
    if (!found)
        return false;
    const int slot = found->mFirst;
    mSlots[static_cast<size_t>(slot)] = nullptr;
    --mLive;
    Forget(object, slot);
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
    mIndex.ForEach([](const KZelObject*, Entries& entries) { entries.mFirst = -1; });
    for (size_t i = 0; i < kept; ++i) {
        Entries& entries = *mIndex.Find(mSlots[i]);
        if (entries.mFirst < 0)
            entries.mFirst = static_cast<int>(i);
    }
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
    mIndex.Reserve(mSlots.size());
    for (size_t i = 0; i < mSlots.size(); ++i)
        ++mIndex.Emplace(mSlots[i], Entries{static_cast<int>(i), 0}).first->mCount;
}

void KZelObjectList::Clear()
{
    mSlots.clear();
    mIndex.Clear();
    mBegin = 0;
    mHoles = 0;
    mLive = 0;
}

} // namespace zelsdk_2012_0
