// The version-6 writer's surfaces, curves, trims, boundaries, blend-shape targets and
// weighted maps.

#include "zel6_writer_fixture.h"

#include "core/kzelmemoryallocator.h"
#include "core/kzelweightedmapping.h"
#include "geometry/conversion/kzelgeometryconverter.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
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
#include "geometry/kzeltrimnurbssurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zel6writertest;

// Builds small scenes, writes them with the version-6 writer and compares the text with expected
// lines. Each test creates its objects in mScene, calls Write, asserts mWritten, then cuts one
// record out of the text with Block and looks into it with Values, TopLines or FindLine. mWritten
// and mErrorId speak of the latest write, so they are looked at after it. Some tests also compare
// the scene or the manager's object count after the write with what they held before, because the
// writer works on copies that must leave no trace.
typedef KZelLayerElement E;

/// The values of the first line of the block that starts with the prefix (after "name: ").
std::string Values(const std::vector<std::string>& block, const std::string& name)
{
    const int at = FindLine(block, name + ": ");
    // A line that is not there gives "(none)", so a comparison can tell it from a line whose value
    // is empty.
    if (at < 0)
        return "(none)";
    const std::string& line = block[static_cast<size_t>(at)];
    // The prefix searched for ends in ": ", so the separator is found in the line. "Dimensions:
    // 3,4" gives "3,4".
    return line.substr(line.find(": ") + 2);
}

// Puts the numbers into the comma-separated form the writer uses for arrays, so that the two can
// be compared as strings. A count of 0 gives an empty string.
std::string Joined(const double* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        char number[32];
        // Fifteen significant digits without trailing zeros: 1.0 becomes "1" and 0.25 stays
        // "0.25". The longest result, with sign, point and exponent, fits well within 32
        // characters.
        std::snprintf(number, sizeof number, "%.15g", values[i]);
        text += (i ? "," : "") + std::string(number);
    }
    return text;
}

// Adds builders for attributes, normals and blend-shape targets to the writer fixture. What they
// make belongs to mScene, so the tests hold plain pointers and delete none of it.
class Zel6SurfacesTest : public Zel6WriterTest
{
protected:
    /// A node holding the attribute.
    template <typename T>
    T* Attached(const char* node, const char* name)
    {
        T* attribute = T::Create(mScene, name);
        AddNode(node)->SetNodeAttribute(attribute);
        return attribute;
    }

    /// A mesh of three points in one triangle, with normals by control point.
    KZelMesh* Face()
    {
        // The shape tests use this mesh as the base that the targets are measured against.
        KZelMesh* mesh = Attached<KZelMesh>("Head", "Face");
        mesh->InitControlPoints(3);
        // The points are (0,0,0), (1,0,0) and (2,0,0). They lie on one line, which does no harm
        // because only differences from them are compared.
        for (int i = 0; i < 3; ++i)
            mesh->SetControlPointAt(KZelVector4(i, 0, 0, 1), i);
        mesh->BeginPolygon();
        for (int corner : {0, 1, 2})
            mesh->AddPolygon(corner);
        Normals(*mesh, {KZelVector4(0, 0, 1, 0), KZelVector4(0, 0, 1, 0), KZelVector4(0, 0, 1, 0)});
        return mesh;
    }

    // Fills layer 0 with directly stored normals, entry i belonging to control point i. The list
    // may be shorter than the point count, which the "Short" case relies on.
    static void Normals(KZelGeometryBase& geometry, std::vector<KZelVector4> normals)
    {
        // A fresh geometry has no layer, and GetLayer(0) is used right below, so the layer has to
        // be there first.
        if (geometry.GetLayerCount() == 0)
            geometry.CreateLayer();
        auto* element = static_cast<KZelLayerElementNormal*>(geometry.GetLayer(0)->CreateLayerElementOfType(E::eNormal));
        element->SetMappingMode(E::eByVertice);
        element->SetReferenceMode(E::eDirect);
        for (const KZelVector4& normal : normals)
            element->GetDirectArray().Add(normal);
    }

