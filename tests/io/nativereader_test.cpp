// Reader 0 looks into a native file with the readers of each version and makes the one of
// the file's major version.

#include "builtinslots.h"

#include "../fileio/zelbytes.h"
#include "../fileio/zelfixture.h"
#include "../support/managerfixture.h"
#include "../support/scratchfolder.h"

#include "core/kfile.h"
#include "fileio/kzelfileheaderinfo.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzelreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::NativeReaderSlot;
using zeltest::ScratchFolder;
typedef KZelBuiltInFormats Slots;

namespace {

/// What the native doubles did, in order: "make 6", "open 6"...
struct Log
{
    std::vector<std::string> mEvents;
    int mAlive = 0;
} sLog;

const char kRefused[] = "ZEL file version is not supported in this product";

/// A native reader of one generation over a file "ZELTEST <version number>", refusing what
/// the field engine refuses it: versions 7000 and above for the version-5 and version-6
/// readers, 8000 and above for the version-7 reader. A refused version is still reported.
template <int Generation>
class NativeDouble : public KZelReader
{
public:
    NativeDouble(KZelSdkManager& manager, KZelImporter& importer, int id) : KZelReader(manager, id)
    {
        SetIOSettings(importer.GetIOSettings());
        ++sLog.mAlive;
        Note("make");
    }
    ~NativeDouble() override { --sLog.mAlive; }

    bool FileOpen(char* fileName) override
    {
        Note("open");
        std::string text = zeltest::ReadBytes(fileName);
        if (text.empty()) {
            mError.SetLastErrorID(eFileNotOpened);
            return false;
        }
        return Open(text);
    }
    bool FileOpen(KFile* stream) override
    {
        Note("open stream");
        char text[32] = {};
        stream->Seek(kSeekBegin, 0);
        stream->Read(text, sizeof(text) - 1);
        return Open(text);
    }
    using KZelReader::FileOpen;
    bool FileClose() override { return !(mOpen = false); }
    bool IsFileOpen() override { return mOpen; }
    bool GetReadOptions(bool) override { return true; }
    bool Read(KZelDocument*) override { return true; }
    void GetVersion(int& major, int& minor, int& revision) override
    {
        major = mVersion / 1000;
        minor = mVersion % 1000 / 100;
        revision = mVersion % 100;
    }

private:
    void Note(const char* what) { sLog.mEvents.push_back(std::string(what) + " " + std::to_string(Generation)); }
    bool Open(const std::string& text)
    {
        if (text.rfind("ZELTEST ", 0) != 0) {
            mError.SetLastErrorID(eFileCorrupted);
            return false;
        }
        mVersion = std::stoi(text.substr(8));
        if (mVersion / 1000 >= (Generation == 7 ? 8 : 7)) {
            mError.SetLastError(eFileVersionNotSupportedYet, kRefused);
            return false;
        }
        mOpen = true;
        return true;
    }

    int mVersion = 0;
    bool mOpen = false;
};

template <int Generation>
KZelReader* Make(KZelSdkManager& manager, KZelImporter& importer, int readerId)
{
    return ZelSdkAllocObject<NativeDouble<Generation>>(manager, importer, readerId);
}

class NativeReaderTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        sLog = Log();
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mImporter = KZelImporter::Create(mManager, "importer");
        ASSERT_NE(mImporter, nullptr);
    }
    void TearDown() override
    {
        if (mImporter)
            mImporter->Destroy();
        EXPECT_EQ(sLog.mAlive, 0);
        zeltest::ManagerTest::TearDown();
    }

    NativeReaderSlot mZel5{Slots::sReaderZel, &Make<5>};
    NativeReaderSlot mZel6{Slots::sReaderZel6, &Make<6>};
    NativeReaderSlot mZel7{Slots::sReaderZel7, &Make<7>};
    ScratchFolder mFolder;
    KZelImporter* mImporter = nullptr;
};

/// The reader the importer was left with: the last one made.
std::string Kept()
{
    for (auto it = sLog.mEvents.rbegin(); it != sLog.mEvents.rend(); ++it) {
        if (it->rfind("make ", 0) == 0)
            return it->substr(5);
    }
    return "";
}

