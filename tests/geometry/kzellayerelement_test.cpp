/*
 * Checks single layer elements: defaults, accepted modes, index remapping, user data columns, the
 * binary content form, equality, assignment and copying. The tests fill an element's direct and
 * index arrays and then act on it; the reference mode decides which of the two arrays equality and
 * assignment look at, so it is set before the comparison or copy it should affect. The stream
 * tests write to memory, check the bytes, read them back, then feed cut or false input that must
 * be refused. The fixture's SetUp registers PolygonMesh, which has to happen before a test creates
 * one.
 */
#include "../support/memorystream.h"
#include "kzellayertestsupport.h"

#include "geometry/kzellayercontainer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelsurfacephong.h"
#include "scene/kzelnode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef KZelLayerElement E;

/// A mesh whose polygons a test lays down directly.
class PolygonMesh : public KZelObjectClass<PolygonMesh, KZelMesh>
{
public:
    void AddPolygonOfSize(int size)
    {
        // The vertex count is read before the loop adds any, so it marks where this polygon
        // begins. Sizes 3 and then 4 give polygons that begin at 0 and 3, with seven vertices in
        // all.
        mPolygons.Add(KPolygon{mPolygonVertices.GetCount(), size, -1});
        for (int i = 0; i < size; ++i)
            mPolygonVertices.Add(i);
    }

protected:
    // The base class template creates the object, so it needs access to the protected constructor.
    friend class KZelObjectClass<PolygonMesh, KZelMesh>;
    PolygonMesh(KZelSdkManager& manager, const char* name) : KZelObjectClass<PolygonMesh, KZelMesh>(manager, name) {}
};

/// A normal element that a test may copy.
class NormalCopy : public KZelLayerElementNormal
{
public:
    // The base constructor does all the copying and this class adds no members, so a test sees
    // exactly what the element's own copy does.
    explicit NormalCopy(const KZelLayerElementNormal& source) : KZelLayerElementNormal(source) {}
};

class LayerElementTest : public zeltest::LayerContainerTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function. Without this wrapper
        // the registration below would run on with a fixture that is not ready.
        ASSERT_NO_FATAL_FAILURE(zeltest::LayerContainerTest::SetUp());
        // SetUp runs for each test, so the class id is registered anew with that test's manager.
        PolygonMesh::ClassId = mManager->Internal_RegisterZelClass("PolygonMesh", KZelMesh::ClassId,
                                                                   &PolygonMesh::SdkManagerCreate, nullptr, nullptr);
        ASSERT_TRUE(PolygonMesh::ClassId.IsValid());
    }
};

using zeltest::ValuesOf;

int32_t LittleEndianInt(const std::vector<unsigned char>& bytes, size_t at)
{
    // The top byte is widened to unsigned before the shift, since as an int a byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<int32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                (static_cast<uint32_t>(bytes[at + 3]) << 24));
}

void PutInt(std::vector<unsigned char>& bytes, int32_t value)
{
    // The cast to uint32_t makes the shift well defined for negative values: -1 becomes four 0xff
    // bytes. The lowest byte goes first, to match LittleEndianInt.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i)));
}

} // namespace

TEST_F(LayerElementTest, ATextureElementStartsIndexToDirectWithItsAlphaInRange)
{
    KZelLayerElementTexture* texture = KZelLayerElementTexture::Create(mContainer, "t");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetReferenceMode(), E::eIndexToDirect);
    EXPECT_EQ(texture->GetMappingMode(), E::eNoMappingInformation);
    EXPECT_EQ(texture->GetBlendMode(), KZelLayerElementTexture::eTranslucent);
    EXPECT_EQ(texture->GetAlpha(), 1.0);
    EXPECT_EQ(texture->GetType()->GetType(), eZelTypeReference);
    EXPECT_EQ(texture->GetDirectArray().GetDataType(), eZelTypeReference);
    const struct
    {
        double mGiven;
        double mStored;
    } cases[] = {{1.5, 1.0}, {-2.0, 0.0}, {0.25, 0.25}, {0.0, 0.0}, {1.0, 1.0}};
    // SetAlpha clamps to the range 0 to 1, ends included: 1.5 is stored as 1.0 and -2.0 as 0.0,
    // while 0.25 stays as given.
    for (const auto& c : cases) {
        texture->SetAlpha(c.mGiven);
        EXPECT_EQ(texture->GetAlpha(), c.mStored) << c.mGiven;
    }
}

