// Opening projects: headers, banners, versions, the extended header and the section table.

#include "fileio/kzel.h"

#include "core/kfile.h"
#include "fileio/kzelfileheaderinfo.h"
#include "support/scratchfolder.h"
#include "zelbytes.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// The engine receives a pointer into the caller's string, not a copy, so a test keeps that string
// alive and unresized for as long as it uses the engine. This is also why bytes is not const.
bool OpenBytes(KZel& engine, std::string& bytes, KZelFileHeaderInfo* info = nullptr, bool openMain = true)
{
    // An empty string is passed as null with size 0, because &bytes[0] would point at the
    // terminator and not at project data.
    return engine.ProjectOpen(bytes.empty() ? nullptr : &bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false,
                              openMain, info);
}

// A main section and two extension sections, each holding one record named after it.
std::string ThreeSections()
{
    // One section is closed before the next is created, since an engine holds a single section
    // open at a time. The values 0, 1 and 2 equal the section numbers, so a value read back tells
    // which section it came from.
    KZel engine;
    EXPECT_TRUE(CreateInMemory(engine, true));
    engine.FieldWriteI("Main", 0);
    engine.ProjectCloseSection();
    for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(engine.ProjectCreateExtensionSection());
        engine.FieldWriteI("Extension", i);
        engine.ProjectCloseSection();
    }
    return CloseToBytes(engine);
}

// The version word of the footer that ends at end.
void SetFooterVersion(std::string& bytes, size_t end, uint32_t version)
{
    // Counts back 144 bytes from end and then 4 forward: with end at 1000, bytes 860 to 863 are
    // replaced. Four bytes replace four, so no position stored elsewhere in the file shifts. The
    // end must be at least 144.
    bytes.replace(end - 144 + 4, 4, U32(version));
}

// The header word stays at 7200 whatever ZELVersion the block holds, so a test can make the two
// disagree and see which one wins.
std::string WithExtendedHeader(const Rec& extension, const std::vector<Rec>& records = {})
{
    return BinaryFileWith(extension, 7200, kFixedTime, records);
}

// A file whose positions are reported far along, as in a file past 4 GiB.
class FarFile : public KMemoryFile
{
public:
    // Sixteen bytes short of 4 GiB. A true position of 16 is reported as 0x100000000, the first
    // value that no longer fits 32 bits. The sum needs a long wider than 32 bits.
    static constexpr long kFar = 0xFFFFFFF0L;
    long GetPosition() const override { return KMemoryFile::GetPosition() + kFar; }
    // Takes off what GetPosition added, so a position that was read and is set again lands on the
    // same byte of the small buffer.
    void SetPosition(long position) override { KMemoryFile::SetPosition(position - kFar); }
};

} // namespace

