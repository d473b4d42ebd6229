#ifndef ZEL_SCENE_KZELCAMERA_H
#define ZEL_SCENE_KZELCAMERA_H

#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A camera. Everything it knows is a property: where it looks from, its lens and film back,
/// its clipping planes and its projection.
class KZelCamera : public KZelObjectClass<KZelCamera, KZelNodeAttribute>
{
public:
    enum ECameraApertureMode
    {
        eHORIZONTAL_AND_VERTICAL = 0,
        eHORIZONTAL = 1,
        eVERTICAL = 2,
        eFOCAL_LENGTH = 3
    };
    enum ECameraProjectionType
    {
        ePERSPECTIVE = 0,
        eORTHOGONAL = 1
    };

    EAttributeType GetAttributeType() const override { return eAttributeCamera; }

    /// Every property back to its class default.
    void Reset();

    /// The focal length, in millimetres, that gives this angle of view (degrees) on the
    /// current film back; 0 for 0.
    double ComputeFocalLength(double angleOfView) const;

    /// Kept inside the plane's limits; the far plane moves out to it when it lies nearer.
    void SetNearPlane(double distance);
    double GetNearPlane() const { return NearPlane.Get(); }
    /// Kept inside the plane's limits; the near plane moves in to it when it lies farther.
    void SetFarPlane(double distance);
    double GetFarPlane() const { return FarPlane.Get(); }

    /// The properties of another camera.
    KZelObject& Copy(const KZelObject& other) override;

    KZelTypedProperty<zelVectorTemplate3<double>> Position;
    KZelTypedProperty<zelVectorTemplate3<double>> UpVector;
    /// Film back, in inches.
    KZelTypedProperty<double> FilmWidth;
    KZelTypedProperty<double> FilmHeight;
    KZelTypedProperty<double> FilmSqueezeRatio;
    KZelTypedProperty<ECameraApertureMode> ApertureMode;
    /// Degrees.
    KZelTypedProperty<double> FieldOfView;
    /// Millimetres.
    KZelTypedProperty<double> FocalLength;
    KZelTypedProperty<double> NearPlane;
    KZelTypedProperty<double> FarPlane;
    KZelTypedProperty<ECameraProjectionType> ProjectionType;

protected:
    friend class KZelObjectClass<KZelCamera, KZelNodeAttribute>;
    KZelCamera(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCamera, KZelNodeAttribute>(manager, name)
    {
    }

    /// The camera's properties first, then the attribute's.
    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