    // Links mesh, blend shape, channel and shape into one chain and returns the shape without
    // points; the caller sets them. The names are derived from the given one, so several targets
    // can hang on one mesh.
    KZelShape* Target(KZelMesh& mesh, const char* name)
    {
        KZelBlendShape* blendShape = KZelBlendShape::Create(mScene, (std::string(name) + "Blend").c_str());
        KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, (std::string(name) + "Channel").c_str());
        KZelShape* shape = KZelShape::Create(mScene, name);
        // The EXPECT forms are used because the ASSERT forms return without a value and so do not
        // compile in a function that returns a pointer.
        EXPECT_GE(mesh.AddDeformer(blendShape), 0);
        EXPECT_TRUE(blendShape->AddBlendShapeChannel(channel));
        EXPECT_TRUE(channel->AddTargetShape(shape, 100.0));
        return shape;
    }
};

// A surface marked for a UV flip must be written with U and V exchanged. The converter's own
// flipped copy supplies the expected knots, and the scene's surface is checked afterwards.
TEST_F(Zel6SurfacesTest, AFlippedNurbsIsWrittenFromItsCopyAndTheSceneKeepsItsOwn)
{
    KZelNurb* nurb = Attached<KZelNurb>("Sheet", "SheetSurface");
    nurb->SetOrder(3, 2);
    // The two directions differ in count, form and order, so an exchange shows in each of these
    // values.
    nurb->InitControlPoints(4, KZelNurb::eOpen, 3, KZelNurb::ePeriodic);
    // Rising knots 0, 1, 2 and so on give the U vector values that can be recognised after the
    // flip and checked again in the scene at the end.
    for (int i = 0; i < nurb->GetUKnotCount(); ++i)
        nurb->GetUKnotVector()[i] = i;
    nurb->SetApplyFlipUV(true);
    KZelGeometryConverter converter(mManager);
    KZelNurb* expected = converter.FlipNurb(nurb, true, false);
    ASSERT_NE(expected, nullptr);
    const std::string dimensions = std::to_string(expected->GetUCount()) + "," + std::to_string(expected->GetVCount());
    const std::string knotsU = Joined(expected->GetUKnotVector(), expected->GetUKnotCount());
    const std::string knotsV = Joined(expected->GetVKnotVector(), expected->GetVKnotCount());
    // The strings are taken by now. The copy must go before the objects are counted, or the count
    // would include it and the comparison at the end would be off by one.
    expected->Destroy();
    const int objects = mManager->GetObjectCount();

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> model = Block(text, "Model: \"Model::Sheet\"");
    EXPECT_EQ(Values(model, "Dimensions"), dimensions);
    // A fixed value beside the computed one: if the converter had left the surface at 4 by 3, the
    // comparison above could still pass, but this one would not.
    EXPECT_EQ(dimensions, "3,4");
    EXPECT_EQ(Values(model, "Form"), "\"Periodic\", \"Open\"");
    EXPECT_EQ(Values(model, "KnotVectorU"), knotsU);
    EXPECT_EQ(Values(model, "KnotVectorV"), knotsV);
    // One multiplicity for each of the three points in the written U direction, which was V in the
    // scene.
    EXPECT_EQ(Values(model, "MultiplicityU"), "1,1,1");
    // The scene's surface is as it was, and no copy is left behind.
    EXPECT_EQ(nurb->GetUCount(), 4);
    EXPECT_EQ(nurb->GetVCount(), 3);
    EXPECT_EQ(nurb->GetUKnotVector()[1], 1.0);
    EXPECT_EQ(mManager->GetObjectCount(), objects);
}

