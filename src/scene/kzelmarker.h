#ifndef ZEL_SCENE_KZELMARKER_H
#define ZEL_SCENE_KZELMARKER_H

#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelcolor.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A marker: plain, optical (motion capture), or the effector of an FK or IK chain. The type
/// decides which animatable extras exist ("Occlusion"; "IK Reach Translation" and "IK Reach
/// Rotation"), so that files store them only for the markers that use them.
class KZelMarker : public KZelObjectClass<KZelMarker, KZelNodeAttribute>
{
public:
    enum EType : int
    {
        eMarkerStandard = 0,
        eMarkerOptical = 1,
        eMarkerFKEffector = 2,
        eMarkerIKEffector = 3
    };
    enum ELook : int
    {
        eLookCube = 0,
        eLookHardCross,
        eLookLightCross,
        eLookSphere,
        eLookCapsule,
        eLookBox,
        eLookBone,
        eLookCircle,
        eLookSquare,
        eLookStick
    };

    static const char* sLook;
    static const char* sDrawLink;
    static const char* sSize;
    static const char* sShowLabel;
    static const char* sIKPivot;
    static const ELook sDefaultLook;
    static const bool sDefaultDrawLink;
    static const double sDefaultSize;
    static const bool sDefaultShowLabel;
    static const zelVectorTemplate3<double> sDefaultIKPivot;

    EAttributeType GetAttributeType() const override { return eAttributeMarker; }

    /// Removes the extras of the current type and adds those of the new one (an extra that
    /// already exists keeps its value). The current type, or one outside 0 to 3, changes
    /// nothing.
    void SetType(EType type);
    EType GetType() const { return mType; }

    /// The extra property, or null without it. The three share one handle: a pointer
    /// returned earlier shows the latest property found.
    KZelProperty* GetOcclusion();
    KZelProperty* GetIKReachTranslation();
    KZelProperty* GetIKReachRotation();

    /// 0.0 unless the marker is optical and has the property; the setter does nothing then.
    double GetDefaultOcclusion() const;
    void SetDefaultOcclusion(double occlusion);
    /// The same for IK effectors.
    double GetDefaultIKReachTranslation() const;
    void SetDefaultIKReachTranslation(double reach);
    double GetDefaultIKReachRotation() const;
    void SetDefaultIKReachRotation(double reach);

    /// "Color" with alpha 1.0, written into color and returned.
    KZelColor& GetDefaultColor(KZelColor& color) const;
    /// The alpha is not kept.
    void SetDefaultColor(KZelColor& color);

    /// A red standard marker with default values; the extras stay.
    void Reset() { Reset(true); }

    /// "Marker", "OpticalMarker", "FKEffector" or "IKEffector".
    const char* GetTypeName() const override;
    KStringList GetTypeFlags() const override;
    /// Takes the source's type as it is, with the properties it has.
    KZelObject& Copy(const KZelObject& source) override;

    KZelTypedProperty<ELook> Look;
    KZelTypedProperty<bool> DrawLink;
    KZelTypedProperty<double> Size;
    KZelTypedProperty<bool> ShowLabel;
    KZelTypedProperty<zelVectorTemplate3<double>> IKPivot;

protected:
    friend class KZelObjectClass<KZelMarker, KZelNodeAttribute>;
    KZelMarker(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelMarker, KZelNodeAttribute>(manager, name)
    {
    }

    using KZelObjectClass<KZelMarker, KZelNodeAttribute>::Construct;
    void Construct(const KZelObject* from) override { Construct(dynamic_cast<const KZelMarker*>(from)); }
    virtual void Construct(const KZelMarker* source);
    /// The type only, or the type and the values.
    void Reset(bool resetProperties);
    bool ConstructProperties(bool forceSet) override;

private:
    KZelProperty* FindResult(const char* name);
    double GetExtra(EType type, const char* name) const;
    void SetExtra(EType type, const char* name, double value);

    EType mType = eMarkerStandard;
    KZelProperty mResult;
};

} // namespace zelsdk_2012_0

#endif
