#include "scene/kzelglobalcamerasettings.h"

#include "object/kzeltypedproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

const char* kCameraSettingsErrors[] = {"Null parameter.", "Unknown camera name."};

const char* kCameraSwitcherName = "Camera Switcher";

/// Per producer camera, in the settings' order: node name, whether the node is hidden from
/// view ("Show" false), and its place and up vector.
struct ProducerSpec
{
    const char* mName;
    bool mHidden;
    double mPosition[3];
    double mUp[3];
};

const ProducerSpec kProducers[] = {
    {KZelGlobalSettings::ePRODUCER_PERSPECTIVE, true, {0.0, 71.3, 287.5}, {0.0, 1.0, 0.0}},
    {KZelGlobalSettings::ePRODUCER_TOP, true, {0.0, 4000.0, 0.0}, {0.0, 0.0, -1.0}},
    {KZelGlobalSettings::ePRODUCER_BOTTOM, true, {0.0, -4000.0, 0.0}, {0.0, 0.0, -1.0}},
    {KZelGlobalSettings::ePRODUCER_FRONT, true, {0.0, 0.0, 4000.0}, {0.0, 1.0, 0.0}},
    {KZelGlobalSettings::ePRODUCER_BACK, false, {0.0, 0.0, -4000.0}, {0.0, 1.0, 0.0}},
    {KZelGlobalSettings::ePRODUCER_RIGHT, false, {4000.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
    {KZelGlobalSettings::ePRODUCER_LEFT, false, {-4000.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
};

/// CopyProducerCamera looks the names up in this order.
const int kCopyOrder[] = {0, 1, 3, 4, 5, 6, 2};

zelVectorTemplate3<double> Vector(const double (&v)[3]) { return zelVectorTemplate3<double>(v[0], v[1], v[2]); }

/// Destroys the node that holds the attribute, and the attribute when it outlives its node.
void DestroyWithNode(KZelObjectWatch& watch)
{
    KZelNodeAttribute* attribute = static_cast<KZelNodeAttribute*>(watch.Get());
    KZelNode* node = attribute ? attribute->GetNode() : nullptr;
    if (!node)
        return;
    node->Destroy(false, false);
    if (KZelObject* left = watch.Get())
        left->Destroy(false, false);
    watch.Set(nullptr);
}

} // namespace

KZelGlobalCameraSettings::KZelGlobalCameraSettings(KZelSdkManager& manager, KZelScene& scene)
    : mManager(manager), mScene(scene), mError(kCameraSettingsErrors, eERROR_COUNT)
{
    CreateProducerCameras();
}

KZelGlobalCameraSettings::~KZelGlobalCameraSettings() { DestroyProducerCameras(); }

bool KZelGlobalCameraSettings::CreateProducerCameras()
{
    bool complete = true;
    for (int i = 0; i < eProducerCount; ++i) {
        // A second call makes only what is missing: cameras made before stay the settings'.
        if (mCameras[i].Get())
            continue;
        KZelCamera* camera = KZelCamera::Create(&mManager, "");
        KZelNode* node = camera ? KZelNode::Create(&mManager, kProducers[i].mName) : nullptr;
        if (!node) {
            if (camera)
                camera->Destroy();
            complete = false;
            continue;
        }
        node->SetNodeAttribute(camera);
        node->SetVisibility(false);
        if (kProducers[i].mHidden)
            node->Show.Set(false);
        mCameras[i].Set(camera);
    }
    RestoreDefaultSettings();
    return complete;
}

void KZelGlobalCameraSettings::DestroyProducerCameras()
{
    for (KZelObjectWatchOf<KZelCamera>& camera : mCameras)
        DestroyWithNode(camera);
    DestroyWithNode(mCameraSwitcher);
}

void KZelGlobalCameraSettings::RestoreDefaultSettings()
{
    mDefaultCamera = KZelGlobalSettings::ePRODUCER_PERSPECTIVE;
    mDefaultViewingMode = eSTANDARD;
    for (int i = 0; i < eProducerCount; ++i) {
        KZelCamera* camera = mCameras[i].Get();
        if (!camera)
            continue;
        const bool perspective = i == ePerspective;
        camera->Reset();
        camera->FieldOfView.Set(40.0);
        camera->FocalLength.Set(camera->ComputeFocalLength(40.0));
        camera->ProjectionType.Set(perspective ? KZelCamera::ePERSPECTIVE : KZelCamera::eORTHOGONAL);
        camera->SetNearPlane(perspective ? 10.0 : 1.0);
        camera->SetFarPlane(perspective ? 4000.0 : 30000.0);
        camera->Position.Set(Vector(kProducers[i].mPosition));
        camera->UpVector.Set(Vector(kProducers[i].mUp));
        if (perspective)
            continue;
        if (KZelNode* node = camera->GetNode())
            node->LclTranslation.Set(Vector(kProducers[i].mPosition));
    }
}

bool KZelGlobalCameraSettings::SetDefaultCamera(const char* name)
{
    if (!name) {
        mError.SetLastErrorID(eNULL_PARAMETER);
        return false;
    }
    bool known = std::strcmp(name, kCameraSwitcherName) == 0;
    for (const ProducerSpec& producer : kProducers)
        known = known || std::strcmp(name, producer.mName) == 0;
    if (!known && !mScene.GetRootProperty().FindSrcObject(KZelNode::ClassId, name, 0)) {
        mError.SetLastErrorID(eUNKNOWN_CAMERA_NAME);
        return false;
    }
    mDefaultCamera = name;
    return true;
}

void KZelGlobalCameraSettings::SetCameraSwitcher(KZelCameraSwitcher* switcher)
{
    // Holding the same switcher again must not destroy its node from under it.
    if (switcher == mCameraSwitcher.Get())
        return;
    if (KZelCameraSwitcher* previous = mCameraSwitcher.Get()) {
        if (KZelNode* node = previous->GetNode())
            node->Destroy(false, false);
    }
    mCameraSwitcher.Set(switcher);
}

bool KZelGlobalCameraSettings::IsProducerCamera(KZelCamera* camera) const
{
    if (!camera)
        return false;
    for (const KZelObjectWatchOf<KZelCamera>& producer : mCameras) {
        if (producer.Get() == camera)
            return true;
    }
    return false;
}

bool KZelGlobalCameraSettings::CopyProducerCamera(const KString& name, const KZelCamera* camera)
{
    if (name.IsEmpty() || !camera)
        return false;
    for (int i : kCopyOrder) {
        if (name != kProducers[i].mName)
            continue;
        KZelCamera* producer = mCameras[i].Get();
        if (!producer)
            return false;
        producer->Copy(*camera);
        return true;
    }
    return false;
}

KZelGlobalCameraSettings& KZelGlobalCameraSettings::operator=(const KZelGlobalCameraSettings& other)
{
    if (this == &other)
        return *this;
    mDefaultCamera = other.mDefaultCamera;
    mDefaultViewingMode = other.mDefaultViewingMode;
    for (int i = 0; i < eProducerCount; ++i) {
        KZelCamera* camera = mCameras[i].Get();
        const KZelCamera* source = other.mCameras[i].Get();
        if (camera && source)
            camera->Copy(*source);
    }
    return *this;
}

} // namespace zelsdk_2012_0
