/*
 * Checks a geometry's own data: control points, bounding box, layer elements, normals, streaming,
 * offloading and copying. Each fixture test starts with one geometry that has no layers, and adds
 * points or layers as it needs. FillForStream and ExpectStreamed form a pair: the first writes a
 * fixed content, the second looks for the same values after a stream round trip, an offload or a
 * copy, so they have to change together. Stream failures are provoked with cut input, limited
 * writes and impossible counts.
 */
#include "kzelgeometrytestsupport.h"

#include "../support/memorystream.h"

#include "core/kzelperipheral.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelgeometrybase.h"
#include "geometry/kzellayer.h"
#include "scene/kzeldocument.h"

#include <climits>
#include <cstring>
#include <string>

namespace zeltest {
namespace {

typedef KZelLayerElement E;

class GeometryBaseTest : public GeometryTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(GeometryTest::SetUp());
        mGeometry = Make<KZelGeometry>("geometry");
        ASSERT_NE(mGeometry, nullptr);
    }

    /// Layers 0 to count - 1, with normals in the listed ones.
    void LayersWithNormals(int count, std::initializer_list<int> withNormals)
    {
        // CreateLayer answers the index of the new layer, so this holds only on a geometry without
        // layers; call the helper before anything else that adds one.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(mGeometry->CreateLayer(), i);
        for (int i : withNormals)
            ASSERT_NE(mGeometry->GetLayer(i)->CreateLayerElementOfType(E::eNormal), nullptr);
    }

    KZelGeometry* mGeometry = nullptr;
};

TEST_F(GeometryBaseTest, ControlPointsGrowWithZeroPointsAndRefuseBadIndices)
{
    const KZelVector4 point(1.0, 2.0, 3.0, 1.0);
    // Writing index 10 into an empty list grows it to 11 points; the ten skipped ones are zero in
    // all four components.
    mGeometry->SetControlPointAt(point, 10);
    ASSERT_EQ(mGeometry->GetControlPointsCount(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(SameVector(mGeometry->GetControlPointAt(i), KZelVector4(0.0, 0.0, 0.0, 0.0))) << i;
    EXPECT_TRUE(SameVector(mGeometry->GetControlPointAt(10), point));

    // INT_MAX is refused like a negative index: holding it would take INT_MAX + 1 points, more
    // than an int can count. Reading at a bad index answers a zero vector.
    for (int index : {-1, INT_MIN, INT_MAX}) {
        mGeometry->SetControlPointAt(KZelVector4(9.0, 9.0, 9.0, 9.0), index);
        EXPECT_EQ(mGeometry->GetControlPointsCount(), 11) << index;
        EXPECT_TRUE(SameVector(mGeometry->GetControlPointAt(index), KZelVector4(0.0, 0.0, 0.0, 0.0))) << index;
    }

    // A smaller count cuts the list, while a negative one is ignored and leaves the 3 points in
    // place.
    mGeometry->SetControlPointCount(3);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 3);
    mGeometry->SetControlPointCount(-4);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 3);
    mGeometry->InitControlPoints(2);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 2);
    EXPECT_TRUE(SameVector(mGeometry->GetControlPoints()[0], KZelVector4(0.0, 0.0, 0.0, 0.0)));
    mGeometry->InitControlPoints(0);
    // An emptied list answers a null array, so callers have to check before they index it.
    EXPECT_EQ(mGeometry->GetControlPoints(), nullptr);
}

TEST_F(GeometryBaseTest, FilledControlPointsReplaceTheList)
{
    // Starting with five points shows that the filled list replaces the old one, as the count ends
    // at 2 and not at 5 or 7.
    mGeometry->InitControlPoints(5);
    int calls = 0;
    mGeometry->InitControlPointsFilled(2, [&](KZelVector4* points) {
        ++calls;
        points[0] = KZelVector4(1.0, 2.0, 3.0, 1.0);
        points[1] = KZelVector4(4.0, 5.0, 6.0, 0.5);
    });
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(mGeometry->GetControlPointsCount(), 2);
    EXPECT_TRUE(SameVector(mGeometry->GetControlPointAt(1), KZelVector4(4.0, 5.0, 6.0, 0.5)));
    // Growing after a fill still adds zero points.
    mGeometry->SetControlPointCount(3);
    EXPECT_TRUE(SameVector(mGeometry->GetControlPointAt(2), KZelVector4(0.0, 0.0, 0.0, 0.0)));

    // Zero and negative counts empty the list without calling the filler, which is why calls
    // remains 1 at the end.
    for (int count : {0, -3}) {
        mGeometry->InitControlPointsFilled(count, [&](KZelVector4*) { ++calls; });
        EXPECT_EQ(mGeometry->GetControlPoints(), nullptr) << count;
    }
    EXPECT_EQ(calls, 1);
}

