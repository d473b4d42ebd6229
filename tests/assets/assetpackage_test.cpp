// Asset libraries as library files and zip packages: the writer's choice of scene writer, the
// package layout, the reader's unpacking and its errors, and hostile packages.

#include "../support/assetpackagechecks.h"
#include "../support/managerfixture.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"
#include "../support/zipfiles.h"

#include "assets/kzelassetreader.h"
#include "assets/kzelassetwriter.h"
#include "assets/kzellibrary.h"
#include "io/kzeliosettings.h"
#include "object/kzeldatatype.h"
#include "object/kzellogmsg.h"
#include "object/kzelmessage.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzellight.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ReadBytes;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;
using zeltest::ZipEntry;

namespace {

namespace fs = std::filesystem;

// Keeps the text of each message it receives, in order. The emitter works with this very object,
// not a copy, so a log must be removed from the emitter before it goes out of scope.
class MessageLog : public KZelMessageListener
{
public:
    void ReceiveLogMessage(KZelMessage* message) override
    {
        // The text is built in a local buffer and then copied into a string, so nothing points at
        // the buffer after the return.
        char text[2048];
        KZelLogMsg::FormatMessage(*message, text, sizeof text, nullptr);
        mText.push_back(text);
    }
    std::vector<std::string> mText;
};

/// Every file below the folder, by path relative to it, with its bytes.
std::vector<std::pair<std::string, std::string>> Tree(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders are left out, so an empty folder does not show in the result and has to be
        // checked separately.
        if (entry.is_regular_file())
            files.emplace_back(fs::relative(entry.path(), folder).string(), ReadBytes(entry.path().string()));
    }
    // Directory iteration has no defined order. Sorting by path, then by bytes, is what lets two
    // trees be compared with ==.
    std::sort(files.begin(), files.end());
    return files;
}

// Keeps the order of the listing, because the tests rely on finding the library file as the first
// entry.
std::vector<std::string> Names(const std::vector<zeltest::ZipListing>& listing)
{
    std::vector<std::string> names;
    for (const auto& item : listing)
        names.push_back(item.mName);
    return names;
}

// Gives each test a manager with IO settings, an empty scratch folder and a library "Lights" that
// holds one light. Tests reach that light as shading object 0 and add their own properties to it.
class AssetPackageTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp only returns from that function. The wrapper stops
        // this one too, before it uses mManager.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        // The settings are in place before any test makes a reader or writer, since both are
        // expected to hand back the manager's settings object.
        mManager->SetIOSettings(KZelIOSettings::Create(mManager, "IOSRoot"));
        ASSERT_NE(mManager->GetIOSettings(), nullptr);
        mLibrary = KZelLibrary::Create(mManager, "Lights");
        ASSERT_NE(mLibrary, nullptr);
        KZelLight* light = KZelLight::Create(mManager, "GenericPhotometricLight");
        ASSERT_TRUE(mLibrary->AddShadingObject(light));
        // 1234.5 has an exact binary form, so the round-trip test can compare the value read back
        // with plain equality.
        const double intensity = 1234.5;
        KZelProperty::Create(light, DTDouble, "intensityValue").Set(&intensity, eZelTypeDouble);
    }
    /// The path in the scratch folder.
    std::string At(const std::string& name) const { return mFolder / name; }
    /// A package read into out/lib.zel; the reader's error id.
    int ReadPackage(const std::string& bytes, KZelAssetReader& reader)
    {
        WriteBytes(At("in.zpz"), bytes);
        fs::create_directories(At("out"));
        EXPECT_FALSE(reader.ReadPackagedLibrary(At("in.zpz").c_str(), At("out/lib.zel").c_str()));
        return reader.GetLastErrorID();
    }
    /// A library file written by the writer, with media files beside it.
    void WriteLibraryWithMedia(const std::string& path)
    {
        KZelAssetWriter writer(*mManager);
        ASSERT_TRUE(writer.WriteReferenceLibrary(*mLibrary, path.c_str())) << writer.GetLastErrorString();
        // The media folder sits beside the library and shares its base name: src/lib.zel goes with
        // src/lib.zlm.
        const fs::path media = fs::path(path).replace_extension(".zlm");
        fs::create_directories(media / "a" / "b");
        // The explicit length carries the string past its embedded null, where a plain C string
        // would end. The CR, LF and null bytes would also show up any text conversion on the way
        // through a package.
        WriteBytes((media / "a" / "b" / "c.png").string(), std::string("\x89PNG\r\n\x1a\n\0nested", 14));
        // 4096 equal bytes would shrink to almost nothing if compressed, which lets the package
        // test tell level 0 from real compression.
        WriteBytes((media / "top.png").string(), std::string(4096, 'a'));
    }

    ScratchFolder mFolder;
    KZelLibrary* mLibrary = nullptr;
};

} // namespace

