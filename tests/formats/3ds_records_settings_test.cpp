// Scene settings and backgrounds: the settings chunks of MDATA, the ambient light, the three
// kinds of background and which one is used.

#include "3ds_records_support.h"

#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/scenesettings3ds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Ftk3dsSettingsTest = RecordsTest;

// Counts direct children only, so a chunk of the same tag deeper in the tree does not add to the
// result. The node is dereferenced at once, so a Find that came back empty must not be passed in.
int CountIn(chunknode3ds* node, int32_t tag)
{
    int count = 0;
    for (chunknode3ds* child = node->children; child; child = child->next)
        count += child->tag == tag ? 1 : 0;
    return count;
}

// COLOR_F and LIN_COLOR_F share this layout of three floats, which is why the tag is left to the
// caller.
std::string FloatColor(uint16_t tag, float r, float g, float b)
{
    return Chunk(tag, F32(r) + F32(g) + F32(b));
}

} // namespace

TEST_F(Ftk3dsSettingsTest, TheAmbientLightsBytesArePartsOf256)
{
    // Each row is the content of one AMBIENT_LIGHT chunk and the red it must give. A byte is
    // divided by 256, so 255 gives 0.99609375 and not 1. A float colour wins over a byte colour on
    // either side of it, and a linear colour wins over the plain one: 128 / 256 = 0.5 replaces 255
    // / 256.
    struct Case
    {
        std::string ambient;
        float red;
    } const cases[] = {
        {Chunk(COLOR_24, U8(255) + U8(255) + U8(255)), 0.99609375f},
        {FloatColor(COLOR_F, 0.5f, 0, 0) + Chunk(COLOR_24, U8(1) + U8(1) + U8(1)), 0.5f},
        {Chunk(COLOR_24, U8(255) + U8(0) + U8(0)) + Chunk(LIN_COLOR_24, U8(128) + U8(0) + U8(0)), 0.5f},
        {Chunk(LIN_COLOR_24, U8(64) + U8(0) + U8(0)) + FloatColor(LIN_COLOR_F, 0.75f, 0, 0), 0.75f},
    };
    for (const Case& c : cases) {
        Reset();
        Read(MeshFileOf(Chunk(AMBIENT_LIGHT, c.ambient)), "ambient.3ds");
        // Starting from null makes FtkGetSceneSettings create the record, filled with defaults for
        // what the file leaves out.
        scenesettings3ds* settings = nullptr;
        FtkGetSceneSettings(mDatabase, &settings);
        ASSERT_NE(settings, nullptr) << ErrorCodes();
        // Exact comparison works because these fractions are sums of powers of two, which a float
        // holds without rounding.
        EXPECT_EQ(settings->ambientlight.red, c.red) << &c - cases;
        EXPECT_EQ(settings->masterscale, 1.0f) << "the defaults where MDATA says nothing";
        FtkFreeSceneSettings(&settings);
        EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    }
}