TEST_F(GeometryBaseTest, BoundingBoxOfThePoints)
{
    struct Case
    {
        std::vector<KZelVector4> mPoints;
        zelVectorTemplate3<double> mMin;
        zelVectorTemplate3<double> mMax;
    };
    // No points give a box of zeros and one point a box without extent. The two points supply
    // corners from both: the low corner is (-2, 0, -1), the high one (1, 5, 4). The fourth
    // components 7 and -9 must have no influence.
    const Case cases[] = {
        {{}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
        {{KZelVector4(1.0, -2.0, 3.0, 1.0)}, {1.0, -2.0, 3.0}, {1.0, -2.0, 3.0}},
        {{KZelVector4(1.0, 5.0, -1.0, 7.0), KZelVector4(-2.0, 0.0, 4.0, -9.0)}, {-2.0, 0.0, -1.0}, {1.0, 5.0, 4.0}},
    };
    for (const Case& c : cases) {
        // SetControlPointAt only ever grows the list, so without this a case with fewer points
        // than the one before would keep leftovers.
        mGeometry->InitControlPoints(0);
        for (size_t i = 0; i < c.mPoints.size(); ++i)
            mGeometry->SetControlPointAt(c.mPoints[i], static_cast<int>(i));
        // BBoxMin and BBoxMax are stored properties; they are read after this call because it is
        // what brings them up to date with the points.
        mGeometry->ComputeBBox();
        const zelVectorTemplate3<double> low = mGeometry->BBoxMin.Get();
        const zelVectorTemplate3<double> high = mGeometry->BBoxMax.Get();
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(low[axis], c.mMin[axis]) << c.mPoints.size() << " points, axis " << axis;
            EXPECT_EQ(high[axis], c.mMax[axis]) << c.mPoints.size() << " points, axis " << axis;
        }
    }
}

TEST_F(GeometryBaseTest, CreateElementFillsTheLayersThatLackOneThenAppends)
{
    // Only layer 1 has normals, so the first creation fills the gap in layer 0 and adds no layer.
    // With both layers served, the second creation has to append layer 2.
    LayersWithNormals(2, {1});
    KZelLayerElementNormal* made = mGeometry->CreateElementNormal();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(mGeometry->GetLayerCount(), 2);
    EXPECT_EQ(mGeometry->GetLayer(0)->GetNormals(), made);

    KZelLayerElementNormal* appended = mGeometry->CreateElementNormal();
    EXPECT_EQ(mGeometry->GetLayerCount(), 3);
    EXPECT_EQ(mGeometry->GetLayer(2)->GetNormals(), appended);
    EXPECT_EQ(mGeometry->GetElementNormalCount(), 3);

    // Every layer that lacked one gets one; the highest is answered.
    KZelLayerElementHole* hole = mGeometry->CreateElementHole();
    EXPECT_EQ(mGeometry->GetLayer(2)->GetHole(), hole);
    EXPECT_EQ(mGeometry->GetElementHoleCount(), 3);
    EXPECT_EQ(mGeometry->GetElementHole(0), mGeometry->GetLayer(0)->GetHole());

    EXPECT_EQ(mGeometry->CreateElementUserData(), nullptr) << "user data needs its columns";
    // The count went from 3 to 4 although no element was made: a null answer does not mean that
    // the geometry is unchanged.
    EXPECT_EQ(mGeometry->GetLayerCount(), 4);
}

