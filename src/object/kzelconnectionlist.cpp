// The entry lists of a connection point. A scene's document point lists every object of the
// scene and its views every object of a class: lists of hundreds of thousands of entries, to
// which objects are appended as they are made and from which they leave, in any order, as they
// are destroyed or disconnected. A short list is a plain array. A long one keeps an order
// record beside it: how many entries come before each slot, and where each peer's first entry
// is and how many entries the list holds; removing an entry then leaves a hole instead of
// moving the entries behind it, and the holes go all at once when they outnumber the entries.
// Finding, removing and appending take logarithmic time whatever the list's length. Appending
// leaves the peers' record alone, and a search records the entries only as far as it has to
// look (the whole list when its peer is not among the first few): building a scene writes its
// lists in order, and destroying it from the front keeps a record of a few entries, never
// touching a table of the whole list at random. Most lists
// of a scene hold one entry (a property bound to one curve node, an object in one scene); that
// entry is kept in place of the block pointer, so such a list costs no allocation.

#include "object/kzelconnectionpoint.h"

#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

/// A list this long keeps an order record.
constexpr int kOrderedLength = 32;
constexpr int kFirstCapacity = 4;
/// The first entries, counted from the first live slot rather than looked up in the tree.
constexpr int kNearSlots = 16;

// Raised whenever filters may compare otherwise than before; a view list's record holds only
// for the generation it was made in.
std::atomic<uint32_t> sEqualityGeneration{0};

} // namespace

void KZelConnectionPointFilter::EqualityChanged() { sEqualityGeneration.fetch_add(1, std::memory_order_relaxed); }

struct KZelConnectionPoint::KEntryList::Block
{
    int32_t mCapacity;
    int32_t mEnd;   // slots in use, holes included
    int32_t mHoles; // only a list with an order record has holes
    int32_t mBegin; // the slots before it are holes
    Order* mOrder;

    KZelConnectionPoint** Points() { return reinterpret_cast<KZelConnectionPoint**>(this + 1); }
    int8_t* Types() { return reinterpret_cast<int8_t*>(Points() + mCapacity); }
    /// The index of the entry in the slot, of a list with an order record.
    int IndexOfSlot(int slot);
    /// The slot of the point's first entry in a list with an order record, or -1.
    int FirstSlot(const KZelConnectionPoint* point);

    static Block* Create(int capacity)
    {
        const size_t bytes = sizeof(Block) + static_cast<size_t>(capacity) * (sizeof(KZelConnectionPoint*) + 1);
        Block* block = static_cast<Block*>(ZelSdkMalloc(bytes));
        if (block)
            *block = Block{capacity, 0, 0, 0, nullptr};
        return block;
    }
};

// The entries before each slot (a Fenwick tree over the block's slots), and each peer's first
// slot and number of entries (open addressing, at most half full) for the slots before
// mRecorded: a search records the slots it has to pass, so the table holds only those.
struct KZelConnectionPoint::KEntryList::Order
{
    struct Peer
    {
        const KZelConnectionPoint* mPoint; // null: free
        int32_t mFirst;
        int32_t mCount;
    };

    uint32_t mMask;
    uint32_t mUsed;
    int32_t mSlots;
    int32_t mRecorded; // slots whose entries the peers' table holds
    int32_t* mTree;    // mSlots + 1 counts
    Peer* mPeers;      // null until a search needs it

    static Order* Create(int slots)
    {
        const size_t treeBytes = (static_cast<size_t>(slots) + 1) * sizeof(int32_t);
        char* memory = static_cast<char*>(ZelSdkMalloc(sizeof(Order) + treeBytes));
        if (!memory)
            return nullptr;
        Order* order = reinterpret_cast<Order*>(memory);
        *order = Order{0, 0, slots, 0, reinterpret_cast<int32_t*>(memory + sizeof(Order)), nullptr};
        std::memset(order->mTree, 0, treeBytes);
        return order;
    }
    static void Destroy(Order* order)
    {
        if (order)
            ZelSdkFree(order->mPeers);
        ZelSdkFree(order);
    }
    /// A table twice as large (or a first small one) holding the same records; false, keeping
    /// the old one, when memory runs out.
    bool GrowPeers()
    {
        const uint32_t peers = mPeers ? 2 * (mMask + 1) : 64;
        Peer* table = static_cast<Peer*>(ZelSdkMalloc(peers * sizeof(Peer)));
        if (!table)
            return false;
        std::memset(static_cast<void*>(table), 0, peers * sizeof(Peer));
        Peer* old = mPeers;
        const uint32_t oldSize = old ? mMask + 1 : 0;
        mPeers = table;
        mMask = peers - 1;
        for (uint32_t i = 0; i < oldSize; ++i) {
            if (old[i].mPoint)
                *Find(old[i].mPoint) = old[i];
        }
        ZelSdkFree(old);
        return true;
    }
    /// The entry in the slot recorded, the table growing when it has to.
    bool Record(const KZelConnectionPoint* point, int slot)
    {
        if (mPeers && AddEntry(point, slot))
            return true;
        return GrowPeers() && AddEntry(point, slot);
    }
    void DropPeers()
    {
        ZelSdkFree(mPeers);
        mPeers = nullptr;
        mMask = 0;
        mUsed = 0;
        mRecorded = 0;
    }

