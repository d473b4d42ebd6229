/*
 * Implements animation-curve keys and curves on top of the function-curve engine. A key record
 * wraps one KFCurveKey and edits its flag word and 16-bit fields; a curve owns one KFCurve,
 * forwards key and evaluation calls to it, and answers a neutral value when it holds none. Generic
 * key handles are unwrapped to the engine key on the way in, and KeyGet wraps an engine key back
 * into a handle on the way out. Extrapolation lives in the curve object, so it is pushed into the
 * function curve before storing or handing it out, and pulled back after a read.
 */
#include "animation/kzelanimcurvekfcurve.h"

#include "animation/kfcurveattr.h"
#include "core/kzelmemoryallocator.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zelsdk_2012_0 {

// ---------------------------------------------------------------------------------------------
// The key record.

namespace {

// Cleared as a whole before a new tangent mode is written, so bits of the old mode cannot mix with
// those of the new one.
constexpr uint32_t kTangentBits = KFCURVE_TANGEANT_ALL;

/// The tangent bits of a default key: automatic, time-independent when the engine converts
/// automatic tangents so.
uint32_t DefaultTangent()
{
    // The engine's static switch is read on each call, so changing it affects keys set afterwards
    // and leaves existing keys alone.
    return KFCURVE_TANGEANT_AUTO | (KFCurve::sConvertAutoTimeIndepedent ? KFCURVE_GENERIC_TIME_INDEPENDENT : 0u);
}

// Clears the mode bits together with the stored numbers, so that no flag goes on claiming a weight
// or velocity the fields no longer hold.
void ResetWeightsAndVelocities(KFCurveKey& key)
{
    key.mFlags &= ~(KFCURVE_WEIGHTED_ALL | KFCURVE_VELOCITY_ALL);
    key.mWeight[0] = key.mWeight[1] = KFCURVE_DEFAULT_WEIGHT_STORED;
    key.mVelocity[0] = key.mVelocity[1] = 0;
}

/// value x 9999 in single precision, truncated, held to the 16-bit field.
int16_t Fixed(float value)
{
    // Truncation goes toward zero for both signs: 0.5 scales to 4999.5 and becomes 4999, and -0.5
    // becomes -4999.
    const float scaled = std::trunc(value * static_cast<float>(KZelAnimCurveDef::sWEIGHT_DIVIDER));
    // The limits are tested before the cast because converting a float that does not fit the
    // integer type is undefined. The upper limit is reached near 3.277; 4.0 scales to 39996 and is
    // held at 32767.
    if (scaled >= 32767.0f)
        return 32767;
    // The range is symmetric, so -32768 is not produced.
    if (scaled <= -32767.0f)
        return -32767;
    // Not-a-number fails both comparisons above and would arrive at this cast, so callers must
    // filter it out first, as SetDataFloat does.
    return static_cast<int16_t>(scaled);
}

} // namespace

KZelAnimCurveKFCurveKey::KZelAnimCurveKFCurveKey() : KZelAnimCurveKFCurveKey(KTime(0), 0.0f) {}

KZelAnimCurveKFCurveKey::KZelAnimCurveKFCurveKey(KTime time, float value)
{
    // Set reads the flag word to decide which velocity modes to keep, so the word needs a known
    // value first. Starting from 0 means a new key has none to keep.
    mKey.mFlags = 0;
    mKey.mData[0] = mKey.mData[1] = 0.0f;
    ResetWeightsAndVelocities(mKey);
    Set(time, value);
}

KZelAnimCurveKFCurveKey& KZelAnimCurveKFCurveKey::operator=(const KZelAnimCurveKFCurveKey& other)
{
    mKey = other.mKey;
    return *this;
}

KZelAnimCurveKeyImpl& KZelAnimCurveKFCurveKey::operator=(const KZelAnimCurveKeyImpl& other)
{
    // The cast gives null for a record of another implementation, and the pointer comparison
    // catches self-assignment.
    const auto* record = dynamic_cast<const KZelAnimCurveKFCurveKey*>(&other);
    if (!record || record == this)
        return *this;
    // Going through the virtual SetTime lets an override see the change; the copy of the whole key
    // that follows carries the time as well.
    SetTime(record->GetTime());
    mKey = record->mKey;
    return *this;
}

