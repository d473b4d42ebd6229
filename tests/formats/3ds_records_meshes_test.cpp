// Mesh records: their arrays, the conversion from and to a NAMED_OBJECT, and meshes that do
// not hold together.

#include "3ds_records_support.h"

#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/mesh3ds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Ftk3dsMeshesTest = RecordsTest;

// Lays out the start of a FACE_ARRAY: a 16-bit count, then four 16-bit values per face, the three
// vertex indices and the flag. Each inner list needs all four values, as they are read without a
// check. Callers append the sub-chunks, such as groups and smoothing, directly behind the result.
std::string Faces(const std::vector<std::vector<uint16_t>>& faces)
{
    std::string bytes = U16(static_cast<uint16_t>(faces.size()));
    for (const auto& face : faces)
        bytes += U16(face[0]) + U16(face[1]) + U16(face[2]) + U16(face[3]);
    return bytes;
}

// Three vertices, so 0 to 2 are the valid face indices. The tests of refused meshes build on that
// limit.
std::string Triangle()
{
    return Chunk(POINT_ARRAY, U16(3) + Point(0, 0, 0) + Point(1, 0, 0) + Point(0, 1, 0));
}

// Twelve floats with a 1 at positions 0, 4 and 8: an identity in the first nine, followed by three
// zeros.
std::string Matrix()
{
    std::string floats;
    for (int i = 0; i < 12; ++i)
        floats += F32(i % 4 == 0 ? 1.0f : 0.0f);
    return Chunk(MESH_MATRIX, floats);
}

} // namespace