TEST_F(NativeReaderTest, EachMajorVersionGetsItsReaderByNameAndByStream)
{
    typedef std::vector<std::string> Events;
    struct Case
    {
        int mVersion;
        const char* mReader;
        int mReportedMajor; // a version below 5 is reported as 5
        Events mByName;
        Events mByStream;
    };
    // The version-6 reader looks first: it answers for the version-5 one, and only a file it
    // refuses needs the newest. By name the importer opens the chosen reader again; a probe
    // that opened the stream is handed over open.
    const Case cases[] = {
        {3100, "5", 5, {"make 6", "open 6", "make 5", "open 5"}, {"make 6", "open stream 6", "make 5", "open stream 5"}},
        {5800, "5", 5, {"make 6", "open 6", "make 5", "open 5"}, {"make 6", "open stream 6", "make 5", "open stream 5"}},
        {6100, "6", 6, {"make 6", "open 6", "make 6", "open 6"}, {"make 6", "open stream 6"}},
        {7200, "7", 7, {"make 6", "open 6", "make 7", "open 7", "make 7", "open 7"},
         {"make 6", "open stream 6", "make 7", "open stream 7"}},
    };
    for (const Case& c : cases) {
        const std::string content = "ZELTEST " + std::to_string(c.mVersion);
        for (bool byStream : {false, true}) {
            SCOPED_TRACE(content + (byStream ? " by stream" : " by name"));
            sLog.mEvents.clear();
            bool opened;
            std::string bytes = content;
            if (byStream) {
                KMemoryFile* stream = ZelSdkAllocObject<KMemoryFile>();
                ASSERT_TRUE(stream->Open(&bytes[0], bytes.size(), false));
                opened = mImporter->Initialize(stream);
            } else {
                const std::string path = mFolder / "scene.zel";
                zeltest::WriteBytes(path, content);
                opened = mImporter->Initialize(path.c_str());
            }
            EXPECT_TRUE(opened);
            EXPECT_EQ(Kept(), c.mReader);
            EXPECT_EQ(sLog.mAlive, 1) << "the probes are gone";
            int major = 0, minor = 0, revision = 0;
            mImporter->GetFileVersion(major, minor, revision);
            EXPECT_EQ(major, c.mReportedMajor);
            EXPECT_EQ(sLog.mEvents, byStream ? c.mByStream : c.mByName);
            mImporter->Initialize(static_cast<const char*>(nullptr)); // lets the stream go before its bytes
        }
    }
}

// A file the version-6 reader cannot open for another reason than its version is one no
// reader opens.
TEST_F(NativeReaderTest, AMissingFileGetsNoReaderAfterOneProbe)
{
    EXPECT_FALSE(mImporter->Initialize((mFolder / "missing.zel").c_str()));
    EXPECT_EQ(sLog.mEvents, (std::vector<std::string>{"make 6", "open 6"}));
    EXPECT_EQ(mImporter->GetLastErrorID(), KZelIO::eFileCorrupted);
    EXPECT_STREQ(mImporter->GetLastErrorString(), "Corrupted or invalid file.");
    EXPECT_EQ(sLog.mAlive, 0);
}