void KZelAnimCurveKFCurveKey::Set(KTime time, float value)
{
    mKey.SetTime(time);
    mKey.SetValue(value);
    // For a key that was not cubic, the velocity bits are wiped here, before they are saved below.
    // Such a key therefore ends without a velocity mode, while a cubic key gets its own back.
    if (!(mKey.mFlags & KFCURVE_INTERPOLATION_CUBIC))
        ResetWeightsAndVelocities(mKey);
    // Velocity modes of a key that was already cubic are kept; their values are not.
    const uint32_t velocity = mKey.mFlags & KFCURVE_VELOCITY_ALL;
    // Interpolation, tangent and tangent-visibility bits are replaced in one step; flags outside
    // these masks pass through it unchanged.
    mKey.mFlags = (mKey.mFlags & ~(KFCURVE_INTERPOLATION_ALL | kTangentBits | KFCURVE_TANGEANT_SHOW_BOTH)) |
                  KFCURVE_INTERPOLATION_CUBIC | DefaultTangent();
    mKey.mData[0] = mKey.mData[1] = 0.0f;
    // This also clears the velocity bits, which is why they were saved above and are put back only
    // afterwards.
    ResetWeightsAndVelocities(mKey);
    mKey.mFlags |= velocity;
}

void KZelAnimCurveKFCurveKey::SetTCB(KTime time, float value, float tension, float continuity, float bias)
{
    mKey.SetTime(time);
    mKey.SetValue(value);
    // A key that was already cubic keeps its weight and velocity modes here, whereas Set resets
    // the weights in either case.
    if (!(mKey.mFlags & KFCURVE_INTERPOLATION_CUBIC))
        ResetWeightsAndVelocities(mKey);
    mKey.mFlags = (mKey.mFlags & ~(KFCURVE_INTERPOLATION_ALL | kTangentBits | KFCURVE_TANGEANT_SHOW_BOTH)) |
                  KFCURVE_INTERPOLATION_CUBIC | KFCURVE_TANGEANT_TCB;
    mKey.mData[0] = tension;
    mKey.mData[1] = continuity;
    // The bias shares storage with a weight field, so it is written after the possible reset
    // above, which would otherwise overwrite it.
    kfcurve_detail::SetBias(mKey, bias);
}

KZelAnimCurveDef::EInterpolationType KZelAnimCurveKFCurveKey::GetInterpolation() const
{
    // The raw flag bits become the public enum value, so the two must agree numerically. The other
    // casts between public enums and engine flags in these classes depend on the same match.
    return static_cast<KZelAnimCurveDef::EInterpolationType>(mKey.mFlags & KFCURVE_INTERPOLATION_ALL);
}

void KZelAnimCurveKFCurveKey::SetInterpolation(KZelAnimCurveDef::EInterpolationType type)
{
    // Only the step from another mode into cubic restores default weights and zero velocity. A key
    // that stays cubic or leaves cubic keeps what it has.
    if (!(mKey.mFlags & KFCURVE_INTERPOLATION_CUBIC) && type == KZelAnimCurveDef::eKeyCubic)
        ResetWeightsAndVelocities(mKey);
    // Masking the argument keeps stray bits of type out of the other fields of the flag word.
    mKey.mFlags = (mKey.mFlags & ~KFCURVE_INTERPOLATION_ALL) | (static_cast<uint32_t>(type) & KFCURVE_INTERPOLATION_ALL);
}

KZelAnimCurveDef::ETangentMode KZelAnimCurveKFCurveKey::GetTangentMode(bool includeOverrides) const
{
    return static_cast<KZelAnimCurveDef::ETangentMode>(mKey.GetTangeantMode(includeOverrides));
}

void KZelAnimCurveKFCurveKey::SetTangentMode(KZelAnimCurveDef::ETangentMode mode)
{
    mKey.mFlags = (mKey.mFlags & ~kTangentBits) | (static_cast<uint32_t>(mode) & kTangentBits);
}

KZelAnimCurveDef::EWeightedMode KZelAnimCurveKFCurveKey::GetTangentWeightMode() const
{
    return static_cast<KZelAnimCurveDef::EWeightedMode>(mKey.GetTangeantWeightMode());
}

