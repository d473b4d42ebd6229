// The promises the fuzz target ftk3ds checks, over hand-made files and every input that once
// broke one.

#include "3ds_toolkit_support.h"

#include "support/ftk3dspromises.h"
#include "support/regressions.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;
using namespace ftk3dstest;

// An empty answer means that every promise held. The cases run from full samples, one with a
// 513-character file name, through a file cut at 300 bytes and chunks with empty bodies, down to
// no bytes at all.
TEST(Ftk3dsPromises, HandMadeFilesKeepThem)
{
    zeltest::ScratchFolder folder;
    const std::string cases[] = {
        SampleFile(),
        SampleFile(513),
        SampleFile().substr(0, 300),
        Chunk(M3DMAGIC, ""),
        Chunk(MLIBMAGIC, Chunk(MAT_ENTRY, Chunk(MAT_NAME, Str("red")))),
        Chunk(CMAGIC, Chunk(0x0001, "raw")),
        Chunk(NAMED_OBJECT, Str("alone")),
        Chunk(M3DMAGIC, Chunk(MDATA, Chunk(NAMED_OBJECT, "") + Chunk(FACE_ARRAY, "") + Chunk(VPDATA, ""))),
        Chunk(NULL_CHUNK, ""),
        std::string(),
    };
    // The distance from the start of the array gives the index of the failing case.
    for (const std::string& bytes : cases)
        EXPECT_EQ(zeltest::Ftk3dsBrokenPromise(folder.Path(), bytes), "") << &bytes - cases;
}

// Stored inputs go through the same check as the hand-made files, and a failure prints the input's
// name.
TEST(Ftk3dsPromises, InputsThatOnceBrokeOneKeepThemNow)
{
    zeltest::ScratchFolder folder;
    for (const zeltest::RegressionInput& input : zeltest::RegressionInputs("formats", "ftk3ds"))
        EXPECT_EQ(zeltest::Ftk3dsBrokenPromise(folder.Path(), input.mBytes), "") << input.mName;
}
