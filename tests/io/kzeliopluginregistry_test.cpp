/*
 * Checks how the registry numbers file formats, finds them by extension or description, and passes
 * creation and settings requests on to the group that registered them. Groups arrive as callbacks
 * or from a library, and readers and writers are numbered separately, each continuing from the
 * formats already there. The tests therefore state ids relative to the counts taken in SetUp. The
 * callbacks log their calls in sCalls, while the fixture library's calls are counted through
 * zelfixture.
 */
#include "io/kzeliopluginregistry.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"

#include "probe.h"
#include "support/fixturelibraries.h"
#include "support/managerfixture.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::CopyFixtureLibrary;
using zeltest::ScratchFolder;
typedef KZelIOPluginRegistry Registry;

namespace {

// Shared by the callbacks below, which are plain functions and have no test object to write to.
// SetUp empties it.
std::vector<std::string> sCalls;

// Info callbacks of test groups: extensions, descriptions and which formats are native.
template <int Group>
struct Formats;

template <>
struct Formats<1>
{
    // The null entry ends the list, and an extension belongs to the description at the same
    // position. "dup" is also in the second group, which gives the look-ups a name with two
    // candidates.
    static constexpr const char* kExtensions[] = {"zelq", "dup", nullptr};
    static constexpr const char* kDescriptions[] = {"Test Q (*.zelq)", "First dup", nullptr};
};
template <>
struct Formats<2>
{
    static constexpr const char* kExtensions[] = {"dup", "zz2", nullptr};
    static constexpr const char* kDescriptions[] = {"Second dup", "Test 2", nullptr};
};
template <>
struct Formats<3>
{
    // The terminator comes first, so this group has no formats at all.
    static constexpr const char* kExtensions[] = {nullptr};
    static constexpr const char* kDescriptions[] = {nullptr};
};

const char* kVersions[] = {"v1", "v2", nullptr};
// The answer to the native request is a pointer to a bool, so the value needs an object that
// outlives the call.
const bool kNative = true;

// Answers with an untyped pointer whose real type depends on the request: string lists for
// extensions, descriptions and versions, a bool for the native flag. Sub-id 1 is the one with
// versions and the native flag, so the second format of a group is the ZEL one. The casts remove
// const just to fit the return type; the data must not be written through them.
template <int Group>
void* Info(Registry::KInfoRequest request, int subId)
{
    switch (request) {
    case Registry::eRequestExtensions:
        return const_cast<const char**>(Formats<Group>::kExtensions);
    case Registry::eRequestDescriptions:
        return const_cast<const char**>(Formats<Group>::kDescriptions);
    case Registry::eRequestVersions:
        return subId == 1 ? kVersions : nullptr;
    case Registry::eRequestIsNative:
        return subId == 1 ? const_cast<bool*>(&kNative) : nullptr;
    default:
        return nullptr;
    }
}

// Like the first group but without descriptions, to show that extensions alone are not enough to
// register.
void* NoDescriptions(Registry::KInfoRequest request, int subId)
{
    return request == Registry::eRequestDescriptions ? nullptr : Info<1>(request, subId);
}

// Logs the position in the group and the absolute id, then returns null. A null from the registry
// therefore does not show whether this ran; the tests have to look at sCalls for that.
KZelReader* CreateReader(KZelSdkManager&, KZelImporter&, int subId, int readerId)
{
    sCalls.push_back("reader " + std::to_string(subId) + " " + std::to_string(readerId));
    return nullptr;
}

KZelWriter* CreateWriter(KZelSdkManager&, KZelExporter&, int subId, int writerId)
{
    sCalls.push_back("writer " + std::to_string(subId) + " " + std::to_string(writerId));
    return nullptr;
}

void FillFirst(KZelIOSettings&) { sCalls.push_back("fill first"); }
void FillSecond(KZelIOSettings&) { sCalls.push_back("fill second"); }

class IOPluginRegistryTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // Both logs outlive a single test, so they are emptied first to keep earlier calls out of
        // the counts.
        sCalls.clear();
        zelfixture::Forget();
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mRegistry = mManager->GetIOPluginRegistry();
        ASSERT_NE(mRegistry, nullptr);
        // Taken before a test registers anything, so the first new reader gets exactly this number
        // as its id.
        mReaders = mRegistry->GetReaderFormatCount();
        mWriters = mRegistry->GetWriterFormatCount();
    }

    Registry* mRegistry = nullptr;
    int mReaders = 0; // the counts of a fresh registry
    int mWriters = 0;
};

