// The version-6 writer's non-polygonal geometries (NURBS, NURBS surfaces and curves,
// patches, trimmed surfaces, boundaries, subdivisions), the blend-shape targets inside a
// geometry, and the "GeometryWeightedMap" objects.

#include "core/kzelweightedmapping.h"
#include "fileio/kzel.h"
#include "formats/native/kzelwriterzel6impl.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelgeometryweightedmap.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsubdiv.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <algorithm>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Turns geometries that are not meshes, shape targets and weighted maps into fields of the file
// mZel has open. Small helpers write one complete field, and the writer methods call them in the
// order the fields take in the file. A NURBS or NURBS surface with a flip still to apply is
// converted into a temporary copy, which is written in place of the source and then destroyed.
// Control points go through the geometry's pivot, and shape offsets are differences of points
// taken through that same pivot, so the two agree. An empty NURBS, curve or patch writes nothing
// and succeeds, while a trimmed surface or boundary without curves reports failure.
typedef KZelLayerElement E;

/// "Points": each control point through the geometry's pivot, x, y, z and, when asked, the
/// stored weight.
void WritePoints(KZel& zel, const KZelGeometry& geometry, bool weights)
{
    KZelXMatrix pivot;
    geometry.GetPivot(pivot);
    // A null array gives a count of zero, so the field is still written but holds no values.
    const KZelVector4* points = geometry.GetControlPoints();
    const int count = points ? geometry.GetControlPointsCount() : 0;
    zel.FieldWriteBegin("Points");
    for (int i = 0; i < count; ++i) {
        const KZelVector4 point = pivot.MultT(points[i]);
        zel.FieldWriteD(point[0]);
        zel.FieldWriteD(point[1]);
        zel.FieldWriteD(point[2]);
        // The weight comes from the stored point rather than from the product, so the pivot cannot
        // alter it. Ten points give 40 values with weights and 30 without.
        if (weights)
            zel.FieldWriteD(points[i][3]);
    }
    zel.FieldWriteEnd();
}

// A null array still gives the named field, with no values in it. Otherwise count must not exceed
// the length of the array, because nothing here can check it.
void WriteDoubles(KZel& zel, const char* name, const double* values, int count)
{
    zel.FieldWriteBegin(name);
    for (int i = 0; values && i < count; ++i)
        zel.FieldWriteD(values[i]);
    zel.FieldWriteEnd();
}

// Handles a null array as WriteDoubles does: the field is there and empty.
void WriteInts(KZel& zel, const char* name, const int* values, int count)
{
    zel.FieldWriteBegin(name);
    for (int i = 0; values && i < count; ++i)
        zel.FieldWriteI(values[i]);
    zel.FieldWriteEnd();
}

void WriteTwoInts(KZel& zel, const char* name, int a, int b)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteI(a);
    zel.FieldWriteI(b);
    zel.FieldWriteEnd();
}

void WriteThreeInts(KZel& zel, const char* name, int a, int b, int c)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteI(a);
    zel.FieldWriteI(b);
    zel.FieldWriteI(c);
    zel.FieldWriteEnd();
}

// Writes the forms by name rather than by number, U before V.
void WriteForms(KZel& zel, int uForm, int vForm)
{
    zel.FieldWriteBegin("Form");
    zel.FieldWriteC(KZelNurbFormName(uForm));
    zel.FieldWriteC(KZelNurbFormName(vForm));
    zel.FieldWriteEnd();
}

/// x, y and z of the point through the pivot.
KZelVector4 Through(const KZelXMatrix& pivot, const KZelVector4& point) { return pivot.MultT(point); }

// Compares exactly, without a tolerance, and leaves out the fourth component: a shape point that
// differs from its base only in weight counts as unmoved.
bool Differs(const KZelVector4& a, const KZelVector4& b)
{
    // A NaN counts as a difference.
    return !(a[0] == b[0]) || !(a[1] == b[1]) || !(a[2] == b[2]);
}

// Null when there is no such layer or the layer has no normals; WriteShape then leaves the normals
// out or gives them no offsets.
const KZelLayerElementNormal* FirstNormals(const KZelGeometryBase& geometry)
{
    const KZelLayer* layer = geometry.GetLayer(0, E::eNormal);
    return layer ? layer->GetNormals() : nullptr;
}

} // namespace

