#ifndef ZEL_CORE_KZELWEIGHTEDMAPPING_H
#define ZEL_CORE_KZELWEIGHTEDMAPPING_H

#include "core/karraytemplate.h"

namespace zelsdk_2012_0 {

/// Weighted relations between the indices of a source set and of a destination set.
/// Every relation is kept on both sides with the same weight.
class KZelWeightedMapping
{
public:
    enum ESet { eSource = 0, eDestination = 1 };

    struct KElement
    {
        /// The index in the other set.
        int mIndex;
        double mWeight;
    };

    /// Empty sets when memory runs out.
    KZelWeightedMapping(int sourceCount, int destinationCount);
    ~KZelWeightedMapping();
    KZelWeightedMapping(const KZelWeightedMapping&) = delete;
    KZelWeightedMapping& operator=(const KZelWeightedMapping&) = delete;

    /// Drops every relation and sizes the sets (a negative count gives an empty set).
    /// False, with the mapping unchanged, when memory runs out.
    bool Reset(int sourceCount, int destinationCount);
    /// Adding a pair twice keeps two relations. False, with the mapping unchanged, for an
    /// index outside its set or when memory runs out.
    bool Add(int sourceIndex, int destinationIndex, double weight);
    /// This mapping's relations become copies of the source's: both sets, every list in the
    /// same order, in lists of its own. False, with the mapping unchanged, when memory runs
    /// out.
    bool CopyFrom(const KZelWeightedMapping& source);

    int GetElementCount(ESet set) const;
    /// 0 for an index outside the set.
    int GetRelationCount(ESet set, int index) const;
    /// Not checked: the index and the relation must exist.
    KElement& GetRelation(ESet set, int index, int relation);
    /// The position of the first relation of index with otherIndex, or -1.
    int GetRelationIndex(ESet set, int index, int otherIndex) const;
    /// The sum of the weights, or of their absolute values; 0 for an index outside the set.
    double GetRelationSum(ESet set, int index, bool absolute) const;
    /// Scales the relations of every index of the set so that its weights (or their
    /// absolute values) sum to 1, all weights becoming 0 where the sum is 0. The other
    /// set's copies receive the same weights; they are not normalised on their own.
    void Normalize(ESet set, bool absolute);

private:
    typedef KArrayTemplate<KElement> KRelationList;

    KRelationList* List(ESet set, int index) const;
    void Clear();
    static KRelationList* NewList();
    static void DeleteList(KRelationList* list);
    bool Rebuild(const int counts[2], const KZelWeightedMapping* source);

    KArrayTemplate<KRelationList*> mSets[2];
};

} // namespace zelsdk_2012_0

#endif
