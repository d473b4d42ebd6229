#ifndef ZEL_SCENE_KZELCAMERA_H
#define ZEL_SCENE_KZELCAMERA_H

#include "core/kstring.h"
#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelmatrix.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

class KZelTexture;

/// A camera. Everything it knows is a property: where it looks from, its lens and film back,
/// its picture format, its clipping planes, its projection, its plates and how a viewer shows
/// it. The setters of the picture, film-back and plane groups keep each group consistent;
/// writing those properties through their handles bypasses that.
class KZelCamera : public KZelObjectClass<KZelCamera, KZelNodeAttribute>
{
public:
    enum ECameraAspectRatioMode : int
    {
        eWINDOW_SIZE = 0,
        eFIXED_RATIO = 1,
        eFIXED_RESOLUTION = 2,
        eFIXED_WIDTH = 3,
        eFIXED_HEIGHT = 4
    };
    enum ECameraApertureFormat : int
    {
        eCUSTOM_APERTURE_FORMAT = 0,
        e16MM_THEATRICAL = 1,
        eSUPER_16MM = 2,
        e35MM_ACADEMY = 3,
        e35MM_TV_PROJECTION = 4,
        e35MM_FULL_APERTURE = 5,
        e35MM_185_PROJECTION = 6,
        e35MM_ANAMORPHIC = 7,
        e70MM_PROJECTION = 8,
        eVISTAVISION = 9,
        eDYNAVISION = 10,
        eIMAX = 11
    };
    enum ECameraFilmRollOrder : int
    {
        eROTATE_TRANSLATE = 0,
        eTRANSLATE_ROTATE = 1
    };
    enum ECameraApertureMode : int
    {
        eHORIZONTAL_AND_VERTICAL = 0,
        eHORIZONTAL = 1,
        eVERTICAL = 2,
        eFOCAL_LENGTH = 3
    };
    enum ECameraGateFit : int
    {
        eNO_FIT = 0,
        eVERTICAL_FIT = 1,
        eHORIZONTAL_FIT = 2,
        eFILL_FIT = 3,
        eOVERSCAN_FIT = 4,
        eSTRETCH_FIT = 5
    };
    enum ECameraFormat : int
    {
        eCUSTOM_FORMAT = 0,
        eD1_NTSC = 1,
        eNTSC = 2,
        ePAL = 3,
        eD1_PAL = 4,
        eHD = 5,
        e640x480 = 6,
        e320x200 = 7,
        e320x240 = 8,
        e128x128 = 9,
        eFULL_SCREEN = 10
    };
    enum ECameraFrontBackPlaneDisplayMode : int
    {
        eDISABLED = 0,
        eALWAYS = 1,
        eWHEN_MEDIA = 2
    };
    enum ECameraFrontBackPlaneDistanceMode : int
    {
        eRELATIVE_TO_INTEREST = 0,
        eABSOLUTE_FROM_CAMERA = 1
    };
    enum ECameraSafeAreaDisplayStyle : int
    {
        eROUND = 0,
        eSQUARE = 1
    };
    enum ECameraProjectionType : int
    {
        ePERSPECTIVE = 0,
        eORTHOGONAL = 1
    };
    enum ECameraFocusSource : int
    {
        eCAMERA_INTEREST = 0,
        eSPECIFIC_DISTANCE = 1
    };
    enum ECameraAntialiasingMethod : int
    {
        eOVERSAMPLING_ANTIALIASING = 0,
        eHARDWARE_ANTIALIASING = 1
    };
    enum ECameraFrameSamplingType : int
    {
        eUNIFORM = 0,
        eSTOCHASTIC = 1
    };

    EAttributeType GetAttributeType() const override { return eAttributeCamera; }
    /// "Camera".
    KStringList GetTypeFlags() const override;

    /// Every property back to its class default; media names and plate textures stay.
    void Reset();