    uint32_t Home(const KZelConnectionPoint* point) const
    {
        const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(point) >> 3);
        return static_cast<uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mMask;
    }
    /// The peer's record, or the free slot where it would go.
    Peer* Find(const KZelConnectionPoint* point) const
    {
        for (uint32_t i = Home(point);; i = (i + 1) & mMask) {
            Peer& peer = mPeers[i];
            if (!peer.mPoint || peer.mPoint == point)
                return &peer;
        }
    }
    /// An entry of the point in the slot, past any it has already; false when the table is
    /// full and has to grow first.
    bool AddEntry(const KZelConnectionPoint* point, int slot)
    {
        Peer* peer = Find(point);
        if (!peer->mPoint) {
            if (2 * (mUsed + 1) > mMask + 1)
                return false;
            *peer = Peer{point, slot, 0};
            ++mUsed;
        }
        ++peer->mCount;
        return true;
    }
    /// The record's slot refilled from the probe run behind it.
    void Erase(Peer* peer)
    {
        uint32_t hole = static_cast<uint32_t>(peer - mPeers);
        for (uint32_t i = (hole + 1) & mMask; mPeers[i].mPoint; i = (i + 1) & mMask) {
            const uint32_t home = Home(mPeers[i].mPoint);
            // Movable when its home is not in the cyclic range (hole, i].
            if (((i - home) & mMask) >= ((i - hole) & mMask)) {
                mPeers[hole] = mPeers[i];
                hole = i;
            }
        }
        mPeers[hole] = Peer{nullptr, 0, 0};
        --mUsed;
    }

    void Mark(int slot, int change)
    {
        for (int i = slot + 1; i <= mSlots; i += i & -i)
            mTree[i] += change;
    }
    /// The entries in the slots before the slot.
    int Before(int slot) const
    {
        int count = 0;
        for (int i = slot; i > 0; i -= i & -i)
            count += mTree[i];
        return count;
    }
    /// The slot of the entry at the index.
    int SlotOf(int index) const
    {
        int slot = 0;
        int remaining = index + 1;
        int step = 1;
        while (step * 2 <= mSlots)
            step *= 2;
        for (; step > 0; step /= 2) {
            if (slot + step <= mSlots && mTree[slot + step] < remaining) {
                slot += step;
                remaining -= mTree[slot];
            }
        }
        return slot;
    }
};

int KZelConnectionPoint::KEntryList::SlotOf(int index) const
{
    if (mBlock->mHoles == 0)
        return index;
    // The first entries are read most (a walk from the front, a list emptied from it): counted
    // from the first live slot rather than looked up in the tree.
    if (index < kNearSlots) {
        KZelConnectionPoint* const* points = mBlock->Points();
        const int limit = std::min(mBlock->mEnd, mBlock->mBegin + 2 * kNearSlots);
        for (int slot = mBlock->mBegin, seen = 0; slot < limit; ++slot) {
            if (points[slot] && seen++ == index)
                return slot;
        }
    }
    return mBlock->mOrder->SlotOf(index);
}

int KZelConnectionPoint::KEntryList::Block::IndexOfSlot(int slot)
{
    if (mHoles == 0)
        return slot;
    if (slot - mBegin <= 2 * kNearSlots) {
        KZelConnectionPoint* const* points = Points();
        int index = 0;
        for (int before = mBegin; before < slot; ++before)
            index += points[before] ? 1 : 0;
        return index;
    }
    return mOrder->Before(slot);
}

