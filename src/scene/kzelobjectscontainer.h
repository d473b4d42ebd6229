#ifndef ZEL_SCENE_KZELOBJECTSCONTAINER_H
#define ZEL_SCENE_KZELOBJECTSCONTAINER_H

#include "core/karraytemplate.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelAnimCurveNode;
class KZelNode;
class KZelScene;

/// The nodes a unit or axis conversion works on, with their translation, rotation and
/// scaling curve nodes of every layer of every animation stack. Every pointer is borrowed.
class KZelObjectsContainer
{
public:
    enum ECollectDepth : int32_t
    {
        /// The start node's children.
        eCollectChildren = 0,
        /// Every node below the start node.
        eCollectDescendants = 1,
        /// Nodes two or more levels below that do not inherit their parent's scaling.
        eCollectNonScalingDescendants = 2
    };

    KZelObjectsContainer() = default;
    virtual ~KZelObjectsContainer() { Clear(); }
    KZelObjectsContainer(const KZelObjectsContainer&) = delete;
    KZelObjectsContainer& operator=(const KZelObjectsContainer&) = delete;

    /// From the scene's root node; nothing for a null scene.
    void CollectFromScene(KZelScene* scene, ECollectDepth depth, const KArrayTemplate<int>& excludedTypes);
    /// Below start, never start itself; a node whose attribute type is excluded is skipped
    /// with its subtree.
    void CollectFromNode(KZelNode* start, ECollectDepth depth, const KArrayTemplate<int>& excludedTypes);
    /// Empties the four lists and forgets the start node.
    void Clear();

    KArrayTemplate<KZelAnimCurveNode*> mTCurveNodes;
    KArrayTemplate<KZelAnimCurveNode*> mRCurveNodes;
    KArrayTemplate<KZelAnimCurveNode*> mSCurveNodes;
    KArrayTemplate<KZelNode*> mNodes;
    KZelNode* mStartNode = nullptr;

protected:
    void CollectNode(KZelNode* node, ECollectDepth depth, const KArrayTemplate<int>& excludedTypes);
    /// The node's "Lcl Translation", "Lcl Rotation" and "Lcl Scaling" curve nodes of each
    /// layer of each stack of its scene, in stack and layer order, those that exist, each
    /// once; nothing for a node in no scene.
    void CollectCurveNodes(KZelNode* node);
    /// False in no scene; true unless the inheritance is "Rrs".
    bool InheritsParentScaling(KZelNode* node) const;
};

} // namespace zelsdk_2012_0

#endif
