/*
 * Gives the motion options one shared spelling of their "|"-separated paths, which callers hand to
 * the typed getters and setters of the IO settings; import and export keep separate values for
 * frame rate, count and start.
 */
#ifndef ZEL_FORMATS_MOTION_KZELMOTIONOPTIONS_H
#define ZEL_FORMATS_MOTION_KZELMOTIONOPTIONS_H
// Internal: not part of the interface.

// The option paths that the motion-capture readers and writers read and write.

namespace zelsdk_2012_0 {
namespace motionoption {

inline constexpr const char* kImportFrameRate = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
// ImportFrameCount lowers this to the file's count and never raises it: 500 against a file of 300
// frames becomes 300, while 200 stays 200.
inline constexpr const char* kImportFrameCount = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
inline constexpr const char* kImportStart = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
inline constexpr const char* kExportFrameRate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
// Above 0, GetExportRange uses this count together with MotionStart; at 0 it takes the range from
// the scene's animation or timeline instead.
inline constexpr const char* kExportFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
inline constexpr const char* kExportStart = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
inline constexpr const char* kExportFromGlobalPosition =
    "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition";

inline constexpr const char* kBvhCreateReferenceNode =
    "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode";
inline constexpr const char* kBvhTranslation = "Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation";

inline constexpr const char* kHtrCreateReferenceNode =
    "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionCreateReferenceNode";
inline constexpr const char* kHtrBaseTInOffset = "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseTInOffset";
inline constexpr const char* kHtrBaseRInPrerotation =
    "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseRInPrerotation";

/// Deepest joint or segment nesting a motion file may hold.
inline constexpr int kMaxNesting = 256;

} // namespace motionoption
} // namespace zelsdk_2012_0

#endif