// The flip also concerns the curves lying on the surface. The object count, the link to the seam
// node and the curve's points must all come through the write unchanged.
TEST_F(Zel6SurfacesTest, AFlippedSurfaceLeavesNothingOfItsCopyBehind)
{
    KZelNurbsSurface* surface = Attached<KZelNurbsSurface>("Hull", "HullSurface");
    surface->SetOrder(2, 2);
    surface->InitControlPoints(3, KZelNurbsSurface::eOpen, 2, KZelNurbsSurface::eOpen);
    surface->SetApplyFlipLinks(true);
    KZelNurbsCurve* curve = KZelNurbsCurve::Create(mScene, "Seam");
    curve->SetOrder(2);
    curve->InitControlPoints(2, KZelNurbsCurve::eOpen);
    // The two coordinates differ, so an exchange made on the scene's curve instead of on a copy
    // would show as 0.5, 0.25.
    curve->SetControlPointAt(KZelVector4(0.25, 0.5, 0, 1), 0);
    KZelNode* seam = KZelNode::Create(mScene, "SeamNode");
    seam->SetNodeAttribute(curve);
    surface->AddCurveOnSurface(seam);
    // Counted after the last object is created, so any difference later comes from the write.
    const int objects = mManager->GetObjectCount();

    // A surface is geometry of its own, outside its model.
    const std::vector<std::string> record = Block(Write(mScene), "Geometry: \"Geometry::HullSurface\"");
    ASSERT_TRUE(mWritten) << mErrorId;
    EXPECT_EQ(Values(record, "NurbsSurfaceVersion"), "100");
    EXPECT_EQ(mManager->GetObjectCount(), objects);
    // The same node must still be linked, not an equal one made for the flip.
    EXPECT_EQ(surface->GetCurveOnSurface(0), seam);
    EXPECT_EQ(curve->GetControlPointAt(0)[0], 0.25);
    EXPECT_EQ(curve->GetControlPointAt(0)[1], 0.5);
    EXPECT_TRUE(surface->GetApplyFlipLinks());
}

// The U type is a number outside the named patch types, the V type is BSpline. The PatchType line
// then holds a single value, not two with a placeholder.
TEST_F(Zel6SurfacesTest, PatchTypesWithoutANameGiveNoValue)
{
    KZelPatch* patch = Attached<KZelPatch>("Lid", "LidPatch");
    patch->InitControlPoints(4, static_cast<KZelPatch::EPatchType>(7), 4, KZelPatch::eBSpline);
    patch->SetClosed(true, false);
    const std::vector<std::string> model = Block(Write(mScene), "Model: \"Model::Lid\"");
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> top = TopLines(model);
    // The version line is the anchor: the expected lines are compared one by one from the line
    // after it, which also fixes their order.
    const int version = FindLine(top, "PatchVersion: 100");
    ASSERT_GE(version, 0);
    // Entries that end in ": " check only the name and place of a field, the others its value too.
    // "Closed: 1,0" comes from SetClosed(true, false).
    const std::vector<std::string> expected = {"SurfaceDisplay: ", "PatchType: \"BSpline\"", "Dimensions: 4,4",
                                               "Step: ", "Closed: 1,0", "UCapped: 0,0", "VCapped: 0,0",
                                               "Points: ", "GeometryVersion: 124"};
    for (size_t i = 0; i < expected.size(); ++i) {
        // Stops the test before the index below runs past the end of a record that is too short.
        ASSERT_LT(version + 1 + i, top.size());
        EXPECT_EQ(top[version + 1 + i].compare(0, expected[i].size(), expected[i]), 0) << top[version + 1 + i];
    }
}

// A trim whose only boundary holds no curve keeps its attribute name but gets no geometry fields.
// A boundary with one curve is written, with its properties block given twice.
TEST_F(Zel6SurfacesTest, TrimsWithoutCurvesAreEmptyAndBoundariesRepeatTheirProperties)
{
    KZelNurbsSurface* surface = KZelNurbsSurface::Create(mScene, "Base");
    KZelTrimNurbsSurface* trim = Attached<KZelTrimNurbsSurface>("Cut", "CutTrim");
    trim->SetNurbsSurface(surface);
    ASSERT_TRUE(trim->AddBoundary(KZelBoundary::Create(mScene, "Empty")));
    KZelBoundary* boundary = Attached<KZelBoundary>("Edge", "EdgeLoop");
    KZelNurbsCurve* curve = KZelNurbsCurve::Create(mScene, "Loop");
    curve->SetOrder(2);
    curve->InitControlPoints(2, KZelNurbsCurve::eOpen);
    boundary->AddCurve(curve);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> trimRecord = TopLines(Block(text, "Geometry: \"Geometry::CutTrim\""));
    // FindLine returns -1 when no line matches, so this and the next check demand that the fields
    // are absent.
    EXPECT_EQ(FindLine(trimRecord, "TrimmedNurbVersion"), -1);
    EXPECT_EQ(FindLine(trimRecord, "GeometryVersion"), -1);
    EXPECT_GE(FindLine(trimRecord, "NodeAttributeName"), 0);

    const std::vector<std::string> boundaryRecord = TopLines(Block(text, "Geometry: \"Geometry::EdgeLoop\""));
    int blocks = 0;
    // Twelve characters are the length of "Properties60", so a line counts when it starts with
    // that word, whatever follows.
    for (const std::string& line : boundaryRecord)
        blocks += line.compare(0, 12, "Properties60") == 0 ? 1 : 0;
    EXPECT_EQ(blocks, 2);
    const int type = FindLine(boundaryRecord, "Type: \"Boundary\"");
    ASSERT_GE(type, 0);
    // The order after the type is fixed: the version line comes first, then a properties block.
    EXPECT_EQ(boundaryRecord[static_cast<size_t>(type) + 1], "BoundaryVersion: 100");
    EXPECT_EQ(boundaryRecord[static_cast<size_t>(type) + 2].compare(0, 12, "Properties60"), 0);
}