int KZelConnectionPoint::KEntryList::Block::FirstSlot(const KZelConnectionPoint* point)
{
    Order* order = mOrder;
    if (order->mUsed > 0) {
        const Order::Peer* peer = order->Find(point);
        if (peer->mPoint)
            return peer->mFirst;
    }
    // Not among the recorded entries, so its first entry, if any, is past them: the slots are
    // recorded in order only until it shows. A list emptied from its front (a scene destroying
    // its objects in the order they were made) so keeps a record of the few entries passed
    // over, where recording the whole list would probe a table of all of them at each removal.
    KZelConnectionPoint* const* points = Points();
    int slot = std::max(order->mRecorded, mBegin);
    for (; slot < mEnd; ++slot) {
        KZelConnectionPoint* entry = points[slot];
        if (entry == point) {
            order->mRecorded = slot;
            return slot;
        }
        if (entry && !order->Record(entry, slot)) {
            // Without memory for the record: slot by slot.
            order->DropPeers();
            for (slot = mBegin; slot < mEnd; ++slot) {
                if (points[slot] == point)
                    return slot;
            }
            return -1;
        }
        order->mRecorded = slot + 1;
    }
    return -1;
}

KZelConnectionPoint* KZelConnectionPoint::KEntryList::Point(int index) const
{
    if (index < 0 || index >= mCount)
        return nullptr;
    return mSingle ? mSinglePoint : mBlock->Points()[SlotOf(index)];
}

int8_t KZelConnectionPoint::KEntryList::Type(int index) const
{
    if (index < 0 || index >= mCount)
        return 0;
    return mSingle ? mSingleType : mBlock->Types()[SlotOf(index)];
}

bool KZelConnectionPoint::KEntryList::Holds(const KZelConnectionPoint* point) const
{
    if (!mSingle && mBlock && mBlock->mOrder)
        return mBlock->FirstSlot(point) >= 0;
    return Find(point) >= 0;
}

int KZelConnectionPoint::KEntryList::Find(const KZelConnectionPoint* point) const
{
    if (mCount == 0)
        return -1;
    if (mSingle)
        return mSinglePoint == point ? 0 : -1;
    if (mBlock->mOrder) {
        const int slot = mBlock->FirstSlot(point);
        return slot < 0 ? -1 : mBlock->IndexOfSlot(slot);
    }
    KZelConnectionPoint* const* points = mBlock->Points();
    for (int slot = 0, index = 0; slot < mBlock->mEnd; ++slot) {
        if (!points[slot])
            continue;
        if (points[slot] == point)
            return index;
        ++index;
    }
    return -1;
}

void KZelConnectionPoint::KEntryList::MakeOrder()
{
    Order::Destroy(mBlock->mOrder);
    mBlock->mOrder = nullptr;
    if (mCount < kOrderedLength)
        return;
    Order* order = Order::Create(mBlock->mCapacity);
    // Without one the list stays a plain array, only slower.
    if (!order)
        return;
    KZelConnectionPoint* const* points = mBlock->Points();
    for (int slot = 0; slot < mBlock->mEnd; ++slot)
        order->mTree[slot + 1] = points[slot] ? 1 : 0;
    for (int i = 1; i <= order->mSlots; ++i) {
        const int parent = i + (i & -i);
        if (parent <= order->mSlots)
            order->mTree[parent] += order->mTree[i];
    }
    mBlock->mOrder = order;
}

bool KZelConnectionPoint::KEntryList::Relocate(int capacity)
{
    Block* moved = Block::Create(capacity);
    if (!moved)
        return false;
    if (mSingle) {
        moved->Points()[0] = mSinglePoint;
        moved->Types()[0] = mSingleType;
        moved->mEnd = 1;
        mSingle = false;
    } else if (mBlock) {
        KZelConnectionPoint* const* points = mBlock->Points();
        const int8_t* types = mBlock->Types();
        for (int slot = 0; slot < mBlock->mEnd; ++slot) {
            if (!points[slot])
                continue;
            moved->Points()[moved->mEnd] = points[slot];
            moved->Types()[moved->mEnd++] = types[slot];
        }
        Order::Destroy(mBlock->mOrder);
        ZelSdkFree(mBlock);
    }
    mBlock = moved;
    MakeOrder();
    return true;
}