TEST_F(Ftk3dsMeshesTest, InitSizesTheChosenArraysWithTheirDefaults)
{
    mesh3ds* mesh = nullptr;
    // The two counts size the vertices and faces, while the flags choose the optional arrays.
    // Vertex flags are not chosen, so vflags has to stay null.
    FtkInitMesh(&mesh, 3, 1, kMeshTexVerts | kMeshSmoothing);
    ASSERT_NE(mesh, nullptr) << ErrorCodes();
    EXPECT_EQ(mesh->texvertcount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh->texverts[i].u, 0.0f);
        EXPECT_EQ(mesh->texverts[i].v, 0.0f);
    }
    ASSERT_EQ(mesh->facecount, 1);
    EXPECT_EQ(mesh->faces[0].v1, 0);
    // A new face is 0, 1, 2 whatever the vertex count, so a mesh with a face needs at least three
    // vertices before it can be put into a database.
    EXPECT_EQ(mesh->faces[0].v2, 1);
    EXPECT_EQ(mesh->faces[0].v3, 2);
    EXPECT_EQ(mesh->faces[0].flag, 0);
    ASSERT_NE(mesh->smoothing, nullptr);
    EXPECT_EQ(mesh->smoothing[0], 0u);
    EXPECT_EQ(mesh->allocated.smoothing, 1);
    EXPECT_EQ(mesh->vflags, nullptr);
    EXPECT_EQ(mesh->mapping.tilex, 1.0f);
    EXPECT_EQ(mesh->mapping.matrix[0], 1.0f);
    EXPECT_EQ(mesh->mapping.matrix[4], 1.0f);
    EXPECT_EQ(mesh->mapping.matrix[8], 0.0f) << "the ninth is 0";

    // Init again: everything back to the defaults, nothing of the old arrays kept.
    mesh->texverts[1].u = 5;
    // The second call passes the existing mesh. Texture vertices are no longer chosen and the face
    // count is 0, so both arrays must be gone, while the vertex flags take their count from the
    // two vertices.
    FtkInitMesh(&mesh, 2, 0, kMeshVertexFlags);
    EXPECT_EQ(mesh->texverts, nullptr);
    EXPECT_EQ(mesh->faces, nullptr);
    EXPECT_EQ(mesh->vflagcount, 2);
    FtkFreeMesh(&mesh);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsMeshesTest, ResizingKeepsTheElementsAndFillsTheNewOnes)
{
    mesh3ds* mesh = nullptr;
    FtkInitMesh(&mesh, 2, 1, 0);
    mesh->vertices[1] = {7, 8, 9};
    mesh->faces[0] = {1, 0, 1, 4};
    // A resize takes two steps: set the count, then call FtkAllocMeshArrays with the flags of the
    // arrays that should follow it. The count states the wanted size, and the mesh keeps the size
    // really held in its allocated field.
    mesh->vertexcount = 4;
    mesh->facecount = 2;
    FtkAllocMeshArrays(mesh, kMeshVertices | kMeshFaces | kMeshSmoothing);
    EXPECT_EQ(mesh->vertices[1].z, 9.0f);
    EXPECT_EQ(mesh->vertices[3].x, 0.0f);
    EXPECT_EQ(mesh->faces[0].flag, 4);
    EXPECT_EQ(mesh->faces[1].v3, 2) << "a new face is 0, 1, 2";
    // Smoothing was not chosen at Init, so it is created here, with one entry for each of the two
    // faces.
    EXPECT_EQ(mesh->allocated.smoothing, 2);

    mesh->matgroupcount = 2;
    FtkAllocMeshArrays(mesh, kMeshMatGroups);
    // Gives the second group a face list of its own. Lowering the group count to 1 afterwards
    // drops that group, and its list has to be freed with it.
    FtkAllocFaceGroupFaces(mesh, 1, 2);
    EXPECT_EQ(mesh->matgroups[1].count, 2);
    mesh->matgroupcount = 1;
    FtkAllocMeshArrays(mesh, kMeshMatGroups);
    EXPECT_EQ(mesh->allocated.matgroups, 1) << "the dropped group's faces went with it";

    // A count of 0 frees the array and leaves a null pointer rather than an empty block.
    mesh->vertexcount = 0;
    FtkAllocMeshArrays(mesh, kMeshVertices);
    EXPECT_EQ(mesh->vertices, nullptr);
    FtkFreeMesh(&mesh);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsMeshesTest, FaceGroupsNeedFacesAGroupAndACount)
{
    mesh3ds* mesh = nullptr;
    FtkInitMesh(&mesh, 3, 0, 0);
    mesh->matgroupcount = 1;
    FtkAllocMeshArrays(mesh, kMeshMatGroups);
    FtkAllocFaceGroupFaces(mesh, 0, 1);
    EXPECT_EQ(ErrorCodes(), "3") << "a mesh without faces";

    Reset();
    // The same mesh is initialised again, now with one face, so that the missing faces no longer
    // hide the checks on group number and count.
    FtkInitMesh(&mesh, 3, 1, 0);
    mesh->matgroupcount = 2;
    FtkAllocMeshArrays(mesh, kMeshMatGroups);
    // With two groups the valid numbers are 0 and 1, so 2 is the first one past the end.
    FtkAllocFaceGroupFaces(mesh, 2, 1);
    EXPECT_EQ(ErrorCodes(), "3") << "group number = group count";
    Reset();
    // The group exists this time, so the count of 0 alone is at fault, and it has its own error
    // code.
    FtkAllocFaceGroupFaces(mesh, 1, 0);
    EXPECT_EQ(ErrorCodes(), "2");
    Reset();
    // The list may be longer than the mesh has faces: three entries are accepted for one face, and
    // they start as 0.
    FtkAllocFaceGroupFaces(mesh, 1, 3);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(mesh->matgroups[1].faces[2], 0);
    FtkFreeMesh(&mesh);
}

TEST_F(Ftk3dsMeshesTest, AMeshWithoutFacesHasNoFaceArray)
{
    NewDatabase();
    mesh3ds* mesh = nullptr;
    // Smoothing, box map and material group are all set because each is stored inside FACE_ARRAY.
    // With no faces that chunk is left out, and none of the three may show up elsewhere.
    FtkInitMesh(&mesh, 3, 0, kMeshSmoothing);
    std::strcpy(mesh->name, "Points");
    mesh->useboxmap = 1;
    mesh->matgroupcount = 1;
    FtkAllocMeshArrays(mesh, kMeshMatGroups);
    FtkPutMesh(mDatabase, mesh);
    FtkFreeMesh(&mesh);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(TagsBelow(Find(N_TRI_OBJECT)), (std::vector<int32_t>{POINT_ARRAY, MESH_MATRIX, MESH_COLOR}));
}

