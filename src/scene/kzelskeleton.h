#ifndef ZEL_SCENE_KZELSKELETON_H
#define ZEL_SCENE_KZELSKELETON_H

#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelcolor.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A joint of a skeleton: its root, a limb, a limb node or an effector. Only limbs and limb
/// nodes store their colour (the base's "Color") in scene files.
class KZelSkeleton : public KZelObjectClass<KZelSkeleton, KZelNodeAttribute>
{
public:
    enum ESkeletonType : int
    {
        eSkeletonRoot = 0,
        eSkeletonLimb = 1,
        eSkeletonLimbNode = 2,
        /// Read from the type name "Effector", written back as "Root".
        eSkeletonEffector = 3
    };

    /// "Size".
    static const char* sSize;
    /// "LimbLength".
    static const char* sLimbLength;
    /// 100.0.
    static const double sDefaultSize;
    /// 1.0.
    static const double sDefaultLimbLength;

    EAttributeType GetAttributeType() const override { return eAttributeSkeleton; }

    /// Any value is kept; "Color" is savable for limbs and limb nodes only.
    void SetSkeletonType(ESkeletonType type);
    ESkeletonType GetSkeletonType() const { return mSkeletonType; }
    bool GetSkeletonTypeIsSet() const { return mTypeIsSet; }
    ESkeletonType GetSkeletonTypeDefaultValue() const { return eSkeletonRoot; }

    /// Refused (false) unless a limb or a limb node; the alpha is not kept.
    bool SetLimbNodeColor(const KZelColor& color);
    /// "Color" with alpha 1.0, whatever the type.
    KZelColor GetLimbNodeColor() const;
    bool GetLimbNodeColorIsSet() const { return mColorIsSet; }
    KZelColor GetLimbNodeColorDefaultValue() const { return KZelColor(0.8, 0.8, 0.8, 1.0); }
    double GetLimbLengthDefaultValue() const { return sDefaultLimbLength; }
    double GetLimbNodeSizeDefaultValue() const { return sDefaultSize; }

    /// The first node holding the skeleton has no parent, or a parent without a skeleton;
    /// the type plays no part.
    bool IsSkeletonRoot() const;

    /// Root type, default values, nothing marked as set.
    void Reset() { Reset(true); }

    /// "Root" (also for effectors), "Limb", "LimbNode"; "" for any other type.
    const char* GetTypeName() const override;
    KStringList GetTypeFlags() const override;
    /// The type always counts as set afterwards; the other flags follow the source.
    KZelObject& Copy(const KZelObject& source) override;

    KZelTypedProperty<double> Size;
    /// Hidden.
    KZelTypedProperty<double> LimbLength;

protected:
    friend class KZelObjectClass<KZelSkeleton, KZelNodeAttribute>;
    KZelSkeleton(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelSkeleton, KZelNodeAttribute>(manager, name)
    {
    }

    using KZelObjectClass<KZelSkeleton, KZelNodeAttribute>::Construct;
    void Construct(const KZelObject* from) override { Construct(dynamic_cast<const KZelSkeleton*>(from)); }
    /// A clone keeps the values it reads from its source; only the type and flags start over.
    virtual void Construct(const KZelSkeleton* source);
    void Reset(bool resetProperties);
    bool ConstructProperties(bool forceSet) override;

private:
    void UpdateColorSavable();

    ESkeletonType mSkeletonType = eSkeletonRoot;
    bool mLimbLengthIsSet = false;
    bool mSizeIsSet = false;
    bool mColorIsSet = false;
    bool mTypeIsSet = false;
};

} // namespace zelsdk_2012_0

#endif
