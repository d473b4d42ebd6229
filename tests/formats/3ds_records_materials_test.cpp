// Material records: percentages, colours, texture-map slots and automatic reflection, to and
// from MAT_ENTRY chunks.

#include "3ds_records_support.h"

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/material3ds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Ftk3dsMaterialsTest = RecordsTest;

// Wraps a value in hundredths as an INT_PERCENTAGE inside the given tag, so 40 should come back
// from the reader as 0.4.
std::string Percent(uint16_t tag, uint16_t hundredths)
{
    return Chunk(tag, Chunk(INT_PERCENTAGE, U16(hundredths)));
}

// Red comes first. A byte of 51 stands for 51 / 255 = 0.2, which is the blue that Entry stores and
// a later test reads back as diffuse.blue.
std::string Color24(uint16_t tag, uint8_t r, uint8_t g, uint8_t b)
{
    return Chunk(tag, Chunk(COLOR_24, U8(r) + U8(g) + U8(b)));
}

// Builds the smallest entry these tests treat as complete: a name, then a diffuse and a specular
// colour that both hold a COLOR_24. The extra children follow in the order given. The copy test
// compares written bytes with this output, so the order of the children here has to match the
// writer's.
std::string Entry(const std::string& name, const std::string& more)
{
    return Chunk(MAT_ENTRY, Chunk(MAT_NAME, Str(name)) + Color24(MAT_DIFFUSE, 255, 0, 51) +
                                Color24(MAT_SPECULAR, 0, 0, 0) + more);
}

// Looks among the children of the given chunk and returns -1 when the tag is absent. None of the
// values expected in this file is -1, so a missing chunk fails the comparison instead of passing
// as a zero.
int16_t ShortIn(chunknode3ds* chunk, int32_t tag)
{
    chunknode3ds* found = FtkFindChunk(chunk, tag);
    return found ? FtkChunkDataAs<shortdata3ds>(found)->value : -1;
}

} // namespace

TEST_F(Ftk3dsMaterialsTest, InitGivesEverySlotItsDefaults)
{
    // The pointer has to start as null, because FtkInitMaterial also takes an existing record and
    // frees what that record holds.
    material3ds* material = nullptr;
    FtkInitMaterial(&material);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shading, 3);
    EXPECT_EQ(material->wiresize, 1.0f);
    EXPECT_EQ(material->autoreflection.size, 100);
    EXPECT_EQ(material->autoreflection.framestep, 1);
    for (const texmap3ds& map : material->maps) {
        EXPECT_EQ(map.tiling, kTilingTile);
        EXPECT_EQ(map.uscale, 1.0f);
        EXPECT_EQ(map.tint2.blue, 1.0f);
        EXPECT_EQ(map.redtint.red, 1.0f);
        EXPECT_EQ(map.bluetint.red, 0.0f);
    }
    // The block comes from the SDK allocator because the record takes ownership of it: the second
    // FtkInitMaterial frees it while resetting the slot.
    material->maps[kSlotBump].procdata = ZelSdkMalloc(4);
    material->maps[kSlotBump].procsize = 4;
    FtkInitMaterial(&material);
    EXPECT_EQ(material->maps[kSlotBump].procdata, nullptr) << "freed, not lost";
    FtkFreeMaterial(&material);
    EXPECT_EQ(material, nullptr);
}

