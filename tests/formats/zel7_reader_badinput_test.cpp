// Broken and hostile files given to the version-7 reader: each read answers clearly, keeps its
// files in the extraction folder and leaves a scene that can be destroyed. The fuzz target's
// seeds and every input that once broke a promise are replayed here.

#include "zel7_reader_fixture.h"

#include "../support/regressions.h"
#include "../support/zel7readcheck.h"

#include "scene/kzelnull.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zel7readertest;

TEST_F(ManagerTest, Zel7ReaderKeepsItsPromisesOnSeedsAndRegressions)
{
    Zel7ReadCheck check(*mManager);
    std::vector<RegressionInput> inputs = RegressionInputs("formats", "zel7read");
    AddSeedInputs(inputs, "zel7read");
    EXPECT_GE(inputs.size(), 6u);
    for (const RegressionInput& input : inputs)
        EXPECT_EQ(check.Run(input.mBytes), "") << input.mName;
}

TEST_F(Zel7ReaderTest, TruncatedFilesAnswerClearly)
{
    AddNode("Cube")->SetNodeAttribute(KZelNull::Create(mScene, "Null"));
    KZelProperty data = KZelProperty::Create(mScene->GetRootNode()->GetChild(0), DTBlob, "Data");
    const zelBlob blob("0123456789", 10);
    data.Set(&blob, eZelTypeBlob, false);
    ASSERT_TRUE(mScene->CreateAnimStack("Run"));
    Zel7ReadCheck check(*mManager);
    for (const int mode : {kBinary, kAscii}) {
        const std::string bytes = Write(mScene, mode, "ZEL201200", mode == kBinary ? "cut.zel" : "cut-text.zel");
        ASSERT_FALSE(bytes.empty());
        // Every length through the header, then cuts spread over the records (the fuzz
        // target cuts everywhere).
        const size_t step = bytes.size() / 60 + 1;
        for (size_t length = 0; length < bytes.size(); length += length < 64 ? 1 : step)
            ASSERT_EQ(check.Run(bytes.substr(0, length)), "") << "mode " << mode << ", " << length << " bytes";
    }
}

TEST_F(Zel7ReaderTest, DeepNestingIsRefusedNotFollowed)
{
    Zel7ReadCheck check(*mManager);
    for (const bool binary : {true, false}) {
        const std::string path = MakeFile(Path(binary ? "deep.zel" : "deep-text.zel"), [](KZel& zel) {
            WriteSceneDocument(zel);
            WriteDefinitions(zel, {"Model"});
            zel.FieldWriteBegin("Objects");
            zel.FieldWriteBlockBegin();
            WriteObject(zel, "Model", 1, "Model::Deep", "Null", [&] {
                // The engine writes as deep as it goes; the reader meets the cap.
                for (int i = 0; i < 400; ++i) {
                    zel.FieldWriteBegin("Properties70");
                    zel.FieldWriteBlockBegin();
                }
                for (int i = 0; i < 400; ++i) {
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                }
            });
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }, binary);
        EXPECT_EQ(check.Run(ReadBytes(path)), "");
    }
}

} // namespace
