// The promises the fuzz target records3ds checks, over hand-made files and every input that
// once broke one.

#include "3ds_records_scene.h"
#include "3ds_records_support.h"

#include "support/records3dspromises.h"
#include "support/regressions.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

namespace {

using Records3dsPromises = RecordsTest;

} // namespace

TEST_F(Records3dsPromises, HandMadeFilesKeepThem)
{
    // This database belongs to the test. It is released before the error check, so a failed
    // assertion does not leave it behind.
    chunkdb3ds* scene = SceneDatabase();
    const std::string sceneBytes = Write(scene, "scene.3ds");
    FtkReleaseDatabase(&scene);
    ASSERT_FALSE(FtkErrorPending()) << ErrorCodes();

    // The count 3 comes first, then the three corners. The face list below is one face over
    // corners 0, 1 and 2 with flags 0.
    const std::string triangle = Chunk(POINT_ARRAY, U16(3) + Point(0, 0, 0) + Point(1, 0, 0) + Point(0, 1, 0));
    const std::string face = U16(1) + U16(0) + U16(1) + U16(2) + U16(0);
    // Well-formed files stand beside broken ones: the scene cut in half, a face list with no
    // points for it to index, an empty MAT_DIFFUSE, a lone raw chunk and no bytes at all.
    const std::string cases[] = {
        sceneBytes,
        sceneBytes.substr(0, sceneBytes.size() / 2),
        SampleFile(),
        MeshFileOf(NamedObject("Tri", Chunk(N_TRI_OBJECT, triangle + Chunk(FACE_ARRAY, face)))),
        MeshFileOf(NamedObject("Bad", Chunk(N_TRI_OBJECT, Chunk(FACE_ARRAY, face)))),
        MeshFileOf(NamedObject("Cam", Chunk(N_CAMERA, std::string(28, '\0') + F32(0)))),
        MeshFileOf(Chunk(MAT_ENTRY, Chunk(MAT_NAME, Str("m")) + Chunk(MAT_DIFFUSE, ""))),
        Chunk(MLIBMAGIC, Chunk(MAT_ENTRY, Chunk(MAT_NAME, Str("m")) + Chunk(MAT_TEXMAP, Chunk(MAT_MAPNAME, Str("a"))))),
        Chunk(CMAGIC, Chunk(MDATA, NamedObject("Omni", Chunk(N_DIRECT_LIGHT, Point(0, 0, 0))))),
        Chunk(0x0001, "raw"),
        std::string(),
    };
    // The loop must bind by reference, since the printed case index is the distance from the
    // array's start.
    for (const std::string& bytes : cases)
        EXPECT_EQ(zeltest::Records3dsBrokenPromise(mFolder.Path(), bytes), "") << &bytes - cases;
}

TEST_F(Records3dsPromises, InputsThatOnceBrokeOneKeepThemNow)
{
    // A failure prints the input's name and the loop goes on to the next.
    for (const zeltest::RegressionInput& input : zeltest::RegressionInputs("formats", "records3ds"))
        EXPECT_EQ(zeltest::Records3dsBrokenPromise(mFolder.Path(), input.mBytes), "") << input.mName;
}
