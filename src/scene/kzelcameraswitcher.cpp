#include "scene/kzelcameraswitcher.h"

#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

KZelCameraSwitcher::~KZelCameraSwitcher() { ClearCameraNames(); }

bool KZelCameraSwitcher::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelCameraSwitcher, KZelNodeAttribute>::ConstructProperties(forceSet);
    CameraIndex.InitWithDefault(this, "Camera Index", DTInteger, 1, forceSet, ZelPropertyFlags::eZelAnimatable);
    return true;
}

void KZelCameraSwitcher::Destruct(bool recursive, bool dependents)
{
    ClearCameraNames();
    KZelObjectClass<KZelCameraSwitcher, KZelNodeAttribute>::Destruct(recursive, dependents);
}

unsigned int KZelCameraSwitcher::GetCameraNameCount() const
{
    return static_cast<unsigned int>(mCameraNames.GetCount());
}

char* KZelCameraSwitcher::GetCameraName(unsigned int index) const
{
    if (index >= GetCameraNameCount())
        return nullptr;
    return mCameraNames[static_cast<int>(index)]->Buffer();
}

void KZelCameraSwitcher::AddCameraName(char* name)
{
    KString* copy = ZelSdkAllocObject<KString>(name);
    if (copy && mCameraNames.Add(copy) < 0)
        ZelSdkFreeObject(copy);
}

void KZelCameraSwitcher::ClearCameraNames()
{
    for (int i = 0; i < mCameraNames.GetCount(); ++i)
        ZelSdkFreeObject(mCameraNames[i]);
    mCameraNames.Clear();
}

KZelObject& KZelCameraSwitcher::Copy(const KZelObject& source)
{
    const auto* switcher = dynamic_cast<const KZelCameraSwitcher*>(&source);
    if (!switcher || !Copyable(source))
        return *this;
    ClearCameraNames();
    KZelObjectClass<KZelCameraSwitcher, KZelNodeAttribute>::Copy(source);
    for (unsigned int i = 0; i < switcher->GetCameraNameCount(); ++i)
        AddCameraName(switcher->GetCameraName(i));
    return *this;
}

} // namespace zelsdk_2012_0
