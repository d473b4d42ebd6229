// The 3DS chunk engine and chunk data records: reading, loading, writing, order, hostile files.

#include "3ds_toolkit_support.h"

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/hiernode3ds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Ftk3dsChunksTest = ToolkitTest;

// Lists the tags of the direct children in list order, so a comparison checks order and number
// together. The node must not be null.
std::vector<int32_t> ChildTags(const chunknode3ds* node)
{
    std::vector<int32_t> tags;
    for (const chunknode3ds* child = node->children; child; child = child->next)
        tags.push_back(child->tag);
    return tags;
}

// Walks the siblings as well as the children, so one call on the root clears the whole tree. A
// writer that trusted the stored lengths would then produce different bytes.
void ZeroLengths(chunknode3ds* node)
{
    for (; node; node = node->next) {
        node->length = 0;
        ZeroLengths(node->children);
    }
}

// Records the largest block asked of the allocation hooks, and fails the ones after a count.
class AllocationWatch
{
public:
    // A negative count means no limit. The hooks are plain functions without a context argument,
    // so the state is static and only one watch can be in use at a time; each new one starts the
    // counters afresh.
    explicit AllocationWatch(long allowed = -1)
    {
        sAllowed = allowed;
        sLargest = 0;
        sRefused = false;
        SetMallocHandler(&Malloc);
        SetCallocHandler(&Calloc);
        SetReallocHandler(&Realloc);
    }
    // Puts back the handlers of a default allocator, not the ones found on construction. An outer
    // watch would therefore lose its hooks when an inner one ends.
    ~AllocationWatch()
    {
        const KZelDefaultMemoryAllocator defaults;
        SetMallocHandler(defaults.mMallocHandler);
        SetCallocHandler(defaults.mCallocHandler);
        SetReallocHandler(defaults.mReallocHandler);
    }
    // The value outlives the watch and stays until the next one is constructed.
    static size_t Largest() { return sLargest; }
    /// Whether a request was refused.
    static bool Refused() { return sRefused; }

private:
    // The size is recorded before the decision, so refused requests count towards the largest too.
    // With 2 allowed, the first two requests bring the count to 0, and the third and those after
    // it are refused, because the count stays at 0. A negative count is never changed.
    static bool Take(size_t size)
    {
        sLargest = std::max(sLargest, size);
        if (sAllowed == 0) {
            sRefused = true;
            return false;
        }
        if (sAllowed > 0)
            --sAllowed;
        return true;
    }
    static void* Malloc(size_t size) { return Take(size) ? std::malloc(size) : nullptr; }
    static void* Calloc(size_t count, size_t size) { return Take(count * size) ? std::calloc(count, size) : nullptr; }
    // A refusal does not reach std::realloc, so the old block stays valid and still belongs to the
    // caller, as with a real failure.
    static void* Realloc(void* block, size_t size) { return Take(size) ? std::realloc(block, size) : nullptr; }

    static inline long sAllowed = -1;
    static inline size_t sLargest = 0;
    static inline bool sRefused = false;
};

} // namespace