TEST_F(Ftk3dsMeshesTest, AOneMeshDatabaseWritesTheBytesOfItsChunks)
{
    NewDatabase();
    mesh3ds* mesh = nullptr;
    FtkInitMesh(&mesh, 3, 1, kMeshTexVerts);
    std::strcpy(mesh->name, "Tri");
    mesh->vertices[1] = {1, 0, 0};
    mesh->vertices[2] = {0, 1, 0};
    mesh->texverts[1] = {1, 0};
    // The matrix has to be filled in by hand to match Matrix(), because FtkInitMesh leaves it all
    // zero, as the 48 zero bytes in the extra data test show.
    for (int i = 0; i < 12; ++i)
        mesh->matrix[i] = i % 4 == 0 ? 1.0f : 0.0f;
    mesh->meshcolor = 3;
    mesh->hidden = 1;
    FtkPutMesh(mDatabase, mesh);
    FtkFreeMesh(&mesh);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();

    // Pins the order of the children: points, texture vertices, matrix, colour, faces. The hidden
    // flag is not one of them; it follows N_TRI_OBJECT inside the named object.
    const std::string tri =
        Chunk(N_TRI_OBJECT, Triangle() + Chunk(TEX_VERTS, U16(3) + F32(0) + F32(0) + F32(1) + F32(0) + F32(0) + F32(0)) +
                                Matrix() + Chunk(MESH_COLOR, U8(3)) + Chunk(FACE_ARRAY, Faces({{0, 1, 2, 0}})));
    EXPECT_EQ(Write(mDatabase), MeshFileOf(NamedObject("Tri", tri + Chunk(OBJ_HIDDEN, ""))));
}

TEST_F(Ftk3dsMeshesTest, PuttingAMeshOfAnExistingNameKeepsItsExtraData)
{
    // In the file read here the extra data sits beside N_TRI_OBJECT, whereas the expected output
    // has it inside. Colour 2 in place of 1 shows that the mesh itself was replaced.
    const std::string xdata = Chunk(XDATA_SECTION, Chunk(XDATA_ENTRY, Chunk(XDATA_APPNAME, Str("app"))));
    Read(MeshFileOf(NamedObject("Box", Chunk(N_TRI_OBJECT, Chunk(MESH_COLOR, U8(1))) + xdata) +
                    NamedObject("Other", Chunk(N_TRI_OBJECT, ""))));
    mesh3ds* mesh = nullptr;
    FtkInitMesh(&mesh, 0, 0, 0);
    std::strcpy(mesh->name, "Box");
    mesh->meshcolor = 2;
    FtkPutMesh(mDatabase, mesh);
    FtkFreeMesh(&mesh);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(FtkCountMeshes(mDatabase), 2u);
    // The 48 zero bytes are twelve floats of 4 bytes. With no vertices there is no POINT_ARRAY,
    // but matrix and colour are still written.
    const std::string tri = Chunk(N_TRI_OBJECT, Chunk(MESH_MATRIX, std::string(48, '\0')) + Chunk(MESH_COLOR, U8(2)) + xdata);
    EXPECT_EQ(Write(mDatabase), MeshFileOf(NamedObject("Box", tri) + NamedObject("Other", Chunk(N_TRI_OBJECT, ""))))
        << "the object stays where it was, its extra data below the new N_TRI_OBJECT";
}