bool KZelConnectionPoint::KEntryList::Append(KZelConnectionPoint* point, int8_t type)
{
    // An empty list has no block (Remove and Clear free it with the last entry).
    if (mCount == 0) {
        mSingle = true;
        mSinglePoint = point;
        mSingleType = type;
        mCount = 1;
        return true;
    }
    if (mSingle && !Relocate(kFirstCapacity))
        return false;
    if (mBlock->mEnd == mBlock->mCapacity) {
        const int capacity = mBlock->mCapacity;
        // Holes filling a quarter of the block go rather than the block growing.
        const bool compact = mBlock->mHoles >= capacity / 4 && mBlock->mHoles > 0;
        if (!compact && capacity > INT_MAX / 2)
            return false;
        if (!Relocate(compact ? capacity : 2 * capacity))
            return false;
    }
    const int slot = mBlock->mEnd++;
    mBlock->Points()[slot] = point;
    mBlock->Types()[slot] = type;
    ++mCount;
    if (Order* order = mBlock->mOrder) {
        order->Mark(slot, 1);
    } else if (mCount == kOrderedLength) {
        MakeOrder();
    }
    return true;
}

bool KZelConnectionPoint::KEntryList::Insert(int index, KZelConnectionPoint* point, int8_t type)
{
    mMarked = false;
    if (index < 0 || index > mCount || mCount == INT_MAX)
        return false;
    if (index == mCount)
        return Append(point, type);
    // Before an entry: the entries behind it move up one slot, holes gone first.
    if (mSingle && !Relocate(kFirstCapacity))
        return false;
    if (mBlock->mHoles > 0 || mBlock->mEnd == mBlock->mCapacity) {
        const int capacity = mBlock->mCapacity;
        if (mBlock->mEnd == capacity && capacity > INT_MAX / 2)
            return false;
        if (!Relocate(mCount == capacity ? 2 * capacity : capacity))
            return false;
    }
    KZelConnectionPoint** points = mBlock->Points();
    int8_t* types = mBlock->Types();
    const size_t moved = static_cast<size_t>(mCount - index);
    std::memmove(points + index + 1, points + index, moved * sizeof(KZelConnectionPoint*));
    std::memmove(types + index + 1, types + index, moved);
    points[index] = point;
    types[index] = type;
    ++mBlock->mEnd;
    ++mCount;
    if (mBlock->mOrder || mCount == kOrderedLength)
        MakeOrder();
    return true;
}

void KZelConnectionPoint::KEntryList::Remove(int index)
{
    mMarked = false;
    if (index < 0 || index >= mCount)
        return;
    if (mCount == 1) {
        Clear();
        return;
    }
    KZelConnectionPoint** points = mBlock->Points();
    Order* order = mBlock->mOrder;
    if (!order) {
        int8_t* types = mBlock->Types();
        const size_t moved = static_cast<size_t>(mCount - index - 1);
        std::memmove(points + index, points + index + 1, moved * sizeof(KZelConnectionPoint*));
        std::memmove(types + index, types + index + 1, moved);
        --mBlock->mEnd;
        --mCount;
        return;
    }
    const int slot = SlotOf(index);
    const KZelConnectionPoint* point = points[slot];
    points[slot] = nullptr;
    ++mBlock->mHoles;
    --mCount;
    order->Mark(slot, -1);
    // An entry past the recorded slots leaves the record as it is: the list is recorded only
    // as far as a search needed.
    if (slot < order->mRecorded && order->mUsed > 0) {
        Order::Peer* peer = order->Find(point);
        if (--peer->mCount == 0) {
            order->Erase(peer);
        } else if (peer->mFirst == slot) {
            // A peer listed more than once: its next entry becomes its first.
            int next = slot + 1;
            while (points[next] != point)
                ++next;
            peer->mFirst = next;
        }
    }
    if (slot == mBlock->mBegin) {
        while (!points[mBlock->mBegin])
            ++mBlock->mBegin;
    }
    while (!points[mBlock->mEnd - 1]) {
        --mBlock->mEnd;
        --mBlock->mHoles;
    }
    order->mRecorded = std::min(order->mRecorded, mBlock->mEnd);
    // The block shrinks with the list: a list emptied one entry at a time would otherwise move
    // its remaining entries into a block as large as the first, and record its order, again
    // and again.
    if (mBlock->mHoles > mCount)
        Relocate(std::max(kFirstCapacity, 2 * mCount));
}

