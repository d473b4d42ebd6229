// Camera and light records: lenses and fields of view, omni and spot lights, their exclusion
// lists and spot settings.

#include "3ds_records_support.h"

#include "formats/mesh/3ds/toolkit/chunkdb3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/light3ds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Ftk3dsLightsTest = RecordsTest;

// Checks the camera and light records of the 3DS toolkit by putting them into a database and
// reading them back, and by reading objects built chunk by chunk. The file stores a camera's lens
// while the record holds its field of view, with 2400 / lens leading from one to the other. Omni
// and spot lights share one object chunk; a spot is a light with a DL_SPOTLIGHT chunk inside it,
// and a record with a spot part. A Get that finds nothing of the right kind leaves the record as
// it was, so several checks reuse one record on purpose.
std::string Camera(const std::string& name, float lens, const std::string& more = "")
{
    // Position, target, a roll of 10 and the lens have fixed places; further chunks such as ranges
    // come after them.
    return NamedObject(name, Chunk(N_CAMERA, Point(1, 2, 3) + Point(4, 5, 6) + F32(10) + F32(lens) + more));
}

std::string Omni(const std::string& name, const std::string& more = "")
{
    return NamedObject(name, Chunk(N_DIRECT_LIGHT, Point(1, 1, 1) + more));
}

// A spot is an omni light with a spot chunk added: target point, hotspot 20 and falloff 30,
// followed by its own settings.
std::string Spot(const std::string& name, const std::string& more = "")
{
    return Omni(name, Chunk(DL_SPOTLIGHT, Point(0, 0, 0) + F32(20) + F32(30) + more));
}

} // namespace

TEST_F(Ftk3dsLightsTest, AFieldOfViewIsWrittenAsALens)
{
    NewDatabase();
    camera3ds* camera = nullptr;
    FtkInitCamera(&camera);
    EXPECT_EQ(camera->fov, 45.0f);
    EXPECT_EQ(camera->farrange, 1000.0f);
    std::strcpy(camera->name, "Cam01");
    camera->showcone = 1;
    FtkPutCamera(mDatabase, camera);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    chunknode3ds* lens = Find(N_CAMERA);
    // 2400 / 45 = 53.33, the lens for the initial field of view.
    EXPECT_FLOAT_EQ(FtkChunkDataAs<cameradata3ds>(lens)->focal, 53.333332f);
    // The cone chunk is there because showcone was set; the ranges are written without being
    // touched.
    EXPECT_EQ(TagsBelow(lens), (std::vector<int32_t>{CAM_SEE_CONE, CAM_RANGES}));

    camera3ds* back = nullptr;
    FtkGetCameraAt(mDatabase, 0, &back);
    ASSERT_NE(back, nullptr) << ErrorCodes();
    // The way back, 2400 / 53.33, gives 45 again exactly.
    EXPECT_EQ(back->fov, 45.0f);
    EXPECT_EQ(back->showcone, 1);
    EXPECT_EQ(back->nearrange, 10.0f);
    FtkFreeCamera(&back);
    FtkFreeCamera(&camera);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsLightsTest, ALensOrFieldOfViewOfZeroIsRefused)
{
    // An infinite one on either side would make the other 0.
    for (float lens : {0.0f, std::numeric_limits<float>::infinity()}) {
        // Clears what the round before left behind, its database and its error, so that the codes
        // below come from this round alone.
        Reset();
        Read(MeshFileOf(Camera("Cam", lens)), "lens.3ds");
        camera3ds* camera = nullptr;
        FtkGetCamera(mDatabase, "Cam", &camera);
        EXPECT_EQ(ErrorCodes(), "3") << lens;
        FtkFreeCamera(&camera);
    }
    // A lens so small that its field of view is beyond the float range still reads and puts.
    Reset();
    Read(MeshFileOf(Camera("Tiny", 1e-44f)), "tiny.3ds");
    camera3ds* tiny = nullptr;
    FtkGetCamera(mDatabase, "Tiny", &tiny);
    ASSERT_NE(tiny, nullptr) << ErrorCodes();
    // 2400 / 1e-44 is about 2.4e47, far beyond the largest float of about 3.4e38, so the field of
    // view is held at that maximum and does not become infinite.
    EXPECT_EQ(tiny->fov, std::numeric_limits<float>::max());
    FtkPutCamera(mDatabase, tiny);
    FtkGetCamera(mDatabase, "Tiny", &tiny);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
    // The lens written for the maximum is about 7e-36. Rounding may shift the value read back a
    // little, hence a range and not an exact number.
    EXPECT_GT(tiny->fov, 1e38f);
    EXPECT_LE(tiny->fov, std::numeric_limits<float>::max());
    FtkFreeCamera(&tiny);

    for (float fov : {0.0f, -std::numeric_limits<float>::infinity()}) {
        Reset();
        NewDatabase();
        camera3ds* camera = nullptr;
        FtkInitCamera(&camera);
        camera->fov = fov;
        FtkPutCamera(mDatabase, camera);
        EXPECT_EQ(ErrorCodes(), "3") << fov;
        // The refusal has to come before the database is changed: no half-written object stays.
        EXPECT_EQ(Find(NAMED_OBJECT), nullptr);
        FtkFreeCamera(&camera);
    }
}

