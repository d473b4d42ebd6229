/*
 * Keeps a joint's type, its size, limb length and colour, and flags for which of these count as
 * set. The type drives the rest: it decides whether a colour is accepted and saved, and which type
 * name and flags are reported. Reset returns the type to root and clears the flags; Construct
 * calls it after the base class has run, Copy before any value is taken over.
 */
#include "scene/kzelskeleton.h"

#include "object/kzeldatatype.h"
#include "scene/kzelnode.h"

namespace zelsdk_2012_0 {

const char* KZelSkeleton::sSize = "Size";
const char* KZelSkeleton::sLimbLength = "LimbLength";
const double KZelSkeleton::sDefaultSize = 100.0;
const double KZelSkeleton::sDefaultLimbLength = 1.0;

namespace {

bool HasLimbColor(KZelSkeleton::ESkeletonType type)
{
    return type == KZelSkeleton::eSkeletonLimb || type == KZelSkeleton::eSkeletonLimbNode;
}

} // namespace

bool KZelSkeleton::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelSkeleton, KZelNodeAttribute>::ConstructProperties(forceSet);
    Size.InitWithDefault(this, sSize, DTDouble, sDefaultSize, forceSet);
    LimbLength.InitWithDefault(this, sLimbLength, DTDouble, sDefaultLimbLength, forceSet);
    LimbLength.ModifyFlag(ZelPropertyFlags::eZelHidden, true);
    return true;
}

void KZelSkeleton::Construct(const KZelSkeleton* source)
{
    KZelObjectClass<KZelSkeleton, KZelNodeAttribute>::Construct(static_cast<const KZelObject*>(source));
    Reset(source == nullptr);
}

void KZelSkeleton::Reset(bool resetProperties)
{
    // The type comes first because UpdateColorSavable reads it: as a root, the skeleton gets a
    // "Color" that is not savable.
    mSkeletonType = eSkeletonRoot;
    if (resetProperties) {
        const KZelColor color = GetLimbNodeColorDefaultValue();
        Color.Set(zelVectorTemplate3<double>(color[0], color[1], color[2]));
        UpdateColorSavable();
        Size.Set(sDefaultSize);
        LimbLength.Set(sDefaultLimbLength);
    }
    mLimbLengthIsSet = mSizeIsSet = mColorIsSet = mTypeIsSet = false;
}

void KZelSkeleton::UpdateColorSavable()
{
    Color.ModifyFlag(ZelPropertyFlags::eZelNotSavable, !HasLimbColor(mSkeletonType));
}

void KZelSkeleton::SetSkeletonType(ESkeletonType type)
{
    mSkeletonType = type;
    mTypeIsSet = true;
    UpdateColorSavable();
}

bool KZelSkeleton::SetLimbNodeColor(const KZelColor& color)
{
    if (!HasLimbColor(mSkeletonType))
        return false;
    Color.Set(zelVectorTemplate3<double>(color[0], color[1], color[2]));
    mColorIsSet = true;
    return true;
}

KZelColor KZelSkeleton::GetLimbNodeColor() const
{
    const zelVectorTemplate3<double> color = Color.Get();
    return KZelColor(color[0], color[1], color[2], 1.0);
}

bool KZelSkeleton::IsSkeletonRoot() const
{
    // A skeleton held by no node is not a root.
    KZelNode* node = GetNode(0);
    if (!node)
        return false;
    KZelNode* parent = node->GetParent();
    return !parent || !parent->GetSkeleton();
}

const char* KZelSkeleton::GetTypeName() const
{
    switch (mSkeletonType) {
    case eSkeletonRoot:
    case eSkeletonEffector:
        return "Root";
    case eSkeletonLimb:
        return "Limb";
    case eSkeletonLimbNode:
        return "LimbNode";
    }
    return "";
}

// Effectors report the same three flags as roots, limbs and limb nodes only "Skeleton", and a
// value outside the enum gives an empty list.
KStringList KZelSkeleton::GetTypeFlags() const
{
    KStringList flags;
    if (mSkeletonType == eSkeletonRoot || mSkeletonType == eSkeletonEffector) {
        flags.Add("Null");
        flags.Add("Skeleton");
        flags.Add("Root");
    } else if (HasLimbColor(mSkeletonType)) {
        flags.Add("Skeleton");
    }
    return flags;
}

KZelObject& KZelSkeleton::Copy(const KZelObject& source)
{
    const auto* from = dynamic_cast<const KZelSkeleton*>(&source);
    if (!from || !Copyable(source))
        return *this;
    const KZelSkeleton& skeleton = *from;
    Reset(true);
    KZelObjectClass<KZelSkeleton, KZelNodeAttribute>::Copy(source);
    // The type must be in place before the colour, since SetLimbNodeColor refuses while the type
    // is still the root that Reset left.
    SetSkeletonType(skeleton.mSkeletonType);
    if (skeleton.mSkeletonType == eSkeletonLimb)
        LimbLength.Set(skeleton.LimbLength.Get());
    if (HasLimbColor(skeleton.mSkeletonType))
        SetLimbNodeColor(skeleton.GetLimbNodeColor());
    // Taken over last because SetLimbNodeColor raises mColorIsSet: a limb whose source colour was
    // not marked as set would otherwise end up marked.
    mLimbLengthIsSet = skeleton.mLimbLengthIsSet;
    mSizeIsSet = skeleton.mSizeIsSet;
    mColorIsSet = skeleton.mColorIsSet;
    return *this;
}

} // namespace zelsdk_2012_0