TEST_F(Ftk3dsMeshesTest, DisplayFlagsComeFromTheFlagChunksPresent)
{
    Read(MeshFileOf(NamedObject("Box", Chunk(N_TRI_OBJECT, "") + Chunk(OBJ_HIDDEN, "") + Chunk(OBJ_FROZEN, ""))));
    mesh3ds* mesh = nullptr;
    FtkGetMesh(mDatabase, "Box", &mesh);
    ASSERT_NE(mesh, nullptr) << ErrorCodes();
    EXPECT_EQ(mesh->hidden, 1);
    EXPECT_EQ(mesh->frozen, 1);
    // The sum covers the six flags without a chunk in the file, so one that was set by mistake
    // shows up here.
    EXPECT_EQ(mesh->vislofter + mesh->matte + mesh->nocast + mesh->fast + mesh->norcvshadow + mesh->procedural, 0);
    FtkFreeMesh(&mesh);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsMeshesTest, AMeshReadTakesEveryArrayOfItsChunks)
{
    // Two faces with one smoothing value each, as SMOOTH_GROUP carries no count of its own. The
    // group Red lists face 1, Blue is empty, and the box map is six names in a row.
    const std::string faceArray =
        Chunk(FACE_ARRAY, Faces({{0, 1, 2, 7}, {2, 1, 0, 0}}) + Chunk(MSH_MAT_GROUP, Str("Red") + U16(1) + U16(1)) +
                              Chunk(MSH_MAT_GROUP, Str("Blue") + U16(0)) + Chunk(SMOOTH_GROUP, U32(1) + U32(6)) +
                              Chunk(MSH_BOXMAP, Str("a") + Str("b") + Str("c") + Str("d") + Str("e") + Str("f")));
    // The flag array has its own count, so one flag for three vertices is accepted. The chunk
    // 0x4199 is there to be skipped.
    const std::string tri = Chunk(N_TRI_OBJECT, Triangle() + Chunk(POINT_FLAG_ARRAY, U16(1) + U16(9)) + faceArray +
                                                    Chunk(PROC_NAME, Str("proc")) + Chunk(PROC_DATA, "xyz") +
                                                    Chunk(0x4199, "unknown"));
    // The light comes first so that object index and mesh index differ: Mesh is the second object
    // but is found at mesh index 0.
    Read(MeshFileOf(NamedObject("Omni", Chunk(N_DIRECT_LIGHT, Point(0, 0, 0))) + NamedObject("Mesh", tri)));
    EXPECT_EQ(FtkCountMeshes(mDatabase), 1u);
    mesh3ds* mesh = nullptr;
    FtkGetMeshAt(mDatabase, 0, &mesh);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->name, "Mesh");
    EXPECT_EQ(mesh->vertexcount, 3);
    EXPECT_EQ(mesh->vertices[2].y, 1.0f);
    EXPECT_EQ(mesh->vflags[0], 9);
    ASSERT_EQ(mesh->facecount, 2);
    EXPECT_EQ(mesh->faces[0].flag, 7);
    ASSERT_EQ(mesh->matgroupcount, 2);
    EXPECT_STREQ(mesh->matgroups[0].name, "Red");
    EXPECT_EQ(mesh->matgroups[0].faces[0], 1);
    EXPECT_EQ(mesh->matgroups[1].count, 0);
    EXPECT_EQ(mesh->smoothing[1], 6u);
    EXPECT_EQ(mesh->useboxmap, 1);
    EXPECT_STREQ(mesh->boxmap[5], "f");
    EXPECT_STREQ(mesh->procname, "proc");
    EXPECT_EQ(std::string(static_cast<char*>(mesh->procdata), mesh->procsize), "xyz");

    mesh3ds* none = nullptr;
    // Neither lookup counts as an error. The check further down expects code 8 alone, so anything
    // raised by these two calls would make it fail.
    FtkGetMeshAt(mDatabase, 1, &none);
    FtkGetMesh(mDatabase, "Omni", &none);
    EXPECT_EQ(none, nullptr) << "no mesh at 1, and Omni is no mesh";
    FtkMeshFromChunk(FtkFindObject(mDatabase, "Omni"), &mesh);
    EXPECT_EQ(ErrorCodes(), "8");
    FtkFreeMesh(&mesh);
}

TEST_F(Ftk3dsMeshesTest, MeshesThatDoNotHoldTogetherAreRefused)
{
    // Each row breaks one limit by one: vertex 3 where 2 is the last, group face 1 where 0 is the
    // last, and one smoothing value for two faces. All three give the same code.
    struct Case
    {
        const char* what;
        std::string faceArray;
    } const cases[] = {
        {"a face past the vertices", Chunk(FACE_ARRAY, Faces({{0, 1, 3, 0}}))},
        {"a group face past the faces", Chunk(FACE_ARRAY, Faces({{0, 1, 2, 0}}) + Chunk(MSH_MAT_GROUP, Str("m") + U16(1) + U16(1)))},
        {"fewer smoothing groups than faces", Chunk(FACE_ARRAY, Faces({{0, 1, 2, 0}, {0, 1, 2, 0}}) + Chunk(SMOOTH_GROUP, U32(1)))},
    };
    for (const Case& c : cases) {
        Reset();
        Read(MeshFileOf(NamedObject("Box", Chunk(N_TRI_OBJECT, Triangle() + c.faceArray))), "bad.3ds");
        mesh3ds* mesh = nullptr;
        FtkGetMesh(mDatabase, "Box", &mesh);
        EXPECT_EQ(ErrorCodes(), "3") << c.what;
        FtkFreeMesh(&mesh);
    }

    Reset();
    NewDatabase();
    mesh3ds* mesh = nullptr;
    // Two vertices are one too few for the default face that FtkInitMesh creates, so nothing else
    // has to be spoiled.
    FtkInitMesh(&mesh, 2, 1, 0);
    std::strcpy(mesh->name, "Bad");
    FtkPutMesh(mDatabase, mesh);
    EXPECT_EQ(ErrorCodes(), "3") << "face 0, 1, 2 of a mesh of two vertices";
    EXPECT_EQ(Find(NAMED_OBJECT), nullptr) << "a refused record leaves the database as it was";

    Reset();
    // A third vertex makes the face valid again, so that the next refusal can come from the face
    // count alone. That count is raised without FtkAllocMeshArrays, which leaves the array at one
    // face.
    mesh->vertexcount = 3;
    FtkAllocMeshArrays(mesh, kMeshVertices);
    mesh->facecount = 5;
    FtkPutMesh(mDatabase, mesh);
    EXPECT_EQ(ErrorCodes(), "3") << "more faces than the array holds";
    FtkFreeMesh(&mesh);
}

