#include "animation/kzelanimstack.h"

#include "scene/kzeltakeinfo.h"

namespace zelsdk_2012_0 {

bool KZelAnimStack::ConstructProperties(bool forceSet)
{
    mDescription.InitWithDefault(this, "Description", DTString, KString(), forceSet);
    mLocalStart.InitWithDefault(this, "LocalStart", DTTime, KTime(0), forceSet);
    mLocalStop.InitWithDefault(this, "LocalStop", DTTime, KTime(0), forceSet);
    mReferenceStart.InitWithDefault(this, "ReferenceStart", DTTime, KTime(0), forceSet);
    mReferenceStop.InitWithDefault(this, "ReferenceStop", DTTime, KTime(0), forceSet);
    return true;
}

KZelObject& KZelAnimStack::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    KZelCollection::Copy(other);
    mTakeThumbnail = static_cast<const KZelAnimStack&>(other).mTakeThumbnail;
    return *this;
}

void KZelAnimStack::SetLocalTimeSpan(const KTimeSpan& span)
{
    mLocalStart.Set(span.GetStart());
    mLocalStop.Set(span.GetStop());
}

KTimeSpan KZelAnimStack::GetLocalTimeSpan() const { return KTimeSpan(mLocalStart.Get(), mLocalStop.Get()); }

void KZelAnimStack::SetReferenceTimeSpan(const KTimeSpan& span)
{
    mReferenceStart.Set(span.GetStart());
    mReferenceStop.Set(span.GetStop());
}

void KZelAnimStack::Reset(const KZelTakeInfo* info)
{
    mDescription.Set(info ? info->mDescription : KString());
    SetLocalTimeSpan(KTimeSpan());
    SetReferenceTimeSpan(KTimeSpan());
    if (!info)
        return;
    SetLocalTimeSpan(info->mLocalTimeSpan);
    SetReferenceTimeSpan(info->mReferenceTimeSpan);
    mTakeThumbnail = info->GetTakeThumbnail();
}

KTimeSpan KZelAnimStack::GetReferenceTimeSpan() const
{
    return KTimeSpan(mReferenceStart.Get(), mReferenceStop.Get());
}

} // namespace zelsdk_2012_0