TEST_F(Ftk3dsLightsTest, ACameraReplacesAnObjectOfItsNameAndKeepsItsExtraData)
{
    const std::string xdata = Chunk(XDATA_SECTION, Chunk(XDATA_ENTRY, Chunk(XDATA_APPNAME, Str("app"))));
    Read(MeshFileOf(Camera("Cam", 48, xdata)));
    camera3ds* camera = nullptr;
    FtkGetCamera(mDatabase, "Cam", &camera);
    ASSERT_NE(camera, nullptr) << ErrorCodes();
    // 2400 / 48 = 50.
    EXPECT_EQ(camera->fov, 50.0f);
    EXPECT_EQ(camera->roll, 10.0f);
    camera->fov = 60;
    FtkPutCamera(mDatabase, camera);
    FtkFreeCamera(&camera);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(FtkCountCameras(mDatabase), 1u);
    const std::string ranges = Chunk(CAM_RANGES, F32(10) + F32(1000));
    // The whole file is compared: 60 degrees give a lens of 2400 / 60 = 40, the ranges are added
    // with their default values, and the extra data comes after them.
    EXPECT_EQ(Write(mDatabase), MeshFileOf(Camera("Cam", 40, ranges + xdata)));

    Reset();
    // An object of that name exists but is a light, which is an error for the camera reader.
    Read(MeshFileOf(Omni("Cam")), "omni.3ds");
    FtkGetCamera(mDatabase, "Cam", &camera);
    EXPECT_EQ(ErrorCodes(), "8");
}

TEST_F(Ftk3dsLightsTest, CamerasAreOnlyPutIntoMeshFiles)
{
    NewDatabase(kDbProject);
    camera3ds* camera = nullptr;
    FtkInitCamera(&camera);
    FtkPutCamera(mDatabase, camera);
    EXPECT_EQ(ErrorCodes(), "6");
    FtkFreeCamera(&camera);
}

