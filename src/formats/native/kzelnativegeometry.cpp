// What the readers and writers of native files share for geometry.

#include "formats/native/kzelnativegeometry.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "fileio/kzel.h"
#include "fileio/kzelarrayinto.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "io/kzelwriteundo.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cstring>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The named field's one value into the mesh's setter, when the block holds the field.
template <typename Value, typename Setter>
void ReadSetting(KZel& zel, const char* name, Value (KZel::*read)(), KZelMesh& mesh, Setter set)
{
    // An absent field leaves the mesh's setting as it is. FieldReadEnd belongs to a successful
    // FieldReadBegin, so it must not be reached from here.
    if (!zel.FieldReadBegin(name))
        return;
    set(mesh, (zel.*read)());
    zel.FieldReadEnd();
}

} // namespace

void KZelReadMeshSubdivision(KZel& zel, KZelMesh& mesh)
{
    typedef KZelMesh M;
    // "Smoothness" decides for the whole group: without it the other fields are not read even if
    // present. KZelWriteMeshSubdivision keeps to the same rule by writing all of the fields or
    // none.
    if (zel.FieldGetInstanceCount("Smoothness") <= 0)
        return;
    ReadSetting(zel, "Smoothness", &KZel::FieldReadI, mesh,
                [](M& m, int v) { m.SetMeshSmoothness(static_cast<M::EMeshSmoothness>(v)); });
    ReadSetting(zel, "PreviewDivisionLevels", &KZel::FieldReadI, mesh,
                [](M& m, int v) { m.SetMeshPreviewDivisionLevels(v); });
    ReadSetting(zel, "RenderDivisionLevels", &KZel::FieldReadI, mesh,
                [](M& m, int v) { m.SetMeshRenderDivisionLevels(v); });
    ReadSetting(zel, "DisplaySubdivisions", &KZel::FieldReadB, mesh,
                [](M& m, bool v) { m.SetDisplaySubdivisions(v); });
    ReadSetting(zel, "BoundaryRule", &KZel::FieldReadI, mesh,
                [](M& m, int v) { m.SetBoundaryRule(static_cast<M::EBoundaryRule>(v)); });
    ReadSetting(zel, "PreserveBorders", &KZel::FieldReadB, mesh, [](M& m, bool v) { m.SetPreserveBorders(v); });
    ReadSetting(zel, "PreserveHardEdges", &KZel::FieldReadB, mesh, [](M& m, bool v) { m.SetPreserveHardEdges(v); });
    ReadSetting(zel, "PropagateEdgeHardness", &KZel::FieldReadB, mesh,
                [](M& m, bool v) { m.SetPropagateEdgeHardness(v); });
}

namespace {

/// Splits a polygon-vertex list in place into its polygons: kept values move down over
/// skipped ones and lose their complement. Polygons need room for count records.
KZelMesh::KBuiltPolygons SplitPolygons(int* corners, int count, int points, KZelMesh::KPolygon* polygons, int first,
                                       bool& skipped)
{
    // Writing in place works because kept is never ahead of i. With 7 points, {0, 1, 2, -4, 4, 9,
    // 5, -7} becomes {0, 1, 2, 3, 4, 5, 6}: -4 ends a polygon of 4 corners with point 3, 9 is
    // skipped, and -7 ends one of 3 corners with point 6. The result is 7 kept and 2 made.
    int kept = 0;
    int start = 0; // the open polygon's first kept corner
    int made = 0;
    const auto limit = static_cast<unsigned>(points);
    for (int i = 0; i < count; ++i) {
        const int value = corners[i];
        // The complement of a negative value is its point: INT_MIN stands for INT_MAX.
        const int point = value < 0 ? ~value : value;
        // The point is 0 or more here, so the cast only matches the type of limit. INT_MAX, from
        // INT_MIN, cannot be below a limit made from an int and is skipped.
        if (static_cast<unsigned>(point) < limit)
            corners[kept++] = point;
        else
            skipped = true;
        // Tested after the value was kept or skipped, so an ending value with a bad point still
        // closes the polygon. When none of its corners was kept no polygon is made, so each one
        // has at least one corner and count records are enough.
        if (value < 0 && kept > start) {
            polygons[made++] = KZelMesh::KPolygon{first + start, kept - start, -1};
            start = kept;
        }
    }
    // Corners left open at the end of the list form a last polygon, so every kept corner belongs
    // to one.
    if (kept > start)
        polygons[made++] = KZelMesh::KPolygon{first + start, kept - start, -1};
    return KZelMesh::KBuiltPolygons{kept, made};
}

/// The list through BeginPolygon, for meshes whose layer 0 records by polygon.
bool AppendPolygonsOneByOne(KZelMesh& mesh, std::vector<int> corners)
{
    const int count = static_cast<int>(corners.size());
    // One record per value is the room SplitPolygons asks for, reached when every value ends a
    // polygon of its own.
    std::vector<KZelMesh::KPolygon> polygons(corners.size());
    bool skipped = false;
    const KZelMesh::KBuiltPolygons built =
        SplitPolygons(corners.data(), count, mesh.GetControlPointsCount(), polygons.data(), 0, skipped);
    // AppendPolygons gets sizes instead of start positions. That is enough because the kept
    // corners lie back to back from the front of the list, in polygon order; values left behind
    // them are not covered by the sizes.
    std::vector<int> sizes(static_cast<size_t>(built.mPolygons));
    for (size_t p = 0; p < sizes.size(); ++p)
        sizes[p] = polygons[p].mSize;
    mesh.AppendPolygons(corners.data(), sizes.data(), built.mPolygons);
    return skipped;
}

} // namespace

