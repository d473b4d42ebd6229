// A scene of every record kind, put into a database, written, read and got back: the records
// come back field by field, and every block they took is given back.

#include "3ds_records_support.h"

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/kfrecords3ds.h"
#include "formats/mesh/3ds/toolkit/light3ds.h"
#include "formats/mesh/3ds/toolkit/material3ds.h"
#include "formats/mesh/3ds/toolkit/mesh3ds.h"
#include "formats/mesh/3ds/toolkit/scenesettings3ds.h"
#include "support/countingallocator.h"

#include "3ds_records_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <set>
#include <cstring>
#include <string>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

// One step of an eight-bit channel, about 0.0039. A value such as 0.9 falls between steps (0.9 *
// 255 is 229.5), so rounding to a whole step moves it by about half of this tolerance.
constexpr float kColorStep = 1.0f / 255.0f;

// Used for material and map colours. Light, backdrop and ambient colours go through ExpectPoint
// instead and must match exactly.
void ExpectColor(const fcolor3ds& a, const fcolor3ds& b, const char* what)
{
    EXPECT_NEAR(a.red, b.red, kColorStep) << what;
    EXPECT_NEAR(a.green, b.green, kColorStep) << what;
    EXPECT_NEAR(a.blue, b.blue, kColorStep) << what;
}

// There is no tolerance here: a coordinate has to come back as the same float.
void ExpectPoint(const point3ds& a, const point3ds& b, const char* what)
{
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
}

// Compares two arrays bit by bit, which is stricter than == for floats, since 0.0 and -0.0 differ.
// Both pointers may be null, but one alone fails. A fatal failure leaves only this helper, so the
// caller goes on with its next field.
template <typename T>
void ExpectBytes(const T* a, const T* b, size_t count, const char* what)
{
    ASSERT_EQ(a == nullptr, b == nullptr) << what;
    if (a) {
        EXPECT_EQ(std::memcmp(a, b, count * sizeof(T)), 0) << what;
    }
}

// The key counts must agree before the loop, because b.keys is indexed by a's count. With no keys
// the key arrays are not touched, though the values pointers must still be both null or both set.
template <typename T>
void ExpectTrack(const kftrack3ds<T>& a, const kftrack3ds<T>& b, const char* what)
{
    ASSERT_EQ(a.keycount, b.keycount) << what;
    EXPECT_EQ(a.flags, b.flags) << what;
    for (uint32_t i = 0; i < a.keycount; ++i) {
        const keyheader3ds& x = a.keys[i];
        const keyheader3ds& y = b.keys[i];
        EXPECT_EQ(x.frame, y.frame) << what;
        EXPECT_EQ(x.flags, y.flags) << what;
        EXPECT_EQ(x.tension, y.tension) << what;
        EXPECT_EQ(x.continuity, y.continuity) << what;
        EXPECT_EQ(x.bias, y.bias) << what;
        EXPECT_EQ(x.easeto, y.easeto) << what;
        EXPECT_EQ(x.easefrom, y.easefrom) << what;
    }
    // A value is compared over its whole size, so for a morph name the bytes after the terminator
    // count too.
    ExpectBytes(a.values, b.values, a.keycount, what);
}

