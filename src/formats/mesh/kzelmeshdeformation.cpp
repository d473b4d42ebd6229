/*
 * Moves mesh points in place, first by blend-shape targets and then by a skin's clusters. The
 * shape pass adds up weighted offsets from the incoming points, so it has to run while they are
 * still undeformed. The skin pass first builds one blended matrix and weight sum per control point
 * in SkinBlend, then applies them to any list of positions that names its control points. The
 * matrix helpers work on raw entries because a partly weighted matrix is not yet a proper
 * transform.
 */
#include "formats/mesh/kzelmeshdeformation.h"

#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "scene/kzelnode.h"

#include <algorithm>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Turns a weight in percent into a factor.
constexpr double kPercent = 0.01;

/// Adds (target - base) * factor to the result, point by point.
void ApplyTarget(const KZelShape* target, const std::vector<KZelVector4>& base, double factor,
                 std::vector<KZelVector4>& result)
{
    const KZelVector4* targetPoints = target ? target->GetControlPoints() : nullptr;
    if (!targetPoints)
        return;
    // A target may hold fewer or more points than the mesh, so the shorter length rules. A
    // negative count is raised to 0 before the cast, which would otherwise make it huge.
    const size_t count = std::min(base.size(), static_cast<size_t>(std::max(0, target->GetControlPointsCount())));
    for (size_t j = 0; j < count; ++j)
        for (int axis = 0; axis < 3; ++axis)
            result[j][axis] += (targetPoints[j][axis] - base[j][axis]) * factor;
}

/// The target shape a channel at weight w selects and the factor it is applied with. A weight
/// strictly between two full weights applies the upper target with w %; a weight equal to a
/// full weight applies that target fully.
bool SelectTarget(KZelBlendShapeChannel* channel, double w, int& target, double& factor)
{
    const double* full = channel->GetTargetShapeFullWeights();
    // A target without a full weight cannot be selected, so both counts limit the search.
    const int count = std::min(channel->GetTargetShapeCount(), channel->GetTargetShapeFullWeightsCount());
    if (!full || count <= 0)
        return false;
    // With full weights 50 and 100, a weight of 75 passes target 0 and selects target 1 with
    // factor 0.75, while exactly 50 selects target 0 with factor 1. A weight below 0 or above the
    // last full weight selects nothing when the full weights are positive and ascending.
    for (int i = 0; i < count; ++i) {
        const double lower = i == 0 ? 0.0 : full[i - 1];
        if (w == full[i]) {
            target = i;
            factor = 1.0;
            return true;
        }
        if (lower < w && w < full[i]) {
            target = i;
            factor = w * kPercent;
            return true;
        }
    }
    return false;
}

/// One matrix and one weight sum per control point of a skin, as its clusters blend them.
class SkinBlend
{
public:
    SkinBlend(const KZelXMatrix& meshGlobal, KZelMesh& mesh, KZelMeshDeformation::ELinkTransform linkTransform);

    // The sums are sized once the constructor has found a usable skin, so an empty vector means
    // there is nothing to apply.
    bool IsEmpty() const { return mSums.empty(); }
    /// The position as control point i moves it.
    void Apply(int i, KZelVector4& position) const;

private:
    KZelXMatrix GlobalOf(KZelNode* node) const;
    void AddCluster(const KZelXMatrix& meshGlobal, KZelCluster& cluster);

    KZelMeshDeformation::ELinkTransform mLinkTransform;
    KZelCluster::ELinkMode mMode = KZelCluster::eNormalize;
    std::vector<KZelXMatrix> mAccumulators;
    std::vector<double> mSums;
};

SkinBlend::SkinBlend(const KZelXMatrix& meshGlobal, KZelMesh& mesh, KZelMeshDeformation::ELinkTransform linkTransform)
    : mLinkTransform(linkTransform)
{
    if (mesh.GetDeformerCount(KZelDeformer::eSkin) == 0)
        return;
    KZelSkin* skin = static_cast<KZelSkin*>(mesh.GetDeformer(0, KZelDeformer::eSkin));
    const int points = mesh.GetControlPointsCount();
    if (!skin || skin->GetClusterCount() == 0 || points <= 0 || !skin->GetCluster(0))
        return;
    // The first cluster's link mode governs the whole skin; the modes of later clusters are not
    // read.
    mMode = skin->GetCluster(0)->GetLinkMode();
    KZelXMatrix start;
    // The other modes add weighted matrices and must start from zero, whereas additive mode
    // multiplies onto the default matrix.
    if (mMode != KZelCluster::eAdditive)
        KZelMeshDeformation::MatrixScale(start, 0.0);
    mAccumulators.assign(static_cast<size_t>(points), start);
    mSums.assign(static_cast<size_t>(points), 0.0);
    for (int c = 0; c < skin->GetClusterCount(); ++c) {
        KZelCluster* cluster = skin->GetCluster(c);
        if (cluster && cluster->GetLink())
            AddCluster(meshGlobal, *cluster);
    }
}

