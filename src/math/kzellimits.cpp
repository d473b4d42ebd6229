/*
 * Puts a KAMLimit block behind an owning handle and groups three handles for one node. Handle
 * calls forward to the block, converting between KZelVector4 and its three-component vectors.
 * Copying a handle allocates a second block, while assignment writes into the existing one, so a
 * block stays at one address for its handle's whole life.
 */
#include "math/kzellimits.h"

#include "core/kzelmemoryallocator.h"

#include <initializer_list>
#include <new>

namespace zelsdk_2012_0 {

namespace {

KAMLimit* NewLimit(const KAMLimit& value)
{
    void* block = ZelSdkMalloc(sizeof(KAMLimit));
    if (!block)
        throw std::bad_alloc();
    return new (block) KAMLimit(value);
}

} // namespace

KZelLimits::KZelLimits() : mLimit(NewLimit(KAMLimit())) {}

KZelLimits::KZelLimits(const KZelLimits& other) : mLimit(NewLimit(*other.mLimit)) {}

KZelLimits::~KZelLimits()
{
    // The block was built by placement new in hook memory, so its destructor is called by hand
    // before the memory goes back through the matching hook.
    mLimit->~KAMLimit();
    ZelSdkFree(mLimit);
    mLimit = nullptr;
}

KZelLimits& KZelLimits::operator=(const KZelLimits& other)
{
    if (this != &other)
        *mLimit = *other.mLimit;
    return *this;
}

void KZelLimits::SetLimitMinActive(bool x, bool y, bool z)
{
    mLimit->SetXMinEnable(x);
    mLimit->SetYMinEnable(y);
    mLimit->SetZMinEnable(z);
}

void KZelLimits::GetLimitMinActive(bool& x, bool& y, bool& z) const
{
    x = mLimit->GetXMinEnable();
    y = mLimit->GetYMinEnable();
    z = mLimit->GetZMinEnable();
}

void KZelLimits::SetLimitMaxActive(bool x, bool y, bool z)
{
    mLimit->SetXMaxEnable(x);
    mLimit->SetYMaxEnable(y);
    mLimit->SetZMaxEnable(z);
}

void KZelLimits::GetLimitMaxActive(bool& x, bool& y, bool& z) const
{
    x = mLimit->GetXMaxEnable();
    y = mLimit->GetYMaxEnable();
    z = mLimit->GetZMaxEnable();
}

bool KZelLimits::GetLimitSomethingActive() const { return mLimit->GetSomethingEnable(); }

void KZelLimits::SetLimitMin(const KZelVector4& v) { mLimit->SetMin(v[0], v[1], v[2]); }

void KZelLimits::SetLimitMax(const KZelVector4& v) { mLimit->SetMax(v[0], v[1], v[2]); }

KZelVector4 KZelLimits::GetLimitMin() const
{
    KgeTVector v;
    mLimit->GetMin(v);
    return KZelVector4(v[0], v[1], v[2], 0.0);
}

KZelVector4 KZelLimits::GetLimitMax() const
{
    KgeTVector v;
    mLimit->GetMax(v);
    return KZelVector4(v[0], v[1], v[2], 0.0);
}

void KZelLimits::Apply(KZelVector4& out, const KZelVector4& in) const
{
    KgeTVector clamped;
    mLimit->Apply(clamped, KgeTVector(in));
    // out is written only after the clamped result is complete, so out and in may be the same
    // vector.
    out.Set(clamped[0], clamped[1], clamped[2], out[3]);
}

KZelNodeLimits::KZelNodeLimits(KZelNode* node) : mLimitedNode(node)
{
    // The active bit and the six enables are separate switches, so each is cleared; the minimum
    // and maximum values stay as KAMLimit() set them.
    for (KZelLimits* limits : {&mTranslationLimits, &mRotationLimits, &mScalingLimits}) {
        limits->mLimit->SetActive(false);
        limits->SetLimitMinActive(false, false, false);
        limits->SetLimitMaxActive(false, false, false);
    }
}

KZelNodeLimits::KZelNodeLimits(const KZelNodeLimits& other)
    : mTranslationLimits(other.mTranslationLimits), mRotationLimits(other.mRotationLimits),
      mScalingLimits(other.mScalingLimits), mLimitedNode(other.mLimitedNode)
{
}

KZelNodeLimits& KZelNodeLimits::operator=(const KZelNodeLimits& other)
{
    // The blocks are overwritten in place, so a pointer obtained earlier from GetRLimit stays
    // valid and sees the new values.
    if (this != &other) {
        mTranslationLimits = other.mTranslationLimits;
        mRotationLimits = other.mRotationLimits;
        mScalingLimits = other.mScalingLimits;
    }
    return *this;
}

} // namespace zelsdk_2012_0
