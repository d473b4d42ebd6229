// The 3DS database: versions, name indexes, named objects, and the keyframer hierarchy.

#include "3ds_toolkit_support.h"

#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Ftk3dsDatabaseTest = ToolkitTest;

// The bytes expected of a mesh file with nothing in it, the same as MeshFile gives for two empty
// strings.
std::string Blank()
{
    return Chunk(M3DMAGIC, Chunk(M3D_VERSION, U32(3)) + Chunk(MDATA, Chunk(MESH_VERSION, U32(3))) +
                               Chunk(KFDATA, Chunk(KFHDR, U16(5) + Str("") + U32(30))));
}

// The default content is an empty N_TRI_OBJECT, so an object counts as a mesh unless a test says
// otherwise.
std::string Object(const std::string& name, const std::string& content = Chunk(N_TRI_OBJECT, ""))
{
    return Chunk(NAMED_OBJECT, Str(name) + content);
}

/// A node chunk: its id (none when negative), header and the chunks after them.
std::string Node(uint16_t tag, int id, const std::string& name, int16_t parent, const std::string& more = "")
{
    const std::string nodeId = id < 0 ? "" : Chunk(NODE_ID, U16(static_cast<uint16_t>(id)));
    // A parent of -1 is stored as 0xFFFF and stands for no parent.
    return Chunk(tag, nodeId + Chunk(NODE_HDR, Str(name) + U16(0) + U16(0) + U16(static_cast<uint16_t>(parent))) + more);
}

// The objects follow MESH_VERSION and the nodes follow KFHDR, the order the writer uses, so the
// same string can serve as input and as expected output.
std::string MeshFile(const std::string& objects, const std::string& nodes)
{
    return Chunk(M3DMAGIC, Chunk(M3D_VERSION, U32(3)) + Chunk(MDATA, Chunk(MESH_VERSION, U32(3)) + objects) +
                               Chunk(KFDATA, Chunk(KFHDR, U16(5) + Str("") + U32(30)) + nodes));
}

// Gives the full name including the instance, or an empty string for a node without a parent.
// Names longer than the buffer would be cut.
std::string ParentNameOf(chunknode3ds* node)
{
    char buffer[128];
    FtkParentNameOf(node, buffer, sizeof(buffer));
    return buffer;
}

// Reads the index stored in the header, not the parent's name. The result is dereferenced
// unchecked, so the node must have a NODE_HDR.
int16_t ParentIndexOf(chunknode3ds* node)
{
    return FtkChunkDataAs<nodehdrdata3ds>(FtkFindChunk(node, NODE_HDR))->parentindex;
}

