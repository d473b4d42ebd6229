#ifndef ZEL_FORMATS_MOTION_KZELACCLAIMSHARED_H
#define ZEL_FORMATS_MOTION_KZELACCLAIMSHARED_H
// Internal: not part of the interface.

// What the Acclaim skeleton and motion files, readers and writers share: option paths, the
// length of names read, and the factor between file and scene lengths.

namespace zelsdk_2012_0 {

class KZelTextFile;

namespace acclaim {

inline constexpr const char* kAsfCreateReferenceNode =
    "Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionCreateReferenceNode";
inline constexpr const char* kAsfDummyNodes = "Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionDummyNodes";
inline constexpr const char* kAsfLimits = "Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionLimits";
inline constexpr const char* kAsfBaseTInOffset = "Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionBaseTInOffset";
inline constexpr const char* kAsfBaseRInPrerotation =
    "Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionBaseRInPrerotation";
inline constexpr const char* kAmcCreateReferenceNode =
    "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionCreateReferenceNode";
inline constexpr const char* kAmcDummyNodes = "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionDummyNodes";
inline constexpr const char* kAmcLimits = "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionLimits";
inline constexpr const char* kAmcBaseTInOffset = "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionBaseTInOffset";
inline constexpr const char* kAmcBaseRInPrerotation =
    "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionBaseRInPrerotation";

inline constexpr const char* kAsfTranslation = "Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionTranslation";
inline constexpr const char* kAsfFrameRateUsed = "Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionFrameRateUsed";
inline constexpr const char* kAsfFrameRange = "Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionFrameRange";
inline constexpr const char* kAmcTranslation = "Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionTranslation";
inline constexpr const char* kAmcFrameRateUsed = "Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionFrameRateUsed";
inline constexpr const char* kAmcFrameRange = "Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionFrameRange";

/// Names read from the files are cut to this many characters.
inline constexpr int kNameLength = 50;

/// A word at the file's position, cut to kNameLength characters into buffer (which holds one
/// more); the rest of a longer word is passed over. False at the end of the line.
bool GetName(KZelTextFile& file, char* buffer, const char* delimiters);

/// Scene lengths per file length: 2.54 / unit, or 1 when the unit is 0 or less.
double LengthFactor(double lengthUnit);

} // namespace acclaim
} // namespace zelsdk_2012_0

#endif
