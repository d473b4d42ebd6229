#ifndef ZEL_SCENE_KZELGLOBALLIGHTSETTINGS_H
#define ZEL_SCENE_KZELGLOBALLIGHTSETTINGS_H

#include "core/karraytemplate.h"
#include "core/kerror.h"
#include "math/kzelcolor.h"
#include "math/kzelvector4.h"

namespace zelsdk_2012_0 {

class KZelScene;

/// A scene's ambient light, fog and shadow options and its shadow planes. Only the scene
/// makes and deletes one.
class KZelGlobalLightSettings
{
public:
    enum EFogMode
    {
        eLINEAR = 0,
        eEXPONENTIAL = 1,
        eSQUAREROOT_EXPONENTIAL = 2
    };
    enum EError : int
    {
        eINDEX_OUT_OF_RANGE = 0,
        eERROR_COUNT
    };

    /// A plane shadows are cast on.
    struct KZelShadowPlane
    {
        bool mEnable = true;
        KZelVector4 mOrigin{0.0, 0.0, 0.0};
        KZelVector4 mNormal{0.0, 1.0, 0.0};
    };

    void SetAmbientColor(KZelColor color) { mAmbientColor = color; }
    KZelColor GetAmbientColor() const { return mAmbientColor; }

    void SetFogEnable(bool enable) { mFogEnable = enable; }
    bool GetFogEnable() const { return mFogEnable; }
    void SetFogColor(KZelColor color) { mFogColor = color; }
    KZelColor GetFogColor() const { return mFogColor; }
    void SetFogMode(EFogMode mode) { mFogMode = mode; }
    EFogMode GetFogMode() const { return mFogMode; }
    void SetFogDensity(double density) { mFogDensity = density; }
    double GetFogDensity() const { return mFogDensity; }
    /// Kept between 0 and the fog end.
    void SetFogStart(double start);
    double GetFogStart() const { return mFogStart; }
    /// Never below the fog start.
    void SetFogEnd(double end);
    double GetFogEnd() const { return mFogEnd; }

    void SetShadowEnable(bool enable) { mShadowEnable = enable; }
    bool GetShadowEnable() const { return mShadowEnable; }
    /// Kept between 0 and 300.
    void SetShadowIntensity(double intensity);
    double GetShadowIntensity() const { return mShadowIntensity; }

    int GetShadowPlaneCount() const { return mShadowPlanes.GetCount(); }
    /// Inside the list; null, with "Index out of range.", outside it.
    KZelShadowPlane* GetShadowPlane(int index);
    /// Appends a copy; false when memory runs out.
    bool AddShadowPlane(KZelShadowPlane plane);
    void RemoveAllShadowPlanes() { mShadowPlanes.Clear(); }

    /// Every default again, no shadow planes.
    void RestoreDefaultSettings();
    /// Every value as other holds it, unclamped; the error stays this record's.
    KZelGlobalLightSettings& operator=(const KZelGlobalLightSettings& other);

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    friend class KZelScene;
    KZelGlobalLightSettings();
    ~KZelGlobalLightSettings() = default;
    KZelGlobalLightSettings(const KZelGlobalLightSettings&) = delete;

    KZelColor mAmbientColor;
    bool mFogEnable = false;
    KZelColor mFogColor;
    EFogMode mFogMode = eLINEAR;
    double mFogStart = 0.0;
    double mFogEnd = 0.0;
    double mFogDensity = 0.0;
    bool mShadowEnable = false;
    double mShadowIntensity = 0.0;
    KArrayTemplate<KZelShadowPlane> mShadowPlanes;
    KError mError;
};

} // namespace zelsdk_2012_0

#endif
