// The converter itself, the in-place triangulation of a node's geometry, the replacement of
// a node attribute with its blend-shape animation, and the advanced mesh triangulation.

#include "geometry/conversion/kzelgeometryconverter.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/conversion/kpolygoncutter.h"
#include "geometry/conversion/kzelgeometryconverterinternal.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelpatch.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <climits>
#include <cmath>
#include <vector>

namespace zelsdk_2012_0 {

using namespace zelconversion;

namespace {

/// 2^-52: the tolerance of the projection tests.
constexpr double kEpsilon = 2.220446049250313e-16;

/// Channel j of blend shape i, from the source geometry onto the target's, in one layer.
void CopyChannelAnimation(KZelGeometry* source, KZelGeometry* target, int i, int j,
                          const KZelBlendShapeChannel* sourceChannel, KZelBlendShapeChannel* targetChannel,
                          KZelAnimLayer* layer)
{
    KZelAnimCurve* sourceCurve = source->GetShapeChannel(i, j, layer, false);
    KZelAnimCurve* targetCurve = target->GetShapeChannel(i, j, layer, true);
    // Without a curve in this layer the channel's plain percentage is copied instead. This
    // function runs once per layer, so each layer lacking a curve sets the same value again, which
    // does no harm.
    if (!sourceCurve) {
        targetChannel->DeformPercent.Set(sourceChannel->DeformPercent.Get());
        return;
    }
    // Each step gives null when the one before it did, so the single test of the last pointer
    // guards the copy against a missing curve on either side.
    KFCurve* from = targetCurve ? sourceCurve->GetKFCurve() : nullptr;
    KFCurve* to = from ? targetCurve->GetKFCurve() : nullptr;
    if (to)
        to->CopyFrom(*from, true);
}

// Pairs blend shapes and channels by position: shape i, channel j of the source goes to shape i,
// channel j of the target. What the target lacks is made on the first layer that needs it, and
// later layers find it in place.
void CopyLayerAnimation(KZelSdkManager* manager, KZelGeometry* source, KZelGeometry* target, KZelAnimLayer* layer)
{
    for (int i = 0; i < source->GetDeformerCount(KZelDeformer::eBlendShape); ++i) {
        KZelBlendShape* sourceShape = BlendShapeOf(source, i);
        KZelBlendShape* targetShape = sourceShape ? TargetBlendShape(manager, target, i, sourceShape) : nullptr;
        // A null targetShape, from a source shape that is missing or a target shape that could not
        // be made, ends this loop before its first pass; the next blend shape is still tried.
        for (int j = 0; targetShape && j < sourceShape->GetBlendShapeChannelCount(); ++j) {
            KZelBlendShapeChannel* sourceChannel = sourceShape->GetBlendShapeChannel(j);
            if (!sourceChannel)
                continue;
            if (KZelBlendShapeChannel* targetChannel = TargetChannel(manager, targetShape, j, sourceShape))
                CopyChannelAnimation(source, target, i, j, sourceChannel, targetChannel, layer);
        }
    }
}

/// Appends the control points of the given corner positions; false when memory runs out.
bool AppendCorners(KArrayTemplate<int>& list, const KArrayTemplate<int>& corners, const int* positions, int count)
{
    // Translates positions within the polygon into control points: corners 7, 4, 9 with positions
    // 2, 0, 1 append 9, 7, 4. With a count of 0 the positions are not read, so their pointer may
    // be null.
    for (int i = 0; i < count; ++i) {
        if (list.Add(corners[positions[i]]) < 0)
            return false;
    }
    return true;
}

/// The indices a full strip of every polygon needs.
int StripIndexCount(const KZelMesh* mesh)
{
    // A polygon of n corners gives at most n - 2 triangles, so 3n - 6 indices: 6 for a quad, 9 for
    // a pentagon. The sum is kept in 64 bits because many polygons together can pass the range of
    // an int.
    long long total = 0;
    for (int f = 0; f < mesh->GetPolygonCount(); ++f) {
        const int n = mesh->GetPolygonSize(f);
        total += n >= 3 ? 3LL * n - 6 : 0;
    }
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

} // namespace

namespace zelconversion {

// ---------------------------------------------------------------------------------------
// Blend shapes of converted geometry

KZelBlendShape* BlendShapeOf(const KZelGeometry* geometry, int index)
{
    return KZelCheckedCast<KZelBlendShape>(geometry->GetDeformer(index, KZelDeformer::eBlendShape));
}

// Fills the target up to the wanted index. Asked for index 2 while it has one blend shape, it
// makes two, and both take the name of the given source shape.
KZelBlendShape* TargetBlendShape(KZelSdkManager* manager, KZelGeometry* target, int index, KZelBlendShape* source)
{
    for (int missing = index + 1 - target->GetDeformerCount(KZelDeformer::eBlendShape); missing > 0; --missing) {
        KZelBlendShape* made = KZelBlendShape::Create(manager, source->GetName());
        if (!made || target->AddDeformer(made) < 0) {
            // A shape that could not be added belongs to no geometry, so it is destroyed here;
            // those added in earlier passes stay on the target.
            if (made)
                made->Destroy();
            return nullptr;
        }
    }
    return BlendShapeOf(target, index);
}

KZelBlendShapeChannel* TargetChannel(KZelSdkManager* manager, KZelBlendShape* target, int index,
                                     KZelBlendShape* source)
{
    for (int missing = index + 1 - target->GetBlendShapeChannelCount(); missing > 0; --missing) {
        // The target's present count is the position the new channel will take, so each one made
        // is named after the source channel at that same position, not after the one asked for. A
        // gap in the source gives an empty name.
        const KZelBlendShapeChannel* model = source->GetBlendShapeChannel(target->GetBlendShapeChannelCount());
        KZelBlendShapeChannel* made = KZelBlendShapeChannel::Create(manager, model ? model->GetName() : "");
        if (!made || !target->AddBlendShapeChannel(made)) {
            if (made)
                made->Destroy();
            return nullptr;
        }
    }
    return target->GetBlendShapeChannel(index);
}

// ---------------------------------------------------------------------------------------
// Projection of polygons

KZelVector4 NewellNormal(const KZelVector4* points, const int* corners, int n)
{
    // Sums over all edges, the closing one included, so concave outlines and collinear corners
    // still give the right direction. For the unit square (0,0), (1,0), (1,1), (0,1) in the plane
    // z = 0 the z sum is 0 + 0 + 2 + 0 = 2, twice the area and positive for a counterclockwise
    // turn.
    KZelVector4 normal(0.0, 0.0, 0.0, 0.0);
    for (int k = 0; k < n; ++k) {
        const KZelVector4& p = points[corners[k]];
        const KZelVector4& q = points[corners[(k + 1) % n]];
        normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
        normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
        normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
    }
    // Unit length keeps the fixed tolerance of DominantAxis and ProjectCorner independent of the
    // polygon's size.
    normal.Normalize();
    return normal;
}

int DominantAxis(const KZelVector4& normal)
{
    const double x = std::fabs(normal[0]);
    const double y = std::fabs(normal[1]);
    const double z = std::fabs(normal[2]);
    // The first three tests each ask for an axis that beats both others by more than the
    // tolerance.
    if (z - y > kEpsilon && z - x > kEpsilon)
        return 2;
    if (y - x > kEpsilon && y - z > kEpsilon)
        return 1;
    if (x - y > kEpsilon && x - z > kEpsilon)
        return 0;
    // From here the largest components are tied. A tie of x and z gives 2, of x and y gives 0, of
    // y and z gives 1; three equal components, or a zero normal, give 1. The order of the tests
    // decides this, so changing it changes the projection of slanted polygons.
    if (z - y > kEpsilon)
        return 2;
    if (x - z > kEpsilon)
        return 0;
    return 1;
}

// Drops the dominant axis and, where needed, negates a remaining coordinate so that a polygon
// counterclockwise about its normal is counterclockwise in the plane too. A square facing -z with
// corners (0,0), (0,1), (1,1), (1,0) becomes (0,0), (0,-1), (1,-1), (1,0), whose signed area is
// +1. All corners of one polygon must be given the same axis and normal.
vqLinear::Point2 ProjectCorner(const KZelVector4& p, int axis, const KZelVector4& normal)
{
    const double along = normal[axis];
    if (axis == 2 && along > kEpsilon)
        return vqLinear::Point2(p[0], p[1]);
    if (axis == 2 && along < -kEpsilon)
        return vqLinear::Point2(p[0], -p[1]);
    if (axis == 1 && along < -kEpsilon)
        return vqLinear::Point2(p[0], p[2]);
    if (axis == 0 && along > kEpsilon)
        return vqLinear::Point2(p[1], p[2]);
    if (axis == 0 && along < -kEpsilon)
        return vqLinear::Point2(-p[1], p[2]);
    // Seen along +y, and whatever a zero normal gives.
    return vqLinear::Point2(-p[0], p[2]);
}

} // namespace zelconversion

// ---------------------------------------------------------------------------------------
// Blend-shape animation

void CopyBlendShapeChannelAnimation(KZelScene* scene, KZelGeometry* source, KZelGeometry* target)
{
    if (!scene || !source || !target)
        return;
    KZelSdkManager* manager = scene->GetZelSdkManager();
    // Target shapes are made only inside this walk, so a scene without animation layers adds none
    // to the target and copies no percentages.
    for (int s = 0; s < scene->GetSrcObjectCount(KZelAnimStack::ClassId); ++s) {
        KZelObject* stack = scene->GetSrcObject(KZelAnimStack::ClassId, s);
        for (int l = 0; stack && l < stack->GetSrcObjectCount(KZelAnimLayer::ClassId); ++l) {
            if (auto* layer = KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId, l)))
                CopyLayerAnimation(manager, source, target, layer);
        }
    }
}