// Each array is compared only after its count has been asserted equal, so no comparison reads past
// the shorter one. Keep that order when adding a field.
void ExpectSameMesh(const mesh3ds& a, const mesh3ds& b)
{
    EXPECT_STREQ(a.name, b.name);
    EXPECT_EQ(a.hidden, b.hidden);
    EXPECT_EQ(a.matte, b.matte);
    EXPECT_EQ(a.frozen, b.frozen);
    EXPECT_EQ(a.nocast + a.fast + a.vislofter + a.norcvshadow, b.nocast + b.fast + b.vislofter + b.norcvshadow);
    ASSERT_EQ(a.vertexcount, b.vertexcount);
    ExpectBytes(a.vertices, b.vertices, a.vertexcount, "vertices");
    ASSERT_EQ(a.vflagcount, b.vflagcount);
    ExpectBytes(a.vflags, b.vflags, a.vflagcount, "vertex flags");
    ASSERT_EQ(a.texvertcount, b.texvertcount);
    ExpectBytes(a.texverts, b.texverts, a.texvertcount, "texture vertices");
    EXPECT_EQ(a.usemapping, b.usemapping);
    EXPECT_EQ(a.mapping.maptype, b.mapping.maptype);
    // Compares everything from tilex to the end of the struct in one go. The length is the
    // struct's size less the offset of tilex, and maptype is checked separately above, so any
    // padding between the two is left out.
    EXPECT_EQ(std::memcmp(&a.mapping.tilex, &b.mapping.tilex, sizeof(mapping3ds) - offsetof(mapping3ds, tilex)), 0);
    ExpectBytes(a.matrix, b.matrix, 12, "matrix");
    ASSERT_EQ(a.facecount, b.facecount);
    ExpectBytes(a.faces, b.faces, a.facecount, "faces");
    // Smoothing has one entry per face and no count of its own, so facecount is its length.
    ExpectBytes(a.smoothing, b.smoothing, a.facecount, "smoothing");
    EXPECT_EQ(a.useboxmap, b.useboxmap);
    // The six names are compared whether or not useboxmap is set, so unused ones must match as
    // well.
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(a.boxmap[i], b.boxmap[i]);
    EXPECT_EQ(a.meshcolor, b.meshcolor);
    ASSERT_EQ(a.matgroupcount, b.matgroupcount);
    for (int g = 0; g < a.matgroupcount; ++g) {
        EXPECT_STREQ(a.matgroups[g].name, b.matgroups[g].name);
        // The group's face count is asserted before its face indexes are read, as with the mesh
        // arrays above.
        ASSERT_EQ(a.matgroups[g].count, b.matgroups[g].count);
        ExpectBytes(a.matgroups[g].faces, b.matgroups[g].faces, a.matgroups[g].count, "group faces");
    }
    EXPECT_EQ(a.procedural, b.procedural);
    EXPECT_STREQ(a.procname, b.procname);
    ASSERT_EQ(a.procsize, b.procsize);
    // procdata is untyped, and the cast to bytes makes procsize a byte count: 3 for the "abc" of
    // the test scene.
    ExpectBytes(static_cast<const uint8_t*>(a.procdata), static_cast<const uint8_t*>(b.procdata), a.procsize, "proc");
}

// The slot number goes into each message, because the same checks run for every slot of a material
// and a bare field name would not tell which map differs.
void ExpectSameMap(const texmap3ds& a, const texmap3ds& b, int slot)
{
    const std::string what = "slot " + std::to_string(slot);
    EXPECT_STREQ(a.name, b.name) << what;
    EXPECT_EQ(a.percent, b.percent) << what;
    EXPECT_EQ(a.tiling, b.tiling) << what;
    EXPECT_EQ(a.ignorealpha, b.ignorealpha) << what;
    EXPECT_EQ(a.filter, b.filter) << what;
    EXPECT_EQ(a.blur, b.blur) << what;
    EXPECT_EQ(a.mirror, b.mirror) << what;
    EXPECT_EQ(a.negative, b.negative) << what;
    EXPECT_EQ(a.uscale, b.uscale) << what;
    EXPECT_EQ(a.vscale, b.vscale) << what;
    EXPECT_EQ(a.uoffset, b.uoffset) << what;
    EXPECT_EQ(a.voffset, b.voffset) << what;
    EXPECT_EQ(a.rotation, b.rotation) << what;
    EXPECT_EQ(a.tint, b.tint) << what;
    // The tints get the colour tolerance. The scales, offsets and percentages above must match
    // exactly.
    ExpectColor(a.tint1, b.tint1, what.c_str());
    ExpectColor(a.tint2, b.tint2, what.c_str());
    ExpectColor(a.redtint, b.redtint, what.c_str());
    ExpectColor(a.greentint, b.greentint, what.c_str());
    ExpectColor(a.bluetint, b.bluetint, what.c_str());
    ASSERT_EQ(a.procsize, b.procsize) << what;
    ExpectBytes(static_cast<const uint8_t*>(a.procdata), static_cast<const uint8_t*>(b.procdata), a.procsize, what.c_str());
}