KZelXMatrix SkinBlend::GlobalOf(KZelNode* node) const
{
    // The caller's meshGlobal is combined with this result, so it should be computed the same way;
    // otherwise a pivot counted on one side alone would show up as movement.
    if (mLinkTransform == KZelMeshDeformation::eLocalProperties)
        return KZelMeshDeformation::GetGlobalPosition(node);
    return node->EvaluateGlobalTransform(kTimeInfinite);
}

void SkinBlend::AddCluster(const KZelXMatrix& meshGlobal, KZelCluster& cluster)
{
    KZelXMatrix meshInit, meshNow = meshGlobal, linkInit;
    cluster.GetTransformMatrix(meshInit);
    // In additive mode an associate model takes the mesh's place, both for the stored transform
    // and for the current one.
    if (mMode == KZelCluster::eAdditive && cluster.GetAssociateModel()) {
        cluster.GetTransformAssociateModelMatrix(meshInit);
        meshNow = GlobalOf(cluster.GetAssociateModel());
    }
    cluster.GetTransformLinkMatrix(linkInit);
    const KZelXMatrix linkNow = GlobalOf(cluster.GetLink());
    // Read from right to left, this takes a point from the mesh's stored pose into the link's
    // space, then back out through the current poses. If neither mesh nor link has moved since,
    // the product is the identity and the point stays.
    const KZelXMatrix vertexTransform = (linkNow.Inverse() * meshNow).Inverse() * (linkInit.Inverse() * meshInit);

    const int* indices = cluster.GetControlPointIndices();
    const double* weights = cluster.GetControlPointWeights();
    const int count = cluster.GetControlPointIndicesCount();
    for (int k = 0; indices && weights && k < count; ++k) {
        const int point = indices[k];
        const double w = weights[k];
        // Skipping zero weights keeps an otherwise unweighted point at sum 0, which Apply leaves
        // alone; the range test guards against indices beyond the mesh's points.
        if (w == 0.0 || point < 0 || point >= static_cast<int>(mSums.size()))
            continue;
        KZelXMatrix scaled = vertexTransform;
        KZelMeshDeformation::MatrixScale(scaled, w);
        if (mMode == KZelCluster::eAdditive) {
            // Blends the transform with the identity: a weight of 0.25 gives a quarter of the
            // transform plus 0.75 on the diagonal.
            KZelMeshDeformation::MatrixAddToDiagonal(scaled, 1.0 - w);
            // Each new cluster is multiplied on the left and so acts after the earlier ones, which
            // makes cluster order matter.
            mAccumulators[static_cast<size_t>(point)] = scaled * mAccumulators[static_cast<size_t>(point)];
            // Here the sum is just a mark that the point is influenced; Apply does not divide by
            // it in this mode.
            mSums[static_cast<size_t>(point)] = 1.0;
        } else {
            KZelMeshDeformation::MatrixAdd(mAccumulators[static_cast<size_t>(point)], scaled);
            mSums[static_cast<size_t>(point)] += w;
        }
    }
}

void SkinBlend::Apply(int i, KZelVector4& position) const
{
    if (i < 0 || i >= static_cast<int>(mSums.size()))
        return;
    const double sum = mSums[static_cast<size_t>(i)];
    // No weight reached the point, or the weights cancelled out. Going on would divide by zero
    // when normalizing, or collapse the point with an all-zero matrix.
    if (sum == 0.0)
        return;
    KZelVector4 moved = mAccumulators[static_cast<size_t>(i)].MultT(position);
    // With weights 0.5 and 0.3 the sum is 0.8: normalizing divides the result by 0.8, while
    // eTotalOne adds 0.2 of the original position.
    if (mMode == KZelCluster::eNormalize) {
        for (int axis = 0; axis < 3; ++axis)
            moved[axis] /= sum;
    } else if (mMode == KZelCluster::eTotalOne) {
        for (int axis = 0; axis < 3; ++axis)
            moved[axis] += position[axis] * (1.0 - sum);
    }
    // A position keeps its own w: the product of affine transforms says nothing about it.
    moved[3] = position[3];
    position = moved;
}

} // namespace

