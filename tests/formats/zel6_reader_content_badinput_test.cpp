// Hostile version-6 files against the readers of takes, media and pose scenes: embedded files
// stay in their folder, take files are never opened, nesting ends.

#include "zel6_reader_fixture.h"

#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "fileio/kzel.h"
#include "geometry/kzelvideo.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcharacterpose.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace zel6readertest;
namespace fs = std::filesystem;

// Keeps the reader in the fixture after a read, so a test can still ask it for its error once
// ReadPath has returned.
class Zel6ContentBadInputTest : public Zel6ReaderTest
{
protected:
    void TearDown() override
    {
        // The reader was built on the manager and the importer, and the base class destroys the
        // importer, so the reader has to go first.
        mReader.reset();
        Zel6ReaderTest::TearDown();
    }

    // Releases the previous reader before making the next. The answer is null when the file did
    // not open; whether an opened file was also read well is in mRead, so callers test both.
    KZelScene* ReadPath(const std::string& path)
    {
        mReader.reset();
        mReader = MakeReader();
        return KZelCheckedCast<KZelScene>(ReadWith(*mReader, path));
    }

    std::unique_ptr<KZelReaderZel6> mReader;
};

std::string Contents(const std::string& path)
{
    // A file that cannot be opened gives an empty text, so a comparison with expected contents
    // fails without a separate check for existence.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_F(Zel6ContentBadInputTest, EmbeddedNamesNeverLeaveTheMediaFolder)
{
    {
        std::ofstream(Path("payload.bin")) << "PAYLOAD";
    }
    // Covers a climb to parent folders, an absolute path, a drive letter with a backslash, and a
    // plain subfolder.
    const char* const names[] = {"../../evil", "/abs/x", "C:\\x", "a/b"};
    int index = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // A scene file per name gives a media folder per name, so a payload extracted for an
        // earlier name cannot satisfy the checks of a later one.
        const std::string file = "hostile" + std::to_string(index++) + ".zel";
        const std::string path = MakeFile6(
            Path(file.c_str()),
            [&](KZel& zel) {
                WriteDefinitions6(zel, {"Video"});
                WriteObjects6(zel, [&] {
                    WriteObject6(zel, "Video", "Video::Clip", "Clip", [&] {
                        WriteBlock(zel, "Properties70", [&] {
                            // The same name is put into the "Path" property and into
                            // "RelativeFilename" below, so neither source can lead out of the
                            // folder unnoticed.
                            WriteProperty(zel, "Path", "KString", "", "", [&] { zel.FieldWriteS(name); });
                        });
                        zel.FieldWriteS("RelativeFilename", name);
                        zel.FieldWriteBegin("Content");
                        zel.FieldWriteEmbeddedFile(KString(Path("payload.bin").c_str()), KString("payload.bin"));
                        zel.FieldWriteEnd();
                    });
                });
            },
            true);
        KZelScene* read = ReadPath(path);
        ASSERT_TRUE(read && mRead);
        KZelVideo* video = KZelCheckedCast<KZelVideo>(Member(*read, KZelVideo::ClassId, "Clip"));
        ASSERT_NE(video, nullptr);
        const std::string extracted = video->GetFileName().Buffer();
        // Dropping the four characters of ".zel" turns "hostile0.zel" into "hostile0.zlm/", the
        // folder the extracted file has to be in.
        const std::string folder = Path((file.substr(0, file.size() - 4) + ".zlm/").c_str());
        // Searching backwards from position 0 can match at the start only, so this is a prefix
        // test. A prefix alone would still accept "hostile0.zlm/../x", hence the search for ".."
        // that follows.
        EXPECT_EQ(extracted.rfind(folder, 0), 0u) << extracted;
        EXPECT_EQ(extracted.find(".."), std::string::npos) << extracted;
        EXPECT_EQ(Contents(extracted), "PAYLOAD");
    }
    // Two steps up from the media folder is the parent of the test's folder, where "../../evil"
    // would land if it were simply appended.
    EXPECT_FALSE(fs::exists(fs::path(Path("")).parent_path().parent_path() / "evil"));
    EXPECT_FALSE(fs::exists("/abs/x"));
}

TEST_F(Zel6ContentBadInputTest, TakeFilesAreNeverOpened)
{
    // Opening a pipe that has no writer blocks, so a reader that followed the name would hang here
    // instead of passing. One pipe serves all passes.
    ASSERT_EQ(mkfifo(Path("pipe.tak").c_str(), 0600), 0);
    const char* const names[] = {"/etc/passwd", "../outside.tak", "pipe.tak"};
    for (const bool binary : {false, true}) {
        for (const char* name : names) {
            SCOPED_TRACE(name);
            SCOPED_TRACE(binary);
            const std::string path = MakeFile6(
                Path(binary ? "takes.zel" : "takes-text.zel"),
                [&](KZel& zel) {
                    zel.FieldWriteBegin("Takes");
                    zel.FieldWriteBlockBegin();
                    zel.FieldWriteS("Current", "Run");
                    zel.FieldWriteBegin("Take");
                    zel.FieldWriteS("Run");
                    zel.FieldWriteBlockBegin();
                    zel.FieldWriteS("FileName", name);
                    zel.FieldWriteS("Comments", "from the block");
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                    zel.FieldWriteBlockEnd();
                    zel.FieldWriteEnd();
                },
                binary);
            KZelScene* read = ReadPath(path);
            ASSERT_TRUE(read && mRead) << mReader->GetLastErrorString();
            // The take has to come from the block in the scene file, whatever its "FileName" says.
            EXPECT_NE(read->FindSrcObject(KZelAnimStack::ClassId, "Run", 0), nullptr);
        }
    }
}

TEST_F(Zel6ContentBadInputTest, PoseScenesNestedDeepEnd)
{
    for (const int depth : {20, 1000}) {
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(binary);
            SCOPED_TRACE(depth);
            // The function calls itself, so it needs a declared type: a lambda held by auto could
            // not name itself in its own initializer. With left at 20 it writes 21 poses, one for
            // each value from 20 down to 0.
            const std::function<void(KZel&, int)> pose = [&](KZel& zel, int left) {
                WriteObjects6(zel, [&] {
                    WriteObject6(zel, "Pose", "Pose::Deep", "CharacterPose", [&] {
                        zel.FieldWriteBegin("PoseScene");
                        zel.FieldWriteBlockBegin();
                        if (left > 0)
                            pose(zel, left - 1);
                        zel.FieldWriteBlockEnd();
                        zel.FieldWriteEnd();
                    });
                });
            };
            const std::string path = MakeFile6(
                Path(binary ? "deep.zel" : "deep-text.zel"),
                [&](KZel& zel) {
                    WriteDefinitions6(zel, {"Pose"});
                    pose(zel, depth);
                },
                binary);
            mReader.reset();
            mReader = MakeReader();
            KZelScene* read = KZelCheckedCast<KZelScene>(ReadWith(*mReader, path));
            // Too deep a file may be refused whole, with an error; one that opens reads to its end.
            if (!read) {
                EXPECT_NE(mReader->GetLastErrorID(), -1);
                continue;
            }
            // The outermost pose may be in this scene. A higher count would mean that poses of the
            // nested scenes were added to the outer one.
            EXPECT_LE(read->GetCharacterPoseCount(), 1);
        }
    }
}

} // namespace
