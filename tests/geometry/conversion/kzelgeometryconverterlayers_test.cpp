/*
 * Checks what happens to a mesh's layer elements when its polygons are cut into triangles, and how
 * the converter's smaller steps behave when called by themselves. The tests share one path: a
 * small mesh is built, AddElement fills a slot with plain numbers, the converter runs, and
 * DirectOf and IndexOf read the arrays back as doubles to be compared with lists worked out by
 * hand. Values that belong to corners or polygons must follow the new triangles, while values by
 * point, by edge or for the whole mesh stay. Order matters in two places: UpdatePolygon works from
 * start positions passed by reference, and a revert of the material switch undoes the switch made
 * before it on the same converter.
 */
#include "convertertestsupport.h"

#include <functional>
#include <string>

namespace zeltest {
namespace {

using zelconversion::KSlot;
typedef KZelLayerElement E;

// Adds a whole-mesh comparison to ConverterTest. It looks at corners and at the rebuilt slots, so
// meshes that differ in point positions, or in elements outside those slots, still compare as
// equal.
class LayerRebuildTest : public ConverterTest
{
protected:
    /// Whether two meshes have the same corners, and in every layer the same modes and values in
    /// each slot that the cut rebuilds.
    static bool SameCornersAndValues(const KZelMesh& a, const KZelMesh& b)
    {
        // The corners are kept in one list per polygon, so the same run of points divided
        // differently counts as a difference: a quad 0, 1, 3, 2 does not equal two triangles that
        // use the same points.
        const auto corners = [](const KZelMesh& mesh) {
            std::vector<std::vector<int>> polygons(static_cast<size_t>(mesh.GetPolygonCount()));
            for (int p = 0; p < mesh.GetPolygonCount(); ++p)
                for (int k = 0; k < mesh.GetPolygonSize(p); ++k)
                    polygons[static_cast<size_t>(p)].push_back(mesh.GetPolygonVertex(p, k));
            return polygons;
        };
        // The layer counts must agree before the loop below, because it uses an index counted on
        // the first mesh to fetch layers from both.
        if (corners(a) != corners(b) || a.GetLayerCount() != b.GetLayerCount())
            return false;
        for (int i = 0; i < a.GetLayerCount(); ++i)
            for (int s = 0; s < zelconversion::kRebuiltSlotCount; ++s) {
                const KSlot slot = zelconversion::RebuiltSlot(s);
                const KZelLayerElement* x = a.GetLayer(i)->GetLayerElementOfType(slot.mType, slot.mUV);
                const KZelLayerElement* y = b.GetLayer(i)->GetLayerElementOfType(slot.mType, slot.mUV);
                // A slot that is empty in both meshes counts as equal, and one that is filled in a
                // single mesh is a difference. Past this block both pointers can be dereferenced.
                if (!x || !y) {
                    if (x || y)
                        return false;
                    continue;
                }
                // The modes are compared as well as the arrays, since equal numbers mean something
                // else under another mapping. The values are compared exactly because a cut moves
                // them and computes nothing new.
                if (x->GetMappingMode() != y->GetMappingMode() || x->GetReferenceMode() != y->GetReferenceMode() ||
                    DirectOf(&a, slot, i) != DirectOf(&b, slot, i) || IndexOf(&a, slot, i) != IndexOf(&b, slot, i))
                    return false;
            }
        return true;
    }
};

// One square cut by the strip into (0, 1, 2) and (2, 3, 0): values by polygon vertex follow
// the corners 0, 1, 2, 2, 3, 0; values by polygon repeat; values through indices move only
// their indices; the other mappings and the element types that are not rebuilt stay as they
// were.
TEST_F(LayerRebuildTest, EachMappingAndReferenceModeFollowsTheTriangles)
{
    // The lists direct and indices are what goes into the source; newDirect and newIndices are
    // what the cut mesh must hold. For eDirect both index lists are empty, which also checks that
    // the cut adds no indices of its own.
    struct Case
    {
        const char* what;
        KSlot slot;
        E::EMappingMode mapping;
        E::EReferenceMode reference;
        std::vector<double> direct, indices, newDirect, newIndices;
    };
    // In the second case the corner indices 1, 0, 0, 1 are read at corners 0, 1, 2, 2, 3, 0 and
    // give 1, 0, 0, 0, 1, 1, while the direct values 5 and 6 keep their places. By polygon, the
    // single value 3 becomes 3, 3, one for each of the two triangles.
    const Case cases[] = {
        {"normals by corner", {E::eNormal, false}, E::eByPolygonVertex, E::eDirect, {10, 11, 12, 13}, {},
         {10, 11, 12, 12, 13, 10}, {}},
        {"normals by corner through indices", {E::eNormal, false}, E::eByPolygonVertex, E::eIndexToDirect, {5, 6},
         {1, 0, 0, 1}, {5, 6}, {1, 0, 0, 0, 1, 1}},
        {"binormals by polygon", {E::eBinormal, false}, E::eByPolygon, E::eDirect, {3}, {}, {3, 3}, {}},
        {"tangents by point", {E::eTangent, false}, E::eByVertice, E::eDirect, {1, 2, 3, 4}, {}, {1, 2, 3, 4}, {}},
        {"colours all same", {E::eVertexColor, false}, E::eAllSame, E::eDirect, {7}, {}, {7}, {}},
        {"groups by polygon through indices", {E::ePolygonGroup, false}, E::eByPolygon, E::eIndexToDirect, {4, 9}, {1},
         {4, 9}, {1, 1}},
        {"diffuse UVs by corner through indices", {E::eDiffuseTextures, true}, E::eByPolygonVertex,
         E::eIndexToDirect, {0.5, 0.25}, {0, 1, 1, 0}, {0.5, 0.25}, {0, 1, 1, 1, 0, 0}},
        {"last channel's UVs by polygon", {E::eVectorDisplacementTextures, true}, E::eByPolygon, E::eDirect,
         {0.75}, {}, {0.75, 0.75}, {}},
        {"vertex creases", {E::eVertexCrease, false}, E::eByVertice, E::eDirect, {0.1, 0.2, 0.3, 0.4}, {},
         {0.1, 0.2, 0.3, 0.4}, {}},
        {"visibility by polygon is not rebuilt", {E::eVisibility, false}, E::eByPolygon, E::eDirect, {1}, {}, {1},
         {}},
        {"smoothing by polygon", {E::eSmoothing, false}, E::eByPolygon, E::eDirect, {6}, {}, {6, 6}, {}},
    };
    // Each case starts from a fresh square, so a slot filled by an earlier case cannot affect a
    // later one. The source is read again at the end because the result must be a separate mesh
    // with arrays of its own.
    for (const Case& c : cases) {
        KZelMesh* source = MakeSquares();
        AddElement(source, c.slot, c.mapping, c.reference, c.direct, c.indices);
        KZelMesh* mesh = OpenConverter(mManager).TriangulateMesh(source);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(DirectOf(mesh, c.slot), c.newDirect) << c.what;
        EXPECT_EQ(IndexOf(mesh, c.slot), c.newIndices) << c.what;
        EXPECT_EQ(DirectOf(source, c.slot), c.direct) << c.what << ": the source stays";
    }
}

TEST_F(LayerRebuildTest, EveryLayerIsRebuiltAndEdgeValuesAreLeftAsCopied)
{
    KZelMesh* source = MakeSquares();
    source->CreateLayer();
    source->CreateLayer();
    // The normals go into the layer at index 2, behind a layer without elements, so a cut that
    // handled just the first layer or stopped at an empty one would fail here.
    KZelLayer* third = source->GetLayer(2);
    KZelLayerElement* normals = third->CreateLayerElementOfType(E::eNormal);
    normals->SetMappingMode(E::eByPolygonVertex);
    Fill(zelconversion::ArraysOf(third, KSlot{E::eNormal, false}).mDirect, {1, 2, 3, 4});
    // The edges are built before the creases are mapped by edge, so the four values match the four
    // sides of the square. The cut adds a diagonal, yet four values are still expected: they are
    // carried over and not spread over the new edges.
    source->BuildMeshEdgeArray();
    AddElement(source, KSlot{E::eEdgeCrease, false}, E::eByEdge, E::eDirect, {0.5, 0.6, 0.7, 0.8});

    KZelMesh* mesh = OpenConverter(mManager).TriangulateMesh(source);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(DirectOf(mesh, KSlot{E::eNormal, false}, 2), (std::vector<double>{1, 2, 3, 3, 4, 1}));
    EXPECT_EQ(DirectOf(mesh, KSlot{E::eEdgeCrease, false}), (std::vector<double>{0.5, 0.6, 0.7, 0.8}));
}

// The triangle form finds each corner's values by its control point, the first corner on a
// repeated point winning, also for a single triangle of a larger polygon.
TEST_F(LayerRebuildTest, TrianglesGivenByPointsTakeTheValuesOfTheirCorners)
{
    // A pentagon naming point 3 twice: corners 0..4 hold points 7, 3, 5, 3, 6.
    KZelMesh* source = MakeMesh({{0, 1, 2}, {7, 3, 5, 3, 6}}, 8);
    const KSlot normals{E::eNormal, false};
    const KSlot groups{E::ePolygonGroup, false};
    // The first triangle takes polygon vertices 0 to 2, so the pentagon starts at 3 and its
    // corners 0 to 4 own the normals 20 to 24. Its group index is 5, which differs from the 0 of
    // the first polygon, so reading the wrong polygon would show.
    AddElement(source, normals, E::eByPolygonVertex, E::eDirect, {0, 1, 2, 20, 21, 22, 23, 24});
    AddElement(source, groups, E::eByPolygon, E::eIndexToDirect, {0}, {0, 5});
    KZelMesh* target = MakeMesh({}, 8);
    // The target has no polygons but has arrays long enough for three triangles: nine corner
    // values and three polygon values. They start at -1 so that places the call must not write
    // remain visible.
    AddElement(target, normals, E::eByPolygonVertex, E::eDirect, std::vector<double>(9, -1));
    AddElement(target, groups, E::eByPolygon, E::eIndexToDirect, {0}, {-1, -1, -1});

    OpenConverter converter(mManager);
    // Points 6, 7, 3 sit at corners 4, 0 and 1, which gives 24, 20, 21. Point 3 is also at corner
    // 3, but the value 23 from there must not appear. The last argument below is the number of
    // triangles, so with 2 the third one is not read.
    int triangles[9] = {6, 7, 3, 3, 5, 6, 5, 7, 3};
    int polygonVertexStart = 0;
    int polygonStart = 0;
    converter.UpdatePolygon(target, source, 1, triangles, polygonVertexStart, polygonStart, 2);
    EXPECT_EQ(DirectOf(target, normals), (std::vector<double>{24, 20, 21, 21, 22, 24, -1, -1, -1}));
    EXPECT_EQ(IndexOf(target, groups), (std::vector<double>{5, 5, -1}));
    EXPECT_EQ(polygonVertexStart, 0) << "the triangle form moves neither start";

    // A single triangle of the pentagon is looked up too.
    polygonVertexStart = 6;
    polygonStart = 2;
    // The starts 6 and 2 are the places of the third triangle in the corner and polygon arrays,
    // and triangles + 6 skips the two already written. The triangle form leaves the starts alone,
    // so its caller has to set them.
    converter.UpdatePolygon(target, source, 1, triangles + 6, polygonVertexStart, polygonStart, 1);
    EXPECT_EQ(DirectOf(target, normals), (std::vector<double>{24, 20, 21, 21, 22, 24, 22, 20, 21}));
    EXPECT_EQ(IndexOf(target, groups), (std::vector<double>{5, 5, 5}));

    // The strip form reads corner positions and moves both starts past the triangles.
    int strip[9] = {0, 1, 2, 2, 3, 0, 0, 3, 4};
    // Without a triangle count the numbers are corner positions and not points. Corner 3 therefore
    // gives its own 23, although it shares point 3 with corner 1. Five corners make three
    // triangles, so the starts move by 9 and 3.
    polygonVertexStart = 0;
    polygonStart = 0;
    converter.UpdatePolygon(target, source, 1, strip, polygonVertexStart, polygonStart);
    EXPECT_EQ(DirectOf(target, normals), (std::vector<double>{20, 21, 22, 22, 23, 20, 20, 23, 24}));
    EXPECT_EQ(polygonVertexStart, 9);
    EXPECT_EQ(polygonStart, 3);
    // Nothing for polygons that do not exist or have too few corners.
    converter.UpdatePolygon(target, source, 9, strip, polygonVertexStart, polygonStart);
    converter.UpdatePolygon(target, source, -1, strip, polygonVertexStart, polygonStart, 1);
    EXPECT_EQ(polygonVertexStart, 9);
}

// The new lengths come from the arguments, 18 corners and 3 polygons. They reach the by-corner
// values and the by-polygon indices; the direct values behind those indices and the values by
// point keep their length in both rounds.
TEST_F(LayerRebuildTest, ResizingEmptiesOrKeepsTheArraysThatFollowPolygons)
{
    const KSlot normals{E::eNormal, false};
    const KSlot groups{E::ePolygonGroup, false};
    const KSlot creases{E::eVertexCrease, false};
    std::vector<double> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back(i);
    for (bool clear : {true, false}) {
        KZelMesh* mesh = MakeSquares();
        AddElement(mesh, normals, E::eByPolygonVertex, E::eDirect, twelve);
        AddElement(mesh, groups, E::eByPolygon, E::eIndexToDirect, {8}, {1, 1});
        AddElement(mesh, creases, E::eByVertice, E::eDirect, {1, 2});
        OpenConverter(mManager).ResizePolygon(mesh, 18, 3, clear);
        // With clear the result is 18 zeros and the resize below changes nothing. Without it the
        // twelve old values stay in front and six zeros are added.
        std::vector<double> expected = clear ? std::vector<double>(18, 0) : twelve;
        expected.resize(18, 0);
        EXPECT_EQ(DirectOf(mesh, normals), expected) << clear;
        const std::vector<double> indices = clear ? std::vector<double>(3, 0) : std::vector<double>({1, 1, 0});
        EXPECT_EQ(IndexOf(mesh, groups), indices) << clear;
        EXPECT_EQ(DirectOf(mesh, groups), (std::vector<double>{8})) << clear;
        EXPECT_EQ(DirectOf(mesh, creases), (std::vector<double>{1, 2})) << clear;
    }
}

// A mesh said to hold its triangles comes out of the cut with its own corners and values;
// each mesh that the cut would rebuild in some way is said not to.
TEST_F(LayerRebuildTest, AMeshThatHoldsItsTrianglesComesBackFromTheCutAsItWas)
{
    const KSlot normals{E::eNormal, false}, uvs{E::eDiffuseTextures, true}, materials{E::eMaterial, false},
        groups{E::ePolygonGroup, false};
    const std::vector<KZelVector4> square = {KZelVector4(0, 0, 0), KZelVector4(1, 0, 0), KZelVector4(0, 1, 0),
                                             KZelVector4(1, 1, 0)};
    const Polygons triangles = {{0, 1, 2}, {2, 1, 3}, {3, 1, 0}};
    // The function mChange damages one thing after the elements are filled. The flag mHolds is
    // used twice: as the expected answer of HoldsItsTriangles and as whether the cut mesh must
    // equal its source.
    struct Case
    {
        const char* mWhat;
        Polygons mPolygons;
        std::function<void(KZelMesh*)> mChange;
        bool mHolds;
    };
    // Three triangles have nine corners, so eight UV indices are one short, and four groups are
    // one more than the polygons. There are four points, 0 to 3, which puts corner 4 outside them.
    const Case cases[] = {
        {"triangles", triangles, [](KZelMesh*) {}, true},
        {"a quad", {{0, 1, 3}, {0, 1, 3, 2}}, [](KZelMesh*) {}, false},
        {"a corner off the points", {{0, 1, 2}, {2, 1, 4}, {3, 1, 0}}, [](KZelMesh*) {}, false},
        {"materials of their own, not through indices", triangles,
         [&](KZelMesh* mesh) { mesh->GetLayer(0)->GetMaterials()->SetReferenceMode(E::eDirect); }, false},
        {"a UV index short", triangles,
         [&](KZelMesh* mesh) { zelconversion::ArraysOf(mesh->GetLayer(0), uvs).mIndex->Resize(8); }, false},
        {"a group too many", triangles,
         [&](KZelMesh* mesh) { Fill(zelconversion::ArraysOf(mesh->GetLayer(0), groups).mDirect, {4, 5, 6, 7}); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        KZelMesh* mesh = MakeMesh(c.mPolygons, 4, square);
        int corners = 0;
        for (const std::vector<int>& polygon : c.mPolygons)
            corners += static_cast<int>(polygon.size());
        // The normals count up from 1, so a corner that moved would be noticed. For three polygons
        // the material indices are 2, 0, 1, which differ from the polygon numbers and would expose
        // indices that were made anew and not carried.
        std::vector<double> normalValues, uvIndices;
        for (int k = 0; k < corners; ++k) {
            normalValues.push_back(k + 1);
            uvIndices.push_back(k % 2);
        }
        std::vector<double> materialIndices, groupValues;
        for (size_t p = 0; p < c.mPolygons.size(); ++p) {
            materialIndices.push_back(static_cast<double>((p + 2) % 3));
            groupValues.push_back(static_cast<double>(p + 4));
        }
        AddElement(mesh, normals, E::eByPolygonVertex, E::eDirect, normalValues);
        AddElement(mesh, uvs, E::eByPolygonVertex, E::eIndexToDirect, {0.5, 0.25}, uvIndices);
        AddElement(mesh, materials, E::eByPolygon, E::eIndexToDirect, {}, materialIndices);
        AddElement(mesh, groups, E::eByPolygon, E::eDirect, groupValues);
        c.mChange(mesh);

        EXPECT_EQ(zelconversion::HoldsItsTriangles(*mesh), c.mHolds);
        bool status = false;
        KZelMesh* cut = OpenConverter(mManager).TriangulateMeshAdvance(mesh, status);
        ASSERT_NE(cut, nullptr);
        // The comparison must fail wherever mHolds is false. This ties the prediction to what the
        // cut really does in both directions.
        EXPECT_EQ(SameCornersAndValues(*mesh, *cut), c.mHolds);
    }
}

TEST_F(LayerRebuildTest, MaterialsSwitchToIndicesAndBack)
{
    KZelMesh* mesh = MakeSquares(5);
    const KSlot materials{E::eMaterial, false};
    // The element has no values of its own; the switch has to write the indices. For five squares
    // mapped by polygon these are 0 to 4, one for each polygon.
    KZelLayerElement* direct = AddElement(mesh, materials, E::eByPolygon, E::eDirect, {});
    mesh->CreateLayer();
    KZelLayerElement* second = mesh->GetLayer(1)->CreateLayerElementOfType(E::eMaterial);
    second->SetMappingMode(E::eByPolygon);
    second->SetReferenceMode(E::eIndexToDirect);
    Fill(zelconversion::ArraysOf(mesh->GetLayer(1), materials).mIndex, {3, 1, 4, 1, 5});

    OpenConverter converter(mManager);
    ASSERT_TRUE(converter.ConvertMaterialReferenceMode(mesh));
    EXPECT_EQ(direct->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(IndexOf(mesh, materials), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(converter.ConvertMaterialReferenceMode(mesh)) << "no direct element is left";
    // The revert touches just what this converter switched. The first element becomes direct again
    // and loses its indices, while the second, which used indices from the start, keeps its mode
    // and its five numbers.
    converter.RevertMaterialReferenceModeConversion(mesh);
    EXPECT_EQ(direct->GetReferenceMode(), E::eDirect);
    EXPECT_EQ(IndexOf(mesh, materials), std::vector<double>{});
    EXPECT_EQ(second->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(IndexOf(mesh, materials, 1), (std::vector<double>{3, 1, 4, 1, 5}));

    // A revert without a switch, or for another mesh, changes nothing.
    direct->SetReferenceMode(E::eIndexToDirect);
    converter.RevertMaterialReferenceModeConversion(mesh);
    converter.RevertMaterialReferenceModeConversion(nullptr);
    EXPECT_EQ(direct->GetReferenceMode(), E::eIndexToDirect);

    struct Count
    {
        E::EMappingMode mapping;
        int count;
    };
    // Five squares in a row have 12 points and 20 corners, which explains the first two counts. A
    // mapping that yields no indices still counts as a switch, so the conversion returns true
    // there too.
    for (const Count& c : {Count{E::eByVertice, 12}, Count{E::eByPolygonVertex, 20}, Count{E::eByEdge, 0},
                           Count{E::eAllSame, 1}, Count{E::eNoMappingInformation, 0}}) {
        // The mode is set back to direct first because the check above left the element on
        // indices, and a switch needs a direct element to work on.
        direct->SetReferenceMode(E::eDirect);
        direct->SetMappingMode(c.mapping);
        ASSERT_TRUE(converter.ConvertMaterialReferenceMode(mesh));
        EXPECT_EQ(IndexOf(mesh, materials).size(), static_cast<size_t>(c.count)) << c.mapping;
        converter.RevertMaterialReferenceModeConversion(mesh);
    }
}

} // namespace
} // namespace zeltest
