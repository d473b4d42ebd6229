// The version-7 writer's mesh content and the geometry content every geometry shares: the
// layer-element records, numbered as the "Layer" directory names them, then the directory.

#include "fileio/kzel.h"
#include "formats/native/kzellayerrecordwriter.h"
#include "formats/native/kzelnativegeometry.h"
#include "formats/native/kzelnativewriter.h"
#include "formats/native/kzelwriterzel7impl.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelboundary.h"
#include "geometry/kzelline.h"
#include "geometry/kzelnurb.h"
#include "geometry/kzelnurbscurve.h"
#include "geometry/kzelnurbssurface.h"
#include "geometry/kzelpatch.h"
#include "geometry/kzeltrimnurbssurface.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelnode.h"

#include <initializer_list>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Writes the geometry-specific records of meshes, patches, NURBS, curves, lines, boundaries and
// trimmed surfaces into the engine at writer.mZel, the one output these functions share. Each
// object family's content function casts the object, tests that there is something to write, emits
// its own fields and calls KZel7WriteGeometryContent for the layer elements. Calls go straight to
// the engine, so their order is the order of the records, and each FieldWriteBegin needs its
// FieldWriteEnd before the next field starts. A mesh, patch, NURBS, curve or line with nothing to
// write still answers true, while a boundary or trimmed surface without usable curves answers
// false.
typedef KZelLayerElement E;

/// Version 7 writes its values as arrays, and nothing for an empty one.
class LayerRecords : public KZelLayerRecordWriter
{
public:
    // The base class gets the engine, the geometry and its first node; the writer is kept as well
    // because the array helpers that the overrides call belong to it.
    LayerRecords(KZelWriterZel7Impl& writer, KZelGeometry& geometry)
        : KZelLayerRecordWriter(*writer.mZel, geometry, geometry.GetNode(0), kVersion), mWriter(writer)
    {
    }

private:
    static const Version kVersion;

    void IntField(const char* name, const int* values, int count) override
    {
        // No count test is needed here or in BoolField: WriteArrayField itself leaves the record
        // out when the count is not above 0.
        mWriter.WriteArrayField(name, count, values);
    }
    void BoolField(const char* name, const bool* values, int count) override
    {
        mWriter.WriteArrayField(name, count, values);
    }
    void DoubleField(const char* name, const double* first, int count, int components, int stride) override
    {
        // This override calls the engine directly instead of WriteArrayField, so it must drop an
        // empty array itself, before the field is opened.
        if (count <= 0)
            return;
        mZel.FieldWriteBegin(name);
        // The count is in entries, not doubles: 10 entries of 3 components hand over 30 doubles,
        // and the stride lets the entries lie apart in memory.
        mZel.FieldWriteArrayD(count, first, components, stride);
        mZel.FieldWriteEnd();
    }
    /// A column of another type than bool, int, float and double, or an empty one, has no
    /// "UserData".
    void UserDataField(const KZelLayerElementArray* column) override
    {
        // The const is cast away because the writer's array functions take a non-const column,
        // which they read under a lock.
        KZelLayerElementArray* values = const_cast<KZelLayerElementArray*>(column);
        if (!values || values->GetCount() <= 0)
            return;
        mZel.FieldWriteBegin("UserData");
        // The element type picks the writer function, since each one reads the column in its own
        // type; the field around the values is the same for the four of them.
        switch (values->GetDataType()) {
        case eZelTypeBool:
            mWriter.WriteBoolArray(*values);
            break;
        case eZelTypeInt:
            mWriter.WriteIntArray(*values);
            break;
        case eZelTypeFloat:
            mWriter.WriteFloatArray(*values);
            break;
        case eZelTypeDouble:
            mWriter.WriteDoubleArray(*values);
            break;
        default:
            break;
        }
        mZel.FieldWriteEnd();
    }

    KZelWriterZel7Impl& mWriter;
};

const KZelLayerRecordWriter::Version LayerRecords::kVersion = {101, "MaxBlend", false};

} // namespace