void KZelAnimCurveKFCurveKey::SetTangentWeightMode(KZelAnimCurveDef::EWeightedMode mode,
                                                   KZelAnimCurveDef::EWeightedMode mask)
{
    mKey.SetTangeantWeightMode(static_cast<unsigned>(mode), static_cast<unsigned>(mask));
}

KZelAnimCurveDef::EVelocityMode KZelAnimCurveKFCurveKey::GetTangentVelocityMode() const
{
    return static_cast<KZelAnimCurveDef::EVelocityMode>(mKey.GetTangeantVelocityMode());
}

void KZelAnimCurveKFCurveKey::SetTangentVelocityMode(KZelAnimCurveDef::EVelocityMode mode,
                                                     KZelAnimCurveDef::EVelocityMode mask)
{
    mKey.SetTangeantVelocityMode(static_cast<unsigned>(mode), static_cast<unsigned>(mask));
}

KZelAnimCurveDef::EConstantMode KZelAnimCurveKFCurveKey::GetConstantMode() const
{
    return static_cast<KZelAnimCurveDef::EConstantMode>(mKey.GetConstantMode());
}

void KZelAnimCurveKFCurveKey::SetConstantMode(KZelAnimCurveDef::EConstantMode mode)
{
    mKey.SetConstantMode(static_cast<unsigned>(mode));
}

float KZelAnimCurveKFCurveKey::GetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index) const
{
    // The stored tangent mode decides how slots 2 and 3 are read, as a bias or as two weights, so
    // a key's mode must be set before either is accessed.
    const bool tcb = GetTangentMode(false) == KZelAnimCurveDef::eSlopeTCB;
    switch (index) {
    case 0:
    case 1:
        return mKey.mData[index];
    case 2:
        return tcb ? kfcurve_detail::GetBias(mKey) : kfcurve_detail::FromFixed(mKey.mWeight[0]);
    case 3:
        return tcb ? 0.0f : kfcurve_detail::FromFixed(mKey.mWeight[1]);
    case 4:
    case 5:
        // Slots 4 and 5 map to velocity entries 0 and 1. A stored 3333 reads back as 3333 / 9999,
        // about 0.3333.
        return kfcurve_detail::FromFixed(mKey.mVelocity[index - 4]);
    }
    // Reached for an index outside 0 to 5.
    return 0.0f;
}

// For weights and velocities only the number is stored. The mode bits stay as they are and are set
// separately, through SetTangentWeightMode and SetTangentVelocityMode.
void KZelAnimCurveKFCurveKey::SetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index, float value)
{
    const bool tcb = GetTangentMode(false) == KZelAnimCurveDef::eSlopeTCB;
    switch (index) {
    case 0:
    case 1:
        // These slots are plain floats, so the value goes in without clamping or a not-a-number
        // test.
        mKey.mData[index] = value;
        return;
    case 2:
    case 3:
        // Returning from this branch keeps a bias out of the weight clamp below, whose range is
        // meant for weights.
        if (tcb) {
            if (index == 2)
                kfcurve_detail::SetBias(mKey, value);
            return;
        }
        // std::max and std::min return their first argument when a comparison with not-a-number
        // fails, so such a value would pass straight through the clamp and reach the integer cast
        // in Fixed.
        if (!std::isnan(value))
            mKey.mWeight[index - 2] =
                Fixed(std::min(std::max(value, KZelAnimCurveDef::sMIN_WEIGHT), KZelAnimCurveDef::sMAX_WEIGHT));
        return;
    case 4:
    case 5:
        // No velocity range is applied beyond the limits in Fixed: 10.0 is stored as 32767 and
        // reads back as about 3.277.
        if (!std::isnan(value))
            mKey.mVelocity[index - 4] = Fixed(value);
        return;
    }
}

void KZelAnimCurveKFCurveKey::SetTangentVisibility(KZelAnimCurveDef::ETangentVisibility visibility)
{
    mKey.SetTangeantVisibility(static_cast<unsigned>(visibility));
}

KZelAnimCurveDef::ETangentVisibility KZelAnimCurveKFCurveKey::GetTangentVisibility() const
{
    return static_cast<KZelAnimCurveDef::ETangentVisibility>(mKey.GetTangeantVisibility());
}

void KZelAnimCurveKFCurveKey::SetBreak(bool value) { mKey.SetBreak(value); }

bool KZelAnimCurveKFCurveKey::GetBreak() const { return mKey.GetBreak(); }

