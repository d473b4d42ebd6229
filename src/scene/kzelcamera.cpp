#include "scene/kzelcamera.h"

#include <cmath>
#include <initializer_list>

namespace zelsdk_2012_0 {

namespace {

const double kMinPlane = 0.001;
const double kMaxPlane = 600000.0;
const double kMinFieldOfView = 1.0;
const double kMaxFieldOfView = 179.0;

/// The focal length that the first camera's closing step computes its default from.
const double kDefaultAngleOfView = 25.115;

/// Into the property's limits: the minimum when it is above the value, else the maximum
/// when the value is above that.
double IntoLimits(const KZelTypedProperty<double>& property, double value)
{
    const double minimum = property.GetMin();
    const double maximum = property.GetMax();
    if (minimum > value)
        return minimum;
    return value > maximum ? maximum : value;
}

template <typename T>
void AddEnumTexts(KZelTypedProperty<T>& property, std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        property.AddEnumValue(text);
}

} // namespace

bool KZelCamera::ConstructProperties(bool forceSet)
{
    const ZelPropertyFlags::eZelPropertyFlags animatable = ZelPropertyFlags::eZelAnimatable;
    Position.InitWithDefault(this, "Position", DTDouble3, zelVectorTemplate3<double>(0.0, 0.0, -50.0), forceSet,
                             animatable);
    UpVector.InitWithDefault(this, "UpVector", DTDouble3, zelVectorTemplate3<double>(0.0, 1.0, 0.0), forceSet,
                             animatable);
    FilmWidth.InitWithDefault(this, "FilmWidth", DTDouble, 0.816, forceSet);
    FilmHeight.InitWithDefault(this, "FilmHeight", DTDouble, 0.612, forceSet);
    FilmSqueezeRatio.InitWithDefault(this, "FilmSqueezeRatio", DTDouble, 1.0, forceSet);
    ApertureMode.InitWithDefault(this, "ApertureMode", DTEnum, eVERTICAL, forceSet);
    AddEnumTexts(ApertureMode, {"Horizontal And Vertical", "Horizontal", "Vertical", "Focal Length"});
    FieldOfView.InitWithDefault(this, "FieldOfView", DTFieldOfView, 40.0, forceSet, animatable);
    FieldOfView.SetMin(kMinFieldOfView);
    FieldOfView.SetMax(kMaxFieldOfView);
    // Computed at its turn from the film back as it stands.
    FocalLength.InitWithDefault(this, "FocalLength", DTDouble, ComputeFocalLength(40.0), forceSet, animatable);
    NearPlane.InitWithDefault(this, "NearPlane", DTDouble, 10.0, forceSet);
    NearPlane.SetMin(kMinPlane);
    NearPlane.SetMax(kMaxPlane);
    FarPlane.InitWithDefault(this, "FarPlane", DTDouble, 4000.0, forceSet);
    FarPlane.SetMin(kMinPlane);
    FarPlane.SetMax(kMaxPlane);
    ProjectionType.InitWithDefault(this, "CameraProjectionType", DTEnum, ePERSPECTIVE, forceSet);
    AddEnumTexts(ProjectionType, {"Perspective", "Orthogonal"});
    if (forceSet) {
        // The angle as single precision holds it.
        FieldOfView.Set(static_cast<double>(static_cast<float>(kDefaultAngleOfView)));
        FocalLength.Set(ComputeFocalLength(kDefaultAngleOfView));
    }
    return KZelNodeAttribute::ConstructProperties(forceSet);
}

void KZelCamera::Reset() { ConstructProperties(true); }

double KZelCamera::ComputeFocalLength(double angleOfView) const
{
    if (angleOfView == 0.0)
        return 0.0;
    const double aperture = ApertureMode.Get() == eVERTICAL ? FilmHeight.Get() * 25.4
                                                             : FilmWidth.Get() * 25.4 * FilmSqueezeRatio.Get();
    return aperture / std::tan(angleOfView * 0.017453292519943295 * 0.5) * 0.5;
}

void KZelCamera::SetNearPlane(double distance)
{
    NearPlane.Set(IntoLimits(NearPlane, distance));
    const double nearDistance = NearPlane.Get();
    const double farDistance = FarPlane.Get();
    FarPlane.Set(nearDistance > farDistance ? nearDistance : farDistance);
}

void KZelCamera::SetFarPlane(double distance)
{
    FarPlane.Set(IntoLimits(FarPlane, distance));
    const double nearDistance = NearPlane.Get();
    const double farDistance = FarPlane.Get();
    NearPlane.Set(farDistance > nearDistance ? nearDistance : farDistance);
}

KZelObject& KZelCamera::Copy(const KZelObject& other)
{
    if (Copyable(other))
        KZelNodeAttribute::Copy(other);
    return *this;
}

} // namespace zelsdk_2012_0