TEST_F(Ftk3dsChunksTest, ReadLoadAndWriteReproduceAFileByteForByte)
{
    const std::string sample = SampleFile();
    chunkdb3ds* database = Read(sample);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(Write(database, "file-backed.3ds"), sample) << "written while its data still loads from the file";

    // Loading brings the remaining data into memory. It must come before the files are closed,
    // since chunks not yet loaded could no longer be written.
    FtkLoadDatabase(database);
    FtkCloseAllFiles();
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(Write(database, "loaded.3ds"), sample) << "written after its file has closed";

    ZeroLengths(database->root);
    EXPECT_EQ(Write(database, "zero-lengths.3ds"), sample) << "every length field is the size of its subtree";
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsChunksTest, LoadedRecordsHoldTheFileFieldsInFileOrder)
{
    chunkdb3ds* database = Read(SampleFile());
    FtkLoadDatabase(database);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();

    auto* view = FtkChunkDataAs<viewdata3ds>(FtkFindChunk(database->root, VIEW_TOP));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width, 2.5f);
    EXPECT_EQ(view->target.z, 3.0f);

    // A tag the toolkit does not know is kept as raw bytes with a size. The bytes carry no
    // terminator, so the string below is built from both.
    auto* unknown = FtkChunkDataAs<rawdata3ds>(FtkFindChunk(database->root, 0x0001));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(unknown->bytes), unknown->size), "0123456789");

    // Spline flags 5: tension and bias are in the file, the other three stay 0.
    auto* track = FtkChunkDataAs<trackhdr3ds>(FtkFindChunk(database->root, POS_TRACK_TAG));
    ASSERT_NE(track, nullptr);
    // Asserted rather than expected, because the lines below index the headers and values.
    ASSERT_EQ(track->keycount, 2u);
    const keyheader3ds& key = track->keyhdrs[0];
    EXPECT_EQ(key.tension, 0.25f);
    EXPECT_EQ(key.bias, 0.75f);
    EXPECT_EQ(key.continuity + key.easeto + key.easefrom, 0.0f);
    // The type of the values depends on the track's tag: points for a position track, fixed name
    // buffers for the morph track below. The cast has to match the tag.
    EXPECT_EQ(static_cast<point3ds*>(track->values)[1].y, 5.0f);

    auto* morphs = FtkChunkDataAs<trackhdr3ds>(FtkFindChunk(database->root, MORPH_TRACK_TAG));
    ASSERT_NE(morphs, nullptr);
    EXPECT_STREQ(static_cast<morphname3ds*>(morphs->values)[0], "Box02");

    auto* viewport = FtkChunkDataAs<viewportdata3ds>(FtkFindChunk(database->root, VIEWPORT_DATA_3));
    ASSERT_NE(viewport, nullptr);
    EXPECT_STREQ(viewport->cameraname, "Camera01");

    auto* group = FtkChunkDataAs<meshmatgroupdata3ds>(FtkFindChunk(database->root, MSH_MAT_GROUP));
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->materialname, "Red");
    EXPECT_EQ(group->count, 1);

    EXPECT_EQ(FtkChunkDataAs<void>(FtkFindChunk(database->root, OBJ_HIDDEN)), nullptr) << "a chunk of length 6 has no record";
}

// Nothing is loaded here. The reader alone must know how many bytes of data precede the sub-chunks
// of each tag.
TEST_F(Ftk3dsChunksTest, SubChunksAreFoundBehindTheDataTheyFollow)
{
    chunkdb3ds* database = Read(SampleFile());
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    const chunknode3ds* faces = FtkFindChunk(database->root, FACE_ARRAY);
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(ChildTags(faces), (std::vector<int32_t>{MSH_MAT_GROUP, SMOOTH_GROUP}));
    // The first sub-chunk starts behind the 6-byte header, the 2-byte face count and 8 bytes for
    // the one face, which is 16 bytes after the start of FACE_ARRAY.
    EXPECT_EQ(faces->children->position, faces->position + 6 + 2 + 8 * 1);
    EXPECT_EQ(ChildTags(FtkFindChunk(database->root, NAMED_OBJECT)), (std::vector<int32_t>{N_TRI_OBJECT, OBJ_HIDDEN}));
    EXPECT_EQ(ChildTags(FtkFindChunk(database->root, XDATA_ENTRY)), (std::vector<int32_t>{XDATA_APPNAME, XDATA_STRING}));
    EXPECT_EQ(ChildTags(FtkFindChunk(database->root, VIEWPORT_LAYOUT)),
              (std::vector<int32_t>{VIEWPORT_SIZE, VIEWPORT_DATA_3}));
    EXPECT_EQ(FtkFindChunk(database->root, KFHDR)->children, nullptr) << "nothing is read below a record";
}

TEST_F(Ftk3dsChunksTest, ChunksOfLengthSixHaveNeitherDataNorSubChunks)
{
    // These tags normally begin with data such as a name or a count. With a bare header even that
    // is absent, and the reader must not look for it in the next chunk.
    const std::string empty = Chunk(NAMED_OBJECT, "") + Chunk(FACE_ARRAY, "") + Chunk(VPDATA, "") + Chunk(KFHDR, "");
    // The version chunks and KFDATA are already there, so the writer has nothing to add and the
    // output can be compared with the input.
    const std::string file = Chunk(M3DMAGIC, Chunk(M3D_VERSION, U32(3)) +
                                                              Chunk(MDATA, Chunk(MESH_VERSION, U32(3)) + empty) +
                                                              Chunk(KFDATA, Chunk(KFHDR, U16(5) + Str("") + U32(30))));
    chunkdb3ds* database = Read(file);
    FtkLoadDatabase(database);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(FtkChunkDataAs<void>(FtkFindChunk(database->root, FACE_ARRAY)), nullptr);
    EXPECT_EQ(Write(database), file);
}

