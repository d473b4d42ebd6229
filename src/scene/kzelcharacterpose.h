#ifndef ZEL_SCENE_KZELCHARACTERPOSE_H
#define ZEL_SCENE_KZELCHARACTERPOSE_H

#include "manager/kzelobjectclass.h"
#include "math/kzelxmatrix.h"
#include "object/kzelobject.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelobjectwatch.h"

namespace zelsdk_2012_0 {

class KZelNode;
class KZelScene;

/// A character in one posture, to store in a scene and apply later: copies of the
/// character's skeleton nodes and of the character mapped onto them, kept in a scene of the
/// pose's own (the pose scene), apart from the document that holds the pose.
class KZelCharacterPose : public KZelObjectClass<KZelCharacterPose, KZelObject>
{
public:
    /// The name of the character in the pose scene.
    static const char* const sPoseCharacterName;

    /// Empties the pose scene and puts a new "PoseCharacter" into it.
    void Reset();
    /// The pose scene's root node; null once the pose scene is gone.
    KZelNode* GetRootNode() const;
    /// The pose scene's first character; null when there is none.
    KZelCharacter* GetCharacter() const;

    /// The matrix of the slot's translation, rotation and scaling offsets; false without a
    /// character or a link in use.
    bool GetOffset(ECharacterNodeId id, KZelXMatrix& offset) const;
    /// The slot's node evaluated without animation (at the infinite time, source pivot
    /// set); false, outputs untouched, without a character, a link in use or a node (a link
    /// held by name only).
    bool GetLocalPosition(ECharacterNodeId id, KZelVector4& translation, KZelVector4& rotation,
                          KZelVector4& scaling) const;
    bool GetGlobalPosition(ECharacterNodeId id, KZelXMatrix& position) const;

    /// Adds copies of the other pose's nodes under this pose's root, beside those already
    /// there, and maps this pose's character onto them by node name.
    KZelObject& Copy(const KZelObject& source) override;

protected:
    friend class KZelObjectClass<KZelCharacterPose, KZelObject>;
    KZelCharacterPose(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelCharacterPose, KZelObject>(manager, name)
    {
    }

    /// The object's construction, then the pose scene and its character.
    void Construct(const KZelObject* from) override;
    using KZelObject::Construct;
    /// The pose scene goes with the pose.
    void Destruct(bool recursive, bool dependents) override;

private:
    /// The node of the slot's link; null without a character, a link in use or a node.
    KZelNode* LinkedNode(ECharacterNodeId id) const;
    /// Clones of the source node's descendants under target, hierarchy kept.
    static void CopyNode(KZelNode* source, KZelNode* target);
    /// The source's input, links, parameter values and control set onto target, nodes
    /// found by name under root.
    static void CopyCharacter(const KZelCharacter* source, KZelCharacter* target, KZelNode* root);

    KZelScene* GetPoseScene() const { return mPoseScene.Get(); }

    KZelObjectWatchOf<KZelScene> mPoseScene;
};

} // namespace zelsdk_2012_0

#endif