TEST_F(LayerElementTest, SmoothingCreaseAndHoleElementsStayDirect)
{
    KZelLayerElementSmoothing* smoothing = KZelLayerElementSmoothing::Create(mContainer, "");
    KZelLayerElementCrease* crease = KZelLayerElementCrease::Create(mContainer, "");
    KZelLayerElementHole* hole = KZelLayerElementHole::Create(mContainer, "");
    KZelLayerElementNormal* normal = KZelLayerElementNormal::Create(mContainer, "");
    ASSERT_TRUE(smoothing && crease && hole && normal);
    smoothing->SetReferenceMode(E::eIndex);
    crease->SetReferenceMode(E::eIndex);
    hole->SetReferenceMode(E::eIndexToDirect);
    // The normal element is the control: it takes the mode that the smoothing and crease elements
    // ignore.
    normal->SetReferenceMode(E::eIndex);
    EXPECT_EQ(smoothing->GetReferenceMode(), E::eDirect);
    EXPECT_EQ(crease->GetReferenceMode(), E::eDirect);
    EXPECT_EQ(hole->GetReferenceMode(), E::eDirect);
    EXPECT_EQ(normal->GetReferenceMode(), E::eIndex);
    // The types are compared by address, so GetType has to return the shared object and not an
    // equal copy.
    EXPECT_EQ(crease->GetType(), &DTLayerElementCrease);
    EXPECT_EQ(crease->GetDirectArray().GetDataType(), eZelTypeDouble);
}

TEST_F(LayerElementTest, ByPolygonIndicesSpreadOverThePolygonVertices)
{
    PolygonMesh* mesh = PolygonMesh::Create(mManager, "mesh");
    ASSERT_NE(mesh, nullptr);
    mesh->AddPolygonOfSize(3);
    mesh->AddPolygonOfSize(4);
    KZelLayerElementUV* uvs = KZelLayerElementUV::Create(mesh, "");
    ASSERT_NE(uvs, nullptr);
    uvs->SetMappingMode(E::eByPolygon);
    uvs->SetReferenceMode(E::eIndexToDirect);
    uvs->GetIndexArray().Add(5);
    uvs->GetIndexArray().Add(7);
    uvs->GetIndexArray().Add(9); // past the last polygon: dropped
    // One direct value is enough although the indices say 5 and 7: the remap repeats index numbers
    // without looking up what they point at, and leaves the direct array alone.
    uvs->GetDirectArray().Add(KZelVector2(0.5, 0.5));

    EXPECT_EQ(uvs->RemapIndexTo(E::eByPolygonVertex), 1);
    // Each index is repeated once for each corner of its polygon: 5 three times for the triangle
    // and 7 four times for the quad.
    EXPECT_EQ(ValuesOf(uvs->GetIndexArray()), (std::vector<int>{5, 5, 5, 7, 7, 7, 7}));
    EXPECT_EQ(uvs->GetMappingMode(), E::eByPolygonVertex);
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(uvs->RemapIndexTo(E::eByPolygonVertex), 1) << "nothing to do";
    EXPECT_EQ(ValuesOf(uvs->GetIndexArray()).size(), 7u);

    // Each row breaks one condition: an element without indices in use, a start other than
    // ByPolygon, a target other than ByPolygonVertex, and an owner that is no mesh. The first
    // three give -1 and the last gives 0.
    const struct
    {
        E::EReferenceMode mReference;
        E::EMappingMode mFrom;
        E::EMappingMode mTo;
        KZelLayerContainer* mOwner;
        int mResult;
    } cases[] = {
        {E::eDirect, E::eByPolygon, E::eByPolygonVertex, mesh, -1},
        {E::eIndexToDirect, E::eByVertice, E::eByPolygonVertex, mesh, -1},
        {E::eIndexToDirect, E::eByPolygon, E::eByEdge, mesh, -1},
        {E::eIndex, E::eByPolygon, E::eByPolygonVertex, mContainer, 0},
    };
    for (const auto& c : cases) {
        KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(c.mOwner, "");
        normals->SetReferenceMode(c.mReference);
        normals->SetMappingMode(c.mFrom);
        normals->GetIndexArray().Add(1);
        EXPECT_EQ(normals->RemapIndexTo(c.mTo), c.mResult);
        // A remap that does not happen must leave both the mode and the indices as they were.
        EXPECT_EQ(normals->GetMappingMode(), c.mFrom);
        EXPECT_EQ(normals->GetIndexArray().GetCount(), 1);
    }
}