    // Lens formulas over the current film back: "FilmHeight" in vertical aperture mode, the
    // squeezed "FilmWidth" in every other mode.
    /// The angle of view, in degrees, of this focal length (millimetres); 0 for 0.
    double ComputeFieldOfView(double focalLength) const;
    /// The focal length, in millimetres, that gives this angle of view (degrees); 0 for 0.
    double ComputeFocalLength(double angleOfView) const;

    // Picture format.
    /// A preset's resolution and pixel ratio, expressed again in the aspect mode the camera
    /// was in; "Custom Format", "128 x 128" and unknown values only make the format custom.
    void SetFormat(ECameraFormat format);
    ECameraFormat GetFormat() const { return CameraFormat.Get(); }
    /// The aspect values by mode, each kept above its floor; makes the format custom. A mode
    /// outside the table is stored without touching the values.
    void SetAspect(ECameraAspectRatioMode mode, double width, double height);
    ECameraAspectRatioMode GetAspectRatioMode() const { return AspectRatioMode.Get(); }
    /// Kept inside the property's limits; a change makes the format custom. A value that is
    /// not finite is refused.
    void SetPixelRatio(double ratio);
    double GetPixelRatio() const { return PixelAspectRatio.Get(); }

    // Film back, in inches.
    /// A gauge's width, height and squeeze; "Aperture Format" and unknown values keep the film
    /// back. "FilmAspectRatio" follows in every case.
    void SetApertureFormat(ECameraApertureFormat format);
    ECameraApertureFormat GetApertureFormat() const { return FilmFormatIndex.Get(); }
    void SetApertureMode(ECameraApertureMode mode);
    ECameraApertureMode GetApertureMode() const { return ApertureMode.Get(); }
    // A change makes the film format custom. Values at or below 0.0001 store 0.0001; values
    // that are not finite are refused.
    void SetApertureWidth(double width);
    double GetApertureWidth() const { return FilmWidth.Get(); }
    void SetApertureHeight(double height);
    double GetApertureHeight() const { return FilmHeight.Get(); }
    void SetSqueezeRatio(double ratio);
    double GetSqueezeRatio() const { return FilmSqueezeRatio.Get(); }

    // Clipping planes, kept inside their limits and in order; values that are not finite are
    // refused.
    /// The far plane moves out to it when it lies nearer.
    void SetNearPlane(double distance);
    double GetNearPlane() const { return NearPlane.Get(); }
    /// The near plane moves in to it when it lies farther.
    void SetFarPlane(double distance);
    double GetFarPlane() const { return FarPlane.Get(); }

    // Projection. The camera looks along its local +X axis.
    /// The projection of a viewport of that many pixels, perspective or orthographic, moved
    /// by the film offset when asked; the identity when the viewport or the lens cannot
    /// project (no width or height, no film width or focal length, planes out of order).
    KZelMatrix ComputePerspective(int width, int height, bool includeFilmOffset) const;
    /// The projection, with the film offset, of points given in world space; the identity
    /// when the projection is.
    KZelMatrix ComputeWorldToScreen(int width, int height, const KZelXMatrix& worldToCamera) const;
    /// Between the planes and on the screen, edges included; false for values that are not
    /// numbers.
    bool IsPointInView(const KZelMatrix& worldToScreen, const KZelMatrix& worldToCamera,
                       const KZelVector4& point) const;
    /// False only when all eight corners lie beyond one of the six planes.
    bool IsBoundingBoxInView(const KZelMatrix& worldToScreen, const KZelMatrix& worldToCamera,
                             const KZelVector4* points) const;

    // Media names; not properties. A getter answers null for an empty name.
    void SetBackgroundFileName(const char* name);
    const char* GetBackgroundFileName() const;
    void SetBackgroundMediaName(const char* name);
    const char* GetBackgroundMediaName() const;
    void SetForegroundFileName(const char* name);
    const char* GetForegroundFileName() const;
    void SetForegroundMediaName(const char* name);
    const char* GetForegroundMediaName() const;

    /// Connects one more texture to "Foreground Texture"; earlier ones stay.
    void SetForegroundTexture(KZelTexture* texture);
    /// The first texture connected to "Foreground Texture"; null without one.
    KZelTexture* GetForegroundTexture() const;