// Section numbers count the main section as 0, while extension indexes start at 0 for the first
// extension. Extension i - 1 is therefore section i throughout this test.
TEST(KZelOpen, SectionTable)
{
    std::string bytes = ThreeSections();
    SetFooterVersion(bytes, bytes.size(), 0); // the last extension section's
    KZel engine;
    // The sections are written as version 7200, which is refused unless this is switched on before
    // opening.
    engine.Zel7Support(true);
    ASSERT_TRUE(OpenBytes(engine, bytes)) << engine.GetLastErrorString();
    EXPECT_EQ(engine.ProjectGetExtensionSectionCount(), 2);
    EXPECT_EQ(engine.ProjectGetSectionVersion(0), 7200);
    EXPECT_EQ(engine.ProjectGetSectionVersion(1), 7200);
    // A version word of 0 in a footer is reported as 4000, not as 0 and not as the 7200 of the
    // file header.
    EXPECT_EQ(engine.ProjectGetSectionVersion(2), 4000);
    EXPECT_EQ(engine.ProjectGetCurrentSection(), 0);
    // The stored value is 0 and the default is -1, so a missing field cannot pass for the one that
    // was read.
    EXPECT_EQ(engine.FieldReadI("Main", -1), 0);
    EXPECT_FALSE(engine.ProjectOpenExtensionSection(0)); // one section at a time, no error
    // -1 is the error id while no error is recorded.
    EXPECT_EQ(engine.GetLastErrorID(), -1);
    for (int i = 1; i <= 2; ++i) {
        engine.ProjectCloseSection();
        ASSERT_TRUE(engine.ProjectOpenExtensionSection(i - 1));
        EXPECT_EQ(engine.ProjectGetCurrentSectionVersion(), i == 2 ? 4000 : 7200);
        EXPECT_EQ(engine.FieldReadI("Extension", -1), i);
        // Records of the section opened before must not show through: "Main" was read above and
        // has no instance here.
        EXPECT_EQ(engine.FieldGetInstanceCount("Main"), 0);
    }
    engine.ProjectCloseSection();
    // Sections 0, 1 and 2 exist, so 3 is the first number past the table. Unlike opening a second
    // section while one is open, this does record an error.
    EXPECT_FALSE(engine.ProjectOpenSection(3));
    EXPECT_EQ(engine.GetLastErrorID(), KZel::eSectionDoesNotExist);
    EXPECT_STREQ(engine.GetLastErrorString(), "Section does not exist");
    // The main section's list is kept: opened again, it is read from its start.
    ASSERT_TRUE(engine.ProjectOpenMainSection());
    EXPECT_EQ(engine.FieldReadI("Main", -1), 0);
}

// Only the footer is changed to 7100 and the header keeps 7200. The section then reports the
// footer's version while the file still reports the header's.
TEST(KZelOpen, MainFooterVersionReplacesTheHeaders)
{
    KZel writer;
    ASSERT_TRUE(CreateInMemory(writer, true));
    writer.FieldWriteI("Main", 0);
    std::string bytes = CloseToBytes(writer);
    SetFooterVersion(bytes, bytes.size(), 7100);
    KZel engine;
    engine.Zel7Support(true);
    // With openMain false the section table is read but no section is opened. The version of
    // section 0 is known all the same, and the current section is -1.
    ASSERT_TRUE(OpenBytes(engine, bytes, nullptr, false));
    EXPECT_EQ(engine.ProjectGetSectionVersion(0), 7100);
    EXPECT_EQ(engine.ProjectGetCurrentSection(), -1);
    EXPECT_EQ(engine.GetFileVersionNumber(), 7200u);
}