/// Points after the geometry's pivot: three doubles each, or four with the weight.
void KZel7WriteControlPoints(KZelWriterZel7Impl& writer, const char* name, const KZelGeometry& geometry,
                             bool withWeight)
{
    const int count = geometry.GetControlPointsCount();
    const KZelVector4* points = geometry.GetControlPoints();
    // Tested before the field is opened, so a geometry without points leaves no empty record
    // behind.
    if (count <= 0 || !points)
        return;
    KZelXMatrix pivot;
    geometry.GetPivot(pivot);
    const int size = withWeight ? 4 : 3;
    KZel& zel = *writer.mZel;
    zel.FieldWriteBegin(name);
    // Only a pivot that differs from the identity costs a transformed copy; otherwise the points
    // are written straight from the geometry's memory.
    if (pivot != KZelXMatrix()) {
        std::vector<double> values;
        // Room for the whole array at once: 8 points with weight need 8 * 4 = 32 doubles.
        values.reserve(static_cast<size_t>(count) * size);
        for (int i = 0; i < count; ++i) {
            const KZelVector4 point = pivot.MultT(points[i]);
            for (int c = 0; c < 3; ++c)
                values.push_back(point[c]);
            // The weight comes from the source point, not from the transformed one, so the pivot
            // moves the position and leaves the weight as it was.
            if (withWeight)
                values.push_back(points[i][3]);
        }
        // The values lie packed in the vector, so the stride is 0 here, unlike the direct case
        // below.
        zel.FieldWriteArrayD(count, values.data(), size, 0);
    } else {
        // The stride steps over whole KZelVector4 entries. With size 3 the fourth component of
        // each point is thereby passed over; with size 4 it is written as the weight.
        zel.FieldWriteArrayD(count, static_cast<const double*>(points[0]), size, sizeof(KZelVector4));
    }
    zel.FieldWriteEnd();
}

// The 7100 form's target shapes inside their geometry (kzelwriterzel7deformers.cpp).
void KZel7WriteNestedShapes(KZelWriterZel7Impl& writer, KZelGeometry& geometry);

// The layer records come first, then, in the 7100 form only, the nested target shapes, which a
// trimmed surface never gets. The result is true in every case, so callers may ignore it.
bool KZel7WriteGeometryContent(KZelWriterZel7Impl& writer, KZelGeometry& geometry)
{
    LayerRecords(writer, geometry).Write();
    if (writer.IsVersion7100() && geometry.GetAttributeType() != KZelNodeAttribute::eAttributeTrimNurbsSurface)
        KZel7WriteNestedShapes(writer, geometry);
    return true;
}

bool KZel7MeshContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelMesh* mesh = KZelCheckedCast<KZelMesh>(&object);
    // A mesh without control points is no failure: nothing is written from here and the caller
    // carries on.
    if (!mesh || mesh->GetControlPointsCount() <= 0)
        return true;
    KZel& zel = *writer.mZel;
    KZelWriteMeshSubdivision(zel, *mesh);
    KZel7WriteControlPoints(writer, "Vertices", *mesh, false);

    const int polygons = mesh->GetPolygonCount();
    const int count = mesh->GetPolygonVertexCount();
    const int* vertices = mesh->GetPolygonVertices();
    // The corners are copied because some get changed below, and the mesh must keep its own
    // indices.
    if (polygons > 0 && count > 0 && vertices) {
        // The last corner of every polygon is stored complemented.
        std::vector<int> values(vertices, vertices + count);
        // j is the next polygon whose start is awaited. A corner is the last of its polygon when
        // polygon j starts right after it; the final polygon has no successor, so its end is the
        // last corner of the array. For a triangle and a quad (7 corners, starts 0 and 3), i = 2
        // matches start 3 and moves j to 2, then i = 6 closes the quad.
        int j = 1;
        for (int i = 0; i < count; ++i) {
            if (j < polygons && mesh->GetPolygonVertexIndex(j) == i + 1) {
                // The complement turns 5 into -6 and 0 into -1, so the sign marks the end even for
                // vertex 0, which a plain minus could not do.
                values[i] = ~values[i];
                ++j;
            } else if (j >= polygons && i == count - 1) {
                values[i] = ~values[i];
            }
        }
        writer.WriteArrayField("PolygonVertexIndex", count, values.data());
    }
    // A mesh with no edges gets no "Edges" record, as WriteArrayField skips a zero count.
    writer.WriteArrayField("Edges", mesh->GetMeshEdgeCount(), mesh->GetMeshEdges());
    return KZel7WriteGeometryContent(writer, *mesh);
}

