#include "animation/kzelanimlayer.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimpropertytable.h"
#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelscene.h"

#include <cstdint>
#include <new>

namespace zelsdk_2012_0 {

kZelClassId KZelAnimLayer::ClassId;

namespace {

const double kDefaultWeight = 100.0;
const bool kOff = false;
const zelVectorTemplate3<double> kDefaultColor(0.8, 0.8, 0.8);
const int kFirstMode = 0;
const uint64_t kNoBypass = 0;

// In the order of the layer's property members.
const KZelAnimPropertyRow kLayerProperties[] = {
    {"Weight", &DTDouble, eZelTypeDouble, &kDefaultWeight, ZelPropertyFlags::eZelAnimatable},
    {"Mute", &DTBool, eZelTypeBool, &kOff, ZelPropertyFlags::eZelNoFlag},
    {"Solo", &DTBool, eZelTypeBool, &kOff, ZelPropertyFlags::eZelNoFlag},
    {"Lock", &DTBool, eZelTypeBool, &kOff, ZelPropertyFlags::eZelNoFlag},
    {"Color", &DTColor3, eZelTypeDouble3, &kDefaultColor, ZelPropertyFlags::eZelNoFlag},
    {"BlendMode", &DTEnum, eZelTypeEnum, &kFirstMode, ZelPropertyFlags::eZelNoFlag},
    {"RotationAccumulationMode", &DTEnum, eZelTypeEnum, &kFirstMode, ZelPropertyFlags::eZelNoFlag},
    {"ScaleAccumulationMode", &DTEnum, eZelTypeEnum, &kFirstMode, ZelPropertyFlags::eZelNoFlag},
    {"BlendModeBypass", &DTULongLong, eZelTypeUInt64, &kNoBypass, ZelPropertyFlags::eZelNoFlag},
};

/// One past the last value type: all of them at once.
const int kAllValueTypes = kZelTypeCount;

} // namespace

KZelPlug* KZelAnimLayer::SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from,
                                          const char*, const char*)
{
    void* memory = ZelSdkMalloc(sizeof(KZelAnimLayer));
    return FinishCreate(memory ? new (memory) KZelAnimLayer(manager, name, nullptr) : nullptr, from);
}

KZelAnimLayer* KZelAnimLayer::Create(KZelSdkManager* manager, const char* name)
{
    if (!manager)
        return nullptr;
    return static_cast<KZelAnimLayer*>(manager->CreateNewObjectFromClassId(ClassId, name));
}

KZelAnimLayer* KZelAnimLayer::Create(KZelObject* container, const char* name)
{
    if (!container)
        return nullptr;
    KZelAnimLayer* layer = Create(container->GetZelSdkManager(), name);
    if (layer)
        container->ConnectSrcObject(layer);
    return layer;
}

bool KZelAnimLayer::ConstructProperties(bool forceSet)
{
    static_assert(sizeof(kLayerProperties) / sizeof(kLayerProperties[0]) == ePropertyCount, "one row a member");
    KZelCollection::ConstructProperties(forceSet);
    KZelAnimConstructProperties(this, kLayerProperties, ePropertyCount, mProperties, forceSet);
    return true;
}

void KZelAnimLayer::Reset() { KZelAnimResetProperties(kLayerProperties, ePropertyCount, mProperties); }

KZelAnimCurveNode* KZelAnimLayer::CreateCurveNode(KZelProperty& property)
{
    if (!property.IsValid() || !property.GetFlag(ZelPropertyFlags::eZelAnimatable))
        return nullptr;
    KZelScene* scene = GetScene();
    if (!scene)
        return nullptr;
    KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(property, scene);
    if (!node)
        return nullptr;
    ConnectSrcObject(node);
    property.ModifyFlag(ZelPropertyFlags::eZelAnimated, true);
    property.ConnectSrcObject(node);
    return node;
}

void KZelAnimLayer::SetBlendModeBypass(EZelType type, bool bypass)
{
    if (type < 1 || type > kAllValueTypes)
        return;
    KZelProperty& property = mProperties[eBlendModeBypass];
    uint64_t mask = 0;
    property.Get(&mask, eZelTypeUInt64);
    if (type == kAllValueTypes)
        mask = bypass ? (uint64_t(1) << kAllValueTypes) - 1 : 0;
    else if (bypass)
        mask |= uint64_t(1) << type;
    else
        mask &= ~(uint64_t(1) << type);
    property.Set(&mask, eZelTypeUInt64, true);
}

bool KZelAnimLayer::GetBlendModeBypass(EZelType type) const
{
    if (type < 1 || type >= kAllValueTypes)
        return false;
    uint64_t mask = 0;
    mProperties[eBlendModeBypass].Get(&mask, eZelTypeUInt64);
    return (mask >> type) & 1;
}

} // namespace zelsdk_2012_0
