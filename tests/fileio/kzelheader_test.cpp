// File header, extended header, sections and footers.

#include "fileio/kzel.h"

#include "fileio/kzelfileheaderinfo.h"
#include "support/scratchfolder.h"
#include "zelbytes.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::Field;
using zeltest::kFixedTime;
using zeltest::Rec;

// Checks the bytes around the records: magic and version, header extension, section header, source
// check, padding and closing block. Most tests write a project in memory, close it to bytes and
// compare these with a file built independently by the zeltest helpers. Such exact comparisons
// need a fixed clock, because the creation time enters the file id and the source check. The other
// tests look at the pieces alone: time text and its mangling, version numbers, chaining, and the
// order in which extension sections may be opened.
TEST(KZelHeader, BinaryFileStartsWithMagicAndVersion)
{
    KZel engine;
    ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
    const std::string bytes = zeltest::CloseToBytes(engine);
    // The version 7200 is 0x1C20, stored low byte first as 20 1C 00 00. The length 27 is needed
    // because the text contains zero bytes.
    EXPECT_EQ(bytes.substr(0, 27), std::string("Quorvel ZEL Binary  \x00\x1A\x00\x20\x1C\x00\x00", 27));
    EXPECT_EQ(bytes, zeltest::BinaryFile(7200, kFixedTime, {}));
    EXPECT_EQ(bytes.size() % 16, 0u);
}

