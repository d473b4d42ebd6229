#ifndef ZEL_OBJECT_KZELCONNECTIONPOINT_H
#define ZEL_OBJECT_KZELCONNECTIONPOINT_H

#include "core/karraytemplate.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// The type of one connection: a bit set. Bits 0x1 and 0x2 form a first group, 0x4, 0x8 and
/// 0x10 a second; 0x80 marks a one-way connection. Each entry keeps it in one signed byte,
/// so a stored one-way type reads back negative.
enum kZelConnectionType : int32_t
{
    eZelConnectionNone = 0,
    eZelConnectionFirstGroup = 0x03,
    eZelConnectionSecondGroup = 0x1C,
    eZelConnectionOneWay = 0x80
};

inline kZelConnectionType operator|(kZelConnectionType left, kZelConnectionType right)
{
    return static_cast<kZelConnectionType>(static_cast<int32_t>(left) | static_cast<int32_t>(right));
}

class KZelConnectionPoint;

/// Decides which connections a filtered view of a point holds. The base accepts nothing and
/// equals no other filter; reference-counted filters override Ref and Unref.
class KZelConnectionPointFilter
{
public:
    virtual ~KZelConnectionPointFilter();
    /// The filter a holder keeps.
    virtual KZelConnectionPointFilter* Ref();
    virtual void Unref();
    virtual int GetUniqueId() const;
    virtual bool IsValid(KZelConnectionPoint* point) const;
    virtual bool IsValidConnection(KZelConnectionPoint* point, kZelConnectionType type) const;
    virtual bool IsEqual(KZelConnectionPointFilter* filter) const;

    /// Said by filters whose answers to IsEqual may have changed: every point looks its views
    /// up again instead of taking the one it found before for a filter.
    static void EqualityChanged();
};

/// The node of the object graph: ordered sources and destinations, each with its connection
/// type, filtered views kept in step with every change, and notification hooks that derived
/// points override to accept, refuse or react. No locking: callers serialise changes.
class KZelConnectionPoint
{
public:
    enum kDirection
    {
        eDirSrc = 1,
        eDirDst = 2,
        eDirUni = 4,
        eDirBoth = eDirSrc | eDirDst,
        eDirMask = 7
    };
    enum kType
    {
        eStandard = 0,
        eSubConnection = 8,
        eTypeMask = 8
    };
    enum kAttribute
    {
        eDefault = 0,
        eSubConnectOwned = 16,
        eAttributeMask = 16
    };
    enum kConnectAction
    {
        eSrcConnectRequest = 0,
        eDstConnectRequest = 1,
        eSrcPreConnect = 2,
        eDstPreConnect = 3,
        eSrcConnect = 4,
        eDstConnect = 5,
        eSrcPreDisconnect = 6,
        eDstPreDisconnect = 7,
        eSrcDisconnect = 8,
        eDstDisconnect = 9,
        eSrcEndPreReplace = 10,
        eSrcEndReplace = 11,
        eDstEndPreReplace = 12,
        eDstEndReplace = 13,
        eSrcPreMove = 14,
        eSrcMove = 15,
        eBeginChange = 16,
        eEndChange = 17,
        eDestroy = 23
    };

    explicit KZelConnectionPoint(void* data = nullptr);
    /// Copies data, owner, lists, counts and flags. The copy has no views of its own (they
    /// are caches, rebuilt on demand) and takes its own reference to the filter.
    KZelConnectionPoint(const KZelConnectionPoint& other);
    KZelConnectionPoint& operator=(const KZelConnectionPoint& other);
    /// Disconnects from every peer, then releases the filter and the views.
    virtual ~KZelConnectionPoint();

    /// For points allocated through the allocation hooks: tells itself, disconnects,
    /// destroys and frees.
    void Destroy();

    void* GetData() const { return mData; }

    KZelConnectionPoint* GetOwnerConnect() const { return mOwner; }
    /// The owner while this point is a view, else null.
    KZelConnectionPoint* GetSubOwnerConnect() const { return GetConnectType() == eSubConnection ? mOwner : nullptr; }

    kDirection GetDirection() const { return static_cast<kDirection>(mFlags & eDirMask); }
    void SetDirection(int direction) { mFlags = (mFlags & ~eDirMask) | (direction & eDirMask); }
    kType GetConnectType() const { return static_cast<kType>(mFlags & eTypeMask); }
    void SetConnectType(int type) { mFlags = (mFlags & ~eTypeMask) | (type & eTypeMask); }
    kAttribute GetAttribute() const { return static_cast<kAttribute>(mFlags & eAttributeMask); }
    void SetAttribute(int attribute) { mFlags = (mFlags & ~eAttributeMask) | (attribute & eAttributeMask); }
    bool GetAllocatedFlag() const { return (mFlags & kAllocatedFlag) != 0; }
    void SetAllocatedFlag(bool on) { SetFlag(kAllocatedFlag, on); }
    bool GetCleanedFlag() const { return (mFlags & kCleanedFlag) != 0; }
    void SetCleanedFlag(bool on) { SetFlag(kCleanedFlag, on); }