// Id 0 is also what a package that cannot be opened or created gives, so the id alone does not
// tell a fresh object from a failed one. Success leaves -1.
TEST_F(AssetPackageTest, FreshReaderAndWriterHaveNoErrorYet)
{
    KZelAssetReader reader(*mManager);
    KZelAssetWriter writer(*mManager);
    EXPECT_EQ(reader.GetLastErrorID(), 0);
    EXPECT_STREQ(reader.GetLastErrorString(), "");
    EXPECT_EQ(reader.GetLibrary(), nullptr);
    EXPECT_EQ(writer.GetLastErrorID(), 0);
    EXPECT_FALSE(writer.UseASCIIFormat());
    EXPECT_TRUE(writer.ReportMissingAssets());
    EXPECT_FALSE(writer.UseZel6Format());
    EXPECT_EQ(reader.GetIOSettings(), mManager->GetIOSettings());
    EXPECT_EQ(writer.GetIOSettings(), mManager->GetIOSettings());
}

TEST_F(AssetPackageTest, ReferenceWritesChooseTheirWriterByExtensionOrFlags)
{
    // mAscii and mVersion6 are the flags set on the writer, while mWrittenAscii and mMajorVersion
    // are what the bytes of the file must show. For "x.zel" both flags are on, yet the file must
    // be binary version 7.
    struct Case
    {
        const char* mFile;
        bool mAscii;
        bool mVersion6;
        bool mWrittenAscii;
        int mMajorVersion;
    } cases[] = {
        {"x.zel", true, true, false, 7},       // the "zel" writer, whatever the flags
        {"ascii6", true, true, true, 6},       // "ZEL 6.0 ascii (*.zel)"
        {"ascii7", true, false, true, 7},      // "ZEL ascii (*.zel)"
        {"binary6", false, true, false, 6},    // "ZEL 6.0 binary (*.zel)"
        {"binary7", false, false, false, 7},   // "ZEL binary (*.zel)"
        {"x.unknownext", true, true, false, 7} // no writer for it: the native one
    };
    for (const Case& c : cases) {
        KZelAssetWriter writer(*mManager);
        writer.UseASCIIFormat(c.mAscii);
        writer.UseZel6Format(c.mVersion6);
        KZelIOSettings* settings = mManager->GetIOSettings();
        KZelProperty skipped = settings->GetProperty("Export|AdvOptGrp|Zel|Embedded_Skipped_Properties");
        // The settings belong to the manager and outlive each writer. Without this, the three
        // children left by "ascii6" would still be counted in the "ascii7" case, which expects
        // none.
        skipped.DestroyChildren();
        ASSERT_TRUE(writer.WriteReferenceLibrary(*mLibrary, At(c.mFile).c_str())) << c.mFile;
        // The native writers name a file without extension ".zel".
        const std::string file = fs::exists(At(c.mFile)) ? At(c.mFile) : At(c.mFile) + ".zel";
        const std::string bytes = ReadBytes(file);
        if (c.mWrittenAscii) {
            // The first 8 characters run up to the dot after the major version, for example "; ZEL
            // 6.", so the minor version is left open.
            EXPECT_EQ(bytes.substr(0, 8), "; ZEL " + std::to_string(c.mMajorVersion) + ".") << c.mFile;
        } else {
            ASSERT_EQ(bytes.substr(0, 18), "Quorvel ZEL Binary") << c.mFile;
            // The version is a little-endian number from byte 23 on, of which two bytes are enough
            // here. For 7100 they are 0xBC and 0x1B: 188 + 27 * 256 = 7100, and 7100 / 1000 gives
            // 7. The casts matter where char is signed, as 0xBC would otherwise count as -68.
            const int version = static_cast<unsigned char>(bytes[23]) | static_cast<unsigned char>(bytes[24]) << 8;
            EXPECT_EQ(version / 1000, c.mMajorVersion) << c.mFile;
        }
        // The skipped properties are expected only when the writer was picked by its version 6
        // description, which takes both the flag and a name without extension. "binary6"
        // qualifies; "x.zel" has the flag but also a dot, so it must leave the list empty.
        const bool byVersion6Description = std::string(c.mFile).find('.') == std::string::npos && c.mVersion6;
        int children = 0;
        for (KZelProperty child = skipped.GetChild(); child.IsValid(); child = child.GetSibling())
            ++children;
        EXPECT_EQ(children, byVersion6Description ? 3 : 0) << c.mFile;
        if (byVersion6Description) {
            const char* values[] = {"thumbnail", "DescAbsoluteURL", "DescRelativeURL"};
            for (int i = 0; i < 3; ++i) {
                KString value;
                // The children are named by position, "#0" to "#2", so this checks their order as
                // well as their values.
                skipped.Find(("#" + std::to_string(i)).c_str()).Get(&value, eZelTypeString);
                EXPECT_EQ(value, values[i]);
            }
        }
        // The seven export options stay set after every write.
        for (const char* option : {"Material", "Texture", "EMBEDDED", "Shape", "Gobo"})
            EXPECT_TRUE(settings->GetBoolProp((std::string("Export|AdvOptGrp|Zel|") + option).c_str(), false));
        // The fallback passed is the opposite of the value expected, so an option that was never
        // set fails the check instead of passing by default.
        for (const char* option : {"Animation", "Global_Settings"})
            EXPECT_FALSE(settings->GetBoolProp((std::string("Export|AdvOptGrp|Zel|") + option).c_str(), true));
    }
}