// Each case is one target on the same base mesh. The writer lists the indexes of the points that
// moved and gives point and normal offsets as target minus base.
TEST_F(Zel6SurfacesTest, ShapesWriteOffsetsOnlyWhereTheyDiffer)
{
    // An empty mNormals means that the shape gets no normal element at all. The last three fields
    // are the expected values of the written block.
    const struct
    {
        const char* mName;
        int mPoints;
        std::vector<KZelVector4> mNormals;
        const char* mIndexes;
        const char* mVertices;
        const char* mNormalOffsets;
    } cases[] = {
        // Like its base: index 0, no offset.
        {"Same", 3, {}, "0", "0,0,0", "0,0,0"},
        // One point moved up; its normal turned.
        {"Raised", 3, {KZelVector4(0, 0, 1, 0), KZelVector4(0, 1, 1, 0), KZelVector4(0, 0, 1, 0)}, "1", "0,2,0",
         "0,1,0"},
        // Of another size: no point offsets, the normal of point 0 still.
        {"Larger", 4, {KZelVector4(1, 0, 1, 0), KZelVector4(0, 0, 1, 0), KZelVector4(0, 0, 1, 0)}, "0", "0,0,0",
         "1,0,0"},
        // Fewer normals than the base: the missing ones give no offset.
        {"Short", 3, {KZelVector4(0, 0, 1, 0)}, "2", "0,0,5", "0,0,0"},
    };
    KZelMesh* face = Face();
    for (const auto& c : cases) {
        KZelShape* shape = Target(*face, c.mName);
        shape->InitControlPoints(c.mPoints);
        // The shape starts as a copy of the base. The fourth point of "Larger" has no counterpart
        // there and gets a value of its own, 9,9,9.
        for (int i = 0; i < c.mPoints; ++i)
            shape->SetControlPointAt(i < 3 ? face->GetControlPointAt(i) : KZelVector4(9, 9, 9, 1), i);
        // The base point is (1,0,0), so (1,2,0) gives the offset 0,2,0. Its normal goes from
        // (0,0,1) to (0,1,1), an offset of 0,1,0.
        if (std::string(c.mName) == "Raised")
            shape->SetControlPointAt(KZelVector4(1, 2, 0, 1), 1);
        // Base point 2 is (2,0,0), so the offset is 0,0,5. The case has a normal for point 0 only,
        // so point 2 has none to compare.
        if (std::string(c.mName) == "Short")
            shape->SetControlPointAt(KZelVector4(2, 0, 5, 1), 2);
        if (!c.mNormals.empty())
            Normals(*shape, c.mNormals);
    }

    const std::string first = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::vector<std::string> block = Block(first, std::string("Shape: \"") + c.mName + "\" {");
        EXPECT_EQ(Values(block, "Indexes"), c.mIndexes);
        EXPECT_EQ(Values(block, "Vertices"), c.mVertices);
        EXPECT_EQ(Values(block, "Normals"), c.mNormalOffsets);
    }
    // The offsets are made on copies: a second write gives the same.
    EXPECT_EQ(Block(Write(mScene, kAscii, "ZEL201000", "again.zel"), "Objects:"), Block(first, "Objects:"));
}

