// The Collada writer's controllers: skins with their joints, bind matrices and weights, and
// morphs with their target meshes.

#include "formats/collada/kzelwritercollada.h"

#include "core/kstringlist.h"
#include "formats/collada/zelcolladabuilders.h"
#include "formats/collada/zelcolladautils.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayerelementarray.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "math/kzelmatrix.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <string>
#include <vector>

namespace zelsdk_2012_0 {

using namespace ZEL_COLLADA;

namespace {

// Adds the two inputs that the joints, vertex_weights and targets elements each need. With offsets
// the first reads index 0 and the second index 1 of every group in the v list; the other two
// elements have no index list, and their sources are paired by position.
void AppendInputs(xmlNode* parent, const char* first, const KString& firstSource, const char* second,
                  const KString& secondSource, bool offsets)
{
    AddInput(parent, first, firstSource.Buffer(), offsets ? 0 : -1, -1);
    AddInput(parent, second, secondSource.Buffer(), offsets ? 1 : -1, -1);
}

} // namespace

// Writes a controller that deforms whatever element the source id names. The position of a cluster
// in the joints vector is the joint's index throughout: names, inverse bind matrices and the v
// list all rely on that one order. The base name serves only for the warning.
bool KZelWriterCollada::ExportSkinController(KZelGeometry* geometry, const KString& base, const KString& id,
                                             const KString& source)
{
    xmlNode* controller = AppendChildElement(GetLibrary(eLibraryControllers), "controller");
    AppendAttribute(controller, "id", id);
    xmlNode* skin = AppendChildElement(controller, "skin");
    AppendAttribute(skin, "source", MakeURI(source));

    // Joints: the linked clusters of every skin, in one sequence.
    std::vector<KZelCluster*> joints;
    bool warned = false;
    KZelCluster* first = nullptr;
    for (int s = 0; s < geometry->GetDeformerCount(KZelDeformer::eSkin); ++s) {
        KZelSkin* deformer = static_cast<KZelSkin*>(geometry->GetDeformer(s, KZelDeformer::eSkin));
        for (int c = 0; deformer && c < deformer->GetClusterCount(); ++c) {
            KZelCluster* cluster = deformer->GetCluster(c);
            // The first cluster of the first skin supplies the bind shape matrix for the whole
            // controller, even if it has no link and so does not become a joint.
            if (!first && s == 0)
                first = cluster;
            KZelNode* link = cluster ? cluster->GetLink() : nullptr;
            // A cluster without a link has no node to name, so it is dropped together with its
            // weights. Later ones move up: of three clusters with the middle one unlinked, the
            // third becomes joint 1.
            if (!link) {
                if (!warned)
                    AddNotificationWarning(KString("Not able to export all links for mesh ") + base);
                warned = true;
                continue;
            }
            if (cluster->GetLinkMode() == KZelCluster::eAdditive) {
                AddNotificationWarning(KString("link ") + link->GetName() +
                                       "'s mode is not supported. It will be treated as mode eTOTAL1.");
                warned = true;
            }
            joints.push_back(cluster);
        }
    }
    KZelXMatrix bindShape;
    if (first)
        first->GetTransformMatrix(bindShape);
    AppendChildElement(skin, "bind_shape_matrix", MatrixToText(bindShape));

    KStringList names;
    KArrayTemplate<KZelMatrix> inverseBinds;
    for (KZelCluster* joint : joints) {
        // Joints are found by the sid of their node element, which is its written name.
        names.Add(WrittenName(joint->GetLink()).Buffer());
        // The link's transform at binding, inverted, takes a point from the space of the bind pose
        // into that of the joint. It is stored transposed, so inverseBinds must not be read as if
        // it held the plain inverse.
        KZelXMatrix link;
        joint->GetTransformLinkMatrix(link);
        inverseBinds.Add(KZelMatrix(link.Inverse()).Transpose());
    }
    // The returned ids, not the strings passed in, are what the sources and the inputs below must
    // share.
    const KString jointsId = ClaimId(id + "-Joints");
    const KString matricesId = ClaimId(id + "-Matrices");
    const KString weightsId = ClaimId(id + "-Weights");
    AddNameSource(skin, jointsId, names, "name", true);
    AddMatrixSource(skin, matricesId, inverseBinds);

    // Each point's influences in joint order, gathered in one pass over the clusters; a point
    // a cluster lists twice counts its first weight.
    const int points = geometry->GetControlPointsCount();
    // A negative count is taken as 0, since the cast would otherwise turn it into a huge size.
    std::vector<std::vector<std::pair<int, double>>> influences(static_cast<size_t>(points > 0 ? points : 0));
    // Holds for each point the last joint that gave it a weight, -1 for none. As the joints are
    // visited one after the other, a single number per point is enough to spot a repeat within the
    // same cluster.
    std::vector<int> lastJoint(influences.size(), -1);
    for (size_t j = 0; j < joints.size(); ++j) {
        const int* indices = joints[j]->GetControlPointIndices();
        const double* weights = joints[j]->GetControlPointWeights();
        for (int p = 0; indices && weights && p < joints[j]->GetControlPointIndicesCount(); ++p) {
            const int point = indices[p];
            // Indices outside the control points are skipped, as they would write past the end of
            // both vectors.
            if (point < 0 || point >= points || lastJoint[static_cast<size_t>(point)] == static_cast<int>(j))
                continue;
            lastJoint[static_cast<size_t>(point)] = static_cast<int>(j);
            influences[static_cast<size_t>(point)].push_back({static_cast<int>(j), weights[p]});
        }
    }
    KArrayTemplate<double> weightValues;
    // Slot 0 is taken by a weight of 1 that no influence below refers to, so the first real weight
    // has index 1.
    weightValues.Add(1.0);
    std::string vcount, v;
    // Every point gets its count, 0 too, so that the counts stay on their points.
    for (const auto& point : influences) {
        if (!vcount.empty())
            vcount += ' ';
        vcount += std::to_string(point.size());
        for (const auto& influence : point) {
            if (!v.empty())
                v += ' ';
            // The count is read before the weight is added, which makes it that weight's index.
            // Say point 0 has joint 0 at 0.25 and joint 2 at 0.75, point 1 has none, and point 2
            // has joint 1 at 1. Then vcount is "2 0 1", v is "0 1 2 2 1 3" and the weights are 1,
            // 0.25, 0.75, 1.
            v += std::to_string(influence.first) + ' ' + std::to_string(weightValues.GetCount());
            weightValues.Add(static_cast<float>(influence.second));
        }
    }
    AddDoubleSource(skin, weightsId, KStringList(), weightValues, true);

    xmlNode* jointsElement = AppendChildElement(skin, "joints");
    AppendInputs(jointsElement, "JOINT", jointsId, "INV_BIND_MATRIX", matricesId, false);
    xmlNode* vertexWeights = AppendChildElement(skin, "vertex_weights");
    // Must equal the number of entries in vcount, which has one for each control point.
    AppendAttribute(vertexWeights, "count", points > 0 ? points : 0);
    // Offsets 0 and 1 match the order in which each pair was put into v: joint first, then weight.
    AppendInputs(vertexWeights, "JOINT", jointsId, "WEIGHT", weightsId, true);
    AppendChildElement(vertexWeights, "vcount", KString(vcount.data(), vcount.size()));
    AppendChildElement(vertexWeights, "v", KString(v.data(), v.size()));
    return true;
}

// Writes the morph element at once but only queues the target meshes. The ids it refers to are
// fixed here, and the geometries that bear them come from mPendingTargetMeshes.
bool KZelWriterCollada::ExportMorphController(KZelGeometry* geometry, const KString& id, const KString& geometryId)
{
    xmlNode* controller = AppendChildElement(GetLibrary(eLibraryControllers), "controller");
    AppendAttribute(controller, "id", id);
    xmlNode* morph = AppendChildElement(controller, "morph");
    AppendAttribute(morph, "source", MakeURI(geometryId));
    // The targets are whole meshes, not offsets from the base.
    AppendAttribute(morph, "method", "NORMALIZED");

    struct Target
    {
        KZelBlendShapeChannel* mChannel;
        KZelShape* mShape;
        KString mId;
        // True only for the entry that claimed the shape's id, so that a shared shape gets one
        // mesh however many channels use it.
        bool mNew;
    };
    std::vector<Target> targets;
    for (int b = 0; b < geometry->GetDeformerCount(KZelDeformer::eBlendShape); ++b) {
        KZelBlendShape* blendShape = static_cast<KZelBlendShape*>(geometry->GetDeformer(b, KZelDeformer::eBlendShape));
        for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
            KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
            // Only the channel's first target shape is used. A channel without one is left out, so
            // a target's index may be lower than its channel's.
            KZelShape* shape = channel ? channel->GetTargetShape(0) : nullptr;
            if (!shape)
                continue;
            // A shape several channels share is one geometry.
            KString targetId = GetObjectId(shape);
            const bool made = targetId.IsEmpty();
            if (made) {
                targetId = ClaimId(WrittenName(shape) + "-lib");
                // Recorded inside the loop so that a later channel with the same shape finds the
                // id and is marked as not new.
                mObjectIds[shape] = targetId;
            }
            targets.push_back(Target{channel, shape, targetId, made});
        }
    }

