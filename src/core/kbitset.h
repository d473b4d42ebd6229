#ifndef ZEL_CORE_KBITSET_H
#define ZEL_CORE_KBITSET_H

#include <cstdint>

namespace zelsdk_2012_0 {

class KString;

/// A sparse set of non-negative bit indices. Bits live in 32-bit units grouped into
/// segments of contiguous units; a set holds a table of segments ordered by first unit.
/// Tables and segments are reference counted and copied on the first write, so copies of
/// a set share their storage until one of them changes.
///
/// Operations that may allocate answer false when an allocation hook fails; the bits of
/// the set are then unchanged. Negative bit indices are refused.
class KBitSet
{
public:
    /// Shift between bit indices and unit indices: a unit holds 32 bits.
    static constexpr int sUnitPowerOf2 = 5;

    enum kBitwiseOperation
    {
        eAnd = 0,
        eAndNot = 1, ///< Removes the other set's bits.
        eOr = 2,
        eXor = 3
    };

    /// A run of units: the first unit and the unit count.
    class KXRange
    {
    public:
        KXRange() : mFirst(0), mCount(0) {}
        KXRange(int32_t first, int32_t count) : mFirst(first), mCount(count) {}

        int32_t GetLast() const { return static_cast<int32_t>(GetEnd() - 1); }
        /// One past the last unit.
        int64_t GetEnd() const { return static_cast<int64_t>(mFirst) + mCount; }
        bool IsEmpty() const { return mCount <= 0; }

        bool operator==(const KXRange& other) const { return mFirst == other.mFirst && mCount == other.mCount; }
        bool operator!=(const KXRange& other) const { return !(*this == other); }
        bool operator<(const KXRange& other) const;

        /// True when the whole other run lies in this one.
        bool Contains(const KXRange& other) const;
        bool Intersects(const KXRange& other) const;
        /// The common run; empty (count 0) when the runs are apart.
        KXRange Intersection(const KXRange& other) const;
        /// The smallest run covering both; an empty run adds nothing.
        KXRange Union(const KXRange& other) const;

        int32_t mFirst;
        int32_t mCount;
    };

private:
    struct KSegmentData;
    struct KSegmentTable;

public:
    /// One slot of a segment table: a handle to reference-counted segment data.
    class KBitSegment
    {
    public:
        KBitSegment() : mData(nullptr) {}

        bool IsUsed() const { return mData != nullptr; }
        /// The run covered; empty for an unused slot.
        KXRange GetRange() const;
        int GetRefCount() const;
        /// The units of the run, first unit first.
        const uint32_t* GetUnits() const;

        /// Gives this handle a new block for run, every unit 0 or, with fill, all ones; the
        /// units the old and new runs share are kept. False (nothing changed) when the run
        /// is empty or negative or the allocation fails.
        bool Resize(const KXRange& run, bool fill);
        /// Gives this handle its own copy of shared data. False when the copy cannot be made.
        bool CopyOnWrite();
        /// Drops this handle's reference, freeing the data with the last one.
        void DestroyInternal();

    private:
        friend class KBitSet;

        uint32_t* Units();
        void AddReference();

        KSegmentData* mData;
    };

    struct KXFESPParam;
    /// One operation of a walk over two sets: a run of units covered by the receiver's
    /// segment (null for a run of the other set alone) and the other's segment (null for
    /// a run of the receiver alone). Answering false ends the walk.
    typedef bool (*KRunOperation)(KXFESPParam& param, KBitSegment* receiver, const KBitSegment* other,
                                  const KXRange& run);

    /// Parameters of a walk over two sets (ForEachSegmentPair).
    struct KXFESPParam
    {
        KRunOperation mReceiverOperation = nullptr;
        KRunOperation mOtherOperation = nullptr;
        KRunOperation mPairOperation = nullptr;
        KBitSet* mReceiver = nullptr;
        /// The unit value combined into runs of the receiver alone.
        uint32_t mFill = 0;
        /// How pair runs combine.
        kBitwiseOperation mOperation = eAnd;
        /// False: only make the segments about to change writable; true: write them.
        bool mWrite = false;
    };