/// A flipped copy is connected to the surface's node: it goes, and so do the curves on
/// surface its copy made, so that nothing of it stays behind.
void KZelDestroyFlippedCopy(KZelGeometry* copy)
{
    // The copy is null when no flip was asked for, so the writers can call this without a test of
    // their own.
    if (!copy)
        return;
    // The curves are collected before the copy is destroyed, since afterwards the surface can no
    // longer be asked for them. A copy that is not a NURBS surface leaves the list empty.
    std::vector<KZelObject*> curves;
    if (KZelNurbsSurface* surface = KZelCheckedCast<KZelNurbsSurface>(copy)) {
        for (int i = 0; i < surface->GetCurveOnSurfaceCount(); ++i)
            curves.push_back(surface->GetCurveOnSurface(i));
    }
    copy->Destroy();
    for (KZelObject* curve : curves) {
        if (curve)
            curve->Destroy();
    }
}

// Writes the flipped copy when one was made and the source otherwise. From the choice on, every
// value is read through one reference, so points, knots and layers all come from the same
// geometry.
bool KZelWriterZel6Impl::WriteNurb(KZelNurb& source)
{
    KZelNurb* copy = nullptr;
    // The converter gets both flags in one call, so a geometry that needs both flips still has a
    // single copy to destroy.
    if (source.GetApplyFlipUV() || source.GetApplyFlipLinks()) {
        KZelGeometryConverter converter(&mManager);
        copy = converter.FlipNurb(&source, source.GetApplyFlipUV(), source.GetApplyFlipLinks());
    }
    KZelNurb& nurb = copy ? *copy : source;
    // The copy has to go on this early return too, or it would stay connected to the node.
    if (nurb.GetControlPointsCount() <= 0) {
        KZelDestroyFlippedCopy(copy);
        return true;
    }
    KZel& zel = *mZel;
    zel.FieldWriteI("NurbVersion", 200);
    WriteThreeInts(zel, "SurfaceDisplay", nurb.GetSurfaceMode(), nurb.GetUStep(), nurb.GetVStep());
    WriteTwoInts(zel, "NurbOrder", nurb.GetUOrder(), nurb.GetVOrder());
    WriteTwoInts(zel, "Dimensions", nurb.GetUCount(), nurb.GetVCount());
    WriteTwoInts(zel, "Step", nurb.GetUStep(), nurb.GetVStep());
    WriteForms(zel, nurb.GetNurbUType(), nurb.GetNurbVType());
    WritePoints(zel, nurb, true);
    // Multiplicities are counted by the control points of their direction, while the knot vectors
    // below have counts of their own.
    WriteInts(zel, "MultiplicityU", nurb.GetUMultiplicityVector(), nurb.GetUCount());
    WriteInts(zel, "MultiplicityV", nurb.GetVMultiplicityVector(), nurb.GetVCount());
    WriteDoubles(zel, "KnotVectorU", nurb.GetUKnotVector(), nurb.GetUKnotCount());
    WriteDoubles(zel, "KnotVectorV", nurb.GetVKnotVector(), nurb.GetVKnotCount());
    WriteGeometryLayers(nurb);
    // This must come last, because nurb may refer to the copy and the layers above are still read
    // from it.
    KZelDestroyFlippedCopy(copy);
    return true;
}

// Works as WriteNurb does, with the same temporary copy, but names its type, writes no
// multiplicities and ends with the normal flag.
bool KZelWriterZel6Impl::WriteNurbsSurface(KZelNurbsSurface& source)
{
    KZelNurbsSurface* copy = nullptr;
    if (source.GetApplyFlipUV() || source.GetApplyFlipLinks()) {
        KZelGeometryConverter converter(&mManager);
        copy = converter.FlipNurbsSurface(&source, source.GetApplyFlipUV(), source.GetApplyFlipLinks());
    }
    KZelNurbsSurface& surface = copy ? *copy : source;
    if (surface.GetControlPointsCount() <= 0) {
        KZelDestroyFlippedCopy(copy);
        return true;
    }
    KZel& zel = *mZel;
    zel.FieldWriteC("Type", "NurbsSurface");
    zel.FieldWriteI("NurbsSurfaceVersion", 100);
    WriteThreeInts(zel, "SurfaceDisplay", surface.GetSurfaceMode(), surface.GetUStep(), surface.GetVStep());
    WriteTwoInts(zel, "NurbsSurfaceOrder", surface.GetUOrder(), surface.GetVOrder());
    WriteTwoInts(zel, "Dimensions", surface.GetUCount(), surface.GetVCount());
    WriteTwoInts(zel, "Step", surface.GetUStep(), surface.GetVStep());
    WriteForms(zel, surface.GetNurbUType(), surface.GetNurbVType());
    WritePoints(zel, surface, true);
    WriteDoubles(zel, "KnotVectorU", surface.GetUKnotVector(), surface.GetUKnotCount());
    WriteDoubles(zel, "KnotVectorV", surface.GetVKnotVector(), surface.GetVKnotCount());
    WriteGeometryLayers(surface);
    // Read from the geometry that was written, so it has to come before the copy is destroyed.
    zel.FieldWriteB("FlipNormals", surface.GetFlipNormals());
    KZelDestroyFlippedCopy(copy);
    return true;
}

