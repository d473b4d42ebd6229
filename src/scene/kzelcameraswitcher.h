#ifndef ZEL_SCENE_KZELCAMERASWITCHER_H
#define ZEL_SCENE_KZELCAMERASWITCHER_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnodeattribute.h"

#include <cstdint>

namespace zelsdk_2012_0 {

/// Switches between a scene's cameras over time: "Camera Index" k (from 1) designates the
/// k-th of the camera names. The two are kept side by side, never checked against each other.
class KZelCameraSwitcher : public KZelObjectClass<KZelCameraSwitcher, KZelNodeAttribute>
{
public:
    EAttributeType GetAttributeType() const override { return eAttributeCameraSwitcher; }

    int GetDefaultCameraIndex() const { return CameraIndex.Get(); }
    /// Any value is accepted.
    void SetDefaultCameraIndex(int index) { CameraIndex.Set(index); }

    unsigned int GetCameraNameCount() const;
    /// Owned by the switcher until the names are cleared; null past the count.
    char* GetCameraName(unsigned int index) const;
    /// Appends a copy of the text (a null name as "").
    void AddCameraName(char* name);
    void ClearCameraNames();

    /// The properties, then a copy of each of the source's names in place of this one's.
    KZelObject& Copy(const KZelObject& source) override;

    /// Animatable; 1.
    KZelTypedProperty<int32_t> CameraIndex;

protected:
    friend class KZelObjectClass<KZelCameraSwitcher, KZelNodeAttribute>;
    KZelCameraSwitcher(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCameraSwitcher, KZelNodeAttribute>(manager, name)
    {
    }
    ~KZelCameraSwitcher() override;

    void Destruct(bool recursive, bool dependents) override;
    bool ConstructProperties(bool forceSet) override;

private:
    KArrayTemplate<KString*> mCameraNames;
};

} // namespace zelsdk_2012_0

#endif
