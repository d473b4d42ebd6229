// Broken and hostile files given to the version-6 reader: each open and read answers clearly,
// writes nothing, and leaves a scene that can be destroyed. The fuzz target's seeds and every
// input that once broke a promise are replayed here.

#include "zel6_reader_fixture.h"

#include "../support/regressions.h"
#include "../support/zel6readcheck.h"

#include "formats/native/kzelreaderzel6impl.h"

#include "scene/kzelnode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

using namespace zel6readertest;

/// A hand-written file of a model with a few properties, a blob and a take.
void HandRecords(KZel& zel)
{
    // Defines both types used by the object records below, so each object has an "ObjectType"
    // entry to go with it.
    WriteDefinitions6(zel, {"Model", "Thing"});
    WriteObjects6(zel, [&] {
        WriteObject6(zel, "Model", "Model::Hip", "Null", [&] {
            WriteBlock(zel, "Properties70", [&] {
                WriteProperty(zel, "Weight", "double", "Number", "UA", [&] { zel.FieldWriteD(5), zel.FieldWriteD(0), zel.FieldWriteD(10); });
                WriteProperty(zel, "Items", "enum", "", "U", [&] { zel.FieldWriteI(1), zel.FieldWriteS("a~b"); });
                WriteProperty(zel, "Data", "Blob", "", "", [&] {
                    // The 6 written as a value and the 6 passed to FieldWriteR are both the length
                    // of "abcdef", so a change to the bytes has to change all three.
                    zel.FieldWriteI(6);
                    zel.FieldWriteBlockBegin();
                    zel.FieldWriteR("BinaryData", "abcdef", 6);
                    zel.FieldWriteBlockEnd();
                });
            });
        });
        WriteObject6(zel, "Thing", "Thing::Crate", "Box");
    });
    zel.FieldWriteBegin("Takes");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteS("Current", "Walk");
    zel.FieldWriteBegin("Take");
    zel.FieldWriteS("Walk");
    zel.FieldWriteBlockBegin();
    // This name must stay equal to the pipe that ReadOnlyInputIsReadAndLeftAsItWas puts beside the
    // scene; with another name that test would no longer show whether take files are opened.
    zel.FieldWriteS("FileName", "Walk.tak");
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

TEST_F(ManagerTest, Zel6ReaderKeepsItsPromisesOnSeedsAndRegressions)
{
    // Run answers with an empty text when the input broke no promise and with a description
    // otherwise, which is why every use compares it with "".
    Zel6ReadCheck check(*mManager);
    std::vector<RegressionInput> inputs = RegressionInputs("formats", "zel6");
    AddSeedInputs(inputs, "zel6");
    // Guards against a folder that was not found or is empty: the loop below would then run no
    // input and pass.
    EXPECT_GE(inputs.size(), 4u);
    for (const RegressionInput& input : inputs)
        EXPECT_EQ(check.Run(input.mBytes), "") << input.mName;
}

TEST_F(Zel6ReaderTest, EveryTruncationAnswersClearly)
{
    AddNode("Arm");
    Zel6ReadCheck check(*mManager);
    // Holds four files in a fixed order, which the index in the failure message refers to: 0 and 1
    // are the writer's binary and text files, 2 and 3 the hand-written binary and text ones.
    std::vector<std::string> files;
    for (const int mode : {kBinary, kAscii})
        files.push_back(Write(mScene, mode, "ZEL201000", mode == kBinary ? "cut.zel" : "cut-text.zel"));
    // Write answers with the bytes of the file, while MakeFile6 answers with its path, so the
    // hand-written files are loaded separately.
    for (const bool binary : {true, false})
        files.push_back(ReadBytes(MakeFile6(Path(binary ? "hand.zel" : "hand-text.zel"), &HandRecords, binary)));
    for (size_t f = 0; f < files.size(); ++f) {
        const std::string& bytes = files[f];
        ASSERT_FALSE(bytes.empty());
        // Every length through the header, then cuts spread over the records (the fuzz target
        // cuts everywhere).
        const size_t step = bytes.size() / 80 + 1;
        // Cuts at each length from 0 to 128, then at every step. A file of 8000 bytes has a step
        // of 8000 / 80 + 1 = 101, so the cuts go on at 229, 330 and so forth, about 78 in all past
        // the header. The 1 added keeps the step above zero for files shorter than 80 bytes. The
        // full length is left out, as nothing would be cut.
        for (size_t length = 0; length < bytes.size(); length += length < 128 ? 1 : step)
            ASSERT_EQ(check.Run(bytes.substr(0, length)), "") << "file " << f << ", " << length << " bytes";
    }
}

TEST_F(Zel6ReaderTest, AFileThatIsNotNativeIsRefused)
{
    const std::string path = Path("notes.zel");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(path) << "just some notes\nnothing of a scene\n";
    std::unique_ptr<KZelReaderZel6> reader = MakeReader();
    EXPECT_FALSE(Open(*reader, path));
    // An error number of -1 stands for no error, so any number from 0 up shows that the refusal
    // was explained.
    EXPECT_GE(reader->GetLastErrorID(), 0);
    EXPECT_FALSE(reader->IsFileOpen());
    // Import makes the scene before it tries the file, so there is a scene to look into although
    // the import fails; its root must have gained no child.
    KZelScene* read = Import(path);
    EXPECT_FALSE(mImported);
    EXPECT_EQ(read->GetRootNode()->GetChildCount(), 0);
}

TEST_F(Zel6ReaderTest, DeepNestingIsRefusedNotFollowed)
{
    Zel6ReadCheck check(*mManager);
    for (const bool binary : {true, false}) {
        const std::string path = MakeFile6(Path(binary ? "deep.zel" : "deep-text.zel"), [](KZel& zel) {
            WriteDefinitions6(zel, {"Model"});
            WriteObjects6(zel, [&] {
                WriteObject6(zel, "Model", "Model::Deep", "Null", [&] {
                    // Opens 400 property blocks inside each other and closes them in reverse, the
                    // block before its field, because the engine's begin and end calls must pair
                    // up for the file to be complete.
                    for (int i = 0; i < 400; ++i) {
                        zel.FieldWriteBegin("Properties70");
                        zel.FieldWriteBlockBegin();
                    }
                    for (int i = 0; i < 400; ++i) {
                        zel.FieldWriteBlockEnd();
                        zel.FieldWriteEnd();
                    }
                });
            });
        }, binary);
        EXPECT_EQ(check.Run(ReadBytes(path)), "") << binary;
    }
}

TEST_F(Zel6ReaderTest, ReadOnlyInputIsReadAndLeftAsItWas)
{
    for (const bool binary : {true, false}) {
        const std::string path = MakeFile6(Path(binary ? "locked.zel" : "locked-text.zel"), &HandRecords, binary);
        // A stale take file beside the scene: a pipe, which would hang a reader that opened it.
        const std::string take = Path("Walk.tak");
        // A pipe left by the first pass would make mkfifo fail, since it does not replace an
        // existing name.
        std::filesystem::remove(take);
        ASSERT_EQ(mkfifo(take.c_str(), 0600), 0);
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        // The bytes are taken after the mode change and before the import, so the later comparison
        // covers just what reading did.
        const std::string before = ReadBytes(path);
        KZelScene* read = Import(path);
        EXPECT_TRUE(mImported) << mImporter->GetLastErrorString();
        EXPECT_NE(Member(*read, KZelNode::ClassId, "Hip"), nullptr);
        EXPECT_EQ(ReadBytes(path), before);
        std::filesystem::remove(take);
        // Gives the write permission back so that the file can be replaced or removed afterwards.
        chmod(path.c_str(), 0644);
    }
}

TEST_F(Zel6ReaderTest, TenThousandUnknownTypePairsMakeAtMostTheCap)
{
    const int kTypes = 10000;
    const std::string path = MakeFile6(Path("pairs.zel"), [&](KZel& zel) {
        zel.FieldWriteBegin("Definitions");
        zel.FieldWriteBlockBegin();
        for (int i = 0; i < kTypes; ++i) {
            // These type records carry a name and no block, so they give no count and no template.
            zel.FieldWriteBegin("ObjectType");
            zel.FieldWriteS(("Unknown" + std::to_string(i)).c_str());
            zel.FieldWriteEnd();
        }
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        WriteObjects6(zel, [&] {
            for (int i = 0; i < kTypes; ++i) {
                // Each type has a name of its own and one object, which makes 10000 different
                // pairs of type and sub-type. All objects are called "Object", the name counted at
                // the end.
                const std::string type = "Unknown" + std::to_string(i);
                WriteObject6(zel, type.c_str(), (type + "::Object").c_str(), "Sub");
            }
        });
    }, true);
    // Taken before the read because the manager already knows other classes: the cap applies to
    // the growth, not to the total.
    const int classes = KZelSdkManager::GetZelClassCount();
    std::unique_ptr<KZelReaderZel6> reader = MakeReader();
    KZelDocument* read = ReadWith(*reader, path);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(mRead) << reader->GetLastErrorString();
    EXPECT_LE(KZelSdkManager::GetZelClassCount() - classes, KZelReaderZel6Impl::kMaxRuntimeClasses);
    int made = 0;
    for (int i = 0; i < read->GetSrcObjectCount(); ++i)
        made += std::string(read->GetSrcObject(i)->GetName()) == "Object";
    // Without this lower bound, a reader that made no object at all would also satisfy the cap. As
    // no two objects share a pair, the upper bound on classes holds for objects too.
    EXPECT_GT(made, 0);
    EXPECT_LE(made, KZelReaderZel6Impl::kMaxRuntimeClasses);
}

} // namespace