    // A holder may keep what it learnt of the sources (which objects they are) apart from the
    // point. The mark says that still holds: every change of the sources drops it, and so does
    // a source whose class changes. Only the holder that keeps the summary sets the mark.
    bool AreSourcesSummarised() const { return mSources.IsMarked(); }
    void MarkSourcesSummarised() { mSources.Mark(); }
    void ForgetSourcesSummary() { mSources.Unmark(); }
    /// Drops the mark and, through the destinations, every mark still set on a point this one
    /// is a source of, however far: a holder's summary may rely on its sources' own, so a mark
    /// never outlives the marks below it.
    void DropSourcesSummary();

    // Queries. Indexes outside a list give null or type 0.
    int GetSrcCount() const { return mSources.Count(); }
    int GetDstCount() const { return mDestinations.Count(); }
    KZelConnectionPoint* GetSrc(int index) const;
    KZelConnectionPoint* GetDst(int index) const;
    kZelConnectionType GetSrcType(int index) const;
    kZelConnectionType GetDstType(int index) const;

    // The same through the view for a filter, made on first use; a null filter reads this point.
    int GetSrcCount(KZelConnectionPointFilter* filter);
    int GetDstCount(KZelConnectionPointFilter* filter);
    KZelConnectionPoint* GetSrc(int index, KZelConnectionPointFilter* filter);
    KZelConnectionPoint* GetDst(int index, KZelConnectionPointFilter* filter);
    kZelConnectionType GetSrcType(int index, KZelConnectionPointFilter* filter);
    kZelConnectionType GetDstType(int index, KZelConnectionPointFilter* filter);

    int FindSrc(const KZelConnectionPoint* point) const;
    int FindDst(const KZelConnectionPoint* point) const;
    bool IsConnectedSrc(const KZelConnectionPoint* point) const { return mSources.Holds(point); }
    bool IsConnectedDst(const KZelConnectionPoint* point) const { return mDestinations.Holds(point); }
    bool IsConnected(const KZelConnectionPoint* point) const { return IsConnectedSrc(point) || IsConnectedDst(point); }

    bool IsValidSrc(KZelConnectionPoint* point) const;
    bool IsValidDst(KZelConnectionPoint* point) const;
    bool IsValidSrcConnection(KZelConnectionPoint* point, kZelConnectionType type) const;
    bool IsValidDstConnection(KZelConnectionPoint* point, kZelConnectionType type) const;
    bool RequestValidSrcConnection(KZelConnectionPoint* point, kZelConnectionType type);
    bool RequestValidDstConnection(KZelConnectionPoint* point, kZelConnectionType type);

    // Connecting. A connect through a view connects the owners; every level may refuse.
    static bool ConnectConnect(KZelConnectionPoint* src, KZelConnectionPoint* dst, kZelConnectionType type);
    bool ConnectSrc(KZelConnectionPoint* src, kZelConnectionType type = eZelConnectionNone);
    bool ConnectDst(KZelConnectionPoint* dst, kZelConnectionType type = eZelConnectionNone);
    /// Before the source now at index; appended when index is outside the list.
    bool ConnectSrcAt(int index, KZelConnectionPoint* src, kZelConnectionType type = eZelConnectionNone);
    bool ConnectDstAt(int index, KZelConnectionPoint* dst, kZelConnectionType type = eZelConnectionNone);
    static bool ConnectAt(KZelConnectionPoint* src, int dstIndex, KZelConnectionPoint* dst, int srcIndex,
                          kZelConnectionType type = eZelConnectionNone);

    // Disconnecting removes the first matching entry on each side.
    static bool DisconnectConnect(KZelConnectionPoint* src, KZelConnectionPoint* dst);
    bool DisconnectSrc(KZelConnectionPoint* src) { return DisconnectConnect(src, this); }
    bool DisconnectDst(KZelConnectionPoint* dst) { return DisconnectConnect(this, dst); }
    bool DisconnectSrcAt(int index);
    bool DisconnectDstAt(int index);
    /// Last first; hooks that remove further entries meanwhile do not derail the walk.
    bool DisconnectAllSrc();
    bool DisconnectAllDst();