TEST_F(Ftk3dsChunksTest, KfHdrFileNamesAreLimitedTo512Characters)
{
    // Reading only builds the tree and passes over the name. The limit shows when the record
    // itself is loaded, one character above 512.
    chunkdb3ds* database = Read(SampleFile(513), "long.3ds");
    ASSERT_FALSE(FtkErrorPending()) << "the tree reads: the name is data of a chunk without sub-chunks";
    FtkLoadDatabase(database);
    EXPECT_EQ(ErrorCodes(), "13");
}

TEST_F(Ftk3dsChunksTest, ExtraDataReadingStopsAtAnUnknownOrOverlongSubChunk)
{
    // The known XDATA_STRING after the unknown tag must not become a child: reading stops at
    // 0x9000 and does not skip over it.
    const std::string entry = Chunk(XDATA_APPNAME, Str("a")) + Chunk(0x9000, "zz") + Chunk(XDATA_STRING, Str("b"));
    // The sub-chunk claims 100 bytes, more than its entry holds. It is left out of the tree
    // without an error.
    const std::string overrun = Chunk(XDATA_APPNAME, Str("a")) + ChunkWithLength(XDATA_STRING, 100, Str("b"));
    const std::string file =
        Chunk(M3DMAGIC, Chunk(XDATA_SECTION, Chunk(XDATA_ENTRY, entry) + Chunk(XDATA_ENTRY, overrun)));
    chunkdb3ds* database = Read(file);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    chunknode3ds* first = FtkFindChunk(database->root, XDATA_ENTRY);
    EXPECT_EQ(ChildTags(first), (std::vector<int32_t>{XDATA_APPNAME}));
    EXPECT_EQ(ChildTags(first->next), (std::vector<int32_t>{XDATA_APPNAME}));
    // The added bytes are M3D_VERSION with 6 + 4 = 10, MDATA around a MESH_VERSION with 6 + 10 =
    // 16, and KFDATA around a KFHDR with 6 + 6 + 2 + 1 + 4 = 19.
    EXPECT_EQ(Write(database).size(), file.size() + 10 + 16 + 19) << "only the version chunks are added";
    // The part that never became chunks, from 0x9000 on, must survive in the output as well.
    EXPECT_NE(Write(database, "again.3ds").find(entry), std::string::npos) << "each entry's body is written as it was";
}

TEST_F(Ftk3dsChunksTest, NewChildrenGoInOrderOfTheirKeys)
{
    // The same three tags arrive in different orders, so the result can only come from their keys.
    const std::vector<std::vector<int32_t>> orders = {
        {MESH_VERSION, MASTER_SCALE, NAMED_OBJECT},
        {NAMED_OBJECT, MASTER_SCALE, MESH_VERSION},
        {MASTER_SCALE, NAMED_OBJECT, MESH_VERSION},
    };
    for (const std::vector<int32_t>& order : orders) {
        chunknode3ds* mdata = FtkNewChunkTagged(MDATA);
        for (int32_t tag : order)
            FtkInsertChild(mdata, FtkNewChunkTagged(tag));
        EXPECT_EQ(ChildTags(mdata), (std::vector<int32_t>{MESH_VERSION, MASTER_SCALE, NAMED_OBJECT}));
        // This tree was never attached to a database, so the test has to free it.
        FtkFreeChunkList(mdata);
    }

    chunknode3ds* mdata = FtkNewChunkTagged(MDATA);
    chunknode3ds* first = FtkNewChunkTagged(NAMED_OBJECT);
    chunknode3ds* second = FtkNewChunkTagged(NAMED_OBJECT);
    FtkInsertChild(mdata, first);
    FtkInsertChild(mdata, second);
    // MESH_VERSION arrives last but goes to the front, which is why the first named object is
    // looked for one place further on.
    FtkInsertChild(mdata, FtkNewChunkTagged(MESH_VERSION));
    EXPECT_EQ(mdata->children->next, first);
    EXPECT_EQ(first->next, second) << "equal keys keep the order they came in";
    FtkFreeChunkList(mdata);

    chunknode3ds* kfdata = FtkNewChunkTagged(KFDATA);
    // The omni light goes in first and must end up last. The spotlight comes after the ambient
    // node and must end up before it.
    for (int32_t tag : {LIGHT_NODE_TAG, OBJECT_NODE_TAG, AMBIENT_NODE_TAG, KFCURTIME, SPOTLIGHT_NODE_TAG, KFSEG, KFHDR})
        FtkInsertChild(kfdata, FtkNewChunkTagged(tag));
    EXPECT_EQ(ChildTags(kfdata), (std::vector<int32_t>{KFHDR, KFSEG, KFCURTIME, OBJECT_NODE_TAG, SPOTLIGHT_NODE_TAG,
                                                       AMBIENT_NODE_TAG, LIGHT_NODE_TAG}));
    FtkFreeChunkList(kfdata);
    EXPECT_FALSE(FtkErrorPending());
}

