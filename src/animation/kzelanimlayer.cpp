/*
 * Binds an animation layer's blending settings to named properties and manages the curve nodes
 * that belong to it. ConstructProperties has to run first, because the other methods read and
 * write the typed members it binds. CreateCurveNode connects a new node both to the layer and to
 * the property, and IsMember finds the layer side of that link again from the node. The bypass
 * choices share a single 64-bit property with one bit per value type.
 */
#include "animation/kzelanimlayer.h"

#include "animation/kzelanimcurvenode.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

const double kDefaultWeight = 100.0;
const zelVectorTemplate3<double> kDefaultColor(0.8, 0.8, 0.8);

/// One past the last value type: all of them at once.
const int kAllValueTypes = kZelTypeCount;

} // namespace

bool KZelAnimLayer::ConstructProperties(bool forceSet)
{
    KZelCollection::ConstructProperties(forceSet);
    mWeight.InitWithDefault(this, "Weight", DTDouble, kDefaultWeight, forceSet, ZelPropertyFlags::eZelAnimatable);
    mMute.InitWithDefault(this, "Mute", DTBool, false, forceSet);
    mSolo.InitWithDefault(this, "Solo", DTBool, false, forceSet);
    mLock.InitWithDefault(this, "Lock", DTBool, false, forceSet);
    mColor.InitWithDefault(this, "Color", DTColor3, kDefaultColor, forceSet);
    mBlendMode.InitWithDefault(this, "BlendMode", DTEnum, eBlendModeAdd, forceSet);
    mRotationAccumulationMode.InitWithDefault(this, "RotationAccumulationMode", DTEnum, eRotationAccumulateWhole,
                                              forceSet);
    mScaleAccumulationMode.InitWithDefault(this, "ScaleAccumulationMode", DTEnum, eScaleAccumulateMultiply,
                                           forceSet);
    mBlendModeBypass.InitWithDefault(this, "BlendModeBypass", DTULongLong, uint64_t(0), forceSet);
    return true;
}

void KZelAnimLayer::Reset()
{
    mWeight.Set(kDefaultWeight);
    mMute.Set(false);
    mSolo.Set(false);
    mLock.Set(false);
    mColor.Set(kDefaultColor);
    mBlendMode.Set(eBlendModeAdd);
    mRotationAccumulationMode.Set(eRotationAccumulateWhole);
    mScaleAccumulationMode.Set(eScaleAccumulateMultiply);
    mBlendModeBypass.Set(0);
}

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
    // Nothing is flagged or connected here until the node exists, so each null return above skips
    // all three steps.
    ConnectSrcObject(node);
    property.ModifyFlag(ZelPropertyFlags::eZelAnimated, true);
    property.ConnectSrcObject(node);
    return node;
}

void KZelAnimLayer::SetBlendModeBypass(EZelType type, bool bypass)
{
    if (type < 1 || type > kAllValueTypes)
        return;
    uint64_t mask = mBlendModeBypass.Get();
    // Value type 24 sets bits 0 to 23 at once, (1 << 24) - 1 = 0xFFFFFF, or clears the whole mask.
    // A single type such as 3 changes only bit 3 (value 8) and keeps the rest.
    if (type == kAllValueTypes)
        mask = bypass ? (uint64_t(1) << kAllValueTypes) - 1 : 0;
    else if (bypass)
        mask |= uint64_t(1) << type;
    else
        mask &= ~(uint64_t(1) << type);
    mBlendModeBypass.Set(mask);
}

bool KZelAnimLayer::GetBlendModeBypass(EZelType type) const
{
    // Type 24 is refused here although the setter takes it, since the setter gives it no bit of
    // its own.
    if (type < 1 || type >= kAllValueTypes)
        return false;
    return (mBlendModeBypass.Get() >> type) & 1;
}

bool KZelAnimLayer::IsMember(const KZelObject* member) const
{
    // A null member counts as having no destinations, so the answer is false.
    for (int i = 0, count = member ? member->GetDstObjectCount() : 0; i < count; ++i) {
        if (member->GetDstObject(i) == this)
            return true;
    }
    return false;
}

} // namespace zelsdk_2012_0