TEST_F(Ftk3dsSettingsTest, SettingsPutTwiceAreThereOnce)
{
    NewDatabase();
    scenesettings3ds* settings = nullptr;
    FtkInitSceneSettings(&settings);
    settings->masterscale = 2.5f;
    settings->shadowmapsize = 1024;
    settings->oconsts = {1, 2, 3};
    FtkPutSceneSettings(mDatabase, settings);
    // The second put has a different value, so the checks below tell replacing from both appending
    // and ignoring.
    settings->masterscale = 4;
    FtkPutSceneSettings(mDatabase, settings);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    chunknode3ds* mdata = Find(MDATA);
    EXPECT_EQ(CountIn(mdata, MASTER_SCALE), 1);
    EXPECT_EQ(CountIn(mdata, AMBIENT_LIGHT), 1);
    // A put stores the colour in both float forms. Appending on the second put would give four
    // tags here.
    EXPECT_EQ(TagsBelow(Find(AMBIENT_LIGHT)), (std::vector<int32_t>{COLOR_F, LIN_COLOR_F}));
    FtkFreeSceneSettings(&settings);

    // The settings are fetched again after writing, so this also shows that the writer leaves them
    // intact in the database.
    Write(mDatabase);
    FtkGetSceneSettings(mDatabase, &settings);
    ASSERT_NE(settings, nullptr) << ErrorCodes();
    EXPECT_EQ(settings->masterscale, 4.0f);
    EXPECT_EQ(settings->shadowmapsize, 1024);
    EXPECT_EQ(settings->oconsts.z, 3.0f);
    EXPECT_EQ(FtkChunkDataAs<intdata3ds>(Find(MESH_VERSION))->value, 3) << "the writer gave the version its value";
    FtkFreeSceneSettings(&settings);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsSettingsTest, WithoutMDataTheRecordIsLeftAsItWas)
{
    // The root holds a version and no MDATA, so there is nothing to take settings or a backdrop
    // from.
    Read(Chunk(M3DMAGIC, Chunk(M3D_VERSION, U32(3))));
    scenesettings3ds* settings = nullptr;
    FtkInitSceneSettings(&settings);
    settings->masterscale = 7;
    // An existing record is passed in and keeps its 7, while the null backdrop pointer further
    // down stays null. Neither case raises an error.
    FtkGetSceneSettings(mDatabase, &settings);
    EXPECT_EQ(settings->masterscale, 7.0f);
    backdrop3ds* backdrop = nullptr;
    FtkGetBackdrop(mDatabase, &backdrop);
    EXPECT_EQ(backdrop, nullptr);
    FtkFreeSceneSettings(&settings);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();

    // A materials database cannot take scene settings: the put ends with the single code 6.
    NewDatabase(kDbMaterials);
    FtkInitSceneSettings(&settings);
    FtkPutSceneSettings(mDatabase, settings);
    EXPECT_EQ(ErrorCodes(), "6");
    FtkFreeSceneSettings(&settings);
}

