#ifndef ZEL_GEOMETRY_KZELCLUSTER_H
#define ZEL_GEOMETRY_KZELCLUSTER_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "geometry/kzelsubdeformer.h"
#include "manager/kzelobjectclass.h"
#include "math/kzelmatrix.h"
#include "math/kzelxmatrix.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

class KZelNode;

/// The control points of a skin bound to one link node, with their weights, and the
/// transforms captured when they were bound. The link node is a source object of the
/// cluster; the associate model is a source object of "SrcModelReference".
class KZelCluster : public KZelObjectClass<KZelCluster, KZelSubDeformer>
{
public:
    enum ELinkMode
    {
        eNormalize = 0,
        eAdditive = 1,
        eTotalOne = 2
    };

    ESubDeformerType GetSubDeformerType() const override { return eCluster; }
    /// "SubDeformer".
    KStringList GetTypeFlags() const override { return SubDeformerTypeFlags(); }

    /// Replaces the link node (the previous one is disconnected) and keeps its name; null is
    /// ignored.
    void SetLink(const KZelNode* node);
    /// The first source node; null when none.
    KZelNode* GetLink();
    const KZelNode* GetLink() const;
    void SetLinkMode(ELinkMode mode) { mLinkMode = mode; }
    ELinkMode GetLinkMode() const { return mLinkMode; }

    /// Replaces the associate model and keeps its name; null is ignored.
    void SetAssociateModel(KZelNode* node);
    KZelNode* GetAssociateModel() const;

    /// The names of the link and associate model as a file gave them, for a reader that
    /// finds the nodes later; SetLink and SetAssociateModel keep their nodes' names here.
    void SetLinkName(const char* name) { mLinkName = name ? name : ""; }
    const KString& GetLinkName() const { return mLinkName; }
    void SetAssociateModelName(const char* name) { mAssociateModelName = name ? name : ""; }
    const KString& GetAssociateModelName() const { return mAssociateModelName; }
    void SetUserData(KString userDataId, KString userData);
    KString GetUserDataID() const { return mUserDataId; }
    KString GetUserData() const { return mUserData; }
    /// The user data when the id matches the stored one ignoring case; else "".
    KString GetUserData(KString userDataId) const;

    int GetControlPointIndicesCount() const { return mControlPointIndices.GetCount(); }
    /// Null while empty.
    int* GetControlPointIndices() const;
    double* GetControlPointWeights() const;
    /// A negative index is ignored; the weight is kept as given.
    void AddControlPointIndex(int index, double weight);
    /// Both arrays to count entries: new ones are zero.
    void SetControlPointIWCount(int count);

    // The binding transforms. Getters rebuild the stored matrix from its translation,
    // rotation and scaling: shear and projective parts are not returned.
    void SetTransformMatrix(const KZelXMatrix& matrix) { mTransform = matrix; }
    KZelXMatrix& GetTransformMatrix(KZelXMatrix& matrix) const { return Affine(mTransform, matrix); }
    void SetTransformLinkMatrix(const KZelXMatrix& matrix) { mTransformLink = matrix; }
    KZelXMatrix& GetTransformLinkMatrix(KZelXMatrix& matrix) const { return Affine(mTransformLink, matrix); }
    void SetTransformAssociateModelMatrix(const KZelXMatrix& matrix) { mTransformAssociateModel = matrix; }
    KZelXMatrix& GetTransformAssociateModelMatrix(KZelXMatrix& matrix) const
    {
        return Affine(mTransformAssociateModel, matrix);
    }
    /// Also marks the parent transform as set.
    void SetTransformParentMatrix(const KZelXMatrix& matrix);
    KZelXMatrix& GetTransformParentMatrix(KZelXMatrix& matrix) const { return Affine(mTransformParent, matrix); }
    bool IsTransformParentSet() const { return mIsTransformParentSet; }

    /// Every member back to its value after creation; the link and the associate model are
    /// disconnected, not destroyed.
    void Reset();
    KZelObject& Copy(const KZelObject& other) override;

    KZelTypedProperty<zelObjectRef> SrcModel;
    KZelTypedProperty<zelObjectRef> SrcModelReference;

protected:
    friend class KZelObjectClass<KZelCluster, KZelSubDeformer>;
    KZelCluster(KZelSdkManager& manager, const char* name);

    using KZelObjectClass<KZelCluster, KZelSubDeformer>::Construct;
    void Construct(const KZelObject* from) override { Construct(dynamic_cast<const KZelCluster*>(from)); }
    /// The object's construction, then Reset.
    virtual void Construct(const KZelCluster* from);
    bool ConstructProperties(bool forceSet) override;

private:
    static KZelXMatrix& Affine(const KZelMatrix& stored, KZelXMatrix& matrix);

    ELinkMode mLinkMode;
    KString mUserDataId;
    KString mUserData;
    KArrayTemplate<int> mControlPointIndices;
    KArrayTemplate<double> mControlPointWeights;
    KZelMatrix mTransform;
    KZelMatrix mTransformLink;
    KZelMatrix mTransformAssociateModel;
    KZelMatrix mTransformParent;
    bool mIsTransformParentSet;
    KString mLinkName;
    KString mAssociateModelName;
};

} // namespace zelsdk_2012_0

#endif