namespace {

/// One patch type word into the open field; a type outside the table writes none.
void WritePatchTypeWord(KZel& zel, int type)
{
    if (const char* word = KZelPatchTypeName(type))
        zel.FieldWriteC(word);
}

} // namespace

bool KZel7PatchContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelPatch* patch = KZelCheckedCast<KZelPatch>(&object);
    if (!patch || patch->GetControlPointsCount() <= 0)
        return true;
    KZel& zel = *writer.mZel;
    // From here on pairs are written U before V, except in the two capped fields, which hold
    // bottom before top for one direction each. Flags are written as the integers 1 and 0.
    zel.FieldWriteI("PatchVersion", 100);
    zel.FieldWriteBegin("SurfaceDisplay");
    zel.FieldWriteI(patch->GetSurfaceMode());
    zel.FieldWriteI(patch->GetUStep());
    zel.FieldWriteI(patch->GetVStep());
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("PatchType");
    WritePatchTypeWord(zel, patch->GetPatchUType());
    WritePatchTypeWord(zel, patch->GetPatchVType());
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("Dimensions");
    zel.FieldWriteI(patch->GetUCount());
    zel.FieldWriteI(patch->GetVCount());
    zel.FieldWriteEnd();
    // The U and V steps appear twice, here and as the last two values of "SurfaceDisplay"; both
    // places read the same getters and must stay in agreement.
    zel.FieldWriteBegin("Step");
    zel.FieldWriteI(patch->GetUStep());
    zel.FieldWriteI(patch->GetVStep());
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("Closed");
    zel.FieldWriteI(patch->GetUClosed() ? 1 : 0);
    zel.FieldWriteI(patch->GetVClosed() ? 1 : 0);
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("UCapped");
    zel.FieldWriteI(patch->GetUCappedBottom() ? 1 : 0);
    zel.FieldWriteI(patch->GetUCappedTop() ? 1 : 0);
    zel.FieldWriteEnd();
    zel.FieldWriteBegin("VCapped");
    zel.FieldWriteI(patch->GetVCappedBottom() ? 1 : 0);
    zel.FieldWriteI(patch->GetVCappedTop() ? 1 : 0);
    zel.FieldWriteEnd();
    KZel7WriteControlPoints(writer, "Points", *patch, false);
    return KZel7WriteGeometryContent(writer, *patch);
}

// Destroys a flipped copy together with what its copying made (version-6 writer).
void KZelDestroyFlippedCopy(KZelGeometry* copy);

namespace {

// Puts the listed integers into one field in list order, so {4, 3} gives a single field with the
// values 4 and 3.
void WriteInts(KZel& zel, const char* name, std::initializer_list<int> values)
{
    zel.FieldWriteBegin(name);
    for (int value : values)
        zel.FieldWriteI(value);
    zel.FieldWriteEnd();
}

/// What a NURBS and a NURBS surface share, "SurfaceDisplay" through "Points".
void WriteGrid(KZelWriterZel7Impl& writer, KZelNurbsGrid& grid, const char* orderField, int uForm, int vForm)
{
    // The caller passes the order field's name and the two forms, as these differ between the two
    // surface classes; the rest is read through the common grid base. The points carry their
    // weights.
    KZel& zel = *writer.mZel;
    WriteInts(zel, "SurfaceDisplay", {grid.GetSurfaceMode(), grid.GetUStep(), grid.GetVStep()});
    WriteInts(zel, orderField, {grid.GetUOrder(), grid.GetVOrder()});
    WriteInts(zel, "Dimensions", {grid.GetUCount(), grid.GetVCount()});
    WriteInts(zel, "Step", {grid.GetUStep(), grid.GetVStep()});
    zel.FieldWriteBegin("Form");
    zel.FieldWriteC(KZelNurbFormName(uForm));
    zel.FieldWriteC(KZelNurbFormName(vForm));
    zel.FieldWriteEnd();
    KZel7WriteControlPoints(writer, "Points", grid, true);
}

} // namespace

