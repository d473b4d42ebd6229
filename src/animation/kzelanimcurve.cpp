/*
 * Implements the key handle, the defaults of the base curve and the creation of curves through the
 * class registry. A handle forwards its calls to a record obtained from process-wide functions, so
 * the allocator, copier and deallocator must be installed before handles are made. Without a
 * record, reads fall back to fixed values and writes reach only the handle's own time. Curves are
 * made by class id through the manager, checked for their class, and connected to a scene when one
 * is given.
 */
#include "animation/kzelanimcurve.h"

#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

// A weight of 1/3 becomes 3333 and the largest weight, 0.99, becomes 9898 after truncation, both
// well within 16 bits.
const int KZelAnimCurveDef::sWEIGHT_DIVIDER = 9999;
const float KZelAnimCurveDef::sDEFAULT_WEIGHT = 1.0f / 3.0f;
const float KZelAnimCurveDef::sMIN_WEIGHT = 0.00010001f;
const float KZelAnimCurveDef::sMAX_WEIGHT = 0.99f;
const float KZelAnimCurveDef::sDEFAULT_VELOCITY = 0.0f;

// ---------------------------------------------------------------------------------------
// Key handles

KZelAnimCurveKey::AllocatorFct KZelAnimCurveKey::mAllocatorFct = nullptr;
// Until the functions are installed these are null, and handles are then made without a record.
KZelAnimCurveKey::CopyAllocatorFct KZelAnimCurveKey::mCopyAllocatorFct = nullptr;
KZelAnimCurveKey::DeallocatorFct KZelAnimCurveKey::mDeallocatorFct = nullptr;

void KZelAnimCurveKey::SetAllocatorFct(AllocatorFct function) { mAllocatorFct = function; }

void KZelAnimCurveKey::SetCopyAllocatorFct(CopyAllocatorFct function) { mCopyAllocatorFct = function; }

void KZelAnimCurveKey::SetDeallocatorFct(DeallocatorFct function) { mDeallocatorFct = function; }

// Null both when no allocator is installed and when the allocator itself returns null, so users of
// mImpl have to test it.
KZelAnimCurveKeyImpl* KZelAnimCurveKey::NewImpl() { return mAllocatorFct ? mAllocatorFct() : nullptr; }

KZelAnimCurveKey::KZelAnimCurveKey() : mImpl(NewImpl()) {}

KZelAnimCurveKey::KZelAnimCurveKey(KTime time) : mImpl(NewImpl()) { mTime = time; }

// Unlike the constructor with a time alone, this one also passes the time to the record, so both
// times start out equal.
KZelAnimCurveKey::KZelAnimCurveKey(KTime time, float value) : mImpl(NewImpl())
{
    mTime = time;
    if (mImpl)
        mImpl->Set(time, value);
}

// The record is duplicated, never shared, because each handle frees its own in the destructor.
// Without a copier the new handle has no record, even if the source has one.
KZelAnimCurveKey::KZelAnimCurveKey(const KZelAnimCurveKey& other)
    : KZelAnimCurveKeyBase(other),
      mImpl(other.mImpl && mCopyAllocatorFct ? mCopyAllocatorFct(other.mImpl) : nullptr)
{
}

KZelAnimCurveKey& KZelAnimCurveKey::operator=(const KZelAnimCurveKey& other)
{
    // Content is copied into the existing record and the pointer stays, so ownership does not
    // move. If either handle lacks a record only the time is taken over, and a handle without one
    // does not gain one here.
    if (mImpl && other.mImpl && mImpl != other.mImpl)
        *mImpl = *other.mImpl;
    SetTime(other.GetTime());
    return *this;
}

// The record goes back through the installed function rather than delete, since only that function
// matches the allocator that made it.
KZelAnimCurveKey::~KZelAnimCurveKey()
{
    if (mImpl && mDeallocatorFct)
        mDeallocatorFct(mImpl);
}

void KZelAnimCurveKey::Set(KTime time, float value)
{
    mTime = time;
    if (mImpl)
        mImpl->Set(time, value);
}

void KZelAnimCurveKey::SetTCB(KTime time, float value, float tension, float continuity, float bias)
{
    mTime = time;
    if (mImpl)
        mImpl->SetTCB(time, value, tension, continuity, bias);
}

float KZelAnimCurveKey::GetValue() const { return mImpl ? mImpl->GetValue() : 0.0f; }

void KZelAnimCurveKey::SetValue(float value)
{
    if (mImpl)
        mImpl->SetValue(value);
}

KZelAnimCurveDef::EInterpolationType KZelAnimCurveKey::GetInterpolation() const
{
    // Cubic is also what a record is given by Set, so a handle without one reads like a default
    // key.
    return mImpl ? mImpl->GetInterpolation() : KZelAnimCurveDef::eKeyCubic;
}

void KZelAnimCurveKey::SetInterpolation(KZelAnimCurveDef::EInterpolationType type)
{
    if (mImpl)
        mImpl->SetInterpolation(type);
}

KZelAnimCurveDef::ETangentMode KZelAnimCurveKey::GetTangentMode(bool includeOverrides) const
{
    return mImpl ? mImpl->GetTangentMode(includeOverrides) : KZelAnimCurveDef::eSlopeAuto;
}