TEST_F(Ftk3dsSettingsTest, ABackdropOfKindZeroLeavesNoUseChunk)
{
    Read(MeshFileOf(Chunk(USE_SOLID_BGND, "") + Chunk(USE_BIT_MAP, "")));
    backdrop3ds* backdrop = nullptr;
    FtkGetBackdrop(mDatabase, &backdrop);
    ASSERT_NE(backdrop, nullptr) << ErrorCodes();
    EXPECT_EQ(backdrop->use, kBackdropBitmap) << "a bitmap goes first";
    // Putting a record without a kind has to remove the use chunks that came with the file, not
    // merely add none.
    backdrop->use = kBackdropNone;
    FtkPutBackdrop(mDatabase, backdrop);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    for (int32_t tag : {USE_SOLID_BGND, USE_BIT_MAP, USE_V_GRADIENT})
        EXPECT_EQ(Find(tag), nullptr) << tag;

    backdrop->use = kBackdropGradient;
    FtkPutBackdrop(mDatabase, backdrop);
    // Going from gradient to solid must drop the earlier use chunk, or the database would name two
    // kinds at once.
    backdrop->use = kBackdropSolid;
    FtkPutBackdrop(mDatabase, backdrop);
    EXPECT_EQ(Find(USE_V_GRADIENT), nullptr);
    EXPECT_NE(Find(USE_SOLID_BGND), nullptr);
    FtkFreeBackdrop(&backdrop);
    EXPECT_EQ(backdrop, nullptr);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsSettingsTest, ABackdropReadsItsThreeKinds)
{
    // Plain colours fill top, middle and bottom in the order they appear, and linear ones are
    // counted separately. The single LIN_COLOR_F stands after two COLOR_F chunks but still belongs
    // to the top, turning its red from 1 to 0.5.
    const std::string gradient =
        Chunk(V_GRADIENT, F32(0.25f) + FloatColor(COLOR_F, 1, 0, 0) + FloatColor(COLOR_F, 0, 1, 0) +
                              FloatColor(LIN_COLOR_F, 0.5f, 0, 0) + FloatColor(COLOR_F, 0, 0, 1));
    Read(MeshFileOf(Chunk(BIT_MAP, Str(LongName(63))) + Chunk(SOLID_BGND, FloatColor(COLOR_F, 0.1f, 0.2f, 0.3f)) +
                    gradient + Chunk(USE_V_GRADIENT, "")));
    backdrop3ds* backdrop = nullptr;
    FtkGetBackdrop(mDatabase, &backdrop);
    ASSERT_NE(backdrop, nullptr) << ErrorCodes();
    EXPECT_EQ(std::string(backdrop->bitmap), LongName(63));
    EXPECT_EQ(backdrop->solid.green, 0.2f);
    EXPECT_EQ(backdrop->gradientmidpoint, 0.25f);
    EXPECT_EQ(backdrop->gradienttop.red, 0.5f) << "the first LIN_COLOR_F replaces the top";
    EXPECT_EQ(backdrop->gradientmiddle.green, 1.0f);
    EXPECT_EQ(backdrop->gradientbottom.blue, 1.0f);
    EXPECT_EQ(backdrop->use, kBackdropGradient);

    // NewDatabase releases the database the backdrop was read from; the record is used afterwards
    // and so must not depend on it.
    NewDatabase();
    FtkPutBackdrop(mDatabase, backdrop);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(TagsBelow(Find(V_GRADIENT)),
              (std::vector<int32_t>{COLOR_F, LIN_COLOR_F, COLOR_F, LIN_COLOR_F, COLOR_F, LIN_COLOR_F}));
    backdrop3ds* back = nullptr;
    FtkGetBackdrop(mDatabase, &back);
    ASSERT_NE(back, nullptr) << ErrorCodes();
    EXPECT_EQ(back->gradienttop.red, 0.5f);
    EXPECT_EQ(back->use, kBackdropGradient);
    FtkFreeBackdrop(&back);
    FtkFreeBackdrop(&backdrop);
}

TEST_F(Ftk3dsSettingsTest, CopiesReplaceTheTargetsChunks)
{
    Read(MeshFileOf(Chunk(MASTER_SCALE, F32(3)) + Chunk(AMBIENT_LIGHT, FloatColor(COLOR_F, 1, 1, 1)) +
                    Chunk(BIT_MAP, Str("sky.tga")) + Chunk(USE_BIT_MAP, "")),
         "source.3ds");
    chunkdb3ds* source = mDatabase;
    // The fixture gives up the source here. Otherwise NewDatabase would release it before anything
    // is copied.
    mDatabase = nullptr;
    NewDatabase();
    scenesettings3ds* settings = nullptr;
    FtkInitSceneSettings(&settings);
    // The target gets a default scale of 1 first, so that the copy has a chunk to replace.
    FtkPutSceneSettings(mDatabase, settings);
    FtkCopySceneSettings(mDatabase, source);
    FtkCopyBackdrop(mDatabase, source);
    // Releasing the source before the checks shows that the copied chunks stand on their own.
    FtkReleaseDatabase(&source);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    FtkGetSceneSettings(mDatabase, &settings);
    EXPECT_EQ(settings->masterscale, 3.0f);
    EXPECT_EQ(settings->ambientlight.red, 100.0f / 255.0f) << "the ambient light is not copied";
    backdrop3ds* backdrop = nullptr;
    FtkGetBackdrop(mDatabase, &backdrop);
    EXPECT_STREQ(backdrop->bitmap, "sky.tga");
    EXPECT_EQ(backdrop->use, kBackdropBitmap);
    EXPECT_EQ(CountIn(Find(MDATA), MASTER_SCALE), 1);
    FtkFreeBackdrop(&backdrop);
    FtkFreeSceneSettings(&settings);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}