KZelAnimCurveKeyImpl* KZelAnimCurveKFCurveKey::AllocatorFct()
{
    // The memory comes from the SDK allocator and the object is built in place, so it must be
    // released through DeallocatorFct and not with delete.
    void* memory = ZelSdkMalloc(sizeof(KZelAnimCurveKFCurveKey));
    return memory ? new (memory) KZelAnimCurveKFCurveKey() : nullptr;
}

KZelAnimCurveKeyImpl* KZelAnimCurveKFCurveKey::CopyAllocatorFct(KZelAnimCurveKeyImpl* other)
{
    // A null argument also gives a null cast result, so it is answered with null like a record of
    // another kind.
    const auto* record = dynamic_cast<KZelAnimCurveKFCurveKey*>(other);
    if (!record)
        return nullptr;
    void* memory = ZelSdkMalloc(sizeof(KZelAnimCurveKFCurveKey));
    return memory ? new (memory) KZelAnimCurveKFCurveKey(*record) : nullptr;
}

void KZelAnimCurveKFCurveKey::DeallocatorFct(KZelAnimCurveKeyImpl* record)
{
    if (!record)
        return;
    // The destructor is called by hand because the object was made with placement new; it has to
    // run before the memory is given back.
    record->~KZelAnimCurveKeyImpl();
    ZelSdkFree(record);
}

// ---------------------------------------------------------------------------------------------
// Creation and lifetime.

namespace {

// Reaches the engine key inside a generic key in two checked steps: the key must be a
// KZelAnimCurveKey handle, and its implementation must be this file's record. Null means either
// check failed. The pointer refers into the record, so it must not outlive it or be freed.
KFCurveKey* InnerKey(KZelAnimCurveKeyBase& key)
{
    auto* handle = dynamic_cast<KZelAnimCurveKey*>(&key);
    auto* record = handle ? dynamic_cast<KZelAnimCurveKFCurveKey*>(handle->GetImpl()) : nullptr;
    return record ? record->GetKFCurveKey() : nullptr;
}

// Takes the pointer by reference to null it, so when the destructor runs after Destruct it finds
// nothing left to destroy.
void DestroyCurve(KFCurve*& curve)
{
    if (curve)
        curve->Destroy();
    curve = nullptr;
}

} // namespace

KZelAnimCurveKFCurve::~KZelAnimCurveKFCurve() { DestroyCurve(mFCurve); }

// A null source or one of another class becomes a null curve pointer, and construction goes on
// without a source.
void KZelAnimCurveKFCurve::Construct(const KZelObject* from) { Construct(dynamic_cast<const KZelAnimCurve*>(from)); }

void KZelAnimCurveKFCurve::Construct(const KZelAnimCurve* from)
{
    // The cast picks the base overload that takes a KZelAnimCurveBase.
    KZelAnimCurve::Construct(static_cast<const KZelAnimCurveBase*>(from));
    // The test keeps a function curve that is already held; replacing it here would lose the only
    // owning pointer.
    if (!mFCurve)
        mFCurve = KFCurveCreate();
}

void KZelAnimCurveKFCurve::Destruct(bool recursive, bool dependents)
{
    // Released before the base teardown, so that this step does not depend on what the base leaves
    // of the object.
    DestroyCurve(mFCurve);
    KZelAnimCurve::Destruct(recursive, dependents);
}

void KZelAnimCurveKFCurve::SetKFCurve(KFCurve* curve)
{
    // Passing in the curve already held must not destroy it, or the member would point at a dead
    // object. Null is accepted and leaves this object without a function curve.
    if (curve != mFCurve)
        DestroyCurve(mFCurve);
    mFCurve = curve;
}

// Uses mFCurve without a test, so callers must check it first, as GetKFCurve and Store do.
void KZelAnimCurveKFCurve::HandOffExtrapolation()
{
    mFCurve->SetPreExtrapolation(GetPreExtrapolation());
    mFCurve->SetPreExtrapolationCount(GetPreExtrapolationCount());
    mFCurve->SetPostExtrapolation(GetPostExtrapolation());
    mFCurve->SetPostExtrapolationCount(GetPostExtrapolationCount());
}

