/*
 * Moves motion between a host model set and a file, with a scene as the stage between them. Export
 * fills a new scene from the set and hands it to a local writer stream. Import goes the other way:
 * ReadFile takes the scene from a local reader into mScene, and ApplyToModels puts it on the
 * models. MatchModels and ApplyToModels read the file only while mScene is null, so a trial match
 * and a later import can share one scene. SelectTargetModels decides for both which models take
 * part.
 */
#include "plugin/kstreammotion.h"

#include "plugin/host/kentity.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kprogress.h"
#include "plugin/kmotionexportcontext.h"
#include "plugin/kmotionimportcontext.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <memory>

namespace sdk = zelsdk_2012_0;

namespace {

// Shows a text on the global progress for the length of a scope, so an early return clears it as
// well. The end sets an empty text instead of restoring the earlier one, so a nested instance
// would blank the outer text too.
class ProgressText
{
public:
    explicit ProgressText(const char* text) : mProgress(KGetGlobalProgress(true))
    {
        if (mProgress)
            mProgress->SetText(text);
    }
    ~ProgressText()
    {
        if (mProgress)
            mProgress->SetText("");
    }
    // A copy would clear the text on its own destruction, while the original was still in scope.
    ProgressText(const ProgressText&) = delete;
    ProgressText& operator=(const ProgressText&) = delete;

private:
    KProgress* mProgress;
};

// Leaves the set's own destinations alone.
void Empty(KObjectSet* set)
{
    // Source 0 is taken each time because the list shrinks with every disconnect; a rising index
    // would skip entries.
    while (set->GetSrcCount() > 0)
        set->DisconnectSrc(set->GetSrc(0));
}

// Adds a model before its children, depth first, so in an empty set the top of the subtree comes
// first. The model must not be null.
void AddSubtree(KTransformNode* model, KObjectSet* into)
{
    into->Add(model);
    for (int i = 0; i < model->GetChildCount(); ++i)
        AddSubtree(model->GetChild(i), into);
}

} // namespace

bool KStreamMotion::Export(KMotionFileSettings* given)
{
    // A null host object fails this cast too, so no scene is created without a set to export.
    auto* models = dynamic_cast<KObjectSet*>(mHostObject);
    if (!models)
        return false;
    KZelAMStreamZelSdk writer(mFileName.Buffer(), 0);
    sdk::KZelScene* scene = ZelAM_CreateSdkScene();
    if (!scene)
        return false;
    // Settings made here end with this call, while given ones stay with the caller. Being declared
    // after the writer, they are destroyed before it.
    std::unique_ptr<KMotionFileSettings> made(given ? nullptr : writer.CreateExportSettings());
    KMotionFileSettings* settings = given ? given : made.get();
    if (!settings) {
        // Until the writer receives the scene, each failure path has to destroy it by hand.
        ZelAM_DestroySdkScene(scene);
        return false;
    }
    const ProgressText progress("Exporting models");
    KMotionExportContext context;
    if (!context.Export(models, scene, settings)) {
        ZelAM_DestroySdkScene(scene);
        // A refusal of repeated names is a failure the caller hears of, not a quiet success.
        mErrorText = context.mErrorText;
        return false;
    }
    // From here on the writer holds the scene, and this function no longer destroys it.
    writer.mScene = scene;
    const bool result = writer.Export(settings);
    if (!result)
        mErrorText = writer.GetErrorText();
    return result;
}

bool KStreamMotion::Import(KMotionFileSettings* given)
{
    std::unique_ptr<KMotionFileSettings> made(given ? nullptr : CreateImportSettings());
    KMotionFileSettings* settings = given ? given : made.get();
    if (!settings)
        return false;
    KObjectSet* targets = mHostObject && mHostObject->Is(KObjectSet::ClassId) ? static_cast<KObjectSet*>(mHostObject)
                                                                              : nullptr;
    std::unique_ptr<KObjectSet> created;
    if (!targets) {
        created.reset(KObjectSet::Create(""));
        targets = created.get();
    }
    bool result = false;
    // The file is read even if mScene is already filled, so a repeated import sees its present
    // content. ApplyToModels then finds the scene and does not read again.
    if (ReadFile(settings)) {
        KMotionImportOptions options;
        options.Init();
        options.mModels = targets;
        result = ApplyToModels(settings, &options, true);
    }
    if (created) {
        if (result) {
            // Released so that the new set outlives this call; on failure it stays with the smart
            // pointer and is destroyed on return.
            mHostObject = created.release();
        } else {
            mHostObject = nullptr;
            Empty(created.get());
        }
    }
    return result;
}