TEST_F(IOPluginRegistryTest, GroupsContinueTheNumberingAndAreNotGenuine)
{
    // Values that no check expects, so a registration that leaves them unwritten is noticed.
    int first = 99, count = 99;
    mRegistry->RegisterReader(&CreateReader, &Info<1>, first, count, &FillFirst);
    EXPECT_EQ(first, mReaders);
    EXPECT_EQ(count, 2);
    mRegistry->RegisterReader(&CreateReader, &Info<2>, first, count, nullptr);
    EXPECT_EQ(first, mReaders + 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(mRegistry->GetReaderFormatCount(), mReaders + 4);
    mRegistry->RegisterWriter(&CreateWriter, &Info<2>, first, count, nullptr);
    // Writers have their own numbering: the four readers registered above do not move the first
    // writer id.
    EXPECT_EQ(first, mWriters);

    for (int id = mReaders; id < mReaders + 4; ++id) {
        EXPECT_FALSE(mRegistry->ReaderIsGenuine(id)) << id;
        // The second format of a group is native: positions 1 and 3 after the fresh count, while 0
        // and 2 are not.
        EXPECT_EQ(mRegistry->ReaderIsZEL(id), id == mReaders + 1 || id == mReaders + 3) << id;
    }
    EXPECT_STREQ(mRegistry->GetReaderFormatExtension(mReaders + 3), "zz2");
    EXPECT_STREQ(mRegistry->GetReaderFormatDescription(mReaders + 2), "Second dup");
    EXPECT_EQ(mRegistry->GetWritableVersions(mWriters), nullptr);
    // Compares addresses, not texts: the registry returns the very list the callback gave.
    EXPECT_EQ(mRegistry->GetWritableVersions(mWriters + 1), kVersions);
    EXPECT_TRUE(mRegistry->WriterIsZEL(mWriters + 1));
    EXPECT_FALSE(mRegistry->WriterIsGenuine(mWriters + 1));

    // The sub-id counts from the group's first format; the id is the absolute one.
    std::unique_ptr<KZelImporter, void (*)(KZelImporter*)> importer(KZelImporter::Create(mManager, "Importer"),
                                                                     [](KZelImporter* i) { i->Destroy(); });
    ASSERT_NE(importer, nullptr);
    // The second group starts at mReaders + 2, so mReaders + 3 reaches its callback as sub-id 3 -
    // 2 = 1.
    EXPECT_EQ(mRegistry->CreateReader(*mManager, *importer, mReaders + 3), nullptr);
    EXPECT_EQ(sCalls, std::vector<std::string>{"reader 1 " + std::to_string(mReaders + 3)});
}

TEST_F(IOPluginRegistryTest, GroupsWithNothingToRegisterRegisterNothing)
{
    int first = 5, count = 5;
    mRegistry->RegisterReader(&CreateReader, &Info<3>, first, count, nullptr);
    // A group without formats sets the first id to -1 and the count to 0, overwriting the 5s.
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, 0);
    first = count = 5;
    mRegistry->RegisterWriter(&CreateWriter, &NoDescriptions, first, count, nullptr);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, 0);
    // Without an info callback the registry cannot learn of any format, so nothing is added here
    // either.
    mRegistry->RegisterReader(&CreateReader, nullptr, first, count, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(mRegistry->GetReaderFormatCount(), mReaders);
    EXPECT_EQ(mRegistry->GetWriterFormatCount(), mWriters);
}