// ---------------------------------------------------------------------------------------
// The converter

KZelGeometryConverter::KZelGeometryConverter(KZelSdkManager* manager) : mManager(manager) {}

KZelGeometryConverter::~KZelGeometryConverter() {}

bool KZelGeometryConverter::TriangulateInPlace(KZelNode* node)
{
    KZelGeometry* geometry = node ? node->GetGeometry() : nullptr;
    if (geometry && geometry->GetAttributeType() == KZelNodeAttribute::eAttributeNurbsSurface) {
        ConvertNurbsSurfaceToNurbInPlace(node);
        // The conversion replaces and destroys the surface, so the old pointer must not be used
        // again. If the conversion failed, the node still has its surface, which matches no case
        // below and ends in false.
        geometry = node->GetGeometry();
    }
    if (!geometry)
        return false;
    KZelMesh* mesh = nullptr;
    bool status = true;
    switch (geometry->GetAttributeType()) {
    case KZelNodeAttribute::eAttributeMesh:
        mesh = TriangulateMeshAdvance(static_cast<KZelMesh*>(geometry), status);
        break;
    case KZelNodeAttribute::eAttributeNurb:
        mesh = TriangulateNurb(static_cast<KZelNurb*>(geometry));
        break;
    case KZelNodeAttribute::eAttributePatch:
        mesh = TriangulatePatch(static_cast<KZelPatch*>(geometry));
        break;
    default:
        break;
    }
    if (!mesh)
        return false;
    // The animation has to be copied first: the replacement that follows destroys the old geometry
    // it is read from.
    CopyBlendShapeChannelAnimation(node->GetScene(), geometry, mesh);
    ReplaceNodeAttribute(node, mesh);
    return true;
}