TEST(KZelOpen, Versions)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        bool zel7;
        // Banner numbers do not all convert by one rule: the 4.5 banner gives 4050, while the 4.6
        // banner gives 4600.
        int version; // 0: refused
        // A null here leaves the message unchecked. Messages split the number into thousands,
        // hundreds and the rest: 7200 becomes 7.2.0, and 0x80000000, which is 2147483648, becomes
        // 2147483.6.48. That row would turn negative if the version passed through a signed int.
        const char* error;
    } cases[] = {
        {"version 7 with its support", BinaryFile(7200, kFixedTime, {}), true, 7200, nullptr},
        {"version 7 without", BinaryFile(7200, kFixedTime, {}), false, 0,
         "ZEL file version 7.2.0 is not supported in this product"},
        {"version 8", BinaryFile(8000, kFixedTime, {}), true, 0,
         "ZEL file version 8.0.0 is not supported in this product"},
        {"a version past an int", BinaryHeader(0x80000000u) + kNullRecord, true, 0,
         "ZEL file version 2147483.6.48 is not supported in this product"},
        {"version 6 in the header word alone", BinaryHeader(6100) + kNullRecord, false, 6100, nullptr},
        {"the other maker's magic", "Brixtane ZEL Binary " + BinaryFile(6100, kFixedTime, {}).substr(20), false, 6100,
         nullptr},
        {"; Cinedex 4.5 project file", "; Cinedex 4.5 project file\n", false, 4050, nullptr},
        {"; Cinedex 4.6 project file", "; Cinedex 4.6 project file\n", false, 4600, nullptr},
        {"; ZEL 6.1.0 project file", "; ZEL 6.1.0 project file\n", false, 6100, nullptr},
        {"; ZEL 7.2 PROJECT FILE", "; ZEL 7.2 PROJECT FILE\n", true, 7200, nullptr},
        {"; ZEL 7.2.0 scene file", "; ZEL 7.2.0 scene file\n", true, 0, "File is corrupted "},
        {"; ZEL 99999999999999999999.0.0 project file", "; ZEL 99999999999999999999.0.0 project file\n", true, 0,
         nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row gets a new engine, so neither a version nor an error of an earlier row can
        // satisfy a later one.
        KZel engine;
        engine.Zel7Support(c.zel7);
        const bool opened = OpenBytes(engine, c.bytes);
        EXPECT_EQ(opened, c.version != 0) << engine.GetLastErrorString();
        if (opened) {
            EXPECT_EQ(engine.GetFileVersionNumber(), static_cast<unsigned>(c.version));
        } else if (c.error) {
            // The comparison is exact. "File is corrupted " ends in a space because a project in
            // memory has no path to follow it; PathsAndDataFolders checks the same message with a
            // path.
            EXPECT_STREQ(engine.GetLastErrorString(), c.error);
        }
    }
    // A refused version is still reported.
    std::string eight = BinaryFile(8000, kFixedTime, {});
    KZel engine;
    EXPECT_FALSE(OpenBytes(engine, eight));
    EXPECT_EQ(engine.GetLastErrorID(), KZel::eFileVersionNotSupportedYet);
    // The section version is filled in although opening failed, so a caller can tell the user
    // which version was met.
    EXPECT_EQ(engine.ProjectGetSectionVersion(0), 8000);
}

TEST(KZelOpen, ByteOrderOfTheHeader)
{
    // The three bytes carry an explicit length because the first is zero and would end a C string
    // at once. The version follows high byte first: 6100 is 0x17D4, stored as 00 00 17 D4. Read in
    // the other order it would be 0xD4170000 and the file would be refused.
    std::string bytes = std::string("Quorvel ZEL Binary  ") + std::string("\0\x1A\x01", 3) + BigEndian(6100, 4) +
                        kNullRecord;
    KZel engine;
    ASSERT_TRUE(OpenBytes(engine, bytes));
    EXPECT_EQ(engine.GetFileVersionNumber(), 6100u);
}