KFCurve* KZelAnimCurveKFCurve::GetKFCurve()
{
    // Extrapolation set directly on the returned curve is overwritten from this object's fields at
    // the next call or store, so change it on this object. This object keeps ownership of the
    // returned curve.
    if (mFCurve)
        HandOffExtrapolation();
    return mFCurve;
}

float KZelAnimCurveKFCurve::GetValue() const { return mFCurve ? mFCurve->GetValue() : 0.0f; }

void KZelAnimCurveKFCurve::SetColor(float* color)
{
    if (mFCurve)
        mFCurve->SetColor(color);
}

float* KZelAnimCurveKFCurve::GetColor() { return mFCurve ? mFCurve->GetColor() : nullptr; }

// ---------------------------------------------------------------------------------------------
// Storage.

bool KZelAnimCurveKFCurve::Store(KZel* file, int version)
{
    if (!mFCurve)
        return false;
    // Must come before the write, or the record would hold the extrapolation last handed over
    // instead of the current one.
    HandOffExtrapolation();
    return mFCurve->ZelStore(file, false, false, static_cast<KFCurve::ZelStoreVersionID>(version));
}

bool KZelAnimCurveKFCurve::Store(KZel* file) { return Store(file, KFCurve::eZelStoreVersion4008); }

bool KZelAnimCurveKFCurve::LegacyStore(KZel* file) { return Store(file, KFCurve::eZelStoreVersion4007); }

bool KZelAnimCurveKFCurve::Retrieve(KZel* file)
{
    if (!mFCurve)
        return false;
    const bool read = mFCurve->ZelRetrieve(file, false, false);
    // After a read the function curve has the newer settings. Without taking them back, the next
    // hand-off would overwrite them with this object's old fields.
    SetPreExtrapolation(static_cast<EExtrapolationType>(mFCurve->GetPreExtrapolation()));
    SetPreExtrapolationCount(mFCurve->GetPreExtrapolationCount());
    SetPostExtrapolation(static_cast<EExtrapolationType>(mFCurve->GetPostExtrapolation()));
    SetPostExtrapolationCount(mFCurve->GetPostExtrapolationCount());
    return read;
}

// ---------------------------------------------------------------------------------------------
// Keys, forwarded to the function curve.

void KZelAnimCurveKFCurve::KeyClear()
{
    if (mFCurve)
        mFCurve->KeyClear();
}

int KZelAnimCurveKFCurve::KeyGetCount() const { return mFCurve ? mFCurve->KeyGetCount() : 0; }

int KZelAnimCurveKFCurve::KeyAdd(KTime time, KZelAnimCurveKeyBase& key, int* last)
{
    KFCurveKey* inner = InnerKey(key);
    // The answer is -1 both when there is no function curve and when the key is not of this
    // implementation.
    return mFCurve && inner ? mFCurve->KeyAdd(time, *inner, last) : -1;
}

int KZelAnimCurveKFCurve::KeyAdd(KTime time, KZelAnimCurveKFCurveKey& key, int* last)
{
    // The record converts to its engine key through its KFCurveKey& operator.
    return mFCurve ? mFCurve->KeyAdd(time, key, last) : -1;
}

int KZelAnimCurveKFCurve::KeyAdd(KTime time, int* last)
{
    // The new key starts as a default record with value 0; the value is not taken from the curve
    // at that time.
    KZelAnimCurveKFCurveKey key(time);
    return KeyAdd(time, key, last);
}

bool KZelAnimCurveKFCurve::KeySet(int index, KZelAnimCurveKeyBase& key)
{
    KFCurveKey* inner = InnerKey(key);
    return mFCurve && inner && mFCurve->KeySet(index, *inner);
}

bool KZelAnimCurveKFCurve::KeySet(int index, KZelAnimCurveKFCurveKey& key)
{
    return mFCurve && mFCurve->KeySet(index, key);
}

bool KZelAnimCurveKFCurve::KeyRemove(int index, int count)
{
    // A start outside the curve or a count below 1 is refused, while a count running past the end
    // is accepted and trimmed below.
    if (!mFCurve || count < 1 || index < 0 || index >= mFCurve->KeyGetCount())
        return false;
    // The sum is formed in 64 bits because index + count can overflow an int. With 10 keys, index
    // 7 and count 5, last is 11 and is trimmed to 9, so Delete receives 7 and 9.
    const int64_t last = static_cast<int64_t>(index) + count - 1;
    return mFCurve->Delete(index, static_cast<int>(std::min<int64_t>(last, mFCurve->KeyGetCount() - 1)));
}