bool KZelConnectionPoint::KEntryList::CopyFrom(const KEntryList& other)
{
    if (&other == this)
        return true;
    Clear();
    for (int i = 0; i < other.mCount; ++i) {
        if (!Append(other.Point(i), other.Type(i))) {
            Clear();
            return false;
        }
    }
    return true;
}

void KZelConnectionPoint::KEntryList::Clear()
{
    if (!mSingle && mBlock) {
        Order::Destroy(mBlock->mOrder);
        ZelSdkFree(mBlock);
    }
    mSingle = false;
    mMarked = false;
    mBlock = nullptr;
    mCount = 0;
}

// ---------------------------------------------------------------------------------------
// Views

int KZelConnectionPoint::KViewList::Find(const KZelConnectionPoint* view) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetAt(i) == view)
            return i;
    return -1;
}

int KZelConnectionPoint::KViewList::Add(KZelConnectionPoint* view)
{
    const int count = GetCount();
    if (!mBlock || count == mBlock->mCapacity) {
        const int capacity = mBlock ? 2 * mBlock->mCapacity : kFirstCapacity;
        const size_t bytes =
            sizeof(Block) + static_cast<size_t>(capacity) * (sizeof(KZelConnectionPoint*) + 2 * sizeof(Found));
        Block* block = static_cast<Block*>(ZelSdkMalloc(bytes));
        if (!block)
            return -1;
        *block = Block{count, capacity, sEqualityGeneration.load(std::memory_order_relaxed)};
        if (mBlock)
            std::memcpy(block->Views(), mBlock->Views(), static_cast<size_t>(count) * sizeof(KZelConnectionPoint*));
        ZelSdkFree(mBlock);
        mBlock = block;
    }
    mBlock->Views()[count] = view;
    mBlock->mCount = count + 1;
    Forget();
    return count;
}

KZelConnectionPoint* KZelConnectionPoint::KViewList::RemoveAt(int index)
{
    KZelConnectionPoint** views = mBlock->Views();
    KZelConnectionPoint* view = views[index];
    std::memmove(views + index, views + index + 1,
                 static_cast<size_t>(mBlock->mCount - index - 1) * sizeof(KZelConnectionPoint*));
    --mBlock->mCount;
    Forget();
    return view;
}

void KZelConnectionPoint::KViewList::RemoveIt(const KZelConnectionPoint* view)
{
    const int index = Find(view);
    if (index >= 0)
        RemoveAt(index);
}

void KZelConnectionPoint::KViewList::Clear()
{
    ZelSdkFree(mBlock);
    mBlock = nullptr;
}

KZelConnectionPoint::KViewList::Found& KZelConnectionPoint::KViewList::Slot(const KZelConnectionPointFilter* filter)
{
    Found* record = mBlock->Record();
    const uint32_t mask = mBlock->RecordMask();
    const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(filter)) * 0x9E3779B97F4A7C15ull;
    const uint32_t home = static_cast<uint32_t>(bits >> 32) & mask;
    for (uint32_t step = 0, slot = home; step <= mask; ++step, slot = (slot + 1) & mask) {
        if (!record[slot].mFilter || record[slot].mFilter == filter)
            return record[slot];
    }
    // Full only when a view changed its filter unseen (a view its owner does not know of):
    // start the record again.
    Forget();
    return record[home];
}

KZelConnectionPoint* KZelConnectionPoint::KViewList::FindFor(KZelConnectionPointFilter* filter)
{
    if (!mBlock)
        return nullptr;
    const uint32_t generation = sEqualityGeneration.load(std::memory_order_relaxed);
    if (mBlock->mGeneration != generation) {
        Forget();
        mBlock->mGeneration = generation;
    }
    // A view holds a reference to its filter: while it is listed with that filter, no other
    // filter can take the address.
    if (const Found& found = Slot(filter); found.mFilter && found.mView->mFilter == filter)
        return found.mView;
    for (int i = GetCount() - 1; i >= 0; --i) {
        KZelConnectionPoint* view = GetAt(i);
        if (!view->mFilter || !view->mFilter->IsEqual(filter))
            continue;
        if (view->mFilter == filter)
            Slot(filter) = Found{filter, view};
        return view;
    }
    return nullptr;
}

void KZelConnectionPoint::KViewList::Forget()
{
    if (!mBlock)
        return;
    std::memset(static_cast<void*>(mBlock->Record()), 0, (mBlock->RecordMask() + 1) * sizeof(Found));
}

} // namespace zelsdk_2012_0