    KStringList names;
    KArrayTemplate<double> weights;
    const KString targetsId = ClaimId(id + "-targets");
    const KString weightsId = ClaimId(id + "-weights");
    // Names and weights are filled in step, because a target and its weight are matched by
    // position. A shared shape is listed once per channel, each time with that channel's own
    // weight.
    for (size_t k = 0; k < targets.size(); ++k) {
        names.Add(targets[k].mId.Buffer());
        weights.Add(targets[k].mChannel->DeformPercent.Get() / 100.0);
        // Keeps the address of this channel's weight within the array, so the third target gets
        // the weights id followed by "(2)". The percentage above is written as a fraction, 25 as
        // 0.25.
        mMorphWeightTargets[targets[k].mChannel] = weightsId + "(" + KString(static_cast<int>(k)) + ")";
    }
    AddNameSource(morph, targetsId, names, "name", true);
    KStringList weightNames;
    weightNames.Add("WEIGHT");
    AddDoubleSource(morph, weightsId, weightNames, weights, true);
    AppendInputs(AppendChildElement(morph, "targets"), "MORPH_TARGET", targetsId, "MORPH_WEIGHT", weightsId, false);

    for (const Target& target : targets) {
        if (!target.mNew)
            continue;
        KZelMesh* mesh = KZelMesh::Create(mManager, "");
        if (!mesh)
            continue;
        // The mesh starts as a copy of the base, and the shape's points are then laid over it,
        // which is what makes it a whole mesh as NORMALIZED requires.
        CopyMeshForMorphTarget(mesh, geometry);
        // Points the shape lacks keep the base's; so do the normals of a shape without any.
        KZelLayerElementArrayTemplate<KZelVector4>* normals = nullptr;
        const bool withNormals = target.mShape->GetNormals(&normals) && normals;
        // The smaller count keeps both sides in range: with 8 points in the base and 6 in the
        // shape, points 6 and 7 stay as copied.
        const int points = std::min(mesh->GetControlPointsCount(), target.mShape->GetControlPointsCount());
        for (int k = 0; k < points; ++k) {
            const KZelVector4 point = target.mShape->GetControlPointAt(k);
            // Normals are taken by control point index. Where the array is shorter than the
            // points, the rest are set by position alone.
            if (withNormals && k < normals->GetCount())
                mesh->SetControlPointAt(point, normals->GetAt(k), k, false);
            else
                mesh->SetControlPointAt(point, k);
        }
        // The list holds the mesh as an integer under its geometry id, so whoever reads it must
        // cast it back to KZelMesh. The mesh has to stay alive until then and is not destroyed
        // here.
        mPendingTargetMeshes->Add(target.mId.Buffer(), reinterpret_cast<uint64_t>(mesh));
    }
    return true;
}

} // namespace zelsdk_2012_0
