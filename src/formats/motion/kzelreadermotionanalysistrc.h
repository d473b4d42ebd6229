#ifndef ZEL_FORMATS_MOTION_KZELREADERMOTIONANALYSISTRC_H
#define ZEL_FORMATS_MOTION_KZELREADERMOTIONANALYSISTRC_H

#include "formats/motion/kzelreadermotionbase.h"

#include <cstdio>

namespace zelsdk_2012_0 {

class KTime;

/// Imports a TRC file as markers under "TRC:optical". The start may come from a time-code
/// file beside it (same name, extension ".tc"), loaded only when the class-wide flags say so.
class KZelReaderMotionAnalysisTrc : public KZelReaderMotionBase
{
public:
    KZelReaderMotionAnalysisTrc(KZelSdkManager& manager, int id);
    ~KZelReaderMotionAnalysisTrc() override;

    /// Reads the three lines of an open time-code file: "hours:minutes:seconds:frames", the
    /// time base ("SMPTE", "EBU" or "System Clock") and the frame rate. False, time
    /// untouched, for a missing line, a malformed one, an unknown base or frames the base
    /// does not allow.
    static bool GetTCFileTimecode(std::FILE* file, KTime& time);

protected:
    IZelFileMotionBase* CreateFileObject(char* path) override;
    /// Markers as optical segments, occluded ones held, then the time-code file's start.
    void SetReadOptions() override;
    /// The time-code file's time becomes the import's MotionStart, when the flags ask for it
    /// and the file reads. The question of loading it ("Time Code File: Load name.tc?"), or
    /// why it could not be ("Unable to open name.tc", "name.tc is invalid"), goes to the user
    /// notification.
    void GetTimeOffset();

    /// Whether a time-code file is looked for; true.
    static bool smLoadTCFile;
    /// Whether it is loaded without asking; false: the question is put, and as nothing
    /// answers it, the file is not loaded.
    static bool smDoNotAskForTCFile;
};

} // namespace zelsdk_2012_0

#endif
