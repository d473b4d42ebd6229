#ifndef ZEL_PLUGIN_KSTREAMMOTION_H
#define ZEL_PLUGIN_KSTREAMMOTION_H
// Internal: not part of the interface.

#include "plugin/kmotionstream.h"

class KObjectSet;
class KPlug;

/// The choices of one motion import.
struct KMotionImportOptions
{
    /// Defaults, no models, nothing matched.
    void Init() { *this = KMotionImportOptions(); }

    /// 0 the set as it is; 1 the first model and its descendants; 2 the topmost ancestor of the
    /// first model with the same name prefix and its descendants; else nothing.
    int mSelectionMode = 0;
    KObjectSet* mModels = nullptr;
    int mMatchResult = 0;
    KPlug* mMatchedModels = nullptr;
    int mFileNodeCount = 0;
    int mTargetCount = 0;
    bool mMatchThroughChildren = false;
    bool mIgnoreModelType = false;
    bool mLooseHierarchy = false;
    bool mCreateUnmatched = true;
    bool mApplyTakeTimes = true;
    bool mTakeSpanFromData = true;
    bool mScaleMatched = false;
};

/// Moves animation between the host models of its set (the host object) and a motion file.
class KStreamMotion : public KZelAMStreamZelSdk
{
public:
    using KZelAMStreamZelSdk::KZelAMStreamZelSdk;

    /// Builds a scene from the model set and writes it. False when the host object is no
    /// model set, when names repeat (the message in the error text), or when writing fails.
    bool Export(KMotionFileSettings* settings) override;
    /// Reads the file and applies it to the model set; without one, to a new set that the
    /// stream keeps on success.
    bool Import(KMotionFileSettings* settings) override;

    /// Reads the file into a new scene held by the stream.
    bool ReadFile(KMotionFileSettings* settings);
    /// Matches the file (read once) against the selected models without changing them.
    bool MatchModels(KMotionFileSettings* settings, KMotionImportOptions* options);
    /// Applies the file (read once) to the selected models.
    bool ApplyToModels(KMotionFileSettings* settings, KMotionImportOptions* options, bool checkNamespaces);
    static void SelectTargetModels(KMotionImportOptions& options, KObjectSet* into);
};

#endif
