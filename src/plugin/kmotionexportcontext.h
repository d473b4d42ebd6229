#ifndef ZEL_PLUGIN_KMOTIONEXPORTCONTEXT_H
#define ZEL_PLUGIN_KMOTIONEXPORTCONTEXT_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kobject.h"
#include "plugin/host/kstring.h"

class KModel;
class KTransformNode;
namespace zelsdk_2012_0 {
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
};

#endif