// Only the three colours may drift by a step. Scalars such as a transparency of 0.1 are compared
// with ==, so a conversion that changes their last bit fails here.
void ExpectSameMaterial(const material3ds& a, const material3ds& b)
{
    EXPECT_STREQ(a.name, b.name);
    ExpectColor(a.ambient, b.ambient, "ambient");
    ExpectColor(a.diffuse, b.diffuse, "diffuse");
    ExpectColor(a.specular, b.specular, "specular");
    EXPECT_EQ(a.shininess, b.shininess);
    EXPECT_EQ(a.shinstrength, b.shinstrength);
    EXPECT_EQ(a.blur, b.blur);
    EXPECT_EQ(a.transparency, b.transparency);
    EXPECT_EQ(a.transfalloff, b.transfalloff);
    EXPECT_EQ(a.selfillumpct, b.selfillumpct);
    EXPECT_EQ(a.wiresize, b.wiresize);
    EXPECT_EQ(a.shading, b.shading);
    EXPECT_EQ(a.useblur, b.useblur);
    EXPECT_EQ(a.usefalloff, b.usefalloff);
    EXPECT_EQ(a.twosided, b.twosided);
    EXPECT_EQ(a.selfillum, b.selfillum);
    EXPECT_EQ(a.additive, b.additive);
    EXPECT_EQ(a.wireabs, b.wireabs);
    EXPECT_EQ(a.facemap, b.facemap);
    EXPECT_EQ(a.soften, b.soften);
    // Runs over all slots, not just the filled ones, so a map that turns up in a slot the scene
    // left alone is noticed.
    for (int slot = 0; slot < kMaterialSlots; ++slot)
        ExpectSameMap(a.maps[slot], b.maps[slot], slot);
    EXPECT_EQ(a.autoreflection.use, b.autoreflection.use);
    EXPECT_EQ(a.autoreflection.firstframeonly, b.autoreflection.firstframeonly);
    EXPECT_EQ(a.autoreflection.flatmirror, b.autoreflection.flatmirror);
    EXPECT_EQ(a.autoreflection.size, b.autoreflection.size);
    EXPECT_EQ(a.autoreflection.framestep, b.autoreflection.framestep);
}

// Serves both kinds of light. The spot pointer decides: null on both sides ends the comparison
// early, which is the omni's case.
void ExpectSameLight(const light3ds& a, const light3ds& b)
{
    EXPECT_STREQ(a.name, b.name);
    ExpectPoint(a.position, b.position, "position");
    // The three channels are passed as a point to get exact comparison rather than the tolerance
    // of ExpectColor.
    ExpectPoint({a.color.red, a.color.green, a.color.blue}, {b.color.red, b.color.green, b.color.blue}, "colour");
    EXPECT_EQ(a.multiplier, b.multiplier);
    EXPECT_EQ(a.off, b.off);
    EXPECT_EQ(a.attenuate, b.attenuate);
    EXPECT_EQ(a.innerrange, b.innerrange);
    EXPECT_EQ(a.outerrange, b.outerrange);
    // The exclude list is read without a null check, so a light must carry a list even when it
    // excludes nothing, as the scene's spot light does.
    ASSERT_EQ(a.exclude->count, b.exclude->count);
    for (uint32_t i = 0; i < a.exclude->count; ++i)
        EXPECT_STREQ(a.exclude->items[i], b.exclude->items[i]);
    // Asserting that both or neither have spot data makes the two dereferences below valid after a
    // check of a.spot alone.
    ASSERT_EQ(a.spot == nullptr, b.spot == nullptr);
    if (!a.spot)
        return;
    const spotdata3ds& x = *a.spot;
    const spotdata3ds& y = *b.spot;
    ExpectPoint(x.target, y.target, "target");
    EXPECT_EQ(x.hotspot, y.hotspot);
    EXPECT_EQ(x.falloff, y.falloff);
    EXPECT_EQ(x.roll, y.roll);
    EXPECT_EQ(x.aspect, y.aspect);
    EXPECT_EQ(x.shadowed, y.shadowed);
    EXPECT_EQ(x.raytraced, y.raytraced);
    EXPECT_EQ(x.localshadow, y.localshadow);
    EXPECT_EQ(x.bias, y.bias);
    EXPECT_EQ(x.filter, y.filter);
    EXPECT_EQ(x.mapsize, y.mapsize);
    EXPECT_EQ(x.raybias, y.raybias);
    EXPECT_EQ(x.rectangular, y.rectangular);
    EXPECT_EQ(x.showcone, y.showcone);
    EXPECT_EQ(x.overshoot, y.overshoot);
    EXPECT_EQ(x.projector, y.projector);
    // The projector name is a pointer that may be null. EXPECT_STREQ takes two nulls as equal and
    // a null against a string as a failure.
    EXPECT_STREQ(x.projectorname, y.projectorname);
}