bool KZelAnimCurveKFCurve::KeyRemove(int index) { return mFCurve && mFCurve->KeyRemove(index); }

KTime KZelAnimCurveKFCurve::KeyGetTime(int index) const
{
    // An infinite time cannot be mistaken for a key at time 0.
    return mFCurve ? mFCurve->KeyGetTime(index) : kTimeInfinite;
}

void KZelAnimCurveKFCurve::KeySetTime(int index, KTime time)
{
    if (mFCurve)
        mFCurve->KeySetTime(index, time);
}

float KZelAnimCurveKFCurve::Evaluate(KTime time, int* last) { return mFCurve ? mFCurve->Evaluate(time, last) : 0.0f; }

float KZelAnimCurveKFCurve::EvaluateIndex(double index) { return mFCurve ? mFCurve->EvaluateIndex(index) : 0.0f; }

bool KZelAnimCurveKFCurve::GetTimeInterval(KTimeSpan& span)
{
    // One key alone spans no interval, so fewer than two keys answer false and leave span as it
    // was.
    if (!mFCurve || mFCurve->KeyGetCount() < 2)
        return false;
    // Taking the first and last key as the bounds relies on the keys being in time order.
    span.Set(mFCurve->KeyGetTime(0), mFCurve->KeyGetTime(mFCurve->KeyGetCount() - 1));
    return true;
}

bool KZelAnimCurveKFCurve::GetTimeInterval(KTime& start, KTime& stop)
{
    // Seeding the span with the caller's times means that a failed lookup writes those back, not
    // unset ones.
    KTimeSpan span(start, stop);
    const bool found = GetTimeInterval(span);
    start = span.GetStart();
    stop = span.GetStop();
    return found;
}

void KZelAnimCurveKFCurve::ResizeKeyBuffer(int count)
{
    if (mFCurve)
        mFCurve->ResizeKeyBuffer(count, false);
}

void KZelAnimCurveKFCurve::KeyModifyBegin()
{
    if (mFCurve)
        mFCurve->KeyModifyBegin();
}

void KZelAnimCurveKFCurve::KeyModifyEnd()
{
    if (mFCurve)
        mFCurve->KeyModifyEnd();
}

void KZelAnimCurveKFCurve::KeySet(int index, KTime time, float value, KZelAnimCurveDef::EInterpolationType interpolation,
                                  KZelAnimCurveDef::ETangentMode tangentMode, float data0, float data1,
                                  KZelAnimCurveDef::EWeightedMode weightedMode, float weight0, float weight1,
                                  float velocity0, float velocity1)
{
    if (mFCurve)
        mFCurve->KeySet(index, time, value, interpolation, tangentMode, data0, data1, weightedMode, weight0, weight1,
                        velocity0, velocity1);
}

// Without a function curve the answer is 0, where KeyAdd answers -1.
int KZelAnimCurveKFCurve::KeyInsert(KTime time, int* last) { return mFCurve ? mFCurve->KeyInsert(time, last) : 0; }

// The -1.0 answer lies below any key index, so it can be told apart from a found position.
double KZelAnimCurveKFCurve::KeyFind(KTime time, int* last) { return mFCurve ? mFCurve->KeyFind(time, last) : -1.0; }

bool KZelAnimCurveKFCurve::KeyScaleValue(float factor) { return mFCurve && mFCurve->KeyScaleValue(false, factor); }

bool KZelAnimCurveKFCurve::KeyScaleValueAndTangent(float factor)
{
    return mFCurve && mFCurve->KeyScaleValueAndTangeant(false, factor);
}

void KZelAnimCurveKFCurve::KeySetTCB(int index, KTime time, float value, float tension, float continuity, float bias)
{
    if (mFCurve)
        mFCurve->KeySetTCB(index, time, value, tension, continuity, bias);
}

KZelAnimCurveDef::EInterpolationType KZelAnimCurveKFCurve::KeyGetInterpolation(int index)
{
    // The fallbacks match a newly made key: cubic here, and eSlopeAuto in KeyGetTangentMode.
    return mFCurve ? static_cast<KZelAnimCurveDef::EInterpolationType>(mFCurve->KeyGetInterpolation(index))
                   : KZelAnimCurveDef::eKeyCubic;
}