TEST_F(Ftk3dsMaterialsTest, PercentagesAreWrittenAsHundredths)
{
    NewDatabase();
    material3ds* material = nullptr;
    FtkInitMaterial(&material);
    std::strcpy(material->name, "Glass");
    // The sign does not fit in the percentage: the chunk is expected to hold plain 25, yet the
    // record read back has -0.25. The entry therefore has to carry the direction separately, and
    // MAT_XPFALLIN is among the expected tags.
    material->transfalloff = -0.25f;
    // Hundredths are cut, not rounded: 0.339 gives 33.9, is stored as 33 and comes back as 0.33.
    // Rounding would store 34.
    material->shininess = 0.339f;
    FtkPutMaterial(mDatabase, material);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    chunknode3ds* entry = Find(MAT_ENTRY);
    EXPECT_EQ(ShortIn(FtkFindChunk(entry, MAT_XPFALL), INT_PERCENTAGE), 25);
    EXPECT_EQ(ShortIn(FtkFindChunk(entry, MAT_SHININESS), INT_PERCENTAGE), 33);
    // Both the set of children and their order are fixed here. No map chunk is expected, since no
    // slot has a name and automatic reflection is off.
    const std::vector<int32_t> expected{MAT_NAME,         MAT_AMBIENT,    MAT_DIFFUSE, MAT_SPECULAR,   MAT_SHININESS,
                                        MAT_SHIN2PCT,     MAT_TRANSPARENCY, MAT_XPFALL, MAT_XPFALLIN, MAT_REFBLUR,
                                        MAT_SHADING,      MAT_SELF_ILPCT, MAT_WIRESIZE};
    EXPECT_EQ(TagsBelow(entry), expected);
    EXPECT_EQ(TagsBelow(FtkFindChunk(entry, MAT_AMBIENT)), (std::vector<int32_t>{COLOR_24, LIN_COLOR_24}));

    material3ds* back = nullptr;
    FtkGetMaterial(mDatabase, "Glass", &back);
    ASSERT_NE(back, nullptr) << ErrorCodes();
    EXPECT_EQ(back->transfalloff, -0.25f);
    EXPECT_EQ(back->shininess, 0.33f);
    FtkFreeMaterial(&back);
    FtkFreeMaterial(&material);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsMaterialsTest, MapsWriteWhatDiffersFromTheirDefaults)
{
    // Each row changes one texture slot that otherwise has its defaults, then states which
    // children MAT_TEXMAP gets and which bits end up in MAT_MAP_TILING. Paired values are written
    // together: changing the v scale alone also brings out MAT_MAP_USCALE.
    struct Case
    {
        const char* what;
        void (*change)(texmap3ds&);
        std::vector<int32_t> tags;
        uint16_t tiling;
    } const cases[] = {
        {"defaults", [](texmap3ds&) {}, {INT_PERCENTAGE, MAT_MAPNAME, MAT_MAP_TILING}, 0},
        {"v scale 2", [](texmap3ds& m) { m.vscale = 2; },
         {INT_PERCENTAGE, MAT_MAPNAME, MAT_MAP_TILING, MAT_MAP_USCALE, MAT_MAP_VSCALE}, 0},
        {"an offset, a rotation, a blur",
         [](texmap3ds& m) {
             // The u offset alone is changed, but the v offset is expected too, because the two
             // are written as a pair.
             m.uoffset = 0.5f;
             m.rotation = 30;
             m.blur = 0.1f;
         },
         {INT_PERCENTAGE, MAT_MAPNAME, MAT_MAP_TILING, MAT_MAP_UOFFSET, MAT_MAP_VOFFSET, MAT_MAP_ANG, MAT_MAP_TEXBLUR}, 0},
        {"tint 3", [](texmap3ds& m) { m.tint = kTintThree; },
         {INT_PERCENTAGE, MAT_MAPNAME, MAT_MAP_TILING, MAT_MAP_COL1, MAT_MAP_COL2}, 0xC0},
        {"tint 4 and decal", [](texmap3ds& m) {
             // 0x211 is 0x200 for the RGB tint plus 0x11 for the decal tiling. This tint writes
             // three colours, where tint 3 writes MAT_MAP_COL1 and MAT_MAP_COL2.
             m.tint = kTintRGB;
             m.tiling = kTilingDecal;
         },
         {INT_PERCENTAGE, MAT_MAPNAME, MAT_MAP_TILING, MAT_MAP_RCOL, MAT_MAP_GCOL, MAT_MAP_BCOL}, 0x211},
        {"both, mirrored, negative, filtered, alpha ignored",
         [](texmap3ds& m) {
             // Tiling "both" is bit 0x01. The four switches supply the rest: 0x100 + 0x20 + 0x08 +
             // 0x02 + 0x01 = 0x12B. They live in the tiling word, so no further child is expected.
             m.tiling = kTilingBoth;
             m.mirror = m.negative = m.ignorealpha = 1;
             m.filter = 1;
         },
         {INT_PERCENTAGE, MAT_MAPNAME, MAT_MAP_TILING}, 0x12B},
    };
    for (const Case& c : cases) {
        // Errors pile up until they are reset, so each row has to begin without those of the row
        // before it.
        Reset();
        NewDatabase();
        material3ds* material = nullptr;
        FtkInitMaterial(&material);
        std::strcpy(material->name, "M");
        // The name is what makes the slot count as used. Without it the "defaults" row would have
        // no MAT_TEXMAP to look at.
        std::strcpy(material->maps[kSlotTexture].name, "wood.tga");
        c.change(material->maps[kSlotTexture]);
        FtkPutMaterial(mDatabase, material);
        chunknode3ds* map = Find(MAT_TEXMAP);
        ASSERT_NE(map, nullptr) << c.what << ErrorCodes();
        EXPECT_EQ(TagsBelow(map), c.tags) << c.what;
        // The cast compares the bits as unsigned. A missing chunk turns from -1 into 0xFFFF, which
        // matches no row.
        EXPECT_EQ(static_cast<uint16_t>(ShortIn(map, MAT_MAP_TILING)), c.tiling) << c.what;

        material3ds* back = nullptr;
        FtkGetMaterial(mDatabase, "M", &back);
        ASSERT_NE(back, nullptr) << c.what << ErrorCodes();
        const texmap3ds& in = material->maps[kSlotTexture];
        const texmap3ds& out = back->maps[kSlotTexture];
        EXPECT_EQ(out.tiling, in.tiling) << c.what;
        EXPECT_EQ(out.tint, in.tint) << c.what;
        EXPECT_EQ(out.vscale, in.vscale) << c.what;
        // Comparing sums is enough for these rows: the four switches add up to 4 in the last row
        // and to 0 in the others.
        EXPECT_EQ(out.mirror + out.negative + out.ignorealpha + out.filter,
                  in.mirror + in.negative + in.ignorealpha + in.filter)
            << c.what;
        FtkFreeMaterial(&back);
        FtkFreeMaterial(&material);
        EXPECT_FALSE(FtkErrorPending()) << c.what << ErrorCodes();
    }
}

