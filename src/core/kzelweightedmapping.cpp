/*
 * Keeps weighted relations as two arrays of lists, one array per set, where a relation stands both
 * in the list of its source index and in that of its destination index. Adding appends to both
 * lists or to neither, and normalising one set writes the new weights through to the mirrors in
 * the other. Resetting and copying share one rebuild that prepares everything before it replaces
 * anything. The lists are allocated singly and owned by the arrays that point at them.
 */
#include "core/kzelweightedmapping.h"

#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zelsdk_2012_0 {

namespace {

typedef KArrayTemplate<KZelWeightedMapping::KElement> RelationList;

// How many relations before position point at the same index as the one at position.
int Occurrence(const RelationList& list, int position)
{
    // With indices 4, 7, 4 the relation at position 2 gives 1, since one earlier relation points
    // at 4; position 0 gives 0.
    int occurrence = 0;
    for (int i = 0; i < position; ++i)
        if (list[i].mIndex == list[position].mIndex)
            ++occurrence;
    return occurrence;
}

// The occurrence-th relation of the list pointing at index, or null.
KZelWeightedMapping::KElement* NthPointingAt(RelationList& list, int index, int occurrence)
{
    // The count goes down only on a matching index, because the index test comes first: occurrence
    // 1 passes over the first match and returns the second.
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i].mIndex == index && occurrence-- == 0)
            return &list[i];
    return nullptr;
}

} // namespace

KZelWeightedMapping::KZelWeightedMapping(int sourceCount, int destinationCount)
{
    Reset(sourceCount, destinationCount);
}

KZelWeightedMapping::~KZelWeightedMapping() { Clear(); }

KZelWeightedMapping::KRelationList* KZelWeightedMapping::NewList()
{
    // Raw memory plus placement new, so a list must be released by DeleteList, which runs the
    // destructor before it frees the block.
    void* memory = ZelSdkMalloc(sizeof(KRelationList));
    return memory ? new (memory) KRelationList() : nullptr;
}

void KZelWeightedMapping::DeleteList(KRelationList* list)
{
    if (!list)
        return;
    list->~KRelationList();
    ZelSdkFree(list);
}

void KZelWeightedMapping::Clear()
{
    for (KArrayTemplate<KRelationList*>& lists : mSets) {
        for (int i = 0; i < lists.GetCount(); ++i)
            DeleteList(lists[i]);
        lists.Clear();
    }
}

bool KZelWeightedMapping::Reset(int sourceCount, int destinationCount)
{
    const int counts[2] = {std::max(0, sourceCount), std::max(0, destinationCount)};
    return Rebuild(counts, nullptr);
}

bool KZelWeightedMapping::CopyFrom(const KZelWeightedMapping& source)
{
    if (&source == this)
        return true;
    const int counts[2] = {source.mSets[0].GetCount(), source.mSets[1].GetCount()};
    return Rebuild(counts, &source);
}

// Every new list is made (and filled from the source, when there is one) before any old one
// goes, so a failure leaves the mapping as it was.
bool KZelWeightedMapping::Rebuild(const int counts[2], const KZelWeightedMapping* source)
{
    // The old sizes tell the failure path how far to cut back an array that has already grown, and
    // the final step how many old lists to delete.
    const int oldCounts[2] = {mSets[0].GetCount(), mSets[1].GetCount()};
    KArrayTemplate<KRelationList*> fresh[2];
    const auto fail = [&] {
        for (int set = 0; set < 2; ++set) {
            for (int i = 0; i < fresh[set].GetCount(); ++i)
                DeleteList(fresh[set][i]);
            mSets[set].SetCount(oldCounts[set]);
        }
        return false;
    };
    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < counts[set]; ++i) {
            KRelationList* list = NewList();
            // A list that did not get into the fresh array is deleted here; one that did is left
            // to the failure path, so none is freed twice.
            if (!list || fresh[set].Add(list) < 0) {
                DeleteList(list);
                return fail();
            }
            if (source) {
                const KRelationList& from = *source->mSets[set][i];
                list->AddArray(from);
                // Comparing the counts is how an incomplete copy is noticed.
                if (list->GetCount() != from.GetCount())
                    return fail();
            }
        }
        // Room first, so that a failure leaves the old lists in place.
        if (counts[set] > oldCounts[set]) {
            mSets[set].AddMultiple(static_cast<size_t>(counts[set] - oldCounts[set]));
            if (mSets[set].GetCount() != counts[set])
                return fail();
        }
    }
    // Both arrays now have at least the wanted size, so only pointers are replaced. Going from 5
    // lists to 2 deletes five, stores two and cuts the array to 2.
    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < oldCounts[set]; ++i)
            DeleteList(mSets[set][i]);
        for (int i = 0; i < counts[set]; ++i)
            mSets[set][i] = fresh[set][i];
        mSets[set].SetCount(counts[set]);
    }
    return true;
}

