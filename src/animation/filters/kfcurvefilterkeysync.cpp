/*
 * Gives several curves keys at common times by walking a cursor through the span and inserting a
 * key into each curve at the earliest key time found ahead. Apply drops null curves through
 * Present and hands the rest to Sync, which keeps a Track per curve: an untouched copy to read
 * values from, search hints and the keys parked beyond the cursor. Parking, refilling and the
 * final restore must stay in step, or keys would be missed or lost. NeedApply only compares key
 * counts and times through NeedSync and changes no curve.
 */
#include "animation/filters/kfcurvefilterkeysync.h"

#include "animation/filters/kfcurvefilterkeys.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

using namespace kfcurvefilter_detail;

namespace {

const char* kName = "FCurve Key Synchronizer";
const char* kErrors[] = {"No key", "Left unchanged", "Multiple key count", "Unsynched keys", "Too many curves"};
constexpr int kNodeCurveLimit = 20;

// Keeps the order of the array. A null array gives an empty list, which also covers data() of an
// empty vector in the node forms.
template <typename Curve>
std::vector<Curve*> Present(Curve** curves, int count)
{
    std::vector<Curve*> present;
    for (int i = 0; curves && i < count; ++i) {
        if (curves[i])
            present.push_back(curves[i]);
    }
    return present;
}

// Counts are compared first because the second pass reads the same index in each curve. Whole
// curves are compared; the filter's span plays no part. A true answer also sets error 2 or 3 to
// say which difference was found.
template <typename Curve>
bool NeedSync(const std::vector<Curve*>& curves, KError& error)
{
    if (curves.empty())
        return false;
    const int count = curves[0]->KeyGetCount();
    for (Curve* curve : curves) {
        if (curve->KeyGetCount() != count) {
            error.SetLastError(2, "KeySyncFilter, Key count is different in the Curves to be filtered.");
            return true;
        }
    }
    for (int j = 0; j < count; ++j) {
        const KTime time = curves[0]->KeyGetTime(j);
        for (Curve* curve : curves) {
            if (curve->KeyGetTime(j) != time) {
                error.SetLastError(3, "KeySyncFilter, keys are not synchronized.");
                return true;
            }
        }
    }
    return false;
}

/// The unchanged shape of a curve while keys are added to it.
KFCurve* CopyOf(KFCurve& curve) { return curve.Copy(KFCURVEFILTER_LOWEST_TIME, KFCURVEFILTER_HIGHEST_TIME); }
// The copy is made in the curve's scene and belongs to the caller. A null result makes Sync refuse
// before a curve has changed.
KZelAnimCurve* CopyOf(KZelAnimCurve& curve)
{
    KZelAnimCurve* copy = KZelAnimCurve::Create(curve.GetScene(), "");
    if (copy)
        copy->CopyFrom(curve, true);
    return copy;
}

template <typename Curve>
struct Destroyer
{
    void operator()(Curve* curve) const { curve->Destroy(); }
};

/// One curve being synchronised: its copy, its two hints and its parked keys.
template <typename Curve>
struct Track
{
    // mCurve is borrowed and edited, mCopy is owned. mKeys is null when a scene curve lends no
    // engine curve, and parking is then switched off. The hints are separate because key indices
    // in the curve and its copy drift apart as keys are inserted.
    Curve* mCurve;
    std::unique_ptr<Curve, Destroyer<Curve>> mCopy;
    KFCurve* mKeys;
    ParkedKeys mParked;
    int mFindHint = -1;
    int mEvaluateHint = -1;

