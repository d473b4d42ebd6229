/*
 * Holds a scene's ambient light, fog and shadow values together with a list of shadow planes. The
 * fog range and shadow intensity setters clamp what they are given, while restoring defaults and
 * assignment write the fields directly, so neither depends on the order in which the fields are
 * set. A bad plane index is reported through the error member, which assignment leaves alone.
 */
#include "scene/kzelgloballightsettings.h"

#include <algorithm>
#include <type_traits>

namespace zelsdk_2012_0 {

static_assert(std::is_trivially_copyable<KZelGlobalLightSettings::KZelShadowPlane>::value,
              "shadow planes are moved by the array as bytes");

namespace {

const char* kLightSettingsErrors[] = {"Index out of range."};

const double kMaxShadowIntensity = 300.0;

} // namespace

KZelGlobalLightSettings::KZelGlobalLightSettings() : mError(kLightSettingsErrors, eERROR_COUNT)
{
    RestoreDefaultSettings();
}

// Clamped against the current end, so order matters when the range moves: from 0.3 to 1000, asking
// for 2000 to 3000 start first leaves the start at 1000. Going up, set the end first; going down,
// the start.
void KZelGlobalLightSettings::SetFogStart(double start)
{
    mFogStart = start > mFogEnd ? mFogEnd : std::max(start, 0.0);
}

void KZelGlobalLightSettings::SetFogEnd(double end) { mFogEnd = end < mFogStart ? mFogStart : end; }

void KZelGlobalLightSettings::SetShadowIntensity(double intensity)
{
    mShadowIntensity = std::min(std::max(intensity, 0.0), kMaxShadowIntensity);
}

KZelGlobalLightSettings::KZelShadowPlane* KZelGlobalLightSettings::GetShadowPlane(int index)
{
    if (index < 0 || index >= mShadowPlanes.GetCount()) {
        mError.SetLastErrorID(eINDEX_OUT_OF_RANGE);
        return nullptr;
    }
    // Points at the stored plane, so edits through it change the settings; it must not be used
    // once the planes are cleared.
    return &mShadowPlanes[index];
}

bool KZelGlobalLightSettings::AddShadowPlane(KZelShadowPlane plane) { return mShadowPlanes.Add(plane) >= 0; }

void KZelGlobalLightSettings::RestoreDefaultSettings()
{
    mAmbientColor = KZelColor(0.4, 0.4, 0.4, 0.0);
    mFogEnable = false;
    mFogColor = KZelColor(1.0, 1.0, 1.0, 0.0);
    mFogMode = eLINEAR;
    mFogStart = 0.3;
    mFogEnd = 1000.0;
    mFogDensity = 0.002;
    mShadowEnable = false;
    mShadowIntensity = 0.0;
    mShadowPlanes.Clear();
}

KZelGlobalLightSettings& KZelGlobalLightSettings::operator=(const KZelGlobalLightSettings& other)
{
    // Clearing the planes below would empty the source as well if it were this object.
    if (this == &other)
        return *this;
    mAmbientColor = other.mAmbientColor;
    mFogEnable = other.mFogEnable;
    mFogColor = other.mFogColor;
    mFogMode = other.mFogMode;
    mFogStart = other.mFogStart;
    mFogEnd = other.mFogEnd;
    mFogDensity = other.mFogDensity;
    mShadowEnable = other.mShadowEnable;
    mShadowIntensity = other.mShadowIntensity;
    mShadowPlanes.Clear();
    for (int i = 0; i < other.mShadowPlanes.GetCount(); ++i) {
        if (mShadowPlanes.Add(other.mShadowPlanes.GetAt(i)) < 0)
            break;
    }
    return *this;
}

} // namespace zelsdk_2012_0