TEST_F(GeometryBaseTest, ElementsAreFoundAmongTheLayersThatHaveOne)
{
    LayersWithNormals(3, {0, 2});
    // The index counts elements, not layers: layer 1 has no normals and is passed over, so element
    // 1 is the one in layer 2.
    EXPECT_EQ(mGeometry->GetElementNormal(1), mGeometry->GetLayer(2)->GetNormals());
    EXPECT_EQ(mGeometry->GetElementNormal(2), nullptr);
    EXPECT_EQ(mGeometry->GetElementNormal(-1), nullptr);
    EXPECT_EQ(mGeometry->GetElementNormalCount(), 2);

    KZelLayerElementNormal* second = mGeometry->GetLayer(2)->GetNormals();
    // Removal detaches the element from its layer without destroying it. The second attempt fails
    // because no layer holds it any more, while the pointer can still be read.
    EXPECT_TRUE(mGeometry->RemoveElementNormal(second));
    EXPECT_EQ(mGeometry->GetLayer(2)->GetNormals(), nullptr);
    EXPECT_FALSE(mGeometry->RemoveElementNormal(second));
    EXPECT_EQ(second->GetMappingMode(), E::eNoMappingInformation) << "the element itself lives on";
}

TEST_F(GeometryBaseTest, UVSetsAreNamedOnceAndWalkedLayerByLayer)
{
    LayersWithNormals(3, {});
    KZelLayerElementUV* uvs = mGeometry->CreateElementUV("map1");
    ASSERT_NE(uvs, nullptr);
    // All three layers lacked UVs and get a set, but only the highest one receives the name, which
    // keeps names unique; the others stay unnamed.
    EXPECT_EQ(mGeometry->GetLayer(2)->GetUVs(), uvs);
    EXPECT_STREQ(mGeometry->GetLayer(0)->GetUVs()->GetName(), "");
    EXPECT_STREQ(mGeometry->GetLayer(1)->GetUVs()->GetName(), "");
    EXPECT_STREQ(uvs->GetName(), "map1");
    // A name already in use is refused before any layer is appended.
    EXPECT_EQ(mGeometry->CreateElementUV("map1"), nullptr);
    EXPECT_EQ(mGeometry->GetLayerCount(), 3);

    // With true as second argument the layer gets a UV set for the bump channel, which GetUVs
    // finds by that same type.
    ASSERT_NE(mGeometry->GetLayer(0)->CreateLayerElementOfType(E::eBumpTextures, true), nullptr);
    mGeometry->GetLayer(0)->GetUVs(E::eBumpTextures)->SetName("bump");
    // The walk finishes one layer before it goes to the next: unnamed and "bump" in layer 0,
    // unnamed in layer 1, "map1" in layer 2. That puts "bump" at index 1 and "map1" at index 3.
    EXPECT_EQ(mGeometry->GetElementUVCount(), 4);
    EXPECT_EQ(mGeometry->GetElementUV(1), mGeometry->GetLayer(0)->GetUVs(E::eBumpTextures));
    EXPECT_EQ(mGeometry->GetElementUV("map1"), uvs);
    // Set names are compared with regard to case.
    EXPECT_EQ(mGeometry->GetElementUV("Map1"), nullptr);
    KStringList names;
    mGeometry->GetUVSetNames(names);
    ASSERT_EQ(names.GetCount(), 4);
    EXPECT_STREQ(names[1].Buffer(), "bump");
    EXPECT_STREQ(names[3].Buffer(), "map1");

    EXPECT_TRUE(mGeometry->RemoveElementUV(uvs));
    EXPECT_EQ(mGeometry->GetElementUV("map1"), nullptr);
    EXPECT_FALSE(mGeometry->RemoveElementUV(uvs));
}