// What the header information receives depends on the block's own version.
TEST(KZelOpen, ExtendedHeaderVersionsGateWhatIsRead)
{
    // Every block holds all the fields, whichever versions it is given. Whatever is absent from
    // the header information afterwards was skipped because of a version, not because the data was
    // missing.
    const auto block = [](int headerVersion, int stampVersion) {
        return Block("ZELHeaderExtension", {},
                     {Field("ZELHeaderVersion", {ValueI(headerVersion)}), Field("ZELVersion", {ValueI(7100)}),
                      Field("EncryptionType", {ValueI(0)}),
                      Block("CurrentCameraResolution", {},
                            {Field("CameraName", {ValueS("Cam")}), Field("CameraResolutionMode", {ValueS("Custom")}),
                             Field("CameraResolutionW", {ValueD(640)}), Field("CameraResolutionH", {ValueD(480)})}),
                      Block("CreationTimeStamp", {},
                            {Field("Version", {ValueI(stampVersion)}), Field("Year", {ValueI(2010)}),
                             Field("Millisecond", {ValueI(5)})}),
                      Field("Creator", {ValueS("Someone")}), Block("OtherFlags", {}, {Field("FlagIOPlugin", {ValueI(1)})})});
    };
    struct Case
    {
        int headerVersion;
        int stampVersion;
        // Each step adds to the one before: 1001 brings the resolution, 1002 the time stamp and
        // creator, 1003 the plugin flag. The last row shows that the stamp also has a version of
        // its own, where 999 drops the stamp and nothing else.
        bool resolution, stamp, creator, plugin;
    } cases[] = {{1000, 1000, false, false, false, false},
                 {1001, 1000, true, false, false, false},
                 {1002, 1000, true, true, true, false},
                 {1003, 1000, true, true, true, true},
                 {1003, 999, true, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.headerVersion << " " << c.stampVersion);
        std::string bytes = WithExtendedHeader(block(c.headerVersion, c.stampVersion), {Field("Main", {ValueI(3)})});
        KZel engine;
        engine.Zel7Support(true);
        KZelFileHeaderInfo info;
        // A year that the block does not contain. If the stamp is skipped it must still be 1999
        // afterwards, which shows that the old value is left alone and not cleared.
        info.mCreationTimeStamp.mYear = 1999;
        ASSERT_TRUE(OpenBytes(engine, bytes, &info)) << engine.GetLastErrorString();
        EXPECT_EQ(engine.GetFileVersionNumber(), 7100u); // the block's version replaces the header's
        EXPECT_EQ(info.mFileVersion, 7100);
        EXPECT_EQ(info.mDefaultRenderResolution.mIsValid, c.resolution);
        if (c.resolution) {
            EXPECT_STREQ(info.mDefaultRenderResolution.mCameraName, "Cam");
            EXPECT_STREQ(info.mDefaultRenderResolution.mResolutionMode, "Custom");
            EXPECT_EQ(info.mDefaultRenderResolution.mResolutionH, 480.0);
        }
        EXPECT_EQ(info.mCreationTimeStampPresent, c.stamp);
        EXPECT_EQ(info.mCreationTimeStamp.mYear, c.stamp ? 2010 : 1999);
        EXPECT_STREQ(info.mCreator, c.creator ? "Someone" : "");
        EXPECT_EQ(info.mIOPlugin, c.plugin);
        // The section's own record follows the extended header, so finding 3 shows that reading
        // resumed at the right place after the block.
        EXPECT_EQ(engine.FieldReadI("Main", 0), 3);
        EXPECT_EQ(engine.FieldGetInstanceCount("ZELHeaderExtension"), 0); // not a record of the section
    }
}

// The version is a supported one, so only the encryption type can cause the refusal. A type of 0
// opens in the test above; 2 and -1 lie on either side of the accepted values.
TEST(KZelOpen, EncryptionTypes)
{
    for (const int type : {2, -1}) {
        SCOPED_TRACE(type);
        std::string bytes = WithExtendedHeader(Block(
            "ZELHeaderExtension", {}, {Field("ZELVersion", {ValueI(7200)}), Field("EncryptionType", {ValueI(type)})}));
        KZel engine;
        engine.Zel7Support(true);
        EXPECT_FALSE(OpenBytes(engine, bytes));
        EXPECT_EQ(engine.GetLastErrorID(), KZel::eFileVersionNotSupportedYet);
        // The error id is the same as for an unsupported version, so the message alone tells the
        // two apart.
        EXPECT_STREQ(engine.GetLastErrorString(), "Encryption type is not supported");
    }
}

// The extended header of an ASCII file is a record of its main section.
TEST(KZelOpen, AsciiExtendedHeader)
{
    KZel writer;
    // A fixed clock makes the stamp predictable, down to the millisecond compared below.
    writer.SetClock(&FixedClock);
    KZelFileHeaderInfo written;
    // The version asked for here is the one written. With 6100 the reading engine needs no version
    // 7 support.
    written.mFileVersion = 6100;
    ASSERT_TRUE(writer.ProjectCreate(nullptr, 0, nullptr, false, false, &written));
    writer.FieldWriteI("Main", 1);
    std::string text = CloseToBytes(writer);
    KZel engine;
    KZelFileHeaderInfo info;
    ASSERT_TRUE(OpenBytes(engine, text, &info)) << engine.GetLastErrorString();
    EXPECT_FALSE(engine.IsBinary());
    EXPECT_FALSE(engine.IsEncrypted());
    EXPECT_EQ(info.mFileVersion, 6100);
    EXPECT_TRUE(info.mCreationTimeStampPresent);
    EXPECT_EQ(info.mCreationTimeStamp.mMilliSecond, kFixedTime.mMilliSecond);
    EXPECT_STREQ(info.mCreator, "ZEL SDK/ZEL Plugins version 2012.0");
    EXPECT_EQ(engine.FieldGetInstanceCount("ZELHeaderExtension"), 1);
    EXPECT_EQ(engine.FieldReadI("Main", 0), 1);
}

