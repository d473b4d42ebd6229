/*
 * Stores a scene's time mode, protocol, snapping, default span and time markers. Markers are
 * separate heap objects owned through an array of pointers: adding one allocates a copy, and
 * RemoveAllTimeMarkers frees them for the destructor, the reset and assignment. The current marker
 * is an index into that array, or -1 for none, and the methods that change the list keep it in
 * range.
 */
#include "scene/kzelglobaltimesettings.h"

#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

namespace {

const char* kTimeSettingsErrors[] = {"Index out of range."};

/// One second in ticks.
const KTime kOneSecond(46186158000LL);

} // namespace

KZelGlobalTimeSettings::KZelGlobalTimeSettings()
    : mTimelineDefaultSpan(KTime(0), kOneSecond), mError(kTimeSettingsErrors, eERROR_COUNT)
{
}

KZelGlobalTimeSettings::~KZelGlobalTimeSettings() { RemoveAllTimeMarkers(); }

KTime::ETimeMode KZelGlobalTimeSettings::GetTimeMode() const
{
    if (mTimeMode != KTime::eTimeModeDefault)
        return mTimeMode;
    const KTime::ETimeMode global = KTime::GetGlobalTimeMode();
    return global != KTime::eTimeModeDefault ? global : KTime::eTimeMode30;
}

KTime::ETimeProtocol KZelGlobalTimeSettings::GetTimeProtocol() const
{
    if (mTimeProtocol != KTime::eTimeProtocolDefault)
        return mTimeProtocol;
    const KTime::ETimeProtocol global = KTime::GetGlobalTimeProtocol();
    return global != KTime::eTimeProtocolDefault ? global : KTime::eTimeProtocolFrame;
}

bool KZelGlobalTimeSettings::AddTimeMarker(KZelTimeMarker marker)
{
    KZelTimeMarker* copy = ZelSdkAllocObject<KZelTimeMarker>(marker);
    // If the array cannot take the pointer, nothing else owns the copy, so it is freed below.
    if (copy && mTimeMarkers.Add(copy) >= 0)
        return true;
    ZelSdkFreeObject(copy);
    return false;
}

bool KZelGlobalTimeSettings::ValidIndex(int index) const
{
    if (index >= 0 && index < mTimeMarkers.GetCount())
        return true;
    // Const methods can record the error because mError is mutable; a valid index leaves an
    // earlier error in place.
    mError.SetLastErrorID(eINDEX_OUT_OF_RANGE);
    return false;
}

KZelGlobalTimeSettings::KZelTimeMarker* KZelGlobalTimeSettings::GetTimeMarker(int index) const
{
    return ValidIndex(index) ? mTimeMarkers.GetAt(index) : nullptr;
}

bool KZelGlobalTimeSettings::SetCurrentTimeMarker(int index)
{
    // -1 is refused too, so this method cannot unset the current marker; RemoveAllTimeMarkers does
    // that.
    if (!ValidIndex(index))
        return false;
    mCurrentTimeMarker = index;
    return true;
}

void KZelGlobalTimeSettings::RemoveAllTimeMarkers()
{
    while (mTimeMarkers.GetCount() > 0)
        ZelSdkFreeObject(mTimeMarkers.RemoveLast());
    mCurrentTimeMarker = -1;
}

void KZelGlobalTimeSettings::RestoreDefaultSettings()
{
    // Stores 30 frames per second itself and not the default mode, so GetTimeMode does not consult
    // the process-wide mode after a reset.
    mTimeMode = KTime::eTimeMode30;
    mTimeProtocol = KTime::eTimeProtocolFrame;
    mSnapOnFrameMode = eNO_SNAP;
    RemoveAllTimeMarkers();
}

KZelGlobalTimeSettings& KZelGlobalTimeSettings::operator=(const KZelGlobalTimeSettings& other)
{
    // Without this, removing the markers below would free the very ones about to be copied.
    if (this == &other)
        return *this;
    mTimeMode = other.mTimeMode;
    mTimeProtocol = other.mTimeProtocol;
    mSnapOnFrameMode = other.mSnapOnFrameMode;
    RemoveAllTimeMarkers();
    for (int i = 0; i < other.mTimeMarkers.GetCount(); ++i) {
        if (!AddTimeMarker(*other.mTimeMarkers.GetAt(i)))
            break;
    }
    // Out of memory fewer markers may have come over: the index stays inside them.
    mCurrentTimeMarker = other.mCurrentTimeMarker < mTimeMarkers.GetCount() ? other.mCurrentTimeMarker : -1;
    return *this;
}

} // namespace zelsdk_2012_0
