#ifndef ZEL_SCENE_KZELGLOBALTIMESETTINGS_H
#define ZEL_SCENE_KZELGLOBALTIMESETTINGS_H

#include "core/karraytemplate.h"
#include "core/kerror.h"
#include "core/kstring.h"
#include "core/ktime.h"

namespace zelsdk_2012_0 {

class KZelScene;

/// A scene's time record: time mode and protocol, snapping, the time line's default span and
/// named time markers. Only the scene makes and deletes one.
class KZelGlobalTimeSettings
{
public:
    enum ESnapOnFrameMode
    {
        eNO_SNAP = 0,
        eSNAP_ON_FRAME = 1,
        ePLAY_ON_FRAME = 2,
        eSNAP_PLAY_ON_FRAME = 3
    };
    enum EError : int
    {
        eINDEX_OUT_OF_RANGE = 0,
        eERROR_COUNT
    };

    /// A named point of the time line.
    struct KZelTimeMarker
    {
        KString mName;
        KTime mTime;
        bool mLoop = false;
    };

    /// Mode 0 stands for the process-wide mode.
    void SetTimeMode(KTime::ETimeMode mode) { mTimeMode = mode; }
    /// The stored mode, else the process-wide one, else 30 frames per second.
    KTime::ETimeMode GetTimeMode() const;
    /// Protocol 2 stands for the process-wide protocol.
    void SetTimeProtocol(KTime::ETimeProtocol protocol) { mTimeProtocol = protocol; }
    /// The stored protocol, else the process-wide one, else frame counts.
    KTime::ETimeProtocol GetTimeProtocol() const;
    void SetSnapOnFrameMode(ESnapOnFrameMode mode) { mSnapOnFrameMode = mode; }
    ESnapOnFrameMode GetSnapOnFrameMode() const { return mSnapOnFrameMode; }
    void SetSnapOnFrame(bool snap) { mSnapOnFrameMode = snap ? eSNAP_ON_FRAME : eNO_SNAP; }
    bool GetSnapOnFrame() const { return mSnapOnFrameMode != eNO_SNAP; }

    void SetTimelineDefautTimeSpan(const KTimeSpan& span) { mTimelineDefaultSpan = span; }
    void GetTimelineDefautTimeSpan(KTimeSpan& span) const { span = mTimelineDefaultSpan; }

    /// Appends a copy; false when memory runs out.
    bool AddTimeMarker(KZelTimeMarker marker);
    int GetTimeMarkerCount() const { return mTimeMarkers.GetCount(); }
    /// Owned by the settings; null, with "Index out of range.", outside the markers.
    KZelTimeMarker* GetTimeMarker(int index) const;
    /// False, with "Index out of range." and nothing changed, outside the markers.
    bool SetCurrentTimeMarker(int index);
    int GetCurrentTimeMarker() const { return mCurrentTimeMarker; }
    void RemoveAllTimeMarkers();

    /// Mode, protocol and snapping back to their defaults, no markers; the default span stays.
    void RestoreDefaultSettings();
    /// Everything but the default span, which stays this record's.
    KZelGlobalTimeSettings& operator=(const KZelGlobalTimeSettings& other);

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    friend class KZelScene;
    KZelGlobalTimeSettings();
    ~KZelGlobalTimeSettings();
    KZelGlobalTimeSettings(const KZelGlobalTimeSettings&) = delete;

    bool ValidIndex(int index) const;

    KTime::ETimeMode mTimeMode = KTime::eTimeMode30;
    KTime::ETimeProtocol mTimeProtocol = KTime::eTimeProtocolFrame;
    ESnapOnFrameMode mSnapOnFrameMode = eNO_SNAP;
    KArrayTemplate<KZelTimeMarker*> mTimeMarkers;
    int mCurrentTimeMarker = -1;
    KTimeSpan mTimelineDefaultSpan;
    mutable KError mError;
};

} // namespace zelsdk_2012_0

#endif
