// Key storage, key access and key edits of the function curve.

#include "animation/kfcurve.h"

#include "animation/kfcurveattr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace zelsdk_2012_0 {

using namespace kfcurve_detail;

namespace {

// Tests for the cubic bit alone, so other interpolation bits in the same word do not matter. The
// tangent setters and KeyMultTangeant use it as a gate, since tangents mean something for cubic
// segments only.
bool IsCubic(unsigned flags) { return (flags & KFCURVE_INTERPOLATION_CUBIC) != 0; }
bool IsTCB(unsigned flags) { return (flags & KFCURVE_TANGEANT_TCB) != 0; }

/// Bytes of a block list able to address capacity keys.
int ListBytes(int capacity) { return capacity / KEY_LIST_STEP * KEY_LIST_BLOCK_SLOTS * int(sizeof(void*)); }

// Rounds a key count up to whole list steps, which ListBytes needs because it divides by the step
// first and would drop a partial one. Zero stays 0, one key gives KEY_LIST_STEP, and KEY_LIST_STEP
// + 1 keys give two steps.
int RoundUpToStep(int count) { return (count + KEY_LIST_STEP - 1) / KEY_LIST_STEP * KEY_LIST_STEP; }

} // namespace

// ---------------------------------------------------------------------------------------------
// KFCurveKey.

void KFCurveKey::Init()
{
    mTime = KTime(0);
    mValue = 0.0f;
    mFlags = 0;
}

void KFCurveKey::Set(KTime time, float value, unsigned interpolation, unsigned tangentMode, float data0,
                     float data1, unsigned weightedMode, float rightWeight, float nextLeftWeight,
                     float rightVelocity, float nextLeftVelocity)
{
    mTime = time;
    mValue = value;
    ApplyWholeKey(*this, interpolation, tangentMode, data0, data1, weightedMode, rightWeight, nextLeftWeight,
                  rightVelocity, nextLeftVelocity);
}

void KFCurveKey::SetTCB(KTime time, float value, float tension, float continuity, float bias)
{
    mTime = time;
    mValue = value;
    ApplyInterpolation(*this, KFCURVE_INTERPOLATION_CUBIC);
    // The old tangent bits are cleared before the TCB mode is set, so that no bit of a former
    // tangent type is left beside it.
    mFlags = (mFlags & ~(0x7D06u | KFCURVE_TANGEANT_SHOW_BOTH)) | KFCURVE_INTERPOLATION_CUBIC | KFCURVE_TANGEANT_TCB;
    mData[0] = tension;
    mData[1] = continuity;
    SetBias(*this, bias);
}

void KFCurveKey::SetInterpolation(unsigned interpolation) { ApplyInterpolation(*this, interpolation); }

void KFCurveKey::SetConstantMode(unsigned mode)
{
    // Both sides are masked, so a stray bit in mode cannot change an unrelated flag.
    mFlags = (mFlags & ~KFCURVE_CONSTANT_NEXT) | (mode & KFCURVE_CONSTANT_NEXT);
}

unsigned KFCurveKey::GetTangeantMode(bool includeOverrides) const
{
    // Without the overrides just the tangent type bits are returned, which is the form to compare
    // with a single mode constant.
    return mFlags & (includeOverrides ? KFCURVE_TANGEANT_ALL : KFCURVE_TANGEANT_TYPE_MASK);
}

// Follows the curve-wide conversion setting as it is at the time of the call; the matching curve
// method KeySetTangeantMode has an argument to suppress it.
void KFCurveKey::SetTangeantMode(unsigned mode) { ApplyTangentMode(*this, mode, KFCurve::sConvertAutoTimeIndepedent); }

void KFCurveKey::SetTangeantWeightMode(unsigned mode, unsigned mask)
{
    // The caller's mask is cut down to the weight bits first. Bits outside the mask keep their
    // present state, so one side can be changed without knowing the other.
    mask &= KFCURVE_WEIGHTED_ALL;
    mFlags = (mFlags & ~mask) | (mode & mask);
}

void KFCurveKey::SetTangeantVelocityMode(unsigned mode, unsigned mask)
{
    mask &= KFCURVE_VELOCITY_ALL;
    mFlags = (mFlags & ~mask) | (mode & mask);
}

void KFCurveKey::SetTangeantVisibility(unsigned visibility)
{
    mFlags = (mFlags & ~KFCURVE_TANGEANT_SHOW_BOTH) | (visibility & KFCURVE_TANGEANT_SHOW_BOTH);
}

void KFCurveKey::SetBreak(bool value)
{
    mFlags = value ? (mFlags | KFCURVE_GENERIC_BREAK) : (mFlags & ~KFCURVE_GENERIC_BREAK);
}

void KFCurveKey::SetSelected(bool value)
{
    // All selection bits are cleared before the point bit is set, so selecting a key also drops
    // any other kind of selection it carried.
    mFlags = (mFlags & ~KFCURVE_SELECT_ALL) | (value ? KFCURVE_SELECT_POINT : 0u);
}

void KFCurveKey::SetMarkedForManipulation(bool value)
{
    mFlags = value ? (mFlags | KFCURVE_MARKED_FOR_MANIP) : (mFlags & ~KFCURVE_MARKED_FOR_MANIP);
}

// The namespace is spelled out because the member of the same name hides the free function inside
// the class.
double KFCurveKey::GetDataDouble(EKFCurveDataIndex index) const { return kfcurve_detail::GetDataDouble(*this, index); }

void KFCurveKey::SetDataDouble(EKFCurveDataIndex index, double value)
{
    kfcurve_detail::SetDataDouble(*this, index, value);
}

float KFCurveKey::GetDataFloat(EKFCurveDataIndex index) const { return kfcurve_detail::GetDataFloat(*this, index); }

void KFCurveKey::SetDataFloat(EKFCurveDataIndex index, float value) { kfcurve_detail::SetDataFloat(*this, index, value); }

void KFCurveKey::SetTangentWeightAndAdjustTangent(EKFCurveDataIndex index, double weight)
{
    // Changes the weight and the derivative together, as opposed to SetDataDouble, which stores
    // the one value and leaves the others alone.
    WeightAndDerivative(*this, index, weight);
}

// ---------------------------------------------------------------------------------------------
// Storage.

bool KFCurve::InitBuffers(int count, bool resetKeyCount)
{
    if (count < 0 || count > kMaxKeyCount)
        return false;
    if (mFCurveKeySize < count) {
        // mFCurveKeySize counts keys the list can address, not bytes or blocks, and is kept a
        // multiple of the list step.
        const int capacity = RoundUpToStep(count);
        const int bytes = ListBytes(capacity);
        auto* list = static_cast<KPriFCurveKey**>(WatchMalloc(static_cast<unsigned long>(bytes)));
        if (!list)
            return false;
        // Slots without a block must be null: CheckCurve tests for it, and KeyShrink and KeyClear
        // decide by it what to free.
        std::memset(list, 0, static_cast<size_t>(bytes));
        if (mFCurveKeysList && mFCurveKeySize != 0) {
            // Just the block pointers are carried over. The old size divided by the keys per block
            // is the number of slots the old list had.
            std::memcpy(list, mFCurveKeysList, static_cast<size_t>(mFCurveKeySize / KEY_BLOCK_COUNT) * sizeof(void*));
            WatchFree(mFCurveKeysList, static_cast<unsigned long>(ListBytes(mFCurveKeySize)));
        }
        mFCurveKeysList = list;
        mFCurveKeySize = capacity;
    }
    if (mFCurveKeysList) {
        // Index of the block holding the last wanted key: for count equal to KEY_BLOCK_COUNT it is
        // 0, and one key more makes it 1.
        const int lastNeeded = (count - 1) / KEY_BLOCK_COUNT;
        while (mFCurveLastBlockIndex < lastNeeded) {
            void* block = WatchMalloc(KEY_BLOCK_SIZE);
            if (!block)
                return false;
            // The index moves up together with the stored pointer, so if a later allocation fails
            // the blocks already obtained are accounted for and reused by the next call. Block
            // memory is not cleared, so a new key must have its record pointer written before
            // anything reads it.
            mFCurveKeysList[++mFCurveLastBlockIndex] = static_cast<KPriFCurveKey*>(block);
        }
    }
    if (resetKeyCount) {
        // The records have to be released before the count is zeroed, because the release loop
        // runs up to the count.
        ReleaseAllRecords();
        mFCurveKeyCount = 0;
    }
    ClearCandidate();
    return true;
}

