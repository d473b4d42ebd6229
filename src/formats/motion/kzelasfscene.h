#ifndef ZEL_FORMATS_MOTION_KZELASFSCENE_H
#define ZEL_FORMATS_MOTION_KZELASFSCENE_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "core/ktime.h"
#include "math/kgematrix.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"

namespace zelsdk_2012_0 {

class KZelAnimCurve;
class KZelAnimCurveNode;
class KZelAsfScene;
class KZelNode;
class KZelObject;
class KZelScene;

/// One bone of an Acclaim skeleton, or its root. Angles are degrees, vectors are rows, and a
/// matrix product A.B applies A first. Lengths are scene lengths, except the length of a
/// bone built from a scene, which is the file's. Bones are made with ZelSdkAllocObject; a
/// bone owns its children and, until they are connected to a node, its curves.
class KZelAsfNode
{
public:
    /// Degrees of freedom, as the dof list holds them.
    enum EDof
    {
        eTX = 0,
        eTY = 1,
        eTZ = 2,
        eRZ = 3,
        eRY = 4,
        eRX = 5,
        eDofKinds = 6
    };
    /// The curves of a motion read, by channel.
    enum ECurve
    {
        eCurveTX = 0,
        eCurveTY = 1,
        eCurveTZ = 2,
        eCurveRX = 3,
        eCurveRY = 4,
        eCurveRZ = 5
    };

    KZelAsfNode();
    /// Destroys the curves still held, then the children.
    ~KZelAsfNode();
    KZelAsfNode(const KZelAsfNode&) = delete;
    KZelAsfNode& operator=(const KZelAsfNode&) = delete;

    /// This bone, then each child's subtree in order; exact comparison; null when absent.
    KZelAsfNode* FindByName(const char* name);
    /// Makes this bone the bone's parent and appends it; false when memory runs out.
    bool AddChild(KZelAsfNode* bone);
    /// Clears the bone's parent and takes it out of the children, keeping their order.
    void RemoveChild(KZelAsfNode* bone);
    /// Null outside the children.
    KZelAsfNode* GetChild(int index) const;
    int GetChildCount() const { return mChildren.GetCount(); }
    /// Levels from the root: 1 for the root.
    int GetDepth() const;

    /// The order code (an index of KmEulerAxis) of the rotation dofs: the one listed first is
    /// applied first.
    int GetRotationOrderCode() const;
    /// The last three entries of the dof list, from a node rotation order (0 to 5); any other
    /// order leaves them as they are.
    void SetRotationDofs(ERotationOrder order);
    bool HasDof(EDof dof) const;

    // Passes run after a skeleton file is read.
    /// Rest translations and rotations of this bone and its subtree.
    void ResolveRestValues(bool tInOffset, bool rInPreRotation);
    /// Below this bone, bones without dofs give their children to their parent.
    void RemoveDummies(bool tInOffset, bool rInPreRotation);

    // Curves of a motion read.
    /// Translation and rotation curves in the scene, for this bone and its subtree, as its
    /// dofs ask; curves left from an earlier read are destroyed first.
    void CreateCurves(KZelScene* scene);
    /// One key per curve at the time, from the frame's values in dof-list order.
    void AddFrameKeys(const double* values, KTime time, double lengthFactor, double angleFactor, bool tInOffset,
                      bool rInPreRotation);
    /// Drops curves with a key or none and applies the global curve filters, here and below.
    void FinishCurves();
    /// Destroys the curves not connected to a node, here and below.
    void DestroyCurves();

    // Scene nodes of a skeleton read.
    /// A limb node for this bone with its curves connected in the take, and its subtree;
    /// null when memory runs out.
    KZelNode* CreateNode(KZelObject* container, const char* take, bool limits, bool tInOffset, bool rInPreRotation);
    /// Connects the curves to the parent's child of this bone's name, and goes on below it;
    /// makes the subtree when that child is missing.
    bool MergeNode(KZelObject* container, KZelNode* parent, const char* take, bool limits, bool tInOffset,
                   bool rInPreRotation);
    void ConnectCurves(KZelNode* node, const char* take);
    void SetupRotation(KZelNode* node, bool tInOffset, bool rInPreRotation);
    void SetupLimits(KZelNode* node, bool tInOffset, bool rInPreRotation);