TEST_F(GeometryBaseTest, InitNormalsMapsByControlPointOrByPolygonVertex)
{
    mGeometry->InitControlPoints(8);
    struct Case
    {
        int mCount;
        E::EMappingMode mMapping;
        int mSize;
    };
    // The count chooses the mapping: 0, or a count equal to the 8 control points, gives one normal
    // per point, and 24 gives one per polygon vertex. Ending with 8 shows that the array also
    // shrinks again.
    const Case cases[] = {{0, E::eByVertice, 8}, {24, E::eByPolygonVertex, 24}, {8, E::eByVertice, 8}};
    for (const Case& c : cases) {
        mGeometry->InitNormals(c.mCount);
        const KZelLayerElementNormal* normals = mGeometry->GetElementNormal(0);
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetMappingMode(), c.mMapping) << c.mCount;
        EXPECT_EQ(normals->GetReferenceMode(), E::eDirect) << c.mCount;
        ASSERT_EQ(normals->GetDirectArray().GetCount(), c.mSize) << c.mCount;
        EXPECT_TRUE(SameVector(normals->GetDirectArray().GetAt(c.mSize - 1), KZelVector4(0.0, 0.0, 0.0, 0.0)));
    }
    // The three rounds reused the normal element of layer 0 instead of adding layers.
    EXPECT_EQ(mGeometry->GetLayerCount(), 1);

    // Starts as null so that the check after the refused call can tell that the output was left
    // alone.
    KZelLayerElementArrayTemplate<int>* indices = nullptr;
    EXPECT_FALSE(mGeometry->GetNormalsIndices(&indices)) << "Direct normals have no indices";
    EXPECT_EQ(indices, nullptr);
    KZelLayerElementArrayTemplate<KZelVector4>* values = nullptr;
    EXPECT_TRUE(mGeometry->GetNormals(&values));
    // The caller receives the element's own array, not a copy, so writing through this pointer
    // changes the geometry.
    EXPECT_EQ(values, &mGeometry->GetElementNormal(0)->GetDirectArray());
    EXPECT_FALSE(mGeometry->GetNormals(nullptr));

    // Tangents of a missing layer go to one appended layer, with the name given.
    mGeometry->InitTangents(0, 5, "tangents");
    // Layer 5 was asked for while only layer 0 existed; the tangents land in layer 1 and the
    // layers between are not created.
    EXPECT_EQ(mGeometry->GetLayerCount(), 2);
    EXPECT_STREQ(mGeometry->GetLayer(1)->GetTangents()->GetName(), "tangents");
    EXPECT_TRUE(mGeometry->GetTangents(&values, 1));
    EXPECT_FALSE(mGeometry->GetBinormals(&values, 1));
}

TEST_F(GeometryBaseTest, InitNormalsFromAnotherGeometryCopiesItsElement)
{
    KZelGeometry* source = Make<KZelGeometry>("source");
    source->InitControlPoints(2);
    source->InitNormals(0);
    // Needs the two points and the normals set up before it, which provide the slot for index 1.
    source->SetControlPointNormalAt(KZelVector4(0.0, 1.0, 0.0, 0.0), 1);
    source->InitBinormals(0, 0, "binormals");

    // The destination has neither points nor layers of its own, so the layer and the size of the
    // normal array both come from this call.
    mGeometry->InitNormals(source);
    mGeometry->InitBinormals(source, 0);
    ASSERT_NE(mGeometry->GetElementNormal(0), nullptr);
    EXPECT_NE(mGeometry->GetElementNormal(0), source->GetElementNormal(0));
    EXPECT_TRUE(SameVector(mGeometry->GetElementNormal(0)->GetDirectArray().GetAt(1), KZelVector4(0.0, 1.0, 0.0, 0.0)));
    EXPECT_STREQ(mGeometry->GetElementBinormal(0)->GetName(), "binormals");

    KZelGeometry* empty = Make<KZelGeometry>("empty");
    // A null source and a source without normals both do nothing; not even an empty layer is
    // added.
    empty->InitNormals(nullptr);
    empty->InitNormals(Make<KZelGeometry>("without normals"));
    EXPECT_EQ(empty->GetLayerCount(), 0);
}