TEST_F(AssetPackageTest, ReferenceWriteThatCannotCreateItsFileGivesTheExportersError)
{
    KZelAssetWriter writer(*mManager);
    EXPECT_FALSE(writer.WriteReferenceLibrary(*mLibrary, At("no/such/folder/x.zel").c_str()));
    // The id comes from the exporter, so the test does not fix its value. It only rules out the -1
    // that stands for success.
    EXPECT_GE(writer.GetLastErrorID(), 0);
    EXPECT_STRNE(writer.GetLastErrorString(), "");
}

TEST_F(AssetPackageTest, PackageHoldsTheLibraryFileThenItsMediaUnderSlashNames)
{
    WriteLibraryWithMedia(At("lib.zel"));
    KZelAssetWriter writer(*mManager);
    ASSERT_TRUE(writer.PackageReferenceLibrary(At("lib.zel").c_str(), At("pack").c_str()));
    EXPECT_EQ(writer.GetLastErrorID(), -1);
    ASSERT_TRUE(fs::exists(At("pack.zpz"))) << "a package path without extension gets .zpz";
    EXPECT_FALSE(fs::exists(At("pack")));
    ASSERT_TRUE(writer.PackageReferenceLibrary(At("lib.zel").c_str(), At("lib.zip").c_str()));
    EXPECT_TRUE(fs::exists(At("lib.zip"))) << "an extension is kept";

    const auto listing = zeltest::ListZip(ReadBytes(At("pack.zpz")));
    const std::vector<std::string> names = Names(listing);
    // This has to be fatal: the lines below index the first name and step past it.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "lib.zel");
    // The media entries are compared as a set because their order is not part of the promise. Only
    // the first place of the library file is.
    EXPECT_EQ(std::set<std::string>(names.begin() + 1, names.end()),
              (std::set<std::string>{"lib.zlm/a/b/c.png", "lib.zlm/top.png"}));
    for (const auto& item : listing) {
        // Method 8 is deflate, and it is expected even for the media, whose level 0 means deflate
        // blocks holding the bytes uncompressed.
        EXPECT_EQ(item.mMethod, 8) << item.mName;
        EXPECT_FALSE(item.mHasExtra || item.mHasComment) << item.mName;
        EXPECT_EQ(item.mExternalAttributes, 0u) << item.mName;
        if (item.mName == "lib.zlm/top.png") {
            // Uncompressed deflate blocks add a few header bytes, so the 4096 bytes must come out
            // slightly larger than they went in.
            EXPECT_GT(item.mCompressedSize, item.mSize) << "media are stored at level 0";
        }
    }
    EXPECT_LT(listing[0].mCompressedSize, listing[0].mSize) << "the library file is compressed";

    // A library without a media folder gives a package of one entry.
    fs::remove_all(At("lib.zlm"));
    ASSERT_TRUE(writer.PackageReferenceLibrary(At("lib.zel").c_str(), At("single.zpz").c_str()));
    EXPECT_EQ(Names(zeltest::ListZip(ReadBytes(At("single.zpz")))), std::vector<std::string>{"lib.zel"});
}