    KBitSet();
    /// Shares the other set's table.
    KBitSet(const KBitSet& other);
    KBitSet(KBitSet&& other) noexcept;
    KBitSet& operator=(const KBitSet& other);
    KBitSet& operator=(KBitSet&& other) noexcept;
    ~KBitSet();

    /// False when the bit is negative or storage could not be had.
    bool SetBit(int bit);
    bool GetBit(int bit) const;
    /// -1 when no bit is set.
    int GetFirstSetBit() const;
    /// The lowest set bit above bit; -1 when none.
    int FindNextSetBit(int bit) const;
    int GetBitsCount() const;
    void Clear();

    /// Combines other into this set. False for an unknown operation or when storage
    /// could not be had; the set is then unchanged.
    bool ApplyOp(kBitwiseOperation operation, const KBitSet& other);

    /// Appends the statistics line, then every bit up to the last segment's end.
    void Print(KString& text) const;
    /// Appends "this:%p, SegmentsCount:%d, BitsCount:%d, MemUsage:%d bytes".
    void PrintStatistics(KString& text) const;

    // Bit walks. A walk starts at *start (default 0) and, given end, covers whole units up
    // to the unit holding *end; bits outside every segment are visited as 0. Given value,
    // only bits equal to *value are visited. Each answers whether it ran to the end.

    /// Stores the first visited bit in result (-1 when none); value defaults to true.
    bool ForEachBit_FindNextSetBit(int& result, void* data = nullptr, const int* start = nullptr,
                                   const int* end = nullptr, const bool* value = nullptr) const;
    /// Stores the first bit whose value is 0 in the int at data (-1 when none); past the last
    /// segment of an unbounded walk that is the bit right after it. False when one was found.
    bool ForEachBit_FindFirstUnsetBit(void* data, const int* start = nullptr, const int* end = nullptr,
                                      const bool* value = nullptr) const;
    /// Appends "1" or "0" for each visited bit to the KString at data.
    bool ForEachBit_PrintBit(void* data, const int* start = nullptr, const int* end = nullptr,
                             const bool* value = nullptr) const;

protected:
    /// Drops this set's table reference, releasing the table with the last one.
    void DestroyInternal();
    /// Gives this set its own table when the table is shared.
    bool CopyOnWrite();
    /// Inserts a new segment for run at its ordered place; null when storage could not be had.
    KBitSegment* CreateSegment(const KXRange& run, bool fill);
    bool RemoveSegment(KBitSegment* segment);
    /// Grows target (segment when null) to cover segment and run, moves segment's bits
    /// into it and removes segment when it is not the target.
    bool GuarantySegmentGrow(const KXRange& run, KBitSegment* segment, KBitSegment*& target);
    /// Hands every run of units covered by either set, in ascending order, to param's operations.
    bool ForEachSegmentPair(const KBitSet& other, KXFESPParam& param);
    /// The segment covering run, made by merging the segments near it or by a new one.
    KBitSegment* FindOrCreateSegment(const KXRange& run);
    /// Stores value in the unit, copying the shared table and segment first; segment is
    /// moved into the new table when the table is copied.
    bool WriteSegmentUnit(KBitSegment*& segment, int unit, uint32_t value);

private:
    typedef bool (*KBitVisitor)(void* data, int bit, bool value);

    KBitSegment* Slots() const;
    int GetSlotCount() const;
    int GetUsedCount() const;
    bool IsTableShared() const;
    bool GrowTable();
    /// The used slot whose run starts last at or before unit; null when none.
    KBitSegment* FindSegmentAtOrBefore(int32_t unit) const;
    bool PrepareSegmentWrite(KBitSegment*& segment);
    bool CoverSegmentsOf(const KBitSet& other);
    bool CombineWith(const KBitSet& other, kBitwiseOperation operation, bool maskReceiverRuns);
    bool WalkBits(KBitVisitor visit, void* data, const int* start, const int* end, const bool* value) const;

    static bool CombineRun(KXFESPParam& param, KBitSegment* receiver, const KBitSegment* other,
                           const KXRange& run);

    KSegmentTable* mTable;
    mutable int32_t mBitsCount;
};

} // namespace zelsdk_2012_0

#endif
