#ifndef ZEL_FORMATS_MOTION_KZELMOTIONSCENE_H
#define ZEL_FORMATS_MOTION_KZELMOTIONSCENE_H
// Internal: not part of the interface.

// What the skeleton motion formats share when they build a scene and key its curves.

#include "core/kstring.h"
#include "core/ktime.h"

#include <cstdint>
#include <vector>

namespace zelsdk_2012_0 {

class KFCurve;
class KZelAnimLayer;
class KZelAnimStack;
class KZelIOSettings;
class KZelNode;
class KZelProperty;
class KZelScene;
class KZelSdkManager;

namespace motionscene {

/// A node with a skeleton attribute of type limb node; null when it cannot be made.
KZelNode* CreateLimbNode(KZelSdkManager* manager, const char* name);
/// The three channel curves of the property in the take, made when missing; false when any
/// cannot be had.
bool GetTakeCurves(KZelProperty& property, const char* takeName, KFCurve** curves);
/// A cubic key with automatic tangents, as every motion file writes them.
void SetKey(KFCurve* curve, int index, KTime time, double value);
/// The keys SetKey would write at the key count one by one, a key at each time with the value
/// of the same rank, appended at once; false when the curve cannot hold them.
bool AppendKeys(KFCurve* curve, const std::vector<KTime>& times, const std::vector<float>& values);
/// Empties the curve's keys for a new read, with room for that many keys.
void BeginKeys(KFCurve* curve, int keys = 0);
/// The keys to make room for per curve: the frames, but no more than a file of that many bytes
/// can hold with that many values (of two bytes at least) per frame.
int ReservedKeys(int frames, uint64_t fileBytes, int valuesPerFrame);
void EndKeys(KFCurve* curve);
/// The global curve settings' rotation filter on three rotation curves, and the constant key
/// reducer when it is in use.
void FilterRotation(KFCurve** curves);
/// The constant key reducer on three translation curves when it is in use.
void FilterTranslation(KFCurve** curves);
/// MotionFrameCount of the import lowered to the file's count; the frames to read.
int ImportFrameCount(KZelIOSettings* settings, int fileFrameCount);
/// The frame count and time mode of an import as the caller left them after the options
/// step; the full read of a header writes the file's values over them.
struct ImportChoices
{
    int mFrameCount = 0;
    double mFrameRate = 0.0;
    KTime::ETimeMode mTimeMode = KTime::eTimeModeDefault;
};
ImportChoices SaveImportChoices(KZelIOSettings* settings);
void RestoreImportChoices(KZelIOSettings* settings, const ImportChoices& choices);
/// The take's description over MotionStart and MotionFrameCount frames of the import's frame
/// duration, the scene's active stack, and the scene's time mode (TakeImportTimeMode).
void SetImportTake(KZelScene* scene, KZelIOSettings* settings, const char* takeName);
/// The import's time mode becomes the scene's, when the import has one: the scene is then
/// written again at the file's rate.
void TakeImportTimeMode(KZelScene* scene, KZelIOSettings* settings);
/// The stack named by the scene's active stack, else its first one; null when it has none.
KZelAnimStack* ActiveStack(KZelScene* scene);
/// The first layer of ActiveStack; null when there is none.
KZelAnimLayer* ActiveLayer(KZelScene* scene);

/// The frames an export writes, and the rate its file states.
struct ExportRange
{
    KTime mStart;
    KTime mStep;
    int mFrames = 0;
    double mRate = 0.0;
};
/// MotionStart and MotionFrameCount of the export when a count is set; otherwise the span of
/// the active stack's animation, or the scene's time span when nothing is animated, in steps
/// of the export's frame duration up to the first frame at or after its stop. The step and
/// rate are the export's, or the scene's time mode's while the export holds the global one.
/// False, with kNoFrameText to tell, when no frame is in it.
bool GetExportRange(KZelScene& scene, KZelIOSettings* settings, ExportRange& range);
extern const char* const kNoFrameText;
/// The text of a writer that needs a selection to choose among the scene's skeletons.
extern const char* const kSeveralRootsText;

/// Whether any node below the node (itself at depth 1) lies deeper than the limit; the walk
/// keeps its own stack.
bool DeeperThan(KZelNode* node, int limit);
/// Whether the node's transform turns through the rotation space of its source pivot set
/// (pre- and post-rotation, rotation order): with rotation off, or a rotation space kept for
/// the limits alone (the BVH reader's bone axes), it turns by its plain X-Y-Z rotation.
bool TurnsThroughRotationSpace(KZelNode& node);
/// Readies the node for a writer's conversion of its motion into the destination pivot set:
/// rotation on, with the motion it had kept, both sets active, and the destination set's
/// rotation offset and pre-rotation the source set's.
void ReadyForConversion(KZelNode& node);
/// "Duplicate names found in name.ext:", the start of the duplicate check's message for a file.
KString DuplicateNamesText(const char* path);
/// "Cannot open file "path" for writing.", at most 1023 characters.
KString CannotOpenText(const char* path);
/// The text of a writer given a hierarchy nested too deeply.
extern const char* const kTooDeepText;

} // namespace motionscene
} // namespace zelsdk_2012_0

#endif