TEST_F(AssetPackageTest, PackageFailuresLeaveNoPackageAndKeepAnEarlierOne)
{
    KZelAssetWriter writer(*mManager);
    // The target could be created here, so the error must come from the library file that is not
    // there.
    EXPECT_FALSE(writer.PackageReferenceLibrary(At("missing.zel").c_str(), At("p.zpz").c_str()));
    EXPECT_EQ(writer.GetLastErrorID(), 1);
    EXPECT_STREQ(writer.GetLastErrorString(), "Unable to build file list to package");

    // A media file that cannot be read (a pipe is never waited on).
    WriteLibraryWithMedia(At("lib.zel"));
    // Opening a pipe for reading normally blocks until someone writes to it. No one does here, so
    // a writer that waited would hang this test.
    ASSERT_EQ(mkfifo(At("lib.zlm/a/pipe.png").c_str(), 0600), 0);
    // These bytes are no zip at all, so any write to the earlier package would be noticed.
    WriteBytes(At("p.zpz"), "earlier package");
    EXPECT_FALSE(writer.PackageReferenceLibrary(At("lib.zel").c_str(), At("p.zpz").c_str()));
    EXPECT_EQ(writer.GetLastErrorID(), 3);
    EXPECT_STREQ(writer.GetLastErrorString(), "Error adding content to package file");
    EXPECT_EQ(ReadBytes(At("p.zpz")), "earlier package");
    // For each entry, having the extension .zpz and being p.zpz must agree. A half-written package
    // left under another .zpz name would break that.
    for (const auto& entry : fs::directory_iterator(mFolder.Path()))
        EXPECT_EQ(entry.path().extension() == ".zpz", entry.path().filename() == "p.zpz") << entry.path();

    EXPECT_FALSE(writer.PackageReferenceLibrary(At("lib.zel").c_str(), At("no/folder/p.zpz").c_str()));
    // The pipe is still in the media folder, so getting 0 rather than 3 shows that creating the
    // package comes before adding content to it.
    EXPECT_EQ(writer.GetLastErrorID(), 0);
    EXPECT_STREQ(writer.GetLastErrorString(), "Enable to create package file.");
}

TEST_F(AssetPackageTest, WrittenPackageReadsBackTheSameLibraryAndMedia)
{
    fs::create_directories(At("src"));
    WriteLibraryWithMedia(At("src/lib.zel"));
    KZelAssetWriter writer(*mManager);
    ASSERT_TRUE(writer.PackageReferenceLibrary(At("src/lib.zel").c_str(), At("lib.zpz").c_str()));

    KZelAssetReader reader(*mManager);
    EXPECT_TRUE(reader.IsPackagedLibrary(At("lib.zpz").c_str()));
    // A fresh reader starts at 0, so the -1 shows that the check alone already records its
    // success.
    EXPECT_EQ(reader.GetLastErrorID(), -1);
    // The target has another base name and its folder dst does not exist yet. The reader has to
    // create dst and name the media folder after the target, copy.zlm, not after the packed
    // lib.zlm.
    ASSERT_TRUE(reader.ReadPackagedLibrary(At("lib.zpz").c_str(), At("dst/copy.zel").c_str()))
        << reader.GetLastErrorString();
    EXPECT_EQ(Tree(At("dst/copy.zlm")), Tree(At("src/lib.zlm")));
    EXPECT_EQ(ReadBytes(At("dst/copy.zel")), ReadBytes(At("src/lib.zel")));
    KZelLibrary* read = reader.GetLibrary();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetShadingObjectCount(), 1);
    KZelObject* light = read->GetShadingObject(0);
    EXPECT_STREQ(light->GetName(), "GenericPhotometricLight");
    double intensity = 0;
    ASSERT_TRUE(light->FindProperty("intensityValue").Get(&intensity, eZelTypeDouble));
    EXPECT_EQ(intensity, 1234.5);
    EXPECT_EQ(fs::directory_iterator(At("dst")) == fs::directory_iterator(), false);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(At("dst")))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"copy.zel", "copy.zlm"})) << "the staging folder is gone";

    // Reading again replaces the earlier unpacking, stale media included.
    WriteBytes(At("dst/copy.zlm/stale.png"), "stale");
    // The same reader is used again on a target that already exists, with a file in its media
    // folder that the package does not hold.
    ASSERT_TRUE(reader.ReadPackagedLibrary(At("lib.zpz").c_str(), At("dst/copy.zel").c_str()));
    EXPECT_FALSE(fs::exists(At("dst/copy.zlm/stale.png")));
    EXPECT_EQ(Tree(At("dst/copy.zlm")), Tree(At("src/lib.zlm")));
}

