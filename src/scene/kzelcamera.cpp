/*
 * Keeps a camera's settings as named properties and computes lens angles, projection matrices and
 * view tests from them. One ordered pass binds the properties and gives their defaults, both at
 * construction and on a reset. The setters keep related properties consistent: a size changed by
 * hand turns the matching preset into the custom one, and moving one clipping plane past the other
 * takes the other along. The projection reads the stored film back, focal length and planes, and
 * the view tests take the matrices their caller has computed from it.
 */
#include "scene/kzelcamera.h"

#include "geometry/kzeltexture.h"
#include "object/kzeldatatype.h"

#include <cmath>
#include <initializer_list>

namespace zelsdk_2012_0 {

namespace {

// Become the limits of NearPlane and FarPlane, which the plane setters then read back from the
// properties through IntoLimits.
const double kMinPlane = 0.001;
const double kMaxPlane = 600000.0;
// Both in degrees. Staying clear of 0 and 180 keeps the tangent of the half angle positive and
// finite.
const double kMinFieldOfView = 1.0;
const double kMaxFieldOfView = 179.0;
const double kMinPixelRatio = 0.05;
const double kMaxPixelRatio = 20.0;
// A floor for film width, film height and squeeze ratio, applied in SetFilmLength rather than as a
// property limit. Being above zero, it keeps the setters from storing a height that
// FilmAspectRatio would divide by as zero.
const double kMinFilmLength = 0.0001;
// SetAspect uses this floor for a side that holds a ratio and the next one for a side that holds a
// pixel count.
const double kMinAspectRatio = 0.001;
const double kMinAspectPixels = 1.0;

/// The angle that the focal length of a new camera is computed from.
const double kDefaultAngleOfView = 25.115;
/// The angle a camera is built with before its closing step.
const double kInitialAngleOfView = 40.0;
// Film sizes are stored in inches and the focal length in millimetres. The lens formulas therefore
// work in millimetres, while ComputePerspective brings both to centimetres.
const double kInchesToMillimetres = 25.4;
const double kInchesToCentimetres = 2.54;
const double kDegreesPerRadian = 57.29577951308232;
const double kRadiansPerDegree = 0.017453292519943295;

struct FormatPreset
{
    // The pixel size of the picture, with the width to height ratio it has when shown. The two may
    // disagree, and SetFormat makes up the difference with the pixel ratio.
    unsigned int mWidth;
    unsigned int mHeight;
    double mScreenRatio;
};

/// By ECameraFormat; a zero width marks the formats without a preset.
const FormatPreset kFormats[] = {
    {0, 0, 0.0},                  // Custom Format
    {720, 486, 1.3333333333},     // D1 NTSC
    {640, 480, 1.3333333333},     // NTSC
    {570, 486, 1.3333333333},     // PAL
    {720, 576, 1.3333333333},     // D1 PAL
    {1920, 1080, 1.7777777777},   // HD
    {640, 480, 1.3333333333},     // 640 x 480
    {320, 200, 1.3333333333},     // 320 x 200
    {320, 240, 1.3333333333},     // 320 x 240
    {0, 0, 0.0},                  // 128 x 128
    {1280, 1024, 1.3333333333},   // Full Screen
};

struct FilmPreset
{
    // Width and height are in inches. The squeeze ratio multiplies the width when the horizontal
    // aperture is computed.
    double mWidth;
    double mHeight;
    double mSqueezeRatio;
};

/// By ECameraApertureFormat, from 1 on.
const FilmPreset kFilms[] = {
    {0.404, 0.295, 1.0}, // 16mm Theatrical
    {0.493, 0.292, 1.0}, // Super 16mm
    {0.864, 0.630, 1.0}, // 35mm Academy
    {0.816, 0.612, 1.0}, // 35mm TV Projection
    {0.980, 0.735, 1.0}, // 35mm Full Aperture
    {0.825, 0.446, 1.0}, // 35mm 185 Projection
    {0.864, 0.732, 2.0}, // 35mm Anamorphic
    {2.066, 0.906, 1.0}, // 70mm Projection
    {1.485, 0.991, 1.0}, // VistaVision
    {2.080, 1.480, 1.0}, // DynaVision
    {2.772, 2.072, 1.0}, // IMax
};

/// Into the property's limits: the minimum when it is above the value, else the maximum
/// when the value is above that.
double IntoLimits(const KZelTypedProperty<double>& property, double value)
{
    // A NaN fails both comparisons and comes back as it is, so the callers turn away values that
    // are not finite beforehand.
    const double minimum = property.GetMin();
    const double maximum = property.GetMax();
    if (minimum > value)
        return minimum;
    return value > maximum ? maximum : value;
}

/// The value when it is above the floor, else the floor (a NaN included).
double AboveFloor(double value, double floor) { return value > floor ? value : floor; }

template <typename T>
void AddEnumTexts(KZelTypedProperty<T>& property, std::initializer_list<const char*> texts)
{
    // The texts are added in order, so a text's place in the list has to match the value of its
    // enumerator.
    property.AddEnumValues(texts.begin(), static_cast<int>(texts.size()));
}

// Keeps the default value out of template deduction: T then comes from the property alone, and the
// value converts to it instead of causing a conflict between two deduced types.
template <typename T>
struct Exactly
{
    using Type = T;
};

/// One pass over a camera's members.
struct Pass
{
    // The bindings are held by reference, so a pass is only good while its camera lives;
    // ConstructProperties keeps it on the stack.
    KZelObject* mOwner;
    KZelPropertyBindings& mBindings;
    bool mForceSet;
};

/// Binds a member and, when forced or new, gives it its flag and default.
template <typename T>
void Init(const Pass& pass, KZelTypedProperty<T>& member, const char* name, const KZelDataType& type,
          const typename Exactly<T>::Type& value, bool animatable = false)
{
    member.InitWithDefault(pass.mBindings, pass.mOwner, name, type, value, pass.mForceSet,
                           animatable ? ZelPropertyFlags::eZelAnimatable : ZelPropertyFlags::eZelNoFlag);
}

/// A plate: connections only, no flag and no value.
void InitPlate(const Pass& pass, KZelProperty& member, const char* name)
{
    // The handle that Bind returns is stored back in the member, which later connection calls go
    // through.
    member = pass.mBindings.Bind(pass.mOwner, member, DTReferenceObject, name, nullptr);
}

template <typename T>
void SetLimits(KZelTypedProperty<T>& property, const T& minimum, const T& maximum)
{
    property.SetMin(minimum);
    property.SetMax(maximum);
}

using Vector3 = zelVectorTemplate3<double>;

// An empty name reads as null, so a caller cannot tell a name that was set to empty text from one
// that was never set.
const char* TextOrNull(const KString& text) { return text.IsEmpty() ? nullptr : text.Buffer(); }

} // namespace

// Order matters in this pass, since some defaults are computed from members bound earlier:
// FilmAspectRatio needs the film width and height, and FocalLength also needs the squeeze ratio
// and the aperture mode. A new property that feeds such a default has to come before it. With
// forceSet the defaults replace present values; without it they only go to properties that are
// new.
bool KZelCamera::ConstructProperties(bool forceSet)
{
    // Only a construction leaves values inherited, and only a construction is unforced.
    const bool constructing = !forceSet;
    // Begin and End enclose the whole pass, the base class's properties included, and both must be
    // told the same about whether this is a construction.
    mBindings.Begin(*this, constructing);
    const Pass pass{this, mBindings, forceSet};
    const bool animatable = true;
    Init(pass, Position, "Position", DTDouble3, Vector3(0.0, 0.0, -50.0), animatable);
    Init(pass, UpVector, "UpVector", DTDouble3, Vector3(0.0, 1.0, 0.0), animatable);
    Init(pass, InterestPosition, "InterestPosition", DTDouble3, Vector3(0.0, 0.0, 0.0), animatable);
    Init(pass, Roll, "Roll", DTRoll, 0.0, animatable);
    Init(pass, OpticalCenterX, "OpticalCenterX", DTOpticalCenterX, 0.0, animatable);
    Init(pass, OpticalCenterY, "OpticalCenterY", DTOpticalCenterY, 0.0, animatable);
    Init(pass, BackgroundColor, "BackgroundColor", DTColor3, Vector3(0.63, 0.63, 0.63), animatable);
    Init(pass, TurnTable, "TurnTable", DTDouble, 0.0, animatable);
    Init(pass, DisplayTurnTableIcon, "DisplayTurnTableIcon", DTBool, false);
    Init(pass, UseMotionBlur, "UseMotionBlur", DTBool, false);
    Init(pass, UseRealTimeMotionBlur, "UseRealTimeMotionBlur", DTBool, true);
    Init(pass, MotionBlurIntensity, "Motion Blur Intensity", DTDouble, 1.0, animatable);
    Init(pass, AspectRatioMode, "AspectRatioMode", DTEnum, eWINDOW_SIZE);
    AddEnumTexts(AspectRatioMode,
                 {"Window Size", "Fixed Ratio", "Fixed Resolution", "Fixed Width", "Fixed Height"});
    Init(pass, AspectWidth, "AspectWidth", DTDouble, 320.0);
    Init(pass, AspectHeight, "AspectHeight", DTDouble, 200.0);
    Init(pass, PixelAspectRatio, "PixelAspectRatio", DTDouble, 1.0);
    // Set on each pass, forced or not. SetPixelRatio reads these limits from the property and has
    // no constants of its own.
    SetLimits(PixelAspectRatio, kMinPixelRatio, kMaxPixelRatio);
    Init(pass, FilmOffsetX, "FilmOffsetX", DTDouble, 0.0, animatable);
    Init(pass, FilmOffsetY, "FilmOffsetY", DTDouble, 0.0, animatable);
    // These two have to precede FilmAspectRatio. Their defaults give 0.816 / 0.612, about 1.3333.
    Init(pass, FilmWidth, "FilmWidth", DTDouble, 0.816);
    Init(pass, FilmHeight, "FilmHeight", DTDouble, 0.612);
    // Computed at its turn from the film back as it stands.
    Init(pass, FilmAspectRatio, "FilmAspectRatio", DTDouble, FilmWidth.Get() / FilmHeight.Get());
    Init(pass, FilmSqueezeRatio, "FilmSqueezeRatio", DTDouble, 1.0);
    Init(pass, FilmFormatIndex, "FilmFormatIndex", DTEnum, eCUSTOM_APERTURE_FORMAT);
    AddEnumTexts(FilmFormatIndex, {"Aperture Format", "16mm Theatrical", "Super 16mm", "35mm Academy",
                                   "35mm TV Projection", "35mm Full Aperture", "35mm 185 Projection",
                                   "35mm Anamorphic", "70mm Projection", "VistaVision", "DynaVision", "IMax"});
    Init(pass, PreScale, "PreScale", DTDouble, 1.0, animatable);
    Init(pass, FilmTranslateX, "FilmTranslateX", DTDouble, 0.0, animatable);
    Init(pass, FilmTranslateY, "FilmTranslateY", DTDouble, 0.0, animatable);
    Init(pass, FilmRollPivotX, "FilmRollPivotX", DTDouble, 0.0, animatable);
    Init(pass, FilmRollPivotY, "FilmRollPivotY", DTDouble, 0.0, animatable);
    Init(pass, FilmRollValue, "FilmRollValue", DTDouble, 0.0, animatable);
    Init(pass, FilmRollOrder, "FilmRollOrder", DTEnum, eROTATE_TRANSLATE);
    AddEnumTexts(FilmRollOrder, {"Rotate-Translate", "Translate-Rotate"});
    // Has to precede FocalLength. With the vertical default the aperture is the film height, 0.612
    // * 25.4 = 15.5448 mm, and 40 degrees then give a focal length of about 21.35 mm.
    Init(pass, ApertureMode, "ApertureMode", DTEnum, eVERTICAL);
    AddEnumTexts(ApertureMode, {"Horizontal And Vertical", "Horizontal", "Vertical", "Focal Length"});
    Init(pass, GateFit, "GateFit", DTEnum, eNO_FIT);
    AddEnumTexts(GateFit, {"No Fit", "Vertical Fit", "Horizontal Fit", "Fill Fit", "Overscan Fit", "Stretch Fit"});
    Init(pass, FieldOfView, "FieldOfView", DTFieldOfView, kInitialAngleOfView, animatable);
    SetLimits(FieldOfView, kMinFieldOfView, kMaxFieldOfView);
    // The 1.0 here and for the Y angle lasts only in an unforced pass; a forced one replaces both
    // with 40 at its end.
    Init(pass, FieldOfViewX, "FieldOfViewX", DTFieldOfViewX, 1.0, animatable);
    SetLimits(FieldOfViewX, kMinFieldOfView, kMaxFieldOfView);
    Init(pass, FieldOfViewY, "FieldOfViewY", DTFieldOfViewY, 1.0, animatable);
    SetLimits(FieldOfViewY, kMinFieldOfView, kMaxFieldOfView);
    // Computed at its turn from the film back and aperture mode as they stand.
    Init(pass, FocalLength, "FocalLength", DTDouble, ComputeFocalLength(kInitialAngleOfView), animatable);
    Init(pass, CameraFormat, "CameraFormat", DTEnum, eCUSTOM_FORMAT);
    AddEnumTexts(CameraFormat, {"Custom Format", "D1 NTSC", "NTSC", "PAL", "D1 PAL", "HD", "640 x 480", "320 x 200",
                                "320 x 240", "128 x 128", "Full Screen"});
    Init(pass, UseFrameColor, "UseFrameColor", DTBool, false);
    Init(pass, FrameColor, "FrameColor", DTColor3, Vector3(0.3, 0.3, 0.3));
    Init(pass, ShowName, "ShowName", DTBool, true);
    Init(pass, ShowInfoOnMoving, "ShowInfoOnMoving", DTBool, true);
    Init(pass, ShowGrid, "ShowGrid", DTBool, true);
    Init(pass, ShowOpticalCenter, "ShowOpticalCenter", DTBool, false);
    Init(pass, ShowAzimut, "ShowAzimut", DTBool, true);
    Init(pass, ShowTimeCode, "ShowTimeCode", DTBool, false);
    Init(pass, ShowAudio, "ShowAudio", DTBool, false);
    Init(pass, AudioColor, "AudioColor", DTVector3D, Vector3(0.0, 1.0, 0.0));
    // The default is written before the limits are set, so it has to lie within them by itself, as
    // 10 does between 0.001 and 600000.
    Init(pass, NearPlane, "NearPlane", DTDouble, 10.0);
    SetLimits(NearPlane, kMinPlane, kMaxPlane);
    Init(pass, FarPlane, "FarPlane", DTDouble, 4000.0);
    SetLimits(FarPlane, kMinPlane, kMaxPlane);
    Init(pass, AutoComputeClipPanes, "AutoComputeClipPanes", DTBool, false);
    Init(pass, ViewCameraToLookAt, "ViewCameraToLookAt", DTBool, true);
    Init(pass, ViewFrustumNearFarPlane, "ViewFrustumNearFarPlane", DTBool, false);
    Init(pass, ViewFrustumBackPlaneMode, "ViewFrustumBackPlaneMode", DTEnum, eWHEN_MEDIA);
    AddEnumTexts(ViewFrustumBackPlaneMode, {"Disabled", "Always", "When Media"});
    Init(pass, BackPlaneDistance, "BackPlaneDistance", DTDouble, 4000.0, animatable);
    Init(pass, BackPlaneDistanceMode, "BackPlaneDistanceMode", DTEnum, eABSOLUTE_FROM_CAMERA);
    AddEnumTexts(BackPlaneDistanceMode, {"Relative To Interest", "Absolute From Camera"});
    Init(pass, ViewFrustumFrontPlaneMode, "ViewFrustumFrontPlaneMode", DTEnum, eWHEN_MEDIA);
    AddEnumTexts(ViewFrustumFrontPlaneMode, {"Disabled", "Always", "When Media"});
    Init(pass, FrontPlaneDistance, "FrontPlaneDistance", DTDouble, 10.0, animatable);
    Init(pass, FrontPlaneDistanceMode, "FrontPlaneDistanceMode", DTEnum, eABSOLUTE_FROM_CAMERA);
    AddEnumTexts(FrontPlaneDistanceMode, {"Relative To Interest", "Absolute From Camera"});
    Init(pass, LockMode, "LockMode", DTBool, false);
    Init(pass, LockInterestNavigation, "LockInterestNavigation", DTBool, false);
    Init(pass, FitImage, "FitImage", DTBool, false);
    Init(pass, Crop, "Crop", DTBool, false);
    Init(pass, Center, "Center", DTBool, true);
    Init(pass, KeepRatio, "KeepRatio", DTBool, true);
    Init(pass, BackgroundAlphaTreshold, "BackgroundAlphaTreshold", DTDouble, 0.5);
    Init(pass, ShowBackplate, "ShowBackplate", DTBool, true);
    Init(pass, BackPlaneOffsetX, "BackPlaneOffsetX", DTDouble, 0.0, animatable);
    Init(pass, BackPlaneOffsetY, "BackPlaneOffsetY", DTDouble, 0.0, animatable);
    Init(pass, BackPlaneRotation, "BackPlaneRotation", DTDouble, 0.0, animatable);
    Init(pass, BackPlaneScaleX, "BackPlaneScaleX", DTDouble, 1.0, animatable);
    Init(pass, BackPlaneScaleY, "BackPlaneScaleY", DTDouble, 1.0, animatable);
    // The plates are connections only: no flag, no value.
    InitPlate(pass, BackgroundTexture, "Background Texture");
    Init(pass, FrontPlateFitImage, "FrontPlateFitImage", DTBool, true);
    Init(pass, FrontPlateCrop, "FrontPlateCrop", DTBool, false);
    Init(pass, FrontPlateCenter, "FrontPlateCenter", DTBool, true);
    Init(pass, FrontPlateKeepRatio, "FrontPlateKeepRatio", DTBool, true);
    Init(pass, ForegroundOpacity, "Foreground Opacity", DTDouble, 1.0);
    Init(pass, ShowFrontplate, "ShowFrontplate", DTBool, true);
    Init(pass, FrontPlaneOffsetX, "FrontPlaneOffsetX", DTDouble, 0.0, animatable);
    Init(pass, FrontPlaneOffsetY, "FrontPlaneOffsetY", DTDouble, 0.0, animatable);
    Init(pass, FrontPlaneRotation, "FrontPlaneRotation", DTDouble, 0.0, animatable);
    Init(pass, FrontPlaneScaleX, "FrontPlaneScaleX", DTDouble, 1.0, animatable);
    Init(pass, FrontPlaneScaleY, "FrontPlaneScaleY", DTDouble, 1.0, animatable);
    InitPlate(pass, ForegroundTexture, "Foreground Texture");
    Init(pass, DisplaySafeArea, "DisplaySafeArea", DTBool, false);
    Init(pass, DisplaySafeAreaOnRender, "DisplaySafeAreaOnRender", DTBool, false);
    Init(pass, SafeAreaDisplayStyle, "SafeAreaDisplayStyle", DTEnum, eSQUARE);
    AddEnumTexts(SafeAreaDisplayStyle, {"Round", "Square"});
    // Fourteen decimals, as files carry it; not 4/3.
    Init(pass, SafeAreaAspectRatio, "SafeAreaAspectRatio", DTDouble, 1.33333333333333);
    Init(pass, Use2DMagnifierZoom, "Use2DMagnifierZoom", DTBool, false);
    Init(pass, Magnifier2DZoom, "2D Magnifier Zoom", DTDouble, 100.0, animatable);
    Init(pass, Magnifier2DX, "2D Magnifier X", DTDouble, 50.0, animatable);
    Init(pass, Magnifier2DY, "2D Magnifier Y", DTDouble, 50.0, animatable);
    Init(pass, ProjectionType, "CameraProjectionType", DTEnum, ePERSPECTIVE);
    AddEnumTexts(ProjectionType, {"Perspective", "Orthogonal"});
    Init(pass, OrthoZoom, "OrthoZoom", DTDouble, 1.0);
    Init(pass, UseRealTimeDOFAndAA, "UseRealTimeDOFAndAA", DTBool, false);
    Init(pass, UseDepthOfField, "UseDepthOfField", DTBool, false);
    Init(pass, FocusSource, "FocusSource", DTEnum, eCAMERA_INTEREST);
    AddEnumTexts(FocusSource, {"Camera Interest", "Specific Distance"});
    Init(pass, FocusAngle, "FocusAngle", DTDouble, 3.5);
    Init(pass, FocusDistance, "FocusDistance", DTDouble, 200.0);
    Init(pass, UseAntialiasing, "UseAntialiasing", DTBool, false);
    Init(pass, AntialiasingIntensity, "AntialiasingIntensity", DTDouble, 0.77777);
    Init(pass, AntialiasingMethod, "AntialiasingMethod", DTEnum, eOVERSAMPLING_ANTIALIASING);
    AddEnumTexts(AntialiasingMethod, {"Oversampling Antialiasing", "Hardware Antialiasing"});
    Init(pass, UseAccumulationBuffer, "UseAccumulationBuffer", DTBool, false);
    Init(pass, FrameSamplingCount, "FrameSamplingCount", DTInteger, 7);
    Init(pass, FrameSamplingType, "FrameSamplingType", DTEnum, eSTOCHASTIC);
    AddEnumTexts(FrameSamplingType, {"Uniform", "Stochastic"});
    // Only a forced pass takes this closing step, so an unforced one keeps what Init gave or
    // found. By now the film back and aperture mode hold their defaults again, and the focal
    // length moves from about 21.35 to about 34.89 mm.
    if (forceSet) {
        // The angle as single precision holds it; the focal length from the exact angle.
        FieldOfView.Set(static_cast<double>(static_cast<float>(kDefaultAngleOfView)));
        FieldOfViewX.Set(kInitialAngleOfView);
        FieldOfViewY.Set(kInitialAngleOfView);
        FocalLength.Set(ComputeFocalLength(kDefaultAngleOfView));
    }
    // The base class adds its properties after the camera's own and still before End, and its
    // result is the result of the whole pass.
    const bool constructed = KZelNodeAttribute::ConstructProperties(forceSet);
    mBindings.End(*this, constructing);
    return constructed;
}

void KZelCamera::Construct(const KZelObject* from)
{
    // The first camera since the class default went builds it again, and its properties then
    // move up there: what its pass bound need not be searched for by its reset or by the
    // next camera.
    KZelObjectClass<KZelCamera, KZelNodeAttribute>::Construct(from);
    // Has to follow the base call, which is what may build the class default.
    mBindings.KeepAfterClassDefaultBuilt(*this);
}

KStringList KZelCamera::GetTypeFlags() const
{
    KStringList flags;
    flags.Add("Camera");
    return flags;
}

void KZelCamera::Reset()
{
    // As at construction. Members that still hold what a search by name would find keep
    // it; when they cannot, every property is found again through the name cache.
    const bool searching = !mBindings.IsCurrent(*this);
    // The answer in searching is taken once, before the pass. The pass binds the members anew, so
    // asking again afterwards could give a different answer and leave the Begin call without its
    // End.
    KZelProperty root = GetRootProperty();
    if (searching)
        root.BeginCreateOrFindProperty();
    // Forced, so that present values give way to the defaults and the closing step for the angles
    // runs as well.
    ConstructProperties(true);
    if (searching)
        root.EndCreateOrFindProperty();
}

void KZelCamera::AdvanceUpdateId(int writes)
{
    // One increment for each write counted; zero or a negative count changes nothing.
    for (int i = 0; i < writes; ++i)
        IncUpdateId();
}

// ---------------------------------------------------------------------------------------
// Lens

double KZelCamera::ApertureInMillimetres() const
{
    // Only the vertical mode measures the film height. The other modes, the combined and the focal
    // length one included, use the width with the squeeze applied. For the 35mm anamorphic preset
    // that is 0.732 * 25.4 = 18.5928 mm against 0.864 * 25.4 * 2 = 43.8912 mm.
    if (ApertureMode.Get() == eVERTICAL)
        return FilmHeight.Get() * kInchesToMillimetres;
    return FilmWidth.Get() * kInchesToMillimetres * FilmSqueezeRatio.Get();
}

// The inverse of ComputeFocalLength: twice the angle whose tangent is half the aperture over the
// focal length. With the default film back, about 34.89 mm gives back about 25.115 degrees. The
// result is returned and not stored, so the caller decides which angle property takes it.
double KZelCamera::ComputeFieldOfView(double focalLength) const
{
    // Without this a positive aperture over zero would be infinite and the angle would come out as
    // 180 degrees.
    if (focalLength == 0.0)
        return 0.0;
    return 2.0 * std::atan(ApertureInMillimetres() / focalLength * 0.5) * kDegreesPerRadian;
}

// Half the aperture over the tangent of half the angle, in millimetres. For 25.115 degrees and the
// default aperture of 15.5448 mm this is 15.5448 / 0.22275 / 2, about 34.89. The aperture mode
// decides which film side the angle spans, so the same angle gives another focal length in a
// horizontal mode.
double KZelCamera::ComputeFocalLength(double angleOfView) const
{
    // The tangent of zero would otherwise be the divisor.
    if (angleOfView == 0.0)
        return 0.0;
    return ApertureInMillimetres() / std::tan(angleOfView * kRadiansPerDegree * 0.5) * 0.5;
}

// ---------------------------------------------------------------------------------------
// Picture format

double KZelCamera::ComputePixelRatio(unsigned int width, unsigned int height, double screenRatio)
{
    // A zero side counts as one pixel, which keeps both divisions defined. For D1 NTSC the result
    // is 1.3333333333 / (720 / 486), about 0.9, and for Full Screen 1.3333333333 / (1280 / 1024),
    // about 1.0667.
    const double w = width == 0 ? 1.0 : static_cast<double>(width);
    const double h = height == 0 ? 1.0 : static_cast<double>(height);
    return screenRatio / (w / h);
}

// Works together with SetAspect and SetPixelRatio, which both call back here with the custom
// format. That call ends at the first test, since the custom entry has no width, so the recursion
// goes one level deep and changes nothing but CameraFormat.
void KZelCamera::SetFormat(ECameraFormat format)
{
    // Read before SetAspect below puts the camera into fixed resolution mode; the switch at the
    // end needs the earlier mode.
    const ECameraAspectRatioMode previousMode = AspectRatioMode.Get();
    const int index = static_cast<int>(format);
    const int count = static_cast<int>(sizeof(kFormats) / sizeof(kFormats[0]));
    // Values outside the table and entries without a width, which are Custom Format and 128 x 128,
    // make the format custom and leave the sizes, the mode and the pixel ratio alone.
    if (index < 0 || index >= count || kFormats[index].mWidth == 0) {
        CameraFormat.Set(eCUSTOM_FORMAT);
        return;
    }
    const FormatPreset& preset = kFormats[index];
    SetAspect(eFIXED_RESOLUTION, preset.mWidth, preset.mHeight);
    SetPixelRatio(ComputePixelRatio(preset.mWidth, preset.mHeight, preset.mScreenRatio));
    // Has to come after the two setters above, since each of them may have made the format custom.
    CameraFormat.Set(format);
    // Back to the mode the camera was in, from the values now stored.
    switch (previousMode) {
    case eFIXED_RATIO:
        // The width becomes the picture's ratio with the pixel ratio included: for D1 NTSC 720 /
        // 486 * 0.9, about 1.3333. It has to be computed before the height is overwritten with 1.
        AspectWidth.Set(AspectWidth.Get() / AspectHeight.Get() * PixelAspectRatio.Get());
        AspectHeight.Set(1.0);
        AspectRatioMode.Set(eFIXED_RATIO);
        break;
    case eFIXED_WIDTH:
        // The width stays in pixels and the height becomes a fraction of it: for D1 NTSC 486 / 720
        // = 0.675.
        AspectHeight.Set(AspectHeight.Get() / AspectWidth.Get());
        AspectRatioMode.Set(eFIXED_WIDTH);
        break;
    case eFIXED_HEIGHT:
        // The mirror case, with the height left in pixels: for HD the width becomes 1920 / 1080,
        // about 1.7778.
        AspectWidth.Set(AspectWidth.Get() / AspectHeight.Get());
        AspectRatioMode.Set(eFIXED_HEIGHT);
        break;
    // A camera that was in window size or fixed resolution mode stays in fixed resolution, with
    // the preset's pixel sizes.
    default:
        break;
    }
}

// What the two numbers mean depends on the mode: pixels for a fixed resolution, one side in pixels
// and the other as a ratio to it for a fixed width or height. A NaN given to a floored side
// becomes the floor.
void KZelCamera::SetAspect(ECameraAspectRatioMode mode, double width, double height)
{
    switch (mode) {
    case eWINDOW_SIZE:
        // Window size is the one mode that stores both sides as given, with no floor.
        AspectWidth.Set(width);
        AspectHeight.Set(height);
        break;
    case eFIXED_RATIO:
        // The ratio is kept in the width over a height of 1, so the height passed in is ignored.
        AspectWidth.Set(AboveFloor(width, kMinAspectRatio));
        AspectHeight.Set(1.0);
        break;
    case eFIXED_RESOLUTION:
        AspectWidth.Set(AboveFloor(width, kMinAspectPixels));
        AspectHeight.Set(AboveFloor(height, kMinAspectPixels));
        break;
    case eFIXED_WIDTH:
        AspectWidth.Set(AboveFloor(width, kMinAspectPixels));
        AspectHeight.Set(AboveFloor(height, kMinAspectRatio));
        break;
    case eFIXED_HEIGHT:
        AspectWidth.Set(AboveFloor(width, kMinAspectRatio));
        AspectHeight.Set(AboveFloor(height, kMinAspectPixels));
        break;
    }
    // Sizes given by hand no longer match a preset. SetFormat itself comes through here and writes
    // its own format again afterwards.
    SetFormat(eCUSTOM_FORMAT);
    AspectRatioMode.Set(mode);
}

void KZelCamera::SetPixelRatio(double ratio)
{
    // The comparison is with the ratio as given, before it is limited. Setting the stored ratio
    // again keeps the format, but with 20 stored, a call with 30 writes 20 once more and still
    // makes the format custom.
    if (!std::isfinite(ratio) || ratio == PixelAspectRatio.Get())
        return;
    PixelAspectRatio.Set(IntoLimits(PixelAspectRatio, ratio));
    SetFormat(eCUSTOM_FORMAT);
}

// ---------------------------------------------------------------------------------------
// Film back

void KZelCamera::SetApertureFormat(ECameraApertureFormat format)
{
    // The enumerators count from 1 while the table counts from 0, hence the index less one below.
    // Value 1 therefore takes the first row, 0.404 by 0.295 inches.
    const int index = static_cast<int>(format);
    const int count = static_cast<int>(sizeof(kFilms) / sizeof(kFilms[0]));
    if (index >= 1 && index <= count) {
        const FilmPreset& preset = kFilms[index - 1];
        FilmFormatIndex.Set(format);
        FilmWidth.Set(preset.mWidth);
        FilmHeight.Set(preset.mHeight);
        FilmSqueezeRatio.Set(preset.mSqueezeRatio);
    } else {
        // Only the format changes here; width, height and squeeze stay, which lets the three film
        // setters call this after writing their own value.
        FilmFormatIndex.Set(eCUSTOM_APERTURE_FORMAT);
    }
    // Done for presets and custom sizes alike, so the stored ratio follows the film back: 35mm
    // Academy gives 0.864 / 0.630, about 1.3714. The squeeze ratio is not part of it.
    FilmAspectRatio.Set(FilmWidth.Get() / FilmHeight.Get());
}

// Neither the stored angles nor the focal length is recomputed here, though later calls of the two
// lens formulas use the new mode.
void KZelCamera::SetApertureMode(ECameraApertureMode mode) { ApertureMode.Set(mode); }

namespace {

/// A film length changed by hand; the caller then makes the film format custom. False when
/// nothing was to be written.
bool SetFilmLength(KZelTypedProperty<double>& property, double value)
{
    // A value that is not finite or already stored reports false, and the caller then keeps the
    // film format. Zero and negative values do count as changes and are stored as 0.0001.
    if (!std::isfinite(value) || value == property.Get())
        return false;
    property.Set(AboveFloor(value, kMinFilmLength));
    return true;
}

} // namespace

// Going through SetApertureFormat rather than writing FilmFormatIndex directly also brings
// FilmAspectRatio up to date.
void KZelCamera::SetApertureWidth(double width)
{
    if (SetFilmLength(FilmWidth, width))
        SetApertureFormat(eCUSTOM_APERTURE_FORMAT);
}

void KZelCamera::SetApertureHeight(double height)
{
    if (SetFilmLength(FilmHeight, height))
        SetApertureFormat(eCUSTOM_APERTURE_FORMAT);
}

// Shares the floor of the film lengths. The film format becomes custom as well, because a squeeze
// ratio belongs to each preset.
void KZelCamera::SetSqueezeRatio(double ratio)
{
    if (SetFilmLength(FilmSqueezeRatio, ratio))
        SetApertureFormat(eCUSTOM_APERTURE_FORMAT);
}

// ---------------------------------------------------------------------------------------
// Clipping planes

void KZelCamera::SetNearPlane(double distance)
{
    if (!std::isfinite(distance))
        return;
    // The limited value is what gets compared below, so it is read back from the property instead
    // of using the argument.
    NearPlane.Set(IntoLimits(NearPlane, distance));
    const double nearDistance = NearPlane.Get();
    const double farDistance = FarPlane.Get();
    // The far plane is pushed out when the near plane passes it: near 5000 against far 4000 makes
    // both 5000. Equal planes may be stored, but ComputePerspective builds no projection from
    // them.
    FarPlane.Set(nearDistance > farDistance ? nearDistance : farDistance);
}

void KZelCamera::SetFarPlane(double distance)
{
    if (!std::isfinite(distance))
        return;
    FarPlane.Set(IntoLimits(FarPlane, distance));
    const double nearDistance = NearPlane.Get();
    const double farDistance = FarPlane.Get();
    // The mirror of SetNearPlane: a far plane of 5 against a near plane of 10 pulls the near plane
    // in to 5.
    NearPlane.Set(farDistance > nearDistance ? nearDistance : farDistance);
}

// ---------------------------------------------------------------------------------------
// Projection

KZelMatrix KZelCamera::ComputePerspective(int width, int height, bool includeFilmOffset) const
{
    // Returned untouched when a projection cannot be built, which is how ComputeWorldToScreen
    // recognises that case. The test below is written as a negated conjunction so that a NaN,
    // which fails each comparison, is refused too. Equal near and far planes are refused because
    // their difference is a divisor.
    KZelMatrix m;
    const double nearDistance = NearPlane.Get();
    const double farDistance = FarPlane.Get();
    const double focalLength = FocalLength.Get();
    // A viewport without width would give an infinite scale.
    if (!(width > 0 && height > 0 && FilmWidth.Get() > 0.0 && focalLength > 0.0 && nearDistance > 0.0 &&
          nearDistance < farDistance))
        return m;
    const double aspect = static_cast<double>(width) / static_cast<double>(height);
    double fw = 0.0;
    double fh = 0.0;
    const ECameraProjectionType projection = ProjectionType.Get();
    switch (projection) {
    case ePERSPECTIVE: {
        fw = FilmWidth.Get() * kInchesToCentimetres;
        fh = FilmHeight.Get() * kInchesToCentimetres;
        // The tangent of half the vertical angle, derived from the film width and the viewport's
        // shape; the film height plays no part in it. With a 0.816 inch film, 34.89 mm and a 640
        // by 480 viewport it is 2.07264 / (2 * 3.489 * 640 / 480), about 0.2228. Dividing by 10
        // turns the focal length into centimetres to match fw.
        const double x = static_cast<double>(height) / ((static_cast<double>(width) / fw) * (focalLength / 10.0) * 2.0);
        // The arctangent and tangent cancel out, so s is one over x, about 4.489 in the same
        // example.
        const double s = 1.0 / std::tan(std::atan(x) * 2.0 * 0.5);
        // Dividing by the aspect leaves twice the focal length over the film width, about 3.367,
        // whatever the viewport's shape.
        m.Set(0, 0, s / aspect);
        m.Set(1, 1, s);
        m.Set(2, 2, (farDistance + nearDistance) / (nearDistance - farDistance));
        m.Set(2, 3, -1.0);
        m.Set(3, 2, farDistance * 2.0 * nearDistance / (nearDistance - farDistance));
        break;
    }
    case eORTHOGONAL: {
        const double zoom = OrthoZoom.Get();
        // The visible area is the film back times the zoom, so a larger zoom shows more and scales
        // things down. The viewport's size has no effect in this mode beyond the checks above.
        fw = zoom * FilmWidth.Get() * kInchesToCentimetres;
        fh = zoom * FilmHeight.Get() * kInchesToCentimetres;
        m.Set(0, 0, 2.0 / fw);
        m.Set(1, 1, 2.0 / fh);
        // Together with the entry (3, 2), a z of -near comes to -1 and a z of -far to +1: with
        // planes at 10 and 4000, 20 / 3990 - 4010 / 3990 is -1.
        m.Set(2, 2, -2.0 / (farDistance - nearDistance));
        m.Set(3, 2, -((farDistance + nearDistance) / (farDistance - nearDistance)));
        break;
    }
    // A projection type that is neither of the two gives the same untouched matrix as a refused
    // input.
    default:
        return m;
    }
    if (includeFilmOffset) {
        double ox = FilmOffsetX.Get() * kInchesToCentimetres;
        double oy = FilmOffsetY.Get() * kInchesToCentimetres;
        if (projection == eORTHOGONAL) {
            // The zoom is already in fw and fh, so it has to be in the offset as well. It then
            // cancels out, and the shift is the same share of the film in both projections.
            ox *= OrthoZoom.Get();
            oy *= OrthoZoom.Get();
        }
        // Turns the offset into screen units, where the film's width spans 2: an offset of 0.0816
        // inches on a 0.816 inch film is 0.2, and the picture moves by -0.2.
        ox = ox / fw * 2.0;
        oy = oy / fh * 2.0;
        KZelXMatrix shift;
        shift.SetT(KZelVector4(-ox, -oy, 0.0, 1.0));
        // Multiplied from the left, so the shift applies after the projection, in the units the
        // offset was just brought to.
        m = KZelMatrix(shift) * m;
    }
    return m;
}

KZelMatrix KZelCamera::ComputeWorldToScreen(int width, int height, const KZelXMatrix& worldToCamera) const
{
    const KZelMatrix projection = ComputePerspective(width, height, true);
    // A refused projection is passed on as a default matrix. Multiplying it by the camera's
    // transform would hide the failure from the caller.
    if (projection == KZelMatrix())
        return KZelMatrix();
    // The camera looks down its X axis; the projection looks down -Z.
    KZelXMatrix turn;
    // A quarter turn about Y takes +X to -Z, so a point at (10, 0, 0) before the camera arrives at
    // (0, 0, -10).
    turn.SetR(KZelVector4(0.0, 90.0, 0.0, 1.0));
    // Read from right to left: world to camera, then the turn, then the projection. Another order
    // would turn or project in the wrong space.
    return (projection * KZelMatrix(turn)) * KZelMatrix(worldToCamera);
}

bool KZelCamera::IsPointInView(const KZelMatrix& worldToScreen, const KZelMatrix& worldToCamera,
                               const KZelVector4& point) const
{
    // The first component is the depth, since the camera looks along its X axis. It is tested
    // before the screen position because a point behind the camera can still land within the
    // screen's range once it is divided by its weight. Both planes count as inside, and a NaN
    // depth is refused.
    const double depth = worldToCamera.MultNormalize(point)[0];
    if (!(depth >= NearPlane.Get() && FarPlane.Get() >= depth))
        return false;
    const KZelVector4 s = worldToScreen.MultNormalize(point);
    // The edges themselves are in view. The bounding box test below leaves them out.
    return s[0] >= -1.0 && s[0] <= 1.0 && s[1] >= -1.0 && s[1] <= 1.0;
}

bool KZelCamera::IsBoundingBoxInView(const KZelMatrix& worldToScreen, const KZelMatrix& worldToCamera,
                                     const KZelVector4* points) const
{
    // The caller has to supply eight corners; null is the only case that can be caught here.
    if (!points)
        return false;
    const int kCorners = 8;
    const double nearDistance = NearPlane.Get();
    const double farDistance = FarPlane.Get();
    // The two flags may be met by different corners, so a box reaching from before the near plane
    // to beyond the far plane passes although no corner lies between them. With planes at 10 and
    // 4000, depths of 5 and 5000 pass together, while eight corners at 5 fail.
    bool inFrontOfNear = false;
    bool beforeFar = false;
    for (int i = 0; i < kCorners; ++i) {
        const double depth = worldToCamera.MultNormalize(points[i])[0];
        inFrontOfNear = inFrontOfNear || depth >= nearDistance;
        beforeFar = beforeFar || depth <= farDistance;
    }
    if (!inFrontOfNear || !beforeFar)
        return false;
    // Some corner on the inner side of each screen edge.
    bool right = false;
    // A box is ruled out only when all its corners lie on or beyond the same edge. A box that
    // surrounds the whole view therefore counts as visible with no corner on the screen. The test
    // leans towards true: a box near a corner of the view may pass without being seen.
    bool left = false;
    bool below = false;
    bool above = false;
    for (int i = 0; i < kCorners; ++i) {
        const KZelVector4 s = worldToScreen.MultNormalize(points[i]);
        // Each flag is named after the side of an edge that a corner lies on: right means to the
        // right of the left edge at -1.
        right = right || s[0] > -1.0;
        left = left || s[0] < 1.0;
        below = below || s[1] < 1.0;
        above = above || s[1] > -1.0;
    }
    return right && left && below && above;
}

// ---------------------------------------------------------------------------------------
// Media and plates

void KZelCamera::SetBackgroundFileName(const char* name) { mBackgroundFileName = name; }
const char* KZelCamera::GetBackgroundFileName() const { return TextOrNull(mBackgroundFileName); }
void KZelCamera::SetBackgroundMediaName(const char* name) { mBackgroundMediaName = name; }
const char* KZelCamera::GetBackgroundMediaName() const { return TextOrNull(mBackgroundMediaName); }
void KZelCamera::SetForegroundFileName(const char* name) { mForegroundFileName = name; }
const char* KZelCamera::GetForegroundFileName() const { return TextOrNull(mForegroundFileName); }
void KZelCamera::SetForegroundMediaName(const char* name) { mForegroundMediaName = name; }
const char* KZelCamera::GetForegroundMediaName() const { return TextOrNull(mForegroundMediaName); }

void KZelCamera::SetForegroundTexture(KZelTexture* texture) { ForegroundTexture.ConnectSrcObject(texture); }

KZelTexture* KZelCamera::GetForegroundTexture() const
{
    // The class id narrows the search to textures, so index 0 is the first texture and not just
    // the first object connected.
    return KZelCheckedCast<KZelTexture>(ForegroundTexture.GetSrcObject(KZelTexture::ClassId, 0));
}

KZelObject& KZelCamera::Copy(const KZelObject& other)
{
    // A refused source leaves the camera as it was, names included.
    if (!Copyable(other))
        return *this;
    KZelNodeAttribute::Copy(other);
    // The background names are plain members, so they are copied here by hand, after the base
    // class has copied its part.
    if (const KZelCamera* camera = dynamic_cast<const KZelCamera*>(&other)) {
        mBackgroundMediaName = camera->mBackgroundMediaName;
        mBackgroundFileName = camera->mBackgroundFileName;
    }
    return *this;
}

} // namespace zelsdk_2012_0