// Here the layers come before the curve's own fields, where the surfaces write them after the
// knots. An empty curve returns before either, so it leaves no partial body.
bool KZelWriterZel6Impl::WriteNurbsCurve(KZelNurbsCurve& curve)
{
    if (curve.GetControlPointsCount() <= 0)
        return true;
    KZel& zel = *mZel;
    WriteGeometryLayers(curve);
    zel.FieldWriteC("Type", "NurbsCurve");
    zel.FieldWriteI("NurbsCurveVersion", 100);
    zel.FieldWriteI("Order", curve.GetOrder());
    zel.FieldWriteI("Dimension", curve.GetDimension());
    zel.FieldWriteC("Form", KZelNurbsCurveFormName(curve.GetType()));
    zel.FieldWriteB("Rational", curve.IsRational());
    // Four values are written for each point even when Rational is false, so the layout of the
    // field does not depend on that flag.
    WritePoints(zel, curve, true);
    WriteDoubles(zel, "KnotVector", curve.GetKnotVector(), curve.GetKnotCount());
    return true;
}

bool KZelWriterZel6Impl::WritePatch(KZelPatch& patch)
{
    if (patch.GetControlPointsCount() <= 0)
        return true;
    KZel& zel = *mZel;
    zel.FieldWriteI("PatchVersion", 100);
    WriteThreeInts(zel, "SurfaceDisplay", patch.GetSurfaceMode(), patch.GetUStep(), patch.GetVStep());
    // A type without a name gives no value.
    zel.FieldWriteBegin("PatchType");
    // U is taken before V, the order of the paired fields below.
    for (int type : {static_cast<int>(patch.GetPatchUType()), static_cast<int>(patch.GetPatchVType())}) {
        if (const char* name = KZelPatchTypeName(type))
            zel.FieldWriteC(name);
    }
    zel.FieldWriteEnd();
    WriteTwoInts(zel, "Dimensions", patch.GetUCount(), patch.GetVCount());
    WriteTwoInts(zel, "Step", patch.GetUStep(), patch.GetVStep());
    // The flags become 1 or 0 so that they fit the integer pair. This pair is U then V, while each
    // of the two capped pairs is bottom then top of one direction.
    WriteTwoInts(zel, "Closed", patch.GetUClosed() ? 1 : 0, patch.GetVClosed() ? 1 : 0);
    WriteTwoInts(zel, "UCapped", patch.GetUCappedBottom() ? 1 : 0, patch.GetUCappedTop() ? 1 : 0);
    WriteTwoInts(zel, "VCapped", patch.GetVCappedBottom() ? 1 : 0, patch.GetVCappedTop() ? 1 : 0);
    // Patches are written without weights, so each point takes three values instead of four.
    WritePoints(zel, patch, false);
    WriteGeometryLayers(patch);
    return true;
}

// Writes only the version, type, normal flag and layers. The inner surface and the boundaries are
// required to exist, but their data is not written here.
bool KZelWriterZel6Impl::WriteTrimNurbsSurface(KZelTrimNurbsSurface& surface)
{
    // Boundary 0 of region 0 is asked for only once the region is known to have one. Both tests
    // come before the first field, so a refusal leaves nothing in the file.
    const KZelBoundary* first = surface.GetBoundaryCount(0) >= 1 ? surface.GetBoundary(0, 0) : nullptr;
    if (!surface.GetNurbsSurface() || !first || first->GetCurveCount() < 1)
        return false;
    KZel& zel = *mZel;
    zel.FieldWriteI("TrimmedNurbVersion", 100);
    zel.FieldWriteC("Type", "TrimNurbsSurface");
    zel.FieldWriteB("FlipNormals", surface.GetFlipNormals());
    WriteGeometryLayers(surface);
    return true;
}