    // Plain accessors: each writes its property and nothing else.
    void SetShowFrontPlate(bool show) { ShowFrontplate.Set(show); }
    bool GetShowFrontPlate() const { return ShowFrontplate.Get(); }
    void SetViewFrustumFrontPlaneMode(ECameraFrontBackPlaneDisplayMode mode) { ViewFrustumFrontPlaneMode.Set(mode); }
    ECameraFrontBackPlaneDisplayMode GetViewFrustumFrontPlaneMode() const { return ViewFrustumFrontPlaneMode.Get(); }
    void SetViewFrustumBackPlaneMode(ECameraFrontBackPlaneDisplayMode mode) { ViewFrustumBackPlaneMode.Set(mode); }
    ECameraFrontBackPlaneDisplayMode GetViewFrustumBackPlaneMode() const { return ViewFrustumBackPlaneMode.Get(); }
    void SetFrontPlaneDistance(double distance) { FrontPlaneDistance.Set(distance); }
    double GetFrontPlaneDistance() const { return FrontPlaneDistance.Get(); }
    void SetFrontPlaneDistanceMode(ECameraFrontBackPlaneDistanceMode mode) { FrontPlaneDistanceMode.Set(mode); }
    ECameraFrontBackPlaneDistanceMode GetFrontPlaneDistanceMode() const { return FrontPlaneDistanceMode.Get(); }
    void SetBackPlaneDistanceMode(ECameraFrontBackPlaneDistanceMode mode) { BackPlaneDistanceMode.Set(mode); }
    ECameraFrontBackPlaneDistanceMode GetBackPlaneDistanceMode() const { return BackPlaneDistanceMode.Get(); }
    void SetForegroundOpacity(double opacity) { ForegroundOpacity.Set(opacity); }
    double GetForegroundOpacity() const { return ForegroundOpacity.Get(); }
    void SetBackgroundAlphaTreshold(double treshold) { BackgroundAlphaTreshold.Set(treshold); }
    double GetBackgroundAlphaTreshold() const { return BackgroundAlphaTreshold.Get(); }
    void SetViewCameraInterest(bool view) { ViewCameraToLookAt.Set(view); }
    bool GetViewCameraInterest() const { return ViewCameraToLookAt.Get(); }
    void SetViewNearFarPlanes(bool view) { ViewFrustumNearFarPlane.Set(view); }
    bool GetViewNearFarPlanes() const { return ViewFrustumNearFarPlane.Get(); }
    void SetFitImage(bool fit) { FitImage.Set(fit); }
    bool GetFitImage() const { return FitImage.Get(); }
    void SetCrop(bool crop) { Crop.Set(crop); }
    bool GetCrop() const { return Crop.Get(); }
    void SetCenter(bool center) { Center.Set(center); }
    bool GetCenter() const { return Center.Get(); }
    void SetKeepRatio(bool keep) { KeepRatio.Set(keep); }
    bool GetKeepRatio() const { return KeepRatio.Get(); }
    void SetFrontPlateFitImage(bool fit) { FrontPlateFitImage.Set(fit); }
    bool GetFrontPlateFitImage() const { return FrontPlateFitImage.Get(); }
    void SetFrontPlateCrop(bool crop) { FrontPlateCrop.Set(crop); }
    bool GetFrontPlateCrop() const { return FrontPlateCrop.Get(); }
    void SetFrontPlateCenter(bool center) { FrontPlateCenter.Set(center); }
    bool GetFrontPlateCenter() const { return FrontPlateCenter.Get(); }
    void SetFrontPlateKeepRatio(bool keep) { FrontPlateKeepRatio.Set(keep); }
    bool GetFrontPlateKeepRatio() const { return FrontPlateKeepRatio.Get(); }

    /// The properties of another camera of the same class, and its background names; the
    /// foreground names stay this camera's.
    KZelObject& Copy(const KZelObject& other) override;

