#include "scene/kzelglobalcamerasettings.h"

#include "object/kzeltypedproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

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

/// The ids whose entries the page holds itself, in order.
std::vector<int> OwnIds(const KZelPropertyPage& page)
{
    std::vector<int> ids;
    KZelPropertyPage* holder = nullptr;
    if (page.GetPropertyEntry(0, &holder) && holder == &page)
        ids.push_back(0);
    for (int id = page.GetMinimumPropertyIdAndEntry(0); id != -1; id = page.GetMinimumPropertyIdAndEntry(id)) {
        if (page.GetPropertyEntry(id, &holder) && holder == &page)
            ids.push_back(id);
    }
    return ids;
}

KZelPropertyPage* PageOf(const KZelCamera& camera) { return camera.GetPropertyHandle().GetPage(); }

/// A camera of the class itself that nobody hears, whose page, a direct instance of another
/// that has no chain and that nothing else instances, holds connections at most: a reset
/// writes the same on every such camera of the same chain.
bool IsPlain(const KZelCamera& camera)
{
    if (typeid(camera) != typeid(KZelCamera) || camera.MayDeliver<KZelObjectPropertyChanged>())
        return false;
    const KZelPropertyPage* page = PageOf(camera);
    if (!page || page->GetInstances().GetCount() != 0 || !page->GetInstanceOf() ||
        page->GetInstanceOf()->GetInstanceOf())
        return false;
    return true;
}

bool HoldsConnectionsAtMost(const KZelPropertyPage& page, const std::vector<int>& ids)
{
    for (const int id : ids) {
        KZelPropertyEntry* entry = page.GetPropertyEntry(id);
        const KZelPropertyFlags& word = *entry->Get(static_cast<const KZelPropertyFlags*>(nullptr));
        if (entry->Get(static_cast<const KZelPropertyInfo*>(nullptr)) ||
            entry->Get(static_cast<const KZelPropertyValue*>(nullptr)) || word.GetMask() != 0 ||
            word.GetFlags() != 0)
            return false;
    }
    return true;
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
    SharedResets shared;
    for (int i = 0; i < eProducerCount; ++i) {
        if (KZelCamera* camera = mCameras[i].Get())
            RestoreProducer(i, *camera, shared);
    }
}

void KZelGlobalCameraSettings::RestoreProducer(int index, KZelCamera& camera, SharedResets& shared)
{
    Restored& restored = mRestored[index];
    const bool perspective = index == ePerspective;
    if (IsAsRestored(camera, restored)) {
        // Every write would find what it writes: only what the writes tell is left to do.
        camera.AdvanceUpdateId(restored.mWrites);
    } else {
        int writes = shared.mWrites[index];
        if (writes < 0) {
            bool plain = IsPlain(camera);
            const std::vector<int> ownBefore = plain ? OwnIds(*PageOf(camera)) : std::vector<int>();
            plain = plain && HoldsConnectionsAtMost(*PageOf(camera), ownBefore);
            const int beforeReset = camera.GetUpdateId();
            camera.Reset();
            writes = camera.GetUpdateId() - beforeReset;
            if (plain)
                ShareReset(index, camera, ownBefore, writes, shared);
        }
        const int before = camera.GetUpdateId() - writes;
        camera.FieldOfView.Set(40.0);
        camera.FocalLength.Set(camera.ComputeFocalLength(40.0));
        camera.ProjectionType.Set(perspective ? KZelCamera::ePERSPECTIVE : KZelCamera::eORTHOGONAL);
        camera.SetNearPlane(perspective ? 10.0 : 1.0);
        camera.SetFarPlane(perspective ? 4000.0 : 30000.0);
        camera.Position.Set(Vector(kProducers[index].mPosition));
        camera.UpVector.Set(Vector(kProducers[index].mUp));
        restored.mWrites = camera.GetUpdateId() - before;
    }
    // The node is not the camera's to keep track of: its one write is made every time.
    if (!perspective) {
        if (KZelNode* node = camera.GetNode())
            node->LclTranslation.Set(Vector(kProducers[index].mPosition));
    }
    Record(camera, restored);
}