    // Replacing keeps the old entry's position; the new connection has type 0.
    /// False, sending nothing, for an absent old point or a null or self new point.
    bool ReplaceInSrc(KZelConnectionPoint* oldSrc, KZelConnectionPoint* newSrc, int index);
    bool ReplaceInDst(KZelConnectionPoint* oldDst, KZelConnectionPoint* newDst, int index);
    bool ReplaceSrcAt(int index, KZelConnectionPoint* newSrc);
    bool ReplaceDstAt(int index, KZelConnectionPoint* newDst);

    /// The moved source ends at index to. A view passes the move to its owner.
    bool MoveSrcAt(int from, int to);
    bool MoveSrcAt(KZelConnectionPoint* point, KZelConnectionPoint* target);
    /// False, changing nothing, for an index outside the sources.
    bool SwapSrc(int a, int b);
    /// Reorders the destinations as MoveSrcAt the sources, without a notification: where a
    /// destination stands in the list is the list's business alone.
    bool MoveDstAt(int from, int to);

    // Views.
    KZelConnectionPoint* SubConnectFind(KZelConnectionPointFilter* filter);
    /// Null only when a new view cannot be allocated.
    KZelConnectionPoint* SubConnectGetOrCreate(KZelConnectionPointFilter* filter);
    void SubConnectAdd(KZelConnectionPoint* point);
    void SubConnectRemove(KZelConnectionPoint* point);
    void SubConnectFill(KZelConnectionPoint* point);
    void SubConnectRemoveAll();
    int GetSubConnectCount() const { return mSubConnectList.GetCount(); }
    KZelConnectionPoint* GetSubConnect(int index) const;
    /// The index in this view that an entry inserted at owner index keeps order with.
    int FindSrcIndexFromOwnerConnectIndex(const KZelConnectionPoint* owner, int index) const;
    int FindDstIndexFromOwnerConnectIndex(const KZelConnectionPoint* owner, int index) const;

    KZelConnectionPointFilter* GetFilter() const { return mFilter; }
    /// Keeps the filter's Ref(); becoming a view joins the owner's views, leaving them quits.
    void SetFilter(KZelConnectionPointFilter* filter, kType type = eStandard);

    /// Forgets every connection without telling the far ends, then drops the views.
    void WipeConnectionList();

    // Notification hooks. A view not owned by its owner forwards them to the owner.
    virtual bool IsInReplace(KZelConnectionPoint* point, KZelConnectionPoint* other);
    virtual bool ConnectDataNotify(kConnectAction action, KZelConnectionPoint* point, void* data1, void* data2,
                                   int index);
    virtual bool ConnectStateNotify(kConnectAction action, KZelConnectionPoint* point, void* data1, void* data2,
                                    int index);
    virtual bool ConnectNotify(kConnectAction action, KZelConnectionPoint* point, int index,
                               KZelConnectionPoint* other, kZelConnectionType type,
                               KZelConnectionPoint* replacement);
    virtual void ConnectCleanUp(KZelConnectionPoint* point);
    virtual bool BeginChange();
    virtual void EndChange();
    virtual bool ValidateConnections();

protected:
    bool InternalMoveSrcBefore(int pos, int before);
    bool InternalMoveDstBefore(int pos, int before);
    void InternalClear();

private:
    static constexpr int32_t kAllocatedFlag = 32;
    static constexpr int32_t kCleanedFlag = 64;
    static constexpr int32_t kNewPointFlags = eDirBoth | kAllocatedFlag;

    /// One list of a point, its sources or its destinations: the entries in order, each with
    /// its type. A long list keeps a record of where its entries are, so that finding,
    /// appending and removing an entry do not walk or move the list. Most lists hold a single
    /// entry: that one is kept in the list itself, without a block.
    class KEntryList
    {
    public:
        KEntryList() = default;
        ~KEntryList() { Clear(); }
        KEntryList(const KEntryList&) = delete;
        KEntryList& operator=(const KEntryList&) = delete;

        int Count() const { return mCount; }
        /// A mark that the list's holder sets; any change of the entries drops it.
        bool IsMarked() const { return mMarked; }
        void Mark() { mMarked = true; }
        void Unmark() { mMarked = false; }
        KZelConnectionPoint* Point(int index) const;
        int8_t Type(int index) const;
        /// The index of the first entry of the point, or -1.
        int Find(const KZelConnectionPoint* point) const;
        bool Holds(const KZelConnectionPoint* point) const;
        /// False, changing nothing, when memory runs out.
        bool Insert(int index, KZelConnectionPoint* point, int8_t type);
        void Remove(int index);
        /// The other list's entries; false, leaving this list empty, when memory runs out.
        bool CopyFrom(const KEntryList& other);
        void Clear();

