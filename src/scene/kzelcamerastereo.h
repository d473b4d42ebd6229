#ifndef ZEL_SCENE_KZELCAMERASTEREO_H
#define ZEL_SCENE_KZELCAMERASTEREO_H

#include "core/kstring.h"
#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelxmatrix.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcamera.h"

namespace zelsdk_2012_0 {

/// A stereoscopic rig: a camera whose two eye cameras are connected to it, and which says
/// how the eyes sit around its centre. The rig owns neither eye.
class KZelCameraStereo : public KZelObjectClass<KZelCameraStereo, KZelCamera>
{
public:
    enum ECameraStereo : int
    {
        eNONE = 0,
        eCONVERGED = 1,
        eOFF_AXIS = 2,
        ePARALLEL = 3
    };

    EAttributeType GetAttributeType() const override { return eAttributeCameraStereo; }
    /// "CameraStereo".
    KStringList GetTypeFlags() const override;

    // The eyes are the first cameras connected to "LeftCamera" and "RightCamera"; anything
    // else connected there is no eye.
    KZelCamera* GetLeftCamera() const;
    KZelCamera* GetRightCamera() const;
    /// Connects one more camera; false for null or a refused connection.
    bool SetLeftCamera(KZelCamera* camera);
    bool SetRightCamera(KZelCamera* camera);

    /// The eyes take the rig's lens, planes and film back through property connections: the
    /// rig's values at once, and every later change while connected. False, with nothing
    /// connected, unless both eyes are there.
    bool ConnectProperties();

    /// A value that is not finite is refused.
    void SetZeroParallax(double distance);

    /// The film offset the stereo mode gives each eye; 0 without that eye. A zero parallax
    /// distance gives no off-axis shift.
    double ReevaluateLeftCameraFilmOffsetX() const;
    double ReevaluateRightCameraFilmOffsetX() const;
    /// Where each eye sits relative to the rig: half the interaxial separation aside, turned
    /// about Y by the toe-in (and, converged, toward the zero-parallax point).
    KZelXMatrix GetLeftCameraLocalMatrix() const;
    KZelXMatrix GetRightCameraLocalMatrix() const;
    /// The rig's node's global transform at time 0 followed by the eye's local matrix; the
    /// identity for a rig on no node.
    KZelXMatrix GetLeftCameraGlobalMatrix() const;
    KZelXMatrix GetRightCameraGlobalMatrix() const;

    KZelTypedProperty<ECameraStereo> Stereo;
    KZelTypedProperty<double> InteraxialSeparation;
    KZelTypedProperty<double> ZeroParallax;
    /// Degrees.
    KZelTypedProperty<double> ToeInAdjust;
    KZelTypedProperty<double> FilmOffsetRightCam;
    KZelTypedProperty<double> FilmOffsetLeftCam;
    KZelTypedProperty<zelObjectRef> RightCamera;
    KZelTypedProperty<zelObjectRef> LeftCamera;
    KZelTypedProperty<KString> PrecompFileName;
    KZelTypedProperty<KString> RelativePrecompFileName;

protected:
    friend class KZelObjectClass<KZelCameraStereo, KZelCamera>;
    KZelCameraStereo(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCameraStereo, KZelCamera>(manager, name)
    {
    }

    /// The rig's properties first, then the camera's.
    bool ConstructProperties(bool forceSet) override;
    /// A changed property hands its value on to the properties connected to it as its
    /// destinations: that is how the eyes see the rig's lens.
    bool PropertyNotify(eZelPropertyNotify type, KZelProperty* property) override;

private:
    /// The off-axis film shift, FocalLength x InteraxialSeparation over the parallax distance
    /// in film units; 0 for a zero distance.
    double OffAxisShift() const;
    /// The converged turn of the right eye, in degrees; 0 for a zero parallax distance.
    double ConvergenceAngle() const;
    /// Side -1 is the left eye, +1 the right.
    double EyeFilmOffsetX(const KZelCamera* eye, double rigOffset, double side) const;
    KZelXMatrix EyeLocalMatrix(double side) const;
    KZelXMatrix EyeGlobalMatrix(double side) const;
};

} // namespace zelsdk_2012_0

#endif