void KZelGeometryConverter::ReplaceNodeAttribute(KZelNode* node, KZelNodeAttribute* newAttribute)
{
    KZelNodeAttribute* old = node ? node->GetNodeAttribute() : nullptr;
    if (!old)
        return;
    // The nodes are gathered before any is changed, because handing out the new attribute alters
    // the very connections that are being indexed.
    std::vector<KZelNode*> users;
    const int count = old->GetDstObjectCount(KZelNode::ClassId);
    // With one connection or none listed, the given node itself is the one to serve.
    if (count <= 1) {
        users.push_back(node);
    } else {
        for (int i = 0; i < count; ++i) {
            if (auto* user = KZelCheckedCast<KZelNode>(old->GetDstObject(KZelNode::ClassId, i)))
                users.push_back(user);
        }
    }
    for (KZelNode* user : users) {
        // A node that holds the old attribute beside its default one would destroy it on the
        // spot, before it is destroyed below: it lets go of it first.
        if (user->GetNodeAttribute() != old)
            user->RemoveNodeAttribute(old);
        user->SetNodeAttribute(newAttribute);
    }
    // Comes last, when each gathered node has let go of the old attribute.
    old->Destroy(false, false);
}

KZelMesh* KZelGeometryConverter::TriangulateMeshAdvance(const KZelMesh* source, bool& status)
{
    // No other value is written to status; a failure shows only in the null result.
    status = true;
    return WithSwitchedMaterials(source, &KZelGeometryConverter::TriangulateSwitched);
}

KZelMesh* KZelGeometryConverter::WithSwitchedMaterials(const KZelMesh* source,
                                                        KZelMesh* (KZelGeometryConverter::*build)(const KZelMesh*))
{
    if (!source)
        return nullptr;
    // The source's direct materials go through indices while the copy is made and rebuilt, so
    // that the copy's materials can follow the triangles; the source gets them back after.
    KZelMesh* writable = const_cast<KZelMesh*>(source);
    const bool switched = ConvertMaterialReferenceMode(writable);
    // The result is held rather than returned at once, so that the source gets its materials back
    // even when the build gave null.
    KZelMesh* mesh = (this->*build)(source);
    if (switched)
        RevertMaterialReferenceModeConversion(writable);
    return mesh;
}

