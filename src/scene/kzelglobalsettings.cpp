/*
 * Keeps scene-wide settings in properties and converts between them and the axis, unit, colour and
 * time types that callers use. ConstructProperties declares the properties with their defaults,
 * and Construct, once its base part has run, fills the object from a source or, without one,
 * through Init. Two values also live outside the properties: the axis system, which is rebuilt
 * from six properties when asked for, and the ambient alpha, which the colour property has no room
 * for. Construct and Copy therefore carry both by hand.
 */
#include "scene/kzelglobalsettings.h"

namespace zelsdk_2012_0 {

const char* KZelGlobalSettings::ePRODUCER_PERSPECTIVE = "Producer Perspective";
const char* KZelGlobalSettings::ePRODUCER_TOP = "Producer Top";
const char* KZelGlobalSettings::ePRODUCER_BOTTOM = "Producer Bottom";
const char* KZelGlobalSettings::ePRODUCER_FRONT = "Producer Front";
const char* KZelGlobalSettings::ePRODUCER_BACK = "Producer Back";
const char* KZelGlobalSettings::ePRODUCER_RIGHT = "Producer Right";
const char* KZelGlobalSettings::ePRODUCER_LEFT = "Producer Left";

namespace {

/// One second in ticks: the default length of the time line.
const KTime kOneSecond(46186158000LL);

// Added to TimeMode in this order, while the property stores a number, so a name inserted in the
// middle would shift the ones after it.
const char* const kTimeModeNames[] = {"Default",       "Frames120",      "Frames100", "Frames60",
                                      "Frames50",      "Frames48",       "Frames30",  "Frames30_Drop",
                                      "NTSC_DropFrame", "NTSC_FullFrame", "PAL",       "Cinema",
                                      "Frames1000",    "Cinema_ND",      "Custom",    "TimeModeCount"};

/// The mode a stored value stands for: itself, else the process-wide mode, else 30 frames
/// per second.
KTime::ETimeMode ResolveTimeMode(int stored)
{
    // Tested as an int before the cast, since the property can hold any number: a stored -3 fails
    // here and is handled like 0, by asking for the process-wide mode.
    if (stored > KTime::eTimeModeDefault && stored <= KTime::eTimeModeCustom)
        return static_cast<KTime::ETimeMode>(stored);
    const KTime::ETimeMode global = KTime::GetGlobalTimeMode();
    return global != KTime::eTimeModeDefault ? global : KTime::eTimeMode30;
}

} // namespace

bool KZelGlobalSettings::ConstructProperties(bool forceSet)
{
    UpAxis.InitWithDefault(this, "UpAxis", DTInteger, 1, forceSet);
    UpAxisSign.InitWithDefault(this, "UpAxisSign", DTInteger, 1, forceSet);
    FrontAxis.InitWithDefault(this, "FrontAxis", DTInteger, 2, forceSet);
    FrontAxisSign.InitWithDefault(this, "FrontAxisSign", DTInteger, 1, forceSet);
    CoordAxis.InitWithDefault(this, "CoordAxis", DTInteger, 0, forceSet);
    CoordAxisSign.InitWithDefault(this, "CoordAxisSign", DTInteger, 1, forceSet);
    // -1 marks the original up axis as not set. Init does not write this property or its sign.
    OriginalUpAxis.InitWithDefault(this, "OriginalUpAxis", DTInteger, -1, forceSet);
    OriginalUpAxisSign.InitWithDefault(this, "OriginalUpAxisSign", DTInteger, 1, forceSet);
    UnitScaleFactor.InitWithDefault(this, "UnitScaleFactor", DTDouble, 1.0, forceSet);
    OriginalUnitScaleFactor.InitWithDefault(this, "OriginalUnitScaleFactor", DTDouble, 1.0, forceSet);
    AmbientColor.InitWithDefault(this, "AmbientColor", DTColor3, zelVectorTemplate3<double>(0.0), forceSet);
    DefaultCamera.InitWithDefault(this, "DefaultCamera", DTString, KString(ePRODUCER_PERSPECTIVE), forceSet);
    TimeMode.InitWithDefault(this, "TimeMode", DTEnum, 0, forceSet);
    for (const char* name : kTimeModeNames)
        TimeMode.AddEnumValue(name);
    TimeSpanStart.InitWithDefault(this, "TimeSpanStart", DTTime, KTime(0), forceSet);
    // The property's default is 0, but Init stores one second, so an object made without a source
    // starts with a span that is not empty.
    TimeSpanStop.InitWithDefault(this, "TimeSpanStop", DTTime, KTime(0), forceSet);
    return true;
}

void KZelGlobalSettings::Construct(const KZelObject* from)
{
    KZelObject::Construct(from);
    // The cast gives null both for no source and for a source of another class, and both cases go
    // through Init.
    if (const KZelGlobalSettings* source = dynamic_cast<const KZelGlobalSettings*>(from)) {
        mAxisSystem = source->mAxisSystem;
        mAmbientAlpha = source->mAmbientAlpha;
    } else {
        Init();
    }
}

void KZelGlobalSettings::Init()
{
    WriteAxisProperties();
    UnitScaleFactor.Set(1.0);
    OriginalUnitScaleFactor.Set(1.0);
    SetAmbientColor(KZelColor(0.0, 0.0, 0.0));
    DefaultCamera.Set(KString(ePRODUCER_PERSPECTIVE));
    TimeMode.Set(KTime::eTimeModeDefault);
    TimeSpanStart.Set(KTime(0));
    TimeSpanStop.Set(kOneSecond);
}

void KZelGlobalSettings::WriteAxisProperties()
{
    UpAxis.Set(mAxisSystem.GetUpAxis().mAxis);
    UpAxisSign.Set(mAxisSystem.GetUpAxis().mSign);
    FrontAxis.Set(mAxisSystem.GetFrontAxis().mAxis);
    FrontAxisSign.Set(mAxisSystem.GetFrontAxis().mSign);
    CoordAxis.Set(mAxisSystem.GetCoordAxis().mAxis);
    CoordAxisSign.Set(mAxisSystem.GetCoordAxis().mSign);
}

void KZelGlobalSettings::SetAxisSystem(const KZelAxisSystem& axes)
{
    mAxisSystem = axes;
    WriteAxisProperties();
}

KZelAxisSystem KZelGlobalSettings::GetAxisSystem()
{
    // The properties are public and can be written without SetAxisSystem, so the member is
    // refreshed from them here, which is why this getter is not const.
    mAxisSystem = KZelAxisSystem({UpAxis.Get(), UpAxisSign.Get()}, {FrontAxis.Get(), FrontAxisSign.Get()},
                                 {CoordAxis.Get(), CoordAxisSign.Get()});
    return mAxisSystem;
}

void KZelGlobalSettings::SetOriginalUpAxis(const KZelAxisSystem& axes)
{
    OriginalUpAxis.Set(axes.GetUpAxis().mAxis);
    OriginalUpAxisSign.Set(axes.GetUpAxis().mSign);
}

int KZelGlobalSettings::GetOriginalUpAxis() const
{
    const int axis = OriginalUpAxis.Get();
    // A stored 7 comes back as -1, so a caller can use any result from 0 up as an axis index.
    return axis >= 0 && axis <= 2 ? axis : -1;
}

// Only the scale factor is stored; a multiplier other than 1 in the unit is not given back by
// GetSystemUnit.
void KZelGlobalSettings::SetSystemUnit(const KZelSystemUnit& unit) { UnitScaleFactor.Set(unit.GetScaleFactor()); }

KZelSystemUnit KZelGlobalSettings::GetSystemUnit() const { return KZelSystemUnit(UnitScaleFactor.Get(), 1.0); }

void KZelGlobalSettings::SetOriginalSystemUnit(const KZelSystemUnit& unit)
{
    OriginalUnitScaleFactor.Set(unit.GetScaleFactor());
}

KZelSystemUnit KZelGlobalSettings::GetOriginalSystemUnit() const
{
    return KZelSystemUnit(OriginalUnitScaleFactor.Get(), 1.0);
}

void KZelGlobalSettings::SetAmbientColor(KZelColor color)
{
    AmbientColor.Set(zelVectorTemplate3<double>(color[0], color[1], color[2]));
    mAmbientAlpha = color[3];
}

KZelColor KZelGlobalSettings::GetAmbientColor() const
{
    const zelVectorTemplate3<double> color = AmbientColor.Get();
    return KZelColor(color[0], color[1], color[2], mAmbientAlpha);
}

bool KZelGlobalSettings::SetDefaultCamera(const char* name)
{
    // Any name but null is taken; it is not compared with the producer camera names.
    if (!name)
        return false;
    DefaultCamera.Set(KString(name));
    return true;
}

KString KZelGlobalSettings::GetDefaultCamera() const { return DefaultCamera.Get(); }

// Stored unresolved, so a scene on mode 0 follows later changes of the process-wide mode.
void KZelGlobalSettings::SetTimeMode(KTime::ETimeMode mode) { TimeMode.Set(mode); }

KTime::ETimeMode KZelGlobalSettings::GetTimeMode() const { return ResolveTimeMode(TimeMode.Get()); }

void KZelGlobalSettings::SetTimelineDefaultTimeSpan(const KTimeSpan& span)
{
    TimeSpanStart.Set(span.GetStart());
    TimeSpanStop.Set(span.GetStop());
}

void KZelGlobalSettings::GetTimelineDefaultTimeSpan(KTimeSpan& span) const
{
    span.Set(TimeSpanStart.Get(), TimeSpanStop.Get());
}

KZelObject& KZelGlobalSettings::Copy(const KZelObject& other)
{
    // The static_cast below relies on this check; a refused source leaves the object as it was.
    if (!Copyable(other))
        return *this;
    KZelObject::Copy(other);
    const KZelGlobalSettings& source = static_cast<const KZelGlobalSettings&>(other);
    mAxisSystem = source.mAxisSystem;
    // Going through getter and setter brings the alpha along with the three channels of the
    // property.
    SetAmbientColor(source.GetAmbientColor());
    DefaultCamera.Set(source.GetDefaultCamera());
    // Fixes the mode at the time of copying: with the source at 0 and no process-wide mode chosen,
    // the copy stores eTimeMode30 and no longer follows the process-wide mode.
    TimeMode.Set(ResolveTimeMode(source.TimeMode.Get()));
    TimeSpanStart.Set(source.TimeSpanStart.Get());
    TimeSpanStop.Set(source.TimeSpanStop.Get());
    return *this;
}

} // namespace zelsdk_2012_0