TEST_F(LayerElementTest, UserDataColumnsHoldValuesOnlyForNumberTypes)
{
    KArrayTemplate<KZelDataType> types;
    types.Add(DTBool);
    types.Add(DTDouble);
    types.Add(DTString);
    KArrayTemplate<const char*> names;
    names.Add("visible");
    names.Add("weight");
    names.Add("label");
    KZelLayerElementUserData* data = KZelLayerElementUserData::Create(mContainer, "data", 42, types, names);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetId(), 42);
    EXPECT_EQ(data->GetDirectArrayCount(), 3);
    EXPECT_TRUE(data->GetDataType(1) == DTDouble);
    EXPECT_TRUE(data->GetDataType("label") == DTString);
    // An index past the end and an unknown name both give DTNone, so a caller can probe for a
    // column without knowing the count.
    EXPECT_TRUE(data->GetDataType(3) == DTNone);
    EXPECT_TRUE(data->GetDataType("missing") == DTNone);
    EXPECT_STREQ(data->GetDataName(0), "visible");
    EXPECT_EQ(data->GetDataName(3), nullptr);

    data->ResizeAllDirectArrays(2);
    EXPECT_EQ(data->GetArrayCount(0), 2);
    EXPECT_EQ(data->GetArrayCount(1), 2);
    EXPECT_EQ(data->GetArrayCount(2), -1) << "a string column has no values";
    // The result -1 stands for a column without values as well as for one that does not exist, so
    // the count alone cannot tell them apart.
    EXPECT_EQ(data->GetArrayCount(-1), -1);

    // found starts as true so that the failed lookup has to write false into it.
    bool found = true;
    EXPECT_EQ(data->GetDirectArrayVoid(-1, &found), nullptr);
    EXPECT_FALSE(found);
    // The column exists, so found is true, yet the pointer is null because strings have no value
    // array. Callers have to test the pointer as well as the flag.
    EXPECT_EQ(data->GetDirectArrayVoid("label", &found), nullptr);
    EXPECT_TRUE(found);
    // The array comes back untyped; the cast to double is right only because this column was
    // declared as DTDouble.
    auto* weights = reinterpret_cast<KZelLayerElementArrayTemplate<double>*>(data->GetDirectArrayVoid("weight"));
    ASSERT_NE(weights, nullptr);
    weights->SetAt(0, 0.25);
    weights->SetAt(1, 0.75);

    // A copy has columns of its own.
    KZelLayerElementUserData* copy = KZelLayerElementUserData::Create(mContainer, *data);
    ASSERT_NE(copy, nullptr);
    // Copying takes the id, the columns and the values, but not the name.
    EXPECT_STREQ(copy->GetName(), "");
    EXPECT_EQ(copy->GetId(), 42);
    auto* copied = reinterpret_cast<KZelLayerElementArrayTemplate<double>*>(copy->GetDirectArrayVoid(1));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, weights);
    EXPECT_EQ(copied->GetAt(1), 0.75);
    copied->SetAt(1, 9.0);
    EXPECT_EQ(weights->GetAt(1), 0.75);

    // Row 0 goes from the bool column as well as the double one, so 0.75 moves from row 1 to row
    // 0. The weights pointer stays usable across the removal.
    data->RemoveFromAllDirectArrays(0);
    EXPECT_EQ(weights->GetCount(), 1);
    EXPECT_EQ(weights->GetAt(0), 0.75);
    EXPECT_EQ(data->GetArrayCount(0), 1);

    *copy = *data;
    EXPECT_EQ(copy->GetArrayCount(1), 1);
    EXPECT_EQ(data->MemorySize(), 8 * 3 + 4 + 8 * 3 + 16 * 3);
    EXPECT_TRUE(data->Clear());
    // Clear drops the columns themselves and not only their rows, so the names are gone too.
    EXPECT_EQ(data->GetDirectArrayCount(), 0);
    EXPECT_EQ(data->GetDataName(0), nullptr);
}

