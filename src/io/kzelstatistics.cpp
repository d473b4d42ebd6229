/*
 * Keeps (name, count) pairs in two parallel arrays, the names as heap copies that the object owns.
 * Pairs enter through AppendItem, which keeps both arrays equally long even when memory runs out;
 * copying and assignment use it too. Reset frees the names before it empties the arrays.
 */
#include "io/kzelstatistics.h"

#include "core/kzelmemoryallocator.h"

namespace zelsdk_2012_0 {

KZelStatistics::KZelStatistics() = default;

KZelStatistics::KZelStatistics(const KZelStatistics& other) { CopyItems(other); }

KZelStatistics& KZelStatistics::operator=(const KZelStatistics& other)
{
    // Without this test, assigning an object to itself would free its names and then copy from an
    // empty list.
    if (this != &other) {
        Reset();
        CopyItems(other);
    }
    return *this;
}

KZelStatistics::~KZelStatistics() { Reset(); }

int KZelStatistics::GetNbItems() const { return mItemName.GetCount(); }

bool KZelStatistics::GetItemPair(int index, KString& name, int& count) const
{
    if (index < 0 || index >= GetNbItems())
        return false;
    name = *mItemName[index];
    count = mItemCount[index];
    return true;
}

void KZelStatistics::Reset()
{
    for (int i = 0; i < mItemName.GetCount(); ++i)
        ZelSdkFreeObject(mItemName[i]);
    mItemName.Clear();
    mItemCount.Clear();
}

bool KZelStatistics::AddItem(KString&, int) { return false; }

bool KZelStatistics::AppendItem(const KString& name, int count)
{
    KString* copy = ZelSdkAllocObject<KString>(name);
    if (!copy)
        return false;
    if (mItemName.Add(copy) < 0) {
        ZelSdkFreeObject(copy);
        return false;
    }
    // The name is already in: it comes out again, or each later count would stand beside the wrong
    // name.
    if (mItemCount.Add(count) < 0) {
        ZelSdkFreeObject(mItemName.RemoveLast());
        return false;
    }
    return true;
}

void KZelStatistics::CopyItems(const KZelStatistics& other)
{
    for (int i = 0; i < other.GetNbItems(); ++i) {
        if (!AppendItem(*other.mItemName[i], other.mItemCount[i]))
            return;
    }
}

bool KZelStatisticsZel::AddItem(KString& name, int count) { return AppendItem(name, count); }

} // namespace zelsdk_2012_0
