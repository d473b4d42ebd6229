#ifndef ZEL_PLUGIN_KMOTIONIMPORTCONTEXT_H
#define ZEL_PLUGIN_KMOTIONIMPORTCONTEXT_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kobject.h"
#include "plugin/host/ktime.h"

#include <unordered_map>

class KFCurveNode;
class KModel;
class KModelOptical;
class KMotionFileSettings;
class KPlug;
class KProperty;
class KTake;
class KTransformNode;
namespace zelsdk_2012_0 {
class KZelAnimStack;
class KZelNode;
class KZelNodeAttribute;
class KZelScene;
class KZelTakeInfo;
} // namespace zelsdk_2012_0

/// The state of applying one motion file to host models: how the file's nodes find their
/// models, and the models and nodes applied so far.
class KMotionImportContext
{
public:
    typedef KArrayTemplate<zelsdk_2012_0::KZelNode*> NodeArray;

    KMotionImportContext() = default;
    KMotionImportContext(const KMotionImportContext&) = delete;
    KMotionImportContext& operator=(const KMotionImportContext&) = delete;

    // Matching.
    /// Pairs the scene's nodes with the transform nodes of targets by name, in the passes the
    /// limit allows (2: full names only, 1: also labels, else also object names). Matched
    /// models are connected to the receiver and their nodes appended to the output, when
    /// given. 0 nothing matched, 1 some, 2 as many counts as nodes.
    int MatchModels(KObject* targets, zelsdk_2012_0::KZelScene* scene, int nameModeLimit, bool matchThroughChildren,
                    bool ignoreModelType, bool looseHierarchy, KPlug* matchedReceiver, NodeArray* matchedNodesOut);
    /// The nodes of this subtree counted as matched.
    int MatchNode(KObjectSet* candidates, KTransformNode* parentMatch, zelsdk_2012_0::KZelNode* node, int nameMode,
                  bool matchThroughChildren, bool ignoreModelType, bool looseHierarchy, bool caseSensitive,
                  KObjectSet* matched, NodeArray& matchedNodes);
    /// The first transform node of the set whose name matches in the mode; an empty searched
    /// name matches nothing.
    static KTransformNode* FindByName(const KObject* set, const char* name, int nameMode, bool caseSensitive);
    /// Whether the model's kind may take the node's data.
    bool IsCompatible(KTransformNode* model, zelsdk_2012_0::KZelNode* node) const;

    // Node set-up.
    /// A new host model of the class the node's attribute asks for, named like the node; null
    /// for marker and skeleton types that have no host class.
    KModel* CreateHostModel(zelsdk_2012_0::KZelNode* node) const;
    /// Pivots, offsets, rotation order, inheritance, stiffness and limits of the node's source
    /// pivot set.
    static void ImportPivotsAndLimits(KTransformNode* model, zelsdk_2012_0::KZelNode* node);
    /// The display values of the node's attribute that the model's class keeps.
    static void ImportAttributeValues(KModel* model, zelsdk_2012_0::KZelNode* node, bool skipMarkers);