KZelWeightedMapping::KRelationList* KZelWeightedMapping::List(ESet set, int index) const
{
    const KArrayTemplate<KRelationList*>& lists = mSets[set == eSource ? 0 : 1];
    return index >= 0 && index < lists.GetCount() ? lists.GetAt(index) : nullptr;
}

bool KZelWeightedMapping::Add(int sourceIndex, int destinationIndex, double weight)
{
    // Both indices are looked up before anything is appended. If the second append fails the first
    // is taken back, as Normalize relies on the two sides matching.
    KRelationList* source = List(eSource, sourceIndex);
    KRelationList* destination = List(eDestination, destinationIndex);
    if (!source || !destination || source->Add(KElement{destinationIndex, weight}) < 0)
        return false;
    if (destination->Add(KElement{sourceIndex, weight}) < 0) {
        source->RemoveLast();
        return false;
    }
    return true;
}

int KZelWeightedMapping::GetElementCount(ESet set) const { return mSets[set == eSource ? 0 : 1].GetCount(); }

int KZelWeightedMapping::GetRelationCount(ESet set, int index) const
{
    const KRelationList* list = List(set, index);
    return list ? list->GetCount() : 0;
}

KZelWeightedMapping::KElement& KZelWeightedMapping::GetRelation(ESet set, int index, int relation)
{
    // The reference is to this side's element only: a weight written through it does not reach the
    // mirror in the other set.
    return (*List(set, index))[relation];
}

int KZelWeightedMapping::GetRelationIndex(ESet set, int index, int otherIndex) const
{
    const KRelationList* list = List(set, index);
    for (int i = 0; list && i < list->GetCount(); ++i)
        if ((*list)[i].mIndex == otherIndex)
            return i;
    return -1;
}

double KZelWeightedMapping::GetRelationSum(ESet set, int index, bool absolute) const
{
    const KRelationList* list = List(set, index);
    double sum = 0.0;
    for (int i = 0; list && i < list->GetCount(); ++i)
        sum += absolute ? std::fabs((*list)[i].mWeight) : (*list)[i].mWeight;
    return sum;
}

void KZelWeightedMapping::Normalize(ESet set, bool absolute)
{
    const ESet other = set == eSource ? eDestination : eSource;
    for (int index = 0; index < GetElementCount(set); ++index) {
        RelationList& list = *List(set, index);
        // Taken before the loop overwrites any weight. Weights -1 and 3 sum to 2 and become -0.5
        // and 1.5; with absolute values the sum is 4 and they become 0.25 and 0.75, losing the
        // sign.
        const double sum = GetRelationSum(set, index, absolute);
        for (int r = 0; r < list.GetCount(); ++r) {
            KElement& relation = list[r];
            const double weight = absolute ? std::fabs(relation.mWeight) : relation.mWeight;
            relation.mWeight = sum == 0.0 ? 0.0 : weight / sum;
            // A pair added twice has two mirrors: the n-th relation to an index matches
            // the n-th relation back, as both sides were appended together.
            KRelationList* mirrors = List(other, relation.mIndex);
            if (KElement* mirror = mirrors ? NthPointingAt(*mirrors, index, Occurrence(list, r)) : nullptr)
                mirror->mWeight = relation.mWeight;
        }
    }
}

} // namespace zelsdk_2012_0
