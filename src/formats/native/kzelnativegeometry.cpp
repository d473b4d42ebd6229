// What the readers and writers of native files share for geometry.

#include "formats/native/kzelnativegeometry.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "fileio/kzel.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// The named field's one value into the mesh's setter, when the block holds the field.
template <typename Value, typename Setter>
void ReadSetting(KZel& zel, const char* name, Value (KZel::*read)(), KZelMesh& mesh, Setter set)
{
    if (!zel.FieldReadBegin(name))
        return;
    set(mesh, (zel.*read)());
    zel.FieldReadEnd();
}

} // namespace

void KZelReadMeshSubdivision(KZel& zel, KZelMesh& mesh)
{
    typedef KZelMesh M;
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

bool KZelAppendPolygons(KZelMesh& mesh, const int* values, int count)
{
    const int points = mesh.GetControlPointsCount();
    // The mesh takes the list in one block, each polygon's last corner still complemented; a
    // copy of the kept values is made only once one is refused.
    std::vector<int> kept;
    // Never more polygons than corners; only the room used is ever touched.
    std::unique_ptr<int[]> sizes(new int[count > 0 ? static_cast<size_t>(count) : 1]);
    int polygons = 0;
    bool bad = false;
    int size = 0; // kept corners of the open polygon
    for (int i = 0; i < count; ++i) {
        const int value = values[i];
        // The complement of a negative value is its point: INT_MIN stands for INT_MAX.
        const int point = value < 0 ? ~value : value;
        if (point < points) {
            ++size;
            if (bad)
                kept.push_back(value);
        } else if (!bad) {
            bad = true;
            kept.assign(values, values + i);
        }
        if (value < 0 && size > 0) {
            sizes[polygons++] = size;
            size = 0;
        }
    }
    if (size > 0)
        sizes[polygons++] = size;
    const int first = mesh.GetPolygonVertexCount();
    mesh.AppendPolygons(bad ? kept.data() : values, sizes.get(), polygons);
    int* corners = mesh.GetPolygonVertices();
    const int end = corners ? mesh.GetPolygonVertexCount() : first;
    for (int i = first; i < end; ++i)
        corners[i] = corners[i] < 0 ? ~corners[i] : corners[i];
    return bad;
}

void KZelWriteMeshSubdivision(KZel& zel, const KZelMesh& mesh)
{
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
        if (link && cluster->GetLinkName().IsEmpty())
            cluster->SetLinkName(link->GetName());
        const KZelNode* associate = cluster->GetAssociateModel();
        if (associate && cluster->GetAssociateModelName().IsEmpty())
            cluster->SetAssociateModelName(associate->GetName());
    }
}

void KZelTakeShapeChannelProperty(KZelScene& scene, KZelGeometry& geometry, KZelBlendShapeChannel& channel,
                                  const KZelShape& shape)
{
    KZelProperty found = geometry.FindProperty(shape.GetName(), true);
    if (!found.IsValid()) {
        if (const KZelNode* node = geometry.GetNode(0))
            found = node->FindProperty(shape.GetName(), true);
    }
    if (!found.IsValid())
        return;
    channel.DeformPercent.CopyValue(found);
    for (int i = 0; i < scene.GetSrcObjectCount(KZelAnimStack::ClassId); ++i) {
        const KZelObject* stack = scene.GetSrcObject(KZelAnimStack::ClassId, i);
        KZelAnimLayer* layer =
            stack ? KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
        // Only an animated property has something to give: none is made on it.
        KZelAnimCurveNode* from = layer ? found.GetCurveNode(layer, false) : nullptr;
        KZelAnimCurve* source = from ? from->GetCurve(0u) : nullptr;
        if (!source)
            continue;
        KZelAnimCurveNode* to = channel.DeformPercent.GetCurveNode(layer, true);
        KZelAnimCurve* target = to ? to->GetCurve(0u) : nullptr;
        if (to && !target)
            target = to->CreateCurve(to->GetName(), 0u);
        if (target && target != source)
            target->CopyFrom(*source, true);
    }
}

} // namespace zelsdk_2012_0