TEST_F(NativeReaderTest, NeitherNameNorStreamGetsTheVersion7ReaderAtOnce)
{
    KZelReader* reader = mManager->GetIOPluginRegistry()->CreateReader(*mManager, *mImporter, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(sLog.mEvents, std::vector<std::string>{"make 7"});
    ZelSdkFreeObject(reader);
}

// Every reader refuses a file newer than itself: the importer tells the version apart from a
// corrupted file.
TEST_F(NativeReaderTest, ATooNewFileIsReportedWithItsVersion)
{
    const std::string path = mFolder / "future.zel";
    zeltest::WriteBytes(path, "ZELTEST 8100");
    EXPECT_FALSE(mImporter->Initialize(path.c_str()));
    EXPECT_EQ(mImporter->GetLastErrorID(), KZelIO::eFileVersionNotSupportedYet);
    EXPECT_STREQ(mImporter->GetLastErrorString(), kRefused);
    int major = 0, minor = 0, revision = 0;
    mImporter->GetFileVersion(major, minor, revision);
    EXPECT_EQ(major, 8);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(sLog.mAlive, 0);

    // A corrupted file is no refused version.
    zeltest::WriteBytes(path, "garbage");
    EXPECT_FALSE(mImporter->Initialize(path.c_str()));
    EXPECT_EQ(mImporter->GetLastErrorID(), KZelIO::eFileCorrupted);
    mImporter->GetFileVersion(major, minor, revision);
    EXPECT_EQ(major, 0);
}

// With the library's own readers: what the importer's header information holds once a file is
// open does not depend on which readers looked into it first. A version-5 reader reading a
// stream fills in only its own header; every other open leaves the file's header there. The
// render resolution is the reader's, which a version-6 reader takes only from a file it opens
// by name.
using NativeReaderHeaderTest = zeltest::ManagerTest;

TEST_F(NativeReaderHeaderTest, TheImportersHeaderIsTheFilesWhicheverReaderTakesIt)
{
    using namespace zeltest;
    const auto file = [](int version) {
        const Rec header = Block(
            "ZELHeaderExtension", {},
            {Field("ZELHeaderVersion", {ValueI(1003)}), Field("ZELVersion", {ValueI(version)}),
             Field("EncryptionType", {ValueI(0)}),
             Block("CurrentCameraResolution", {},
                   {Field("CameraName", {ValueS("Cam")}), Field("CameraResolutionMode", {ValueS("Custom")}),
                    Field("CameraResolutionW", {ValueD(640)}), Field("CameraResolutionH", {ValueD(480)})}),
             Block("CreationTimeStamp", {}, {Field("Version", {ValueI(1000)}), Field("Year", {ValueI(2010)})}),
             Field("Creator", {ValueS("Someone")}), Block("OtherFlags", {}, {Field("FlagIOPlugin", {ValueI(1)})})});
        return BinaryFileWith(header, version, kFixedTime, {Field("Main", {ValueI(3)})});
    };
    struct Case
    {
        int mVersion;
        bool mByStream;
        bool mFilled;
        bool mResolution;
    };
    const Case cases[] = {{5800, false, true, true}, {5800, true, false, true}, {6100, false, true, true},
                          {6100, true, true, false}, {7100, false, true, true}, {7100, true, true, true}};
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mVersion << (c.mByStream ? " by stream" : " by name"));
        KZelImporter* importer = KZelImporter::Create(mManager, "importer");
        ASSERT_NE(importer, nullptr);
        std::string bytes = file(c.mVersion);
        bool opened = false;
        if (c.mByStream) {
            KMemoryFile* stream = ZelSdkAllocObject<KMemoryFile>();
            ASSERT_TRUE(stream->Open(&bytes[0], bytes.size(), false));
            opened = importer->Initialize(stream);
        } else {
            const std::string path = folder / "scene.zel";
            WriteBytes(path, bytes);
            opened = importer->Initialize(path.c_str());
        }
        ASSERT_TRUE(opened) << importer->GetLastErrorString();
        int major = 0, minor = 0, revision = 0;
        importer->GetFileVersion(major, minor, revision);
        EXPECT_EQ(major, c.mVersion / 1000);
        const KZelFileHeaderInfo& info = *importer->GetFileHeaderInfo();
        EXPECT_STREQ(info.mCreator, c.mFilled ? "Someone" : "");
        EXPECT_EQ(info.mFileVersion, c.mFilled ? c.mVersion : 0);
        EXPECT_EQ(info.mCreationTimeStampPresent, c.mFilled);
        EXPECT_EQ(info.mIOPlugin, c.mFilled);
        KString camera, mode;
        double width = 0.0, height = 0.0;
        ASSERT_EQ(importer->GetDefaultRenderResolution(camera, mode, width, height), c.mResolution);
        if (c.mResolution) {
            EXPECT_STREQ(camera.Buffer(), "Cam");
            EXPECT_STREQ(mode.Buffer(), "Custom");
            EXPECT_EQ(width, 640.0);
            EXPECT_EQ(height, 480.0);
        }
        importer->Destroy(); // lets the stream go before its bytes
    }
}

} // namespace