void KZelAnimCurveKFCurve::KeySetInterpolation(int index, KZelAnimCurveDef::EInterpolationType type)
{
    if (mFCurve)
        mFCurve->KeySetInterpolation(index, type);
}

KZelAnimCurveDef::EConstantMode KZelAnimCurveKFCurve::KeyGetConstantMode(int index)
{
    return mFCurve ? static_cast<KZelAnimCurveDef::EConstantMode>(mFCurve->KeyGetConstantMode(index))
                   : KZelAnimCurveDef::eStepHold;
}

KZelAnimCurveDef::ETangentMode KZelAnimCurveKFCurve::KeyGetTangentMode(int index, bool includeOverrides)
{
    return mFCurve ? static_cast<KZelAnimCurveDef::ETangentMode>(mFCurve->KeyGetTangeantMode(index, includeOverrides))
                   : KZelAnimCurveDef::eSlopeAuto;
}

void KZelAnimCurveKFCurve::KeySetConstantMode(int index, KZelAnimCurveDef::EConstantMode mode)
{
    if (mFCurve)
        mFCurve->KeySetConstantMode(index, mode);
}

void KZelAnimCurveKFCurve::KeySetTangentMode(int index, KZelAnimCurveDef::ETangentMode mode)
{
    if (mFCurve)
        mFCurve->KeySetTangeantMode(index, mode, false);
}

KZelAnimCurveKey KZelAnimCurveKFCurve::KeyGet(int index) const
{
    KZelAnimCurveKey key;
    auto* record = dynamic_cast<KZelAnimCurveKFCurveKey*>(key.GetImpl());
    // Without a function curve, or when the handle does not hold a record of this implementation,
    // the caller gets the default key.
    if (!mFCurve || !record)
        return key;
    // The result is a copy, so editing the returned key leaves the curve unchanged until it is
    // passed back through KeySet.
    const KFCurveKey inner = mFCurve->KeyGet(index);
    // A handle keeps its own time apart from its record's. Copying the engine key below fills only
    // the record, so without this call the handle would still report its default time.
    key.SetTime(inner.GetTime());
    *record->GetKFCurveKey() = inner;
    return key;
}

float KZelAnimCurveKFCurve::KeyGetValue(int index) { return mFCurve ? mFCurve->KeyGetValue(index) : 0.0f; }

void KZelAnimCurveKFCurve::KeySetValue(int index, float value)
{
    // Like the other void setters here, this does nothing and reports nothing when there is no
    // function curve.
    if (mFCurve)
        mFCurve->KeySetValue(index, value);
}

void KZelAnimCurveKFCurve::KeyIncValue(int index, float value)
{
    if (mFCurve)
        mFCurve->KeyIncValue(index, value);
}

void KZelAnimCurveKFCurve::KeyMultValue(int index, float value)
{
    if (mFCurve)
        mFCurve->KeyMultValue(index, value);
}

void KZelAnimCurveKFCurve::KeyMultTangent(int index, float value)
{
    if (mFCurve)
        mFCurve->KeyMultTangeant(index, value);
}

void KZelAnimCurveKFCurve::KeySetBreak(int index, bool value)
{
    if (mFCurve)
        mFCurve->KeySetBreak(index, value);
}

bool KZelAnimCurveKFCurve::KeyGetBreak(int index) { return mFCurve && mFCurve->KeyGetBreak(index); }

float KZelAnimCurveKFCurve::KeyGetLeftDerivative(int index) { return mFCurve ? mFCurve->KeyGetLeftDerivative(index) : 0.0f; }

void KZelAnimCurveKFCurve::KeySetLeftDerivative(int index, float value)
{
    if (mFCurve)
        mFCurve->KeySetLeftDerivative(index, value);
}

float KZelAnimCurveKFCurve::KeyGetLeftAuto(int index, bool applyClamp)
{
    return mFCurve ? mFCurve->KeyGetLeftAuto(index, applyClamp) : 0.0f;
}

// The info is returned by value, so changes to it reach the curve only through
// KeySetLeftDerivativeInfo; the right-hand pair works the same way.
KFCurveTangeantInfo KZelAnimCurveKFCurve::KeyGetLeftDerivativeInfo(int index)
{
    return mFCurve ? mFCurve->KeyGetLeftDerivativeInfo(index) : KFCurveTangeantInfo();
}