    // Skeleton extraction for the writers.
    /// Axes, bone vector, direction and (file) length from the offset to the first child,
    /// the node's pre-rotation and the scaling.
    void SetGeometry(KZelAsfScene* scene, const KZelVector4& offset, const KZelVector4& preRotation,
                     const KZelVector4& scale);
    /// The node's pivots, local values and curve nodes in its scene's current layer; a null
    /// node forgets the curve nodes.
    void SaveNodeState(KZelNode* node);
    /// Removes childless bones of length 0 whose translation and rotation are not animated.
    void PruneStaticLeaves();

    /// Read names are cut to 50 characters; names built from nodes are kept whole.
    KString mName;
    int mDofCount = 0;
    int mDofs[eDofKinds] = {};
    /// Minimum and maximum per dof kind.
    double mLimits[eDofKinds][2] = {};
    bool mLimitActive[eDofKinds][2] = {};
    int mAxisOrder = 0;
    double mAxis[3] = {};
    KZelVector4 mBoneVector{0.0, 0.0, 0.0, 1.0};
    KZelVector4 mDirection{0.0, 0.0, 0.0, 1.0};
    double mLength = 0.0;
    KZelAsfNode* mParent = nullptr;
    KArrayTemplate<KZelAsfNode*> mChildren;
    KgeRMatrix mAxisMatrix;
    KgeRMatrix mInverseAxisMatrix;
    KgeRMatrix mParentAxisMatrix;
    KgeRMatrix mParentInverseAxisMatrix;
    KZelVector4 mParentOffset{0.0, 0.0, 0.0, 1.0};
    KZelVector4 mStaticTranslation{0.0, 0.0, 0.0, 1.0};
    KZelVector4 mStaticRotation{0.0, 0.0, 0.0, 0.0};
    KZelAnimCurveNode* mTranslationNode = nullptr;
    KZelAnimCurveNode* mRotationNode = nullptr;
    KZelAnimCurveNode* mScalingNode = nullptr;
    KZelVector4 mSavedRotationOffset{0.0, 0.0, 0.0, 1.0};
    KZelVector4 mSavedPreRotation{0.0, 0.0, 0.0, 0.0};
    KZelVector4 mSavedPostRotation{0.0, 0.0, 0.0, 0.0};
    /// The node's Lcl Translation and Lcl Rotation, for a node that is not animated.
    KZelVector4 mSavedTranslation{0.0, 0.0, 0.0, 1.0};
    KZelVector4 mSavedRotation{0.0, 0.0, 0.0, 0.0};
    KZelAnimCurve* mCurves[6] = {};
    /// Every limit of the bone is written infinite.
    bool mLimitsInvalid = false;
    KZelScene* mScene = nullptr;
};

/// An Acclaim skeleton held in memory. One is built per skeleton read or write and travels
/// to the motion reader or writer through the IO settings' motion record. Whoever holds it
/// owned releases it with Destroy; the block comes from ZelSdkMalloc.
class KZelAsfScene
{
public:
    KZelAsfScene();
    /// Destroys the bone tree.
    virtual ~KZelAsfScene();
    /// Runs the destructor, then returns the block with ZelSdkFree.
    virtual void Destroy();

    KZelAsfScene(const KZelAsfScene&) = delete;
    KZelAsfScene& operator=(const KZelAsfScene&) = delete;

    /// The skeleton's nodes made in the container; null when memory runs out.
    KZelNode* CreateNodes(KZelObject* container, const char* take, bool limits, bool tInOffset, bool rInPreRotation);
    /// Connects the curves to the skeleton found below under, making what is missing.
    bool MergeNodes(KZelObject* container, KZelNode* under, const char* take, bool limits, bool tInOffset,
                    bool rInPreRotation);
    /// A skeleton named "ASF" in unit 1 from the node and its subtree; false when memory runs
    /// out.
    bool BuildFromNode(KZelNode* root, bool translation, const KZelVector4& scale);
    /// The bones' saved node state from the nodes of their names below root.
    bool UpdateFromNode(KZelNode* root);

    /// The skeleton name; empty at construction.
    char mName[1024];
    double mMassUnit;
    /// File lengths are multiplied by 2.54 / this on reading.
    double mLengthUnit;
    /// 1 for degrees, 180 / pi for radians.
    double mAngleFactor;
    /// Owned.
    KZelAsfNode* mRoot;
};

} // namespace zelsdk_2012_0

#endif