TEST_F(GeometryBaseTest, NormalsThroughIndicesReuseAnEqualNormalWhenSearching)
{
    mGeometry->InitControlPoints(6);
    mGeometry->InitNormals(0);
    KZelLayerElementNormal* normals = mGeometry->GetElementNormal(0);
    normals->SetReferenceMode(E::eIndexToDirect);
    const KZelVector4 up(0.0, 1.0, 0.0, 0.0);
    // Refills the values so that "up" sits at direct index 1, the number the searches below must
    // come back with.
    normals->GetDirectArray().Clear();
    normals->GetDirectArray().Add(KZelVector4(1.0, 0.0, 0.0, 0.0));
    normals->GetDirectArray().Add(up);

    // The search finds the equal value at 1 and stores that index for point 5, so no value is
    // added. The index array holds six entries, one per control point.
    mGeometry->SetControlPointNormalAt(up, 5, true);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 2);
    ASSERT_EQ(normals->GetIndexArray().GetCount(), 6);
    EXPECT_EQ(normals->GetIndexArray().GetAt(5), 1);

    // Without the search the value is appended although an equal one exists, so point 2 refers to
    // the new entry 2.
    mGeometry->SetControlPointNormalAt(up, 2, false);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 3);
    EXPECT_EQ(normals->GetIndexArray().GetAt(2), 2);

    // A bad index is refused before the value is appended; otherwise an unused normal would stay
    // in the direct array.
    mGeometry->SetControlPointNormalAt(up, -1, false);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 3);

    // The point and normal form needs a normal element of layer 0.
    KZelGeometry* bare = Make<KZelGeometry>("bare");
    bare->SetControlPointAt(KZelVector4(1.0, 1.0, 1.0, 1.0), up, 0);
    // The call is refused as a whole: without a normal element the point is not stored either.
    EXPECT_EQ(bare->GetControlPointsCount(), 0);
    // Index 7 grows the points from 6 to 8 and the index array along with them. Two equal normals
    // now exist, at 1 and 2, and the search settles on the first.
    mGeometry->SetControlPointAt(KZelVector4(1.0, 1.0, 1.0, 1.0), up, 7, true);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 8);
    EXPECT_EQ(normals->GetIndexArray().GetAt(7), 1);
}

/// Three points, and two layers: normals in layer 0, named UVs in layer 1.
void FillForStream(KZelGeometry& geometry)
{
    for (int i = 0; i < 3; ++i)
        geometry.SetControlPointAt(KZelVector4(i, -i, 2.0 * i, 1.0), i);
    // Comes after the points so that there are three normals, and before CreateLayer so that the
    // normals take layer 0 and the new layer becomes layer 1.
    geometry.InitNormals(0);
    geometry.GetElementNormal(0)->GetDirectArray().SetAt(2, KZelVector4(0.0, 0.0, 1.0, 0.0));
    geometry.CreateLayer();
    geometry.GetLayer(1)->CreateLayerElementOfType(E::eDiffuseTextures, true)->SetName("map1");
}

void ExpectStreamed(const KZelGeometry& geometry)
{
    // The counts are asserted, not just expected, because the element lookups below would
    // otherwise be used on missing data.
    ASSERT_EQ(geometry.GetControlPointsCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SameVector(geometry.GetControlPointAt(i), KZelVector4(i, -i, 2.0 * i, 1.0))) << i;
    ASSERT_EQ(geometry.GetLayerCount(), 2);
    ASSERT_NE(geometry.GetElementNormal(0), nullptr);
    EXPECT_TRUE(SameVector(geometry.GetElementNormal(0)->GetDirectArray().GetAt(2), KZelVector4(0.0, 0.0, 1.0, 0.0)));
    EXPECT_NE(geometry.GetElementUV("map1"), nullptr);
}