void KZelAnimCurveKFCurve::KeySetLeftDerivativeInfo(int index, const KFCurveTangeantInfo& value, bool forceDerivative)
{
    if (mFCurve)
        mFCurve->KeySetLeftDerivativeInfo(index, value, forceDerivative);
}

float KZelAnimCurveKFCurve::KeyGetRightDerivative(int index)
{
    return mFCurve ? mFCurve->KeyGetRightDerivative(index) : 0.0f;
}

void KZelAnimCurveKFCurve::KeySetRightDerivative(int index, float value)
{
    if (mFCurve)
        mFCurve->KeySetRightDerivative(index, value);
}

float KZelAnimCurveKFCurve::KeyGetRightAuto(int index, bool applyClamp)
{
    return mFCurve ? mFCurve->KeyGetRightAuto(index, applyClamp) : 0.0f;
}

KFCurveTangeantInfo KZelAnimCurveKFCurve::KeyGetRightDerivativeInfo(int index)
{
    return mFCurve ? mFCurve->KeyGetRightDerivativeInfo(index) : KFCurveTangeantInfo();
}

void KZelAnimCurveKFCurve::KeySetRightDerivativeInfo(int index, const KFCurveTangeantInfo& value,
                                                     bool forceDerivative)
{
    if (mFCurve)
        mFCurve->KeySetRightDerivativeInfo(index, value, forceDerivative);
}

bool KZelAnimCurveKFCurve::KeyIsLeftTangentWeighted(int index)
{
    return mFCurve && mFCurve->KeyIsLeftTangeantWeighted(index);
}

bool KZelAnimCurveKFCurve::KeyIsRightTangentWeighted(int index)
{
    return mFCurve && mFCurve->KeyIsRightTangeantWeighted(index);
}

float KZelAnimCurveKFCurve::KeyGetLeftTangentWeight(int index)
{
    return mFCurve ? mFCurve->KeyGetLeftTangeantWeight(index) : 0.0f;
}

float KZelAnimCurveKFCurve::KeyGetRightTangentWeight(int index)
{
    return mFCurve ? mFCurve->KeyGetRightTangeantWeight(index) : 0.0f;
}

void KZelAnimCurveKFCurve::KeySetLeftTangentWeight(int index, float weight, bool adjustTangent)
{
    if (mFCurve)
        mFCurve->KeySetLeftTangeantWeight(index, weight, adjustTangent);
}

void KZelAnimCurveKFCurve::KeySetRightTangentWeight(int index, float weight, bool adjustTangent)
{
    if (mFCurve)
        mFCurve->KeySetRightTangeantWeight(index, weight, adjustTangent);
}

// This class defines no matching setter; a velocity is written through the long form of KeySet or
// through a key record passed to KeySet.
float KZelAnimCurveKFCurve::KeyGetLeftTangentVelocity(int index)
{
    return mFCurve ? mFCurve->KeyGetLeftTangeantVelocity(index) : 0.0f;
}

float KZelAnimCurveKFCurve::KeyGetRightTangentVelocity(int index)
{
    return mFCurve ? mFCurve->KeyGetRightTangeantVelocity(index) : 0.0f;
}

float KZelAnimCurveKFCurve::EvaluateLeftDerivative(KTime time, int* last)
{
    // Without a function curve, last is neither read nor written, so the caller's value stands.
    return mFCurve ? mFCurve->EvaluateLeftDerivative(time, last) : 0.0f;
}

float KZelAnimCurveKFCurve::EvaluateRightDerivative(KTime time, int* last)
{
    return mFCurve ? mFCurve->EvaluateRightDerivative(time, last) : 0.0f;
}

void KZelAnimCurveKFCurve::CopyFrom(KZelAnimCurve& source, bool withKeys)
{
    // The source is asked through its virtual GetKFCurve, so a source of this class first hands
    // its extrapolation to its function curve. It is asked only if there is a curve here to copy
    // into; a null answer leaves this curve unchanged.
    KFCurve* from = mFCurve ? source.GetKFCurve() : nullptr;
    if (from)
        mFCurve->CopyFrom(*from, withKeys);
}

} // namespace zelsdk_2012_0