TEST_F(Ftk3dsChunksTest, ReplacingAChildEmptiesItInPlace)
{
    chunkdb3ds* database = Read(SampleFile());
    chunknode3ds* mdata = FtkFindChunk(database->root, MDATA);
    chunknode3ds* view = FtkFindChunk(mdata, DEFAULT_VIEW);
    // The same node comes back, so pointers to it stay valid and its place among its siblings is
    // kept.
    EXPECT_EQ(FtkReplaceChild(mdata, DEFAULT_VIEW), view);
    EXPECT_EQ(view->children, nullptr);
    // Without a file to load from and with length 0, the replaced chunk cannot bring back its old
    // data later.
    EXPECT_EQ(view->readfile, kFtkNoFile);
    EXPECT_EQ(view->length, 0u);
    chunknode3ds* fog = FtkReplaceChild(mdata, FOG);
    EXPECT_EQ(fog->next->tag, 0x0001) << "a new one goes before the first child of a lower key";
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsChunksTest, ClearedChunksAndParentNamesNeverReachTheFile)
{
    chunkdb3ds* database = nullptr;
    FtkCreateDatabase(&database);
    FtkInitDatabaseKind(database, kDbMeshFile);
    // Taken before anything is added, these bytes are the measure for the write below.
    const std::string blank = Write(database, "blank.3ds");

    chunknode3ds* mdata = FtkFindChunk(database->root, MDATA);
    chunknode3ds* cleared = FtkNewChunkWithData(NAMED_OBJECT);
    static_cast<stringdata3ds*>(cleared->data)->text = FtkStrDup("gone");
    FtkInsertChild(mdata, cleared);
    // The cleared chunk has both data and a child, and both must go with it.
    FtkAddChildChunk(OBJ_HIDDEN, cleared);
    FtkClearChunk(cleared);
    // Parent names live as chunks in the tree while it is in memory. They are added at two levels
    // here, and the writer has to leave out both.
    FtkAddParentName(mdata, "nobody");
    FtkAddParentName(database->root, "nobody");
    EXPECT_EQ(Write(database, "cleared.3ds"), blank);
    EXPECT_EQ(cleared->tag, NULL_CHUNK);
    EXPECT_EQ(cleared->children, nullptr);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    FtkReleaseDatabase(&database);
}