TEST_F(LayerElementTest, TheContentStreamRoundTripsByteForByte)
{
    KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(mContainer, "normals");
    ASSERT_NE(normals, nullptr);
    normals->SetMappingMode(E::eByPolygonVertex);
    normals->SetReferenceMode(E::eIndexToDirect);
    normals->GetDirectArray().Add(KZelVector4(0, 1, 0, 0));
    normals->GetDirectArray().Add(KZelVector4(1, 0, 0, 0));
    for (int index : {0, 1, 1})
        normals->GetIndexArray().Add(index);

    zeltest::MemoryStream written;
    ASSERT_TRUE(normals->ContentWriteTo(written));
    const std::vector<unsigned char>& bytes = written.Bytes();
    // The parts in order: direct count 4, two vectors of four doubles 64, index count 4, three
    // indices 12, mapping mode 4, reference mode 4, name length 4 and seven letters without a
    // terminator, 103 bytes in all. The offsets below follow from this, with the mapping mode at
    // 84.
    ASSERT_EQ(bytes.size(), 4 + 2 * 32 + 4 + 3 * 4 + 4 + 4 + 4 + 7u);
    EXPECT_EQ(LittleEndianInt(bytes, 0), 2);
    EXPECT_EQ(LittleEndianInt(bytes, 4 + 64), 3);
    EXPECT_EQ(LittleEndianInt(bytes, 4 + 64 + 4 + 12), E::eByPolygonVertex);
    EXPECT_EQ(LittleEndianInt(bytes, 4 + 64 + 4 + 12 + 4), E::eIndexToDirect);
    EXPECT_EQ(LittleEndianInt(bytes, 4 + 64 + 4 + 12 + 8), 7);
    EXPECT_EQ(std::memcmp(&bytes[bytes.size() - 7], "normals", 7), 0);

    // The reader starts under another name, and equality compares names, so the check below also
    // proves that the name came from the stream.
    KZelLayerElementNormal* read = KZelLayerElementNormal::Create(mContainer, "other");
    zeltest::MemoryStream source(bytes);
    ASSERT_TRUE(read->ContentReadFrom(source));
    // The read must use up exactly what was written, or anything read next from the same stream
    // would start at the wrong byte.
    EXPECT_EQ(source.Left(), 0u);
    EXPECT_TRUE(*read == *normals);
    zeltest::MemoryStream again;
    ASSERT_TRUE(read->ContentWriteTo(again));
    EXPECT_EQ(again.Bytes(), bytes);

    // An empty name keeps the reader's.
    KZelLayerElementNormal* unnamed = KZelLayerElementNormal::Create(mContainer, "");
    KZelLayerElementNormal* named = KZelLayerElementNormal::Create(mContainer, "abc");
    zeltest::MemoryStream blank;
    ASSERT_TRUE(unnamed->ContentWriteTo(blank));
    zeltest::MemoryStream blankSource(blank.Bytes());
    ASSERT_TRUE(named->ContentReadFrom(blankSource));
    EXPECT_STREQ(named->GetName(), "abc");
}

