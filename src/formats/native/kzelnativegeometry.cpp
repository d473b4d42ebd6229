// What the readers and writers of native files of versions 6 and 7 share for geometry.

#include "formats/native/kzelnativegeometry.h"

#include "fileio/kzel.h"

#include "geometry/kzelmesh.h"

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

} // namespace zelsdk_2012_0