void ExpectSameKfMesh(const kfmesh3ds& a, const kfmesh3ds& b)
{
    EXPECT_STREQ(a.name, b.name);
    EXPECT_STREQ(a.parent, b.parent);
    EXPECT_STREQ(a.instance, b.instance);
    EXPECT_EQ(a.flags1, b.flags1);
    EXPECT_EQ(a.flags2, b.flags2);
    ExpectPoint(a.pivot, b.pivot, "pivot");
    ExpectPoint(a.boundmin, b.boundmin, "bounding box");
    ExpectPoint(a.boundmax, b.boundmax, "bounding box");
    EXPECT_EQ(a.morphsmooth, b.morphsmooth);
    ExpectTrack(a.position, b.position, "position");
    ExpectTrack(a.rotation, b.rotation, "rotation");
    ExpectTrack(a.scale, b.scale, "scale");
    ExpectTrack(a.morph, b.morph, "morph");
    // The hide track has no values to compare and is checked only by the frames of its keys, so
    // ExpectTrack is not used for it.
    ASSERT_EQ(a.hide.keycount, b.hide.keycount);
    for (uint32_t i = 0; i < a.hide.keycount; ++i)
        EXPECT_EQ(a.hide.keys[i].frame, b.hide.keys[i].frame);
}

// A template, so that omni, spot and camera nodes can share these checks through their common
// field names alone. Object nodes have further fields and use ExpectSameKfMesh.
template <typename Node>
void ExpectSameHeader(const Node& a, const Node& b)
{
    EXPECT_STREQ(a.name, b.name);
    EXPECT_STREQ(a.parent, b.parent);
    EXPECT_EQ(a.flags1, b.flags1);
    EXPECT_EQ(a.flags2, b.flags2);
}

// For the nodes that aim at something, the spot and the camera. The target has its own parent,
// flags and track beside those of the node.
template <typename Node>
void ExpectSameTarget(const Node& a, const Node& b)
{
    EXPECT_STREQ(a.targetparent, b.targetparent);
    EXPECT_EQ(a.targetflags1, b.targetflags1);
    EXPECT_EQ(a.targetflags2, b.targetflags2);
    ExpectTrack(a.target, b.target, "target");
}

