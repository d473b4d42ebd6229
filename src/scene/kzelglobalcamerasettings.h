#ifndef ZEL_SCENE_KZELGLOBALCAMERASETTINGS_H
#define ZEL_SCENE_KZELGLOBALCAMERASETTINGS_H

#include "core/kerror.h"
#include "core/kstring.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelobjectwatch.h"

#include <cstdint>
#include <vector>

namespace zelsdk_2012_0 {

class KZelPropertyPage;
class KZelScene;
class KZelSdkManager;

/// A scene's seven producer cameras (the fixed viewpoints every scene offers, each on a node
/// of its own outside the scene's tree), its camera switcher, the name of the default camera
/// and the default viewing mode. Only the scene makes and deletes one; the cameras and their
/// nodes go with it.
class KZelGlobalCameraSettings
{
public:
    enum EViewingMode
    {
        eSTANDARD = 0,
        eXRAY = 1,
        eMODELS_ONLY = 2
    };
    enum EError : int
    {
        eNULL_PARAMETER = 0,
        eUNKNOWN_CAMERA_NAME = 1,
        eERROR_COUNT
    };

    static int GetProducerCamerasCount() { return 7; }

    /// Makes the producer cameras that are missing, then restores the defaults.
    bool CreateProducerCameras();
    /// Destroys the node (and with it the camera) of each producer camera and of the switcher;
    /// one without a node stays.
    void DestroyProducerCameras();
    /// The default camera and viewing mode, and each producer camera's lens, planes,
    /// projection and place; the switcher is left alone.
    void RestoreDefaultSettings();

    /// A producer camera's name, "Camera Switcher" or the name of a node of the scene; false,
    /// with the error set, for null or an unknown name.
    bool SetDefaultCamera(const char* name);
    const char* GetDefaultCamera() const { return mDefaultCamera.Buffer(); }
    void SetDefaultViewingMode(EViewingMode mode) { mDefaultViewingMode = mode; }
    EViewingMode GetDefaultViewingMode() const { return mDefaultViewingMode; }

    /// Destroys the node of the switcher held before; the same switcher again changes nothing.
    void SetCameraSwitcher(KZelCameraSwitcher* switcher);
    /// Null once it is destroyed.
    KZelCameraSwitcher* GetCameraSwitcher() const { return mCameraSwitcher.Get(); }

    // Null before creation, after destruction, or once destroyed by other means.
    KZelCamera* GetCameraProducerPerspective() const { return mCameras[ePerspective].Get(); }
    KZelCamera* GetCameraProducerTop() const { return mCameras[eTop].Get(); }
    KZelCamera* GetCameraProducerBottom() const { return mCameras[eBottom].Get(); }
    KZelCamera* GetCameraProducerFront() const { return mCameras[eFront].Get(); }
    KZelCamera* GetCameraProducerBack() const { return mCameras[eBack].Get(); }
    KZelCamera* GetCameraProducerRight() const { return mCameras[eRight].Get(); }
    KZelCamera* GetCameraProducerLeft() const { return mCameras[eLeft].Get(); }
    bool IsProducerCamera(KZelCamera* camera) const;
    /// The producer camera of that name copies camera; false for an empty name, null, another
    /// name or a missing producer camera.
    bool CopyProducerCamera(const KString& name, const KZelCamera* camera);

    /// The default camera name, the viewing mode and each producer camera's values; the
    /// switcher stays.
    KZelGlobalCameraSettings& operator=(const KZelGlobalCameraSettings& other);

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    friend class KZelScene;
    KZelGlobalCameraSettings(KZelSdkManager& manager, KZelScene& scene);
    ~KZelGlobalCameraSettings();
    KZelGlobalCameraSettings(const KZelGlobalCameraSettings&) = delete;

    enum EProducer
    {
        ePerspective,
        eTop,
        eBottom,
        eFront,
        eBack,
        eRight,
        eLeft,
        eProducerCount
    };

    /// What a producer camera's last restore left: while the camera, its pages and what it
    /// reads through them are as they were then, restoring it again writes what it holds.
    struct Restored
    {
        static constexpr int kPages = 3;
        uint64_t mCamera = ~uint64_t(0); // its unique id; none recorded
        const KZelPropertyPage* mPages[kPages] = {};
        unsigned int mChanges[kPages] = {};
        int mUpdateId = 0;
        int mWrites = 0; // the update-id steps of its restore
    };

    /// The reset a camera restored in this pass already got from another: its update-id steps,
    /// -1 for none.
    struct SharedResets
    {
        int mWrites[eProducerCount] = {-1, -1, -1, -1, -1, -1, -1};
    };

    void RestoreProducer(int index, KZelCamera& camera, SharedResets& shared);
    /// Gives the producers after index that are as the camera was before its reset what the
    /// reset left on it, as their own resets would.
    void ShareReset(int index, const KZelCamera& camera, const std::vector<int>& ownBefore, int writes,
                    SharedResets& shared);
    bool IsAsRestored(const KZelCamera& camera, const Restored& restored) const;
    static void Record(const KZelCamera& camera, Restored& restored);

    KZelSdkManager& mManager;
    KZelScene& mScene;
    KString mDefaultCamera;
    EViewingMode mDefaultViewingMode = eSTANDARD;
    KZelObjectWatchOf<KZelCamera> mCameras[eProducerCount];
    KZelObjectWatchOf<KZelCameraSwitcher> mCameraSwitcher;
    Restored mRestored[eProducerCount];
    KError mError;
};

} // namespace zelsdk_2012_0

#endif