TEST_F(Ftk3dsMaterialsTest, TilingBitsReadAsTheirKinds)
{
    // The rows also settle what happens when several tint bits are set. 0x80 wins over 0x200, so
    // 0x280 reads as tint two, while 0x200 wins over 0x40, so 0x240 reads as RGB. For tiling, 0x01
    // alone means both, and together with 0x10 it means decal.
    struct Case
    {
        uint16_t bits;
        int32_t tiling;
        int32_t tint;
    } const cases[] = {
        {0x11, kTilingDecal, kTintNone}, {0x01, kTilingBoth, kTintNone}, {0x00, kTilingTile, kTintNone},
        {0x40, kTilingTile, kTintOne},   {0x80, kTilingTile, kTintTwo},  {0xC0, kTilingTile, kTintThree},
        {0x200, kTilingTile, kTintRGB},  {0x280, kTilingTile, kTintTwo}, {0x240, kTilingTile, kTintRGB},
    };
    for (const Case& c : cases) {
        Reset();
        // The chunk is built by hand so that the bits reach the reader exactly as listed,
        // including combinations such as 0x280 that do not come from a single tint value.
        Read(MeshFileOf(Entry("M", Chunk(MAT_TEXMAP, Chunk(MAT_MAPNAME, Str("a")) + Chunk(MAT_MAP_TILING, U16(c.bits))))),
             "tiling.3ds");
        material3ds* material = nullptr;
        FtkGetMaterialAt(mDatabase, 0, &material);
        ASSERT_NE(material, nullptr) << ErrorCodes();
        EXPECT_EQ(material->maps[kSlotTexture].tiling, c.tiling) << std::hex << c.bits;
        EXPECT_EQ(material->maps[kSlotTexture].tint, c.tint) << std::hex << c.bits;
        FtkFreeMaterial(&material);
    }
}