TEST_F(AssetPackageTest, ReadLibraryOfAMissingFileKeepsTheLibraryReadBefore)
{
    KZelAssetWriter writer(*mManager);
    ASSERT_TRUE(writer.WriteReferenceLibrary(*mLibrary, At("lib.zel").c_str()));
    KZelAssetReader reader(*mManager);
    ASSERT_TRUE(reader.ReadLibrary(At("lib.zel").c_str()));
    KZelLibrary* first = reader.GetLibrary();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(reader.ReadLibrary(At("missing.zel").c_str()));
    EXPECT_EQ(reader.GetLibrary(), first);
    // A successful package call would have left -1. The id is still 0 after one good and one
    // failed library read.
    EXPECT_EQ(reader.GetLastErrorID(), 0) << "library reads leave the package error alone";
}

TEST_F(AssetPackageTest, PackageShapesAndTheirErrors)
{
    const std::string lib = "LIB-CONTENT";
    // The rows pair a package with the error id its reading must give. The truncated one keeps 30
    // bytes, the size of a zip local header, so it ends before the entry's name. A third value in
    // an entry is the size it declares, whatever its real content. The name with a null needs its
    // length of 11, or it would end at "a".
    const struct
    {
        const char* mName;
        std::string mBytes;
        int mError; // -2: read (succeeds up to the library read, which fails on these bytes)
    } cases[] = {
        {"missing file", "", 0},
        {"empty", "", 0},
        {"not a zip", "this is no archive at all", 0},
        {"truncated", zeltest::MakeStoredZip({{"lib.zel", lib}}).substr(0, 30), 0},
        {"no entry", zeltest::MakeStoredZip({}), 0}, // the archive library opens none
        {"second entry outside the media folder", zeltest::MakeStoredZip({{"lib.zel", lib}, {"other/a.png", "a"}}), 1},
        {"parent names", zeltest::MakeStoredZip({{"lib.zel", lib}, {"lib.zlm/../../evil", "x"}}), 6},
        {"empty part", zeltest::MakeStoredZip({{"lib.zel", lib}, {"lib.zlm//abs", "x"}}), 6},
        {"backslash parents", zeltest::MakeStoredZip({{"lib.zel", lib}, {"lib.zlm\\..\\x", "x"}}), 6},
        {"drive", zeltest::MakeStoredZip({{"lib.zel", lib}, {"lib.zlm/C:/x", "x"}}), 6},
        {"dot", zeltest::MakeStoredZip({{"lib.zel", lib}, {"lib.zlm/./x", "x"}}), 6},
        {"nul in name", zeltest::MakeStoredZip({{"lib.zel", lib}, {std::string("lib.zlm/a\0b", 11), "x"}}), 6},
        {"entry declaring 1 GB", zeltest::MakeStoredZip({{"lib.zel", lib}, {"lib.zlm/big.png", "tiny", 1000000000}}), 4},
        {"first entry declaring 1 GB", zeltest::MakeStoredZip({{"lib.zel", lib, 1000000000}}), 4},
        {"same media name twice", zeltest::MakeStoredZip({{"lib.zel", lib}, {"lib.zlm/a.png", "1"}, {"lib.zlm/a.png", "2"}}), 3},
        {"file then folder of that name", zeltest::MakeStoredZip({{"lib.zel", lib}, {"lib.zlm/a", "1"}, {"lib.zlm/a/b", "2"}}), 6},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so leftovers of one cannot hide or cause a failure in the
        // next.
        ScratchFolder folder;
        KZelAssetReader reader(*mManager);
        const std::string package = folder / "in.zpz";
        if (std::string(c.mName) != "missing file")
            WriteBytes(package, c.mBytes);
        fs::create_directories(folder / "out");
        WriteBytes(folder / "out/lib.zel", "earlier");
        EXPECT_FALSE(reader.ReadPackagedLibrary(package.c_str(), (folder / "out/lib.zel").c_str())) << c.mName;
        EXPECT_EQ(reader.GetLastErrorID(), c.mError) << c.mName;
        EXPECT_STREQ(reader.GetLastErrorString(), zeltest::AssetReaderMessage(c.mError)) << c.mName;
        // Nothing was written: not outside the target, and not over the earlier library.
        std::set<std::string> left;
        // The walk starts above the target folder to catch escapes. For example,
        // lib.zlm/../../evil unpacked below out would land beside in.zpz. Folders are listed too,
        // so a staging or media folder left behind also fails the comparison.
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
            left.insert(fs::relative(entry.path(), folder.Path()).string());
        std::set<std::string> expected{"out", "out/lib.zel"};
        if (std::string(c.mName) != "missing file")
            expected.insert("in.zpz");
        EXPECT_EQ(left, expected) << c.mName;
        EXPECT_EQ(ReadBytes(folder / "out/lib.zel"), "earlier") << c.mName;
    }
}

