/*
 * Checks how a mesh stores polygons and keeps its layer elements in step with them. Polygons are
 * begun and given corners one at a time, appended from arrays, or built in place by a callback,
 * and the tests compare these ways with each other. Polygon vertices lie in one running array,
 * with a start and size per polygon, and normals, UVs, materials and edges are looked up through
 * those positions. What gets recorded for a new polygon depends on the mapping and reference modes
 * its element has at that moment, so the order of these calls matters. Removal, copying and reset
 * are checked against the same shared positions.
 */
#include "kzelgeometrytestsupport.h"

#include "geometry/kzellayer.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacematerial.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace zeltest {
namespace {

typedef KZelLayerElement E;

/// A mesh class of its own: copies only go between meshes of one class.
class EdgeMesh : public KZelObjectClass<EdgeMesh, KZelMesh>
{
protected:
    // The constructor is protected, so the base template needs friendship to make objects of this
    // class.
    friend class KZelObjectClass<EdgeMesh, KZelMesh>;
    EdgeMesh(KZelSdkManager& manager, const char* name) : KZelObjectClass<EdgeMesh, KZelMesh>(manager, name) {}
};

class MeshTest : public GeometryTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(GeometryTest::SetUp());
        // The class has to be registered with this test's manager before Make can create one, and
        // after the base SetUp, which provides the manager and the parent's class id.
        EdgeMesh::ClassId = mManager->Internal_RegisterZelClass("EdgeMesh", KZelMesh::ClassId,
                                                                &EdgeMesh::SdkManagerCreate, nullptr, nullptr);
        ASSERT_TRUE(EdgeMesh::ClassId.IsValid());
        mMesh = Make<EdgeMesh>("mesh");
        ASSERT_NE(mMesh, nullptr);
    }

    /// Polygons of the given corners, each begun with its index as material and group.
    void Build(const std::vector<std::vector<int>>& polygons)
    {
        // Appends to what is there, while the index given as material and group restarts at 0. On
        // a mesh that already has polygons the group therefore differs from the polygon's own
        // index.
        for (size_t p = 0; p < polygons.size(); ++p) {
            mMesh->BeginPolygon(static_cast<int>(p), -1, static_cast<int>(p));
            for (int corner : polygons[p])
                mMesh->AddPolygon(corner);
            mMesh->EndPolygon();
        }
    }
    // Creates the layers below the one asked for too, so Layer(2) on an empty mesh makes three.
    KZelLayer* Layer(int index)
    {
        while (mMesh->GetLayerCount() <= index)
            mMesh->CreateLayer();
        return mMesh->GetLayer(index);
    }
    // T must match the type, as the cast is unchecked. For the diffuse channel the second argument
    // asks for the UV element instead of the texture one.
    template <typename T>
    T* Element(int layer, E::ELayerElementType type, E::EMappingMode mapping, E::EReferenceMode reference)
    {
        T* element = static_cast<T*>(Layer(layer)->CreateLayerElementOfType(type, type == E::eDiffuseTextures));
        element->SetMappingMode(mapping);
        element->SetReferenceMode(reference);
        return element;
    }
    // A missing polygon has size -1, so the loop does not run and the result is empty.
    std::vector<int> Corners(int polygon)
    {
        std::vector<int> corners;
        for (int k = 0; k < mMesh->GetPolygonSize(polygon); ++k)
            corners.push_back(mMesh->GetPolygonVertex(polygon, k));
        return corners;
    }

    EdgeMesh* mMesh = nullptr;
};

TEST_F(MeshTest, AMeshWithoutPolygons)
{
    EXPECT_EQ(mMesh->GetAttributeType(), KZelNodeAttribute::eAttributeMesh);
    EXPECT_EQ(mMesh->GetPolygonCount(), 0);
    EXPECT_EQ(mMesh->GetPolygonVertexCount(), 0);
    EXPECT_TRUE(mMesh->IsTriangleMesh());
    EXPECT_EQ(mMesh->GetPolygonVertices(), nullptr);
    // Dropped as a whole: neither the corner nor its UV index 2 leaves a trace, and no layer is
    // made for it.
    mMesh->AddPolygon(4, 2);
    EXPECT_EQ(mMesh->GetPolygonVertexCount(), 0) << "a corner needs a begun polygon";
    EXPECT_EQ(mMesh->GetLayerCount(), 0);
    EXPECT_EQ(mMesh->RemovePolygon(0), -1);
}