TEST_F(Ftk3dsChunksTest, CopiesOwnTheirData)
{
    chunkdb3ds* database = Read(SampleFile());
    chunknode3ds* object = FtkFindChunk(database->root, NAMED_OBJECT);
    // Copied before loading, this tree has no data of its own yet, only the place in the file. The
    // second copy is taken after loading and has to duplicate the arrays in memory.
    chunknode3ds* fileCopy = FtkCopyChunk(object);
    FtkLoadChunkTree(object);
    chunknode3ds* memoryCopy = FtkCopyChunk(object);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();

    auto* points = FtkChunkDataAs<pointarraydata3ds>(FtkFindChunk(object, POINT_ARRAY));
    auto* copied = FtkChunkDataAs<pointarraydata3ds>(FtkFindChunk(memoryCopy, POINT_ARRAY));
    ASSERT_TRUE(points && copied);
    // Different addresses show that the array was duplicated. A shared one would be freed twice,
    // once with each tree.
    EXPECT_NE(copied->points, points->points);
    EXPECT_EQ(copied->points[1].x, 1.0f);
    EXPECT_EQ(FtkFindChunk(fileCopy, POINT_ARRAY)->readfile, FtkFindChunk(database->root, M3D_VERSION)->readfile)
        << "a copy of a file-backed chunk loads from the same file";
    // Nobody loaded this copy: asking for the record fetches it from the file, which therefore
    // still has to be open.
    EXPECT_EQ(FtkChunkDataAs<pointarraydata3ds>(FtkFindChunk(fileCopy, POINT_ARRAY))->points[2].y, 1.0f);
    // The copies hang in no database, so they are freed here by hand.
    FtkFreeChunkList(fileCopy);
    FtkFreeChunkList(memoryCopy);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsChunksTest, DataOfAClosedFileCannotBeLoaded)
{
    chunkdb3ds* database = Read(SampleFile());
    chunknode3ds* points = FtkFindChunk(database->root, POINT_ARRAY);
    // The tree survives closing, but its chunks can no longer fetch their data.
    FtkCloseAllFiles();
    EXPECT_EQ(FtkReadChunkData(points), nullptr);
    EXPECT_EQ(ErrorCodes(), "13");
    // Cleared so that the next check sees only what the container causes. There a null result is
    // no failure, and no code may be raised.
    FtkClearErrors();
    EXPECT_EQ(FtkReadChunkData(FtkFindChunk(database->root, MDATA)), nullptr) << "a container has nothing to load";
    EXPECT_FALSE(FtkErrorPending());
}

TEST_F(Ftk3dsChunksTest, ChecksumsAddLittleEndianWords)
{
    // The chunk is 9 bytes long, an odd number, so the last byte forms a word by itself. The sum
    // is 1 + 9 + 513 + 3 = 526, and the zero word adds nothing.
    chunkdb3ds* database = Read(Chunk(M3DMAGIC, Chunk(0x0001, "\x01\x02\x03")));
    chunknode3ds* odd = database->root->children;
    // 01 00 09 00 00 00 01 02 03: words 0001, 0009, 0000, 0201, 0003.
    EXPECT_EQ(FtkChunkChecksum(odd), 0x0001 + 0x0009 + 0x0201 + 0x0003);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsChunksTest, RecordsThatCannotBeReadBackAreNotWritten)
{
    struct Case
    {
        const char* what;
        int32_t tag;
        // Puts the new record into a state that must not be written. Null marks the row that has
        // no record at all and gets a sub-chunk instead.
        void (*fill)(void*);
    } const cases[] = {
        {"a name above 63 characters", NAMED_OBJECT,
         [](void* r) { static_cast<stringdata3ds*>(r)->text = FtkStrDup(std::string(64, 'n').c_str()); }},
        {"a count without an array", POINT_ARRAY, [](void* r) { static_cast<pointarraydata3ds*>(r)->count = 2; }},
        {"keys without headers", POS_TRACK_TAG, [](void* r) { static_cast<trackhdr3ds*>(r)->keycount = 3; }},
        {"sub-chunks behind missing data", FACE_ARRAY, nullptr},
    };
    for (const Case& c : cases) {
        Reset();
        chunkdb3ds* database = nullptr;
        FtkCreateDatabase(&database);
        FtkInitDatabaseKind(database, kDbMeshFile);
        chunknode3ds* node = c.fill ? FtkNewChunkWithData(c.tag) : FtkNewChunkTagged(c.tag);
        if (c.fill)
            c.fill(node->data);
        else
            FtkAddChildChunk(SMOOTH_GROUP, node);
        FtkInsertChild(FtkFindChunk(database->root, MDATA), node);
        // A file is already there under the output's name. It must keep its content, so a refused
        // write may not leave a partial or empty file in its place.
        zeltest::WriteBytes(Path("old.3ds"), "old");
        EXPECT_EQ(Write(database, "old.3ds"), "old") << c.what;
        // The first entry is the cause; entries after it are not compared.
        EXPECT_EQ(FtkErrorList()[0].code, c.tag == NAMED_OBJECT ? ERR_STRING_TOO_LONG : ERR_INVALID_DATA) << c.what;
        FtkReleaseDatabase(&database);
    }
}

