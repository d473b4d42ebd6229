// Keyframer records: tracks and their defaults, mesh, omni, spot and camera nodes with their
// target nodes, deleting and copying nodes, and the time settings.

#include "3ds_records_support.h"

#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"
#include "formats/mesh/3ds/toolkit/kfrecords3ds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Ftk3dsKeyframerTest = RecordsTest;

// Checks the keyframer records of the 3DS toolkit in both directions: records are put into a
// database and the resulting chunk tags compared, or chunks are built by hand, read and fetched as
// records. The helpers here assemble the nodes: an id, a header with name, flags and parent id,
// then the tracks. A record pointer starts as null, is filled by an Init or Get call, can be
// reused by later calls and is given back with the matching Free call. Cameras and spots span two
// nodes of the same name, the target node and the object's own, and many of the checks are about
// keeping these two together.
std::string Header(const std::string& name, uint16_t flags2 = 0, int16_t parent = -1)
{
    // The parent is the id of another node. The default of -1, stored as 0xFFFF, means no parent.
    return Chunk(NODE_HDR, Str(name) + U16(0) + U16(flags2) + U16(static_cast<uint16_t>(parent)));
}

// Spline flags of 0 mean that no tension, continuity or bias follows, so the key's value has to
// come right after these 6 bytes.
std::string Key(uint32_t frame)
{
    return U32(frame) + U16(0);
}

// The node gets no parent, because Header is called with its defaults; a child node has to be put
// together by hand with its own Header.
std::string NodeOf(uint16_t tag, int id, const std::string& name, const std::string& more = "")
{
    return Chunk(tag, Chunk(NODE_ID, U16(static_cast<uint16_t>(id))) + Header(name) + more);
}

std::string PositionTrack(float x)
{
    return Track(POS_TRACK_TAG, 1, Key(0) + Point(x, 0, 0));
}

// Gives an empty string when there is no header chunk, so that a comparison fails with a readable
// message and no null pointer is followed.
std::string NodeHeaderName(chunknode3ds* node)
{
    chunknode3ds* header = FtkFindChunk(node, NODE_HDR);
    return header ? FtkChunkDataAs<nodehdrdata3ds>(header)->name : "";
}

} // namespace