    // The properties, in their creation order. Film lengths are in inches, focal lengths in
    // millimetres, angles in degrees.
    KZelTypedProperty<zelVectorTemplate3<double>> Position;
    KZelTypedProperty<zelVectorTemplate3<double>> UpVector;
    KZelTypedProperty<zelVectorTemplate3<double>> InterestPosition;
    KZelTypedProperty<double> Roll;
    KZelTypedProperty<double> OpticalCenterX;
    KZelTypedProperty<double> OpticalCenterY;
    KZelTypedProperty<zelVectorTemplate3<double>> BackgroundColor;
    KZelTypedProperty<double> TurnTable;
    KZelTypedProperty<bool> DisplayTurnTableIcon;
    KZelTypedProperty<bool> UseMotionBlur;
    KZelTypedProperty<bool> UseRealTimeMotionBlur;
    KZelTypedProperty<double> MotionBlurIntensity;
    KZelTypedProperty<ECameraAspectRatioMode> AspectRatioMode;
    KZelTypedProperty<double> AspectWidth;
    KZelTypedProperty<double> AspectHeight;
    KZelTypedProperty<double> PixelAspectRatio;
    KZelTypedProperty<double> FilmOffsetX;
    KZelTypedProperty<double> FilmOffsetY;
    KZelTypedProperty<double> FilmWidth;
    KZelTypedProperty<double> FilmHeight;
    KZelTypedProperty<double> FilmAspectRatio;
    KZelTypedProperty<double> FilmSqueezeRatio;
    KZelTypedProperty<ECameraApertureFormat> FilmFormatIndex;
    KZelTypedProperty<double> PreScale;
    KZelTypedProperty<double> FilmTranslateX;
    KZelTypedProperty<double> FilmTranslateY;
    KZelTypedProperty<double> FilmRollPivotX;
    KZelTypedProperty<double> FilmRollPivotY;
    KZelTypedProperty<double> FilmRollValue;
    KZelTypedProperty<ECameraFilmRollOrder> FilmRollOrder;
    KZelTypedProperty<ECameraApertureMode> ApertureMode;
    KZelTypedProperty<ECameraGateFit> GateFit;
    KZelTypedProperty<double> FieldOfView;
    KZelTypedProperty<double> FieldOfViewX;
    KZelTypedProperty<double> FieldOfViewY;
    KZelTypedProperty<double> FocalLength;
    KZelTypedProperty<ECameraFormat> CameraFormat;
    KZelTypedProperty<bool> UseFrameColor;
    KZelTypedProperty<zelVectorTemplate3<double>> FrameColor;
    KZelTypedProperty<bool> ShowName;
    KZelTypedProperty<bool> ShowInfoOnMoving;
    KZelTypedProperty<bool> ShowGrid;
    KZelTypedProperty<bool> ShowOpticalCenter;
    KZelTypedProperty<bool> ShowAzimut;
    KZelTypedProperty<bool> ShowTimeCode;
    KZelTypedProperty<bool> ShowAudio;
    KZelTypedProperty<zelVectorTemplate3<double>> AudioColor;
    KZelTypedProperty<double> NearPlane;
    KZelTypedProperty<double> FarPlane;
    KZelTypedProperty<bool> AutoComputeClipPanes;
    KZelTypedProperty<bool> ViewCameraToLookAt;
    KZelTypedProperty<bool> ViewFrustumNearFarPlane;
    KZelTypedProperty<ECameraFrontBackPlaneDisplayMode> ViewFrustumBackPlaneMode;
    KZelTypedProperty<double> BackPlaneDistance;
    KZelTypedProperty<ECameraFrontBackPlaneDistanceMode> BackPlaneDistanceMode;
    KZelTypedProperty<ECameraFrontBackPlaneDisplayMode> ViewFrustumFrontPlaneMode;
    KZelTypedProperty<double> FrontPlaneDistance;
    KZelTypedProperty<ECameraFrontBackPlaneDistanceMode> FrontPlaneDistanceMode;
    KZelTypedProperty<bool> LockMode;
    KZelTypedProperty<bool> LockInterestNavigation;
    KZelTypedProperty<bool> FitImage;
    KZelTypedProperty<bool> Crop;
    KZelTypedProperty<bool> Center;
    KZelTypedProperty<bool> KeepRatio;
    KZelTypedProperty<double> BackgroundAlphaTreshold;
    KZelTypedProperty<bool> ShowBackplate;
    KZelTypedProperty<double> BackPlaneOffsetX;
    KZelTypedProperty<double> BackPlaneOffsetY;
    KZelTypedProperty<double> BackPlaneRotation;
    KZelTypedProperty<double> BackPlaneScaleX;
    KZelTypedProperty<double> BackPlaneScaleY;
    KZelTypedProperty<zelObjectRef> BackgroundTexture;
    KZelTypedProperty<bool> FrontPlateFitImage;
    KZelTypedProperty<bool> FrontPlateCrop;
    KZelTypedProperty<bool> FrontPlateCenter;
    KZelTypedProperty<bool> FrontPlateKeepRatio;
    KZelTypedProperty<double> ForegroundOpacity;
    KZelTypedProperty<bool> ShowFrontplate;
    KZelTypedProperty<double> FrontPlaneOffsetX;
    KZelTypedProperty<double> FrontPlaneOffsetY;
    KZelTypedProperty<double> FrontPlaneRotation;
    KZelTypedProperty<double> FrontPlaneScaleX;
    KZelTypedProperty<double> FrontPlaneScaleY;
    KZelTypedProperty<zelObjectRef> ForegroundTexture;
    KZelTypedProperty<bool> DisplaySafeArea;
    KZelTypedProperty<bool> DisplaySafeAreaOnRender;
    KZelTypedProperty<ECameraSafeAreaDisplayStyle> SafeAreaDisplayStyle;
    KZelTypedProperty<double> SafeAreaAspectRatio;
    KZelTypedProperty<bool> Use2DMagnifierZoom;
    KZelTypedProperty<double> Magnifier2DZoom;
    KZelTypedProperty<double> Magnifier2DX;
    KZelTypedProperty<double> Magnifier2DY;
    KZelTypedProperty<ECameraProjectionType> ProjectionType;
    KZelTypedProperty<double> OrthoZoom;
    KZelTypedProperty<bool> UseRealTimeDOFAndAA;
    KZelTypedProperty<bool> UseDepthOfField;
    KZelTypedProperty<ECameraFocusSource> FocusSource;
    KZelTypedProperty<double> FocusAngle;
    KZelTypedProperty<double> FocusDistance;
    KZelTypedProperty<bool> UseAntialiasing;
    KZelTypedProperty<double> AntialiasingIntensity;
    KZelTypedProperty<ECameraAntialiasingMethod> AntialiasingMethod;
    KZelTypedProperty<bool> UseAccumulationBuffer;
    KZelTypedProperty<int> FrameSamplingCount;
    KZelTypedProperty<ECameraFrameSamplingType> FrameSamplingType;

protected:
    friend class KZelObjectClass<KZelCamera, KZelNodeAttribute>;
    KZelCamera(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCamera, KZelNodeAttribute>(manager, name)
    {
    }

    void Construct(const KZelObject* from) override;
    using KZelObject::Construct;
    /// The camera's properties first, then the attribute's.
    bool ConstructProperties(bool forceSet) override;

private:
    friend class KZelGlobalCameraSettings;
    /// The update id as that many property writes leave it.
    void AdvanceUpdateId(int writes);

    /// The pixel ratio that shows width by height pixels at that screen ratio; a side of 0
    /// counts 1. The format table's ratios are its results.
    static double ComputePixelRatio(unsigned int width, unsigned int height, double screenRatio);
    /// The lens's aperture in millimetres.
    double ApertureInMillimetres() const;

    KString mBackgroundFileName;
    KString mBackgroundMediaName;
    KString mForegroundFileName;
    KString mForegroundMediaName;
};

} // namespace zelsdk_2012_0

#endif