// Dereferences every pointer of both scenes, so the caller must first make sure that none is null.
void ExpectSameScene(const Scene& a, const Scene& b)
{
    ExpectSameMesh(*a.mesh, *b.mesh);
    ExpectSameMaterial(*a.red, *b.red);
    ExpectSameMaterial(*a.blue, *b.blue);

    const camera3ds& c = *a.camera;
    const camera3ds& d = *b.camera;
    EXPECT_STREQ(c.name, d.name);
    ExpectPoint(c.position, d.position, "camera");
    ExpectPoint(c.target, d.target, "camera target");
    EXPECT_EQ(c.roll, d.roll);
    EXPECT_EQ(c.fov, d.fov);
    EXPECT_EQ(c.showcone, d.showcone);
    EXPECT_EQ(c.nearrange, d.nearrange);
    EXPECT_EQ(c.farrange, d.farrange);

    ExpectSameLight(*a.omni, *b.omni);
    ExpectSameLight(*a.spot, *b.spot);

    const backdrop3ds& e = *a.backdrop;
    const backdrop3ds& f = *b.backdrop;
    EXPECT_STREQ(e.bitmap, f.bitmap);
    // Pointers to members let one loop body compare the same colour in both backdrops, four
    // colours in turn.
    for (auto color : {&backdrop3ds::solid, &backdrop3ds::gradienttop, &backdrop3ds::gradientmiddle,
                       &backdrop3ds::gradientbottom})
        ExpectPoint({(e.*color).red, (e.*color).green, (e.*color).blue}, {(f.*color).red, (f.*color).green, (f.*color).blue},
                    "backdrop colour");
    EXPECT_EQ(e.gradientmidpoint, f.gradientmidpoint);
    EXPECT_EQ(e.use, f.use);

    const scenesettings3ds& g = *a.settings;
    const scenesettings3ds& h = *b.settings;
    EXPECT_EQ(g.masterscale, h.masterscale);
    EXPECT_EQ(g.shadowbias, h.shadowbias);
    EXPECT_EQ(g.raybias, h.raybias);
    EXPECT_EQ(g.shadowmapsize, h.shadowmapsize);
    EXPECT_EQ(g.shadowfilter, h.shadowfilter);
    ExpectPoint({g.ambientlight.red, g.ambientlight.green, g.ambientlight.blue},
                {h.ambientlight.red, h.ambientlight.green, h.ambientlight.blue}, "ambient light");
    ExpectPoint(g.oconsts, h.oconsts, "O_CONSTS");

    ExpectSameKfMesh(*a.dummy, *b.dummy);
    ExpectSameKfMesh(*a.box, *b.box);
    ExpectSameHeader(*a.omninode, *b.omninode);
    ExpectTrack(a.omninode->position, b.omninode->position, "omni position");
    ExpectTrack(a.omninode->color, b.omninode->color, "omni colour");
    ExpectSameHeader(*a.spotnode, *b.spotnode);
    ExpectTrack(a.spotnode->position, b.spotnode->position, "spot position");
    ExpectTrack(a.spotnode->color, b.spotnode->color, "spot colour");
    ExpectTrack(a.spotnode->hotspot, b.spotnode->hotspot, "hotspot");
    ExpectTrack(a.spotnode->falloff, b.spotnode->falloff, "falloff");
    ExpectTrack(a.spotnode->roll, b.spotnode->roll, "spot roll");
    ExpectSameTarget(*a.spotnode, *b.spotnode);
    ExpectSameHeader(*a.cameranode, *b.cameranode);
    ExpectTrack(a.cameranode->position, b.cameranode->position, "camera position");
    ExpectTrack(a.cameranode->fov, b.cameranode->fov, "field of view");
    ExpectTrack(a.cameranode->roll, b.cameranode->roll, "camera roll");
    ExpectSameTarget(*a.cameranode, *b.cameranode);

    EXPECT_EQ(a.time->animlength, b.time->animlength);
    EXPECT_EQ(a.time->curframe, b.time->curframe);
    EXPECT_EQ(a.time->segment.use, b.time->segment.use);
    EXPECT_EQ(a.time->segment.first, b.time->segment.first);
    EXPECT_EQ(a.time->segment.last, b.time->segment.last);
}