    private:
        struct Block;
        struct Order;

        int SlotOf(int index) const;
        bool Append(KZelConnectionPoint* point, int8_t type);
        /// Moves the entries, without holes, into a new block of the capacity.
        bool Relocate(int capacity);
        /// The order record of a long list, made anew.
        void MakeOrder();

        int32_t mCount = 0;
        int8_t mSingleType = 0;
        bool mSingle = false; // the one entry is mSinglePoint, and there is no block
        // Beside the count, which a walk reads anyway.
        bool mMarked = false;
        union
        {
            Block* mBlock = nullptr;
            KZelConnectionPoint* mSinglePoint;
        };
    };

    /// A point's views, in the order they joined. A point asked through many views (a scene's
    /// document, an object connected to many others) is asked for the same filters over and
    /// over: the list remembers which view answered each filter that a view holds, until the
    /// views or their filters change. One block holds the views and that record; a point
    /// without views has none.
    class KViewList
    {
    public:
        KViewList() = default;
        ~KViewList() { Clear(); }
        KViewList(const KViewList&) = delete;
        KViewList& operator=(const KViewList&) = delete;

        int GetCount() const { return mBlock ? mBlock->mCount : 0; }
        /// Unchecked: the caller keeps the index within the list.
        KZelConnectionPoint* GetAt(int index) const { return mBlock->Views()[index]; }
        int Find(const KZelConnectionPoint* view) const;
        /// The view's index; -1, changing nothing, when memory runs out.
        int Add(KZelConnectionPoint* view);
        KZelConnectionPoint* RemoveAt(int index);
        void RemoveIt(const KZelConnectionPoint* view);
        void Clear();

        /// The last view whose filter equals filter, or null.
        KZelConnectionPoint* FindFor(KZelConnectionPointFilter* filter);
        /// Drops the record of views found.
        void Forget();

    private:
        struct Found
        {
            const KZelConnectionPointFilter* mFilter; // null: free
            KZelConnectionPoint* mView;
        };
        // The views, then the record: twice as many slots as views, open addressing. Each
        // filter a view holds is recorded once at most, so the record never fills.
        struct alignas(8) Block
        {
            int32_t mCount;
            int32_t mCapacity;
            uint32_t mGeneration; // the filters' equality generation the record holds for
            KZelConnectionPoint** Views() { return reinterpret_cast<KZelConnectionPoint**>(this + 1); }
            Found* Record() { return reinterpret_cast<Found*>(Views() + mCapacity); }
            uint32_t RecordMask() const { return 2 * static_cast<uint32_t>(mCapacity) - 1; }
        };
        /// The record's slot of the filter, or the free slot where it would go.
        Found& Slot(const KZelConnectionPointFilter* filter);

        Block* mBlock = nullptr;
    };

    virtual bool SetOwnerConnect(KZelConnectionPoint* owner);

    static bool InternalConnectBefore(KZelConnectionPoint* src, KZelConnectionPoint* dstBefore,
                                      KZelConnectionPoint* dst, KZelConnectionPoint* srcBefore,
                                      kZelConnectionType type);
    /// Disconnect without the acceptance checks.
    static bool RemoveConnection(KZelConnectionPoint* src, KZelConnectionPoint* dst);
    bool InsertSrcAt(int index, KZelConnectionPoint* point, kZelConnectionType type);
    bool InsertDstAt(int index, KZelConnectionPoint* point, kZelConnectionType type);
    void RemoveSrcAt(int index);
    void RemoveDstAt(int index);
    void DestroyView(KZelConnectionPoint* view);
    void SetFlag(int32_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    bool IsSubConnection() const { return GetConnectType() == eSubConnection; }
    /// The index in this view of the owner's source at ownerIndex; -1 when not held.
    int ViewSrcIndexOfOwnerIndex(const KZelConnectionPoint* owner, int ownerIndex) const;
    int ViewDstIndexOfOwnerIndex(const KZelConnectionPoint* owner, int ownerIndex) const;

    void* mData;
    KZelConnectionPoint* mOwner;
    KEntryList mSources;
    KEntryList mDestinations;
    KViewList mSubConnectList;
    int32_t mFlags;
    KZelConnectionPointFilter* mFilter;
    // Destinations that record this point one-way: it is not listed among them, yet they
    // list it, so it must leave them before it goes away.
    KArrayTemplate<KZelConnectionPoint*> mOneWayDsts;
};

} // namespace zelsdk_2012_0

#endif