    // Import.
    /// Matches the scene's nodes to the targets, makes models for the rest when asked, copies
    /// their set-up and applies the animation of the file's takes to host takes. False only
    /// for a missing argument.
    bool Import(KObject* targets, zelsdk_2012_0::KZelScene* scene, KMotionFileSettings* settings, int nameModeLimit,
                bool matchThroughChildren, bool ignoreModelType, bool looseHierarchy, bool createUnmatched,
                bool applyTakeTimes, bool takeSpanFromData, bool scaleMatched, bool curveFlag);
    /// One optical reference in the file, one optical model in the targets, and the file's
    /// markers asked for as optical segments.
    static bool IsOpticalSegmentImport(KObject* targets, zelsdk_2012_0::KZelScene* scene,
                                       KMotionFileSettings* settings);
    /// The file's one optical reference poured into the targets' one optical model as segments.
    bool ImportOpticalSegments(KObject* targets, zelsdk_2012_0::KZelScene* scene, KMotionFileSettings* settings,
                               bool segmentFlag, bool applyTakeTimes, bool takeSpanFromData, bool scaleMatched);
    /// Every child of the node as a segment of the optical model; the number of children.
    int ImportSegmentsFromNode(KModelOptical* optical, zelsdk_2012_0::KZelNode* node, KTime frameDuration,
                               bool segmentFlag);
    /// The imported optical models switched to the take and refreshed.
    void SetOpticalModelsTake(KTake* take);
    /// The names an import gave its new models and the host's namespaces they must not clash
    /// with.
    struct NamespaceRecord;
    /// The node's model (the matched one, else a new one when asked, named clear of the
    /// host's names when the host has namespaces), set up, below the parent; then its children.
    void CreateModels(KObject* receiver, KModel* parent, zelsdk_2012_0::KZelNode* node, bool createUnmatched,
                      bool looseHierarchy, bool skipMarkers, KObjectSet* matched, const NodeArray& matchedNodes,
                      NamespaceRecord* namespaces);
    void ApplyAnimation(bool segmentFlag, const NodeArray& matchedNodes, KTake* take,
                        zelsdk_2012_0::KZelAnimStack* stack);
    /// Translation, rotation and (unless a matched model keeps it) scaling; a marker's
    /// occlusion or reach, or its motion into the optical segment of its name; an optical
    /// reference's markers as segments. Always true.
    bool ImportNodeAnimation(KTransformNode* model, zelsdk_2012_0::KZelNode* node, bool segmentFlag,
                             const NodeArray& matchedNodes, KTake* take, zelsdk_2012_0::KZelAnimStack* stack);
    /// The take's animation node of the property on the base layer, made when there is none.
    static KFCurveNode* GetTakeCurveNode(KProperty* property, KTake* take);
    static void ApplyTakeInfo(KTake* take, const zelsdk_2012_0::KZelTakeInfo* info);
    static void SetTakeSpanFromData(KTake* take);

private:
    /// The candidates of a matching looked up by name, and the pairs made so far.
    class Matching;
    /// The hierarchy below a node as the passes of a matching walk it, read from the scene once.
    class Hierarchy;
    /// The nodes of the item's subtree counted as matched.
    int MatchNode(Matching& matching, const Hierarchy& hierarchy, KTransformNode* parentMatch, int item,
                  int nameMode);
    /// Whether the node is in the array, with its model: the matched set's transform node at
    /// the node's first index (null when the set has none there). The set and the array are
    /// read once, and then looked up by hash, while the array keeps its size.
    bool FindMatched(KObjectSet* matched, const NodeArray& matchedNodes, const zelsdk_2012_0::KZelNode* node,
                     KTransformNode*& model);
    /// Whether the node is in the array; by hash when FindMatched read it.
    bool IsMatched(const NodeArray& matchedNodes, const zelsdk_2012_0::KZelNode* node) const;

    const NodeArray* mIndexedNodes = nullptr;
    int mIndexedCount = -1;
    std::unordered_map<const zelsdk_2012_0::KZelNode*, KTransformNode*> mModelByNode;

public:
    bool mScaleMatched = true;
    bool mCurveImport = true;
    bool mOpticalModels = true;
    bool mUnusedSegments = true;
    KTime mFrameDuration;
    NodeArray mImportedNodes;
    KGenericObjectList mImportedModels;
    KGenericObjectList mOpticalModelList;
    bool mCheckNamespaces = true;
};

/// "MotionImportGlobal" / "MatchModelsCaseSensitive" of "@Application.txt" is not "No".
bool ZelAM_MatchModelsCaseSensitive();
/// "MotionImportGlobal" / "ImportSkeletonAndNullsOnly" of "@Application.txt" is "Yes" (the
/// default).
bool ZelAM_ImportSkeletonAndNullsOnly();

#endif