// Drops the reference each key holds on its attribute record and nulls the pointer, so a second
// pass cannot release the same reference again. The keys still count until the caller resets
// mFCurveKeyCount.
void KFCurve::ReleaseAllRecords()
{
    for (int i = 0; i < mFCurveKeyCount; ++i) {
        KPriFCurveKey* key = KeyPtr(i);
        KeyAttrRelease(key->mAttr);
        key->mAttr = nullptr;
    }
}

bool KFCurve::ResizeKeyBuffer(int count, bool resetKeyCount)
{
    // A locked curve is refused here, since InitBuffers itself does not look at the lock.
    if (IsLocked())
        return false;
    return InitBuffers(count, resetKeyCount);
}

// Gives back storage beyond the present keys: first spare blocks, then the list if it is clearly
// too long, and everything if there are no keys. At the end, equal neighbouring attribute records
// are merged.
void KFCurve::KeyShrink()
{
    const int n = mFCurveKeyCount;
    if (mFCurveKeysList && n > 0) {
        int released = 0;
        // Starts at the block after the one holding the last key. With exactly KEY_BLOCK_COUNT
        // keys that is block 1, so block 0 stays.
        for (int b = (n - 1) / KEY_BLOCK_COUNT + 1; b <= mFCurveLastBlockIndex && mFCurveKeysList[b]; ++b) {
            WatchFree(mFCurveKeysList[b], KEY_BLOCK_SIZE);
            mFCurveKeysList[b] = nullptr;
            ++released;
        }
        mFCurveLastBlockIndex -= released;
        // Leaves some slack so that a list is not rebuilt for little gain. With KEY_LIST_STEP keys
        // the left side is 2: a list of three steps shrinks to one, a list of two steps is kept
        // although one would do.
        if (n / KEY_LIST_STEP + 1 < mFCurveKeySize / KEY_LIST_STEP) {
            const int capacity = RoundUpToStep(n);
            const int bytes = ListBytes(capacity);
            auto* list = static_cast<KPriFCurveKey**>(WatchMalloc(static_cast<unsigned long>(bytes)));
            // A list that cannot shrink stays as it is.
            if (list) {
                std::memset(list, 0, static_cast<size_t>(bytes));
                // mFCurveLastBlockIndex has already been lowered above, so just the surviving
                // block pointers are copied and they fit the shorter list.
                std::memcpy(list, mFCurveKeysList, static_cast<size_t>(mFCurveLastBlockIndex + 1) * sizeof(void*));
                WatchFree(mFCurveKeysList, static_cast<unsigned long>(ListBytes(mFCurveKeySize)));
                mFCurveKeysList = list;
                mFCurveKeySize = capacity;
            }
        }
    } else if (mFCurveKeysList && n == 0 && mFCurveKeySize != 0) {
        for (int b = mFCurveKeySize / KEY_BLOCK_COUNT - 1; b >= 0; --b) {
            if (mFCurveKeysList[b])
                WatchFree(mFCurveKeysList[b], KEY_BLOCK_SIZE);
        }
        WatchFree(mFCurveKeysList, static_cast<unsigned long>(ListBytes(mFCurveKeySize)));
        mFCurveKeysList = nullptr;
        mFCurveKeySize = 0;
        // Minus one means no block at all, so the next InitBuffers starts filling at slot 0.
        mFCurveLastBlockIndex = -1;
    }
    // KeyAttrShrink also handles the key after its second argument, so n - 2 reaches the last key.
    if (n > 1)
        KeyAttrShrink(0, n - 2);
}

// Removes all keys and all storage, then reports the removed range. The curve is left as an empty
// one with a null list, which InitBuffers can grow again.
void KFCurve::KeyClear()
{
    ClearCandidate();
    if (mFCurveKeysList) {
        // Must come before the blocks are freed, as the record pointers are stored in them.
        ReleaseAllRecords();
        for (int b = mFCurveKeySize / KEY_BLOCK_COUNT - 1; b >= 0; --b) {
            if (mFCurveKeysList[b])
                WatchFree(mFCurveKeysList[b], KEY_BLOCK_SIZE);
        }
        WatchFree(mFCurveKeysList, static_cast<unsigned long>(ListBytes(mFCurveKeySize)));
    }
    KeyModifyBegin();
    // The count is kept for the event below, since it is zeroed before the event is sent.
    const int former = mFCurveKeyCount;
    mFCurveKeysList = nullptr;
    mFCurveKeyCount = 0;
    mFCurveKeySize = 0;
    mFCurveLastBlockIndex = -1;
    // Two events mark the two ends of the removed range instead of one event per key.
    CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, 0);
    CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, former);
    KeyModifyEnd();
}

// Verifies the storage rule: without a list there are no blocks and no keys; with one, the slots
// up to the last used block are filled and those after it are null.
bool KFCurve::CheckCurve() const
{
    if (!mFCurveKeysList)
        return mFCurveLastBlockIndex == -1 && mFCurveKeyCount == 0;
    if (mFCurveLastBlockIndex == -1)
        return false;
    // The larger of the recorded last block and the block the last key needs, so a key count that
    // runs past the allocated blocks meets a null slot below and fails.
    const int used = std::max(mFCurveLastBlockIndex, (mFCurveKeyCount - 1) / KEY_BLOCK_COUNT);
    const int slots = mFCurveKeySize / KEY_BLOCK_COUNT;
    if (used >= slots)
        return false;
    for (int b = 0; b < slots; ++b) {
        if ((mFCurveKeysList[b] != nullptr) != (b <= used))
            return false;
    }
    return true;
}

// Opens a gap at from by moving it and all later keys up one place. The block for index
// mFCurveKeyCount must exist already, and the caller raises the count afterwards. Record
// references move with the keys, so the old pointer left in the gap is to be overwritten, not
// released.
void KFCurve::ShiftKeysUp(int from)
{
    // Works from the top block down so no key is overwritten before it has moved. Blocks are not
    // adjacent in memory, so each is moved on its own. With 4 keys per block, 6 keys and from 2:
    // keys 4 and 5 go to 5 and 6, key 3 crosses to slot 4, then key 2 goes to slot 3.
    for (int j = mFCurveKeyCount; j > from;) {
        const int start = j / KEY_BLOCK_COUNT * KEY_BLOCK_COUNT;
        const int low = std::max(from + 1, start + 1);
        if (low <= j)
            std::memmove(KeyPtr(low), KeyPtr(low - 1), static_cast<size_t>(j - low + 1) * sizeof(KPriFCurveKey));
        // The first slot of a block takes the last key of the block below, the one step memmove
        // cannot do across blocks.
        if (from + 1 <= start)
            *KeyPtr(start) = *KeyPtr(start - 1);
        j = start - 1;
    }
}