TEST_F(Ftk3dsChunksTest, HostileFilesEndWithTheToolkitsErrors)
{
    const std::string version = Chunk(M3D_VERSION, U32(3));
    struct Case
    {
        const char* what;
        std::string bytes;
        // The codes stand in the order they were raised. A failure one level deeper adds one more
        // 15: a bad FACE_ARRAY directly below the root gives two, a bad NAMED_OBJECT inside MDATA
        // gives three.
        const char* errors; // after reading, or after loading when the tree reads
    } const cases[] = {
        {"a root of length 0", ChunkWithLength(M3DMAGIC, 0, version), "4 15 14"},
        {"a root past the file", ChunkWithLength(M3DMAGIC, 100, version), "4 15 14"},
        {"a chunk of length 0", Chunk(M3DMAGIC, ChunkWithLength(MDATA, 0, "")), "4 15 14"},
        {"a chunk of length 5", Chunk(M3DMAGIC, ChunkWithLength(MDATA, 5, "")), "4 15 14"},
        {"a chunk past its parent", Chunk(M3DMAGIC, Chunk(MDATA, ChunkWithLength(MESH_VERSION, 11, U32(3))) + U32(3)),
         "4 15 15 14"},
        {"a fragment shorter than a header", Chunk(M3DMAGIC, version + "abc"), "4 15 14"},
        {"a file shorter than a header", "MM\x06", "13 14"},
        {"a name without its end", Chunk(M3DMAGIC, Chunk(MDATA, Chunk(NAMED_OBJECT, std::string(64, 'a')))),
         "13 15 15 15 14"},
        {"a face count beyond the chunk", Chunk(M3DMAGIC, Chunk(FACE_ARRAY, U16(1000) + std::string(16, '\0'))),
         "13 15 15 14"},
        {"a material name without its end", Chunk(M3DMAGIC, Chunk(MAT_NAME, std::string(70, 'm'))), "13"},
        {"a string running into the next chunk", Chunk(M3DMAGIC, Chunk(MAT_NAME, "abc") + Chunk(0x0001, Str("d"))),
         "13"},
        {"a version shorter than its value", Chunk(M3DMAGIC, Chunk(M3D_VERSION, U16(3))), "13"},
        {"a track of 0xFFFFFFFF keys in 20 bytes",
         Chunk(M3DMAGIC, Chunk(POS_TRACK_TAG, U16(0) + U32(0) + U32(0) + U32(0xFFFFFFFF) + U32(0) + U16(0))), "13"},
        {"a morph name without its end within 13 bytes",
         Chunk(M3DMAGIC, Track(MORPH_TRACK_TAG, 1, U32(0) + U16(0) + std::string(20, 'x'))), "13"},
        {"an extra-data string without its end", Chunk(M3DMAGIC, Chunk(XDATA_STRING, "abc")), "13"},
    };
    for (const Case& c : cases) {
        Reset();
        {
            // Lives in its own block, so the default handlers are back before the error codes are
            // compared.
            AllocationWatch watch;
            // The row's index goes into the name, so each case reads its own file.
            chunkdb3ds* database = Read(c.bytes, std::string("case") + std::to_string(&c - cases) + ".3ds");
            // Loading is tried only on a tree that read without errors, so the codes of a row come
            // from one stage.
            if (!FtkErrorPending())
                FtkLoadDatabase(database);
            // Counts in the file must be checked against the bytes present before memory is asked
            // for. Room for 0xFFFFFFFF keys would go far beyond this limit, even if the request
            // were refused.
            EXPECT_LT(AllocationWatch::Largest(), 4096u) << c.what;
        }
        EXPECT_EQ(ErrorCodes(), c.errors) << c.what;
    }
}