TEST_F(AssetPackageTest, MediaEntriesLandInsideTheMediaFolderOnly)
{
    KZelAssetWriter writer(*mManager);
    ASSERT_TRUE(writer.WriteReferenceLibrary(*mLibrary, At("lib.zel").c_str()));
    // The library entry needs real library bytes, because ReadPackagedLibrary succeeds only if the
    // unpacked library can also be read.
    const std::string library = ReadBytes(At("lib.zel"));
    // The order of entries matters. An entry outside the media folder is error 1 when it comes
    // second, as the table of package shapes shows, but is skipped here because a media entry
    // comes before it.
    const std::string package = zeltest::MakeStoredZip({
        {"lib.zel", library},
        {"LIB.ZLM/textures/wood.png", "wood"}, // the prefix is matched without regard to case
        {"lib.zlmx/a.png", "skipped"},         // not inside the media folder
        {"other.png", "skipped"},
        {"lib.zlm\\win\\style.png", "backslashes"},
        {"lib.zlm/empty/", ""}, // a folder entry
        {"lib.zlm/x/y/z/deep.png", "deep"},
    });
    WriteBytes(At("in.zpz"), package);
    KZelAssetReader reader(*mManager);
    ASSERT_TRUE(reader.ReadPackagedLibrary(At("in.zpz").c_str(), At("out/lib.zel").c_str()))
        << reader.GetLastErrorString();
    const std::vector<std::pair<std::string, std::string>> expected{
        {"textures/wood.png", "wood"}, {"win/style.png", "backslashes"}, {"x/y/z/deep.png", "deep"}};
    // LIB.ZLM ends up in the target's own lib.zlm, and the backslashes in the win entry have
    // become folder separators.
    EXPECT_EQ(Tree(At("out/lib.zlm")), expected);
    EXPECT_TRUE(fs::is_directory(At("out/lib.zlm/empty")));
    EXPECT_FALSE(fs::exists(At("out/lib.zlmx")));

    // A single entry unpacks to an empty media folder.
    WriteBytes(At("one.zpz"), zeltest::MakeStoredZip({{"whatever.zel", library}}));
    // The first entry is taken as the library whatever its name: whatever.zel is unpacked as
    // single/lib.zel.
    ASSERT_TRUE(reader.ReadPackagedLibrary(At("one.zpz").c_str(), At("single/lib.zel").c_str()));
    EXPECT_TRUE(fs::is_directory(At("single/lib.zlm")));
    EXPECT_TRUE(fs::is_empty(At("single/lib.zlm")));
}

// One missing folder level above the target is created, as other tests here rely on, but with both
// a and a/b missing the unpacking must fail.
TEST_F(AssetPackageTest, LibraryFolderMissingTwoLevelsDeepIsAnUnpackingError)
{
    WriteBytes(At("in.zpz"), zeltest::MakeStoredZip({{"lib.zel", "x"}}));
    KZelAssetReader reader(*mManager);
    EXPECT_FALSE(reader.ReadPackagedLibrary(At("in.zpz").c_str(), At("a/b/lib.zel").c_str()));
    EXPECT_EQ(reader.GetLastErrorID(), 2);
    EXPECT_STREQ(reader.GetLastErrorString(), "Error unpacking package file");
}