bool KZelAppendPolygons(KZelMesh& mesh, const int* values, int count)
{
    const int points = mesh.GetControlPointsCount();
    bool skipped = false;
    // Runs on the buffers the mesh hands in: the corners are copied there and split in place,
    // leaving the caller's values untouched. The first argument shifts the polygon starts to where
    // the new corners begin among the mesh's own.
    const auto build = [&](int* corners, KZelMesh::KPolygon* polygons, int first) {
        std::memcpy(corners, values, static_cast<size_t>(count) * sizeof(int));
        return SplitPolygons(corners, count, points, polygons, first, skipped);
    };
    // An empty list returns false without touching the mesh. When the mesh declines to build in
    // place, the list is split again from the original values, with a skipped flag of its own.
    if (count <= 0 || mesh.AppendPolygonsBuilt(count, build))
        return skipped;
    return AppendPolygonsOneByOne(mesh, std::vector<int>(values, values + count));
}

bool KZelReadPolygons(KZel& zel, KZelMesh& mesh)
{
    // The values are decoded once, into the corners the mesh keeps.
    const KZelArrayInto<int> values(zel);
    const int count = values.GetCount();
    const int points = mesh.GetControlPointsCount();
    bool skipped = false;
    const auto build = [&](int* corners, KZelMesh::KPolygon* polygons, int first) {
        // Reporting 0 corners and 0 polygons is how a failed decode appends nothing; skipped stays
        // false, so the failure is not told apart from a list without skipped values.
        if (!values.Decode(corners))
            return KZelMesh::KBuiltPolygons{0, 0};
        return SplitPolygons(corners, count, points, polygons, first, skipped);
    };
    if (count <= 0 || mesh.AppendPolygonsBuilt(count, build))
        return skipped;
    // Reached when the mesh did not take the polygons in place. The values are decoded into a list
    // of their own, and a failure here returns false before anything is appended.
    std::vector<int> corners(static_cast<size_t>(count));
    return values.Decode(corners.data()) && AppendPolygonsOneByOne(mesh, std::move(corners));
}

void KZelWriteMeshSubdivision(KZel& zel, const KZelMesh& mesh)
{
    // For a smoothness of 1 or less no field is written, so the other settings are not stored
    // either and a reader leaves its mesh as it was.
    if (mesh.GetMeshSmoothness() <= 1)
        return;
    zel.FieldWriteI("Smoothness", mesh.GetMeshSmoothness());
    zel.FieldWriteI("PreviewDivisionLevels", mesh.GetMeshPreviewDivisionLevels());
    zel.FieldWriteI("RenderDivisionLevels", mesh.GetMeshRenderDivisionLevels());
    zel.FieldWriteB("DisplaySubdivisions", mesh.GetDisplaySubdivisions());
    zel.FieldWriteI("BoundaryRule", mesh.GetBoundaryRule());
    zel.FieldWriteB("PreserveBorders", mesh.GetPreserveBorders());
    zel.FieldWriteB("PreserveHardEdges", mesh.GetPreserveHardEdges());
    zel.FieldWriteB("PropagateEdgeHardness", mesh.GetPropagateEdgeHardness());
}