TEST_F(LayerElementTest, ShortAndHostileStreamsFailCleanly)
{
    KZelLayerElementVertexColor* colours = KZelLayerElementVertexColor::Create(mContainer, "colours");
    colours->GetDirectArray().Add(KZelColor(0.5, 0.25, 0.125));
    colours->GetIndexArray().Add(0);
    zeltest::MemoryStream written;
    ASSERT_TRUE(colours->ContentWriteTo(written));
    const std::vector<unsigned char> full = written.Bytes();
    // Each length from zero to one byte short of the full content is tried, so the cut falls
    // between fields as well as inside them.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        KZelLayerElementVertexColor* target = KZelLayerElementVertexColor::Create(mContainer, "");
        zeltest::MemoryStream source(std::vector<unsigned char>(full.begin(), full.begin() + cut));
        EXPECT_FALSE(target->ContentReadFrom(source)) << cut;
        target->Destroy();
    }
    // The same sweep for writing: a short write has to be reported wherever it falls, the last
    // byte included.
    for (size_t limit = 0; limit < full.size(); ++limit) {
        zeltest::MemoryStream shortWrite;
        shortWrite.LimitWrites(limit);
        EXPECT_FALSE(colours->ContentWriteTo(shortWrite)) << limit;
    }

    // The ints follow the stream order: direct count, index count, mapping mode, reference mode,
    // name length. With both counts at 0 the modes come right after them, so {0, 0, 9, 0, 0} is
    // wrong only in its mapping mode.
    const struct
    {
        const char* mName;
        std::vector<int32_t> mInts;
    } hostile[] = {
        {"negative direct count", {-1}},
        {"direct count past the bytes", {INT_MAX, 1, 2}},
        {"negative index count", {0, -5}},
        {"mapping mode out of range", {0, 0, 9, 0, 0}},
        {"negative reference mode", {0, 0, 0, -1, 0}},
        {"name longer than the bytes", {0, 0, 0, 0, INT_MAX}},
    };
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.mName);
        std::vector<unsigned char> bytes;
        for (int32_t value : h.mInts)
            PutInt(bytes, value);
        KZelLayerElementVertexColor* target = KZelLayerElementVertexColor::Create(mContainer, "kept");
        zeltest::MemoryStream source(bytes);
        EXPECT_FALSE(target->ContentReadFrom(source));
        // INT_MAX colours are claimed with only eight bytes behind them, and the count must not be
        // turned into an allocation of that size.
        EXPECT_LE(target->GetDirectArray().GetCount(), 2048) << "the array grew only with the bytes present";
        // A failed read leaves the name alone, even when the name's own length is the bad field.
        EXPECT_STREQ(target->GetName(), "kept");
    }
}

TEST_F(LayerElementTest, EqualityLooksAtTheArraysTheOtherReferenceModeUses)
{
    KZelLayerElementNormal* a = KZelLayerElementNormal::Create(mContainer, "n");
    KZelLayerElementNormal* b = KZelLayerElementNormal::Create(mContainer, "n");
    for (KZelLayerElementNormal* element : {a, b})
        element->GetDirectArray().Add(KZelVector4(1, 2, 3, 0));
    // The index arrays differ, but in Direct mode they are not compared, so the elements are
    // equal. Once both are IndexToDirect the same difference counts.
    a->GetIndexArray().Add(0);
    b->GetIndexArray().Add(1);
    EXPECT_TRUE(*a == *b);
    a->SetReferenceMode(E::eIndexToDirect);
    b->SetReferenceMode(E::eIndexToDirect);
    EXPECT_FALSE(*a == *b);
    // Back in Direct mode the arrays agree again, so the name alone makes the two unequal.
    b->SetName("m");
    b->SetReferenceMode(E::eDirect);
    a->SetReferenceMode(E::eDirect);
    EXPECT_FALSE(*a == *b);

    // The lock is held across a comparison of the element with itself, where both sides lock the
    // same array. The count must come back to 1, which is the lock taken here.
    KZelVector4* block = a->GetDirectArray().GetLocked(KZelLayerElementArray::eReadLock);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(*a == *a);
    EXPECT_EQ(a->GetDirectArray().GetReadLockCount(), 1) << "each lock taken is given back once";
    a->GetDirectArray().Release(&block);
    EXPECT_EQ(a->GetDirectArray().GetReadLockCount(), 0);
}