// Catches in a temporary file what a dump function prints and returns it as a string. The system
// removes the file once it is closed.
std::string Dumped(void (*print)(std::FILE*))
{
    std::FILE* stream = std::tmpfile();
    print(stream);
    // A stream that was written to has to be repositioned before it can be read.
    std::rewind(stream);
    std::string text;
    // The character is kept as an int, because EOF lies outside the range of the character values.
    for (int c; (c = std::fgetc(stream)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(stream);
    return text;
}

} // namespace

TEST_F(Ftk3dsDatabaseTest, ANewMeshFileWrittenAtOnceHoldsTheVersionsOfRelease3)
{
    FtkCreateDatabase(&mDatabase);
    FtkInitDatabaseKind(mDatabase, kDbMeshFile);
    EXPECT_EQ(FtkDatabaseKind(mDatabase), kDbMeshFile);
    EXPECT_EQ(FtkGetRelease(mDatabase), kRelease3);
    EXPECT_EQ(Write(mDatabase), Blank());
    // The first write gives the versions their values in the database itself. The second must find
    // them there and not add them again.
    EXPECT_EQ(Write(mDatabase, "again.3ds"), Blank()) << "writing twice changes nothing";
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsDatabaseTest, ADatabaseWithNothingToWriteIsNotWritten)
{
    zeltest::WriteBytes(Path("out.3ds"), "old");
    // The only chunk is a NULL_CHUNK, which reads without complaint but is never written, so the
    // output would be empty. The old file must then stay as it is.
    Read(Chunk(NULL_CHUNK, "abc"));
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(Write(mDatabase), "old");
    EXPECT_EQ(ErrorCodes(), "5 16");
}

TEST_F(Ftk3dsDatabaseTest, ReleasesComeFromTheVersionChunkOfTheKind)
{
    // A mesh file goes by its M3D_VERSION: the row with only a MESH_VERSION of 2 gives
    // kReleaseOther, while the same chunk under CMAGIC gives release 2. The material library has
    // no version chunk and counts as release 3.
    struct Case
    {
        std::string bytes;
        int32_t release;
    } const cases[] = {
        {Chunk(M3DMAGIC, Chunk(M3D_VERSION, U32(1))), kRelease1},
        {Chunk(M3DMAGIC, Chunk(M3D_VERSION, U32(3))), kRelease3},
        {Chunk(M3DMAGIC, Chunk(M3D_VERSION, U32(4))), kReleaseOther},
        {Chunk(M3DMAGIC, Chunk(MDATA, Chunk(MESH_VERSION, U32(2)))), kReleaseOther},
        {Chunk(CMAGIC, Chunk(MDATA, Chunk(MESH_VERSION, U32(2)))), kRelease2},
        {Chunk(MLIBMAGIC, ""), kRelease3},
        {Chunk(0x0001, "xyz"), kReleaseOther},
    };
    for (const Case& c : cases) {
        Reset();
        Read(c.bytes, "r" + std::to_string(&c - cases) + ".3ds");
        EXPECT_EQ(FtkGetRelease(mDatabase), c.release) << &c - cases;
        EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    }

    Reset();
    Read(MeshFile(Object("a"), ""), "set.3ds");
    // Setting the release has to reach all the version chunks, so the keyframer's revision and the
    // mesh version are checked as well as the root's.
    FtkSetRelease(mDatabase, kRelease1);
    EXPECT_EQ(FtkGetRelease(mDatabase), kRelease1);
    EXPECT_EQ(FtkChunkDataAs<kfhdrdata3ds>(FtkFindChunk(mDatabase->root, KFHDR))->revision, 1);
    EXPECT_EQ(FtkChunkDataAs<intdata3ds>(FtkFindChunk(mDatabase->root, MESH_VERSION))->value, 1);
}

TEST_F(Ftk3dsDatabaseTest, AFirstChunkThatIsNoKnownRootReadsAsKindZero)
{
    // The bytes behind the first chunk belong to no chunk. For an unknown root they are no error,
    // and nothing below it is read.
    const std::string other = Chunk(0x0001, "abc") + "trailing";
    Read(other);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(FtkDatabaseKind(mDatabase), kDbUnknown);
    EXPECT_EQ(mDatabase->root->children, nullptr);
    // Looking up a material needs a kind that can hold materials, so this raises code 6 instead of
    // merely finding nothing.
    EXPECT_EQ(FtkFindMaterial(mDatabase, "x"), nullptr);
    EXPECT_EQ(ErrorCodes(), "6");
}

TEST_F(Ftk3dsDatabaseTest, DeletedObjectsAreNeitherFoundNorWritten)
{
    Read(MeshFile(Object("a") + Object("b") + Object("c"), ""));
    ASSERT_NE(FtkFindObject(mDatabase, "b"), nullptr);
    EXPECT_EQ(FtkFindObject(mDatabase, "B"), nullptr) << "names are compared exactly";
    FtkDeleteObject(mDatabase, "b");
    EXPECT_EQ(FtkFindObject(mDatabase, "b"), nullptr);
    EXPECT_NE(FtkFindObject(mDatabase, "c"), nullptr);
    // MDATA's children are MESH_VERSION, a, b and c, so two steps from the first lead to b.
    // Because the node stays in the list, pointers to its neighbours remain valid.
    EXPECT_EQ(FtkFindChunk(mDatabase->root, MDATA)->children->next->next->tag, NULL_CHUNK)
        << "the chunk stays where it was, cleared";
    EXPECT_EQ(Write(mDatabase), MeshFile(Object("a") + Object("c"), ""));

    // Index 1 is c, since the cleared b no longer counts: a is 0 and c is 1.
    FtkDeleteObjectAt(mDatabase, N_TRI_OBJECT, 1);
    EXPECT_EQ(FtkFindObject(mDatabase, "c"), nullptr);
    EXPECT_NE(FtkFindObject(mDatabase, "a"), nullptr);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsDatabaseTest, ObjectsAreCountedByWhatTheyHold)
{
    const std::string omni = Object("omni", Chunk(N_DIRECT_LIGHT, Point(0, 0, 0)));
    const std::string spot =
        Object("spot", Chunk(N_DIRECT_LIGHT, Point(0, 0, 0) + Chunk(DL_SPOTLIGHT, Point(1, 1, 1) + F32(1) + F32(2))));
    const std::string stray = Object("stray", Chunk(DL_SPOTLIGHT, Point(1, 1, 1) + F32(1) + F32(2)));
    // The stray object has a spotlight chunk without a direct light around it. It stands before
    // the real spotlight, so counting it by mistake would shift the result.
    Read(MeshFile(Object("mesh") + omni + stray + spot, ""));
    // Mesh and stray hold no direct light. The omni light is number 0 and the spotlight number 1.
    EXPECT_EQ(FtkObjectWithChunk(mDatabase, N_DIRECT_LIGHT, 1), FtkFindObject(mDatabase, "spot"));
    EXPECT_EQ(FtkObjectWithChunk(mDatabase, DL_SPOTLIGHT, 0), FtkFindObject(mDatabase, "spot"))
        << "a spotlight counts only inside a direct light";
    EXPECT_EQ(FtkObjectWithChunk(mDatabase, DL_SPOTLIGHT, 1), nullptr);
    EXPECT_EQ(FtkObjectWithChunk(mDatabase, N_TRI_OBJECT, 0), FtkFindObject(mDatabase, "mesh"));
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsDatabaseTest, CopyingAnObjectReplacesOneOfTheSameName)
{
    Read(MeshFile(Object("a", Chunk(N_TRI_OBJECT, Chunk(MESH_COLOR, U8(9)))), ""), "source.3ds");
    chunkdb3ds* source = mDatabase;
    // The test takes over the source from the fixture and releases it itself at the end.
    mDatabase = nullptr;
    chunkdb3ds* target = nullptr;
    FtkCreateDatabase(&target);
    FtkInitDatabaseKind(target, kDbMeshFile);
    FtkCopyObject(target, source, "a");
    // Copied a second time under the same name. If it were only added, the file would hold two
    // objects called a.
    FtkCopyObject(target, source, "a");
    EXPECT_EQ(Write(target), MeshFile(Object("a", Chunk(N_TRI_OBJECT, Chunk(MESH_COLOR, U8(9)))), ""))
        << "the first copy was replaced by the second";

    chunkdb3ds* library = nullptr;
    FtkCreateDatabase(&library);
    // A materials database has no place for objects, so copying into it fails with code 6.
    FtkInitDatabaseKind(library, kDbMaterials);
    FtkCopyObject(library, source, "a");
    EXPECT_EQ(ErrorCodes(), "6");
    FtkReleaseDatabase(&library);
    FtkReleaseDatabase(&target);
    FtkReleaseDatabase(&source);
}

TEST_F(Ftk3dsDatabaseTest, MaterialsAreIndexedByTheirNames)
{
    const std::string red = Chunk(MAT_ENTRY, Chunk(MAT_NAME, Str("red")));
    const std::string blue = Chunk(MAT_ENTRY, Chunk(MAT_NAME, Str("blue")));
    Read(MeshFile(red + blue, ""));
    // The index follows the order in the file, and an index behind the last material gives null.
    EXPECT_EQ(FtkMaterialAt(mDatabase, 1), FtkFindMaterial(mDatabase, "blue"));
    EXPECT_EQ(FtkMaterialAt(mDatabase, 2), nullptr);

    Reset();
    Read(Chunk(MLIBMAGIC, red + blue), "library.3ds");
    EXPECT_NE(FtkFindMaterial(mDatabase, "red"), nullptr) << "a library holds its materials below the root";
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsDatabaseTest, AnInstancedMeshNodeIsNamedWithItsInstance)
{
    const std::string box = Node(OBJECT_NODE_TAG, 0, "Box01", -1, Chunk(INSTANCE_NAME, Str("A")));
    const std::string plain = Node(OBJECT_NODE_TAG, 1, "Box01", -1);
    const std::string child = Node(OBJECT_NODE_TAG, 2, "C", 0);
    Read(MeshFile("", box + plain + child));
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    chunknode3ds* instanced = FtkFindNode(mDatabase, "Box01.A", OBJECT_NODE_TAG);
    ASSERT_NE(instanced, nullptr);
    // The plain name must not lead to the instanced node, although both headers hold Box01.
    EXPECT_NE(FtkFindNode(mDatabase, "Box01", OBJECT_NODE_TAG), instanced);
    // The name alone is not enough; the node's tag has to match as well.
    EXPECT_EQ(FtkFindNode(mDatabase, "Box01.A", CAMERA_NODE_TAG), nullptr);
    chunknode3ds* c = FtkFindNode(mDatabase, "C", OBJECT_NODE_TAG);
    // In the file C names its parent by id 0. Once read, the parent is known by its full name,
    // which tells the two Box01 nodes apart.
    EXPECT_EQ(ParentNameOf(c), "Box01.A");

    // Written by name: the instanced node moves behind the plain one, and C follows it.
    chunknode3ds* kfdata = FtkFindChunk(mDatabase->root, KFDATA);
    // The copy is made before the original is cleared, since clearing removes its name and header.
    chunknode3ds* moved = FtkCopyChunk(instanced);
    FtkClearChunk(instanced);
    FtkAppendChild(kfdata, moved);
    const std::string written = Write(mDatabase);
    // The plain node becomes 0, C becomes 1 and the moved node 2. C's parent index therefore
    // changes from 0 to 2, although C itself was not touched.
    EXPECT_EQ(written, MeshFile("", Node(OBJECT_NODE_TAG, 0, "Box01", -1) + Node(OBJECT_NODE_TAG, 1, "C", 2) +
                                        Node(OBJECT_NODE_TAG, 2, "Box01", -1, Chunk(INSTANCE_NAME, Str("A")))));
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsDatabaseTest, ParentsWhoseNamesHoldDotsKeepTheirChildren)
{
    struct Case
    {
        const char* mName;
        std::string mInstance; ///< the parent's INSTANCE_NAME chunk, or none
        const char* mParentText;
    };
    // A dot also separates a name from its instance, so "Arm.L" could be read as Arm with the
    // instance L. The last row has both a dot in the name and an instance.
    const Case cases[] = {
        {"Arm.L", "", "Arm.L"},
        {"a.b.c", "", "a.b.c"},
        {"Arm.L", Chunk(INSTANCE_NAME, Str("X")), "Arm.L.X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mParentText);
        Reset();
        // Hand hangs below the dotted node and Finger below Hand, so a parent lost on writing
        // would show as a changed index.
        const std::string nodes = Node(OBJECT_NODE_TAG, 0, c.mName, -1, c.mInstance) +
                                  Node(OBJECT_NODE_TAG, 1, "Hand", 0) + Node(OBJECT_NODE_TAG, 2, "Finger", 1);
        Read(MeshFile("", nodes));
        ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
        EXPECT_EQ(ParentNameOf(FtkFindNode(mDatabase, "Hand", OBJECT_NODE_TAG)), c.mParentText);
        EXPECT_EQ(Write(mDatabase), MeshFile("", nodes)) << "the parent indices come back as they were read";
        EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    }
}

TEST_F(Ftk3dsDatabaseTest, NodesWithoutIdsAreNumberedInTreeOrder)
{
    // Two nodes are called Cam, a camera and its target. The target's parent index 1 means the
    // camera only if the ambient node before it was skipped in the count.
    const std::string nodes = Node(OBJECT_NODE_TAG, -1, "R", -1) + Node(AMBIENT_NODE_TAG, -1, "$AMBIENT$", -1) +
                              Node(CAMERA_NODE_TAG, -1, "Cam", 0) + Node(TARGET_NODE_TAG, -1, "Cam", 1);
    Read(MeshFile("", nodes));
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(ParentNameOf(FtkFindNode(mDatabase, "Cam", CAMERA_NODE_TAG)), "R");
    EXPECT_EQ(ParentNameOf(FtkFindNode(mDatabase, "Cam", TARGET_NODE_TAG)), "Cam")
        << "ids 0, 1, 2 go to the nodes of the hierarchy; the ambient node has none";
    EXPECT_EQ(ParentNameOf(FtkFindNode(mDatabase, "R", OBJECT_NODE_TAG)), "");

    // The list must be built before it is walked and freed afterwards. It is reached through
    // FtkHierarchyList and not through the database.
    FtkBuildHierarchy(mDatabase->root);
    std::vector<int> ids;
    for (const hiernode3ds* entry = FtkHierarchyList(); entry; entry = entry->next)
        ids.push_back(entry->id);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
    FtkFreeHierarchy();
}

TEST_F(Ftk3dsDatabaseTest, ANodeWithoutHeaderTakesItsPlaceWhenNodesAreNumbered)
{
    // Numbered for writing, the node without NODE_HDR counts: read back, it must count too, or
    // D would name itself as its parent and drift further with every write.
    const std::string nodes = Node(OBJECT_NODE_TAG, -1, "R", -1) + Chunk(OBJECT_NODE_TAG, "") +
                              Node(OBJECT_NODE_TAG, -1, "C", 0) + Node(OBJECT_NODE_TAG, -1, "D", 2);
    // Counted in order, R is 0, the empty node 1, C 2 and D 3, so D's parent 2 is C. Without the
    // empty node D itself would be number 2.
    Read(MeshFile("", nodes));
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(ParentNameOf(FtkFindNode(mDatabase, "D", OBJECT_NODE_TAG)), "C");
    // The nodes came without NODE_ID chunks, and the writer does not add them.
    EXPECT_EQ(Write(mDatabase), MeshFile("", nodes));
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsDatabaseTest, WritingNumbersNodesAndStoresTheirParentsIds)
{
    FtkCreateDatabase(&mDatabase);
    FtkInitDatabaseKind(mDatabase, kDbMeshFile);
    chunknode3ds* kfdata = FtkGetKFData(mDatabase->root);
    // The parent is given by name, and neither the id nor the parent's index is known yet; both
    // are settled when the database is written.
    auto add = [&](int32_t tag, const char* name, const char* parent) {
        chunknode3ds* node = FtkAddChildChunk(tag, kfdata);
        FtkAddNodeId(node);
        FtkAddNodeHeader(name, 0, 0, parent, node);
        return node;
    };
    chunknode3ds* omni = add(LIGHT_NODE_TAG, "Omni", "Box");
    chunknode3ds* box = add(OBJECT_NODE_TAG, "Box", "");
    chunknode3ds* lost = add(OBJECT_NODE_TAG, "Lost", "Nobody");
    chunknode3ds* dotted = add(OBJECT_NODE_TAG, "Dotted", "Box.A");
    chunknode3ds* ambient = add(AMBIENT_NODE_TAG, "$AMBIENT$", "");
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    // One chunk and the four other nodes stand before it, although the omni light was added first.
    EXPECT_EQ(kfdata->children->next->next->next->next->next, omni) << "the omni light goes behind every other node";

    Write(mDatabase);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    // The ids follow the order in the tree: Box 0, Lost 1, Dotted 2 and Omni 3. The ambient node
    // gets none.
    EXPECT_EQ(FtkNodeIdOf(box), 0);
    EXPECT_EQ(FtkNodeIdOf(omni), 3) << "omni lights get the highest ids";
    EXPECT_EQ(FtkNodeIdOf(ambient), -1);
    EXPECT_EQ(ParentIndexOf(omni), 0);
    EXPECT_EQ(ParentIndexOf(lost), -1) << "a parent name that names no node";
    // Box exists, but the full text "Box.A" matches no node. The parent must not fall back to the
    // plain Box.
    EXPECT_EQ(ParentIndexOf(dotted), -1) << "an instance name in the parent text, and none on the node";

    // Reading the file back shows that the stored index 0 leads to Box again.
    Read(zeltest::ReadBytes(Path("out.3ds")), "back.3ds");
    EXPECT_EQ(ParentNameOf(FtkFindNode(mDatabase, "Omni", LIGHT_NODE_TAG)), "Box");
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsDatabaseTest, NodeNamesAndCounts)
{
    Read(MeshFile("", Node(OBJECT_NODE_TAG, 0, "a", -1) + Node(LIGHT_NODE_TAG, 1, "l", -1) +
                          Node(OBJECT_NODE_TAG, 2, "b", -1, Chunk(INSTANCE_NAME, Str("i")))));
    EXPECT_EQ(FtkCountNodes(mDatabase, OBJECT_NODE_TAG), 2u);
    // The index counts only nodes of the given tag, so b is number 1 even though a light stands
    // between it and a.
    EXPECT_EQ(FtkNodeAt(mDatabase, 1, OBJECT_NODE_TAG), FtkFindNode(mDatabase, "b.i", OBJECT_NODE_TAG));
    strlist3ds* names = nullptr;
    FtkNodeNames(mDatabase, OBJECT_NODE_TAG, &names);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->count, 2u);
    EXPECT_STREQ(names->items[1], "b.i");
    FtkFreeStrList(&names);
    // Here the instance is left out, whereas FtkFindNode above needed "b.i" for the same node.
    EXPECT_EQ(FtkFindNodeChunk(mDatabase, "b", OBJECT_NODE_TAG), FtkNodeAt(mDatabase, 1, OBJECT_NODE_TAG))
        << "found by its header's name alone";
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsDatabaseTest, TheHierarchyDumpPrintsEachNodeOnceThroughParentLoops)
{
    // R has C, C has G; the ids of G and R are the same, so G's children would be C again.
    const std::string nodes = Node(OBJECT_NODE_TAG, 0, "R", -1) + Node(OBJECT_NODE_TAG, 1, "C", 0) +
                              Node(OBJECT_NODE_TAG, 0, "G", 1) + Node(OBJECT_NODE_TAG, 3, "X", 4) +
                              Node(OBJECT_NODE_TAG, 4, "Y", 3) + Node(OBJECT_NODE_TAG, 5, "Self", 5);
    Read(MeshFile("", nodes));
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    FtkBuildHierarchy(mDatabase->root);
    // Printing starts from nodes without a parent. X and Y name each other and Self names itself,
    // so none of them is reached from R.
    EXPECT_EQ(Dumped(FtkDumpHierTree), "R\n-C\n--G\n");
    EXPECT_EQ(Dumped(FtkDumpHierList).substr(0, 30), "ID:0\tName:R\tParent:-1\nID:1\tNam");
    FtkFreeHierarchy();
    EXPECT_EQ(ParentNameOf(FtkFindNode(mDatabase, "X", OBJECT_NODE_TAG)), "Y");
    EXPECT_EQ(ParentNameOf(FtkFindNode(mDatabase, "Self", OBJECT_NODE_TAG)), "Self");
    // G gets 2 in place of its repeated id 0. The parent indices stay the same, also in the loop
    // of X and Y and for Self.
    const std::string renumbered = Node(OBJECT_NODE_TAG, 0, "R", -1) + Node(OBJECT_NODE_TAG, 1, "C", 0) +
                                   Node(OBJECT_NODE_TAG, 2, "G", 1) + Node(OBJECT_NODE_TAG, 3, "X", 4) +
                                   Node(OBJECT_NODE_TAG, 4, "Y", 3) + Node(OBJECT_NODE_TAG, 5, "Self", 5);
    EXPECT_EQ(Write(mDatabase), MeshFile("", renumbered)) << "loops in the file are written as they were";
}

TEST_F(Ftk3dsDatabaseTest, ParentNamesAreCutToTheCallersBuffer)
{
    chunknode3ds* header = FtkNewChunkTagged(NODE_HDR);
    FtkAddParentName(header, "a long parent name");
    // Room for six characters and the terminator, so the text ends after "a long".
    char buffer[7];
    FtkParentNameOf(header, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "a long");
    FtkFreeChunkList(header);
}

TEST(Ftk3dsStrings, ListsGrowByFive)
{
    strlist3ds* list = nullptr;
    // Even a request for no entries reserves room for five.
    FtkNewStrList(&list, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->capacity, 5u);
    // The sixth string no longer fits and makes the capacity grow to 10. Each string is a
    // temporary that is gone after its call, so the list has to keep a copy.
    for (int i = 0; i < 6; ++i)
        FtkAddToStrList(&list, std::to_string(i).c_str());
    EXPECT_EQ(list->count, 6u);
    EXPECT_EQ(list->capacity, 10u);
    EXPECT_STREQ(list->items[5], "5");
    // Called on a list already in use, this starts over: the six strings are gone and three empty
    // entries take their place.
    FtkNewStrList(&list, 3);
    EXPECT_EQ(list->count, 3u);
    EXPECT_EQ(list->items[2], nullptr);
    FtkFreeStrList(&list);
    EXPECT_EQ(list, nullptr);
    EXPECT_FALSE(FtkErrorPending());
}