void KZelGlobalCameraSettings::ShareReset(int index, const KZelCamera& camera, const std::vector<int>& ownBefore,
                                          int writes, SharedResets& shared)
{
    KZelPropertyPage* page = PageOf(camera);
    if (!IsPlain(camera))
        return;
    // What the reset left: values and flags; a connection or an info of its own it could not
    // have made alike on another camera.
    const std::vector<int> ownAfter = OwnIds(*page);
    size_t kept = 0;
    for (const int id : ownAfter) {
        KZelPropertyEntry* entry = page->GetPropertyEntry(id);
        const bool before = kept < ownBefore.size() && ownBefore[kept] == id;
        kept += before ? 1 : 0;
        if (entry->Get(static_cast<const KZelPropertyInfo*>(nullptr)) ||
            (!before && entry->Get(static_cast<const KZelPropertyConnect*>(nullptr))))
            return;
    }
    if (kept != ownBefore.size())
        return;
    for (int i = index + 1; i < eProducerCount; ++i) {
        KZelCamera* other = mCameras[i].Get();
        if (!other || !IsPlain(*other) || IsAsRestored(*other, mRestored[i]))
            continue;
        KZelPropertyPage* to = PageOf(*other);
        if (to->GetInstanceOf() != page->GetInstanceOf() || OwnIds(*to) != ownBefore ||
            !HoldsConnectionsAtMost(*to, ownBefore))
            continue;
        bool copied = true;
        for (const int id : ownAfter) {
            KZelPropertyEntry* from = page->GetPropertyEntry(id);
            KZelPropertyEntry* entry = to->ChangePropertyEntryState(id, eZelLocal);
            const KZelPropertyValue* value = from->Get(static_cast<const KZelPropertyValue*>(nullptr));
            KZelPropertyValue* copy = entry && value ? value->Clone(to) : nullptr;
            if (!entry || (value && !copy)) {
                copied = false;
                break;
            }
            entry->Set(copy);
            entry->Set(*from->Get(static_cast<const KZelPropertyFlags*>(nullptr)));
        }
        to->NoteChange();
        if (copied) {
            other->AdvanceUpdateId(writes);
            shared.mWrites[i] = writes;
            continue;
        }
        // Out of memory: the camera goes back to what it held, and gets a reset of its own.
        for (const int id : ownAfter) {
            if (std::binary_search(ownBefore.begin(), ownBefore.end(), id)) {
                KZelPropertyEntry* entry = to->GetPropertyEntry(id);
                entry->Set(static_cast<KZelPropertyValue*>(nullptr));
                entry->Set(KZelPropertyFlags());
            } else {
                to->ChangePropertyEntryState(id, eZelInherited);
            }
        }
    }
}

bool KZelGlobalCameraSettings::IsAsRestored(const KZelCamera& camera, const Restored& restored) const
{
    // A class of the user's may do more with a write; a listener hears each one.
    if (restored.mCamera != camera.GetUniqueID() || typeid(camera) != typeid(KZelCamera) ||
        camera.GetUpdateId() != restored.mUpdateId || camera.MayDeliver<KZelObjectPropertyChanged>())
        return false;
    const KZelPropertyPage* page = camera.GetPropertyHandle().GetPage();
    // An instance of the camera's page may change the infos they share.
    if (!page || page->GetInstances().GetCount() != 0)
        return false;
    for (int i = 0; i < Restored::kPages; ++i, page = page ? page->GetInstanceOf() : nullptr) {
        if (page != restored.mPages[i] || (page && page->GetChangeCount() != restored.mChanges[i]))
            return false;
    }
    return !page;
}

void KZelGlobalCameraSettings::Record(const KZelCamera& camera, Restored& restored)
{
    const KZelPropertyPage* page = camera.GetPropertyHandle().GetPage();
    for (int i = 0; i < Restored::kPages; ++i, page = page ? page->GetInstanceOf() : nullptr) {
        restored.mPages[i] = page;
        restored.mChanges[i] = page ? page->GetChangeCount() : 0;
    }
    // A chain longer than the record is never taken as unchanged.
    restored.mCamera = page ? ~uint64_t(0) : camera.GetUniqueID();
    restored.mUpdateId = camera.GetUpdateId();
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