TEST_F(IOPluginRegistryTest, LookUpsIgnoreCaseAndTheLowestIdWins)
{
    int first = 0, count = 0;
    mRegistry->RegisterReader(&CreateReader, &Info<1>, first, count, nullptr);
    mRegistry->RegisterReader(&CreateReader, &Info<2>, first, count, nullptr);
    // "dup" is held by mReaders + 1 and mReaders + 2, and the lower one is returned.
    EXPECT_EQ(mRegistry->FindReaderIDByExtension("DUP"), mReaders + 1);
    EXPECT_EQ(mRegistry->FindReaderIDByDescription("test q (*.ZELQ)"), mReaders);
    // The whole description has to match; a leading part is not enough.
    EXPECT_EQ(mRegistry->FindReaderIDByDescription("Test Q"), -1);
    EXPECT_EQ(mRegistry->FindReaderIDByDescription(nullptr), -1);
    EXPECT_EQ(mRegistry->FindReaderIDByExtension(nullptr), -1);
    // The extension was registered for reading, and writer look-ups do not see it.
    EXPECT_EQ(mRegistry->FindWriterIDByExtension("zelq"), -1);

    const struct
    {
        const char* name;
        bool found;
        // Failures differ in what they leave behind. A null name or one without a dot keeps the
        // 77, while a name whose extension is empty or unknown sets the id to -1.
        int id; // after the call; 77 is the value it had
    } cases[] = {
        {"x.ZELQ", true, mReaders},
        {"archive.zz2.zelq", true, mReaders},
        {"folder.zelq/file.dup", true, mReaders + 1},
        {"no dot", false, 77},
        {"trailing.", false, -1},
        {"unknown.abc", false, -1},
        {nullptr, false, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // Reset for every case, so that an untouched id can be told from a written one.
        int id = 77;
        EXPECT_EQ(mRegistry->DetectReaderFileFormat(c.name, id), c.found);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(IOPluginRegistryTest, IdsOutOfRangeAnswerNothing)
{
    int first = 0, count = 0;
    mRegistry->RegisterReader(&CreateReader, &Info<1>, first, count, nullptr);
    std::unique_ptr<KZelImporter, void (*)(KZelImporter*)> importer(KZelImporter::Create(mManager, "Importer"),
                                                                     [](KZelImporter* i) { i->Destroy(); });
    const int end = mRegistry->GetReaderFormatCount();
    // These are the two ids just outside the valid range, which runs from 0 to end - 1.
    for (int id : {-1, end}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(mRegistry->CreateReader(*mManager, *importer, id), nullptr);
        EXPECT_EQ(mRegistry->GetReaderFormatExtension(id), nullptr);
        EXPECT_EQ(mRegistry->GetReaderFormatDescription(id), nullptr);
        EXPECT_FALSE(mRegistry->ReaderIsZEL(id));
        EXPECT_FALSE(mRegistry->ReaderIsGenuine(id));
    }
    EXPECT_EQ(mRegistry->GetWritableVersions(mRegistry->GetWriterFormatCount()), nullptr);
    // CreateReader here gives null for valid ids too, so the empty log is what proves that no
    // callback was reached.
    EXPECT_TRUE(sCalls.empty());
}

TEST_F(IOPluginRegistryTest, FillCallbacksRunInRegistrationOrder)
{
    KZelIOSettings* settings = KZelIOSettings::Create(mManager, "Settings");
    ASSERT_NE(settings, nullptr);
    int first = 0, count = 0;
    // FillSecond is registered before FillFirst, so the expected order can only come from
    // registration and not from the names.
    mRegistry->RegisterReader(&CreateReader, &Info<1>, first, count, &FillSecond);
    mRegistry->RegisterReader(&CreateReader, &Info<2>, first, count, nullptr);
    mRegistry->RegisterReader(&CreateReader, &Info<2>, first, count, &FillFirst);
    mRegistry->RegisterWriter(&CreateWriter, &Info<1>, first, count, &FillFirst);

    mRegistry->FillIOSettingsForReadersRegistered(*settings);
    // A callback runs once for each format of its group: two formats give two calls. The group
    // with a null callback adds none, and the writer's callback is not part of this call.
    EXPECT_EQ(sCalls, (std::vector<std::string>{"fill second", "fill second", "fill first", "fill first"}));
    sCalls.clear();
    // A new settings object asks the manager, which asks the registry: readers, then writers.
    settings->Destroy();
    settings = KZelIOSettings::Create(mManager, "Settings");
    // Four calls from the readers and two from the writer group's two formats make 6.
    EXPECT_EQ(sCalls.size(), 6u);
    settings->Destroy();
}

TEST_F(IOPluginRegistryTest, LibrariesRegisterThroughTheirTwoEntries)
{
    ScratchFolder folder;
    CopyFixtureLibrary("formats", folder / "formats.so");
    CopyFixtureLibrary("plugin_a", folder / "plugin_a.so");

    int first = 0, count = 0;
    // A library is registered by its path, and its two formats continue the numbering just as a
    // callback group does.
    mRegistry->RegisterReader((folder / "formats.so").c_str(), first, count);
    EXPECT_EQ(first, mReaders);
    EXPECT_EQ(count, 2);
    mRegistry->RegisterWriter((folder / "formats.so").c_str(), first, count);
    EXPECT_EQ(first, mWriters);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(mRegistry->FindReaderIDByExtension("FXB"), mReaders + 1);
    // Descriptions from a library are matched without regard to case as well.
    EXPECT_EQ(mRegistry->FindWriterIDByDescription("fixture b (*.fxb)"), mWriters + 1);
    EXPECT_STREQ(mRegistry->GetWritableVersions(mWriters + 1)[0], "FXB 2");
    EXPECT_FALSE(mRegistry->ReaderIsGenuine(mReaders));

    std::unique_ptr<KZelImporter, void (*)(KZelImporter*)> importer(KZelImporter::Create(mManager, "Importer"),
                                                                     [](KZelImporter* i) { i->Destroy(); });
    EXPECT_EQ(mRegistry->CreateReader(*mManager, *importer, mReaders + 1), nullptr);
    // The null above says little by itself; the count shows that the library's callback ran with
    // sub-id 1 and the absolute id.
    EXPECT_EQ(zelfixture::Count("createreader:1:" + std::to_string(mReaders + 1)), 1);

    // A library without the two entries, or none at all, registers nothing and is not kept.
    first = count = 5;
    mRegistry->RegisterReader((folder / "plugin_a.so").c_str(), first, count);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, 0);
    // The library was loaded to look for its entries, and must be unloaded again when they are not
    // there.
    EXPECT_EQ(zelfixture::Count("unload:PluginA"), 1);
    first = count = 5;
    mRegistry->RegisterWriter((folder / "missing.so").c_str(), first, count);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(count, 0);
    mRegistry->RegisterWriter(nullptr, first, count);
    EXPECT_EQ(count, 0);
    // The failed registrations leave no gap: the counts still hold just the two formats from the
    // first library.
    EXPECT_EQ(mRegistry->GetReaderFormatCount(), mReaders + 2);
    EXPECT_EQ(mRegistry->GetWriterFormatCount(), mWriters + 2);
}

} // namespace
