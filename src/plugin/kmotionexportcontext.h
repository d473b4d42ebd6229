#ifndef ZEL_PLUGIN_KMOTIONEXPORTCONTEXT_H
#define ZEL_PLUGIN_KMOTIONEXPORTCONTEXT_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kobject.h"
#include "plugin/host/kstring.h"

class KModel;
class KModelOptical;
class KMotionFileSettings;
class KProperty;
class KTake;
class KTransformNode;
namespace zelsdk_2012_0 {
class KZelAnimCurveNode;
class KZelAnimStack;
class KZelNode;
class KZelScene;
} // namespace zelsdk_2012_0

/// The state of building one SDK scene from host models for a motion or scene file.
class KMotionExportContext
{
public:
    typedef KArrayTemplate<zelsdk_2012_0::KZelNode*> NodeArray;

    KMotionExportContext() = default;
    KMotionExportContext(const KMotionExportContext&) = delete;
    KMotionExportContext& operator=(const KMotionExportContext&) = delete;

    /// Fills the scene with a node per model and ancestor, a stack per exported take and the
    /// takes' animation. A motion file refuses repeated names: a warning, the message in
    /// mErrorText and false. False also when an animation export fails (the scene is cleared).
    bool Export(KObject* models, zelsdk_2012_0::KZelScene* scene, KMotionFileSettings* settings);
    bool ExportTakeAnimation(KTake* take, zelsdk_2012_0::KZelAnimStack* stack);
    bool ExportModelAnimation(KTake* take, zelsdk_2012_0::KZelAnimStack* stack, KTransformNode* model,
                              zelsdk_2012_0::KZelNode* node);
    bool ExportTransformAnimation(KTransformNode* model, KTake* take, zelsdk_2012_0::KZelAnimStack* stack,
                                  zelsdk_2012_0::KZelNode* node);
    /// One marker node per segment of the optical model not assigned to a marker, named
    /// "*Unnamed_" and a number counted on from the markers; reused when it is there.
    bool ExportUnusedSegments(KTake* take, zelsdk_2012_0::KZelAnimStack* stack, KModelOptical* optical,
                              zelsdk_2012_0::KZelNode* opticalNode);
    /// The optical models of the set switched to the take.
    static void SetOpticalTake(KObject* models, KTake* take);
    /// The set's one transform node, when it is an optical model.
    static KModelOptical* GetSingleOptical(KObject* models);
    /// The property's animation in the take, or for an optical marker the animation of the
    /// first constraint that drives it; nothing for a property the evaluation does not reach.
    static void ExportPropertyAnimation(KTransformNode* model, KTake* take, KProperty* property,
                                        zelsdk_2012_0::KZelAnimCurveNode* curveNode);

    /// The node of the model below root, made with the nodes of its ancestors when there is
    /// none of that name yet. Only selected nodes (the exported models) get an attribute. Null
    /// when a node cannot be made; a model whose parent's node cannot be made is dropped from
    /// the exported lists with its node.
    zelsdk_2012_0::KZelNode* CreateNode(KTransformNode* model, zelsdk_2012_0::KZelNode* root, bool selected,
                                        bool useLabelName);
    /// False when object names repeat among the models and their ancestors; each repeated name
    /// is appended once to the message, on a line of its own after four blanks.
    static bool CheckUniqueNames(KObject* models, KString& message);

    // Node set-up.
    /// The source pivot set (state active), offsets, rotation order, inheritance, stiffness
    /// and limits.
    static void ExportPivotsAndLimits(KTransformNode* model, zelsdk_2012_0::KZelNode* node);
    /// The model's local translation, rotation and scaling.
    static void ExportCurrentTransform(KTransformNode* model, zelsdk_2012_0::KZelNode* node);
    /// Attaches a new attribute of the model's kind, made in the scene, with its display values.
    void CreateAttribute(KTransformNode* model, zelsdk_2012_0::KZelNode* node);

    zelsdk_2012_0::KZelScene* mScene = nullptr;
    bool mGapsAsValidData = false;
    bool mUnusedSegments = false;
    KGenericObjectList mExportedModels;
    NodeArray mExportedNodes;
    /// Why the last Export refused, when it did.
    KString mErrorText;
};

#endif