void KZelAnimCurveKey::SetTangentMode(KZelAnimCurveDef::ETangentMode mode)
{
    if (mImpl)
        mImpl->SetTangentMode(mode);
}

KZelAnimCurveDef::EWeightedMode KZelAnimCurveKey::GetTangentWeightMode() const
{
    // Without a record neither side counts as weighted.
    return mImpl ? mImpl->GetTangentWeightMode() : KZelAnimCurveDef::eWeightOff;
}

void KZelAnimCurveKey::SetTangentWeightMode(KZelAnimCurveDef::EWeightedMode mode,
                                            KZelAnimCurveDef::EWeightedMode mask)
{
    if (mImpl)
        mImpl->SetTangentWeightMode(mode, mask);
}

KZelAnimCurveDef::EVelocityMode KZelAnimCurveKey::GetTangentVelocityMode() const
{
    return mImpl ? mImpl->GetTangentVelocityMode() : KZelAnimCurveDef::eVelocityOff;
}

void KZelAnimCurveKey::SetTangentVelocityMode(KZelAnimCurveDef::EVelocityMode mode,
                                              KZelAnimCurveDef::EVelocityMode mask)
{
    if (mImpl)
        mImpl->SetTangentVelocityMode(mode, mask);
}

KZelAnimCurveDef::EConstantMode KZelAnimCurveKey::GetConstantMode() const
{
    return mImpl ? mImpl->GetConstantMode() : KZelAnimCurveDef::eStepHold;
}

void KZelAnimCurveKey::SetConstantMode(KZelAnimCurveDef::EConstantMode mode)
{
    if (mImpl)
        mImpl->SetConstantMode(mode);
}

float KZelAnimCurveKey::GetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index) const
{
    // Without a record the answer is 0 for weights too, not sDEFAULT_WEIGHT.
    return mImpl ? mImpl->GetDataFloat(index) : 0.0f;
}

// The index names overlap: eDataTension and eDataSlopeRight are both 0, so the record receives the
// same index for either and must tell them apart by its tangent mode.
void KZelAnimCurveKey::SetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index, float value)
{
    if (mImpl)
        mImpl->SetDataFloat(index, value);
}

KZelAnimCurveDef::ETangentVisibility KZelAnimCurveKey::GetTangentVisibility() const
{
    return mImpl ? mImpl->GetTangentVisibility() : KZelAnimCurveDef::eSlopeShowNone;
}

void KZelAnimCurveKey::SetTangentVisibility(KZelAnimCurveDef::ETangentVisibility visibility)
{
    if (mImpl)
        mImpl->SetTangentVisibility(visibility);
}

// False without a record.
bool KZelAnimCurveKey::GetBreak() const { return mImpl && mImpl->GetBreak(); }

void KZelAnimCurveKey::SetBreak(bool value)
{
    if (mImpl)
        mImpl->SetBreak(value);
}

// ---------------------------------------------------------------------------------------
// Curves

kZelClassId KZelAnimCurveBase::ClassId;
// Stays null unless a program sets it, as the class is abstract and has nothing of its own to
// construct.
kZelPlugConstructor KZelAnimCurveBase::SdkManagerCreate = nullptr;
kZelClassId KZelAnimCurve::ClassId;
kZelPlugConstructor KZelAnimCurve::SdkManagerCreate = nullptr;

namespace {

/// The object the class id makes, when it is of class T; anything else goes back at once.
template <typename T>
T* CreateChecked(KZelSdkManager* manager, const char* name)
{
    if (!manager)
        return nullptr;
    KZelObject* object = manager->CreateNewObjectFromClassId(T::ClassId, name);
    // A null object passes through as null. The class test has to come before the cast, because
    // static_cast checks nothing at run time and the creator behind the id can be replaced.
    if (!object || object->Is(T::ClassId))
        return static_cast<T*>(object);
    object->Destroy();
    return nullptr;
}

} // namespace

KZelAnimCurveBase* KZelAnimCurveBase::Create(KZelSdkManager* manager, const char* name)
{
    return CreateChecked<KZelAnimCurveBase>(manager, name);
}

// The index is ignored, since this class holds no keys. KZelAnimCurve declares the method pure
// again, so its implementations must supply their own.
KTime KZelAnimCurveBase::KeyGetTime(int) const { return kTimeInfinite; }

bool KZelAnimCurveBase::GetTimeInterval(KTimeSpan& span)
{
    // The span is overwritten even though the result is false, so a caller loses what it held
    // before.
    span.Set(0, 0);
    return false;
}

bool KZelAnimCurveBase::GetTimeInterval(KTime& start, KTime& stop)
{
    start = 0;
    stop = 0;
    return false;
}

KZelAnimCurve* KZelAnimCurve::Create(KZelSdkManager* manager, const char* name)
{
    // The check is made against this class's own id, not that of KZelAnimCurveBase, so a curve
    // that is merely a base curve is refused.
    return CreateChecked<KZelAnimCurve>(manager, name);
}

KZelAnimCurve* KZelAnimCurve::Create(KZelScene* scene, const char* name)
{
    if (!scene)
        return nullptr;
    KZelAnimCurve* curve = Create(scene->GetZelSdkManager(), name);
    // Only a curve that was really made is connected; a failed creation leaves the scene unchanged
    // and returns null.
    if (curve)
        scene->ConnectSrcObject(curve);
    return curve;
}

} // namespace zelsdk_2012_0