// A boundary without curves is refused before anything is written.
bool KZelWriterZel6Impl::WriteBoundary(KZelBoundary& boundary)
{
    if (boundary.GetCurveCount() < 1)
        return false;
    KZel& zel = *mZel;
    WriteGeometryLayers(boundary);
    zel.FieldWriteC("Type", "Boundary");
    zel.FieldWriteI("BoundaryVersion", 100);
    // Again, inside the body: readers of boundaries look for it here.
    WriteObjectProperties(boundary);
    return true;
}

// Writes only the level and display settings; no control points or layers are written, and it does
// not fail.
bool KZelWriterZel6Impl::WriteSubdiv(KZelSubdiv& subdiv)
{
    KZel& zel = *mZel;
    zel.FieldWriteI("GeometryVersion", 100);
    zel.FieldWriteI("LevelCount", subdiv.GetLevelCount());
    zel.FieldWriteI("CurrentLevel", subdiv.GetCurrentLevel());
    zel.FieldWriteI("Smoothness", subdiv.GetDisplaySmoothness());
    return true;
}

// Writes one target as a sparse list against its base geometry. Indexes names the moved control
// points, and Vertices and Normals hold three values for each of them in the same order, so the
// lists must be walked alike.
void KZelWriterZel6Impl::WriteShape(const KZelShape& shape, const char* name, const KZelGeometry& geometry)
{
    KZelXMatrix pivot;
    geometry.GetPivot(pivot);
    const int count = geometry.GetControlPointsCount();
    const KZelVector4* base = geometry.GetControlPoints();
    const KZelVector4* points = shape.GetControlPoints();
    std::vector<int> indexes;
    // Points are compared index by index, so both arrays must exist and have the same length. If
    // not, the list stays empty and the single entry below takes its place.
    if (shape.GetControlPointsCount() == count && base && points) {
        for (int i = 0; i < count; ++i) {
            if (Differs(points[i], base[i]))
                indexes.push_back(i);
        }
    }
    // A shape of another size, or one like its base, carries no offsets: index 0 alone.
    const bool offsets = !indexes.empty();
    if (!offsets)
        indexes.assign(1, 0);

    KZel& zel = *mZel;
    zel.FieldWriteBegin("Shape");
    zel.FieldWriteS(name ? name : "");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteBegin("Indexes");
    for (int index : indexes)
        zel.FieldWriteI(index);
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("Vertices");
    for (int index : indexes) {
        KZelVector4 offset;
        if (offsets) {
            // Both points go through the pivot before the subtraction, so its translation cancels
            // while its rotation and scaling stay. With a pivot that only moves by (5,0,0), base
            // (1,0,0) and shape (1,2,0) become (6,0,0) and (6,2,0), and the offset is (0,2,0).
            const KZelVector4 moved = Through(pivot, points[index]);
            const KZelVector4 still = Through(pivot, base[index]);
            offset.Set(moved[0] - still[0], moved[1] - still[1], moved[2] - still[2], 0.0);
        }
        zel.FieldWriteD(offset[0]);
        zel.FieldWriteD(offset[1]);
        zel.FieldWriteD(offset[2]);
    }
    zel.FieldWriteEnd();

    // The cast removes const only because the checked cast takes a plain pointer; the geometry is
    // just read. For a base that is not a mesh, the Normals field is left out.
    const KZelMesh* mesh = KZelCheckedCast<KZelMesh>(const_cast<KZelGeometry*>(&geometry));
    const KZelLayerElementNormal* normals = mesh ? FirstNormals(geometry) : nullptr;
    if (normals) {
        const KZelLayerElementNormal* shapeNormals = FirstNormals(shape);
        const E::EMappingMode mapping = normals->GetMappingMode();
        // Offsets can be paired by position only when both sets of normals are laid out alike.
        // When they are not, the Normals field is still written, but every entry goes without an
        // offset.
        const bool takePart = shapeNormals && shapeNormals->GetMappingMode() == mapping &&
                              shapeNormals->GetReferenceMode() == normals->GetReferenceMode() &&
                              (mapping == E::eByVertice || mapping == E::eByPolygonVertex);
        // The offsets of the base's normals; a shape normal the shape lacks gives none.
        const KZelLayerElementArrayTemplate<KZelVector4>& baseNormals = normals->GetDirectArray();
        std::vector<KZelVector4> normalOffsets;
        if (takePart) {
            const KZelLayerElementArrayTemplate<KZelVector4>& moved = shapeNormals->GetDirectArray();
            const int shapeCount = moved.GetCount();
            // One entry for each normal in the base's direct array. Entries past the end of a
            // shorter shape array stay as they were constructed.
            normalOffsets.resize(static_cast<size_t>(std::max(baseNormals.GetCount(), 0)));
            for (int i = 0; i < baseNormals.GetCount(); ++i) {
                if (i >= shapeCount)
                    continue;
                const KZelVector4 a = Through(pivot, moved.GetAt(i));
                const KZelVector4 b = Through(pivot, baseNormals.GetAt(i));
                normalOffsets[static_cast<size_t>(i)].Set(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0.0);
            }
        }
        // The first polygon vertex of each control point, for normals by polygon vertex.
        std::vector<int> firstUse;
        const bool indexed = normals->GetReferenceMode() != E::eDirect;
        if (takePart && indexed && mapping == E::eByPolygonVertex) {
            // With polygon vertices 3, 1, 3, point 3 gets position 0 and point 1 gets position 1.
            // Later uses of a point do not replace the first, and -1 marks a point that no polygon
            // uses.
            firstUse.assign(static_cast<size_t>(count > 0 ? count : 0), -1);
            const int* vertices = mesh->GetPolygonVertices();
            for (int p = 0; vertices && p < mesh->GetPolygonVertexCount(); ++p) {
                const int c = vertices[p];
                if (c >= 0 && c < count && firstUse[static_cast<size_t>(c)] < 0)
                    firstUse[static_cast<size_t>(c)] = p;
            }
        }
        const KZelLayerElementArrayTemplate<int>& normalIndexes = normals->GetIndexArray();
        zel.FieldWriteBegin("Normals");
        for (int c : indexes) {
            // A point no polygon uses, or an index outside the arrays, has no normal offset.
            int p = takePart ? c : -1;
            // Indexed normals take a further step through the index array. If point 3 is first
            // used at position 0 and the index array holds 2 there, the offset written is number
            // 2.
            if (takePart && indexed) {
                if (mapping == E::eByPolygonVertex)
                    p = c >= 0 && c < static_cast<int>(firstUse.size()) ? firstUse[static_cast<size_t>(c)] : -1;
                p = p >= 0 && p < normalIndexes.GetCount() ? normalIndexes.GetAt(p) : -1;
            }
            KZelVector4 offset;
            // This range test also stops the -1 that the steps above use for a missing normal.
            if (p >= 0 && p < static_cast<int>(normalOffsets.size()))
                offset = normalOffsets[static_cast<size_t>(p)];
            zel.FieldWriteD(offset[0]);
            zel.FieldWriteD(offset[1]);
            zel.FieldWriteD(offset[2]);
        }
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Returns false and writes nothing for an object of another class. Otherwise the result is that of
// the header, and the body is written even when the header reports failure.
bool KZelWriterZel6Impl::WriteGeometryWeightedMap(KZelObject& object)
{
    KZelGeometryWeightedMap* map = KZelCheckedCast<KZelGeometryWeightedMap>(&object);
    if (!map)
        return false;
    const bool header = WriteObjectHeader(*map, "GeometryWeightedMap");
    KZel& zel = *mZel;
    zel.FieldWriteBlockBegin();
    zel.FieldWriteI("Version", 100);
    KZelWeightedMapping* mapping = map->GetValues();
    // A map without a mapping is still written, with both counts zero and no entries.
    const int sources = mapping ? mapping->GetElementCount(KZelWeightedMapping::eSource) : 0;
    zel.FieldWriteI("SourceCount", sources);
    zel.FieldWriteI("DestinationCount", mapping ? mapping->GetElementCount(KZelWeightedMapping::eDestination) : 0);
    for (int s = 0; s < sources; ++s) {
        const int relations = mapping->GetRelationCount(KZelWeightedMapping::eSource, s);
        // Sources without relations are left out, so SourceCount can be larger than the number of
        // IndexMapping fields; each field therefore carries its own source index.
        if (relations <= 0)
            continue;
        zel.FieldWriteBegin("IndexMapping");
        zel.FieldWriteI(s);
        zel.FieldWriteI(relations);
        // Pairs of destination index and weight follow the count. Source 2 related to 5 at 0.25
        // and to 7 at 0.75 is written as 2, 2, 5, 0.25, 7, 0.75.
        for (int r = 0; r < relations; ++r) {
            const KZelWeightedMapping::KElement& relation = mapping->GetRelation(KZelWeightedMapping::eSource, s, r);
            zel.FieldWriteI(relation.mIndex);
            zel.FieldWriteD(relation.mWeight);
        }
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    // Closes the field of the object itself, which has no matching begin in this method because
    // the header comes from WriteObjectHeader.
    zel.FieldWriteEnd();
    return header;
}

} // namespace zelsdk_2012_0