TEST(KZelHeader, VersionsWritten)
{
    struct Case
    {
        int given;
        int version;
        const char* banner;
    };
    // 7000 and 7099 are raised to 7100, while 6000, 0 and 7300 fall back to 7200. The remaining
    // versions are kept as given.
    const Case cases[] = {{5800, 5800, "; ZEL 5.8.0 project file\n"}, {6100, 6100, "; ZEL 6.1.0 project file\n"},
                          {7000, 7100, "; ZEL 7.1.0 project file\n"}, {7099, 7100, "; ZEL 7.1.0 project file\n"},
                          {7100, 7100, "; ZEL 7.1.0 project file\n"}, {7200, 7200, "; ZEL 7.2.0 project file\n"},
                          {6000, 7200, "; ZEL 7.2.0 project file\n"}, {0, 7200, "; ZEL 7.2.0 project file\n"},
                          {7300, 7200, "; ZEL 7.2.0 project file\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        KZelFileHeaderInfo info;
        info.mFileVersion = c.given;
        KZel binary;
        binary.SetClock(&zeltest::FixedClock);
        ASSERT_TRUE(binary.ProjectCreate(nullptr, 0, nullptr, true, false, &info));
        // The structure is also an output: creating the project writes the version really used
        // back into it.
        EXPECT_EQ(info.mFileVersion, c.version);
        EXPECT_EQ(binary.GetFileVersionNumber(), static_cast<unsigned int>(c.version));
        // 5800 writes the header word 3000; the footer and "ZELVersion" carry the true version.
        EXPECT_EQ(zeltest::CloseToBytes(binary), zeltest::BinaryFile(c.version, kFixedTime, {}));

        // Set again because the binary create above has replaced it; otherwise the ASCII case
        // would start from the adjusted version.
        info.mFileVersion = c.given;
        KZel ascii;
        ASSERT_TRUE(ascii.ProjectCreate(nullptr, 0, nullptr, false, false, &info));
        const std::string text = zeltest::CloseToBytes(ascii);
        EXPECT_EQ(text.substr(0, std::string(c.banner).size()), c.banner);
        // The indent and the line end are part of the search, so a longer number or another field
        // can't match.
        EXPECT_NE(text.find("    ZELVersion: " + std::to_string(c.version) + "\n"), std::string::npos);
    }
}

TEST(KZelHeader, FooterPaddingRunsFromOneToSixteen)
{
    std::set<size_t> paddings;
    // Each further letter makes the file content one byte longer, so 16 lengths in a row go
    // through every remainder of 16.
    for (int length = 1; length <= 16; ++length) {
        SCOPED_TRACE(length);
        const std::string name(static_cast<size_t>(length), 'p');
        KZel engine;
        ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
        engine.FieldWriteBegin(name.c_str());
        engine.FieldWriteEnd();
        const std::string bytes = zeltest::CloseToBytes(engine);
        ASSERT_EQ(bytes, zeltest::BinaryFile(7200, kFixedTime, {Field(name)}));
        // The footer's block starts 144 bytes before the 16-aligned end; the padding lies
        // between the source check and that block.
        ASSERT_EQ(bytes.size() % 16, 0u);
        EXPECT_EQ(bytes.substr(bytes.size() - 16), std::string(zeltest::kClosingMagic, 16));
        // 144 is the 128-byte block, made of 4 zero bytes, the version and 120 zero bytes, plus
        // the 16 bytes of closing magic.
        const size_t block = bytes.size() - 144;
        EXPECT_EQ(bytes.substr(block, 128), std::string(4, '\0') + zeltest::U32(7200) + std::string(120, '\0'));
        // Searches backwards from the block to find the check nearest to it; the padding begins 16
        // bytes later, right after the check.
        const size_t check = bytes.rfind(zeltest::SourceCheckOf(kFixedTime), block);
        ASSERT_NE(check, std::string::npos);
        const size_t checkEnd = check + 16;
        EXPECT_EQ(bytes.substr(checkEnd, block - checkEnd), std::string(block - checkEnd, '\0'));
        paddings.insert(block - checkEnd);
    }
    std::set<size_t> all;
    for (size_t p = 1; p <= 16; ++p)
        all.insert(p);
    // The set has to hold 16 and not 0: content that is already aligned still gets a full 16 bytes
    // of padding.
    EXPECT_EQ(paddings, all);
}

TEST(KZelHeader, SectionHeaderAndFooterCheckEachOther)
{
    KZel engine;
    ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
    const std::string bytes = zeltest::CloseToBytes(engine);
    const std::string fileId = zeltest::FileIdOf(kFixedTime);
    ASSERT_NE(bytes.find(fileId), std::string::npos);
    const std::string checkText = zeltest::SourceCheckOf(kFixedTime);
    const size_t check = bytes.find(checkText);
    ASSERT_NE(check, std::string::npos);
    // The 13 zero bytes that end the record list stand directly before the source check.
    EXPECT_EQ(bytes.substr(check - 13, 13), zeltest::kNullRecord);

    // The engine reading the same creation time accepts them; another time refuses them.
    KZel reader;
    reader.SetCreationTime("2011-01-10 13:45:30:250");
    // Working copies, because the test function takes writable pointers. They are renewed before
    // the second call so that it starts from the same bytes.
    std::string c = checkText, id = fileId;
    EXPECT_TRUE(reader.TestSourceCheck(&c[0], &id[0]));
    // Just one second later, which is enough for the check to fail.
    reader.SetCreationTime("2011-01-10 13:45:31:250");
    c = checkText;
    id = fileId;
    EXPECT_FALSE(reader.TestSourceCheck(&c[0], &id[0]));
}

TEST(KZelHeader, ChainingIsUndone)
{
    KZel engine;
    // Sixteen characters and the terminator. Both calls work in place on the 16 bytes, and
    // decrypting takes the same key.
    char data[17] = "0123456789abcdef";
    char key[17] = "fedcba9876543210";
    engine.EncryptSourceCheck(data, key);
    EXPECT_NE(std::string(data, 16), "0123456789abcdef");
    engine.DecryptSourceCheck(data, key);
    EXPECT_EQ(std::string(data, 16), "0123456789abcdef");
}

TEST(KZelHeader, MangledCreationTime)
{
    struct Case
    {
        const char* time;
        kLocalTime fields;
    };
    const Case cases[] = {{"2011-01-10 13:45:30:250", {2011, 1, 10, 13, 45, 30, 250}},
                          {"0000-00-00 00:00:00:000", {0, 0, 0, 0, 0, 0, 0}},
                          {"12345-123-10 13:45:30:999", {12345, 123, 10, 13, 45, 30, 999}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        KZel engine;
        engine.SetCreationTime(c.time);
        kLocalTime kept = c.fields;
        // Only the last digits remain: 12345 becomes 2345 and month 123 becomes 23.
        kept.mYear %= 10000;
        kept.mMonth %= 100;
        const KString mangled = engine.GetMangledCreationTime();
        EXPECT_EQ(mangled.GetLen(), 16u);
        EXPECT_EQ(std::string(mangled.Buffer()), zeltest::MangledTime(kept));
    }
}

TEST(KZelHeader, CreationTimeText)
{
    KZel engine;
    EXPECT_EQ(std::string(engine.GetCreationTime().Buffer()), "0000-00-00 00:00:00:000");
    engine.SetCreationTime("2011-01-10 13:45:30:250");
    EXPECT_EQ(std::string(engine.GetCreationTime().Buffer()), "2011-01-10 13:45:30:250");
    // Fields the text does not supply keep their values.
    engine.SetCreationTime("2012-02");
    // The day and the time come from the earlier call, since the new text ends after the month.
    EXPECT_EQ(std::string(engine.GetCreationTime().Buffer()), "2012-02-10 13:45:30:250");
    // Parsing stops at the 'x', so the year changes and the month 02 stays.
    engine.SetCreationTime("1999-x");
    EXPECT_EQ(std::string(engine.GetCreationTime().Buffer()), "1999-02-10 13:45:30:250");
    // The year doesn't fit a 32-bit int. Nothing is taken over then, not even the month and day
    // that follow it.
    engine.SetCreationTime("99999999999-1-1");
    EXPECT_EQ(std::string(engine.GetCreationTime().Buffer()), "1999-02-10 13:45:30:250");
}

TEST(KZelHeader, ConvertVersionNumber)
{
    struct Case
    {
        int version, major, minor, revision;
    };
    // Thousands are the major number, hundreds the minor, and the last two digits the revision:
    // 4050 gives 4, 0 and 50.
    for (const Case& c : {Case{7200, 7, 2, 0}, Case{6100, 6, 1, 0}, Case{4050, 4, 0, 50}, Case{5800, 5, 8, 0}}) {
        // Starting at -1 shows that all three outputs are written, even where the result is 0.
        int major = -1, minor = -1, revision = -1;
        KZel::ProjectConvertVersionNumber(c.version, major, minor, revision);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(revision, c.revision);
    }
}

TEST(KZelHeader, CameraResolutionOnlyWhenValidWithAMode)
{
    // The block expected in the header extension when it is written. It must hold the same name,
    // mode and sizes as the info filled in below.
    const std::vector<Rec> resolution = {
        zeltest::Block("CurrentCameraResolution", {},
                       {Field("CameraName", {zeltest::ValueS("Front Camera")}),
                        Field("CameraResolutionMode", {zeltest::ValueS("Fixed Resolution")}),
                        Field("CameraResolutionW", {zeltest::ValueD(640.0)}),
                        Field("CameraResolutionH", {zeltest::ValueD(480.0)})})};
    struct Case
    {
        bool valid;
        const char* mode;
        bool written;
    };
    // Both conditions are needed: a valid resolution with an empty mode is left out, and so is a
    // mode without the valid flag.
    for (const Case& c : {Case{true, "Fixed Resolution", true}, Case{true, "", false},
                          Case{false, "Fixed Resolution", false}}) {
        SCOPED_TRACE(c.mode);
        KZelFileHeaderInfo info;
        info.mDefaultRenderResolution.mIsValid = c.valid;
        info.mDefaultRenderResolution.mCameraName = "Front Camera";
        info.mDefaultRenderResolution.mResolutionMode = c.mode;
        info.mDefaultRenderResolution.mResolutionW = 640.0;
        info.mDefaultRenderResolution.mResolutionH = 480.0;
        KZel engine;
        engine.SetClock(&zeltest::FixedClock);
        ASSERT_TRUE(engine.ProjectCreate(nullptr, 0, nullptr, true, false, &info));
        EXPECT_EQ(zeltest::CloseToBytes(engine),
                  zeltest::BinaryFile(7200, kFixedTime, {}, c.written ? resolution : std::vector<Rec>{}));
    }
}

TEST(KZelHeader, HeaderInformationResets)
{
    KZelFileHeaderInfo info;
    // The members are first moved away from their defaults, because Reset on a fresh object would
    // prove nothing.
    info.mFileVersion = 7100;
    info.mCreationTimeStampPresent = true;
    info.mCreationTimeStamp.mYear = 2011;
    info.mCreator = "someone";
    info.mIOPlugin = true;
    info.mDefaultRenderResolution.mIsValid = true;
    info.mDefaultRenderResolution.mResolutionW = 2.0;
    info.Reset();
    EXPECT_EQ(info.mFileVersion, 0);
    EXPECT_FALSE(info.mCreationTimeStampPresent);
    EXPECT_EQ(info.mCreationTimeStamp.mYear, 0);
    EXPECT_TRUE(info.mCreator.IsEmpty());
    EXPECT_FALSE(info.mIOPlugin);
    EXPECT_FALSE(info.mDefaultRenderResolution.mIsValid);
    EXPECT_EQ(info.mDefaultRenderResolution.mResolutionW, 0.0);
    // Null stands for having no extended header to read, and that counts as success.
    EXPECT_TRUE(info.ReadExtendedHeaderInformation(nullptr));
}

TEST(KZelHeader, ExtensionSectionsFollowTheMainOne)
{
    KZel engine;
    ASSERT_TRUE(zeltest::CreateInMemory(engine, true));
    EXPECT_EQ(engine.ProjectGetCurrentSection(), 0);
    EXPECT_EQ(engine.ProjectGetCurrentSectionMode(), 1);
    EXPECT_FALSE(engine.ProjectCreateExtensionSection()); // the main section is still open
    engine.FieldWriteI("Main", 1);
    engine.ProjectCloseSection();
    // Between sections there is no current one: the index is -1 and the version 0.
    EXPECT_EQ(engine.ProjectGetCurrentSection(), -1);
    EXPECT_EQ(engine.ProjectGetCurrentSectionVersion(), 0);

    ASSERT_TRUE(engine.ProjectCreateExtensionSection());
    // The main section is 0 and extensions count from 1. Asking for the version of section 2,
    // which doesn't exist, gives 0.
    EXPECT_EQ(engine.ProjectGetCurrentSection(), 1);
    EXPECT_EQ(engine.ProjectGetExtensionSectionCount(), 1);
    EXPECT_EQ(engine.ProjectGetSectionVersion(1), 7200);
    EXPECT_EQ(engine.ProjectGetSectionVersion(2), 0);
    EXPECT_EQ(engine.ProjectGetCurrentSectionVersion(), 7200);
    engine.FieldWriteI("Extension", 2);
    const std::string bytes = zeltest::CloseToBytes(engine);

    // The main section is a complete file with its own footer, so the extension starts exactly at
    // that file's size.
    std::string expected = zeltest::BinaryFile(7200, kFixedTime, {Field("Main", {zeltest::ValueI(1)})});
    const uint32_t start = static_cast<uint32_t>(expected.size());
    // The extension repeats the section header before its own records, and Level needs the start
    // because record positions count from the beginning of the file.
    std::vector<Rec> records = zeltest::SectionHeader(kFixedTime);
    records.push_back(Field("Extension", {zeltest::ValueI(2)}));
    expected += zeltest::Level(start, records) + zeltest::kNullRecord + zeltest::SourceCheckOf(kFixedTime);
    // Added last because it takes its own position, which is the size of everything before it,
    // along with the start and version of the section.
    expected += zeltest::ExtensionCode(static_cast<uint32_t>(expected.size()), start, 7200);
    EXPECT_EQ(bytes, expected);
}

TEST(KZelHeader, ExtensionSectionsNeedABinaryProjectBeingWritten)
{
    KZel idle;
    EXPECT_FALSE(idle.ProjectCreateExtensionSection());
    KZel ascii;
    ASSERT_TRUE(zeltest::CreateInMemory(ascii, false));
    // Closing the section first removes the other reason for a refusal, so the failure below comes
    // from the project being ASCII.
    ascii.ProjectCloseSection();
    EXPECT_FALSE(ascii.ProjectCreateExtensionSection());
    ascii.ProjectClose();
}