bool KZel7NurbContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelNurb* source = KZelCheckedCast<KZelNurb>(&object);
    if (!source)
        return true;
    // A flip is written from a copy, so that the scene keeps its own surface.
    KZelNurb* copy = nullptr;
    // The converter is needed only while the copy is made. The copy outlives it and belongs to
    // this function, which has to destroy it at the end.
    if (source->GetApplyFlip()) {
        KZelGeometryConverter converter(&writer.mManager);
        copy = converter.FlipNurb(source, source->GetApplyFlipUV(), source->GetApplyFlipLinks());
    }
    // With no flip to apply, or no copy returned by the converter, the source itself is written.
    KZelNurb& nurb = copy ? *copy : *source;
    // An empty surface skips the block instead of returning early, so that the copy still reaches
    // KZelDestroyFlippedCopy.
    if (nurb.GetControlPointsCount() > 0) {
        KZel& zel = *writer.mZel;
        zel.FieldWriteI("NurbVersion", 200);
        WriteGrid(writer, nurb, "NurbOrder", nurb.GetNurbUType(), nurb.GetNurbVType());
        // One multiplicity per control point in each direction, hence the U and V counts; the knot
        // vectors below have counts of their own.
        writer.WriteArrayField("MultiplicityU", nurb.GetUCount(), nurb.GetUMultiplicityVector());
        writer.WriteArrayField("MultiplicityV", nurb.GetVCount(), nurb.GetVMultiplicityVector());
        writer.WriteArrayField("KnotVectorU", nurb.GetUKnotCount(), nurb.GetUKnotVector());
        writer.WriteArrayField("KnotVectorV", nurb.GetVKnotCount(), nurb.GetVKnotVector());
        KZel7WriteGeometryContent(writer, nurb);
    }
    KZelDestroyFlippedCopy(copy);
    return true;
}

bool KZel7NurbsSurfaceContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelNurbsSurface* source = KZelCheckedCast<KZelNurbsSurface>(&object);
    if (!source)
        return true;
    KZelNurbsSurface* copy = nullptr;
    // Same scheme as in KZel7NurbContent: write from a flipped copy if there is one, and destroy
    // it after the last read.
    if (source->GetApplyFlip()) {
        KZelGeometryConverter converter(&writer.mManager);
        copy = converter.FlipNurbsSurface(source, source->GetApplyFlipUV(), source->GetApplyFlipLinks());
    }
    KZelNurbsSurface& surface = copy ? *copy : *source;
    if (surface.GetControlPointsCount() > 0) {
        KZel& zel = *writer.mZel;
        zel.FieldWriteC("Type", "NurbsSurface");
        zel.FieldWriteI("NurbsSurfaceVersion", 100);
        WriteGrid(writer, surface, "NurbsSurfaceOrder", surface.GetNurbUType(), surface.GetNurbVType());
        writer.WriteArrayField("KnotVectorU", surface.GetUKnotCount(), surface.GetUKnotVector());
        writer.WriteArrayField("KnotVectorV", surface.GetVKnotCount(), surface.GetVKnotVector());
        KZel7WriteGeometryContent(writer, surface);
        // Follows the layer and shape records here, whereas the trimmed surface writes its
        // "FlipNormals" ahead of them.
        zel.FieldWriteI("FlipNormals", surface.GetFlipNormals() ? 1 : 0);
    }
    KZelDestroyFlippedCopy(copy);
    return true;
}