TEST_F(Ftk3dsMaterialsTest, AutomaticReflectionWritesAReflectionMapEvenWithoutName)
{
    NewDatabase();
    material3ds* material = nullptr;
    FtkInitMaterial(&material);
    std::strcpy(material->name, "Mirror");
    // In the order of the fields: use, first frame only, flat mirror, a map size of 256 and a
    // frame step of 3.
    material->autoreflection = {1, 1, 1, 256, 3};
    FtkPutMaterial(mDatabase, material);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    chunknode3ds* reflection = Find(MAT_REFLMAP);
    ASSERT_NE(reflection, nullptr);
    // Unlike a named map, this one has no MAT_MAP_TILING; the name chunk is present but holds an
    // empty string.
    EXPECT_EQ(TagsBelow(reflection), (std::vector<int32_t>{INT_PERCENTAGE, MAT_MAPNAME}));
    EXPECT_STREQ(FtkChunkDataAs<stringdata3ds>(FtkFindChunk(reflection, MAT_MAPNAME))->text, "");
    auto* cubic = FtkChunkDataAs<acubicdata3ds>(Find(MAT_ACUBIC));
    ASSERT_NE(cubic, nullptr);
    EXPECT_EQ(cubic->shadelevel + cubic->antialias, 0) << "the leading bytes are 0";
    // 0x19 is 0x01 + 0x08 + 0x10, one bit for each of the three switches set above.
    EXPECT_EQ(cubic->flags, 0x19);
    EXPECT_EQ(cubic->mapsize, 256u);

    material3ds* back = nullptr;
    FtkGetMaterial(mDatabase, "Mirror", &back);
    ASSERT_NE(back, nullptr) << ErrorCodes();
    EXPECT_EQ(back->autoreflection.use, 1);
    EXPECT_EQ(back->autoreflection.firstframeonly, 1);
    EXPECT_EQ(back->autoreflection.flatmirror, 1);
    EXPECT_EQ(back->autoreflection.framestep, 3);
    FtkFreeMaterial(&back);
    FtkFreeMaterial(&material);
}

TEST_F(Ftk3dsMaterialsTest, ChildrenTheReaderDoesNotKnowArePassedBy)
{
    // Known and unknown children alternate on purpose. A reader that lost its place at 0x8005
    // would miss MAT_TWO_SIDE behind it, and one that stopped at MAT_DECAL would miss the
    // transparency.
    const std::string more = Chunk(MAT_DECAL, "") + Chunk(MAT_SUPERSMP, "") + Percent(MAT_SHIN3PCT, 40) +
                             Percent(MAT_TRANSPARENCY, 40) + Chunk(MAT_WIRE, "") + Chunk(0x8005, "extra") +
                             Chunk(MAT_TWO_SIDE, "") + Chunk(MAT_SXP_TEXT_DATA, "abcd");
    Read(MeshFileOf(Entry("Decal", more)));
    material3ds* material = nullptr;
    FtkGetMaterial(mDatabase, "Decal", &material);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->transparency, 0.4f);
    EXPECT_EQ(material->shading, 0) << "MAT_WIRE reads as shading 0";
    EXPECT_EQ(material->wire, 0);
    EXPECT_EQ(material->twosided, 1);
    EXPECT_EQ(material->diffuse.red, 1.0f);
    EXPECT_EQ(material->diffuse.blue, 0.2f);
    // The four bytes have no terminator, so the string is built from procsize. They land in the
    // texture slot although the entry has no MAT_TEXMAP.
    EXPECT_EQ(std::string(static_cast<char*>(material->maps[kSlotTexture].procdata), material->maps[kSlotTexture].procsize),
              "abcd");
    FtkFreeMaterial(&material);
}

TEST_F(Ftk3dsMaterialsTest, ADiffuseOrSpecularColourWithoutColourChunkIsMissing)
{
    // A linear colour does not stand in for COLOR_24, and an empty colour chunk is no better. What
    // counts is a colour chunk without its colour: the "ambient.3ds" entry below has neither
    // MAT_DIFFUSE nor MAT_SPECULAR and raises no error.
    const std::string entries[] = {
        Chunk(MAT_ENTRY, Chunk(MAT_NAME, Str("a")) + Chunk(MAT_DIFFUSE, Chunk(LIN_COLOR_24, U8(1) + U8(1) + U8(1)))),
        Chunk(MAT_ENTRY, Chunk(MAT_NAME, Str("a")) + Chunk(MAT_SPECULAR, "")),
    };
    for (const std::string& entry : entries) {
        Reset();
        Read(MeshFileOf(entry), "colour.3ds");
        material3ds* material = nullptr;
        FtkGetMaterial(mDatabase, "a", &material);
        EXPECT_EQ(ErrorCodes(), "7");
        FtkFreeMaterial(&material);
    }
    Reset();
    // The name comes second here, so finding "b" also shows that MAT_NAME need not be the first
    // child.
    Read(MeshFileOf(Chunk(MAT_ENTRY, Chunk(MAT_AMBIENT, "") + Chunk(MAT_NAME, Str("b")))), "ambient.3ds");
    material3ds* material = nullptr;
    FtkGetMaterial(mDatabase, "b", &material);
    EXPECT_FALSE(FtkErrorPending()) << "an ambient colour may go without";
    // A MAT_NAME chunk is handed over where a MAT_ENTRY is expected, which is error 4.
    FtkMaterialFromChunk(Find(MAT_NAME), &material);
    EXPECT_EQ(ErrorCodes(), "4");
    FtkFreeMaterial(&material);
}

