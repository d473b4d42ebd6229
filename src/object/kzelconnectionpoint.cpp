/*
 * Keeps directed links between connection points, and for a point any number of filtered views
 * that mirror part of its lists. An ordinary link is stored twice, among the destination's sources
 * and the source's destinations; a one-way link is listed only by the destination, and the source
 * remembers it in mOneWayDsts so that it can undo it later. Connecting and disconnecting climb
 * from views to their owners, ask or tell the hooks, gather the affected views with their indices,
 * change the owner lists, then the views, and only then report the result. A view's entries must
 * stay a subsequence of its owner's in the same order, because the index translation between the
 * two rests on it. Hooks may edit the lists while a change runs, so positions are looked up late
 * and loops clamp their index again.
 */
#include "object/kzelconnectionpoint.h"

#include "core/kzelmemoryallocator.h"
#include "object/kzelpropertyentry.h"

#include <algorithm>
#include <new>
#include <vector>

namespace zelsdk_2012_0 {

KZelConnectionPointFilter::~KZelConnectionPointFilter() = default;

// The base filter counts no references: Ref hands back the same pointer and Unref does nothing, so
// its lifetime belongs to whoever made it. A filter that counts has to override both, since points
// call them in pairs.
KZelConnectionPointFilter* KZelConnectionPointFilter::Ref() { return this; }

void KZelConnectionPointFilter::Unref() {}

int KZelConnectionPointFilter::GetUniqueId() const { return 0; }

// Refuses every point, so a filter that does not override this gives an empty view. A point with
// no filter at all is the opposite case: Accepts lets everything through.
bool KZelConnectionPointFilter::IsValid(KZelConnectionPoint*) const { return false; }

bool KZelConnectionPointFilter::IsValidConnection(KZelConnectionPoint* point, kZelConnectionType) const
{
    // The connection type plays no part unless a filter overrides this method.
    return IsValid(point);
}

// False even for the filter itself. The view lookup asks IsEqual also when the addresses match, so
// a filter that keeps this default is never matched to an existing view, and a lookup through
// SubConnectGetOrCreate makes a new view each time.
bool KZelConnectionPointFilter::IsEqual(KZelConnectionPointFilter*) const { return false; }

namespace {

// One view taking part in a change, with its index for the entry. The tables grow with the
// number of views: a point may carry any number of them.
struct KViewSlot
{
    KZelConnectionPoint* mView;
    // Counted in the view's own list, not the owner's. For a connect it is where the entry goes
    // in, for a disconnect where it sits now.
    int mIndex;
};

/// The views one connection change reaches. A point has few views, and every connect and
/// disconnect gathers them, so they are kept on the stack unless there are many.
class KViewSlots
{
public:
    // The first eight slots go into the array. The ninth copies those eight into the vector and
    // joins them there, and from then on the vector holds the whole sequence. Pointers taken from
    // begin() before a push_back may therefore be stale after it.
    void push_back(const KViewSlot& slot)
    {
        if (mMore.empty() && mCount < kInline) {
            mInline[mCount++] = slot;
            return;
        }
        if (mMore.empty())
            mMore.assign(mInline, mInline + mCount);
        mMore.push_back(slot);
        ++mCount;
    }
    // An empty vector means the array is in use, which is why the two are never read together.
    KViewSlot* begin() { return mMore.empty() ? mInline : mMore.data(); }
    KViewSlot* end() { return begin() + mCount; }

private:
    static constexpr size_t kInline = 8;
    KViewSlot mInline[kInline];
    std::vector<KViewSlot> mMore;
    // Counts the slots in either storage, so end() needs no case of its own.
    size_t mCount = 0;
};

kZelConnectionType WithOneWay(kZelConnectionType type) { return type | eZelConnectionOneWay; }

bool IsOneWay(kZelConnectionType type) { return (type & eZelConnectionOneWay) != 0; }

bool Accepts(const KZelConnectionPointFilter* filter, KZelConnectionPoint* point)
{
    // No filter means no restriction.
    return !filter || filter->IsValid(point);
}

bool AcceptsConnection(const KZelConnectionPointFilter* filter, KZelConnectionPoint* point, kZelConnectionType type)
{
    return !filter || filter->IsValidConnection(point, type);
}

} // namespace

KZelConnectionPoint::KZelConnectionPoint(void* data)
    : mData(data), mOwner(nullptr), mFlags(kNewPointFlags), mFilter(nullptr)
{
}

// Clears the summary mark on this point and on the summarised points reached through its
// destinations. It has to run before a source list changes, and while mDestinations still names
// the points that depend on this one.
void KZelConnectionPoint::DropSourcesSummary()
{
    // The walk stops at a point without a summary, here and below. That is right only as long as a
    // point is summarised no longer than the sources its summary was built from.
    if (!AreSourcesSummarised())
        return;
    ForgetSourcesSummary();
    // A stack, not recursion: a summarised chain may be thousands of joints long. Most drops
    // reach a few points, which the fixed part holds without an allocation.
    KZelConnectionPoint* fixed[32];
    int fixedCount = 0;
    std::vector<KZelConnectionPoint*> more;
    KZelConnectionPoint* point = this;
    while (point) {
        for (int i = 0; i < point->GetDstCount(); ++i) {
            KZelConnectionPoint* destination = point->GetDst(i);
            if (!destination || !destination->AreSourcesSummarised())
                continue;
            // The mark goes before the point is put on the stack, so a point is stacked once at
            // most and a cycle of connections ends the walk instead of running forever.
            destination->ForgetSourcesSummary();
            if (fixedCount < 32)
                fixed[fixedCount++] = destination;
            else
                more.push_back(destination);
        }
        // The overflow part is emptied before the fixed one. The order does not matter for the
        // result, since each point taken off only marks its own destinations.
        if (!more.empty()) {
            point = more.back();
            more.pop_back();
        } else {
            point = fixedCount > 0 ? fixed[--fixedCount] : nullptr;
        }
    }
}

// A copy that shared the views or the filter reference would release them twice, and one
// that claimed the owner would sit in no view list: the copy stands alone.
KZelConnectionPoint::KZelConnectionPoint(const KZelConnectionPoint& other)
    : mData(other.mData),
      mOwner(nullptr),
      mFlags(other.mFlags & ~(eTypeMask | eAttributeMask)),
      mFilter(other.mFilter ? other.mFilter->Ref() : nullptr)
{
    // Only this side is copied: the peers do not list the copy in return. RemoveConnection copes
    // with a link that one end alone holds, so the copy can still be taken apart. A list that runs
    // out of memory is left empty rather than partly copied.
    mSources.CopyFrom(other.mSources);
    mDestinations.CopyFrom(other.mDestinations);
}

KZelConnectionPoint& KZelConnectionPoint::operator=(const KZelConnectionPoint& other)
{
    if (this == &other)
        return *this;
    // The old links are taken down while the old filter and flags are still in place, because
    // DisconnectConnect consults both before it lets go.
    DropSourcesSummary();
    InternalClear();
    // Must come before mFlags is overwritten: the point is taken off its owner's view list only
    // while its type still says that it is a view.
    SetOwnerConnect(nullptr);
    // The new reference is taken before the old one is dropped, so assigning between points that
    // share a filter cannot release it in between.
    KZelConnectionPointFilter* filter = other.mFilter ? other.mFilter->Ref() : nullptr;
    if (mFilter)
        mFilter->Unref();
    mFilter = filter;
    mData = other.mData;
    mFlags = other.mFlags & ~(eTypeMask | eAttributeMask);
    mSources.CopyFrom(other.mSources);
    mDestinations.CopyFrom(other.mDestinations);
    return *this;
}

KZelConnectionPoint::~KZelConnectionPoint()
{
    // Needs the filter, which disconnecting asks, so the reference is given up last.
    InternalClear();
    // A view its owner did not make may go first: it must not stay in the owner's list.
    if (mOwner && IsSubConnection())
        mOwner->SubConnectRemove(this);
    if (mFilter)
        mFilter->Unref();
}

// Only for a point whose memory came from ZelSdkMalloc, and the point is gone on return. The
// destroy notice goes out first, while the connections can still be walked. The destructor clears
// again, which is harmless on lists that are already empty.
void KZelConnectionPoint::Destroy()
{
    ConnectStateNotify(eDestroy, this, nullptr, nullptr, 0);
    SetCleanedFlag(true);
    InternalClear();
    this->~KZelConnectionPoint();
    ZelSdkFree(this);
}

KZelConnectionPoint* KZelConnectionPoint::GetSrc(int index) const { return mSources.Point(index); }

KZelConnectionPoint* KZelConnectionPoint::GetDst(int index) const { return mDestinations.Point(index); }

kZelConnectionType KZelConnectionPoint::GetSrcType(int index) const
{
    return static_cast<kZelConnectionType>(mSources.Type(index));
}

kZelConnectionType KZelConnectionPoint::GetDstType(int index) const
{
    return static_cast<kZelConnectionType>(mDestinations.Type(index));
}

// Reads through a view, which is made and filled on the first request for a filter. This query can
// thus allocate and walk the whole source list once; later ones with an equal filter reuse the
// view. A null filter reads the point itself, and a view that cannot be made counts as empty.
int KZelConnectionPoint::GetSrcCount(KZelConnectionPointFilter* filter)
{
    KZelConnectionPoint* view = SubConnectGetOrCreate(filter);
    return view ? view->GetSrcCount() : 0;
}

int KZelConnectionPoint::GetDstCount(KZelConnectionPointFilter* filter)
{
    KZelConnectionPoint* view = SubConnectGetOrCreate(filter);
    return view ? view->GetDstCount() : 0;
}

KZelConnectionPoint* KZelConnectionPoint::GetSrc(int index, KZelConnectionPointFilter* filter)
{
    KZelConnectionPoint* view = SubConnectGetOrCreate(filter);
    return view ? view->GetSrc(index) : nullptr;
}

KZelConnectionPoint* KZelConnectionPoint::GetDst(int index, KZelConnectionPointFilter* filter)
{
    KZelConnectionPoint* view = SubConnectGetOrCreate(filter);
    return view ? view->GetDst(index) : nullptr;
}

kZelConnectionType KZelConnectionPoint::GetSrcType(int index, KZelConnectionPointFilter* filter)
{
    KZelConnectionPoint* view = SubConnectGetOrCreate(filter);
    return view ? view->GetSrcType(index) : eZelConnectionNone;
}

kZelConnectionType KZelConnectionPoint::GetDstType(int index, KZelConnectionPointFilter* filter)
{
    KZelConnectionPoint* view = SubConnectGetOrCreate(filter);
    return view ? view->GetDstType(index) : eZelConnectionNone;
}

// The index of the first entry for the point, or -1. A point listed twice is found at its first
// place only.
int KZelConnectionPoint::FindSrc(const KZelConnectionPoint* point) const { return mSources.Find(point); }

int KZelConnectionPoint::FindDst(const KZelConnectionPoint* point) const { return mDestinations.Find(point); }

bool KZelConnectionPoint::IsValidSrc(KZelConnectionPoint* point) const
{
    // The direction bits say which kinds of list the point may have at all; the filter is asked
    // only after they allow it.
    return (GetDirection() & eDirSrc) && Accepts(mFilter, point);
}

bool KZelConnectionPoint::IsValidDst(KZelConnectionPoint* point) const
{
    return (GetDirection() & eDirDst) && Accepts(mFilter, point);
}

bool KZelConnectionPoint::IsValidSrcConnection(KZelConnectionPoint* point, kZelConnectionType type) const
{
    return (GetDirection() & eDirSrc) && AcceptsConnection(mFilter, point, type);
}

bool KZelConnectionPoint::IsValidDstConnection(KZelConnectionPoint* point, kZelConnectionType type) const
{
    return (GetDirection() & eDirDst) && AcceptsConnection(mFilter, point, type);
}

bool KZelConnectionPoint::RequestValidSrcConnection(KZelConnectionPoint* point, kZelConnectionType type)
{
    // Direction and filter are tested first, so the hook hears only of connections they would
    // allow, and its false is a veto. The index is -1 because no position has been chosen yet.
    return IsValidSrcConnection(point, type) && ConnectNotify(eSrcConnectRequest, this, -1, point, type, nullptr);
}

bool KZelConnectionPoint::RequestValidDstConnection(KZelConnectionPoint* point, kZelConnectionType type)
{
    return IsValidDstConnection(point, type) && ConnectNotify(eDstConnectRequest, this, -1, point, type, nullptr);
}

bool KZelConnectionPoint::ConnectConnect(KZelConnectionPoint* src, KZelConnectionPoint* dst, kZelConnectionType type)
{
    // With no neighbour named on either side, the new entries go to the end of both lists.
    return InternalConnectBefore(src, nullptr, dst, nullptr, type);
}

bool KZelConnectionPoint::ConnectSrc(KZelConnectionPoint* src, kZelConnectionType type)
{
    return ConnectConnect(src, this, type);
}

bool KZelConnectionPoint::ConnectDst(KZelConnectionPoint* dst, kZelConnectionType type)
{
    return ConnectConnect(this, dst, type);
}

bool KZelConnectionPoint::ConnectSrcAt(int index, KZelConnectionPoint* src, kZelConnectionType type)
{
    // The place is handed on as the entry now standing there, not as a number, because this may be
    // a view whose indices differ from its owner's. With sources A, B, C, index 1 means before B;
    // index 3 finds no entry, gives null and so appends.
    return InternalConnectBefore(src, nullptr, this, GetSrc(index), type);
}

bool KZelConnectionPoint::ConnectDstAt(int index, KZelConnectionPoint* dst, kZelConnectionType type)
{
    return InternalConnectBefore(this, GetDst(index), dst, nullptr, type);
}

bool KZelConnectionPoint::ConnectAt(KZelConnectionPoint* src, int dstIndex, KZelConnectionPoint* dst, int srcIndex,
                                    kZelConnectionType type)
{
    // Both ends are dereferenced in the next statement, before InternalConnectBefore makes its own
    // null test.
    if (!src || !dst)
        return false;
    return InternalConnectBefore(src, src->GetDst(dstIndex), dst, dst->GetSrc(srcIndex), type);
}

// Does the work of every connect call here. dstBefore names the entry of src's destinations to
// stand in front of, srcBefore the one of dst's sources; null, or a point not found there,
// appends. It does not look for an existing link between the two, so unless a filter or hook
// refuses, connecting a pair again adds a second entry.
bool KZelConnectionPoint::InternalConnectBefore(KZelConnectionPoint* src, KZelConnectionPoint* dstBefore,
                                                KZelConnectionPoint* dst, KZelConnectionPoint* srcBefore,
                                                kZelConnectionType type)
{
    // Every level from the given ends up to the owners must accept.
    for (;;) {
        // Tested again at each level, since climbing can change the ends: two different views of
        // one point have the same owner, and a point is not linked to itself.
        if (!src || !dst || src == dst)
            return false;
        // Once a destination makes the link one-way it stays so for the levels above, and from
        // here on src is no longer asked for consent.
        if (dst->GetDirection() & eDirUni)
            type = WithOneWay(type);
        if (!dst->RequestValidSrcConnection(src, type))
            return false;
        if (!IsOneWay(type) && !src->RequestValidDstConnection(dst, type))
            return false;
        // Done once both ends are real points. If only one is a view, the other end stays put and
        // is asked again about the new partner.
        if (!src->IsSubConnection() && !dst->IsSubConnection())
            break;
        if (src->IsSubConnection())
            src = src->GetSubOwnerConnect();
        if (dst->IsSubConnection())
            dst = dst->GetSubOwnerConnect();
    }
    const bool oneWay = IsOneWay(type);

    dst->ConnectNotify(eSrcPreConnect, dst, -1, src, type, nullptr);
    if (!oneWay)
        src->ConnectNotify(eDstPreConnect, src, -1, dst, type, nullptr);

    // Looked up after the pre-connect hooks, which may have changed the list. With sources A, B,
    // C, a srcBefore of C gives 2, and null gives 3, the end.
    int srcPos = srcBefore ? dst->FindSrc(srcBefore) : -1;
    if (srcPos < 0)
        srcPos = dst->GetSrcCount();
    int dstPos = dstBefore ? src->FindDst(dstBefore) : -1;
    if (dstPos < 0)
        dstPos = src->GetDstCount();

    // View indices are worked out before the owner lists change, because the translation pairs the
    // view with the owner's list as it is now. A view takes part only if its direction, its filter
    // and its hook all agree.
    KViewSlots dstViews;
    for (int i = 0; i < dst->mSubConnectList.GetCount(); ++i) {
        KZelConnectionPoint* view = dst->mSubConnectList.GetAt(i);
        if ((view->GetDirection() & eDirSrc) && AcceptsConnection(view->mFilter, src, type) &&
            view->ConnectNotify(eSrcConnectRequest, view, -1, src, type, nullptr))
            dstViews.push_back({view, view->FindSrcIndexFromOwnerConnectIndex(dst, srcPos)});
    }
    KViewSlots srcViews;
    if (!oneWay) {
        for (int i = 0; i < src->mSubConnectList.GetCount(); ++i) {
            KZelConnectionPoint* view = src->mSubConnectList.GetAt(i);
            if ((view->GetDirection() & eDirDst) && AcceptsConnection(view->mFilter, dst, type) &&
                view->ConnectNotify(eDstConnectRequest, view, -1, dst, type, nullptr))
                srcViews.push_back({view, view->FindDstIndexFromOwnerConnectIndex(src, dstPos)});
        }
    }

    for (const KViewSlot& slot : dstViews)
        slot.mView->ConnectNotify(eSrcPreConnect, slot.mView, -1, src, type, nullptr);
    for (const KViewSlot& slot : srcViews)
        slot.mView->ConnectNotify(eDstPreConnect, slot.mView, -1, dst, type, nullptr);

    // Both owner lists change or neither does; a view that cannot grow misses the entry.
    if (!dst->InsertSrcAt(srcPos, src, type))
        return false;
    // A one-way source does not list the destination among its own, but it has to remember it:
    // InternalClear uses this record to remove the entry the far end would otherwise keep after
    // src is gone.
    if (oneWay) {
        if (src->mOneWayDsts.Add(dst) < 0) {
            dst->RemoveSrcAt(srcPos);
            return false;
        }
    } else if (!src->InsertDstAt(dstPos, dst, type)) {
        // No hook runs between the insertion and this point, so srcPos still names the entry just
        // added.
        dst->RemoveSrcAt(srcPos);
        return false;
    }
    // A view that failed to grow is struck out here, so it is not told below of a connection it
    // does not hold.
    for (KViewSlot& slot : dstViews)
        if (!slot.mView->InsertSrcAt(slot.mIndex, src, type))
            slot.mView = nullptr;
    for (KViewSlot& slot : srcViews)
        if (!slot.mView->InsertDstAt(slot.mIndex, dst, type))
            slot.mView = nullptr;

    // The connect hooks run only when the owners and the views are up to date, so a hook that
    // reads any of these lists finds the new entry.
    dst->ConnectNotify(eSrcConnect, dst, srcPos, src, type, nullptr);
    if (!oneWay)
        src->ConnectNotify(eDstConnect, src, dstPos, dst, type, nullptr);
    for (const KViewSlot& slot : dstViews)
        if (slot.mView)
            slot.mView->ConnectNotify(eSrcConnect, slot.mView, slot.mIndex, src, type, nullptr);
    for (const KViewSlot& slot : srcViews)
        if (slot.mView)
            slot.mView->ConnectNotify(eDstConnect, slot.mView, slot.mIndex, dst, type, nullptr);
    return true;
}

// Views are never disconnected on their own: both ends climb to their owners, and the link goes
// from there and from the views alike. The owners' direction and filter must still accept the
// pair, otherwise the link stays and the result is false.
bool KZelConnectionPoint::DisconnectConnect(KZelConnectionPoint* src, KZelConnectionPoint* dst)
{
    while (src && src->IsSubConnection())
        src = src->GetSubOwnerConnect();
    while (dst && dst->IsSubConnection())
        dst = dst->GetSubOwnerConnect();
    if (!src || !dst)
        return false;
    if (!(dst->GetDirection() & eDirSrc) || !Accepts(dst->mFilter, src))
        return false;
    if (!(src->GetDirection() & eDirDst) || !Accepts(src->mFilter, dst))
        return false;
    return RemoveConnection(src, dst);
}

// Takes down one link without asking direction or filter, and returns false only when neither end
// holds it. Each end is handled by what it actually holds, so a one-way link, listed by dst alone,
// passes through the same steps. A pair connected twice loses one entry per side in a call.
bool KZelConnectionPoint::RemoveConnection(KZelConnectionPoint* src, KZelConnectionPoint* dst)
{
    int srcIndex = dst->FindSrc(src);
    int dstIndex = src->FindDst(dst);
    if (srcIndex < 0 && dstIndex < 0)
        return false;
    const bool dstHolds = srcIndex >= 0;
    const bool srcHolds = dstIndex >= 0;

    if (dstHolds)
        dst->ConnectNotify(eSrcPreDisconnect, dst, srcIndex, src, eZelConnectionNone, nullptr);
    // The pre-disconnect hooks run with the entry still in place, so they can read the link that
    // is about to go.
    if (srcHolds)
        src->ConnectNotify(eDstPreDisconnect, src, dstIndex, dst, eZelConnectionNone, nullptr);
    if (dstHolds) {
        for (int i = 0; i < dst->mSubConnectList.GetCount(); ++i) {
            KZelConnectionPoint* view = dst->mSubConnectList.GetAt(i);
            if ((view->GetDirection() & eDirSrc) && Accepts(view->mFilter, src))
                view->ConnectNotify(eSrcPreDisconnect, view, -1, src, eZelConnectionNone, nullptr);
        }
    }
    if (srcHolds) {
        for (int i = 0; i < src->mSubConnectList.GetCount(); ++i) {
            KZelConnectionPoint* view = src->mSubConnectList.GetAt(i);
            if ((view->GetDirection() & eDirDst) && Accepts(view->mFilter, dst))
                view->ConnectNotify(eDstPreDisconnect, view, -1, dst, eZelConnectionNone, nullptr);
        }
    }

    // Here the views are searched for the entry instead of asking their filters, so a view whose
    // filter answers differently now still gives its entry up. The indices are gathered before any
    // list changes.
    KViewSlots dstViews;
    if (dstHolds) {
        for (int i = 0; i < dst->mSubConnectList.GetCount(); ++i) {
            KZelConnectionPoint* view = dst->mSubConnectList.GetAt(i);
            const int index = view->FindSrc(src);
            if (index >= 0)
                dstViews.push_back({view, index});
        }
    }
    KViewSlots srcViews;
    if (srcHolds) {
        for (int i = 0; i < src->mSubConnectList.GetCount(); ++i) {
            KZelConnectionPoint* view = src->mSubConnectList.GetAt(i);
            const int index = view->FindDst(dst);
            if (index >= 0)
                srcViews.push_back({view, index});
        }
    }

    // The hooks above may have edited the lists: find the entries again where they moved.
    if (dstHolds && dst->GetSrc(srcIndex) != src)
        srcIndex = dst->FindSrc(src);
    if (srcHolds && src->GetDst(dstIndex) != dst)
        dstIndex = src->FindDst(dst);
    // An end that does not hold the link passes -1 here, which the list ignores.
    dst->RemoveSrcAt(srcIndex);
    src->RemoveDstAt(dstIndex);
    // Held by dst alone is how a one-way link looks, so its record on the source goes too.
    if (dstHolds && !srcHolds)
        src->mOneWayDsts.RemoveIt(dst);
    for (const KViewSlot& slot : dstViews)
        slot.mView->RemoveSrcAt(slot.mIndex);
    for (const KViewSlot& slot : srcViews)
        slot.mView->RemoveDstAt(slot.mIndex);

    if (dstHolds)
        dst->ConnectNotify(eSrcDisconnect, dst, srcIndex, src, eZelConnectionNone, nullptr);
    if (srcHolds)
        src->ConnectNotify(eDstDisconnect, src, dstIndex, dst, eZelConnectionNone, nullptr);
    for (const KViewSlot& slot : dstViews)
        slot.mView->ConnectNotify(eSrcDisconnect, slot.mView, slot.mIndex, src, eZelConnectionNone, nullptr);
    for (const KViewSlot& slot : srcViews)
        slot.mView->ConnectNotify(eDstDisconnect, slot.mView, slot.mIndex, dst, eZelConnectionNone, nullptr);

    // Clean-up comes after the last hook. During a replace it is put off, because the old ends are
    // between two links; ReplaceInSrc and ReplaceInDst call it themselves once they are done.
    if (!src->IsInReplace(dst, src)) {
        dst->ConnectCleanUp(dst);
        src->ConnectCleanUp(src);
    }
    return true;
}

bool KZelConnectionPoint::DisconnectSrcAt(int index)
{
    KZelConnectionPoint* src = GetSrc(index);
    return src ? DisconnectConnect(src, this) : false;
}

bool KZelConnectionPoint::DisconnectDstAt(int index)
{
    KZelConnectionPoint* dst = GetDst(index);
    return dst ? DisconnectConnect(this, dst) : false;
}

bool KZelConnectionPoint::DisconnectAllSrc()
{
    // Runs from the back and clamps the index again after each step, because a hook may remove
    // further entries. If five entries shrink to two during the step at 4, the next index is
    // min(3, 1) = 1. An entry that refuses to go is passed over, so the loop ends and true does
    // not promise an empty list.
    for (int i = GetSrcCount() - 1; i >= 0; i = std::min(i - 1, GetSrcCount() - 1)) {
        if (KZelConnectionPoint* src = GetSrc(i))
            DisconnectConnect(src, this);
    }
    return true;
}

bool KZelConnectionPoint::DisconnectAllDst()
{
    for (int i = GetDstCount() - 1; i >= 0; i = std::min(i - 1, GetDstCount() - 1)) {
        if (KZelConnectionPoint* dst = GetDst(i))
            DisconnectConnect(this, dst);
    }
    return true;
}

// Puts newSrc where oldSrc stood among this point's sources. index is a place in newSrc's
// destinations, and -1 appends there. The new link gets the type eZelConnectionNone whatever the
// old one had. If it is refused after the old link went, the result is false and the old link is
// not put back.
bool KZelConnectionPoint::ReplaceInSrc(KZelConnectionPoint* oldSrc, KZelConnectionPoint* newSrc, int index)
{
    const int pos = FindSrc(oldSrc);
    if (pos < 0 || !newSrc || newSrc == this)
        return false;
    KZelConnectionPoint* dst = this;

    dst->ConnectNotify(eDstEndPreReplace, dst, -1, oldSrc, eZelConnectionNone, newSrc);
    oldSrc->ConnectNotify(eSrcEndPreReplace, oldSrc, -1, dst, eZelConnectionNone, newSrc);
    for (int i = 0; i < dst->mSubConnectList.GetCount(); ++i)
        dst->mSubConnectList.GetAt(i)->ConnectNotify(eDstEndPreReplace, dst, -1, oldSrc, eZelConnectionNone, newSrc);
    for (int i = 0; i < oldSrc->mSubConnectList.GetCount(); ++i)
        oldSrc->mSubConnectList.GetAt(i)->ConnectNotify(eSrcEndPreReplace, oldSrc, -1, dst, eZelConnectionNone,
                                                        newSrc);

    bool result = false;
    if (DisconnectConnect(oldSrc, dst)) {
        // pos was taken before the removal, so it now names the entry that followed oldSrc.
        // Replacing B in A, B, C gives pos 1; the list is then A, C, and the new source goes in
        // before C. If oldSrc was last there is nothing at pos, and the new one is appended.
        result = InternalConnectBefore(newSrc, newSrc->GetDst(index), dst, dst->GetSrc(pos), eZelConnectionNone);
    }

    // Sent whether or not the replacement worked, so a listener that saw the pre-replace notice
    // also gets its end.
    dst->ConnectNotify(eDstEndReplace, dst, -1, oldSrc, eZelConnectionNone, newSrc);
    oldSrc->ConnectNotify(eSrcEndReplace, oldSrc, -1, dst, eZelConnectionNone, newSrc);
    for (int i = 0; i < dst->mSubConnectList.GetCount(); ++i)
        dst->mSubConnectList.GetAt(i)->ConnectNotify(eDstEndReplace, dst, -1, oldSrc, eZelConnectionNone, newSrc);
    for (int i = 0; i < oldSrc->mSubConnectList.GetCount(); ++i)
        oldSrc->mSubConnectList.GetAt(i)->ConnectNotify(eSrcEndReplace, oldSrc, -1, dst, eZelConnectionNone, newSrc);
    oldSrc->ConnectCleanUp(oldSrc);
    dst->ConnectCleanUp(dst);
    return result;
}

// The same exchange from the source's side: pos is oldDst's place among this point's destinations,
// and index the place among newDst's sources.
bool KZelConnectionPoint::ReplaceInDst(KZelConnectionPoint* oldDst, KZelConnectionPoint* newDst, int index)
{
    const int pos = FindDst(oldDst);
    if (pos < 0 || !newDst || newDst == this)
        return false;
    KZelConnectionPoint* src = this;

    oldDst->ConnectNotify(eDstEndPreReplace, oldDst, -1, src, eZelConnectionNone, newDst);
    src->ConnectNotify(eSrcEndPreReplace, src, -1, oldDst, eZelConnectionNone, newDst);
    for (int i = 0; i < oldDst->mSubConnectList.GetCount(); ++i)
        oldDst->mSubConnectList.GetAt(i)->ConnectNotify(eDstEndPreReplace, oldDst, -1, src, eZelConnectionNone,
                                                        newDst);
    for (int i = 0; i < src->mSubConnectList.GetCount(); ++i)
        src->mSubConnectList.GetAt(i)->ConnectNotify(eSrcEndPreReplace, src, -1, oldDst, eZelConnectionNone, newDst);

    bool result = false;
    if (DisconnectConnect(src, oldDst)) {
        result = InternalConnectBefore(src, src->GetDst(pos), newDst, newDst->GetSrc(index), eZelConnectionNone);
    }

    oldDst->ConnectNotify(eDstEndReplace, oldDst, -1, src, eZelConnectionNone, newDst);
    src->ConnectNotify(eSrcEndReplace, src, -1, oldDst, eZelConnectionNone, newDst);
    for (int i = 0; i < oldDst->mSubConnectList.GetCount(); ++i)
        oldDst->mSubConnectList.GetAt(i)->ConnectNotify(eDstEndReplace, oldDst, -1, src, eZelConnectionNone, newDst);
    for (int i = 0; i < src->mSubConnectList.GetCount(); ++i)
        src->mSubConnectList.GetAt(i)->ConnectNotify(eSrcEndReplace, src, -1, oldDst, eZelConnectionNone, newDst);
    src->ConnectCleanUp(src);
    oldDst->ConnectCleanUp(oldDst);
    return result;
}

bool KZelConnectionPoint::ReplaceSrcAt(int index, KZelConnectionPoint* newSrc)
{
    // Past the end there is nothing to replace, so the new source is simply connected.
    if (index >= GetSrcCount())
        return ConnectConnect(newSrc, this, eZelConnectionNone);
    return ReplaceInSrc(GetSrc(index), newSrc, -1);
}

bool KZelConnectionPoint::ReplaceDstAt(int index, KZelConnectionPoint* newDst)
{
    if (index >= GetDstCount())
        return ConnectConnect(this, newDst, eZelConnectionNone);
    return ReplaceInDst(GetDst(index), newDst, -1);
}

// to is the index the entry has afterwards. The move below wants a gap counted with the entry
// still in the list, hence to + 1 when moving towards the end. Moving 0 to 2 in A, B, C, D asks
// for the gap before D and gives B, C, A, D.
bool KZelConnectionPoint::MoveSrcAt(int from, int to)
{
    if (from < 0 || from >= GetSrcCount() || to < 0 || to >= GetSrcCount() || from == to)
        return false;
    // A view passes the move to its owner by entry, since its own indices mean nothing there; the
    // owner then moves the entry in its views, this one included.
    if (IsSubConnection() && mOwner)
        return mOwner->MoveSrcAt(GetSrc(from), GetSrc(to));
    return InternalMoveSrcBefore(from, from < to ? to + 1 : to);
}

bool KZelConnectionPoint::MoveSrcAt(KZelConnectionPoint* point, KZelConnectionPoint* target)
{
    return MoveSrcAt(FindSrc(point), FindSrc(target));
}

bool KZelConnectionPoint::SwapSrc(int a, int b)
{
    if (a < 0 || a >= GetSrcCount() || b < 0 || b >= GetSrcCount())
        return false;
    if (a == b)
        return true;
    const int hi = std::max(a, b);
    const int lo = std::min(a, b);
    // With A, B, C, D, swapping 0 and 2 first gives C, A, B, D. The former lo entry now stands at
    // lo + 1, and moving it to hi gives C, B, A, D. For neighbours the first move is enough, and
    // the second is refused because lo + 1 equals hi.
    MoveSrcAt(hi, lo);
    MoveSrcAt(lo + 1, hi);
    return true;
}

// before names a gap in the list as it stands, from 0 to the count. The gaps on either side of the
// entry would leave it where it is, so they are refused.
bool KZelConnectionPoint::InternalMoveSrcBefore(int pos, int before)
{
    if (pos < 0 || pos >= GetSrcCount() || before < 0 || before > GetSrcCount() || before == pos ||
        before == pos + 1)
        return false;
    KZelConnectionPoint* point = GetSrc(pos);
    const kZelConnectionType type = GetSrcType(pos);

    // The views move first, while the owner still has the old order that both index translations
    // need. A view whose relative order does not change refuses the move and stays as it is.
    for (int i = 0; i < mSubConnectList.GetCount(); ++i) {
        KZelConnectionPoint* view = mSubConnectList.GetAt(i);
        const int viewPos = view->ViewSrcIndexOfOwnerIndex(this, pos);
        if (viewPos >= 0)
            view->InternalMoveSrcBefore(viewPos, view->FindSrcIndexFromOwnerConnectIndex(this, before));
    }

    ConnectNotify(eSrcPreMove, this, pos, point, type, nullptr);
    RemoveSrcAt(pos);
    // Taking the entry out shifted the gap one place forward.
    if (pos < before)
        --before;
    if (!InsertSrcAt(before, point, type)) {
        // Removing left room for the entry, so the old slot always takes it back.
        InsertSrcAt(pos, point, type);
        return false;
    }
    ConnectNotify(eSrcMove, this, before, point, type, nullptr);
    return true;
}

bool KZelConnectionPoint::MoveDstAt(int from, int to)
{
    if (from < 0 || from >= GetDstCount() || to < 0 || to >= GetDstCount() || from == to)
        return false;
    if (IsSubConnection() && mOwner)
        return mOwner->MoveDstAt(mOwner->FindDst(GetDst(from)), mOwner->FindDst(GetDst(to)));
    return InternalMoveDstBefore(from, from < to ? to + 1 : to);
}

// Works like the source version, but sends no move notices of its own and drops no summary, since
// only source lists feed one.
bool KZelConnectionPoint::InternalMoveDstBefore(int pos, int before)
{
    if (pos < 0 || pos >= GetDstCount() || before < 0 || before > GetDstCount() || before == pos ||
        before == pos + 1)
        return false;
    KZelConnectionPoint* point = GetDst(pos);
    const kZelConnectionType type = GetDstType(pos);
    for (int i = 0; i < mSubConnectList.GetCount(); ++i) {
        KZelConnectionPoint* view = mSubConnectList.GetAt(i);
        const int viewPos = view->ViewDstIndexOfOwnerIndex(this, pos);
        if (viewPos >= 0)
            view->InternalMoveDstBefore(viewPos, view->FindDstIndexFromOwnerConnectIndex(this, before));
    }
    RemoveDstAt(pos);
    if (pos < before)
        --before;
    if (!InsertDstAt(before, point, type)) {
        InsertDstAt(pos, point, type);
        return false;
    }
    return true;
}

// No filter stands for the point itself. Otherwise an existing view is returned, or null; nothing
// is created here.
KZelConnectionPoint* KZelConnectionPoint::SubConnectFind(KZelConnectionPointFilter* filter)
{
    if (!filter)
        return this;
    return mSubConnectList.FindFor(filter);
}

KZelConnectionPoint* KZelConnectionPoint::SubConnectGetOrCreate(KZelConnectionPointFilter* filter)
{
    if (KZelConnectionPoint* found = SubConnectFind(filter))
        return found;
    void* memory = ZelSdkMalloc(sizeof(KZelConnectionPoint));
    if (!memory)
        return nullptr;
    KZelConnectionPoint* view = new (memory) KZelConnectionPoint(nullptr);
    view->SetOwnerConnect(this);
    // Changing the type with the owner already set is what lists the view with this point and
    // fills it from the lists.
    view->SetFilter(filter, eSubConnection);
    // Marks the view as this point's to destroy: SubConnectRemoveAll frees views with this
    // attribute and merely lets the others go. It also keeps the view's notices from being passed
    // on to the owner.
    view->SetAttribute(eSubConnectOwned);
    // A view this point could not list would be nobody's, and would hold its filter forever.
    if (mSubConnectList.Find(view) < 0) {
        // Without an owner the destructor does not try to leave a list the view never joined.
        view->mOwner = nullptr;
        DestroyView(view);
        return nullptr;
    }
    return view;
}

// Lists a view made elsewhere and fills it. A view that could not be listed is not filled either,
// as later changes would not reach it.
void KZelConnectionPoint::SubConnectAdd(KZelConnectionPoint* point)
{
    if (!point || mSubConnectList.Add(point) < 0)
        return;
    SubConnectFill(point);
}

void KZelConnectionPoint::SubConnectRemove(KZelConnectionPoint* point) { mSubConnectList.RemoveIt(point); }

namespace {

/// The points of a list in order, each with the memory its filter will read fetched ahead:
/// in a list of a large scene the entries lie far apart, and a filter's reads about one
/// entry each wait on the one before, so each link is started a few entries ahead of the
/// entry that needs it instead of the walk waiting for every one in turn.
class PrefetchedWalk
{
public:
    // Loads the first kLead entries, as At only ever adds the one that lies kLead ahead. The walk
    // must then call At with 0, 1, 2 and so on, without skipping.
    template <typename Get>
    PrefetchedWalk(int count, Get get) : mCount(count)
    {
        for (int i = 0; i < kLead && i < count; ++i)
            mRing[i % kRing] = get(i);
    }