void KZelRecordClusterLinkNames(KZelScene& scene)
{
    for (int i = 0; i < scene.GetSrcObjectCount(KZelCluster::ClassId); ++i) {
        KZelCluster* cluster = KZelCheckedCast<KZelCluster>(scene.GetSrcObject(KZelCluster::ClassId, i));
        if (!cluster)
            continue;
        const KZelNode* link = cluster->GetLink();
        // Only an empty name is filled in, so a name already recorded stays even if it differs
        // from the node's. The associate model is handled in the same way, independently of the
        // link.
        if (link && cluster->GetLinkName().IsEmpty())
            cluster->SetLinkName(link->GetName());
        const KZelNode* associate = cluster->GetAssociateModel();
        if (associate && cluster->GetAssociateModelName().IsEmpty())
            cluster->SetAssociateModelName(associate->GetName());
    }
}

namespace {

/// The property named like the shape: the geometry's, else its first node's.
KZelProperty ShapeChannelProperty(const KZelGeometry& geometry, const KZelShape& shape)
{
    // The geometry is asked first, so its property wins when the node has one of the same name.
    // Without a property on either, the result is not valid, which callers must check.
    KZelProperty found = geometry.FindProperty(shape.GetName(), true);
    if (!found.IsValid()) {
        if (const KZelNode* node = geometry.GetNode(0))
            found = node->FindProperty(shape.GetName(), true);
    }
    return found;
}

} // namespace

// Walks from each geometry of the document through its blend shapes and channels to the target
// shapes. The pointer tests in the loop conditions end a loop at once when a cast or lookup gave
// null.
void KZelGiveShapeChannelProperties(KZelWriteUndo& undo, KZelDocument& document)
{
    for (KZelObject* object : KZelWriteUndo::Objects(document)) {
        KZelGeometry* geometry = KZelCheckedCast<KZelGeometry>(object);
        for (int d = 0; geometry && d < geometry->GetDeformerCount(KZelDeformer::eBlendShape); ++d) {
            KZelBlendShape* blend = KZelCheckedCast<KZelBlendShape>(geometry->GetDeformer(d, KZelDeformer::eBlendShape));
            for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c) {
                KZelBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
                for (int s = 0; channel && s < channel->GetTargetShapeCount(); ++s) {
                    const KZelShape* shape = channel->GetTargetShape(s);
                    KZelProperty found = shape ? ShapeChannelProperty(*geometry, *shape) : KZelProperty();
                    KZelObject* owner = found.IsValid() ? found.GetZelObject() : nullptr;
                    // The old interface makes the property at 0 and never changes it again.
                    if (!owner)
                        continue;
                    // Must come before the value changes, since the undo has to keep the owner's
                    // properties as they were.
                    undo.KeepProperties(*owner);
                    // Each target shape's property takes the percentage of the whole channel: a
                    // channel at 40 with shapes A and B sets both properties to 40. If several
                    // channels lead to the same property, the last one visited decides.
                    found.CopyValue(channel->DeformPercent);
                }
            }
        }
    }
}

void KZelTakeShapeChannelProperty(KZelScene& scene, KZelGeometry& geometry, KZelBlendShapeChannel& channel,
                                  const KZelShape& shape)
{
    KZelProperty found = ShapeChannelProperty(geometry, shape);
    // Without such a property the channel keeps its own percentage and curves.
    if (!found.IsValid())
        return;
    // The plain value is taken even if no stack animates the property; the loop then adds curves
    // where there are some.
    channel.DeformPercent.CopyValue(found);
    for (int i = 0; i < scene.GetSrcObjectCount(KZelAnimStack::ClassId); ++i) {
        const KZelObject* stack = scene.GetSrcObject(KZelAnimStack::ClassId, i);
        KZelAnimLayer* layer =
            stack ? KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
        // Only an animated property has something to give: none is made on it.
        KZelAnimCurveNode* from = layer ? found.GetCurveNode(layer, false) : nullptr;
        KZelAnimCurve* source = from ? from->GetCurve(0u) : nullptr;
        // Checked before the channel's curve node is asked for with true, so a layer that does not
        // animate the property leaves nothing new on the channel.
        if (!source)
            continue;
        KZelAnimCurveNode* to = channel.DeformPercent.GetCurveNode(layer, true);
        KZelAnimCurve* target = to ? to->GetCurve(0u) : nullptr;
        // The channel's node may have no curve yet, so one is made for the copy to go into; an
        // existing curve is reused.
        if (to && !target)
            target = to->CreateCurve(to->GetName(), 0u);
        // Both properties may already lead to the same curve, which then needs no copy onto
        // itself.
        if (target && target != source)
            target->CopyFrom(*source, true);
    }
}

} // namespace zelsdk_2012_0