TEST_F(LayerElementTest, AssigningCopiesTheArraysOfTheSourceReferenceMode)
{
    KZelSurfaceMaterial* material = KZelSurfacePhong::Create(mManager, "m");
    KZelLayerElementMaterial* source = KZelLayerElementMaterial::Create(nullptr, "source");
    KZelLayerElementMaterial* target = KZelLayerElementMaterial::Create(nullptr, "target");
    ASSERT_TRUE(source && target);
    KZelLayerElementTemplate<KZelSurfaceMaterial*>& from = *source;
    KZelLayerElementTemplate<KZelSurfaceMaterial*>& to = *target;
    from.GetDirectArray().Add(material);
    from.GetIndexArray().Add(0);
    from.GetIndexArray().Add(0);
    // The mode is set before the assignment because the source's mode picks the arrays to copy:
    // with Index the two indices go across and the direct material stays behind.
    source->SetReferenceMode(E::eIndex);
    source->SetMappingMode(E::eByPolygon);
    *target = *source;
    EXPECT_EQ(to.GetDirectArray().GetCount(), 0) << "Index uses no direct values";
    EXPECT_EQ(ValuesOf(to.GetIndexArray()), (std::vector<int>{0, 0}));
    EXPECT_EQ(target->GetReferenceMode(), E::eIndex);
    EXPECT_EQ(target->GetMappingMode(), E::eByPolygon);
    // Both modes are taken over but the name is not, so an assigned element can still be told from
    // its source.
    EXPECT_STREQ(target->GetName(), "target");

    KZelLayerElementTexture* texture = KZelLayerElementTexture::Create(mContainer, "");
    KZelLayerElementTexture* other = KZelLayerElementTexture::Create(mContainer, "");
    texture->SetBlendMode(KZelLayerElementTexture::eModulate2);
    texture->SetAlpha(0.5);
    *other = *texture;
    EXPECT_EQ(other->GetBlendMode(), texture->GetBlendMode());
    EXPECT_EQ(other->GetAlpha(), 0.5);
    // These two were created without an owner, so no container destroys them and the test has to.
    source->Destroy();
    target->Destroy();
}

TEST_F(LayerElementTest, AnElementCopyHasArraysOfItsOwn)
{
    KZelLayerElementNormal* normals = KZelLayerElementNormal::Create(mContainer, "n");
    normals->GetDirectArray().Add(KZelVector4(1, 0, 0, 0));
    NormalCopy copy(*normals);
    // The copy belongs to no container even though its source does; it lives on the stack and ends
    // with the test. Unlike assignment, copy construction does take the name.
    EXPECT_EQ(copy.GetOwner(), nullptr);
    EXPECT_STREQ(copy.GetName(), "n");
    ASSERT_EQ(copy.GetDirectArray().GetCount(), 1);
    EXPECT_NE(&copy.GetDirectArray(), &normals->GetDirectArray());
    copy.GetDirectArray().SetAt(0, KZelVector4(0, 0, 1, 0));
    EXPECT_EQ(normals->GetDirectArray().GetAt(0)[0], 1.0);

    // A material copy gets a list of its own, which mirrors no node.
    KZelSurfaceMaterial* material = KZelSurfacePhong::Create(mManager, "m");
    KZelLayerElementMaterial* materials = KZelLayerElementMaterial::Create(mContainer, "materials");
    KZelLayerElementTemplate<KZelSurfaceMaterial*>& source = *materials;
    source.GetDirectArray().Add(material);
    KZelLayerElementMaterial materialCopy(*materials);
    KZelLayerElementTemplate<KZelSurfaceMaterial*>& copied = materialCopy;
    EXPECT_NE(&copied.GetDirectArray(), &source.GetDirectArray());
    EXPECT_EQ(copied.GetDirectArray().GetAt(0), material);
    materialCopy.SetInstance(1);
    // Writing null into the copy's list must not reach the source, which shows that the lists are
    // apart in content as well as in address.
    copied.GetDirectArray().SetAt(0, nullptr);
    EXPECT_EQ(source.GetDirectArray().GetAt(0), material);
}