TEST_F(Ftk3dsChunksTest, SmoothingGroupsOfMoreThan65535FacesAreRefused)
{
    // Each face has a mask of 4 bytes, and the chunk stores no count, so the count comes from its
    // length. 65536 is one more than 16 bits can hold and would wrap to 0.
    const std::string masks(65536 * 4, '\0');
    chunkdb3ds* database = Read(Chunk(M3DMAGIC, Chunk(SMOOTH_GROUP, masks)));
    FtkLoadDatabase(database);
    EXPECT_EQ(ErrorCodes(), "4");

    Reset();
    // Dropping 4 bytes removes one mask and leaves exactly 65535, the largest number accepted.
    database = Read(Chunk(M3DMAGIC, Chunk(SMOOTH_GROUP, masks.substr(4))), "fits.3ds");
    FtkLoadDatabase(database);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(FtkChunkDataAs<smoothgroupdata3ds>(FtkFindChunk(database->root, SMOOTH_GROUP))->count, 65535);
}

TEST_F(Ftk3dsChunksTest, NestingIsCappedBelowTheRoot)
{
    // Headers only: each chunk holds the next one and nothing else.
    auto nested = [](int depth) {
        std::string bytes;
        // A chunk's length covers itself and all below it. With a depth of 3 the lengths are 18,
        // 12 and 6, so each chunk ends where the file ends.
        for (int level = 0; level < depth; ++level)
            bytes += U16(level == 0 ? M3DMAGIC : MDATA) + U32(6 * static_cast<uint32_t>(depth - level));
        return bytes;
    };
    // The root does not count towards the cap, hence the one extra level.
    Read(nested(kFtkMaxChunkDepth + 1), "deepest.3ds");
    EXPECT_FALSE(FtkErrorPending()) << "64 levels below the root read";

    Reset();
    // Far more levels than the cap allows; the reader has to give up at the cap instead of
    // following them down.
    Read(nested(100000), "deeper.3ds");
    ASSERT_TRUE(FtkErrorPending());
    EXPECT_EQ(FtkErrorList()[0].code, ERR_INVALID_CHUNK);
    // More errors are raised than the list has slots. The first one is kept, and the entry behind
    // the last slot says that others were dropped.
    EXPECT_EQ(FtkErrorList()[kFtkErrorSlots].code, N_ERRORS) << "each level reports its failed read";
}

TEST_F(Ftk3dsChunksTest, EveryCutOfAFileFailsCleanly)
{
    const std::string sample = SampleFile(20);
    // Tries each proper prefix from the empty file up to one byte short. The whole sample is left
    // out, since it is the one size that must succeed.
    for (size_t size = 0; size < sample.size(); ++size) {
        Reset();
        chunkdb3ds* database = Read(sample.substr(0, size), "cut" + std::to_string(size) + ".3ds");
        // A cut inside a chunk's data may pass the reader and be noticed only on loading, so
        // either stage may report it.
        if (!FtkErrorPending())
            FtkLoadDatabase(database);
        EXPECT_TRUE(FtkErrorPending()) << size;
    }
}

TEST_F(Ftk3dsChunksTest, FailedAllocationsEndWithTheToolkitsErrors)
{
    const std::string sample = SampleFile(20);
    // Written before any watch exists, so preparing the input is not limited.
    const std::string input = WriteFile("in.3ds", sample);
    bool completed = false;
    // Each round allows one request more than the last, so the failure moves through opening,
    // reading, loading, writing and releasing until a round gets through without a refusal.
    for (long allowed = 0; !completed; ++allowed) {
        Reset();
        AllocationWatch watch(allowed);
        chunkdb3ds* database = nullptr;
        ftkfile3ds* file = FtkOpenFile(input.c_str(), "rb");
        // No result is checked between these calls. Each one must cope with what a failed one
        // before it left behind, such as a null file or database.
        FtkCreateDatabase(&database);
        FtkReadDatabase(file, database);
        FtkLoadDatabase(database);
        FtkCloseFile(file);
        ftkfile3ds* output = FtkOpenFile(Path("out.3ds").c_str(), "wb");
        FtkWriteDatabase(output, database);
        FtkCloseFile(output);
        FtkReleaseDatabase(&database);
        // The refusals decide and not the errors: a refused request that raised no error would
        // otherwise pass for a complete run.
        completed = !AllocationWatch::Refused();
        if (!completed) {
            ASSERT_TRUE(FtkErrorPending()) << allowed;
        }
    }
    // These checks see the last round, the one in which nothing was refused.
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(zeltest::ReadBytes(Path("out.3ds")), sample);
}