TEST_F(MeshTest, PolygonsAreStoredInOrderWhateverTheirSize)
{
    // An empty polygon goes first, so Build's two become 1 and 2. With sizes 0, 3 and 4 the starts
    // are 0, 0 and 3, and two polygons may share a start.
    mMesh->BeginPolygon();
    Build({{0, 1, 2}, {3, 4, 5, 6}});
    ASSERT_EQ(mMesh->GetPolygonCount(), 3);
    EXPECT_EQ(mMesh->GetPolygonSize(0), 0);
    EXPECT_EQ(mMesh->GetPolygonVertexIndex(0), 0);
    EXPECT_EQ(mMesh->GetPolygonVertexIndex(1), 0);
    EXPECT_EQ(mMesh->GetPolygonVertexIndex(2), 3);
    EXPECT_EQ(Corners(2), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(mMesh->GetPolygonVertexCount(), 7);
    EXPECT_EQ(mMesh->GetPolygonVertices()[6], 6);
    EXPECT_EQ(mMesh->GetPolygonGroup(0), -1);
    // Build numbers from 0, so its second polygon has group 1 although it is polygon 2 of the
    // mesh.
    EXPECT_EQ(mMesh->GetPolygonGroup(2), 1);
    EXPECT_FALSE(mMesh->IsTriangleMesh());

    struct Case
    {
        int mPolygon;
        int mCorner;
    };
    // In order: a corner past the size, a negative corner, a negative polygon, a polygon at the
    // count, and a first corner in the empty polygon.
    for (const Case& c : {Case{1, 3}, Case{1, -1}, Case{-1, 0}, Case{3, 0}, Case{0, 0}}) {
        EXPECT_EQ(mMesh->GetPolygonVertex(c.mPolygon, c.mCorner), -1) << c.mPolygon << " " << c.mCorner;
        KZelVector4 normal;
        EXPECT_FALSE(mMesh->GetPolygonVertexNormal(c.mPolygon, c.mCorner, normal));
    }
    // INT_MAX catches a range check that adds to the index and overflows.
    for (int p : {-1, 3, INT_MAX}) {
        EXPECT_EQ(mMesh->GetPolygonSize(p), -1) << p;
        EXPECT_EQ(mMesh->GetPolygonVertexIndex(p), -1) << p;
        // -1 is also the group of a polygon that was given none, so it does not prove that the
        // polygon is missing.
        EXPECT_EQ(mMesh->GetPolygonGroup(p), -1) << p;
        mMesh->SetPolygonGroup(p, 9);
    }
    mMesh->SetPolygonGroup(1, 9);
    EXPECT_EQ(mMesh->GetPolygonGroup(1), 9);
}

TEST_F(MeshTest, AppendedPolygonsMatchPolygonsBuiltOneAtATime)
{
    // Each case: the elements layer 0 holds before the append (none, materials by polygon,
    // diffuse textures by polygon), on a mesh that already has one polygon.
    for (int elements = 0; elements < 3; ++elements) {
        EdgeMesh* built = Make<EdgeMesh>("built");
        EdgeMesh* appended = Make<EdgeMesh>("appended");
        // Filled in the order of the loop below: entry 0 belongs to the mesh built singly, entry 1
        // to the appended one. It stays empty when no element is made.
        std::vector<const KZelLayerElementArrayTemplate<int>*> indices;
        for (EdgeMesh* mesh : {built, appended}) {
            // Gives both meshes a polygon of one corner, so that appended positions must be
            // shifted by 1. Beginning it also makes the layer 0 that the elements go into.
            mesh->BeginPolygon(-1, -1, 4);
            mesh->AddPolygon(9);
            if (elements > 0) {
                mesh->GetLayer(0)->CreateLayerElementOfType(elements == 1 ? E::eMaterial : E::eDiffuseTextures);
                KZelLayerElement* element = elements == 1
                                                ? static_cast<KZelLayerElement*>(mesh->GetLayer(0)->GetMaterials())
                                                : mesh->GetLayer(0)->GetTextures(E::eDiffuseTextures);
                ASSERT_NE(element, nullptr);
                // A new element has no mapping and records nothing; these two modes are what makes
                // later polygons add an index.
                element->SetMappingMode(E::eByPolygon);
                element->SetReferenceMode(E::eIndexToDirect);
                indices.push_back(elements == 1 ? &static_cast<KZelLayerElementMaterial*>(element)->GetIndexArray()
                                                : &static_cast<KZelLayerElementTexture*>(element)->GetIndexArray());
            }
        }
        // Eight corners for sizes 3, 4 and 1. Behind the first polygon the starts become 1, 4 and
        // 8, and the mesh holds 9 polygon vertices.
        const std::vector<int> corners = {0, 1, 2, 3, 2, 1, 0, 5};
        const std::vector<int> sizes = {3, 4, 1};
        for (size_t p = 0, c = 0; p < sizes.size(); ++p) {
            built->BeginPolygon(-1, -1, -1, true);
            for (int k = 0; k < sizes[p]; ++k)
                built->AddPolygon(corners[c++]);
        }
        appended->AppendPolygons(corners.data(), sizes.data(), static_cast<int>(sizes.size()));

        ASSERT_EQ(appended->GetPolygonCount(), 4) << elements;
        ASSERT_EQ(appended->GetPolygonVertexCount(), built->GetPolygonVertexCount()) << elements;
        EXPECT_EQ(std::vector<int>(appended->GetPolygonVertices(), appended->GetPolygonVertices() + 9),
                  std::vector<int>(built->GetPolygonVertices(), built->GetPolygonVertices() + 9))
            << elements;
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(appended->GetPolygonVertexIndex(p), built->GetPolygonVertexIndex(p)) << elements << " " << p;
            EXPECT_EQ(appended->GetPolygonSize(p), built->GetPolygonSize(p)) << elements << " " << p;
            EXPECT_EQ(appended->GetPolygonGroup(p), built->GetPolygonGroup(p)) << elements << " " << p;
        }
        EXPECT_EQ(appended->GetLayerCount(), built->GetLayerCount()) << elements;
        if (elements > 0) {
            EXPECT_EQ(ValuesOf(*indices[1]), ValuesOf(*indices[0])) << elements;
        }
    }
    // Without arrays the count of 2 is ignored.
    mMesh->AppendPolygons(nullptr, nullptr, 2);
    EXPECT_EQ(mMesh->GetPolygonCount(), 0) << "nothing to take";
}

