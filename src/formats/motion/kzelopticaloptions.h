#ifndef ZEL_FORMATS_MOTION_KZELOPTICALOPTIONS_H
#define ZEL_FORMATS_MOTION_KZELOPTICALOPTIONS_H
// Internal: not part of the interface.

// The "Motion_Base" options that the optical-marker readers and writers read and preset,
// beyond those the skeleton formats share (kzelmotionoptions.h).

namespace zelsdk_2012_0 {
namespace motionoption {

inline constexpr const char* kImportActorPrefix = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionActorPrefix";
inline constexpr const char* kImportRenameDuplicateNames =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames";
inline constexpr const char* kImportExactZeroAsOccluded =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionExactZeroAsOccluded";
inline constexpr const char* kImportSetOccludedToLastValidPos =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionSetOccludedToLastValidPos";
inline constexpr const char* kImportAsOpticalSegments =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionAsOpticalSegments";
inline constexpr const char* kExportGapsAsValidData = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionGapsAsValidData";
inline constexpr const char* kExportC3DRealFormat = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionC3DRealFormat";

} // namespace motionoption
} // namespace zelsdk_2012_0

#endif