TEST_F(Ftk3dsMeshesTest, LongNamesAreCutToTheirFields)
{
    const std::string name = LongName(63);
    const std::string boxmap = Str(name) + Str(name) + Str(name) + Str(name) + Str(name) + Str(name);
    const std::string faceArray =
        Chunk(FACE_ARRAY, Faces({{0, 1, 2, 0}}) + Chunk(MSH_MAT_GROUP, Str(name) + U16(0)) + Chunk(MSH_BOXMAP, boxmap));
    Read(MeshFileOf(NamedObject(name, Chunk(N_TRI_OBJECT, Triangle() + faceArray + Chunk(PROC_NAME, Str(name))))));
    mesh3ds* mesh = nullptr;
    // The lookup uses the full name, so the database keeps what the file holds. The cut to 10
    // characters happens when the name is copied into the record.
    FtkGetMesh(mDatabase, name.c_str(), &mesh);
    ASSERT_NE(mesh, nullptr) << ErrorCodes();
    EXPECT_EQ(std::string(mesh->name), name.substr(0, 10));
    EXPECT_EQ(std::string(mesh->matgroups[0].name), name.substr(0, 16));
    EXPECT_EQ(std::string(mesh->boxmap[3]), name.substr(0, 16));
    EXPECT_EQ(std::string(mesh->procname), name.substr(0, 15));
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();

    // Fields filled to their last byte are read as their first size - 1 characters.
    std::memset(mesh->name, 'x', sizeof(mesh->name));
    // The group name loses its terminator as well, so the writer has to limit both names by the
    // size of their fields.
    std::memset(mesh->matgroups[0].name, 'y', sizeof(mesh->matgroups[0].name));
    mesh->procsize = 0;
    FtkPutMesh(mDatabase, mesh);
    FtkFreeMesh(&mesh);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    // FtkFreeMesh has set the pointer to null, so this record is built anew from the chunks and
    // shows what was really written. The name asked for has ten characters, one less than the
    // field holds.
    FtkGetMesh(mDatabase, "xxxxxxxxxx", &mesh);
    ASSERT_NE(mesh, nullptr) << ErrorCodes();
    EXPECT_EQ(std::string(mesh->matgroups[0].name), std::string(16, 'y'));
    FtkFreeMesh(&mesh);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsMeshesTest, MeshesAreOnlyInMeshFilesAndProjects)
{
    // The kind of database is checked for writing and for reading alike: a material library
    // answers both with code 6.
    NewDatabase(kDbMaterials);
    mesh3ds* mesh = nullptr;
    FtkInitMesh(&mesh, 0, 0, 0);
    FtkPutMesh(mDatabase, mesh);
    EXPECT_EQ(ErrorCodes(), "6");
    Reset();
    FtkGetMeshAt(mDatabase, 0, &mesh);
    EXPECT_EQ(ErrorCodes(), "6");
    Reset();
    NewDatabase(kDbProject);
    // The mesh refused above is put again unchanged, so the kind of the database makes the
    // difference. It has no name, which does not stop it from being stored and counted.
    FtkPutMesh(mDatabase, mesh);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(FtkCountMeshes(mDatabase), 1u);
    FtkFreeMesh(&mesh);
}
