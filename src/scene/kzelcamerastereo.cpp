#include "scene/kzelcamerastereo.h"

#include "object/kzeldatatype.h"
#include "scene/kzelnode.h"

#include <cmath>
#include <initializer_list>

namespace zelsdk_2012_0 {

namespace {

const double kDegreesPerRadian = 57.29577951308232;
/// Twice the millimetres of an inch: the shift is taken over the full film.
const double kOffAxisFilmScale = 50.8;

KZelCamera* EyeOf(const KZelProperty& property)
{
    return KZelCheckedCast<KZelCamera>(property.GetSrcObject(KZelCamera::ClassId, 0));
}

/// The property's value written into each property connected to it as a destination. One
/// that holds the value already is left alone, so that properties sharing in a circle stop.
void Share(const KZelProperty& property)
{
    for (int i = 0; i < property.GetDstPropertyCount(); ++i) {
        KZelProperty destination = property.GetDstProperty(i);
        if (destination.IsValid() && !destination.CompareValue(property))
            destination.CopyValue(property);
    }
}

} // namespace

bool KZelCameraStereo::ConstructProperties(bool forceSet)
{
    const auto none = ZelPropertyFlags::eZelNoFlag;
    const auto animatable = ZelPropertyFlags::eZelAnimatable;
    Stereo.InitWithDefault(this, "Stereo", DTEnum, eNONE, forceSet, none);
    for (const char* label : {"None", "Converged", "Off-axis", "Parallel"})
        Stereo.AddEnumValue(label);
    InteraxialSeparation.InitWithDefault(this, "InteraxialSeparation", DTDouble, 0.0, forceSet, animatable);
    ZeroParallax.InitWithDefault(this, "ZeroParallax", DTDouble, 0.0, forceSet, animatable);
    ToeInAdjust.InitWithDefault(this, "ToeInAdjust", DTDouble, 0.0, forceSet, animatable);
    FilmOffsetRightCam.InitWithDefault(this, "FilmOffsetRightCam", DTDouble, 0.0, forceSet, animatable);
    FilmOffsetLeftCam.InitWithDefault(this, "FilmOffsetLeftCam", DTDouble, 0.0, forceSet, animatable);
    // The eyes are connections only: no flag, no value.
    RightCamera = KZelProperty::Create(this, DTReferenceObject, "RightCamera", "", true, nullptr);
    LeftCamera = KZelProperty::Create(this, DTReferenceObject, "LeftCamera", "", true, nullptr);
    PrecompFileName.InitWithDefault(this, "PrecompFileName", DTString, KString(), forceSet, none);
    RelativePrecompFileName.InitWithDefault(this, "RelativePrecompFileName", DTString, KString(), forceSet, none);
    return KZelCamera::ConstructProperties(forceSet);
}

KStringList KZelCameraStereo::GetTypeFlags() const
{
    KStringList flags;
    flags.Add("CameraStereo");
    return flags;
}

KZelCamera* KZelCameraStereo::GetLeftCamera() const { return EyeOf(LeftCamera); }
KZelCamera* KZelCameraStereo::GetRightCamera() const { return EyeOf(RightCamera); }
bool KZelCameraStereo::SetLeftCamera(KZelCamera* camera) { return LeftCamera.ConnectSrcObject(camera); }
bool KZelCameraStereo::SetRightCamera(KZelCamera* camera) { return RightCamera.ConnectSrcObject(camera); }

bool KZelCameraStereo::ConnectProperties()
{
    KZelCamera* left = GetLeftCamera();
    KZelCamera* right = GetRightCamera();
    if (!left || !right)
        return false;
    for (KZelCamera* eye : {left, right}) {
        eye->FocalLength.ConnectSrcProperty(FocalLength);
        eye->FarPlane.ConnectSrcProperty(FarPlane);
        eye->NearPlane.ConnectSrcProperty(NearPlane);
        eye->FilmWidth.ConnectSrcProperty(FilmWidth);
        eye->FilmHeight.ConnectSrcProperty(FilmHeight);
        eye->FilmSqueezeRatio.ConnectSrcProperty(FilmSqueezeRatio);
    }
    for (const KZelProperty* shared : std::initializer_list<const KZelProperty*>{
             &FocalLength, &FarPlane, &NearPlane, &FilmWidth, &FilmHeight, &FilmSqueezeRatio})
        Share(*shared);
    return true;
}

bool KZelCameraStereo::PropertyNotify(eZelPropertyNotify type, KZelProperty* property)
{
    if (type == eZelPropertyNotifySet && property)
        Share(*property);
    return KZelObjectClass<KZelCameraStereo, KZelCamera>::PropertyNotify(type, property);
}

void KZelCameraStereo::SetZeroParallax(double distance)
{
    if (std::isfinite(distance))
        ZeroParallax.Set(distance);
}

double KZelCameraStereo::OffAxisShift() const
{
    const double parallax = ZeroParallax.Get();
    if (parallax == 0.0)
        return 0.0;
    return (FocalLength.Get() * InteraxialSeparation.Get()) / (parallax * kOffAxisFilmScale);
}

double KZelCameraStereo::ConvergenceAngle() const
{
    const double parallax = ZeroParallax.Get();
    if (parallax == 0.0)
        return 0.0;
    return std::atan(InteraxialSeparation.Get() / (parallax * 2.0)) * kDegreesPerRadian;
}

double KZelCameraStereo::EyeFilmOffsetX(const KZelCamera* eye, double rigOffset, double side) const
{
    if (!eye)
        return 0.0;
    switch (Stereo.Get()) {
    case eNONE:
    case ePARALLEL:
        return 0.0;
    case eCONVERGED:
        return rigOffset;
    case eOFF_AXIS:
        return side < 0.0 ? OffAxisShift() + rigOffset : rigOffset - OffAxisShift();
    }
    return eye->FilmOffsetX.Get();
}

double KZelCameraStereo::ReevaluateLeftCameraFilmOffsetX() const
{
    return EyeFilmOffsetX(GetLeftCamera(), FilmOffsetLeftCam.Get(), -1.0);
}

double KZelCameraStereo::ReevaluateRightCameraFilmOffsetX() const
{
    return EyeFilmOffsetX(GetRightCamera(), FilmOffsetRightCam.Get(), 1.0);
}

KZelXMatrix KZelCameraStereo::EyeLocalMatrix(double side) const
{
    const ECameraStereo mode = Stereo.Get();
    const double tx = mode != eNONE ? InteraxialSeparation.Get() * (0.5 * side) : 0.0;
    double ry = 0.0;
    if (mode == eOFF_AXIS)
        ry = side * ToeInAdjust.Get();
    else if (mode == eCONVERGED)
        ry = side > 0.0 ? ToeInAdjust.Get() + ConvergenceAngle() : -ConvergenceAngle() - ToeInAdjust.Get();
    return KZelXMatrix(KZelVector4(tx, 0.0, 0.0, 1.0), KZelVector4(0.0, ry, 0.0, 1.0),
                       KZelVector4(1.0, 1.0, 1.0, 1.0));
}

KZelXMatrix KZelCameraStereo::GetLeftCameraLocalMatrix() const { return EyeLocalMatrix(-1.0); }
KZelXMatrix KZelCameraStereo::GetRightCameraLocalMatrix() const { return EyeLocalMatrix(1.0); }

KZelXMatrix KZelCameraStereo::EyeGlobalMatrix(double side) const
{
    KZelNode* node = GetNode(0);
    if (!node)
        return KZelXMatrix();
    return node->EvaluateGlobalTransform(KTime(0), KZelNode::eSourcePivot, false, false) * EyeLocalMatrix(side);
}

KZelXMatrix KZelCameraStereo::GetLeftCameraGlobalMatrix() const { return EyeGlobalMatrix(-1.0); }
KZelXMatrix KZelCameraStereo::GetRightCameraGlobalMatrix() const { return EyeGlobalMatrix(1.0); }

} // namespace zelsdk_2012_0
