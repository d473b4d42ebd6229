#ifndef ZEL_FORMATS_NATIVE_KZELREADERZEL6CONTENT_H
#define ZEL_FORMATS_NATIVE_KZELREADERZEL6CONTENT_H
// Internal: not part of the interface.

#include "core/ktime.h"
#include "formats/native/kzelreaderzel6impl.h"

namespace zelsdk_2012_0 {

class KFCurveNode;
class KSet;
class KZelAnimCurveNode;
class KZelAnimStack;
class KZelCameraSwitcher;
class KZelCharacterPose;
class KZelGlobalSettings;
class KZelProperty;
class KZelSurfaceMaterial;

/// The rest of a version-6 read: takes with their channels and time warps, scene settings,
/// document information and thumbnails, the summary, shading and media records and the
/// fix-ups after the read. The rows and slots of the dispatch point here.
struct KZel6Content
{
    // Takes -----------------------------------------------------------------------------------

    /// The "Takes" section: one stack a selected take; false when a take failed.
    static bool ReadTakes(KZelReaderZel6Impl& reader, KZelDocument& document);
    /// Every "Channel" at the current level onto the object, into the stack's layers.
    static void ReadTakeChannels(KZelReaderZel6Impl& reader, KZelObject* object, KZelAnimStack* stack,
                                 bool insideTransform, int depth = 0);
    /// Moves the stack's curves by the take's import offset (kind 1: relative). True.
    static bool ShiftTakeAnimation(KZelScene* scene, KZelAnimStack* stack, int offsetKind, KTime offset);
    /// The object's channels that were read with layers while layers and time warps are to be
    /// merged: each one's layers, through its time warp, plotted into its curves on the current
    /// layer, rotations filtered and, when the curve engine asks for it, constant keys reduced.
    /// A channel whose span cannot be sampled keeps its layers and warp as stored.
    static void BakeLayeredCurves(KZelReaderZel6Impl& reader, KZelObject& object);
    /// "TimeWarps" into the reader's nodes and the caller's curves.
    static void ReadTimeWarps(KZelReaderZel6Impl& reader, KSet* curves, KZelScene& scene);
    /// Destroys the reader's time-warp nodes; the process-wide set is cleared first.
    static void ReleaseTimeWarps(KZelReaderZel6Impl& reader);
    static void ReadLayerNames(KZelReaderZel6Impl& reader, KZelTakeInfo& info);

    // Settings --------------------------------------------------------------------------------

    static void ReadSettingsRecord(KZelReaderZel6Impl& reader, KZelScene& scene);
    static void ReadLightSettingsRecords(KZelReaderZel6Impl& reader, KZelScene& scene);
    static void ReadRendererSettingRecord(KZelReaderZel6Impl& reader, KZelScene& scene);
    static KString MapProducerCameraName(const KString& name);
    static void ReadSwitcherRecord(KZelReaderZel6Impl& reader, KZelScene& scene);
    static bool ReadCameraSwitcherIndices(KZelReaderZel6Impl& reader, KZelCameraSwitcher& switcher);
    static bool ReadPoseSceneRecord(KZelReaderZel6Impl& reader, KZelCharacterPose& pose);
    static void ReadGlobalSettingsObject(KZelReaderZel6Impl& reader, KZelGlobalSettings& settings);

    // Document information, thumbnails, summary ---------------------------------------------------

    static KZelThumbnail* ReadThumbnailRecord(KZelReaderZel6Impl& reader);
    static KZelDocumentInfo* ReadDocumentInfoRecord(KZelReaderZel6Impl& reader, const KString& type);
    static KZelDocumentInfo* ReadSceneInfoRecord(KZelReaderZel6Impl& reader);
    /// The summary extension section of what the reader holds, written through its engine
    /// (a project open for writing); false, with the engine's error cleared, when refused.
    static bool WriteSummaryExtension(KZelReaderZel6Impl& reader, bool overwriteLastExtension);

    // Shading, media and plain records ------------------------------------------------------------

    static KZelObject* MakeMaterial(KZelReaderZel6Impl& reader, const KZel6Record& record);
    static bool ReadFileTexture(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record& record);
    static bool ReadLayeredTexture(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record& record);
    static bool ReadThumbnail(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record& record);
    /// "Version" and nothing else: a record that holds no more. No type of this format has one.
    static bool ReadVersionOnly(KZelReaderZel6Impl& reader);
    static bool ReadVideo(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record& record);
    static bool ReadCache(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record& record);
    static bool ReadContainer(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record& record);
    static bool ReadBindingOperator(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record& record);
    static bool ReadBindingTable(KZelReaderZel6Impl& reader, KZelObject& object, const KZel6Record& record);

    // Fix-ups ---------------------------------------------------------------------------------------

    static void FixCameraSwitcherIndices(KZelReaderZel6Impl& reader, KZelScene& scene);
    static void FixBlendShapeChannels(KZelReaderZel6Impl& reader, KZelScene& scene);
    /// The blend modes read, then the alphas of "Texture alpha".
    static void FixLayeredTextureAlphas(KZelReaderZel6Impl& reader, KZelScene& scene);
    static bool FixMediaFileNames(KZelReaderZel6Impl& reader, KZelDocument& document);
};

} // namespace zelsdk_2012_0

#endif