TEST_F(Ftk3dsLightsTest, ASpotWritesItsSettingsInOrderAndOnlyWhatIsSet)
{
    NewDatabase();
    light3ds* light = nullptr;
    FtkInitSpot(&light);
    ASSERT_NE(light->spot, nullptr);
    EXPECT_EQ(light->spot->mapsize, 512);
    uint32_t bits;
    // Copies the float's bits to compare them exactly; memcpy does this without reading the float
    // through a pointer of another type.
    std::memcpy(&bits, &light->color.green, sizeof(bits));
    EXPECT_EQ(bits, 0x3F357753u);
    std::strcpy(light->name, "Spot01");
    light->off = 1;
    FtkPutLight(mDatabase, light);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(TagsBelow(Find(N_DIRECT_LIGHT)),
              (std::vector<int32_t>{COLOR_F, DL_OUTER_RANGE, DL_INNER_RANGE, DL_MULTIPLIER, DL_OFF, DL_SPOTLIGHT}));
    // Roll and ray bias are written even at their initial values, while an aspect of 1 gets no
    // chunk.
    EXPECT_EQ(TagsBelow(Find(DL_SPOTLIGHT)), (std::vector<int32_t>{DL_SPOT_ROLL, DL_RAY_BIAS})) << "aspect 1: none";

    spotdata3ds& spot = *light->spot;
    spot.aspect = 2;
    // These are flags, and each brings its own chunk below when set; localshadow brings two.
    spot.shadowed = spot.raytraced = spot.localshadow = spot.rectangular = spot.showcone = spot.overshoot = 1;
    spot.projector = 1;
    spot.projectorname = FtkStrDup("slide.tga");
    spot.mapsize = 1024;
    FtkPutLight(mDatabase, light);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();
    EXPECT_EQ(TagsBelow(Find(DL_SPOTLIGHT)),
              (std::vector<int32_t>{DL_SPOT_ROLL, DL_SPOT_ASPECT, DL_SHADOWED, DL_RAYSHAD, DL_RAY_BIAS, DL_LOCAL_SHADOW,
                                    DL_LOCAL_SHADOW2, DL_SPOT_RECTANGULAR, DL_SEE_CONE, DL_SPOT_OVERSHOOT,
                                    DL_SPOT_PROJECTOR}));
    EXPECT_EQ(FtkCountSpots(mDatabase), 1u) << "the second put replaced the first";

    light3ds* back = nullptr;
    FtkGetSpotAt(mDatabase, 0, &back);
    ASSERT_NE(back, nullptr) << ErrorCodes();
    ASSERT_NE(back->spot, nullptr);
    EXPECT_EQ(back->off, 1);
    EXPECT_EQ(back->spot->aspect, 2.0f);
    EXPECT_EQ(back->spot->mapsize, 1024);
    // The four flags are added up, so a sum of 4 means that each came back as 1.
    EXPECT_EQ(back->spot->localshadow + back->spot->shadowed + back->spot->raytraced + back->spot->overshoot, 4);
    EXPECT_STREQ(back->spot->projectorname, "slide.tga");
    EXPECT_EQ(back->spot->falloff, 45.0f);

    // Init keeps a spot part: the record is still a spot until it is freed.
    FtkInitOmni(&light);
    EXPECT_NE(light->spot, nullptr);
    EXPECT_EQ(light->off, 0);
    FtkFreeLight(&light);
    // After the free, the pointer is null and Init makes a new record, this time without a spot
    // part.
    FtkInitOmni(&light);
    std::strcpy(light->name, "Omni");
    FtkPutLight(mDatabase, light);
    FtkGetOmni(mDatabase, "Spot01", &back);
    EXPECT_NE(back->spot, nullptr) << "Spot01 is no omni light: nothing got";
    FtkGetOmni(mDatabase, "Omni", &back);
    // Reading a real omni light into the same record has to drop the spot part left from Spot01.
    EXPECT_EQ(back->spot, nullptr) << ErrorCodes();
    FtkFreeLight(&back);
    FtkFreeLight(&light);
    EXPECT_EQ(light, nullptr);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsLightsTest, ExcludedObjectsReadInOrder)
{
    const std::string name = LongName(63);
    // A colour chunk stands between the two exclusions, so the list has to be gathered across
    // other chunks and keep the file's order.
    Read(MeshFileOf(Omni("Omni", Chunk(DL_EXCLUDE, Str("Box02")) + Chunk(COLOR_24, U8(255) + U8(0) + U8(0)) +
                                     Chunk(DL_EXCLUDE, Str(name)) + Chunk(DL_ATTENUATE, ""))));
    light3ds* light = nullptr;
    FtkGetOmniAt(mDatabase, 0, &light);
    ASSERT_NE(light, nullptr) << ErrorCodes();
    ASSERT_EQ(light->exclude->count, 2u);
    EXPECT_STREQ(light->exclude->items[0], "Box02");
    EXPECT_EQ(std::string(light->exclude->items[1]), name);
    // The colour bytes are scaled to the range 0 to 1, so 255 becomes 1.0.
    EXPECT_EQ(light->color.red, 1.0f);
    EXPECT_EQ(light->attenuate, 1);

    // At 70 characters the name is longer than the 63 that come back. The cut happens on the way
    // through the file, and the two names before it stay in place.
    FtkAddToStrList(&light->exclude, LongName(70).c_str());
    FtkPutLight(mDatabase, light);
    FtkGetOmni(mDatabase, "Omni", &light);
    ASSERT_EQ(light->exclude->count, 3u) << ErrorCodes();
    EXPECT_EQ(std::string(light->exclude->items[2]), name) << "cut to what a file can hold";
    FtkFreeLight(&light);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsLightsTest, OmniLightsAreCountedWithoutSpotsButDeletedAmongAllLights)
{
    Read(MeshFileOf(Omni("A") + Camera("Cam", 50) + Omni("B") + Spot("C")));
    EXPECT_EQ(FtkCountOmnis(mDatabase), 2u);
    EXPECT_EQ(FtkCountSpots(mDatabase), 1u);
    strlist3ds* names = nullptr;
    FtkOmniNames(mDatabase, &names);
    ASSERT_EQ(names->count, 2u);
    EXPECT_STREQ(names->items[1], "B");
    // The list is reused: the spot names replace the omni names and are not added to them.
    FtkSpotNames(mDatabase, &names);
    EXPECT_STREQ(names->items[0], "C");
    FtkCameraNames(mDatabase, &names);
    EXPECT_STREQ(names->items[0], "Cam");
    FtkFreeStrList(&names);

    light3ds* light = nullptr;
    // Omni index 1 is B: the camera between the lights is not counted.
    FtkGetOmniAt(mDatabase, 1, &light);
    EXPECT_STREQ(light->name, "B");
    FtkGetOmniAt(mDatabase, 0, &light);
    EXPECT_STREQ(light->name, "A") << "asked for out of order";
    FtkGetOmniAt(mDatabase, 1, &light);
    EXPECT_STREQ(light->name, "B");
    FtkGetSpot(mDatabase, "B", &light);
    EXPECT_STREQ(light->name, "B") << "B is no spot: the record stays";
    FtkFreeLight(&light);

    // Here the index runs over omnis and spots together, A = 0, B = 1, C = 2, so index 2 removes
    // the spot and both omnis stay.
    FtkDeleteObjectAt(mDatabase, N_DIRECT_LIGHT, 2);
    EXPECT_EQ(FtkCountSpots(mDatabase), 0u);
    EXPECT_EQ(FtkCountOmnis(mDatabase), 2u);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}

