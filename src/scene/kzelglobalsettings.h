#ifndef ZEL_SCENE_KZELGLOBALSETTINGS_H
#define ZEL_SCENE_KZELGLOBALSETTINGS_H

#include "core/ktime.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelcolor.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelsystemunit.h"

namespace zelsdk_2012_0 {

/// The settings of a whole scene, kept in properties so that they are saved, read and copied
/// like any: axis system and the original up axis, units, ambient colour, default camera,
/// time mode and the time line's default span.
class KZelGlobalSettings : public KZelObjectClass<KZelGlobalSettings, KZelObject>
{
public:
    // The names of the producer cameras.
    static const char* ePRODUCER_PERSPECTIVE;
    static const char* ePRODUCER_TOP;
    static const char* ePRODUCER_BOTTOM;
    static const char* ePRODUCER_FRONT;
    static const char* ePRODUCER_BACK;
    static const char* ePRODUCER_RIGHT;
    static const char* ePRODUCER_LEFT;

    /// Writes the six axis properties too.
    void SetAxisSystem(const KZelAxisSystem& axes);
    /// As the six axis properties hold it now, unchecked.
    KZelAxisSystem GetAxisSystem();
    /// The up axis of axes, as the file's.
    void SetOriginalUpAxis(const KZelAxisSystem& axes);
    /// 0, 1 or 2; -1 when not set or out of range.
    int GetOriginalUpAxis() const;

    void SetSystemUnit(const KZelSystemUnit& unit);
    /// The scale factor with multiplier 1.
    KZelSystemUnit GetSystemUnit() const;
    void SetOriginalSystemUnit(const KZelSystemUnit& unit);
    KZelSystemUnit GetOriginalSystemUnit() const;

    /// Alpha is kept beside the property, which holds red, green and blue.
    void SetAmbientColor(KZelColor color);
    KZelColor GetAmbientColor() const;

    /// False, with nothing changed, for a null name.
    bool SetDefaultCamera(const char* name);
    KString GetDefaultCamera() const;

    /// Mode 0 stands for the process-wide mode.
    void SetTimeMode(KTime::ETimeMode mode);
    /// The stored mode, else the process-wide one, else 30 frames per second. A stored value
    /// that is no mode counts as 0.
    KTime::ETimeMode GetTimeMode() const;

    void SetTimelineDefaultTimeSpan(const KTimeSpan& span);
    void GetTimelineDefaultTimeSpan(KTimeSpan& span) const;

    /// Properties and axis system of other; its time mode resolved, so never 0.
    KZelObject& Copy(const KZelObject& other) override;

    KZelTypedProperty<int> UpAxis;
    KZelTypedProperty<int> UpAxisSign;
    KZelTypedProperty<int> FrontAxis;
    KZelTypedProperty<int> FrontAxisSign;
    KZelTypedProperty<int> CoordAxis;
    KZelTypedProperty<int> CoordAxisSign;
    KZelTypedProperty<int> OriginalUpAxis;
    KZelTypedProperty<int> OriginalUpAxisSign;
    KZelTypedProperty<double> UnitScaleFactor;
    KZelTypedProperty<double> OriginalUnitScaleFactor;
    KZelTypedProperty<zelVectorTemplate3<double>> AmbientColor;
    KZelTypedProperty<KString> DefaultCamera;
    /// Any int may be read here; GetTimeMode tells what counts.
    KZelTypedProperty<int> TimeMode;
    KZelTypedProperty<KTime> TimeSpanStart;
    KZelTypedProperty<KTime> TimeSpanStop;

protected:
    friend class KZelObjectClass<KZelGlobalSettings, KZelObject>;
    KZelGlobalSettings(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelGlobalSettings, KZelObject>(manager, name), mAxisSystem(KZelAxisSystem::Animora)
    {
    }

    bool ConstructProperties(bool forceSet) override;
    void Construct(const KZelObject* from) override;

private:
    /// The values of a settings object made without a source.
    void Init();
    void WriteAxisProperties();

    KZelAxisSystem mAxisSystem;
    /// The ambient colour's alpha: files store it with the colour.
    double mAmbientAlpha = 1.0;
};

} // namespace zelsdk_2012_0

#endif