TEST_F(AssetPackageTest, ShortWriteOfAnUnpackedFileIsAWritingError)
{
    // Files may not grow beyond 64 KiB for a moment; a longer entry is written short.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The entry is 1 << 17 = 131072 bytes, twice the limit of 1 << 16 = 65536. The package is
    // written before the limit is set, since the limit covers the whole process and would cut this
    // file short too.
    const std::string package = zeltest::MakeStoredZip({{"lib.zel", "x"}, {"lib.zlm/big.png", std::string(1 << 17, 'b')}});
    WriteBytes(At("in.zpz"), package);
    // By default this signal ends the process when a write passes the limit. Ignored, it turns
    // into a failed write that the reader can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. A lowered hard limit could not be raised again by a process
    // without privileges.
    limited.rlim_cur = 1 << 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    KZelAssetReader reader(*mManager);
    // The result is kept and checked later, so that the limit and the signal handler are back in
    // place before any assertion reports or returns.
    const bool read = reader.ReadPackagedLibrary(At("in.zpz").c_str(), At("out/lib.zel").c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(read);
    EXPECT_EQ(reader.GetLastErrorID(), 5);
    EXPECT_STREQ(reader.GetLastErrorString(), "Error writing unpackaged file");
    EXPECT_FALSE(fs::exists(At("out/lib.zlm")));
}

TEST_F(AssetPackageTest, PackagedWriteCopiesReferencedFilesWarnsOfMissingOnesAndRestoresTheLibrary)
{
    // The temporary library goes to a temporary folder of the test's own, to be seen empty after.
    const std::string temp = At("tmp");
    fs::create_directories(temp);
    const char* savedTemp = std::getenv("TMPDIR");
    // The value is copied because setenv may overwrite the text getenv returned. After that,
    // savedTemp serves only to tell whether the variable was set at all.
    const std::string saved = savedTemp ? savedTemp : "";
    setenv("TMPDIR", temp.c_str(), 1);

    fs::create_directories(At("assets"));
    WriteBytes(At("assets/wood.png"), "wood pixels");
    KZelObject* asset = mLibrary->GetShadingObject(0);
    const KString present(At("assets/wood.png").c_str());
    const KString missing(At("assets/gone.png").c_str());
    // Url names a file that exists, while Lost and swatch name the same missing one. Just one
    // warning is expected below, for Lost, so a missing swatch must pass without a message.
    KZelProperty::Create(asset, DTXRefUrl, "Url").Set(&present, eZelTypeString);
    KZelProperty::Create(asset, DTXRefUrl, "Lost").Set(&missing, eZelTypeString);
    KZelProperty::Create(asset, DTXRefUrl, "swatch").Set(&missing, eZelTypeString);
    MessageLog log;
    mManager->GetMessageEmitter().AddListener(log);

    KZelAssetWriter writer(*mManager);
    // The result is checked only after the listener is removed and TMPDIR restored. An ASSERT here
    // could return early, leaving the emitter with a destroyed log and later tests with the wrong
    // temporary folder.
    const bool written = writer.WritePackagedReferenceLibrary(*mLibrary, At("packed").c_str());
    mManager->GetMessageEmitter().RemoveListener(log);
    if (savedTemp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");

    ASSERT_TRUE(written) << writer.GetLastErrorString();
    EXPECT_EQ(writer.GetLastErrorID(), -1);
    EXPECT_TRUE(fs::is_empty(temp)) << "the temporary library and its media are gone";
    KString value;
    asset->FindProperty("Url").Get(&value, eZelTypeString);
    // The packed library refers to its copy as "wood.png", while the library in memory must still
    // hold the full path.
    EXPECT_EQ(value, present) << "the library's properties are as they were";
    ASSERT_EQ(log.mText.size(), 1u);
    EXPECT_EQ(log.mText[0], std::string("GenericPhotometricLight.Lost: File \"") + missing.Buffer() +
                                "\" not found, couldn't copy to asset library.");

    const auto names = Names(zeltest::ListZip(ReadBytes(At("packed.zpz"))));
    ASSERT_EQ(names.size(), 2u);
    // Only the start and the extension of the temporary library's name are fixed. The media entry
    // must use the same stem, whatever it is: zltX.zel would go with zltX.zlm/wood.png.
    EXPECT_EQ(names[0].substr(0, 3), "zlt");
    EXPECT_EQ(fs::path(names[0]).extension(), ".zel");
    EXPECT_EQ(names[1], fs::path(names[0]).stem().string() + ".zlm/wood.png");

    KZelAssetReader reader(*mManager);
    ASSERT_TRUE(reader.ReadPackagedLibrary(At("packed.zpz").c_str(), At("read/lib.zel").c_str()));
    EXPECT_EQ(ReadBytes(At("read/lib.zlm/wood.png")), "wood pixels");
    KString copied;
    // The path is now relative to the media folder, so it still fits after unpacking under another
    // library name, here read/lib.zel.
    reader.GetLibrary()->GetShadingObject(0)->FindProperty("Url").Get(&copied, eZelTypeString);
    EXPECT_EQ(copied, "wood.png") << "the packed library names its copy";
}

TEST_F(AssetPackageTest, FailedPackagedWriteStillRestoresTheLibrary)
{
    fs::create_directories(At("assets"));
    WriteBytes(At("assets/wood.png"), "wood");
    KZelObject* asset = mLibrary->GetShadingObject(0);
    const KString present(At("assets/wood.png").c_str());
    KZelProperty::Create(asset, DTXRefUrl, "Url").Set(&present, eZelTypeString);
    KZelAssetWriter writer(*mManager);
    writer.ReportMissingAssets(false);
    // The target folder does not exist, so the package cannot be created and the id is 0. The Url
    // must hold its full path again even on this way out.
    EXPECT_FALSE(writer.WritePackagedReferenceLibrary(*mLibrary, At("no/folder/p.zpz").c_str()));
    EXPECT_EQ(writer.GetLastErrorID(), 0);
    KString value;
    asset->FindProperty("Url").Get(&value, eZelTypeString);
    EXPECT_EQ(value, present);
}

TEST_F(AssetPackageTest, StandaloneWriteRefusesALibraryThatRefersToOtherDocuments)
{
    KZelAssetWriter writer(*mManager);
    // The same library is first written with success, so the refusal below can come only from the
    // reference added in between.
    ASSERT_TRUE(writer.WriteStandaloneLibrary(*mLibrary, At("alone.zel").c_str())) << writer.GetLastErrorString();
    EXPECT_EQ(ReadBytes(At("alone.zel")).empty(), false);

    KZelLibrary* other = KZelLibrary::Create(mManager, "Other");
    KZelObject* original = KZelObject::Create(other, "original");
    // A reference clone stays tied to its original, which lives in the library "Other". That makes
    // mLibrary depend on another document.
    ASSERT_NE(original->Clone(KZelObject::eZelCloneReference, mLibrary), nullptr);
    EXPECT_FALSE(writer.WriteStandaloneLibrary(*mLibrary, At("refers.zel").c_str()));
    // The refusal must come without leaving a file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(At("refers.zel")));
    EXPECT_STRNE(writer.GetLastErrorString(), "");
}

// The fuzz target's seeds and every input that once failed it.
TEST_F(AssetPackageTest, FuzzInputsKeepThePromises)
{
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("assets", "assetpackage");
    const fs::path seeds = fs::path(ZEL_SOURCE_DIR) / ".." / "fuzz" / "corpus" / "assetpackage";
    // Iterating over a folder that does not exist throws, so a wrong seed path fails the test
    // rather than dropping the seeds unnoticed.
    for (const auto& entry : fs::directory_iterator(seeds))
        inputs.push_back({entry.path().filename().string(), ReadBytes(entry.path().string())});
    // With no inputs the loop below would pass without checking anything.
    ASSERT_FALSE(inputs.empty());
    // An empty string means the input passed; otherwise the text returned appears in the failure.
    // EXPECT lets the remaining inputs run after one fails.
    for (const zeltest::RegressionInput& input : inputs)
        EXPECT_EQ(zeltest::CheckAssetPackage(*mManager, mFolder.Path(), input.mBytes), "") << input.mName;
}

TEST_F(AssetPackageTest, EarlierMediaFolderThatIsALinkIsReplacedNotFollowed)
{
    KZelAssetWriter writer(*mManager);
    ASSERT_TRUE(writer.WriteReferenceLibrary(*mLibrary, At("lib.zel").c_str()));
    WriteBytes(At("in.zpz"), zeltest::MakeStoredZip({{"lib.zel", ReadBytes(At("lib.zel"))}, {"lib.zlm/a.png", "a"}}));
    fs::create_directories(At("victim"));
    WriteBytes(At("victim/keep.png"), "keep");
    fs::create_directories(At("out"));
    // The earlier media folder is a link to victim. If it were followed, clearing the old media
    // would delete keep.png, or a.png would be written into victim.
    fs::create_directory_symlink(At("victim"), At("out/lib.zlm"));
    KZelAssetReader reader(*mManager);
    ASSERT_TRUE(reader.ReadPackagedLibrary(At("in.zpz").c_str(), At("out/lib.zel").c_str()));
    EXPECT_FALSE(fs::is_symlink(At("out/lib.zlm")));
    EXPECT_EQ(ReadBytes(At("out/lib.zlm/a.png")), "a");
    // The target of the link must be untouched: keep.png is still there with its bytes, and
    // nothing has been added.
    EXPECT_EQ(Tree(At("victim")), (std::vector<std::pair<std::string, std::string>>{{"keep.png", "keep"}}));
}