    /// The point at index of a list of count entries, the entries behind it fetched one more
    /// step. A list that changed under the walk is read without fetching ahead: its ring may
    /// hold points that are gone.
    template <typename Get>
    KZelConnectionPoint* At(int index, int count, Get get)
    {
        // Once the count has differed, prefetching stays off for the rest of the walk, even if the
        // count comes back.
        if (count != mCount)
            mCount = -1;
        if (mCount < 0)
            return get(index);
        if (index + kLead < mCount)
            mRing[(index + kLead) % kRing] = get(index + kLead);
        // Each step works on an entry kDistance nearer than the step before, so an entry meets the
        // steps in order as the walk approaches. Were kPrefetchSteps 3, a walk at index 10 would
        // do step 0 for entry 22, step 1 for 18 and step 2 for 14.
        for (int step = 0; step < KZelPropertyConnect::kPrefetchSteps; ++step) {
            const int ahead = index + (KZelPropertyConnect::kPrefetchSteps - step) * kDistance;
            if (ahead < mCount)
                KZelPropertyConnect::Prefetch(mRing[ahead % kRing], step);
        }
        return get(index);
    }

private:
    static constexpr int kDistance = 4;
    static constexpr int kLead = KZelPropertyConnect::kPrefetchSteps * kDistance;
    static constexpr int kRing = 32;
    static_assert(kLead < kRing, "the ring holds every entry between the current one and the lead");
    KZelConnectionPoint* mRing[kRing] = {};
    int mCount;
};

} // namespace

// Appends the accepted entries in the owner's order, which sets up the subsequence rule the index
// translation relies on. Only the filter is asked, no connect hook is called, and entries the view
// already holds are not cleared first.
void KZelConnectionPoint::SubConnectFill(KZelConnectionPoint* point)
{
    if (!point)
        return;
    if (point->GetDirection() & eDirSrc) {
        const auto get = [this](int index) { return GetSrc(index); };
        PrefetchedWalk walk(GetSrcCount(), get);
        for (int i = 0; i < GetSrcCount(); ++i) {
            KZelConnectionPoint* src = walk.At(i, GetSrcCount(), get);
            const kZelConnectionType type = GetSrcType(i);
            if (AcceptsConnection(point->mFilter, src, type))
                point->InsertSrcAt(point->GetSrcCount(), src, type);
        }
    }
    if (point->GetDirection() & eDirDst) {
        const auto get = [this](int index) { return GetDst(index); };
        PrefetchedWalk walk(GetDstCount(), get);
        for (int i = 0; i < GetDstCount(); ++i) {
            KZelConnectionPoint* dst = walk.At(i, GetDstCount(), get);
            const kZelConnectionType type = GetDstType(i);
            if (AcceptsConnection(point->mFilter, dst, type))
                point->InsertDstAt(point->GetDstCount(), dst, type);
        }
    }
}

void KZelConnectionPoint::SubConnectRemoveAll()
{
    // The view leaves the list before it is destroyed, so nothing its destruction sets off can
    // find it here. The index is clamped in case more than one view goes in a step.
    for (int i = mSubConnectList.GetCount() - 1; i >= 0; i = std::min(i - 1, mSubConnectList.GetCount() - 1)) {
        KZelConnectionPoint* view = mSubConnectList.RemoveAt(i);
        // Off the list, the view is nobody's view any more.
        view->mOwner = nullptr;
        if (view->GetAttribute() == eSubConnectOwned)
            DestroyView(view);
    }
}

// The caller must have cleared mOwner. Because the point is still of the view type, InternalClear
// drops only its own views and does not disconnect, so the real links its entries mirror stay in
// place.
void KZelConnectionPoint::DestroyView(KZelConnectionPoint* view)
{
    view->SetCleanedFlag(true);
    view->ConnectStateNotify(eDestroy, view, nullptr, nullptr, 0);
    view->InternalClear();
    view->~KZelConnectionPoint();
    ZelSdkFree(view);
}

KZelConnectionPoint* KZelConnectionPoint::GetSubConnect(int index) const
{
    if (index < 0 || index >= mSubConnectList.GetCount())
        return nullptr;
    return mSubConnectList.GetAt(index);
}

// A view's entries are a subsequence of its owner's, in the same order: walking both lists
// together pairs each view entry with its owner position, duplicates included.
int KZelConnectionPoint::FindSrcIndexFromOwnerConnectIndex(const KZelConnectionPoint* owner, int index) const
{
    // Finds where a new owner entry at index belongs in this view. Say the owner holds A, B, C, D
    // and the view B, D: for index 2, B pairs with owner position 1, which is too early, and D
    // with 3, so the answer is 1, just before D. A bad owner or index gives -1, which an insertion
    // refuses.
    if (!owner || index < 0)
        return -1;
    // Appending to the owner appends to the view, without walking either list.
    if (index >= owner->GetSrcCount())
        return GetSrcCount();
    int viewIndex = 0;
    for (int i = 0; i < owner->GetSrcCount() && viewIndex < GetSrcCount(); ++i) {
        if (owner->GetSrc(i) != GetSrc(viewIndex))
            continue;
        // The first view entry standing at or behind the owner index is the one to insert before.
        if (i >= index)
            return viewIndex;
        ++viewIndex;
    }
    return GetSrcCount();
}

int KZelConnectionPoint::FindDstIndexFromOwnerConnectIndex(const KZelConnectionPoint* owner, int index) const
{
    if (!owner || index < 0)
        return -1;
    if (index >= owner->GetDstCount())
        return GetDstCount();
    int viewIndex = 0;
    for (int i = 0; i < owner->GetDstCount() && viewIndex < GetDstCount(); ++i) {
        if (owner->GetDst(i) != GetDst(viewIndex))
            continue;
        if (i >= index)
            return viewIndex;
        ++viewIndex;
    }
    return GetDstCount();
}

int KZelConnectionPoint::ViewSrcIndexOfOwnerIndex(const KZelConnectionPoint* owner, int ownerIndex) const
{
    // The same paired walk, but it wants the view's copy of exactly that owner entry and returns
    // -1 if the view does not hold it. With A, B, A in the owner and A, A in the view, owner index
    // 2 gives 1, where a search by point would give 0.
    int viewIndex = 0;
    for (int i = 0; i < owner->GetSrcCount() && viewIndex < GetSrcCount(); ++i) {
        if (owner->GetSrc(i) != GetSrc(viewIndex))
            continue;
        if (i == ownerIndex)
            return viewIndex;
        ++viewIndex;
    }
    return -1;
}

int KZelConnectionPoint::ViewDstIndexOfOwnerIndex(const KZelConnectionPoint* owner, int ownerIndex) const
{
    int viewIndex = 0;
    for (int i = 0; i < owner->GetDstCount() && viewIndex < GetDstCount(); ++i) {
        if (owner->GetDst(i) != GetDst(viewIndex))
            continue;
        if (i == ownerIndex)
            return viewIndex;
        ++viewIndex;
    }
    return -1;
}

void KZelConnectionPoint::SetFilter(KZelConnectionPointFilter* filter, kType type)
{
    KZelConnectionPointFilter* previous = mFilter;
    // The previous filter is released only at the end, so setting the same filter again cannot
    // drop its last reference first.
    mFilter = filter ? filter->Ref() : nullptr;
    // Which view of the owner answers a filter may change with this one.
    if (mOwner && IsSubConnection())
        mOwner->mSubConnectList.Forget();
    // Only a change of type lists and fills the view, or takes it off the list. A view that keeps
    // its type and gets another filter keeps the entries it has.
    const int newType = type & eTypeMask;
    if (newType != GetConnectType()) {
        SetConnectType(newType);
        if (mOwner) {
            if (newType == eSubConnection) {
                mOwner->mSubConnectList.Add(this);
                mOwner->SubConnectFill(this);
            } else {
                mOwner->SubConnectRemove(this);
            }
        }
    }
    if (previous)
        previous->Unref();
}

bool KZelConnectionPoint::SetOwnerConnect(KZelConnectionPoint* owner)
{
    if (owner == mOwner)
        return false;
    if (owner) {
        // Leaves the former owner's list first, so a view is not listed by two owners.
        SetOwnerConnect(nullptr);
        mOwner = owner;
        if (IsSubConnection()) {
            owner->mSubConnectList.Add(this);
            owner->SubConnectFill(this);
        }
        return true;
    }
    // mOwner is needed to reach the list, so it is cleared afterwards.
    if (IsSubConnection() && mOwner)
        mOwner->SubConnectRemove(this);
    mOwner = nullptr;
    return true;
}

void KZelConnectionPoint::WipeConnectionList()
{
    // Must come before the lists are cleared: the walk finds the dependent points through
    // mDestinations. No hooks are called and the peers keep their entries for this point, unlike
    // in InternalClear.
    DropSourcesSummary();
    mSources.Clear();
    mDestinations.Clear();
    mOneWayDsts.Clear();
    SubConnectRemoveAll();
}

// Takes down the links of a real point through the normal disconnect path. A view's entries only
// mirror its owner's links, so a view skips that. Its own views go last, in time to hear of the
// disconnects.
void KZelConnectionPoint::InternalClear()
{
    if (!IsSubConnection()) {
        DisconnectAllSrc();
        DisconnectAllDst();
        // These links are not among mDestinations, so DisconnectAllDst did not reach them. A
        // record whose far end no longer lists this point is just dropped, which also keeps the
        // loop moving.
        for (int i = mOneWayDsts.GetCount() - 1; i >= 0; i = std::min(i - 1, mOneWayDsts.GetCount() - 1)) {
            // The far end's direction and filter were not asked when it took this point in,
            // so they cannot keep it from letting go.
            if (!RemoveConnection(this, mOneWayDsts.GetAt(i)))
                mOneWayDsts.RemoveAt(i);
        }
    }
    SubConnectRemoveAll();
}

bool KZelConnectionPoint::InsertSrcAt(int index, KZelConnectionPoint* point, kZelConnectionType type)
{
    // Source entries are added through here and removed through RemoveSrcAt so that a summary
    // never outlives the sources it was made from. Destination changes need no such step.
    DropSourcesSummary();
    return mSources.Insert(index, point, static_cast<int8_t>(type));
}

bool KZelConnectionPoint::InsertDstAt(int index, KZelConnectionPoint* point, kZelConnectionType type)
{
    return mDestinations.Insert(index, point, static_cast<int8_t>(type));
}

void KZelConnectionPoint::RemoveSrcAt(int index)
{
    DropSourcesSummary();
    mSources.Remove(index);
}

void KZelConnectionPoint::RemoveDstAt(int index) { mDestinations.Remove(index); }

bool KZelConnectionPoint::IsInReplace(KZelConnectionPoint* point, KZelConnectionPoint* other)
{
    // The question goes up the owners; a chain in which nobody overrides this answers false, and
    // clean-up then follows each disconnect at once.
    return mOwner ? mOwner->IsInReplace(point, other) : false;
}

bool KZelConnectionPoint::ConnectDataNotify(kConnectAction action, KZelConnectionPoint* point, void* data1,
                                            void* data2, int index)
{
    if (mOwner && GetAttribute() != eSubConnectOwned)
        return mOwner->ConnectDataNotify(action, point, data1, data2, index);
    return true;
}

bool KZelConnectionPoint::ConnectStateNotify(kConnectAction action, KZelConnectionPoint* point, void* data1,
                                             void* data2, int index)
{
    if (mOwner && GetAttribute() != eSubConnectOwned)
        return mOwner->ConnectStateNotify(action, point, data1, data2, index);
    return true;
}

// Passes the notice up to the owner with point unchanged, so the receiver sees where it began. A
// view its owner made does not forward, as the owner is notified of the same link itself. With
// nobody left to ask the answer is true, which for a connect request means consent.
bool KZelConnectionPoint::ConnectNotify(kConnectAction action, KZelConnectionPoint* point, int index,
                                        KZelConnectionPoint* other, kZelConnectionType type,
                                        KZelConnectionPoint* replacement)
{
    if (mOwner && GetAttribute() != eSubConnectOwned)
        return mOwner->ConnectNotify(action, point, index, other, type, replacement);
    return true;
}

void KZelConnectionPoint::ConnectCleanUp(KZelConnectionPoint* point)
{
    // Only passes the call on; without an owner nothing happens.
    if (mOwner)
        mOwner->ConnectCleanUp(point);
}

bool KZelConnectionPoint::BeginChange()
{
    // The result is the hook's answer, true when there is no owner to ask.
    return ConnectNotify(eBeginChange, this, -1, nullptr, eZelConnectionNone, nullptr);
}

void KZelConnectionPoint::EndChange() { ConnectNotify(eEndChange, this, -1, nullptr, eZelConnectionNone, nullptr); }

bool KZelConnectionPoint::ValidateConnections() { return true; }

} // namespace zelsdk_2012_0