// With normals stored by polygon vertex, the writer needs one for each moved point and takes the
// one at the point's first place in the polygons.
TEST_F(Zel6SurfacesTest, ShapeNormalsByPolygonVertexFollowTheFirstUseOfThePoint)
{
    KZelMesh* face = Attached<KZelMesh>("Head", "Face");
    // Point 4 is in no polygon: it has no normal, so its normal offset is zero.
    face->InitControlPoints(5);
    // The corners take positions 0 to 5 in order: 0, 1, 2, then 0, 2, 3. Points 0 and 2 occur
    // twice, point 3 only at position 5.
    for (const auto& corners : {std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 3}}) {
        face->BeginPolygon();
        for (int corner : corners)
            face->AddPolygon(corner);
    }
    // Point 3's first polygon vertex is position 5, whose normal is direct entry 1.
    face->CreateLayer();
    auto* normals = static_cast<KZelLayerElementNormal*>(face->GetLayer(0)->CreateLayerElementOfType(E::eNormal));
    normals->SetMappingMode(E::eByPolygonVertex);
    normals->SetReferenceMode(E::eIndexToDirect);
    normals->GetDirectArray().Add(KZelVector4(0, 0, 1, 0));
    normals->GetDirectArray().Add(KZelVector4(0, 0, 1, 0));
    // One index for each of the six polygon vertices; only the last leads to direct entry 1.
    for (int index : {0, 0, 0, 0, 0, 1})
        normals->GetIndexArray().Add(index);
    KZelShape* shape = Target(*face, "Bent");
    shape->InitControlPoints(5);
    shape->SetControlPointAt(KZelVector4(0, 0, 1, 1), 3);
    shape->SetControlPointAt(KZelVector4(0, 3, 0, 1), 4);
    shape->CreateLayer();
    auto* bent = static_cast<KZelLayerElementNormal*>(shape->GetLayer(0)->CreateLayerElementOfType(E::eNormal));
    bent->SetMappingMode(E::eByPolygonVertex);
    bent->SetReferenceMode(E::eIndexToDirect);
    // The shape gets direct entries but no indexes of its own. The expected normal offset of point
    // 3 is entry 1 minus the base's: (1,0,1) less (0,0,1) is 1,0,0.
    bent->GetDirectArray().Add(KZelVector4(0, 0, 1, 0));
    bent->GetDirectArray().Add(KZelVector4(1, 0, 1, 0));

    const std::vector<std::string> block = Block(Write(mScene), "Shape: \"Bent\" {");
    ASSERT_TRUE(mWritten) << mErrorId;
    // Points 0 to 2 are not moved and are left out. Each value list holds three numbers for point
    // 3, then three for point 4.
    EXPECT_EQ(Values(block, "Indexes"), "3,4");
    EXPECT_EQ(Values(block, "Vertices"), "0,0,1,0,3,0");
    EXPECT_EQ(Values(block, "Normals"), "1,0,0,0,0,0");
}

// A source is listed only if it has relations, while the counts give the full size of the mapping.
// A map without a mapping is still written, with counts of zero.
TEST_F(Zel6SurfacesTest, WeightedMapsListTheSourcesThatHaveRelations)
{
    KZelGeometryWeightedMap* map = KZelGeometryWeightedMap::Create(mScene, "Map");
    KZelWeightedMapping* mapping = ZelSdkAllocObject<KZelWeightedMapping>(5, 2);
    ASSERT_NE(mapping, nullptr);
    // Both relations belong to source 3 of 5. They are added with destination 1 before 0 to show
    // that the written order is that of adding.
    ASSERT_TRUE(mapping->Add(3, 1, 0.5));
    ASSERT_TRUE(mapping->Add(3, 0, 0.25));
    EXPECT_EQ(map->SetValues(mapping), nullptr);
    ASSERT_NE(KZelGeometryWeightedMap::Create(mScene, "Bare"), nullptr);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    // IndexMapping reads as source 3, 2 relations, then destination 1 with weight 0.5 and
    // destination 0 with weight 0.25. Sources 0, 1, 2 and 4 do not appear.
    const std::vector<std::string> expected = {"Version: 100", "SourceCount: 5", "DestinationCount: 2",
                                               "IndexMapping: 3,2,1,0.5,0,0.25"};
    EXPECT_EQ(Block(text, "GeometryWeightedMap: \"GeometryWeightedMap::Map\""), expected);
    // The whole block is compared, so an IndexMapping line here would fail the test.
    const std::vector<std::string> bare = {"Version: 100", "SourceCount: 0", "DestinationCount: 0"};
    EXPECT_EQ(Block(text, "GeometryWeightedMap: \"GeometryWeightedMap::Bare\""), bare);
}

} // namespace