// Reading never changes the file: an old file without a section header stays as it was, and
// a project opened by path takes no further sections.
TEST(KZelOpen, ReadingLeavesAWritableFileAsItWas)
{
    ScratchFolder folder;
    const std::string path = folder / "old.zel";
    // 27 is the length of the binary header, where the first record starts: 20 bytes of banner, 3
    // more and a 4-byte version.
    const std::string bytes = BinaryHeader(6100) + Level(27, {Field("Old", {ValueI(5)})}) + kNullRecord;
    WriteBytes(path, bytes);
    // The file is made writable so that its unchanged bytes cannot be explained by a refusal of
    // the file system.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    KZel engine;
    ASSERT_TRUE(engine.ProjectOpen(path.c_str(), nullptr, false, true)) << engine.GetLastErrorString();
    EXPECT_EQ(engine.FieldReadI("Old", 0), 5);
    engine.ProjectCloseSection();
    EXPECT_FALSE(engine.ProjectCreateExtensionSection());
    EXPECT_TRUE(engine.ProjectClose());
    // Compared only after the section and the project are closed, since closing is when a footer
    // could have been added.
    EXPECT_EQ(ReadBytes(path), bytes);
}

// Through a file open for reading and writing, sections are added after the last footer, or
// replace the last extension section.
TEST(KZelOpen, SectionsAddedToAnOpenFile)
{
    ScratchFolder folder;
    const std::string path = folder / "grow.zel";
    // The ASSERT macros return from the lambda alone, and only work in one that returns void. A
    // failure inside ends this step but not the test.
    const auto add = [&](bool overwriteLast, int value) {
        // Declared before the engine and so destroyed after it, which keeps the file valid for as
        // long as the engine may use it.
        KFile file;
        ASSERT_TRUE(file.Open(path.c_str(), "r+b"));
        KZel engine;
        engine.Zel7Support(true);
        // The main section is left closed, as a new section cannot be created while another is
        // open.
        ASSERT_TRUE(engine.ProjectOpen(&file, nullptr, false, false)) << engine.GetLastErrorString();
        ASSERT_TRUE(engine.ProjectCreateExtensionSection(overwriteLast));
        engine.FieldWriteI("Added", value);
        EXPECT_TRUE(engine.ProjectClose());
    };
    // Results come back through a parameter because the ASSERT macros rule out a return value.
    // Values are appended, so the caller empties the vector between calls.
    const auto sections = [&](std::vector<int>& values) {
        KZel engine;
        engine.Zel7Support(true);
        ASSERT_TRUE(engine.ProjectOpen(path.c_str(), nullptr, false, false)) << engine.GetLastErrorString();
        for (int i = 0; i < engine.ProjectGetExtensionSectionCount(); ++i) {
            ASSERT_TRUE(engine.ProjectOpenExtensionSection(i)) << engine.GetLastErrorString();
            values.push_back(engine.FieldReadI("Added", -1));
            engine.ProjectCloseSection();
        }
    };
    // An old file without footers: its main section gets closed first.
    WriteBytes(path, BinaryHeader(6100) + Level(27, {Field("Old", {ValueI(5)})}) + kNullRecord);
    add(false, 1);
    add(false, 2);
    std::vector<int> values;
    sections(values);
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    // Replaces the section that held 2 and keeps the one before it, giving 1, 3 and not 1, 2, 3.
    add(true, 3);
    values.clear();
    sections(values);
    EXPECT_EQ(values, (std::vector<int>{1, 3}));

    // The project opens through a read-only file just as well; only the creation of a section is
    // refused.
    KFile readOnly;
    ASSERT_TRUE(readOnly.Open(path.c_str(), "rb"));
    KZel engine;
    ASSERT_TRUE(engine.ProjectOpen(&readOnly, nullptr, false, false));
    EXPECT_FALSE(engine.ProjectCreateExtensionSection());
}