TEST_F(Ftk3dsMaterialsTest, MaterialsAreReplacedDeletedAndCopiedByName)
{
    Read(MeshFileOf(Entry("Red", "") + Entry("Blue", "")), "source.3ds");
    // The test takes the database over from the fixture and clears the member, so that NewDatabase
    // starts a second one while the source stays alive. From here the test has to release the
    // source itself.
    chunkdb3ds* source = mDatabase;
    mDatabase = nullptr;
    NewDatabase(kDbMaterials);
    FtkCopyMaterial(mDatabase, source, "Blue");
    FtkCopyMaterialAt(mDatabase, source, 0);
    FtkCopyMaterialAt(mDatabase, source, 0);
    EXPECT_EQ(FtkCountMaterials(mDatabase), 2u) << "the second copy of Red replaced the first";
    // The release has to come before Write, otherwise copies that still leaned on the source would
    // go unnoticed. The expected bytes list Blue first because materials keep the order in which
    // they were copied, not that of the source.
    FtkReleaseDatabase(&source);
    EXPECT_EQ(Write(mDatabase), Chunk(MLIBMAGIC, Entry("Blue", "") + Entry("Red", "")))
        << "the copies need nothing of the source's file";

    material3ds* material = nullptr;
    FtkInitMaterial(&material);
    std::strcpy(material->name, "Blue");
    material->shading = 1;
    FtkPutMaterial(mDatabase, material);
    EXPECT_EQ(FtkMaterialAt(mDatabase, 0), FtkFindMaterial(mDatabase, "Blue")) << "replaced where it was";
    EXPECT_EQ(ShortIn(FtkFindMaterial(mDatabase, "Blue"), MAT_SHADING), 1);
    // Index 0 is Blue, which kept its place when it was replaced. That leaves Red to be deleted by
    // name.
    FtkDeleteMaterialAt(mDatabase, 0);
    FtkDeleteMaterial(mDatabase, "Red");
    EXPECT_EQ(FtkCountMaterials(mDatabase), 0u);
    FtkFreeMaterial(&material);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();

    chunkdb3ds* empty = nullptr;
    FtkCreateDatabase(&empty);
    // Both materials are gone from mDatabase by now, so Red cannot be found there. The error check
    // above has to stay before this call, which raises an error on purpose.
    FtkCopyMaterial(empty, mDatabase, "Red");
    EXPECT_EQ(ErrorCodes(), "5");
    FtkReleaseDatabase(&empty);
}

TEST_F(Ftk3dsMaterialsTest, LongNamesAreCutToTheirFields)
{
    const std::string name = LongName(63);
    const std::string map = Chunk(MAT_MAPNAME, Str(name));
    Read(MeshFileOf(Entry(name, Chunk(MAT_TEXMAP, map) + Chunk(MAT_REFLMASK, map))));
    material3ds* material = nullptr;
    FtkGetMaterialAt(mDatabase, 0, &material);
    ASSERT_NE(material, nullptr) << ErrorCodes();
    // The material name keeps 19 characters and a map name 15, leaving room for the terminator.
    EXPECT_EQ(std::string(material->name), name.substr(0, 19));
    EXPECT_EQ(std::string(material->maps[kSlotTexture].name), name.substr(0, 15));
    EXPECT_EQ(std::string(material->maps[kSlotReflectionMask].name), name.substr(0, 15));
    // The whole field is filled, so it has no terminator. The writer has to stop by itself after
    // 15 characters rather than run on into the next field.
    std::memset(material->maps[kSlotOpacity].name, 'o', kFtkMapNameSize);
    FtkPutMaterial(mDatabase, material);
    EXPECT_STREQ(FtkChunkDataAs<stringdata3ds>(FtkFindChunk(Find(MAT_OPACMAP), MAT_MAPNAME))->text,
                 std::string(15, 'o').c_str());
    FtkFreeMaterial(&material);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}