    /// Keys in the curve up to the window past the time.
    void Refill(KTime time)
    {
        // Stops once the last kParkingWindow keys all lie past the time. With 20 keys in the
        // curve, key 12 must be later, so keys 12 to 19 are ahead and the search for the next key
        // cannot miss a parked one.
        while (mKeys && mParked.Count() > 0) {
            const int count = mKeys->KeyGetCount();
            if (count > kParkingWindow && mKeys->KeyGetTime(count - kParkingWindow) > time)
                return;
            mParked.Restore(*mKeys, 1);
        }
    }
    /// Parks the keys well past the key at index.
    void Park(int index)
    {
        // At index 10 of 100 keys, 89 keys follow, more than 8 + 64, so keys 19 to 99 are parked
        // and 11 to 18 stay. With 72 or fewer keys behind the index nothing is parked.
        if (mKeys && mKeys->KeyGetCount() - 1 - index > kParkingWindow + kParkingSlack)
            mParked.Park(*mKeys, index + kParkingWindow + 1);
    }
};

template <typename Curve>
bool Sync(const std::vector<Curve*>& curves, KTime start, KTime stop, KError& error)
{
    if (curves.size() < 2) {
        error.SetLastError(1, "KeySyncFilter, No key were changed by filter.");
        return false;
    }
    // Every copy is made before the first curve changes.
    std::vector<Track<Curve>> tracks(curves.size());
    int most = 0;
    for (size_t i = 0; i < curves.size(); ++i) {
        Track<Curve>& track = tracks[i];
        track.mCurve = curves[i];
        track.mCopy.reset(CopyOf(*curves[i]));
        if (!track.mCopy)
            return false;
        track.mKeys = EngineCurve(*curves[i]);
        most = std::max(most, curves[i]->KeyGetCount());
    }
    for (Track<Curve>& track : tracks) {
        track.mCurve->ResizeKeyBuffer(most);
        // Paired with KeyModifyEnd after the walk. The walk is left by break, not by return, so
        // the closing loop below is reached.
        track.mCurve->KeyModifyBegin();
    }
    // A candidate must be later than the cursor, so starting one tick early lets a key exactly at
    // start count: for start 100 the cursor is 99. The lowest time is not lowered further.
    KTime t = IsLowest(start) ? KFCURVEFILTER_LOWEST_TIME : start - KTime(1);
    while (t < stop) {
        bool found = false;
        KTime next;
        for (Track<Curve>& track : tracks) {
            track.Refill(t);
            const int count = track.mCurve->KeyGetCount();
            if (count <= 0)
                continue;
            // From the lowest time the first key is next without a search. Otherwise a position of
            // 2.5 rounds up to key 3, and past the end the index is held at the last key, which
            // the test against t then rejects.
            int e = 0;
            if (!IsLowest(t))
                e = std::min(static_cast<int>(std::ceil(track.mCurve->KeyFind(t, &track.mFindHint))), count - 1);
            const KTime candidate = track.mCurve->KeyGetTime(e);
            // Keeps the earliest candidate of the curves: with keys ahead at 30 in one and 20 in
            // another, next is 20 and both curves get a key there.
            if (candidate > t && (!found || candidate < next)) {
                next = candidate;
                found = true;
            }
        }
        if (!found || next > stop)
            break;
        for (Track<Curve>& track : tracks) {
            const int index = track.mCurve->KeyInsert(next, &track.mFindHint);
            // The value comes from the copy because keys already inserted may have altered the
            // edited curve's shape.
            track.mCurve->KeySetValue(index, track.mCopy->Evaluate(next, &track.mEvaluateHint));
            track.Park(index);
        }
        // The next cursor is one tick on; none is left past the span's end.
        if (next.Get() >= stop.Get() - 1)
            break;
        t = next + KTime(1);
    }
    for (Track<Curve>& track : tracks) {
        // The walk can stop with keys still parked, for instance when the next key lies past stop.
        // Without this they would vanish from the curve.
        if (track.mKeys)
            track.mParked.RestoreAll(*track.mKeys);
        track.mCurve->KeyModifyEnd();
    }
    return true;
}

} // namespace

KFCurveFilterKeySync::KFCurveFilterKeySync() : KFCurveFilter(kName, kErrors, 5) { KFCurveFilter::Reset(); }

KFCurveFilterKeySync::~KFCurveFilterKeySync() = default;

bool KFCurveFilterKeySync::NeedApply(KFCurve&)
{
    GetError().SetLastError(1, "KeySyncFilter, No key were changed by filter.");
    return false;
}

bool KFCurveFilterKeySync::NeedApply(KFCurve** curves, int count)
{
    const std::vector<KFCurve*> present = Present(curves, count);
    return NeedSync(present, GetError());
}

bool KFCurveFilterKeySync::NeedApply(KFCurveNode& node, bool)
{
    if (node.GetCount() > kNodeCurveLimit) {
        GetError().SetLastError(4, "KeySyncFilter, Curve count is too mush. No support above 20 curves..");
        return false;
    }
    // Takes direct children only, whatever the recursion flag says. A missing child or curve
    // becomes a null entry, which Present drops.
    std::vector<KFCurve*> curves;
    for (int i = 0; i < node.GetCount(); ++i)
        curves.push_back(node.Get(i) ? node.Get(i)->FCurveGet() : nullptr);
    return NeedApply(curves.data(), static_cast<int>(curves.size()));
}

bool KFCurveFilterKeySync::Apply(KFCurve&)
{
    GetError().SetLastError(1, "KeySyncFilter, No key were changed by filter.");
    return false;
}

bool KFCurveFilterKeySync::Apply(KFCurve** curves, int count)
{
    return Sync(Present(curves, count), GetStartTime(), GetStopTime(), GetError());
}

bool KFCurveFilterKeySync::Apply(KFCurveNode& node, bool)
{
    std::vector<KFCurve*> curves;
    for (int i = 0; i < node.GetCount(); ++i)
        curves.push_back(node.Get(i) ? node.Get(i)->FCurveGet() : nullptr);
    return Apply(curves.data(), static_cast<int>(curves.size()));
}

KZelAnimCurveFilterKeySync::KZelAnimCurveFilterKeySync() { FillError(kErrors, 5); }

KZelAnimCurveFilterKeySync::~KZelAnimCurveFilterKeySync() = default;

const char* KZelAnimCurveFilterKeySync::GetName() const { return kName; }

// A lone scene curve counts as synchronised: no need here and true from Apply, without an error.
// The curve engine's filter answers false with error 1 to both.
bool KZelAnimCurveFilterKeySync::NeedApply(KZelAnimCurve&) { return false; }

bool KZelAnimCurveFilterKeySync::NeedApply(KZelAnimCurve** curves, int count)
{
    const std::vector<KZelAnimCurve*> present = Present(curves, count);
    return present.size() > 1 && NeedSync(present, *GetError());
}

bool KZelAnimCurveFilterKeySync::Apply(KZelAnimCurve&) { return true; }

bool KZelAnimCurveFilterKeySync::Apply(KZelAnimCurve** curves, int count)
{
    return Sync(Present(curves, count), GetStartTime(), GetStopTime(), *GetError());
}

} // namespace zelsdk_2012_0