TEST(KZelOpen, PathsAndDataFolders)
{
    ScratchFolder folder;
    const std::string scene = folder / "scene.zel";
    WriteBytes(scene, BinaryHeader(6100) + kNullRecord);
    // A folder named after the scene with the extension zld takes precedence: ProjectOpen reads
    // the Project file inside it and not scene.zel. ProjectOpenDirect ignores the folder.
    std::filesystem::create_directory(folder / "scene.zld");
    const std::string ascii = "; ZEL 5.0.0 project file\nFrom: \"txt\"\n";
    WriteBytes(folder / "scene.zld/Project.bin", BinaryHeader(6100) + Level(27, {Field("From", {ValueS("bin")})}) +
                                                     kNullRecord);
    KZel engine;
    ASSERT_TRUE(engine.ProjectOpen(scene.c_str(), nullptr, false, true)) << engine.GetLastErrorString();
    EXPECT_STREQ(engine.GetFilename(), "Project");
    EXPECT_STREQ(engine.FieldReadC("From", ""), "bin");
    // Both project files now exist, and the text one is chosen over the binary one that was opened
    // a moment ago.
    WriteBytes(folder / "scene.zld/Project.txt", ascii);
    ASSERT_TRUE(engine.ProjectOpen(scene.c_str(), nullptr, false, true)) << engine.GetLastErrorString();
    EXPECT_STREQ(engine.FieldReadC("From", ""), "txt");
    ASSERT_TRUE(engine.ProjectOpenDirect(scene.c_str(), nullptr, false, true));
    EXPECT_STREQ(engine.GetFilename(), "scene.zel");
    EXPECT_TRUE(engine.IsBinary());

    // Neither header: an old ASCII file when opened directly, corrupted otherwise.
    const std::string plain = folder / "plain.txt";
    WriteBytes(plain, "Name: 5\n");
    // Without any header the version falls back to 1000 and the content is read as ASCII.
    ASSERT_TRUE(engine.ProjectOpenDirect(plain.c_str(), nullptr, false, true));
    EXPECT_EQ(engine.GetFileVersionNumber(), 1000u);
    EXPECT_FALSE(engine.IsBinary());
    EXPECT_EQ(engine.FieldReadI("Name", 0), 5);
    EXPECT_FALSE(engine.ProjectOpen(plain.c_str(), nullptr, false, true));
    EXPECT_EQ(engine.GetLastErrorID(), KZel::eFileCorrupted);
    EXPECT_EQ(std::string(engine.GetLastErrorString()), "File is corrupted " + plain);

    const std::string missing = folder / "missing.zel";
    EXPECT_FALSE(engine.ProjectOpen(missing.c_str(), nullptr, false, true));
    EXPECT_EQ(engine.GetLastErrorID(), KZel::eFileNotOpened);
    EXPECT_EQ(std::string(engine.GetLastErrorString()), "Unable to open file " + missing);
}

TEST(KZelOpen, PositionsPast32BitsAreRefused)
{
    // The file itself is well formed, so the refusal can only come from the positions that FarFile
    // reports.
    std::string bytes = BinaryFile(6100, kFixedTime, {});
    FarFile file;
    ASSERT_TRUE(file.Open(&bytes[0], bytes.size(), false));
    KZel engine;
    EXPECT_FALSE(engine.ProjectOpen(&file, nullptr, false, true));
    // The limit is reported under the write error id even though the project is being read.
    EXPECT_EQ(engine.GetLastErrorID(), KZel::eWriteError);
    EXPECT_STREQ(engine.GetLastErrorString(), "File too large for its 32-bit positions");
}