KZelMesh* KZelGeometryConverter::CopyForTriangles(const KZelMesh* source)
{
    // The copy keeps the source's polygons for now; TriangulateSwitched clears them once every cut
    // is known.
    KZelMesh* mesh = KZelMesh::Create(mManager, "");
    if (!mesh)
        return nullptr;
    mesh->Copy(*source);
    // New edges would change smoothing kept per edge: it is kept per polygon instead.
    for (int i = 0; i < mesh->GetLayerCount(KZelLayerElement::eSmoothing, false); ++i)
        ComputePolygonSmoothingFromEdgeSmoothing(mesh, i);
    // Edges the conversion had to build belong to polygons that are about to go.
    if (source->GetMeshEdgeCount() == 0 && mesh->GetMeshEdgeCount() > 0) {
        mesh->DropEdgeTable();
        mesh->mEdgeArray.Clear();
    }
    return mesh;
}

KZelMesh* KZelGeometryConverter::TriangulateSwitched(const KZelMesh* source)
{
    // Works in two passes. The first cuts every polygon into list and triangleCounts and leaves
    // the copy's polygons alone; the second empties the copy and refills it, its arrays sized once
    // from the known totals.
    KZelMesh* mesh = CopyForTriangles(source);
    if (!mesh)
        return nullptr;

    // Polygons and points are read from the source throughout, since the copy loses its polygons
    // halfway.
    const int polygons = source->GetPolygonCount();
    const int pointCount = source->GetControlPointsCount();
    const KZelVector4* points = source->GetControlPoints();
    KArrayTemplate<int> list;
    list.Reserve(StripIndexCount(source));
    KArrayTemplate<int> triangleCounts;
    // The second pass also reads the entries of polygons skipped below, so these must start at
    // zero. The count is compared afterwards to notice a failed allocation.
    triangleCounts.Resize(polygons);
    bool ok = triangleCounts.GetCount() == polygons;

    KPolygonCutter cutter;
    KArrayTemplate<int> corners;
    for (int f = 0; ok && f < polygons; ++f) {
        if (!UsableCorners(source, f, pointCount, corners))
            continue;
        const int* triangles = nullptr;
        const int count = cutter.Cut(points, pointCount, corners.GetArray(), corners.GetCount(), triangles);
        // The cutter's triangles last only until its next cut, so they are copied at once. A count
        // of 0 appends nothing and is no failure: the polygon just has no triangles in the result.
        ok = AppendCorners(list, corners, triangles, 3 * count);
        triangleCounts[f] = count;
    }

    if (ok) {
        // Both helpers are set up before the copy's edge table and polygons are dropped.
        KPolygonMaterials materials(source);
        const KCarriedSmoothing smoothing(mesh, source);
        mesh->DropEdgeTable();
        mesh->mPolygons.Clear();
        mesh->mPolygonVertices.Clear();
        const int total = list.GetCount();
        mesh->ReservePolygonCount(total / 3);
        mesh->ReservePolygonVertexCount(total);
        ResizePolygon(mesh, total, total / 3, true);
        // Counts the indices used so far, which is also the polygon-vertex position of the next
        // triangle; a third of it is that triangle's polygon index. After a first quad cut in two
        // it is 6, so the next polygon begins at polygon 2.
        int start = 0;
        for (int f = 0; f < polygons; ++f) {
            const int count = triangleCounts[f];
            const int material = materials.Get(f);
            for (int t = 0; t < count; ++t) {
                mesh->BeginPolygon(material, -1, -1, false);
                for (int k = 0; k < 3; ++k)
                    mesh->AddPolygon(list[start + 3 * t + k], -1);
                mesh->EndPolygon();
            }
            int polygonVertexStart = start;
            int polygonStart = start / 3;
            UpdatePolygon(mesh, source, f, list.GetArray() + start, polygonVertexStart, polygonStart, count);
            smoothing.Carry(mesh, f, polygonStart, count);
            start += 3 * count;
        }
        // The calls that add corners are not checked one by one; any corner lost on the way shows
        // here as a total that falls short.
        ok = mesh->GetPolygonVertexCount() == total;
    }
    if (!ok) {
        mesh->Destroy();
        return nullptr;
    }
    // The copy has edges only if the source had them. They are built from the new triangles, so
    // the diagonals of the cuts are among them.
    if (source->GetMeshEdgeCount() > 0)
        mesh->BuildMeshEdgeArray();
    return mesh;
}

} // namespace zelsdk_2012_0