bool KZel7NurbsCurveContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelNurbsCurve* curve = KZelCheckedCast<KZelNurbsCurve>(&object);
    if (!curve || curve->GetControlPointsCount() <= 0)
        return true;
    // For curves, as for lines and boundaries, the layer records precede the type and version
    // fields; surfaces, patches and meshes have them after their points.
    KZel7WriteGeometryContent(writer, *curve);
    KZel& zel = *writer.mZel;
    zel.FieldWriteC("Type", "NurbsCurve");
    zel.FieldWriteI("NurbsCurveVersion", 100);
    zel.FieldWriteI("Order", curve->GetOrder());
    zel.FieldWriteI("Dimension", curve->GetDimension());
    const int form = curve->GetType();
    // Any type other than closed or periodic is written as "Open".
    zel.FieldWriteC("Form", form == KZelNurbsCurve::eClosed ? "Closed" : form == KZelNurbsCurve::ePeriodic ? "Periodic" : "Open");
    zel.FieldWriteB("Rational", curve->IsRational());
    KZel7WriteControlPoints(writer, "Points", *curve, true);
    writer.WriteArrayField("KnotVector", curve->GetKnotCount(), curve->GetKnotVector());
    return true;
}

bool KZel7LineContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelLine* line = KZelCheckedCast<KZelLine>(&object);
    if (!line || line->GetControlPointsCount() <= 0)
        return true;
    KZel7WriteGeometryContent(writer, *line);
    KZel& zel = *writer.mZel;
    zel.FieldWriteC("Type", "Line");
    zel.FieldWriteI("LineVersion", 100);
    KZel7WriteControlPoints(writer, "Points", *line, false);
    // A polyline's last index is stored complemented.
    const KArrayTemplate<int>& indices = *line->GetIndexArray();
    // A copy again, so that marking the ends does not alter the line's index array.
    std::vector<int> values(indices.GetArray(), indices.GetArray() + indices.GetCount());
    for (int j = 0; j < line->GetEndPointCount(); ++j) {
        const int position = line->GetEndPointAt(j);
        // The range test ignores end points outside the index array. The sign test keeps a
        // repeated end point from being complemented twice, which would restore the plain index: 7
        // becomes -8, and a second pass would make it 7 again.
        if (position >= 0 && position < static_cast<int>(values.size()) && values[position] >= 0)
            values[position] = ~values[position];
    }
    writer.WriteArrayField("PointsIndex", static_cast<int>(values.size()), values.data());
    // Lines and boundaries close with the common object content, and its result becomes theirs, so
    // a failure there reaches the caller.
    return writer.WriteObjectCommon(*line);
}

bool KZel7BoundaryContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelBoundary* boundary = KZelCheckedCast<KZelBoundary>(&object);
    // Unlike an empty mesh or line, a boundary without curves counts as not writable and answers
    // false.
    if (!boundary || boundary->GetCurveCount() <= 0)
        return false;
    KZel7WriteGeometryContent(writer, *boundary);
    KZel& zel = *writer.mZel;
    zel.FieldWriteC("Type", "Boundary");
    zel.FieldWriteI("BoundaryVersion", 100);
    return writer.WriteObjectCommon(*boundary);
}

bool KZel7TrimNurbsSurfaceContent(KZelWriterZel7Impl& writer, KZelObject& object)
{
    KZelTrimNurbsSurface* surface = KZelCheckedCast<KZelTrimNurbsSurface>(&object);
    // The tests here and on the first boundary run before any field is written, so a false answer
    // leaves nothing of this content in the record.
    if (!surface || !surface->GetNurbsSurface() || surface->GetBoundaryCount(0) <= 0)
        return false;
    const KZelBoundary* first = surface->GetBoundary(0, 0);
    if (!first || first->GetCurveCount() <= 0)
        return false;
    KZel& zel = *writer.mZel;
    zel.FieldWriteI("TrimmedNurbVersion", 100);
    zel.FieldWriteC("Type", "TrimNurbsSurface");
    zel.FieldWriteB("FlipNormals", surface->GetFlipNormals());
    // Only the surface's own flags and layer records are written here; the NURBS surface and the
    // boundaries are merely tested for above.
    return KZel7WriteGeometryContent(writer, *surface);
}

} // namespace zelsdk_2012_0
