#ifndef ZEL_SCENE_KZELPOSE_H
#define ZEL_SCENE_KZELPOSE_H

#include "core/karraytemplate.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelmatrix.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

class KZelNode;
class KZelScene;

/// One node of a pose with its matrix: global, or relative to the node's parent when local.
struct KZelPoseInfo
{
    KZelMatrix mMatrix;
    bool mMatrixIsLocal;
    KZelNode* mNode;
};

/// A bind pose or a rest pose: nodes with their matrices, in the order they were added. The
/// pose owns its entries, not their nodes; a node destroyed leaves the poses of its manager's
/// scenes. A new pose is a rest pose.
class KZelPose : public KZelObjectClass<KZelPose, KZelObject>
{
public:
    /// 'b' for a bind pose, 'r' for a rest pose.
    void SetIsBindPose(bool isBindPose) { mType = isBindPose ? 'b' : 'r'; }
    bool IsBindPose() const { return mType == 'b'; }
    bool IsRestPose() const { return mType == 'r'; }
    /// "BindPose" or "RestPose".
    const char* GetTypeName() const override;

    int GetCount() const { return mEntries.GetCount(); }
    /// The node's entry index; -1 for a null node, when memory runs out, or when the node is
    /// refused. A node already in the pose keeps its entry and its matrix. Without
    /// onlyThisPose it is refused when its matrix differs from the one given, and a bind pose
    /// also refuses a node that another bind pose of the manager's scenes holds with another
    /// matrix.
    int Add(KZelNode* node, const KZelMatrix& matrix, bool localMatrix, bool onlyThisPose);
    /// Ignored outside 0 to count - 1.
    void Remove(int index);
    /// Null outside 0 to count - 1.
    KZelNode* GetNode(int index) const;
    /// The identity outside 0 to count - 1.
    const KZelMatrix& GetMatrix(int index) const;
    /// False outside 0 to count - 1.
    bool IsLocalMatrix(int index) const;
    /// The node's first entry, or -1.
    int Find(const KZelNode* node) const;

    /// For each pose of the scene (of every type, bind poses, rest poses) that lists the
    /// node, in pose order: the pose and the node's entry index are appended. True when any
    /// was; nothing for a null scene or node. The manager forms ask every registered scene
    /// in order.
    static bool GetPosesContaining(KZelScene* scene, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                   KArrayTemplate<int>& indices);
    static bool GetPosesContaining(KZelSdkManager& manager, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                   KArrayTemplate<int>& indices);
    static bool GetBindPoseContaining(KZelScene* scene, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                      KArrayTemplate<int>& indices);
    static bool GetBindPoseContaining(KZelSdkManager& manager, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                      KArrayTemplate<int>& indices);
    static bool GetRestPoseContaining(KZelScene* scene, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                      KArrayTemplate<int>& indices);
    static bool GetRestPoseContaining(KZelSdkManager& manager, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                      KArrayTemplate<int>& indices);

    /// The object part and the pose type of another pose; not its entries.
    KZelObject& Copy(const KZelObject& other) override;

protected:
    friend class KZelObjectClass<KZelPose, KZelObject>;
    KZelPose(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelPose, KZelObject>(manager, name) {}
    ~KZelPose() override;

    /// Frees every entry, then the object's own destruction.
    void Destruct(bool recursive, bool dependents) override;

private:
    enum class EKind
    {
        eAny,
        eBind,
        eRest
    };
    bool HasKind(EKind kind) const;
    static bool Containing(KZelScene* scene, KZelNode* node, EKind kind, KArrayTemplate<KZelPose*>& poses,
                           KArrayTemplate<int>& indices);
    static bool Containing(KZelSdkManager& manager, KZelNode* node, EKind kind, KArrayTemplate<KZelPose*>& poses,
                           KArrayTemplate<int>& indices);
    /// Another bind pose of the manager's scenes holds the node with another matrix.
    bool ConflictsWithOtherBindPoses(const KZelNode* node, const KZelMatrix& matrix) const;
    void FreeEntries();

    char mType = 'r';
    KArrayTemplate<KZelPoseInfo*> mEntries;
};

} // namespace zelsdk_2012_0

#endif