// Polygons built in place are kept as AppendPolygons keeps the same ones: after the polygons
// there, with their positions, layer 0 made only when one is added, no storage for nothing.
TEST_F(MeshTest, PolygonsBuiltInPlaceMatchAppendedOnes)
{
    struct Case
    {
        const char* mLabel;
        bool mHasPolygon; // one polygon before
        std::vector<int> mCorners;
        std::vector<int> mSizes;
        // Room for corners asked for in advance. It is larger than what the callback fills, so the
        // surplus has to be cut off.
        int mRoom;
    };
    const Case cases[] = {
        {"onto a polygon", true, {0, 1, 2, 3, 2}, {3, 2}, 9},
        {"into an empty mesh", false, {4, 5, 6}, {3}, 7},
        {"nothing built", false, {}, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLabel);
        EdgeMesh* appended = Make<EdgeMesh>("appended");
        EdgeMesh* built = Make<EdgeMesh>("built");
        for (EdgeMesh* mesh : {appended, built}) {
            if (c.mHasPolygon) {
                mesh->BeginPolygon(-1, -1, 4);
                mesh->AddPolygon(9);
            }
        }
        appended->AppendPolygons(c.mCorners.data(), c.mSizes.data(), static_cast<int>(c.mSizes.size()));
        int calls = 0;
        // The callback gets the fresh room for corners, the polygon records to fill, and the
        // position in the whole mesh where that room begins.
        const bool taken = built->AppendPolygonsBuilt(c.mRoom, [&](int* corners, KZelMesh::KPolygon* polygons, int first) {
            ++calls;
            EXPECT_EQ(first, c.mHasPolygon ? 1 : 0);
            // Starts count from the beginning of the mesh, while the corners pointer already
            // stands at the new part. Onto one polygon with sizes 3 and 2, the records start at 1
            // and 4.
            int start = first;
            for (size_t p = 0; p < c.mSizes.size(); ++p) {
                polygons[p] = KZelMesh::KPolygon{start, c.mSizes[p], -1};
                start += c.mSizes[p];
            }
            std::copy(c.mCorners.begin(), c.mCorners.end(), corners);
            // Room past what is answered is cut, whatever it holds.
            std::fill(corners + c.mCorners.size(), corners + c.mRoom, 77);
            // The answer, corners first and polygons second, decides how much of the room is kept.
            return KZelMesh::KBuiltPolygons{static_cast<int>(c.mCorners.size()), static_cast<int>(c.mSizes.size())};
        });
        EXPECT_TRUE(taken);
        EXPECT_EQ(calls, 1);
        ASSERT_EQ(built->GetPolygonCount(), appended->GetPolygonCount());
        for (int p = 0; p < built->GetPolygonCount(); ++p) {
            EXPECT_EQ(built->GetPolygonVertexIndex(p), appended->GetPolygonVertexIndex(p)) << p;
            EXPECT_EQ(built->GetPolygonSize(p), appended->GetPolygonSize(p)) << p;
            EXPECT_EQ(built->GetPolygonGroup(p), appended->GetPolygonGroup(p)) << p;
        }
        ASSERT_EQ(built->GetPolygonVertexCount(), appended->GetPolygonVertexCount());
        // When nothing was built the room must be given back too, so that both meshes agree on
        // having no storage.
        EXPECT_EQ(built->GetPolygonVertices() == nullptr, appended->GetPolygonVertices() == nullptr);
        if (built->GetPolygonVertices()) {
            const int n = built->GetPolygonVertexCount();
            EXPECT_EQ(std::vector<int>(built->GetPolygonVertices(), built->GetPolygonVertices() + n),
                      std::vector<int>(appended->GetPolygonVertices(), appended->GetPolygonVertices() + n));
        }
        EXPECT_EQ(built->GetLayerCount(), appended->GetLayerCount());
        // What comes after lands where it would have.
        for (EdgeMesh* mesh : {appended, built}) {
            mesh->BeginPolygon();
            mesh->AddPolygon(8);
        }
        // In the first case the new polygon starts at 1 + 5 = 6. Had the room of 9 been kept, it
        // would start at 10.
        EXPECT_EQ(built->GetPolygonVertexIndex(built->GetPolygonCount() - 1),
                  appended->GetPolygonVertexIndex(appended->GetPolygonCount() - 1));
        EXPECT_EQ(built->GetPolygonVertex(built->GetPolygonCount() - 1, 0), 8);
    }

    // A layer 0 that records materials by polygon needs each polygon begun on its own.
    EdgeMesh* recording = Make<EdgeMesh>("recording");
    // The material given here makes the element that keeps the shortcut from being taken.
    recording->BeginPolygon(2);
    int calls = 0;
    // False is answered before the callback runs and nothing has changed, so a caller can still
    // begin the polygons one by one.
    EXPECT_FALSE(recording->AppendPolygonsBuilt(3, [&](int*, KZelMesh::KPolygon*, int) {
        ++calls;
        return KZelMesh::KBuiltPolygons{0, 0};
    }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(recording->GetPolygonCount(), 1);
}

TEST_F(MeshTest, MaterialsAreRecordedOnceTheirElementMapsByPolygon)
{
    // The material makes the element but is not stored, since a new element has no mapping yet.
    mMesh->BeginPolygon(3, 4, -1, false);
    const KZelLayerElementMaterial* materials = mMesh->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr) << "the first polygon's material makes the element";
    EXPECT_STREQ(materials->GetName(), "");
    EXPECT_EQ(materials->GetMappingMode(), E::eNoMappingInformation);
    EXPECT_EQ(materials->GetIndexArray().GetCount(), 0);
    EXPECT_EQ(mMesh->GetLayer(0)->GetTextures(E::eDiffuseTextures), nullptr) << "textures not asked for";

    mMesh->InitMaterialIndices(E::eByPolygon);
    // The next polygon is number 1, so entry 0 is filled up with 0; the 3 given earlier is not
    // recovered.
    for (int material : {5, 6, 7})
        mMesh->BeginPolygon(material);
    EXPECT_EQ(ValuesOf(materials->GetIndexArray()), (std::vector<int>{0, 5, 6, 7}));
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    // Hands out the element's own array and not a copy, so changes through the pointer alter the
    // mesh.
    EXPECT_TRUE(mMesh->GetMaterialIndices(&indices));
    EXPECT_EQ(indices, &materials->GetIndexArray());

    // An index array a caller made longer is cut back to the polygon count.
    indices->SetCount(9);
    mMesh->BeginPolygon(8);
    EXPECT_EQ(ValuesOf(*indices), (std::vector<int>{0, 5, 6, 7, 8}));

    // One material for the whole mesh leaves a single index, reset to 0.
    mMesh->InitMaterialIndices(E::eAllSame);
    EXPECT_EQ(ValuesOf(*indices), (std::vector<int>{0}));
    // Has to come first: the mapping by control point sizes the index array from the number of
    // points, here 3.
    mMesh->InitControlPoints(3);
    mMesh->InitMaterialIndices(E::eByVertice);
    EXPECT_EQ(materials->GetMappingMode(), E::eByVertice);
    EXPECT_EQ(indices->GetCount(), 3);
}

TEST_F(MeshTest, TexturesGoToTheChannelsTheyAreGivenIn)
{
    // The channel's enumerator is used directly as the subscript, and -1 stands for no texture.
    int textures[31];
    for (int& texture : textures)
        texture = -1;
    textures[E::eDiffuseFactorTextures] = 2;
    mMesh->BeginPolygonExt(-1, textures);
    KZelLayer* layer = mMesh->GetLayer(0);
    EXPECT_EQ(layer->GetTextures(E::eDiffuseTextures), nullptr);
    ASSERT_NE(layer->GetTextures(E::eDiffuseFactorTextures), nullptr);
    EXPECT_EQ(layer->GetMaterials(), nullptr);

    mMesh->InitTextureIndices(E::eByPolygon, E::eDiffuseFactorTextures);
    textures[E::eDiffuseFactorTextures] = 4;
    mMesh->BeginPolygonExt(-1, textures);
    // With no texture list nothing is recorded, so the index array stops at two entries while the
    // mesh has three polygons.
    mMesh->BeginPolygonExt(-1, nullptr);
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    ASSERT_TRUE(mMesh->GetTextureIndices(&indices, E::eDiffuseFactorTextures));
    EXPECT_EQ(ValuesOf(*indices), (std::vector<int>{0, 4}));
    // The pointer still holds the array found before, so the null checked next was set by the
    // failed call.
    EXPECT_FALSE(mMesh->GetTextureIndices(&indices, E::eDiffuseTextures));
    EXPECT_EQ(indices, nullptr);

    // BeginPolygon records channel 14 only.
    mMesh->InitTextureIndices(E::eByPolygon, E::eDiffuseTextures);
    // This is polygon 3, so entries 0 to 2 are filled up with zeros ahead of the 7.
    mMesh->BeginPolygon(-1, 7);
    ASSERT_TRUE(mMesh->GetTextureIndices(&indices, E::eDiffuseTextures));
    EXPECT_EQ(ValuesOf(*indices), (std::vector<int>{0, 0, 0, 7}));
}

TEST_F(MeshTest, UVIndicesAreRecordedOnlyThroughIndicesByPolygonVertex)
{
    mMesh->BeginPolygon();
    // The UV index brings the element into being but is itself lost, as the element has no mapping
    // yet.
    mMesh->AddPolygon(0, 5);
    KZelLayerElementUV* uvs = mMesh->GetLayer(0)->GetUVs();
    ASSERT_NE(uvs, nullptr) << "a UV index makes channel 14's element";
    EXPECT_EQ(uvs->GetIndexArray().GetCount(), 0) << "a new element maps nothing";

    mMesh->InitTextureUVIndices(E::eByPolygonVertex);
    EXPECT_EQ(uvs->GetReferenceMode(), E::eIndexToDirect);
    // The second corner stores 5 at position 1 and position 0 is filled with 0. The corner given
    // without a UV index also takes a 0, so later corners stay at their own positions.
    mMesh->AddPolygon(1, 5);
    mMesh->AddPolygon(2);
    mMesh->AddPolygon(3, 6);
    EXPECT_EQ(ValuesOf(uvs->GetIndexArray()), (std::vector<int>{0, 5, 0, 6}));
    EXPECT_EQ(mMesh->GetTextureUVIndex(0, 3), 6);
    mMesh->SetTextureUVIndex(0, 2, 9);
    EXPECT_EQ(mMesh->GetTextureUVIndex(0, 2), 9);
    // Corner 4 is past the four added so far, and polygon 1 does not exist.
    EXPECT_EQ(mMesh->GetTextureUVIndex(0, 4), -1);
    EXPECT_EQ(mMesh->GetTextureUVIndex(1, 0), -1);

    // With direct reference the index array is ignored both ways: the new corner adds nothing, and
    // the lookup answers -1 although four indices are still stored.
    uvs->SetReferenceMode(E::eDirect);
    mMesh->AddPolygon(4, 8);
    EXPECT_EQ(uvs->GetIndexArray().GetCount(), 4) << "nothing stored for a Direct element";
    EXPECT_EQ(mMesh->GetTextureUVIndex(0, 0), -1);
}

TEST_F(MeshTest, UVHelpersOfTheChannels)
{
    // Makes the channel's UV element and gives it two values, which is why the value added next is
    // found at index 2.
    mMesh->InitTextureUV(2, E::eBumpTextures);
    EXPECT_EQ(mMesh->GetTextureUVCount(E::eBumpTextures), 2);
    mMesh->AddTextureUV(KZelVector2(0.5, 0.25), E::eBumpTextures);
    // Adding does not create an element: this channel has none, so the value is dropped.
    mMesh->AddTextureUV(KZelVector2(0.5, 0.25), E::eEmissiveTextures);
    EXPECT_EQ(mMesh->GetTextureUVCount(E::eBumpTextures), 3);
    EXPECT_EQ(mMesh->GetTextureUVCount(E::eEmissiveTextures), 0);
    KZelLayerElementArrayTemplate<KZelVector2>* values = nullptr;
    ASSERT_TRUE(mMesh->GetTextureUV(&values, E::eBumpTextures));
    EXPECT_EQ(values->GetAt(2)[1], 0.25);
    EXPECT_FALSE(mMesh->GetTextureUV(&values, E::eEmissiveTextures));
    EXPECT_EQ(values, nullptr);
    EXPECT_FALSE(mMesh->GetTextureUV(nullptr, E::eBumpTextures));

    mMesh->InitTextureUV(1, E::eNormal);
    EXPECT_EQ(mMesh->GetLayer(0)->GetUVSetCount(), 1) << "not a texture channel";
    // Layers 1 and 2 are both made but only 2 gets UVs, so with layer 0 two layers have them.
    Layer(2)->CreateLayerElementOfType(E::eDiffuseTextures, true);
    EXPECT_EQ(mMesh->GetUVLayerCount(), 2);
    const KArrayTemplate<E::ELayerElementType> channels = mMesh->GetAllChannelUV(0);
    ASSERT_EQ(channels.GetCount(), 1);
    EXPECT_EQ(channels[0], E::eBumpTextures);
    EXPECT_EQ(mMesh->GetAllChannelUV(7).GetCount(), 0);

    struct Case
    {
        E::EMappingMode mAsked;
        E::EMappingMode mMapping;
        E::EReferenceMode mReference;
    };
    // Mapping by polygon is not taken for UVs and ends as no mapping. Only the mapping by polygon
    // vertex goes through indices.
    const Case cases[] = {{E::eByPolygonVertex, E::eByPolygonVertex, E::eIndexToDirect},
                          {E::eByVertice, E::eByVertice, E::eDirect},
                          {E::eAllSame, E::eAllSame, E::eDirect},
                          {E::eByPolygon, E::eNoMappingInformation, E::eDirect}};
    for (const Case& c : cases) {
        // All cases reuse one element, so each call has to replace the modes left by the one
        // before. The direct values go as well: the three stored above are gone after the first
        // round.
        mMesh->InitTextureUVIndices(c.mAsked, E::eBumpTextures);
        const KZelLayerElementUV* uvs = mMesh->GetLayer(0)->GetUVs(E::eBumpTextures);
        EXPECT_EQ(uvs->GetMappingMode(), c.mMapping) << c.mAsked;
        EXPECT_EQ(uvs->GetReferenceMode(), c.mReference) << c.mAsked;
        EXPECT_EQ(uvs->GetDirectArray().GetCount(), 0) << c.mAsked;
    }
}

TEST_F(MeshTest, NormalsOfTheCornersThroughEachMapping)
{
    // Six polygon vertices over four control points. Polygon 1 takes positions 3 to 5, and its
    // last corner is control point 3.
    Build({{0, 1, 2}, {2, 1, 3}});
    mMesh->InitControlPoints(4);
    KZelLayerElementNormal* normals =
        Element<KZelLayerElementNormal>(0, E::eNormal, E::eByPolygonVertex, E::eDirect);
    // The x of each normal is its own index, so a result tells which entry the lookup reached.
    for (int i = 0; i < 6; ++i)
        normals->GetDirectArray().Add(KZelVector4(i, 0.0, 0.0, 0.0));
    KArrayTemplate<KZelVector4> all;
    ASSERT_TRUE(mMesh->GetPolygonVertexNormals(all));
    ASSERT_EQ(all.GetCount(), 6);
    EXPECT_TRUE(SameVector(all[4], KZelVector4(4.0, 0.0, 0.0, 0.0)));

    normals->SetMappingMode(E::eByVertice);
    KZelVector4 normal;
    // Polygon 1, corner 2 is control point 3, so entry 3 is expected, where the mapping by polygon
    // vertex would give entry 5.
    ASSERT_TRUE(mMesh->GetPolygonVertexNormal(1, 2, normal));
    EXPECT_TRUE(SameVector(normal, KZelVector4(3.0, 0.0, 0.0, 0.0)));

    normals->SetMappingMode(E::eByPolygon);
    normals->SetReferenceMode(E::eIndexToDirect);
    // Polygon 0 leads to normal 5 and polygon 1 to normal 2, whichever corner is asked for.
    normals->GetIndexArray().Add(5);
    normals->GetIndexArray().Add(2);
    ASSERT_TRUE(mMesh->GetPolygonVertexNormal(1, 0, normal));
    EXPECT_TRUE(SameVector(normal, KZelVector4(2.0, 0.0, 0.0, 0.0)));

    // A mapping the lookup does not follow, or an index that leads outside: false, empty.
    normals->SetMappingMode(E::eAllSame);
    // An entry put in beforehand, so the empty array shows that the failed call cleared it.
    all.Add(KZelVector4());
    EXPECT_FALSE(mMesh->GetPolygonVertexNormals(all));
    EXPECT_EQ(all.GetCount(), 0);
    normals->SetMappingMode(E::eByPolygon);
    // One past the six normals. Polygon 1 fails and takes the call for all corners with it, while
    // polygon 0 can still be looked up alone.
    normals->GetIndexArray().SetAt(1, 6);
    EXPECT_FALSE(mMesh->GetPolygonVertexNormals(all));
    EXPECT_TRUE(mMesh->GetPolygonVertexNormal(0, 0, normal));
}

TEST_F(MeshTest, CornersNamingMissingPointsFailCleanly)
{
    // Corners are stored as given, without a check against the control points; the lookups have to
    // cope with them.
    Build({{0, -7, INT_MAX}});
    KZelLayerElementUV* uvs = mMesh->CreateElementUV("map");
    uvs->SetMappingMode(E::eByVertice);
    // A single value, so control point 0 is the only one with a UV; -7 and INT_MAX lead outside.
    uvs->GetDirectArray().Add(KZelVector2(0.5, 0.5));
    KZelVector2 uv;
    EXPECT_TRUE(mMesh->GetPolygonVertexUV(0, 0, "map", uv));
    EXPECT_FALSE(mMesh->GetPolygonVertexUV(0, 1, "map", uv));
    EXPECT_FALSE(mMesh->GetPolygonVertexUV(0, 2, "map", uv));
    EXPECT_FALSE(mMesh->GetPolygonVertexUV(0, 0, "other", uv));
    KArrayTemplate<KZelVector2> all;
    // Two of the three corners have no UV, and one would be enough to fail the whole mesh.
    EXPECT_FALSE(mMesh->GetPolygonVertexUVs("map", all));
    EXPECT_FALSE(mMesh->GetPolygonVertexUVs(nullptr, all));

    // Dropped polygon vertices leave the polygon's later corners leading nowhere.
    mMesh->ReservePolygonVertexCount(1);
    EXPECT_EQ(mMesh->GetPolygonVertexCount(), 1);
    EXPECT_EQ(mMesh->GetPolygonSize(0), 3);
    EXPECT_EQ(mMesh->GetPolygonVertex(0, 2), -1);
    EXPECT_FALSE(mMesh->GetPolygonVertexUV(0, 1, "map", uv));
    // Unlike the call for polygon vertices, this one drops nothing and adds no polygon either,
    // whether asked for 0 or 64.
    mMesh->ReservePolygonCount(0);
    EXPECT_EQ(mMesh->GetPolygonCount(), 1);
    mMesh->ReservePolygonCount(64);
    EXPECT_EQ(mMesh->GetPolygonCount(), 1);
}

// Two quads share the edge 1-2. Removing the first keeps that edge, pointed at the second
// quad's corner, and drops the others with their per-edge values.
TEST_F(MeshTest, RemovePolygonTakesItsEntriesOutOfEveryElement)
{
    // Polygon vertices 0 to 3 hold control points 0, 1, 2, 3 and 4 to 7 hold 1, 4, 5, 2. The
    // shared edge runs from position 1 in the first quad and, backwards, from position 7 in the
    // second.
    Build({{0, 1, 2, 3}, {1, 4, 5, 2}});
    mMesh->InitControlPoints(6);
    // Seven edges for eight polygon vertices: edge e starts at position e, and the shared edge is
    // stored once, from position 1.
    mMesh->SetMeshEdgeCount(7);
    for (int start : {0, 1, 2, 3, 4, 5, 6})
        mMesh->SetMeshEdge(start, start);
    KZelLayerElementSmoothing* perEdge =
        Element<KZelLayerElementSmoothing>(0, E::eSmoothing, E::eByEdge, E::eDirect);
    // Edge e has the value 10 + e, so the values left over name the edges that were kept.
    for (int value : {10, 11, 12, 13, 14, 15, 16})
        perEdge->GetDirectArray().Add(value);
    KZelLayerElementSmoothing* perPolygon =
        Element<KZelLayerElementSmoothing>(1, E::eSmoothing, E::eByPolygon, E::eDirect);
    perPolygon->GetDirectArray().Add(7);
    perPolygon->GetDirectArray().Add(8);
    KZelLayerElementHole* holes = Element<KZelLayerElementHole>(0, E::eHole, E::eByPolygon, E::eDirect);
    holes->GetDirectArray().Add(true);
    holes->GetDirectArray().Add(false);
    KZelLayerElementUV* uvs =
        Element<KZelLayerElementUV>(0, E::eDiffuseTextures, E::eByPolygonVertex, E::eIndexToDirect);
    // Each UV index equals its polygon vertex, so what remains shows which positions were taken
    // out.
    for (int i = 0; i < 8; ++i)
        uvs->GetIndexArray().Add(i);
    KZelLayerElementNormal* normals = Element<KZelLayerElementNormal>(1, E::eNormal, E::eByPolygon, E::eDirect);
    normals->GetDirectArray().Add(KZelVector4(1.0, 0.0, 0.0, 0.0));
    normals->GetDirectArray().Add(KZelVector4(0.0, 1.0, 0.0, 0.0));
    KZelLayerElementVertexColor* colors =
        Element<KZelLayerElementVertexColor>(0, E::eVertexColor, E::eByVertice, E::eDirect);
    for (int i = 0; i < 6; ++i)
        colors->GetDirectArray().Add(KZelColor());
    // A direct material per polygon. The removal turns it into an indexed element, so dropping a
    // polygon removes an index and leaves the list of materials whole.
    KZelLayerElementTemplate<KZelSurfaceMaterial*>* materials = Element<KZelLayerElementTemplate<KZelSurfaceMaterial*>>(
        0, E::eMaterial, E::eByPolygon, E::eDirect);
    KZelSurfaceMaterial* red = Make<KZelSurfaceMaterial>("red");
    KZelSurfaceMaterial* blue = Make<KZelSurfaceMaterial>("blue");
    materials->GetDirectArray().Add(red);
    materials->GetDirectArray().Add(blue);

    // Edges 0, 2 and 3 belong to the first quad alone and go. Edge 1 moves to position 7 of the
    // second quad, which becomes 7 - 4 = 3, and edges 4 to 6 move to 0 to 2.
    EXPECT_EQ(mMesh->RemovePolygon(0), 0);

    ASSERT_EQ(mMesh->GetPolygonCount(), 1);
    EXPECT_EQ(mMesh->GetPolygonVertexIndex(0), 0);
    EXPECT_EQ(Corners(0), (std::vector<int>{1, 4, 5, 2}));
    EXPECT_EQ(mMesh->GetPolygonVertexCount(), 4);
    // The edges start at polygon vertices 3, 0, 1 and 2.
    ASSERT_EQ(mMesh->GetMeshEdgeCount(), 4);
    // The first pair is reversed: the kept edge now runs from the quad's last corner, 2, round to
    // its first, 1.
    const std::pair<int, int> ends[] = {{2, 1}, {1, 4}, {4, 5}, {5, 2}};
    for (int e = 0; e < 4; ++e) {
        std::pair<int, int> found;
        mMesh->GetMeshEdgeVertices(e, found.first, found.second);
        EXPECT_EQ(found, ends[e]) << e;
    }
    EXPECT_EQ(ValuesOf(perEdge->GetDirectArray()), (std::vector<int>{11, 14, 15, 16}));
    EXPECT_EQ(ValuesOf(perPolygon->GetDirectArray()), (std::vector<int>{8}));
    ASSERT_EQ(holes->GetDirectArray().GetCount(), 1);
    EXPECT_FALSE(holes->GetDirectArray().GetAt(0));
    EXPECT_EQ(ValuesOf(uvs->GetIndexArray()), (std::vector<int>{4, 5, 6, 7}));
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 1);
    EXPECT_TRUE(SameVector(normals->GetDirectArray().GetAt(0), KZelVector4(0.0, 1.0, 0.0, 0.0)));
    EXPECT_EQ(colors->GetDirectArray().GetCount(), 6) << "by control point: untouched";
    EXPECT_EQ(materials->GetReferenceMode(), E::eIndexToDirect);
    // The remaining polygon still names material 1, so blue keeps its place and red stays in the
    // list unused.
    EXPECT_EQ(ValuesOf(materials->GetIndexArray()), (std::vector<int>{1}));
    ASSERT_EQ(materials->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(materials->GetDirectArray().GetAt(1), blue);

    // One polygon is left, so index 1 is now outside; neither refused call changes the mesh.
    EXPECT_EQ(mMesh->RemovePolygon(1), -1);
    EXPECT_EQ(mMesh->RemovePolygon(-1), -1);
    // With no second polygon to take over an edge, all four edges and their values go.
    EXPECT_EQ(mMesh->RemovePolygon(0), 0);
    EXPECT_EQ(mMesh->GetMeshEdgeCount(), 0);
    EXPECT_EQ(perEdge->GetDirectArray().GetCount(), 0);
    EXPECT_EQ(mMesh->GetPolygonVertexCount(), 0);
}

TEST_F(MeshTest, CopyAndReset)
{
    Build({{0, 1, 2}, {2, 3, 0}});
    mMesh->SetMeshEdgeCount(1);
    mMesh->SetMeshEdge(0, 2);
    mMesh->InitControlPoints(4);
    mMesh->InitMaterialIndices(E::eByPolygon);
    // A plain KZelMesh is a different class from EdgeMesh, so the copy is silently refused; check
    // the result when the classes may differ.
    KZelMesh* copy = Make<KZelMesh>("copy");
    copy->Copy(*mMesh);
    EXPECT_EQ(copy->GetPolygonCount(), 0) << "only a mesh of the same class is copied";

    EdgeMesh* same = Make<EdgeMesh>("same");
    same->Copy(*mMesh);
    ASSERT_EQ(same->GetPolygonCount(), 2);
    EXPECT_EQ(same->GetPolygonVertex(1, 1), 3);
    EXPECT_EQ(same->GetPolygonGroup(1), 1);
    EXPECT_EQ(same->GetMeshEdgeCount(), 1);
    EXPECT_EQ(same->GetControlPointsCount(), 4);
    EXPECT_TRUE(same->IsTriangleMesh());
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    // The material element made above came along, so the layers are copied with the polygons.
    EXPECT_TRUE(same->GetMaterialIndices(&indices));

    // Clears the copy completely. The original still has its two polygons afterwards, which shows
    // that the two do not share storage.
    same->Reset();
    EXPECT_EQ(same->GetPolygonCount(), 0);
    EXPECT_EQ(same->GetPolygonVertexCount(), 0);
    EXPECT_EQ(same->GetMeshEdgeCount(), 0);
    EXPECT_EQ(same->GetControlPointsCount(), 0);
    EXPECT_EQ(same->GetLayerCount(), 0);
    EXPECT_EQ(mMesh->GetPolygonCount(), 2);
}

} // namespace
} // namespace zeltest