// Closes the gap at from by moving the later keys down one place, counting on mFCurveKeyCount
// still being the old count. The last slot keeps a duplicate of its key, whose record pointer the
// caller has to clear without releasing it.
void KFCurve::ShiftKeysDown(int from)
{
    const int last = mFCurveKeyCount - 2;
    // Goes upwards, the reverse of ShiftKeysUp, for the same reason. With 4 keys per block, 6 keys
    // and from 2: key 3 goes to slot 2, key 4 crosses to slot 3, key 5 goes to slot 4.
    for (int j = from; j <= last;) {
        const int end = j / KEY_BLOCK_COUNT * KEY_BLOCK_COUNT + KEY_BLOCK_COUNT - 1;
        const int high = std::min(last, end - 1);
        if (j <= high)
            std::memmove(KeyPtr(j), KeyPtr(j + 1), static_cast<size_t>(high - j + 1) * sizeof(KPriFCurveKey));
        if (end <= last)
            *KeyPtr(end) = *KeyPtr(end + 1);
        j = end + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Attribute records.

AttrWords KFCurve::Words(int index) const { return WordsOf(Attr(index)); }

namespace {

/// The previous key's record, shared, for a key appended inside a modification with equal
/// attributes (as the shrink at the end of the modification would share it); null otherwise.
/// A long motion read key by key then makes no record per key.
KPriFCurveKeyAttr* AppendShare(bool modifying, KPriFCurveKeyAttr* previous, const AttrWords& content)
{
    if (!modifying || !previous || !RecordEqual(*previous, content))
        return nullptr;
    // The reference for the new key is counted here, so the caller stores the pointer as it is,
    // just as with a fresh record.
    previous->mRefCount.fetch_add(1, std::memory_order_relaxed);
    return previous;
}

bool IsDefaultRecord(const KPriFCurveKeyAttr* record)
{
    const KFCurveKeyAttrManager* manager = KFCurve::smGlobalKeyAttrMemoryPool;
    // Without a manager there is no default record, so nothing compares as one.
    return manager && record == manager->GetDefaultKeyAttr();
}

// A record only this key points at may change in place; the default record never does.
bool IsPrivate(const KPriFCurveKeyAttr* record)
{
    return record->mRefCount.load(std::memory_order_acquire) == 1 && !IsDefaultRecord(record);
}

} // namespace

// Makes sure the key has a record of its own, copying a shared or default one; a key without a
// record gets one with default contents. The result tells whether the key now has such a record,
// not whether a copy was made.
bool KFCurve::KeyAttrSeparate(int index)
{
    if (!ValidIndex(index))
        return false;
    KPriFCurveKey* key = KeyPtr(index);
    if (key->mAttr && IsPrivate(key->mAttr))
        return true;
    // The copy is made while the old record is still referenced, and a failure leaves the key on
    // its old record.
    KPriFCurveKeyAttr* record = NewRecord(key->mAttr ? WordsOf(*key->mAttr) : AttrWords(), false);
    if (!record)
        return false;
    KeyAttrRelease(key->mAttr);
    key->mAttr = record;
    return true;
}

bool KFCurve::KeyAttrSeparateCheck(int index) { return KeyAttrSeparate(index); }

// Writes new attributes by copy on write: a private record changes in place, a shared one is
// replaced for this key alone, so other keys and curves do not see the edit. True means that
// something changed; false covers equal contents, a key without a record and a failed allocation
// alike. No event is sent.
bool KFCurve::UpdateAttr(int index, const AttrWords& content)
{
    KPriFCurveKey* key = KeyPtr(index);
    KPriFCurveKeyAttr* record = key->mAttr;
    if (!record || SameWords(*record, content))
        return false;
    if (IsPrivate(record)) {
        CopyWords(*record, content);
        return true;
    }
    KPriFCurveKeyAttr* copy = NewRecord(content, false);
    if (!copy)
        return false;
    // The key is pointed at the copy before its reference to the old record is dropped.
    key->mAttr = copy;
    KeyAttrRelease(record);
    return true;
}

void KFCurve::ChangeAttr(int index, const AttrWords& content, int event)
{
    if (UpdateAttr(index, content))
        CallbackAddEvent(event, index);
}

// Like UpdateAttr, but it reports failure apart from "nothing to do" and accepts a key that has no
// record yet. WriteKey and KeyAttrSet need that difference to return false only on a real failure.
bool KFCurve::SetRecord(int index, const AttrWords& content, bool& changed)
{
    changed = false;
    KPriFCurveKey* key = KeyPtr(index);
    KPriFCurveKeyAttr* record = key->mAttr;
    if (record && RecordEqual(*record, content))
        return true;
    if (record && IsPrivate(record)) {
        CopyWords(*record, content);
    } else {
        KPriFCurveKeyAttr* fresh = NewRecord(content, false);
        if (!fresh)
            return false;
        KeyAttrRelease(record);
        key->mAttr = fresh;
    }
    changed = true;
    return true;
}

// Points the key at an existing record and counts a reference for it; the caller keeps its own. If
// the key is on that record already the count must stay as it is, hence the early return.
void KFCurve::ShareRecord(int index, KPriFCurveKeyAttr* record)
{
    KPriFCurveKey* key = KeyPtr(index);
    if (key->mAttr == record)
        return;
    record->mRefCount.fetch_add(1, std::memory_order_relaxed);
    KeyAttrRelease(key->mAttr);
    key->mAttr = record;
}

// Takes the contents of the given record, not the record itself. An index equal to the count
// appends a key, and a larger one is refused.
bool KFCurve::KeyAttrSet(int index, const KPriFCurveKeyAttr& record)
{
    if (index < 0 || index > mFCurveKeyCount)
        return false;
    if (index < mFCurveKeyCount) {
        if (KeyPtr(index)->mAttr == &record)
            return true;
        bool changed;
        if (!SetRecord(index, WordsOf(record), changed))
            return false;
        if (changed)
            CallbackAddEvent(KFCURVEEVENT_EDITKEY, index);
        return true;
    }
    const KPriFCurveKey* key = nullptr;
    if (InitBuffers(index + 1))
        key = KeyPtr(index);
    return key && WriteKey(index, key->mTime, key->mValue, WordsOf(record));
}

// Merges equal records over the keys from..to and the one after to, without changing any
// attribute. With 5 keys, from 0 and to 3, last becomes 4, the final key.
void KFCurve::KeyAttrShrink(int from, int to)
{
    const KFCurveKeyAttrManager* manager = smGlobalKeyAttrMemoryPool;
    KPriFCurveKeyAttr* defaults = manager ? manager->GetDefaultKeyAttr() : nullptr;
    const int first = std::max(from, 0);
    const int last = std::min(to, mFCurveKeyCount - 2) + 1;
    // The default record is preferred, so that keys of default attributes all end up on it.
    for (int k = first; k <= last; ++k) {
        KPriFCurveKeyAttr* record = KeyPtr(k)->mAttr;
        if (!record || record == defaults)
            continue;
        if (defaults && RecordEqual(*record, *defaults)) {
            ShareRecord(k, defaults);
            continue;
        }
        // Going upwards lets a run collapse onto one record: key 1 takes key 0's record, key 2
        // then compares with that same one and takes it too. The key before the range is not
        // considered.
        KPriFCurveKeyAttr* previous = k > first ? KeyPtr(k - 1)->mAttr : nullptr;
        if (previous && previous != record && RecordEqual(*record, *previous))
            ShareRecord(k, previous);
    }
}

// Applies rewrite to the flags of every key that has a record and calls changed for those altered.
// Consecutive altered keys on one shared record get one common copy: three keys sharing a record
// cost a single new record, not three.
template <typename Rewrite, typename Changed>
void KFCurve::RewriteFlags(Rewrite rewrite, Changed changed)
{
    const KPriFCurveKeyAttr* lastOld = nullptr;
    KPriFCurveKeyAttr* lastNew = nullptr;
    for (int i = 0; i < mFCurveKeyCount; ++i) {
        KPriFCurveKeyAttr* record = KeyPtr(i)->mAttr;
        if (!record)
            continue;
        const uint32_t flags = rewrite(record->mFlags);
        if (flags == record->mFlags)
            continue;
        // Same old record as the key last altered, so its rewritten copy already exists and is
        // shared.
        if (record == lastOld) {
            ShareRecord(i, lastNew);
        } else {
            AttrWords words = WordsOf(*record);
            words.mFlags = flags;
            // Has to be asked before UpdateAttr, which drops this key's reference and may so
            // change the answer.
            const bool shared = !IsPrivate(record);
            if (!UpdateAttr(i, words))
                continue;
            // A private record was changed in place and no other key points at it, so there is
            // nothing to remember for the next key.
            lastOld = shared ? record : nullptr;
            lastNew = shared ? KeyPtr(i)->mAttr : nullptr;
        }
        changed(i);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading keys.

int KFCurve::KeyGetCountAll() const
{
    const int n = mFCurveKeyCount;
    if (n == 0)
        return 0;
    // Each repetition adds n - 1 keys, since its end key coincides with the start of the next.
    // With 5 keys, 2 repetitions before and 1 after: 3 * 4 + 5 = 17. The sum is done in 64 bits
    // and capped at INT_MAX.
    const int64_t all =
        (static_cast<int64_t>(mPreExtrapolationCount) + mPostExtrapolationCount) * (n - 1) + n;
    return all > INT_MAX ? INT_MAX : static_cast<int>(all);
}

int KFCurve::KeyGetSelectionCount() const
{
    int count = 0;
    for (int i = 0; i < mFCurveKeyCount; ++i) {
        if (HasRecord(i) && (Flags(i) & KFCURVE_SELECT_POINT))
            ++count;
    }
    return count;
}

// Returns a detached copy, so changing it does not change the curve until it is passed to KeySet.
// A bad index gives a default key.
KFCurveKey KFCurve::KeyGet(int index) const
{
    KFCurveKey result;
    if (!ValidIndex(index))
        return result;
    const KPriFCurveKey* key = KeyPtr(index);
    result.SetTime(key->mTime);
    result.SetValue(key->mValue);
    if (key->mAttr)
        CopyWords(result, *key->mAttr);
    return result;
}

float KFCurve::KeyGetValue(int index) const { return ValidIndex(index) ? Value(index) : 0.0f; }

// A bad index yields infinite time rather than zero, which could be the time of a real key.
KTime KFCurve::KeyGetTime(int index) const { return ValidIndex(index) ? Time(index) : kTimeInfinite; }

unsigned KFCurve::KeyGetInterpolation(int index) const
{
    return HasRecord(index) ? Flags(index) & KFCURVE_INTERPOLATION_ALL : 0;
}

unsigned KFCurve::KeyGetConstantMode(int index) const
{
    return HasRecord(index) ? Flags(index) & KFCURVE_CONSTANT_NEXT : 0;
}

unsigned KFCurve::KeyGetTangeantMode(int index, bool includeOverrides) const
{
    if (!HasRecord(index))
        return 0;
    return Flags(index) & (includeOverrides ? KFCURVE_TANGEANT_ALL : KFCURVE_TANGEANT_TYPE_MASK);
}

unsigned KFCurve::KeyGetTangeantWeightMode(int index) const
{
    return HasRecord(index) ? Flags(index) & KFCURVE_WEIGHTED_ALL : 0;
}

unsigned KFCurve::KeyGetTangeantVelocityMode(int index) const
{
    return HasRecord(index) ? Flags(index) & KFCURVE_VELOCITY_ALL : 0;
}

unsigned KFCurve::KeyGetTangeantVisibility(int index) const
{
    return HasRecord(index) ? Flags(index) & KFCURVE_TANGEANT_SHOW_BOTH : 0;
}

bool KFCurve::KeyGetBreak(int index) const { return HasRecord(index) && (Flags(index) & KFCURVE_GENERIC_BREAK); }

bool KFCurve::KeyGetSelected(int index) const { return HasRecord(index) && (Flags(index) & KFCURVE_SELECT_POINT); }

bool KFCurve::KeyGetMarkedForManipulation(int index) const
{
    return HasRecord(index) && (Flags(index) & KFCURVE_MARKED_FOR_MANIP);
}

double KFCurve::KeyGetDataDouble(int index, EKFCurveDataIndex dataIndex) const
{
    return HasRecord(index) ? kfcurve_detail::GetDataDouble(Attr(index), dataIndex) : 0.0;
}

float KFCurve::KeyGetDataFloat(int index, EKFCurveDataIndex dataIndex) const
{
    return HasRecord(index) ? kfcurve_detail::GetDataFloat(Attr(index), dataIndex) : 0.0f;
}

// Points into the key's record, which other keys may share, so it is for reading. An edit can move
// the key to another record; fetch the pointer again after one.
const float* KFCurve::KeyGetDataPtr(int index) const { return HasRecord(index) ? Attr(index).mData : nullptr; }

bool KFCurve::KeyIsRightTangeantWeighted(int index) const
{
    // The last key has no segment to its right, so its right side counts as unweighted whatever
    // its flags say.
    if (!HasRecord(index) || index >= mFCurveKeyCount - 1)
        return false;
    const unsigned flags = Flags(index);
    return IsCubic(flags) && (flags & 0xD00) && (flags & KFCURVE_WEIGHTED_RIGHT);
}

bool KFCurve::KeyIsLeftTangeantWeighted(int index) const
{
    // The left tangent of a key is described in the record of the key before it, as its "next
    // left" side. Key 0 has no such record and is never weighted on the left.
    return HasRecord(index) && index > 0 && (Flags(index - 1) & KFCURVE_WEIGHTED_NEXT_LEFT);
}

float KFCurve::KeyGetRightTangeantWeight(int index) const
{
    // Weights are stored in fixed point: element 0 is the right side of this key, element 1 the
    // left side of the next. The default is returned when the mode is off, even if a stored value
    // remains.
    return KeyIsRightTangeantWeighted(index) ? FromFixed(Attr(index).mWeight[0]) : KFCURVE_DEFAULT_WEIGHT;
}

float KFCurve::KeyGetLeftTangeantWeight(int index) const
{
    return KeyIsLeftTangeantWeighted(index) ? FromFixed(Attr(index - 1).mWeight[1]) : KFCURVE_DEFAULT_WEIGHT;
}

bool KFCurve::KeyIsRightTangeantVelocity(int index) const
{
    if (!HasRecord(index) || index >= mFCurveKeyCount - 1)
        return false;
    const unsigned flags = Flags(index);
    return IsCubic(flags) && (flags & 0xD00) && (flags & KFCURVE_VELOCITY_RIGHT);
}

bool KFCurve::KeyIsLeftTangeantVelocity(int index) const
{
    return HasRecord(index) && index > 0 && (Flags(index - 1) & KFCURVE_VELOCITY_NEXT_LEFT);
}

float KFCurve::KeyGetRightTangeantVelocity(int index) const
{
    // Velocities are laid out like the weights, but the value for a side without velocity mode is
    // zero.
    return KeyIsRightTangeantVelocity(index) ? FromFixed(Attr(index).mVelocity[0]) : 0.0f;
}

float KFCurve::KeyGetLeftTangeantVelocity(int index) const
{
    return KeyIsLeftTangeantVelocity(index) ? FromFixed(Attr(index - 1).mVelocity[1]) : 0.0f;
}

// Maps an index over the keys and their repetitions to a key index, and sets zone: 0 before
// everything, 1 repetitions before, 2 the keys, 3 repetitions after, 4 beyond. With 5 keys, 2
// repetitions before and 1 after, 0 to 7 are zone 1, 8 to 12 zone 2, 13 to 16 zone 3, and 17 on
// zone 4.
int KFCurve::MapIndexAll(int indexAll, int& zone) const
{
    const int n = mFCurveKeyCount;
    // Keys per repetition as well as the last index. With a single key it is 0, but then zones 1
    // and 3 are empty and the divisions by it are not reached.
    const int64_t last = n - 1;
    const int64_t pre = static_cast<int64_t>(mPreExtrapolationCount) * last;
    const int64_t post = static_cast<int64_t>(mPostExtrapolationCount) * last;
    const int64_t all = indexAll;
    if (all < 0) {
        zone = 0;
        return 0;
    }
    if (all < pre) {
        zone = 1;
        // Mirrored repetitions alternate with plain ones, the one next to the keys mirrored,
        // as evaluation has them.
        const int64_t before = pre - 1 - all;
        // With 5 keys and 2 repetitions, plain repetition gives 0 1 2 3 0 1 2 3 and mirrored gives
        // 0 1 2 3 4 3 2 1, each followed by real key 0.
        switch (mPreExtrapolation) {
        case KFCURVE_EXTRAPOLATION_REPETITION:
            return static_cast<int>(all % last);
        case KFCURVE_EXTRAPOLATION_MIRROR_REPETITION:
            // The outermost index is the limit, where evaluation holds the first key.
            if (all == 0)
                return 0;
            return (before / last) % 2 == 0 ? static_cast<int>(1 + before % last)
                                             : static_cast<int>(last - 1 - before % last);
        case KFCURVE_EXTRAPOLATION_KEEP_SLOPE:
            // A kept slope has no key to map to; the index comes back unchanged, so the caller
            // must look at zone before using it as a key index.
            return indexAll;
        default:
            return 0;
        }
    }
    if (all < pre + n) {
        zone = 2;
        return static_cast<int>(all - pre);
    }
    if (all >= n + pre + post) {
        zone = 4;
        return static_cast<int>(last);
    }
    zone = 3;
    const int64_t after = all - pre - n;
    // Place within the repetition, from 1 to last, as the start of each repetition is the end key
    // of the one before.
    const int64_t step = after % last + 1;
    switch (mPostExtrapolation) {
    case KFCURVE_EXTRAPOLATION_REPETITION:
        // With 5 keys the steps 1 to 4 give 1, 2, 3, 0: the end of a repetition is reported as the
        // first key, with which the next one starts.
        return static_cast<int>(step % last);
    case KFCURVE_EXTRAPOLATION_MIRROR_REPETITION:
        // The outermost index holds the last key, the counterpart of index 0 on the other side.
        // With 5 keys and one mirrored repetition the result is 3, 2, 1, 4.
        if (after == post - 1)
            return static_cast<int>(last);
        return (after / last) % 2 == 0 ? static_cast<int>(last - step) : static_cast<int>(step % last);
    case KFCURVE_EXTRAPOLATION_KEEP_SLOPE:
        return indexAll;
    default:
        return static_cast<int>(last);
    }
}

// ---------------------------------------------------------------------------------------------
// Changing one key.

void KFCurve::KeySetValue(int index, float value)
{
    if (!ValidIndex(index))
        return;
    KeyPtr(index)->mValue = value;
    // Sent even if the value is the same as before, unlike the attribute setters, which stay
    // silent then.
    CallbackAddEvent(KFCURVEEVENT_EDITKEYVALUE, index);
}

void KFCurve::KeyIncValue(int index, float value)
{
    if (ValidIndex(index))
        KeySetValue(index, Value(index) + value);
}

void KFCurve::KeyMultValue(int index, float value)
{
    if (ValidIndex(index))
        KeySetValue(index, Value(index) * value);
}

// Writes the time as given without checking the neighbours, so the caller has to keep the times in
// ascending order. KeyMove is the call that reorders.
void KFCurve::KeySetTime(int index, KTime time)
{
    if (!ValidIndex(index))
        return;
    KeyPtr(index)->mTime = time;
    CallbackAddEvent(KFCURVEEVENT_EDITKEYTIME, index);
}

void KFCurve::KeyIncTime(int index, KTime time)
{
    if (ValidIndex(index))
        KeySetTime(index, Time(index) + time);
}

// The pattern of the attribute setters: copy the words, change the copy, and let ChangeAttr write
// it back. Editing the record directly would change the other keys sharing it.
void KFCurve::KeySetInterpolation(int index, unsigned interpolation)
{
    if (!HasRecord(index))
        return;
    AttrWords words = Words(index);
    ApplyInterpolation(words, interpolation);
    ChangeAttr(index, words, KFCURVEEVENT_EDITKEYATTR);
}

// Common path of the flag setters: replaces the bits under mask and leaves the rest. Event 0 means
// a silent change, and an unchanged flag word sends nothing.
void KFCurve::SetFlagBits(int index, unsigned mask, unsigned bits, int event)
{
    if (!HasRecord(index))
        return;
    AttrWords words = Words(index);
    words.mFlags = (words.mFlags & ~mask) | (bits & mask);
    if (UpdateAttr(index, words) && event != 0)
        CallbackAddEvent(event, index);
}

void KFCurve::KeySetConstantMode(int index, unsigned mode)
{
    SetFlagBits(index, KFCURVE_CONSTANT_NEXT, mode, KFCURVEEVENT_EDITKEYATTR);
}

void KFCurve::KeySetTangeantMode(int index, unsigned mode, bool keepAsGiven)
{
    if (!HasRecord(index))
        return;
    AttrWords words = Words(index);
    // keepAsGiven switches the curve-wide conversion off for this one call, for callers that need
    // the mode stored exactly.
    ApplyTangentMode(words, mode, sConvertAutoTimeIndepedent && !keepAsGiven);
    ChangeAttr(index, words, KFCURVEEVENT_EDITKEYATTR);
}

void KFCurve::KeySetTangeantWeightMode(int index, unsigned mode, unsigned mask)
{
    SetFlagBits(index, mask & KFCURVE_WEIGHTED_ALL, mode, KFCURVEEVENT_EDITKEYATTR);
}

void KFCurve::KeySetTangeantVelocityMode(int index, unsigned mode, unsigned mask)
{
    SetFlagBits(index, mask & KFCURVE_VELOCITY_ALL, mode, KFCURVEEVENT_EDITKEYATTR);
}

void KFCurve::KeySetTangeantVisibility(int index, unsigned visibility)
{
    SetFlagBits(index, KFCURVE_TANGEANT_SHOW_BOTH, visibility, KFCURVEEVENT_SELECTION);
}

void KFCurve::KeySetBreak(int index, bool value)
{
    SetFlagBits(index, KFCURVE_GENERIC_BREAK, value ? KFCURVE_GENERIC_BREAK : 0u, KFCURVEEVENT_EDITKEYATTR);
}

void KFCurve::KeySetSelected(int index, bool value)
{
    SetFlagBits(index, KFCURVE_SELECT_ALL, value ? KFCURVE_SELECT_POINT : 0u, KFCURVEEVENT_SELECTION);
}

void KFCurve::KeySetMarkedForManipulation(int index, bool value)
{
    // Event 0: marking a key is not announced to listeners.
    SetFlagBits(index, KFCURVE_MARKED_FOR_MANIP, value ? KFCURVE_MARKED_FOR_MANIP : 0u, 0);
}

// Stores one data value if it differs from the present one. It reads the record without a check,
// so callers must have made sure that the key has one.
void KFCurve::SetData(int index, EKFCurveDataIndex dataIndex, double value)
{
    if (kfcurve_detail::GetDataDouble(Attr(index), dataIndex) == value)
        return;
    AttrWords words = Words(index);
    kfcurve_detail::SetDataDouble(words, dataIndex, value);
    ChangeAttr(index, words, KFCURVEEVENT_EDITKEYATTR);
}

void KFCurve::KeySetDataDouble(int index, EKFCurveDataIndex dataIndex, float value)
{
    if (HasRecord(index))
        SetData(index, dataIndex, value);
}

void KFCurve::KeySetDataFloat(int index, EKFCurveDataIndex dataIndex, float value)
{
    // Compares and stores as float rather than going through SetData, which works in double.
    if (!HasRecord(index) || kfcurve_detail::GetDataFloat(Attr(index), dataIndex) == value)
        return;
    AttrWords words = Words(index);
    kfcurve_detail::SetDataFloat(words, dataIndex, value);
    ChangeAttr(index, words, KFCURVEEVENT_EDITKEYATTR);
}

void KFCurve::KeyMultTangeant(int index, float factor)
{
    if (!HasRecord(index) || factor == 1.0f || !IsCubic(Flags(index)))
        return;
    const unsigned mode = Flags(index) & KFCURVE_TANGEANT_TYPE_MASK;
    const bool user = mode == KFCURVE_TANGEANT_USER || mode == KFCURVE_TANGEANT_USER_BREAK;
    if (!user && mode != KFCURVE_TANGEANT_AUTO && mode != KFCURVE_TANGEANT_AUTO_BREAK)
        return;
    bool nextUser = false;
    if (index + 1 < mFCurveKeyCount && HasRecord(index + 1)) {
        const unsigned next = Flags(index + 1) & KFCURVE_TANGEANT_TYPE_MASK;
        nextUser = next == KFCURVE_TANGEANT_USER || next == KFCURVE_TANGEANT_USER_BREAK;
    }
    if (!user && !nextUser)
        return;
    AttrWords words = Words(index);
    if (user)
        words.mData[0] *= factor;
    words.mData[1] *= factor;
    ChangeAttr(index, words, KFCURVEEVENT_EDITKEYATTR);
}

void KFCurve::KeySelectAll()
{
    KeyModifyBegin();
    // Shared records are copied per run rather than written in place: other curves, and the
    // default record, share them too.
    bool any = false;
    RewriteFlags([](uint32_t flags) { return (flags & ~0x60000u) | KFCURVE_SELECT_POINT; },
                 [&any](int) { any = true; });
    // One event with index -1 stands for the whole curve, and is left out if every key was
    // selected before.
    if (any)
        CallbackAddEvent(KFCURVEEVENT_SELECTION, -1);
    KeyModifyEnd();
}

void KFCurve::KeyUnselectAll()
{
    KeyModifyBegin();
    // Keys without the point bit are left entirely alone, and each key that does change sends its
    // own event, in contrast to KeySelectAll.
    RewriteFlags(
        [](uint32_t flags) { return (flags & KFCURVE_SELECT_POINT) ? flags & ~KFCURVE_SELECT_ALL : flags; },
        [this](int index) { CallbackAddEvent(KFCURVEEVENT_SELECTION, index); });
    KeyModifyEnd();
}

void KFCurve::KeyTangeantHide()
{
    KeyModifyBegin();
    RewriteFlags([](uint32_t flags) { return flags & ~KFCURVE_TANGEANT_SHOW_BOTH; }, [](int) {});
    // Sent whether or not a key had visible tangents, as the callback passed above does not record
    // it.
    CallbackAddEvent(KFCURVEEVENT_SELECTION, -1);
    KeyModifyEnd();
}

// ---------------------------------------------------------------------------------------------
// Tangent weights and velocities.

bool KFCurve::RightSideSettable(int index) const
{
    return HasRecord(index) && index < mFCurveKeyCount - 1 && IsCubic(Flags(index));
}

// The left side belongs to the segment that starts at the previous key, so it is that key which
// must have a record and be cubic. The interpolation of this key does not matter.
bool KFCurve::LeftSideSettable(int index) const
{
    return HasRecord(index) && index > 0 && HasRecord(index - 1) && IsCubic(Flags(index - 1));
}

void KFCurve::KeySetRightTangeantWeightedMode(int index, bool weighted)
{
    if (!RightSideSettable(index) || IsTCB(Flags(index)))
        return;
    KeyModifyBegin();
    KeySetTangeantWeightMode(index, weighted ? KFCURVE_WEIGHTED_RIGHT : 0, KFCURVE_WEIGHTED_RIGHT);
    KeyModifyEnd();
}

void KFCurve::KeySetLeftTangeantWeightedMode(int index, bool weighted)
{
    if (!LeftSideSettable(index) || IsTCB(Flags(index - 1)))
        return;
    KeyModifyBegin();
    // Written to index - 1, where the left side of this key is stored.
    KeySetTangeantWeightMode(index - 1, weighted ? KFCURVE_WEIGHTED_NEXT_LEFT : 0, KFCURVE_WEIGHTED_NEXT_LEFT);
    KeyModifyEnd();
}

// Switches the weight mode on and stores the weight. index is the key whose record holds the side,
// so for a left side the callers have already stepped back by one.
void KFCurve::SetWeight(int index, EKFCurveDataIndex dataIndex, float weight, bool adjust, unsigned modeBit)
{
    KeyModifyBegin();
    KeySetTangeantWeightMode(index, modeBit, modeBit);
    if (!adjust) {
        SetData(index, dataIndex, weight);
    } else {
        // Must be read after the mode was set above; words taken earlier would write the old flags
        // back and switch the mode off again.
        AttrWords words = Words(index);
        WeightAndDerivative(words, dataIndex, weight);
        ChangeAttr(index, words, KFCURVEEVENT_EDITKEYATTR);
    }
    KeyModifyEnd();
}

void KFCurve::KeySetRightTangeantWeight(int index, float weight, bool adjustTan)
{
    if (RightSideSettable(index) && !IsTCB(Flags(index)))
        SetWeight(index, KFCURVEKEY_RIGHT_WEIGHT, weight, adjustTan, KFCURVE_WEIGHTED_RIGHT);
}

void KFCurve::KeySetLeftTangeantWeight(int index, float weight, bool adjustTan)
{
    if (LeftSideSettable(index) && !IsTCB(Flags(index - 1)))
        SetWeight(index - 1, KFCURVEKEY_NEXT_LEFT_WEIGHT, weight, adjustTan, KFCURVE_WEIGHTED_NEXT_LEFT);
}

void KFCurve::KeySetRightTangeantVelocityMode(int index, bool velocity)
{
    if (!RightSideSettable(index))
        return;
    KeyModifyBegin();
    KeySetTangeantVelocityMode(index, velocity ? KFCURVE_VELOCITY_RIGHT : 0, KFCURVE_VELOCITY_RIGHT);
    KeyModifyEnd();
}

void KFCurve::KeySetLeftTangeantVelocityMode(int index, bool velocity)
{
    if (!LeftSideSettable(index))
        return;
    KeyModifyBegin();
    KeySetTangeantVelocityMode(index - 1, velocity ? KFCURVE_VELOCITY_NEXT_LEFT : 0, KFCURVE_VELOCITY_NEXT_LEFT);
    KeyModifyEnd();
}

void KFCurve::KeySetRightTangeantVelocity(int index, float velocity)
{
    if (!RightSideSettable(index))
        return;
    KeyModifyBegin();
    // The mode is switched on together with the value, because KeyGetRightTangeantVelocity reports
    // zero while it is off.
    KeySetTangeantVelocityMode(index, KFCURVE_VELOCITY_RIGHT, KFCURVE_VELOCITY_RIGHT);
    SetData(index, KFCURVEKEY_RIGHT_VELOCITY, velocity);
    KeyModifyEnd();
}

void KFCurve::KeySetLeftTangeantVelocity(int index, float velocity)
{
    if (!LeftSideSettable(index) || IsTCB(Flags(index - 1)))
        return;
    KeyModifyBegin();
    // Both the mode and the value go to the previous key, as for left weights.
    KeySetTangeantVelocityMode(index - 1, KFCURVE_VELOCITY_NEXT_LEFT, KFCURVE_VELOCITY_NEXT_LEFT);
    SetData(index - 1, KFCURVEKEY_NEXT_LEFT_VELOCITY, velocity);
    KeyModifyEnd();
}

// ---------------------------------------------------------------------------------------------
// Whole keys.

bool KFCurve::OrderAllows(int index, KTime time) const
{
    if (index > 0 && index <= mFCurveKeyCount && Time(index - 1) >= time)
        return false;
    return !(index < mFCurveKeyCount - 1 && time >= Time(index + 1));
}

// Replaces the key at index or, from the count on, adds one there. It does not check the order of
// times; that is up to the caller.
bool KFCurve::WriteKey(int index, KTime time, float value, const AttrWords& content)
{
    if (index < 0 || index >= kMaxKeyCount)
        return false;
    if (index < mFCurveKeyCount) {
        bool changed;
        // The record goes first because it is the only step here that can fail; time and value are
        // then still untouched.
        if (!SetRecord(index, content, changed))
            return false;
        KPriFCurveKey* key = KeyPtr(index);
        const bool timeChanged = key->mTime != time;
        // Compares bits, so a NaN written over the same NaN is no change, while 0 over -0 is one.
        const bool valueChanged = std::memcmp(&key->mValue, &value, sizeof value) != 0;
        key->mTime = time;
        key->mValue = value;
        // A new value or time under unchanged attributes is still a change listeners must see.
        if (changed)
            CallbackAddEvent(KFCURVEEVENT_EDITKEY, index);
        if (!changed && valueChanged)
            CallbackAddEvent(KFCURVEEVENT_EDITKEYVALUE, index);
        if (!changed && timeChanged)
            CallbackAddEvent(KFCURVEEVENT_EDITKEYTIME, index);
        return true;
    }
    if (!InitBuffers(index + 1))
        return false;
    // Sharing is tried only for a key that directly follows the last one, so that the key before
    // it is a real neighbour.
    KPriFCurveKeyAttr* record = AppendShare(mKeyModifyDepth > 0 && (mFlags & kOptimizeEnabled) && !IsLocked(),
                                            index > 0 && index == mFCurveKeyCount ? KeyPtr(index - 1)->mAttr : nullptr,
                                            content);
    if (!record)
        record = NewRecord(content, false);
    // The count has not changed yet, so a failure here leaves the curve with the keys it had.
    if (!record)
        return false;
    for (int k = mFCurveKeyCount; k < index; ++k)
        KeyPtr(k)->mAttr = KeyAttrDefault();
    KPriFCurveKey* key = KeyPtr(index);
    key->mTime = time;
    key->mValue = value;
    key->mAttr = record;
    const int former = mFCurveKeyCount;
    // Raised only after the new key is complete, and before the events, so that listeners find the
    // key in place.
    mFCurveKeyCount = index + 1;
    CallbackAddEvent(KFCURVEEVENT_KEYADD, former);
    CallbackAddEvent(KFCURVEEVENT_KEYADD, index);
    return true;
}

// Checks the order before writing, unlike the overloads taking separate values. The evaluation
// candidate is dropped even if the key is then refused.
bool KFCurve::KeySet(int index, KFCurveKey& key)
{
    ClearCandidate();
    if (index < 0 || !OrderAllows(index, key.GetTime()))
        return false;
    return WriteKey(index, key.GetTime(), key.GetValue(), WordsOf(key));
}

// Copies a key from a curve by sharing its attribute record instead of duplicating it; a later
// edit on either side makes its own copy. As no record is allocated, just the buffers can run out.
bool KFCurve::KeySet(int index, KFCurve* source, int sourceIndex)
{
    ClearCandidate();
    if (index < 0 || index >= kMaxKeyCount || !source || !source->HasRecord(sourceIndex))
        return false;
    const KPriFCurveKey from = *source->ReadKey(sourceIndex);
    if (!OrderAllows(index, from.mTime))
        return false;
    if (index < mFCurveKeyCount) {
        ShareRecord(index, from.mAttr);
        KPriFCurveKey* key = KeyPtr(index);
        key->mTime = from.mTime;
        key->mValue = from.mValue;
        CallbackAddEvent(KFCURVEEVENT_EDITKEY, index);
        return true;
    }
    if (!InitBuffers(index + 1) || !smGlobalKeyAttrMemoryPool)
        return false;
    for (int k = mFCurveKeyCount; k < index; ++k)
        KeyPtr(k)->mAttr = KeyAttrDefault();
    KPriFCurveKey* key = KeyPtr(index);
    *key = from;
    // The assignment above copied the record pointer, so this key's reference has to be counted by
    // hand.
    from.mAttr->mRefCount.fetch_add(1, std::memory_order_relaxed);
    const int former = mFCurveKeyCount;
    mFCurveKeyCount = index + 1;
    CallbackAddEvent(KFCURVEEVENT_KEYADD, former);
    CallbackAddEvent(KFCURVEEVENT_KEYADD, index);
    return true;
}

// Replacing a key starts from its present attributes, so whatever ApplyWholeKey does not set is
// kept; a new key starts from the defaults. The time is not checked against the neighbours.
bool KFCurve::KeySet(int index, KTime time, float value, unsigned interpolation, unsigned tangentMode, float data0,
                     float data1, unsigned weightedMode, float rightWeight, float nextLeftWeight,
                     float rightVelocity, float nextLeftVelocity)
{
    AttrWords words = HasRecord(index) ? Words(index) : AttrWords();
    ApplyWholeKey(words, interpolation, tangentMode, data0, data1, weightedMode, rightWeight, nextLeftWeight,
                  rightVelocity, nextLeftVelocity);
    return WriteKey(index, time, value, words);
}

bool KFCurve::KeySetTCB(int index, KTime time, float value, float tension, float continuity, float bias)
{
    // Starts from blank words even when a key is replaced, so none of its earlier flags, weights
    // or velocities survive.
    AttrWords words;
    words.mFlags = KFCURVE_INTERPOLATION_CUBIC | KFCURVE_TANGEANT_TCB;
    words.mData[0] = tension;
    words.mData[1] = continuity;
    SetBias(words, bias);
    return WriteKey(index, time, value, words);
}

// Puts a key at its place by time, or replaces the key already at that time. Returns its index, or
// -1 on failure.
int KFCurve::KeyAdd(KTime time, KFCurveKey& key, int* last)
{
    if (!InitBuffers(mFCurveKeyCount + 1))
        return -1;
    ClearCandidate();
    double found = 0.0;
    if (mFCurveKeyCount > 0) {
        found = Find(time, last);
        // A whole number from Find means a key at exactly this time; a fraction lies between two
        // keys. So 1.0 replaces key 1, and 1.4 inserts at index 2.
        if (std::ceil(found) == found) {
            const int index = static_cast<int>(found);
            // Works on a copy, as the time argument decides and the caller's key should keep its
            // own time.
            KFCurveKey replacement(key);
            replacement.SetTime(time);
            return KeySet(index, replacement) ? index : -1;
        }
    }
    const int at = static_cast<int>(std::ceil(found));
    const AttrWords content = WordsOf(key);
    KPriFCurveKeyAttr* record = AppendShare(mKeyModifyDepth > 0 && (mFlags & kOptimizeEnabled) && !IsLocked(),
                                            at > 0 && at == mFCurveKeyCount ? KeyPtr(at - 1)->mAttr : nullptr, content);
    if (!record)
        record = NewRecord(content, false);
    // The record is obtained before any key is shifted, so a failure leaves the keys as they were.
    if (!record)
        return -1;
    // The shift relies on the old count, so the count is raised after it.
    ShiftKeysUp(at);
    ++mFCurveKeyCount;
    KPriFCurveKey* slot = KeyPtr(at);
    slot->mTime = time;
    slot->mValue = key.GetValue();
    // Overwrites without releasing: the pointer found here went up with its key, which still owns
    // the reference.
    slot->mAttr = record;
    CallbackAddEvent(KFCURVEEVENT_EDITKEY, at);
    if (last)
        *last = at;
    CallbackAddEvent(KFCURVEEVENT_KEYADD, at);
    return at;
}

int KFCurve::KeyAdd(KTime time, KFCurve* source, int sourceIndex, int* last)
{
    if (!source || !source->HasRecord(sourceIndex) || !InitBuffers(mFCurveKeyCount + 1))
        return -1;
    // Copied by value because source may be this same curve, where the shift below could move the
    // key away from under a pointer.
    const KPriFCurveKey from = *source->ReadKey(sourceIndex);
    ClearCandidate();
    double found = 0.0;
    if (mFCurveKeyCount > 0) {
        found = Find(time, last);
        if (std::ceil(found) == found) {
            const int index = static_cast<int>(found);
            KPriFCurveKey* key = KeyPtr(index);
            // Has to be worked out before ShareRecord, after which the two pointers are equal in
            // any case.
            const bool changed = key->mAttr != from.mAttr || std::memcmp(&key->mValue, &from.mValue, sizeof(float));
            ShareRecord(index, from.mAttr);
            key->mValue = from.mValue;
            if (changed)
                CallbackAddEvent(KFCURVEEVENT_EDITKEY, index);
            return index;
        }
    }
    const int at = static_cast<int>(std::ceil(found));
    ShiftKeysUp(at);
    ++mFCurveKeyCount;
    KPriFCurveKey* slot = KeyPtr(at);
    slot->mTime = time;
    slot->mValue = from.mValue;
    slot->mAttr = from.mAttr;
    from.mAttr->mRefCount.fetch_add(1, std::memory_order_relaxed);
    if (last)
        *last = at;
    CallbackAddEvent(KFCURVEEVENT_KEYADD, at);
    return at;
}

int KFCurve::KeyAdd(KTime time, int* last)
{
    KFCurveKey key;
    // The value is evaluated from the curve as it stands, so the new key lies on the existing
    // curve.
    key.Set(time, Evaluate(time, last), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    return KeyAdd(time, key, last);
}

// Adds a key at the end, sharing the source record. An earlier time than the last key's is
// refused, but an equal one is accepted, which OrderAllows would not do.
int KFCurve::KeyAppend(KTime time, KFCurve* source, int sourceIndex)
{
    if (!source || !source->HasRecord(sourceIndex))
        return -1;
    if (mFCurveKeyCount > 0 && time < Time(mFCurveKeyCount - 1))
        return -1;
    const KPriFCurveKey from = *source->ReadKey(sourceIndex);
    if (!InitBuffers(mFCurveKeyCount + 1))
        return -1;
    const int index = mFCurveKeyCount;
    KPriFCurveKey* key = KeyPtr(index);
    key->mTime = time;
    key->mValue = from.mValue;
    key->mAttr = from.mAttr;
    from.mAttr->mRefCount.fetch_add(1, std::memory_order_relaxed);
    ++mFCurveKeyCount;
    ClearCandidate();
    CallbackAddEvent(KFCURVEEVENT_KEYADD, index);
    return index;
}

// Appends with default attributes and without an event; only the update id moves on. This suits
// long runs of plain keys, where no record is allocated per key.
int KFCurve::KeyAppendFast(KTime time, float value)
{
    if (mFCurveKeyCount > 0 && time < Time(mFCurveKeyCount - 1))
        return -1;
    if (!smGlobalKeyAttrMemoryPool || !InitBuffers(mFCurveKeyCount + 1))
        return -1;
    const int index = mFCurveKeyCount;
    KPriFCurveKey* key = KeyPtr(index);
    key->mTime = time;
    key->mValue = value;
    key->mAttr = KeyAttrDefault();
    ++mFCurveKeyCount;
    ClearCandidate();
    IncrementUpdateId(1);
    return index;
}

bool KFCurve::KeyRemove(int index)
{
    if (!ValidIndex(index))
        return false;
    KeyModifyBegin();
    if (mFCurveKeyCount == 1) {
        // With the last key gone the curve falls back to its own value, so it takes over the value
        // of that key.
        mValue = Value(0);
        CallbackAddEvent(KFCURVEEVENT_EDITVALUE, -1);
    }
    // Taken before the shift, which overwrites this slot. The release waits until the key is out
    // of the curve.
    KPriFCurveKeyAttr* removed = KeyPtr(index)->mAttr;
    const bool inside = index < mFCurveKeyCount - 1;
    KFCurveTangeantInfo info;
    if (inside) {
        // Read while the removed key is still there, as its record holds the left tangent of the
        // key after it.
        info = KeyGetLeftDerivativeInfo(index + 1);
        ShiftKeysDown(index);
    }
    KPriFCurveKey* former = KeyPtr(mFCurveKeyCount - 1);
    former->mTime = KTime(0);
    // Cleared without a release: the reference either moved down one slot with its key or is the
    // one held in removed.
    former->mAttr = nullptr;
    former->mValue = 0.0f;
    --mFCurveKeyCount;
    KeyAttrRelease(removed);
    // The left tangent of the key that moved in was held by the removed key's record; it is
    // written back once the count is right, so that the neighbours seen are the real ones.
    if (inside)
        KeySetLeftDerivativeInfo(index, info, false);
    CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, index);
    KeyModifyEnd();
    return true;
}

namespace {

// Whether b - a is below the spacing, without overflow.
bool Closer(KTime a, KTime b, KTime spacing)
{
    // The difference is taken in 128 bits because times far apart would overflow 64. A negative
    // difference counts as closer too: with a at 100 and b at 90 it is -10, so a key moved past
    // its neighbour is caught as well.
    return static_cast<__int128>(b.Get()) - a.Get() < spacing.Get();
}

} // namespace

// Moves a key in time and returns its new index. If it stays clear of the neighbour it moves
// towards, the time is changed in place; otherwise the key is taken out and added again, and the
// left tangents disturbed by that are restored.
int KFCurve::KeyMove(int index, KTime time)
{
    if (!ValidIndex(index))
        return -1;
    KeyModifyBegin();
    const int n = mFCurveKeyCount;
    const KTime current = Time(index);
    const bool reorder = (time <= current && index > 0 && Closer(Time(index - 1), time, sMinKeySpacing)) ||
                         (time > current && index < n - 1 && Closer(time, Time(index + 1), sMinKeySpacing));
    if (!reorder) {
        KeyPtr(index)->mTime = time;
        CallbackAddEvent(KFCURVEEVENT_EDITKEYTIME, index);
        KeyModifyEnd();
        return index;
    }
    KFCurveKey key = KeyGet(index);
    int hint = index;
    KTime target = time;
    double found = Find(target, &hint);
    // A time already taken is pushed later by the minimum spacing until it is free, so that KeyAdd
    // inserts the key and does not replace another. The key itself is still in the curve during
    // this search.
    while (std::ceil(found) == found) {
        target += sMinKeySpacing;
        found = Find(target, &hint);
    }
    const int k = static_cast<int>(std::ceil(found));
    const bool right = time > current;
    // All three are read before the removal, since left tangents sit in the preceding key's record
    // and the neighbours are about to change: a is for the moved key, b for the key after its old
    // place, c for the key it lands in front of.
    const KFCurveTangeantInfo a = KeyGetLeftDerivativeInfo(index);
    const KFCurveTangeantInfo b = index + 1 < n ? KeyGetLeftDerivativeInfo(index + 1) : KFCurveTangeantInfo();
    const KFCurveTangeantInfo c =
        (right ? k < n : k > 0) && k < n ? KeyGetLeftDerivativeInfo(k) : KFCurveTangeantInfo();
    KeyRemove(index);
    const int moved = KeyAdd(target, key, &hint);
    if (moved >= 0 && right) {
        // Going right, the removal shifts keys down. Moving key 1 between keys 3 and 4 gives k = 4
        // and moved = 3: old key 2 is now at index 1 and takes b, old key 4 is at index 4 and
        // takes c.
        KeySetLeftDerivativeInfo(moved, a, false);
        KeySetLeftDerivativeInfo(index, b, false);
        if (k < n)
            KeySetLeftDerivativeInfo(moved + 1, c, false);
    } else if (moved >= 0) {
        if (moved > 0)
            KeySetLeftDerivativeInfo(moved, a, false);
        // Going left, the insertion cancels the shift for later keys. Moving key 3 between keys 0
        // and 1 gives k = 1 and moved = 1: old key 1 is now at index 2 and takes c, old key 4 is
        // still at index 4 and takes b.
        KeySetLeftDerivativeInfo(moved + 1, c, false);
        if (index + 1 < mFCurveKeyCount)
            KeySetLeftDerivativeInfo(index + 1, b, false);
    }
    KeyModifyEnd();
    return moved;
}

// ---------------------------------------------------------------------------------------------
// Copying.

bool KFCurve::CopyFrom(KFCurve& source, bool withKeys)
{
    // A copy onto itself would only add a reference to every record.
    if (&source == this)
        return true;
    if (IsLocked())
        return false;
    KeyModifyBegin();
    KeyClear();
    mValue = source.mValue;
    if (!withKeys || source.mFCurveKeyCount == 0)
        CallbackAddEvent(KFCURVEEVENT_EDITVALUE, -1);
    bool copied = true;
    if (withKeys) {
        copied = InitBuffers(source.mFCurveKeyCount);
        if (copied) {
            CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, 0);
            CallbackAddEvent(KFCURVEEVENT_KEYREMOVE, mFCurveKeyCount - 1);
            const int n = source.mFCurveKeyCount;
            // Copied block by block, because keys are contiguous only within a block.
            for (int first = 0; first < n; first += KEY_BLOCK_COUNT) {
                const int keys = std::min(KEY_BLOCK_COUNT, n - first);
                std::memcpy(KeyPtr(first), source.ReadKey(first), static_cast<size_t>(keys) * sizeof(KPriFCurveKey));
            }
            mFCurveKeyCount = n;
            // The raw copy duplicated the record pointers, so each key of this curve needs its own
            // reference before either curve releases any.
            for (int i = 0; i < n; ++i)
                KeyPtr(i)->mAttr->mRefCount.fetch_add(1, std::memory_order_relaxed);
            if (n > 0) {
                CallbackAddEvent(KFCURVEEVENT_KEYADD, 0);
                CallbackAddEvent(KFCURVEEVENT_KEYADD, n - 1);
            }
        }
    }
    SetColor(source.mColor);
    mWasData = source.mWasData;
    // The candidate is copied after the keys, because KeyClear and InitBuffers both clear it.
    mCandidateTime = source.mCandidateTime;
    mCandidateValue = source.mCandidateValue;
    mPreExtrapolation = source.mPreExtrapolation;
    mPreExtrapolationCount = source.mPreExtrapolationCount;
    mPostExtrapolation = source.mPostExtrapolation;
    mPostExtrapolationCount = source.mPostExtrapolationCount;
    CallbackAddEvent(KFCURVEEVENT_EDITKEYATTR, -1);
    KeyModifyEnd();
    return copied;
}

// Loads keys from blocks laid out like the curve's own, KEY_BLOCK_COUNT keys each, and turns the
// records they point at into records of this curve. The caller's blocks and records are only read.
// A count of zero or less just empties the curve.
bool KFCurve::CopyExternalPriKeyAndAttr(void** blocks, int count)
{
    if (IsLocked() || count > kMaxKeyCount || (count > 0 && !blocks))
        return false;
    // All needed blocks are checked before anything is cleared, so a missing one leaves the curve
    // unchanged.
    for (int b = 0; count > 0 && b <= (count - 1) / KEY_BLOCK_COUNT; ++b) {
        if (!blocks[b])
            return false;
    }
    if (mFCurveKeyCount > 0)
        KeyClear();
    if (count <= 0)
        return true;
    if (!InitBuffers(count))
        return false;
    for (int first = 0; first < count; first += KEY_BLOCK_COUNT) {
        const int keys = std::min(KEY_BLOCK_COUNT, count - first);
        // For the moment the keys hold the caller's record pointers; the loop below replaces every
        // one of them.
        std::memcpy(KeyPtr(first), blocks[first / KEY_BLOCK_COUNT], static_cast<size_t>(keys) * sizeof(KPriFCurveKey));
    }
    mFCurveKeyCount = count;
    // Runs of equal external records share one record of ours.
    const KPriFCurveKeyAttr* previous = nullptr;
    KPriFCurveKeyAttr* current = nullptr;
    for (int i = 0; i < count; ++i) {
        KPriFCurveKey* key = KeyPtr(i);
        const KPriFCurveKeyAttr* external = key->mAttr;
        // Either the same external record again or another with equal contents. For keys on X, X
        // and an equal Y, one record is made and then referenced twice more. Two keys in a row
        // without a record share the default in the same way.
        const bool same = current && (external == previous ||
                                      (external && previous && RecordEqual(*external, *previous)));
        if (same) {
            current->mRefCount.fetch_add(1, std::memory_order_relaxed);
        } else {
            current = external ? NewRecord(WordsOf(*external), true) : KeyAttrDefault();
            previous = external;
        }
        if (!current) {
            // Keys not yet converted still point at the caller's records.
            for (int k = i; k < count; ++k)
                KeyPtr(k)->mAttr = nullptr;
            // Cut to the keys already converted, so that KeyClear releases just the references
            // taken here and not the caller's records.
            mFCurveKeyCount = i;
            KeyClear();
            return false;
        }
        key->mAttr = current;
    }
    return true;
}

} // namespace zelsdk_2012_0