TEST_F(Ftk3dsLightsTest, LongNamesAreCutToTheirFields)
{
    const std::string name = LongName(63);
    // The first letter is changed to S so that the two objects have different names, even when
    // cut.
    Read(MeshFileOf(Camera(name, 50) + Spot("S" + name.substr(1), Chunk(DL_SPOT_PROJECTOR, Str(name)))));
    camera3ds* camera = nullptr;
    FtkGetCameraAt(mDatabase, 0, &camera);
    ASSERT_NE(camera, nullptr) << ErrorCodes();
    EXPECT_EQ(std::string(camera->name), name.substr(0, 11));
    light3ds* light = nullptr;
    FtkGetSpotAt(mDatabase, 0, &light);
    ASSERT_NE(light, nullptr) << ErrorCodes();
    EXPECT_EQ(std::string(light->name), "S" + name.substr(1, 10));
    // The projector's name is no fixed field of the record and keeps its 63 characters.
    EXPECT_EQ(std::string(light->spot->projectorname), name);

    // Leaves the name without a terminator, so the put must not read past the field; 11 characters
    // are stored.
    std::memset(camera->name, 'c', sizeof(camera->name));
    FtkPutCamera(mDatabase, camera);
    EXPECT_NE(FtkFindObject(mDatabase, std::string(11, 'c').c_str()), nullptr);
    FtkFreeCamera(&camera);
    FtkFreeLight(&light);
    EXPECT_FALSE(FtkErrorPending()) << ErrorCodes();
}