bool KStreamMotion::ReadFile(KMotionFileSettings* settings)
{
    KZelAMStreamZelSdk reader(mFileName.Buffer(), 1);
    // The old scene has to go first, since the assignment below overwrites mScene.
    ReleaseScene();
    if (!reader.Import(settings)) {
        mErrorText = reader.GetErrorText();
        return false;
    }
    mScene = reader.mScene;
    // The scene changes hands here: with its pointer cleared, the local reader no longer refers to
    // it when it is destroyed.
    reader.mScene = nullptr;
    return mScene != nullptr;
}

bool KStreamMotion::MatchModels(KMotionFileSettings* settings, KMotionImportOptions* options)
{
    if (!settings || !options)
        return false;
    if (!mScene && !ReadFile(settings))
        return false;
    // The selection goes into a scratch set, so options->mModels keeps its content, unlike in
    // ApplyToModels.
    KObjectSet targets("");
    SelectTargetModels(*options, &targets);
    KMotionImportContext context;
    options->mMatchResult =
        context.MatchModels(&targets, mScene, 0, options->mMatchThroughChildren, options->mIgnoreModelType,
                            options->mLooseHierarchy, options->mMatchedModels, nullptr);
    options->mFileNodeCount = mScene->GetRootNode() ? mScene->GetRootNode()->GetChildCount(true) : 0;
    options->mTargetCount = targets.ObjectGetCount(KTransformNode::ClassId);
    Empty(&targets);
    return true;
}

bool KStreamMotion::ApplyToModels(KMotionFileSettings* settings, KMotionImportOptions* options, bool checkNamespaces)
{
    const ProgressText progress("Importing models");
    if (!settings || !options)
        return false;
    if (!mScene && !ReadFile(settings))
        return false;
    // Source and destination are the same set here. With mode 1 or 2, the caller's set afterwards
    // holds the chosen subtree instead of its former content.
    SelectTargetModels(*options, options->mModels);
    KEntityScene* entity = KEntity_GetMain();
    // The change stays open until ChangeEnd below, so a return added in between would leave the
    // pair unbalanced.
    entity->ChangeBegin();
    KMotionImportContext context;
    context.mCheckNamespaces = checkNamespaces;
    bool result = false;
    if (KMotionImportContext::IsOpticalSegmentImport(options->mModels, mScene, settings)) {
        result = context.ImportOpticalSegments(options->mModels, mScene, settings, options->mCreateUnmatched,
                                               options->mApplyTakeTimes, options->mTakeSpanFromData,
                                               options->mScaleMatched);
    } else {
        result = context.Import(options->mModels, mScene, settings, 0, options->mMatchThroughChildren,
                                options->mIgnoreModelType, options->mLooseHierarchy, options->mCreateUnmatched,
                                options->mApplyTakeTimes, options->mTakeSpanFromData, options->mScaleMatched, true);
    }
    entity->ChangeEnd();
    return result;
}

void KStreamMotion::SelectTargetModels(KMotionImportOptions& options, KObjectSet* into)
{
    KObjectSet* models = options.mModels;
    if (!models || !into)
        return;
    const int count = models->ObjectGetCount(KTransformNode::ClassId);
    switch (options.mSelectionMode) {
    case 0:
        if (into != models) {
            for (int i = 0; i < count; ++i)
                into->Add(models->ObjectGet(KTransformNode::ClassId, i));
        }
        return;
    case 1:
    case 2: {
        if (count <= 0)
            return;
        // Fetched before the set is emptied below, because `into` may be the very set it comes
        // from.
        auto* model = static_cast<KTransformNode*>(models->ObjectGet(KTransformNode::ClassId, 0));
        if (options.mSelectionMode == 2) {
            const KString prefix = model->GetObjectNamespace();
            // Climbs while the parent shares the prefix, ignoring case. With prefix "A" and the
            // parents "a", "A", "B", it stops at the second parent. An empty prefix never stops
            // the climb, so it ends at the root.
            for (KTransformNode* parent = model->GetParent(); parent; parent = model->GetParent()) {
                if (!prefix.IsEmpty() && prefix.CompareNoCase(parent->GetObjectNamespace()) != 0)
                    break;
                model = parent;
            }
        }
        Empty(into);
        AddSubtree(model, into);
        return;
    }
    default:
        return;
    }
}