// Refuses every allocation after the first `allowed` ones, and keeps the blocks it gave out.
class FailingAllocations
{
public:
    // A negative count means no limit. The counters and the block set are reset before the
    // handlers go in, so nothing from an earlier run is counted in this one. The state is static,
    // so only one object may exist at a time.
    explicit FailingAllocations(long allowed)
    {
        sAllowed = allowed;
        sCalls = 0;
        sRefused = false;
        Live().clear();
        SetMallocHandler(&Malloc);
        SetCallocHandler(&Calloc);
        SetReallocHandler(&Realloc);
        SetFreeHandler(&Free);
    }
    // Puts back the handlers of a default-constructed allocator, not the ones found at
    // construction. It therefore cannot be nested inside another allocator hook such as
    // CountingAllocator, which it would switch off.
    ~FailingAllocations()
    {
        const KZelDefaultMemoryAllocator defaults;
        SetMallocHandler(defaults.mMallocHandler);
        SetCallocHandler(defaults.mCallocHandler);
        SetReallocHandler(defaults.mReallocHandler);
        SetFreeHandler(defaults.mFreeHandler);
    }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    static bool Refused() { return sRefused; }
    // Counts refused calls as well as granted ones, and reallocations along with new blocks.
    static long Calls() { return sCalls; }
    // Returns the set itself by reference, since the handlers insert into it and erase from it.
    static std::set<void*>& Live()
    {
        static std::set<void*> live;
        return live;
    }

private:
    // Counts first, then compares. With sAllowed at 2, calls 1 and 2 pass, call 3 is refused, and
    // so is every later one because the count never goes down. A run therefore meets lasting
    // failure, not a single gap.
    static bool Take()
    {
        ++sCalls;
        if (sAllowed >= 0 && sCalls > sAllowed) {
            sRefused = true;
            return false;
        }
        return true;
    }
    // A null from the C library is passed on but not recorded, so an empty set means that every
    // block given out has come back.
    static void* Keep(void* block)
    {
        if (block)
            Live().insert(block);
        return block;
    }
    static void* Malloc(size_t size) { return Take() ? Keep(std::malloc(size)) : nullptr; }
    static void* Calloc(size_t count, size_t size) { return Take() ? Keep(std::calloc(count, size)) : nullptr; }
    // When the call is refused or fails, the old block stays valid and stays in the set, so the
    // caller still has to free it.
    static void* Realloc(void* block, size_t size)
    {
        if (!Take())
            return nullptr;
        void* moved = std::realloc(block, size);
        // The old address is erased before the new one is inserted. If the block grew in place the
        // two are equal, and the other order would drop a live block from the set.
        if (moved && block)
            Live().erase(block);
        return Keep(moved);
    }
    static void Free(void* block)
    {
        // Erasing an address that is not in the set does nothing, which covers null and blocks
        // made before the handlers were installed.
        Live().erase(block);
        std::free(block);
    }

    // The handlers are static functions with no object to reach, so their state has to be static
    // too.
    static inline long sAllowed = -1;
    static inline long sCalls = 0;
    static inline bool sRefused = false;
};

// Puts the scene, writes, reads and gets it back as a caller would: stopping at the first
// error. Frees whatever it made.
void PutWriteReadGet(Scene& scene, const std::string& path)
{
    chunkdb3ds* written = nullptr;
    FtkCreateDatabase(&written);
    FtkInitDatabaseKind(written, kDbMeshFile);
    // Each stage runs only while no error is pending, so a failed allocation in one stage is not
    // followed by work on a half-made database.
    if (!FtkErrorPending())
        Put(written, scene);
    if (!FtkErrorPending()) {
        ftkfile3ds* output = FtkOpenFile(path.c_str(), "wb");
        FtkWriteDatabase(output, written);
        FtkCloseFile(output);
    }
    // Released before the early return, so the failing path gives the database back too.
    FtkReleaseDatabase(&written);
    if (FtkErrorPending())
        return;
    chunkdb3ds* read = nullptr;
    FtkCreateDatabase(&read);
    ftkfile3ds* input = FtkOpenFile(path.c_str(), "rb");
    if (input)
        FtkReadDatabase(input, read);
    // Declared after the databases and destroyed at the end of the function, when the read
    // database is already gone. The records it holds must therefore own their memory. If Get stops
    // partway, the destructor still frees what was filled.
    Scene back;
    if (!FtkErrorPending())
        Get(read, back);
    // Closed only after Get has run, and reached on the failing path as well, so neither the file
    // nor the database outlives the call.
    FtkCloseFile(input);
    FtkReleaseDatabase(&read);
}

} // namespace

