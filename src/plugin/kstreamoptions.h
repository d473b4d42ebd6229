#ifndef ZEL_PLUGIN_KSTREAMOPTIONS_H
#define ZEL_PLUGIN_KSTREAMOPTIONS_H
// Internal: not part of the interface.

#include <cstdint>
#include <vector>

class KGenericObjectList;
class KModel;

/// Which host models take part in a multi-file motion operation.
enum EStreamModelSelection
{
    kSelectionSeparateHierarchies = 0,
    kSelectionSameHierarchy = 1,
    kSelectionSelectedModelsOnly = 2,
    kSelectionSelectedModelAndChildren = 3,
    kSelectionPrefixGroup = 4,
    kSelectionSelectedHierarchy = 5,
    kSelectionAllModels = 6,
    kSelectionModeCount = 7
};

/// The user's global choices for one multi-file motion import or export.
struct KStreamOptions
{
    /// 0 leave as is, 1 import from file, 2 frame the animation (import).
    int32_t takeStartEnd = 0;
    bool takeStartEndEnabled = false;
    int32_t modelSelection = 0;
    /// Non-zero: the mode is not offered.
    int32_t modelSelectionDisabled[kSelectionModeCount] = {};
    bool createUnmatchedModels = false;
    bool importScaling = false;
    bool ignoreModelType = false;
    /// 0 ask, 1 overwrite, 2 merge (export).
    int32_t fileCreation = 0;
    bool mergeExisting = false;
    bool oneTakePerFile = false;
    bool fileOptionsEnabled = false;
    bool addPrefix = false;

    /// Import defaults from the caller's models (null: the host selection) and the file count.
    static void InitForImport(KStreamOptions* options, int fileCount, const KGenericObjectList* objects);
    /// Export defaults from the host selection.
    static void InitForExport(KStreamOptions* options, bool nativeWriter);

    /// Overlays the values remembered in "@Application.txt"; unknown or empty texts change nothing.
    static void Load(bool isExport, KStreamOptions* options, bool withSelection);
    /// Stores the values whose remembered text differs.
    static void Save(bool isExport, const KStreamOptions* options);

    bool IsModeEnabled(int mode) const
    {
        return mode >= 0 && mode < kSelectionModeCount && modelSelectionDisabled[mode] == 0;
    }
};

/// Stored texts, by value.
extern const char* const kStreamModelSelectionTexts[kSelectionModeCount];
extern const char* const kStreamTakeStartEndTexts[3];
extern const char* const kStreamFileCreationTexts[3];

/// The models of the main scene directly below the scene root (those without a parent).
std::vector<KModel*> KStreamOptions_GetRootModels();

#endif