void KZelMeshDeformation::ComputeShapeDeformation(KZelMesh* mesh, KZelVector4* points)
{
    const int count = mesh ? mesh->GetControlPointsCount() : 0;
    if (!points || count <= 0)
        return;
    // Offsets are taken from this untouched copy and gathered in result, so channels add up
    // independently of their order and do not see each other's movement.
    const std::vector<KZelVector4> base(points, points + count);
    std::vector<KZelVector4> result = base;
    for (int d = 0; d < mesh->GetDeformerCount(KZelDeformer::eBlendShape); ++d) {
        KZelBlendShape* blendShape = static_cast<KZelBlendShape*>(mesh->GetDeformer(d, KZelDeformer::eBlendShape));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            int target = -1;
            double factor = 0.0;
            if (channel && SelectTarget(channel, channel->DeformPercent.Get(), target, factor))
                ApplyTarget(channel->GetTargetShape(target), base, factor, result);
        }
    }
    std::copy(result.begin(), result.end(), points);
}

void KZelMeshDeformation::ComputeLinkDeformation(const KZelXMatrix& meshGlobal, KZelMesh* mesh, KZelVector4* points,
                                                 ELinkTransform linkTransform)
{
    ComputeLinkDeformation(meshGlobal, mesh, points, mesh ? mesh->GetControlPointsCount() : 0, nullptr,
                           linkTransform);
}

void KZelMeshDeformation::ComputeLinkDeformation(const KZelXMatrix& meshGlobal, KZelMesh* mesh,
                                                 KZelVector4* positions, int count, const int* pointOf,
                                                 ELinkTransform linkTransform)
{
    if (!mesh || !positions || count <= 0)
        return;
    // The matrices are built once per call and shared by all positions, so several positions may
    // name the same control point.
    const SkinBlend blend(meshGlobal, *mesh, linkTransform);
    if (blend.IsEmpty())
        return;
    // Without pointOf, position k belongs to control point k. Apply ignores an index outside the
    // mesh.
    for (int k = 0; k < count; ++k)
        blend.Apply(pointOf ? pointOf[k] : k, positions[k]);
}

KZelXMatrix KZelMeshDeformation::GetLocalPosition(KZelNode* node)
{
    KZelXMatrix local;
    if (!node)
        return local;
    const zelVectorTemplate3<double> t = node->LclTranslation.Get();
    const zelVectorTemplate3<double> r = node->LclRotation.Get();
    const zelVectorTemplate3<double> s = node->LclScaling.Get();
    local.SetTRS(KZelVector4(t[0], t[1], t[2]), KZelVector4(r[0], r[1], r[2]), KZelVector4(s[0], s[1], s[2]));
    return local;
}

KZelXMatrix KZelMeshDeformation::GetGlobalPosition(KZelNode* node)
{
    KZelXMatrix global = GetLocalPosition(node);
    // Each parent goes on the left, so the root's transform ends up outermost: for a node A under
    // B under C the product is C * B * A.
    for (KZelNode* parent = node ? node->GetParent() : nullptr; parent; parent = parent->GetParent())
        global = GetLocalPosition(parent) * global;
    return global;
}

void KZelMeshDeformation::MatrixScale(KZelXMatrix& matrix, double factor)
{
    double* entries = matrix;
    for (int i = 0; i < 16; ++i)
        entries[i] *= factor;
}

void KZelMeshDeformation::MatrixAddToDiagonal(KZelXMatrix& matrix, double value)
{
    double* entries = matrix;
    // In a 4 by 4 matrix stored as sixteen entries the diagonal sits at 0, 5, 10 and 15.
    for (int i = 0; i < 4; ++i)
        entries[5 * i] += value;
}

void KZelMeshDeformation::MatrixAdd(KZelXMatrix& target, const KZelXMatrix& addend)
{
    double* entries = target;
    const double* added = addend;
    for (int i = 0; i < 16; ++i)
        entries[i] += added[i];
}

} // namespace zelsdk_2012_0