TEST_F(LayerElementTest, AMaterialListFindsItsNodesMaterialsOnTheFirstSearch)
{
    // The list fills itself from the node when first read: a search that looked at its length
    // before that found nothing, and a caller appended the material a second time.
    KZelNode* node = KZelNode::Create(mManager, "node");
    KZelMesh* mesh = KZelMesh::Create(mManager, "mesh");
    node->SetNodeAttribute(mesh);
    KZelSurfaceMaterial* first = KZelSurfacePhong::Create(mManager, "first");
    KZelSurfaceMaterial* second = KZelSurfacePhong::Create(mManager, "second");
    node->AddMaterial(first);
    node->AddMaterial(second);
    // Each round needs a new element, since only the first read of a list fills it and one list
    // could not test both searches.
    for (bool after : {true, false}) {
        SCOPED_TRACE(after ? "FindAfter" : "FindBefore");
        mesh->InitMaterialIndices(E::eByPolygon);
        KZelLayerElementMaterial* element = mesh->GetLayer(0)->GetMaterials();
        ASSERT_NE(element, nullptr);
        KZelLayerElementTemplate<KZelSurfaceMaterial*>& materials = *element;
        // Nothing may read the list before this line, not even its count, or the search would no
        // longer be the first access. second sits at index 1, and the search for first, going back
        // from 1, ends at 0.
        EXPECT_EQ(after ? materials.GetDirectArray().Find(second) : materials.GetDirectArray().FindBefore(1, first),
                  after ? 1 : 0);
        EXPECT_EQ(materials.GetDirectArray().GetCount(), 2);
        // The slot is emptied before the element is destroyed, so the layer does not keep a
        // dangling pointer into the next round.
        mesh->GetLayer(0)->SetMaterials(nullptr);
        element->Destroy();
    }
}

TEST_F(LayerElementTest, SceneFileWords)
{
    EXPECT_STREQ(E::GetMappingModeName(E::eAllSame), "AllSame");
    EXPECT_EQ(E::GetMappingModeFromName("ByPolygonVertex"), E::eByPolygonVertex);
    EXPECT_EQ(E::GetMappingModeFromName("bypolygon"), E::eNoMappingInformation) << "words are exact";
    EXPECT_STREQ(E::GetReferenceModeName(E::eIndexToDirect), "IndexToDirect");
    EXPECT_EQ(E::GetReferenceModeFromName("Index"), E::eIndex);
    EXPECT_EQ(E::GetReferenceModeFromName(nullptr), E::eDirect);
    // The trailing tab is part of the word in both directions: "Hardlight" without it is not
    // recognised and falls back to eTranslucent.
    EXPECT_STREQ(KZelLayerElementTexture::GetBlendModeName(KZelLayerElementTexture::eScreen), "Screen\t");
    EXPECT_STREQ(KZelLayerElementTexture::GetBlendModeName(static_cast<KZelLayerElementTexture::EBlendMode>(31)),
                 "Normal");
    EXPECT_EQ(KZelLayerElementTexture::GetBlendModeFromName("Hardlight\t"), KZelLayerElementTexture::eHardLight);
    EXPECT_EQ(KZelLayerElementTexture::GetBlendModeFromName("Hardlight"), KZelLayerElementTexture::eTranslucent);
    // The tables are checked at fixed positions, so a name inserted before one of these entries
    // would shift it and fail here.
    EXPECT_STREQ(E::TEXTURE_NAMES[2], "LayerElementEmissive_Textures");
    EXPECT_STREQ(E::NON_TEXTURE_NAMES[6], "LayerElementColor");
    EXPECT_EQ(E::NON_TEXTURE_NAMES[13], nullptr);
    EXPECT_STREQ(E::TEXTURE_UV_NAMES[16], "LayerElementVectorDisplacementUV");
}
