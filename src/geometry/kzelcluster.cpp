/*
 * Keeps a cluster's link node, associate model, control point indices with weights, and four
 * binding matrices. Both nodes are held as object connections rather than pointers: the link on
 * the cluster itself, the associate model on a property that ConstructProperties creates.
 * Construct and Copy both go through Reset, so each fills the members from a cleared state. The
 * matrices are stored as given and pass through Affine when a getter reads them.
 */
#include "geometry/kzelcluster.h"

#include "geometry/kzeldeformerutils.h"
#include "object/kzeldatatype.h"
#include "scene/kzelnode.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

const char* const kSrcModel = "SrcModel";
const char* const kSrcModelReference = "SrcModelReference";

} // namespace

KZelCluster::KZelCluster(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelCluster, KZelSubDeformer>(manager, name), mLinkMode(eAdditive), mIsTransformParentSet(false)
{
}

void KZelCluster::Construct(const KZelCluster* from)
{
    KZelObjectClass<KZelCluster, KZelSubDeformer>::Construct(static_cast<const KZelObject*>(from));
    // Runs after the base construction, since it looks up connections on the object and on its
    // property.
    Reset();
}

bool KZelCluster::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelCluster, KZelSubDeformer>::ConstructProperties(forceSet);
    SrcModel = KZelProperty::Create(this, DTReferenceObject, kSrcModel, "", true, nullptr);
    SrcModelReference = KZelProperty::Create(this, DTReferenceObject, kSrcModelReference, "", true, nullptr);
    return true;
}

void KZelCluster::Reset()
{
    mUserDataId = "";
    mUserData = "";
    mLinkMode = eAdditive;
    mTransform.SetIdentity();
    mTransformLink.SetIdentity();
    mTransformAssociateModel.SetIdentity();
    mTransformParent.SetIdentity();
    mIsTransformParentSet = false;
    mControlPointIndices.Clear();
    mControlPointWeights.Clear();
    mLinkName = "";
    mAssociateModelName = "";
    if (KZelNode* link = GetLink())
        DisconnectSrcObject(link);
    // The property may not exist yet, and a lookup through it needs a valid one, so the validity
    // test comes first.
    if (SrcModelReference.IsValid()) {
        if (KZelObject* model = SrcModelReference.GetSrcObject(KZelNode::ClassId, 0))
            SrcModelReference.DisconnectSrcObject(model);
    }
}

void KZelCluster::SetLink(const KZelNode* node)
{
    if (!node)
        return;
    // Connecting changes the node's own connection lists, so the const of the parameter has to be
    // dropped here.
    KZelNode* target = const_cast<KZelNode*>(node);
    KZelNode* current = GetLink();
    if (current != target) {
        if (current)
            DisconnectSrcObject(current);
        ConnectSrcObject(target);
    }
    // Runs even when the node was already the link, so setting the same node again picks up a
    // changed name.
    mLinkName = target->GetName();
}

KZelNode* KZelCluster::GetLink() { return KZelCheckedCast<KZelNode>(GetSrcObject(KZelNode::ClassId, 0)); }

const KZelNode* KZelCluster::GetLink() const { return const_cast<KZelCluster*>(this)->GetLink(); }

void KZelCluster::SetAssociateModel(KZelNode* node)
{
    if (!node || !SrcModelReference.IsValid())
        return;
    if (KZelObject* current = SrcModelReference.GetSrcObject(KZelNode::ClassId, 0))
        SrcModelReference.DisconnectSrcObject(current);
    SrcModelReference.ConnectSrcObject(node);
    mAssociateModelName = node->GetName();
}

KZelNode* KZelCluster::GetAssociateModel() const
{
    if (!SrcModelReference.IsValid())
        return nullptr;
    return KZelCheckedCast<KZelNode>(SrcModelReference.GetSrcObject(KZelNode::ClassId, 0));
}

void KZelCluster::SetUserData(KString userDataId, KString userData)
{
    mUserDataId = userDataId;
    mUserData = userData;
}

KString KZelCluster::GetUserData(KString userDataId) const
{
    // Ignoring case, a stored id "Skin" answers to "SKIN"; another id gives an empty string, which
    // looks the same as stored data that is empty.
    return mUserDataId.CompareNoCase(userDataId.Buffer()) == 0 ? mUserData : KString();
}

int* KZelCluster::GetControlPointIndices() const { return ZelArrayOrNull(mControlPointIndices); }

double* KZelCluster::GetControlPointWeights() const { return ZelArrayOrNull(mControlPointWeights); }

void KZelCluster::AddControlPointIndex(int index, double weight)
{
    // A negative index adds to neither array, so the two keep equal lengths. No check is made for
    // an index already present.
    if (index >= 0)
        ZelAddIndexWeight(mControlPointIndices, mControlPointWeights, index, weight);
}

void KZelCluster::SetControlPointIWCount(int count)
{
    ZelSetIndexWeightCount(mControlPointIndices, mControlPointWeights, count);
}

void KZelCluster::SetTransformParentMatrix(const KZelXMatrix& matrix)
{
    mTransformParent = matrix;
    mIsTransformParentSet = true;
}

KZelXMatrix& KZelCluster::Affine(const KZelMatrix& stored, KZelXMatrix& matrix)
{
    KZelXMatrix affine;
    // Copies all 16 values as one block, which relies on both matrix types laying out their
    // doubles contiguously and in the same order.
    std::memcpy(static_cast<double*>(affine), static_cast<const double*>(stored), 16 * sizeof(double));
    matrix.SetTRS(affine.GetT(), affine.GetR(), affine.GetS());
    return matrix;
}

KZelObject& KZelCluster::Copy(const KZelObject& other)
{
    if (!Copyable(other))
        return *this;
    const KZelCluster& source = static_cast<const KZelCluster&>(other);
    // Clears first because the steps below skip a null link or associate model; without this, a
    // source that has none would leave the old node connected.
    Reset();
    KZelObjectClass<KZelCluster, KZelSubDeformer>::Copy(other);
    if (const KZelNode* link = source.GetLink())
        SetLink(link);
    SetAssociateModel(source.GetAssociateModel());
    SetUserData(source.mUserDataId, source.mUserData);
    mLinkMode = source.mLinkMode;
    mTransform = source.mTransform;
    mTransformLink = source.mTransformLink;
    mTransformAssociateModel = source.mTransformAssociateModel;
    // Assigned directly with its flag: SetTransformParentMatrix would mark the transform as set
    // even when the source never had one.
    mTransformParent = source.mTransformParent;
    mIsTransformParentSet = source.mIsTransformParentSet;
    mControlPointIndices = source.mControlPointIndices;
    mControlPointWeights = source.mControlPointWeights;
    return *this;
}

} // namespace zelsdk_2012_0