TEST(Ftk3dsRoundTrip, EveryRecordComesBackAndEveryBlockIsGivenBack)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "scene.3ds";
    // Installed before the first toolkit call of the test, so that the blocks of the scene, the
    // databases and the files are all seen.
    zeltest::CountingAllocator counting;
    ASSERT_TRUE(counting.Installed());
    // Open files and pending errors are shared by the whole process. Clearing them keeps what an
    // earlier test left from failing this one.
    FtkCloseAllFiles();
    FtkClearErrors();
    {
        // The inner block ends the life of both scenes before the live blocks are counted. Without
        // it their records would show up as leaks.
        Scene scene;
        MakeMesh(scene);
        MakeMaterials(scene);
        MakeCameraAndLights(scene);
        MakeSettings(scene);
        MakeNodes(scene);
        // Checked after building, after putting and after writing, so that a failure is reported
        // at the stage that caused it.
        ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();

        chunkdb3ds* written = nullptr;
        FtkCreateDatabase(&written);
        FtkInitDatabaseKind(written, kDbMeshFile);
        Put(written, scene);
        ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
        ftkfile3ds* output = FtkOpenFile(path.c_str(), "wb");
        FtkWriteDatabase(output, written);
        FtkCloseFile(output);
        FtkReleaseDatabase(&written);
        ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();

        chunkdb3ds* read = nullptr;
        FtkCreateDatabase(&read);
        ftkfile3ds* input = FtkOpenFile(path.c_str(), "rb");
        FtkReadDatabase(input, read);
        EXPECT_EQ(FtkCountMeshes(read), 1u);
        EXPECT_EQ(FtkCountMaterials(read), 2u);
        // The two object nodes are the dummy and the box. The omni, spot and camera nodes have
        // other tags and do not count here.
        EXPECT_EQ(FtkCountNodes(read, OBJECT_NODE_TAG), 2u);
        Scene back;
        Get(read, back);
        ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
        // ExpectSameScene dereferences all of these, so a record that did not come back has to
        // stop the test here.
        ASSERT_TRUE(back.mesh && back.red && back.blue && back.camera && back.omni && back.spot && back.backdrop &&
                    back.settings && back.dummy && back.box && back.omninode && back.spotnode && back.cameranode &&
                    back.time);
        ExpectSameScene(scene, back);
        FtkCloseFile(input);
        FtkReleaseDatabase(&read);
    }
    // Must come before the count below, so that a file still open does not pass for lost blocks.
    FtkCloseAllFiles();
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_TRUE(zeltest::CountingAllocator::Live().empty()) << zeltest::CountingAllocator::Live().size() << " blocks";
}

TEST(Ftk3dsRoundTrip, AFailedAllocationAnywhereEndsWithAnErrorAndLeavesNothing)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "scene.3ds";
    FtkCloseAllFiles();
    FtkClearErrors();
    // Built before any failing handlers are installed, so its own blocks are neither refused nor
    // counted. Every round puts the same scene again.
    Scene scene;
    MakeMesh(scene);
    MakeMaterials(scene);
    MakeCameraAndLights(scene);
    MakeSettings(scene);
    MakeNodes(scene);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();

    long total = 0;
    {
        // A dry run with no limit, which counts how many allocations a whole pass makes.
        FailingAllocations all(-1);
        PutWriteReadGet(scene, path);
        // Done while the counting handlers are still in place, so that the frees it causes are
        // seen by them.
        FtkCloseAllFiles();
        total = FailingAllocations::Calls();
    }
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    // Every allocation point would take long under the sanitizers; a few hundred spread over
    // them reach every kind of record.
    const long step = std::max(1L, total / 400);
    // Integer division sets the stride: 1200 calls give a step of 3 and 400 rounds, while 300
    // calls give 0, raised to 1. As allowed stays below total, even the last possible round, total
    // - 1, has one call left to refuse.
    for (long allowed = 0; allowed < total; allowed += step) {
        // The previous round ended with an error pending on purpose. Left in place, it would stop
        // PutWriteReadGet before it put anything.
        FtkClearErrors();
        FailingAllocations failing(allowed);
        PutWriteReadGet(scene, path);
        FtkCloseAllFiles();
        EXPECT_TRUE(FailingAllocations::Refused()) << allowed;
        EXPECT_TRUE(FtkErrorPending()) << "a refused allocation after " << allowed << " went unreported";
        // Read while the handlers are still installed. The next round's constructor clears the
        // set, so a leak is reported only for the round that made it.
        EXPECT_TRUE(FailingAllocations::Live().empty()) << FailingAllocations::Live().size() << " blocks left after "
                                                        << allowed;
    }
    // The last round leaves its error pending, and later tests in the process would see it.
    FtkClearErrors();
}