TEST_F(Ftk3dsKeyframerTest, InitSizesTheTracksGivenKeys)
{
    kfmesh3ds* mesh = nullptr;
    // The counts stand for position, rotation, scale, morph and hide keys, in this order.
    FtkInitKfMesh(&mesh, 2, 0, 1, 0, 0);
    ASSERT_NE(mesh, nullptr) << ErrorCodes();
    ASSERT_EQ(mesh->position.keycount, 2u);
    EXPECT_EQ(mesh->position.values[1].x, 0.0f);
    EXPECT_EQ(mesh->position.keys[1].frame, 0u);
    // A count of 0 on a new record leaves the track empty, with null arrays.
    EXPECT_EQ(mesh->rotation.keycount, 0u);
    EXPECT_EQ(mesh->rotation.keys, nullptr);
    ASSERT_EQ(mesh->scale.keycount, 1u);
    // New keys get values that change nothing: a position of 0 but a scale of 1.
    EXPECT_EQ(mesh->scale.values[0].y, 1.0f);
    EXPECT_EQ(mesh->morphsmooth, 24.0f);

    // Given 0, a track stays as it is; given keys, it is sized anew.
    mesh->position.values[0].x = 5;
    FtkInitKfMesh(&mesh, 0, 1, 0, 2, 3);
    EXPECT_EQ(mesh->position.values[0].x, 5.0f);
    // The default rotation axis is Z and not a zero vector.
    EXPECT_EQ(mesh->rotation.values[0].z, 1.0f);
    // A new morph key names a single blank, not an empty string.
    EXPECT_STREQ(mesh->morph.values[1], " ");
    EXPECT_EQ(mesh->hide.keycount, 3u);
    FtkFreeKfMesh(&mesh);
    EXPECT_EQ(mesh, nullptr);

    kfspot3ds* spot = nullptr;
    FtkInitKfSpot(&spot, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(spot->hotspot.values[0], 90.0f);
    EXPECT_EQ(spot->color.values[0].red, 0.0f);
    FtkFreeKfSpot(&spot);
    kfcamera3ds* camera = nullptr;
    FtkInitKfCamera(&camera, 0, 1, 0, 0);
    EXPECT_EQ(camera->fov.values[0], 60.0f);
    FtkFreeKfCamera(&camera);
    kfomni3ds* omni = nullptr;
    FtkInitKfOmni(&omni, 0, 1);
    EXPECT_EQ(omni->color.values[0].green, 1.0f);
    FtkFreeKfOmni(&omni);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsKeyframerTest, ACameraWithTargetKeysWritesItsTargetNodeFirst)
{
    NewDatabase();
    kfcamera3ds* camera = nullptr;
    // The counts are for position, field of view, roll and target. The two target keys belong to
    // the target node, and the roll count of 0 keeps a roll track out of the camera node.
    FtkInitKfCamera(&camera, 1, 1, 0, 2);
    std::strcpy(camera->name, "Cam01");
    std::strcpy(camera->targetparent, "Box01");
    camera->target.keys[1].frame = 10;
    FtkPutKfCamera(mDatabase, camera);
    FtkFreeKfCamera(&camera);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    chunknode3ds* kfdata = Find(KFDATA);
    // Having target keys is what brings in the target node, and it stands before its camera.
    EXPECT_EQ(TagsBelow(kfdata), (std::vector<int32_t>{KFHDR, TARGET_NODE_TAG, CAMERA_NODE_TAG}));
    EXPECT_EQ(NodeHeaderName(FtkFindChunk(kfdata, TARGET_NODE_TAG)), "Cam01");
    EXPECT_EQ(NodeHeaderName(FtkFindChunk(kfdata, CAMERA_NODE_TAG)), "Cam01");
    EXPECT_EQ(TagsBelow(FtkFindChunk(kfdata, CAMERA_NODE_TAG)),
              (std::vector<int32_t>{NODE_ID, NODE_HDR, POS_TRACK_TAG, FOV_TRACK_TAG}));

    FtkGetKfCamera(mDatabase, "Cam01", &camera);
    ASSERT_NE(camera, nullptr) << ErrorCodes();
    EXPECT_EQ(camera->target.keycount, 2u);
    EXPECT_EQ(camera->target.keys[1].frame, 10u);
    // The database has no node called Box01, yet the parent's name comes back: it is kept as a
    // name and does not depend on such a node being there.
    EXPECT_STREQ(camera->targetparent, "Box01");
    EXPECT_EQ(camera->fov.values[0], 60.0f);
    FtkFreeKfCamera(&camera);

    NewDatabase(kDbProject);
    FtkInitKfCamera(&camera, 1, 0, 0, 0);
    FtkPutKfCamera(mDatabase, camera);
    // The project database refuses the put with an error code.
    EXPECT_EQ(ErrorCodes(), "3") << "cameras go into mesh files only";
    FtkFreeKfCamera(&camera);
}

TEST_F(Ftk3dsKeyframerTest, TheDummyMeshNodeHasABoundingBox)
{
    NewDatabase();
    // Both nodes get the same bounding box, but it is written for the name $$$DUMMY alone. Box01
    // has flags2 set to 2 and gets a MORPH_SMOOTH chunk with the initial 24 instead.
    for (const char* name : {"$$$DUMMY", "Box01"}) {
        kfmesh3ds* mesh = nullptr;
        FtkInitKfMesh(&mesh, 1, 0, 0, 0, 0);
        std::strcpy(mesh->name, name);
        mesh->boundmax = {1, 2, 3};
        mesh->flags2 = std::strcmp(name, "Box01") == 0 ? 2 : 0;
        FtkPutKfMesh(mDatabase, mesh);
        FtkFreeKfMesh(&mesh);
    }
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    // The index counts the nodes with the given tag in file order, from 0.
    EXPECT_EQ(TagsBelow(FtkNodeAt(mDatabase, 0, OBJECT_NODE_TAG)),
              (std::vector<int32_t>{NODE_ID, NODE_HDR, BOUNDBOX, PIVOT, POS_TRACK_TAG}));
    EXPECT_EQ(TagsBelow(FtkNodeAt(mDatabase, 1, OBJECT_NODE_TAG)),
              (std::vector<int32_t>{NODE_ID, NODE_HDR, MORPH_SMOOTH, PIVOT, POS_TRACK_TAG}));
    kfmesh3ds* mesh = nullptr;
    FtkGetKfMeshAt(mDatabase, 0, &mesh);
    ASSERT_NE(mesh, nullptr) << ErrorCodes();
    EXPECT_EQ(mesh->boundmax.z, 3.0f);
    EXPECT_EQ(mesh->morphsmooth, 0.0f) << "no MORPH_SMOOTH: 0, not 24";
    // The record is reused, so the 0 left by the dummy has to be replaced by the 24 of this node.
    FtkGetKfMesh(mDatabase, "Box01", &mesh);
    EXPECT_EQ(mesh->morphsmooth, 24.0f);
    FtkFreeKfMesh(&mesh);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsKeyframerTest, AMeshNodeReadsItsTracksAndNames)
{
    // The first position key has spline flags 5 = 1 + 4: tension 0.25 and bias 0.75 follow, with
    // no continuity between them. The last argument, 3, is the flags of the track as a whole. Hide
    // keys have no value, so two bare keys make up that track.
    const std::string tracks =
        Chunk(PIVOT, Point(1, 2, 3)) + Chunk(INSTANCE_NAME, Str("A")) +
        Track(POS_TRACK_TAG, 2, U32(0) + U16(5) + F32(0.25f) + F32(0.75f) + Point(1, 2, 3) + Key(10) + Point(4, 5, 6), 3) +
        Track(ROT_TRACK_TAG, 1, Key(0) + F32(1.5f) + F32(0) + F32(0) + F32(1)) +
        Track(MORPH_TRACK_TAG, 1, Key(4) + Str("Box02")) + Track(HIDE_TRACK_TAG, 2, Key(1) + Key(2));
    // The second node names its parent by id 0, the id of Box01, and has no tracks.
    Read(MeshFileOf("", NodeOf(OBJECT_NODE_TAG, 0, "Box01", tracks) +
                            Chunk(OBJECT_NODE_TAG, Chunk(NODE_ID, U16(1)) + Header("Kid", 0, 0))));
    EXPECT_EQ(FtkCountNodes(mDatabase, OBJECT_NODE_TAG), 2u);
    kfmesh3ds* mesh = nullptr;
    // A node with an instance name is looked up as name.instance.
    FtkGetKfMesh(mDatabase, "Box01.A", &mesh);
    ASSERT_NE(mesh, nullptr) << ErrorCodes();
    EXPECT_STREQ(mesh->instance, "A");
    EXPECT_EQ(mesh->pivot.z, 3.0f);
    ASSERT_EQ(mesh->position.keycount, 2u);
    EXPECT_EQ(mesh->position.flags, 3);
    EXPECT_EQ(mesh->position.keys[0].bias, 0.75f);
    EXPECT_EQ(mesh->position.values[1].y, 5.0f);
    EXPECT_EQ(mesh->rotation.values[0].angle, 1.5f);
    EXPECT_STREQ(mesh->morph.values[0], "Box02");
    EXPECT_EQ(mesh->hide.keys[1].frame, 2u);
    FtkGetKfMeshAt(mDatabase, 1, &mesh);
    // The parent id 0 is turned into the full name of that node, instance included.
    EXPECT_STREQ(mesh->parent, "Box01.A");
    EXPECT_EQ(mesh->position.keycount, 0u) << "nothing of the last node stays";
    EXPECT_EQ(mesh->position.keys, nullptr);
    FtkFreeKfMesh(&mesh);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();

    // KFHDR is no mesh node, so making a record from it has to fail.
    FtkKfMeshFromChunk(FtkFindChunk(mDatabase->root, KFHDR), &mesh);
    EXPECT_EQ(ErrorCodes(), "8");
    FtkFreeKfMesh(&mesh);
}

TEST_F(Ftk3dsKeyframerTest, TrackKeyCountsLargerThanTheirChunksAreRefused)
{
    // The track claims a million keys but holds one of 18 bytes, 6 for the key and 12 for the
    // point. The count has to be held against the chunk's size before it is used, or the reader
    // would run past the data.
    Read(MeshFileOf("", NodeOf(LIGHT_NODE_TAG, 0, "Omni", Track(POS_TRACK_TAG, 1000000, Key(0) + Point(0, 0, 0)))));
    kfomni3ds* omni = nullptr;
    FtkGetKfOmniAt(mDatabase, 0, &omni);
    EXPECT_EQ(ErrorCodes(), "13");
    FtkFreeKfOmni(&omni);
}

TEST_F(Ftk3dsKeyframerTest, DeletingACameraNodeClearsItsTargetNode)
{
    Read(MeshFileOf("", NodeOf(TARGET_NODE_TAG, 0, "Cam01", PositionTrack(1)) + NodeOf(CAMERA_NODE_TAG, 1, "Cam01") +
                            NodeOf(TARGET_NODE_TAG, 2, "Cam02") + NodeOf(CAMERA_NODE_TAG, 3, "Cam02")));
    FtkDeleteKfNode(mDatabase, "Cam01", CAMERA_NODE_TAG);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(FtkCountNodes(mDatabase, TARGET_NODE_TAG), 1u);
    EXPECT_EQ(FtkCountNodes(mDatabase, CAMERA_NODE_TAG), 1u);
    // The target node was not named in the call; it goes with its camera, and the pair of Cam02
    // stays.
    EXPECT_EQ(FtkFindNode(mDatabase, "Cam01", TARGET_NODE_TAG), nullptr);
    // With Cam01 gone, index 0 is now Cam02. Deleting by index takes the target node along just as
    // deleting by name does.
    FtkDeleteKfNodeAt(mDatabase, 0, CAMERA_NODE_TAG);
    EXPECT_EQ(FtkCountNodes(mDatabase, TARGET_NODE_TAG), 0u);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsKeyframerTest, ASpotByIndexNeedsItsTargetNodeAndByNameDoesNot)
{
    const std::string spot = NodeOf(SPOTLIGHT_NODE_TAG, 0, "Spot01",
                                    PositionTrack(2) + Track(HOT_TRACK_TAG, 1, Key(0) + F32(30)));
    Read(MeshFileOf("", spot));
    kfspot3ds* record = nullptr;
    // The record is made and named beforehand, so that a Get which brings nothing can be seen to
    // leave it alone.
    FtkInitKfSpot(&record, 0, 0, 0, 0, 0, 0);
    std::strcpy(record->name, "Untouched");
    FtkGetKfSpotAt(mDatabase, 0, &record);
    EXPECT_STREQ(record->name, "Untouched");
    // Looked up by name, the same spot is read, with an empty target track and target flags of 0.
    FtkGetKfSpot(mDatabase, "Spot01", &record);
    EXPECT_STREQ(record->name, "Spot01");
    EXPECT_EQ(record->hotspot.values[0], 30.0f);
    EXPECT_EQ(record->target.keycount, 0u);
    EXPECT_EQ(record->targetflags1, 0);

    // Put again, with target keys: the target node comes first and holds the spot's name.
    FtkInitKfSpot(&record, 0, 0, 0, 0, 0, 1);
    record->targetflags1 = 4;
    NewDatabase();
    FtkPutKfSpot(mDatabase, record);
    EXPECT_EQ(TagsBelow(Find(KFDATA)), (std::vector<int32_t>{KFHDR, L_TARGET_NODE_TAG, SPOTLIGHT_NODE_TAG}));
    // Now that the target node is there, reading by index works too and returns the flags that
    // were stored on it.
    FtkGetKfSpotAt(mDatabase, 0, &record);
    EXPECT_EQ(record->targetflags1, 4);
    EXPECT_EQ(record->target.keycount, 1u);
    FtkFreeKfSpot(&record);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsKeyframerTest, CopyingACameraNodeBringsItsTargetNode)
{
    Read(MeshFileOf("", NodeOf(OBJECT_NODE_TAG, 0, "Box", Chunk(INSTANCE_NAME, Str(LongName(63)))) +
                            NodeOf(TARGET_NODE_TAG, 1, "Cam01", PositionTrack(7)) + NodeOf(CAMERA_NODE_TAG, 2, "Cam01")),
         "source.3ds");
    chunkdb3ds* source = mDatabase;
    // Clearing mDatabase leaves the source database to this test, which releases it below;
    // NewDatabase then fills the member with the destination.
    mDatabase = nullptr;
    NewDatabase();
    kfcamera3ds* camera = nullptr;
    // The destination already has a Cam01 with a target node. The copy has to replace both nodes:
    // the counts below stay at 1.
    FtkInitKfCamera(&camera, 1, 0, 0, 1);
    std::strcpy(camera->name, "Cam01");
    FtkPutKfCamera(mDatabase, camera);
    FtkCopyKfNode(mDatabase, source, "Cam01", CAMERA_NODE_TAG);
    // The copy works on the chunks, so the instance name keeps its 63 characters. Through a mesh
    // record it would be cut to 11.
    FtkCopyKfNodeAt(mDatabase, source, 0, OBJECT_NODE_TAG);
    // The source goes before the checks, so the copied nodes must not point into it.
    FtkReleaseDatabase(&source);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(FtkCountNodes(mDatabase, TARGET_NODE_TAG), 1u);
    EXPECT_EQ(FtkCountNodes(mDatabase, CAMERA_NODE_TAG), 1u);
    EXPECT_NE(FtkFindNode(mDatabase, ("Box." + LongName(63)).c_str(), OBJECT_NODE_TAG), nullptr)
        << "found by its whole name.instance";
    FtkGetKfCameraAt(mDatabase, 0, &camera);
    ASSERT_NE(camera, nullptr) << ErrorCodes();
    EXPECT_EQ(camera->target.values[0].x, 7.0f) << "the copied target node";
    FtkFreeKfCamera(&camera);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsKeyframerTest, TimeSettingsComeFromKfData)
{
    NewDatabase();
    kfsettings3ds* settings = nullptr;
    FtkGetKfSettings(mDatabase, &settings);
    ASSERT_NE(settings, nullptr) << ErrorCodes();
    // A database without keyframer data yields defaults: 30 frames and a segment that is not in
    // use.
    EXPECT_EQ(settings->animlength, 30);
    EXPECT_EQ(settings->segment.use, 0);
    EXPECT_EQ(settings->segment.last, 30);
    *settings = {100, 5, {1, 10, 90}};
    FtkPutKfSettings(mDatabase, settings);
    EXPECT_EQ(TagsBelow(Find(KFDATA)), (std::vector<int32_t>{KFHDR, KFSEG, KFCURTIME}));
    FtkGetKfSettings(mDatabase, &settings);
    EXPECT_EQ(settings->animlength, 100);
    EXPECT_EQ(settings->curframe, 5);
    EXPECT_EQ(settings->segment.first, 10);
    // Putting settings with an unused segment has to take away the segment stored before, or the
    // next read would bring it back into use.
    settings->segment.use = 0;
    FtkPutKfSettings(mDatabase, settings);
    FtkGetKfSettings(mDatabase, &settings);
    EXPECT_EQ(settings->segment.use, 0) << "the segment was cleared";

    chunkdb3ds* other = nullptr;
    FtkCreateDatabase(&other);
    FtkInitDatabaseKind(other, kDbMeshFile);
    // The destination starts without settings of its own.
    FtkCopyKfSettings(other, mDatabase);
    FtkGetKfSettings(other, &settings);
    EXPECT_EQ(settings->animlength, 100);
    EXPECT_EQ(settings->curframe, 5);
    FtkReleaseDatabase(&other);
    FtkFreeKfSettings(&settings);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsKeyframerTest, LongNamesAreCutToTheirFields)
{
    const std::string name = LongName(63);
    Read(MeshFileOf("", NodeOf(OBJECT_NODE_TAG, 0, name, Chunk(INSTANCE_NAME, Str(name))) +
                            Chunk(OBJECT_NODE_TAG, Chunk(NODE_ID, U16(1)) + Header(name, 0, 0))));
    kfmesh3ds* mesh = nullptr;
    FtkGetKfMeshAt(mDatabase, 1, &mesh);
    ASSERT_NE(mesh, nullptr) << ErrorCodes();
    EXPECT_EQ(std::string(mesh->name), name.substr(0, 10));
    // Name and instance are joined in full, 63 + 1 + 63 characters, and then cut to 21. What is
    // left is the start of the name, without the dot; it is not the two cut names joined.
    EXPECT_EQ(std::string(mesh->parent), (name + "." + name).substr(0, 21));
    FtkGetKfMeshAt(mDatabase, 0, &mesh);
    EXPECT_EQ(std::string(mesh->instance), name.substr(0, 11));
    // Fills the field to its last byte and leaves no terminator, so the put has to stop at the
    // field's end by itself.
    std::memset(mesh->parent, 'p', sizeof(mesh->parent));
    FtkPutKfMesh(mDatabase, mesh);
    // The file has two object nodes, and the record's cut name matches neither, so the put adds a
    // third, at index 2.
    chunknode3ds* added = FtkNodeAt(mDatabase, 2, OBJECT_NODE_TAG);
    char parent[64];
    FtkParentNameOf(added, parent, sizeof(parent));
    EXPECT_EQ(std::string(parent), std::string(21, 'p'));
    FtkFreeKfMesh(&mesh);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}
