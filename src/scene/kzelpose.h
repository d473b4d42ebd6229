#ifndef ZEL_SCENE_KZELPOSE_H
#define ZEL_SCENE_KZELPOSE_H

#include "core/karraytemplate.h"
#include "core/kerror.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelmatrix.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

class KName;
class KZelNode;
class KZelScene;
class KZelUserNotification;

/// One node of a pose with its matrix: global, or relative to the node's parent when local.
struct KZelPoseInfo
{
    KZelMatrix mMatrix;
    bool mMatrixIsLocal;
    KZelNode* mNode;
};

/// A bind pose or a rest pose: nodes with their matrices, in the order they were added. The
/// pose owns its entries, not their nodes; a node destroyed leaves every pose that holds it,
/// in a scene or not. A new pose is a rest pose.
class KZelPose : public KZelObjectClass<KZelPose, KZelObject>
{
public:
    enum EError : int
    {
        eError = 0,
        eNotABindPose = 1,
        eNullRoot = 2,
        eMissingParents = 3,
        eMissingDeformers = 4,
        eMissingDeformersParents = 5,
        eRelativeMatricesMismatch = 6,
        eErrorCount = 7
    };
    /// Compare flags of the name search.
    enum ENameCompare : char
    {
        eCompareInitialName = 1,
        eCompareCurrentName = 2
    };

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
    /// The node's initial and current names and namespace; empty outside 0 to count - 1.
    KName GetNodeName(int index) const;
    /// The first entry whose node's initial (eCompareInitialName) or current
    /// (eCompareCurrentName) name equals the name's, both without namespace prefix; -1 if none.
    int Find(const KName& name, char compareFlags) const;

    /// Checks a bind pose against the skins of the entries' geometry: every entry's
    /// ancestors up to root, every cluster link and its ancestors are in the pose, and each
    /// link's matrix relative to its mesh matches the cluster's within tolerance (0: exact).
    /// Stops at the first problem; the last error tells which.
    bool IsValidBindPose(KZelNode* root, double tolerance = 0.0001);
    /// The same, listing every problem, each node once per list.
    bool IsValidBindPoseVerbose(KZelNode* root, KArrayTemplate<KZelNode*>& missingAncestors,
                                KArrayTemplate<KZelNode*>& missingDeformers,
                                KArrayTemplate<KZelNode*>& missingDeformersAncestors,
                                KArrayTemplate<KZelNode*>& wrongMatrices, double tolerance = 0.0001);
    /// The same, adding the problems as details of the notification's bind-pose entries.
    bool IsValidBindPoseVerbose(KZelNode* root, KZelUserNotification* notification, double tolerance = 0.0001);

    KError& GetError() { return mError; }
    EError GetLastErrorID() const { return static_cast<EError>(mError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return mError.GetLastErrorString(); }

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
    /// A scene destroyed whole frees its poses' entries while their nodes still live.
    friend class KZelScene;
    KZelPose(KZelSdkManager& manager, const char* name);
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
    /// Frees every entry; each node forgets the pose.
    void FreeEntries();
    /// Frees an entry taken out of the list; its node forgets the pose.
    void ReleaseEntry(KZelPoseInfo* entry);
    struct KValidation;
    bool Validate(KZelNode* root, KValidation& validation, double tolerance);

    char mType = 'r';
    KArrayTemplate<KZelPoseInfo*> mEntries;
    KError mError;
};

} // namespace zelsdk_2012_0

#endif