TEST_F(GeometryBaseTest, ContentStreamRoundTripsAndRefusesTruncatedStreams)
{
    FillForStream(*mGeometry);
    MemoryStream written;
    ASSERT_TRUE(mGeometry->ContentWriteTo(written));

    KZelGeometry* copy = Make<KZelGeometry>("copy");
    MemoryStream whole(written.Bytes());
    ASSERT_TRUE(copy->ContentReadFrom(whole));
    ExpectStreamed(*copy);
    // Nothing left over means that the reader consumes exactly what the writer produced.
    EXPECT_EQ(whole.Left(), 0u);

    const std::vector<unsigned char>& bytes = written.Bytes();
    // The cuts fall at telling places: 0 and 3 break the 4-byte point count, 4 leaves it without
    // points, 50 ends inside the second point, and 4 + 96 stops right after the three points of 32
    // bytes each, where the layers begin.
    for (size_t cut :
         {size_t(0), size_t(3), size_t(4), size_t(50), size_t(4 + 96), bytes.size() / 2, bytes.size() - 1}) {
        MemoryStream truncated(std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
        KZelGeometry* target = Make<KZelGeometry>("truncated");
        EXPECT_FALSE(target->ContentReadFrom(truncated)) << cut;
    }
    // The writer has to report a stream that stops accepting bytes within the count, within a
    // point, or just before the final byte.
    for (size_t limit : {size_t(2), size_t(40), bytes.size() - 1}) {
        MemoryStream shortWrites;
        shortWrites.LimitWrites(limit);
        EXPECT_FALSE(mGeometry->ContentWriteTo(shortWrites)) << limit;
    }
}

TEST_F(GeometryBaseTest, HostileStreamCountsFailBeforeTheyAllocate)
{
    auto streamOf = [](std::initializer_list<int32_t> ints) {
        std::vector<unsigned char> bytes;
        for (int32_t value : ints) {
            const unsigned char* raw = reinterpret_cast<const unsigned char*>(&value);
            bytes.insert(bytes.end(), raw, raw + sizeof(value));
        }
        return bytes;
    };
    // In turn: a negative point count, a huge one backed by only 8 bytes, no points with a
    // negative layer count, and a huge layer count with nothing after it.
    const std::vector<std::vector<unsigned char>> streams = {
        streamOf({-1}), streamOf({INT_MAX, 0, 0}), streamOf({0, -3}), streamOf({0, INT_MAX}),
    };
    for (const std::vector<unsigned char>& bytes : streams) {
        MemoryStream stream(bytes);
        KZelGeometry* target = Make<KZelGeometry>("target");
        EXPECT_FALSE(target->ContentReadFrom(stream));
        // A failed read may leave something behind, so these are upper bounds. They show that
        // memory grows with the data really read and not with the count announced.
        EXPECT_LE(target->GetControlPointsCount(), 2048);
        EXPECT_LE(target->GetLayerCount(), 1);
    }
}

TEST_F(GeometryBaseTest, ContentOffloadsToTheTemporaryFileAndComesBack)
{
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    ASSERT_NE(document, nullptr);
    // The geometry is created in this document, and the peripheral is set before any unloading so
    // that the content has somewhere to go.
    document->SetPeripheral(TMPFILE_PERIPHERAL);
    KZelGeometry* geometry = KZelGeometry::Create(document, "offloaded");
    ASSERT_NE(geometry, nullptr);
    FillForStream(*geometry);

    EXPECT_EQ(geometry->ContentUnload(), 1);
    // Unloading really empties the geometry, so the later match can only come from what
    // ContentLoad brought back.
    EXPECT_EQ(geometry->GetControlPointsCount(), 0);
    EXPECT_EQ(geometry->GetLayerCount(), 0);
    EXPECT_EQ(geometry->ContentLoad(), 1);
    ExpectStreamed(*geometry);
    // The temporary file peripheral is not owned by this test, so its content is cleared for
    // whoever uses it next.
    TMPFILE_PERIPHERAL->Clear();
}

TEST_F(GeometryBaseTest, CopyTakesLayersAndPoints)
{
    FillForStream(*mGeometry);
    KZelGeometry* copy = Make<KZelGeometry>("copy");
    // Gives the copy seven points in advance; finding exactly three afterwards shows that Copy
    // replaces the list and does not merge into it.
    copy->SetControlPointAt(KZelVector4(5.0, 5.0, 5.0, 5.0), 6);
    copy->Copy(*mGeometry);
    ExpectStreamed(*copy);
    EXPECT_NE(copy->GetElementNormal(0), mGeometry->GetElementNormal(0));
    // Three points of four doubles take 96 bytes, so the usage reported has to cover more than the
    // bare points.
    EXPECT_GT(copy->MemoryUsage(), 3 * 32);
}

} // namespace
} // namespace zeltest
