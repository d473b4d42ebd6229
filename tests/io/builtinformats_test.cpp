// The formats every registry is born with, and how their create callbacks reach the formats'
// factory slots.

#include "builtinslots.h"

#include "../support/managerfixture.h"
#include "../support/stubio.h"

#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ManagerTest;
typedef KZelBuiltInFormats Slots;

namespace {

// One expected table entry. The position in the array is the format's id, so the order of the two
// tables below matters as much as their text.
struct Format
{
    const char* mExtension;
    const char* mDescription;
};

// Reader ids run from 0 to 12. They differ from the writer ids of the same formats: dxf is reader
// 1 but writer 6.
const Format kReaders[] = {
    {"zel", "ZEL (*.zel)"},
    {"dxf", "Draftel DXF (*.dxf)"},
    {"obj", "Orlen OBJ (*.obj)"},
    {"3ds", "Vectrum 3DS (*.3ds)"},
    {"dae", "Collada DAE (*.dae)"},
    {"bvh", "Biovision BVH (*.bvh)"},
    {"htr", "Motion Analysis HTR (*.htr)"},
    {"trc", "Motion Analysis TRC (*.trc)"},
    {"asf", "Acclaim ASF (*.asf)"},
    {"amc", "Acclaim AMC (*.amc)"},
    {"c3d", "Vicon C3D (*.c3d)"},
    {"aoa", "Adaptive Optics AOA (*.aoa)"},
    {"mcd", "Superfluo MCD (*.mcd)"},
};

// Ids 0 to 2 and 3 to 5 are the two native groups, each in the order binary, ASCII, encrypted. 3ds
// is reader 3 but comes last here, as writer 17.
const Format kWriters[] = {
    {"zel", "ZEL binary (*.zel)"},
    {"zel", "ZEL ascii (*.zel)"},
    {"zel", "ZEL encrypted (*.zel)"},
    {"zel", "ZEL 6.0 binary (*.zel)"},
    {"zel", "ZEL 6.0 ascii (*.zel)"},
    {"zel", "ZEL 6.0 encrypted (*.zel)"},
    {"dxf", "Draftel DXF (*.dxf)"},
    {"obj", "Orlen OBJ (*.obj)"},
    {"dae", "Collada DAE (*.dae)"},
    {"bvh", "Biovision BVH (*.bvh)"},
    {"htr", "Motion Analysis HTR (*.htr)"},
    {"trc", "Motion Analysis TRC (*.trc)"},
    {"asf", "Acclaim ASF (*.asf)"},
    {"amc", "Acclaim AMC (*.amc)"},
    {"c3d", "Vicon C3D (*.c3d)"},
    {"aoa", "Adaptive Optics AOA (*.aoa)"},
    {"mcd", "Superfluo MCD (*.mcd)"},
    {"3ds", "Vectrum 3DS (*.3ds)"},
};

// Copies a null-terminated array of C strings so that it can be compared by content. A null list
// gives an empty vector, just like a list without entries.
std::vector<std::string> Texts(const char* const* list)
{
    std::vector<std::string> texts;
    for (; list && *list; ++list)
        texts.push_back(*list);
    return texts;
}

// Compares a registry with both tables, id by id. The counts are asserted first, because a shifted
// or short table would make the comparisons by id meaningless; a failed assertion leaves this
// helper, not the calling test.
void ExpectBuiltIns(const KZelIOPluginRegistry& registry)
{
    ASSERT_EQ(registry.GetReaderFormatCount(), 13);
    ASSERT_EQ(registry.GetWriterFormatCount(), 18);
    for (int id = 0; id < 13; ++id) {
        SCOPED_TRACE(id);
        EXPECT_STREQ(registry.GetReaderFormatExtension(id), kReaders[id].mExtension);
        EXPECT_STREQ(registry.GetReaderFormatDescription(id), kReaders[id].mDescription);
        // Reader 0 is the sole native one, while on the writing side ids 0 to 5 are native.
        EXPECT_EQ(registry.ReaderIsZEL(id), id == 0);
        EXPECT_TRUE(registry.ReaderIsGenuine(id));
    }
    for (int id = 0; id < 18; ++id) {
        SCOPED_TRACE(id);
        EXPECT_STREQ(registry.GetWriterFormatExtension(id), kWriters[id].mExtension);
        EXPECT_STREQ(registry.GetWriterFormatDescription(id), kWriters[id].mDescription);
        EXPECT_EQ(registry.WriterIsZEL(id), id <= 5);
        EXPECT_TRUE(registry.WriterIsGenuine(id));
    }
    EXPECT_EQ(registry.GetNativeReaderFormat(), 0);
    EXPECT_EQ(registry.GetNativeWriterFormat(), 0);
}

using BuiltInFormatsTest = ManagerTest;

TEST_F(BuiltInFormatsTest, AFreshRegistryHoldsTheTable)
{
    const KZelIOPluginRegistry& registry = *mManager->GetIOPluginRegistry();
    ExpectBuiltIns(registry);
    EXPECT_TRUE(registry.BuiltInFormatsRegistered());

    const std::vector<std::string> zel7 = {"ZEL201200", "ZEL201100"};
    const std::vector<std::string> zel6 = {"ZEL201000", "ZEL200900", "ZEL200611"};
    // Ids 0 to 2 must list the first set, 3 to 5 the second, and the rest nothing; whether
    // "nothing" is a null or an empty list makes no difference to Texts.
    for (int id = 0; id < 18; ++id)
        EXPECT_EQ(Texts(registry.GetWritableVersions(id)), id < 3 ? zel7 : id < 6 ? zel6 : std::vector<std::string>())
            << id;

    // Extensions match regardless of case, in both directions. Where several writers share one,
    // the lowest id wins: six writers have "zel" and the search gives 0, so the others must be
    // found by description.
    EXPECT_EQ(registry.FindReaderIDByExtension("3DS"), 3);
    EXPECT_EQ(registry.FindWriterIDByExtension("3ds"), 17);
    EXPECT_EQ(registry.FindWriterIDByExtension("zel"), 0);
    EXPECT_EQ(registry.FindReaderIDByExtension("mcd"), 12);
    EXPECT_EQ(registry.FindWriterIDByDescription("ZEL 6.0 ascii (*.zel)"), 4);
    // Starts at a value that is no format's id, so the 5 checked below must come from the
    // detection.
    int id = -1;
    EXPECT_TRUE(registry.DetectReaderFileFormat("walk.BVH", id));
    EXPECT_EQ(id, 5);
}

// A second manager, and one made after every manager is gone, start with the same table.
TEST_F(BuiltInFormatsTest, EveryManagerStartsWithTheBuiltIns)
{
    KZelSdkManager* second = KZelSdkManager::Create();
    ASSERT_NE(second, nullptr);
    ExpectBuiltIns(*second->GetIOPluginRegistry());
    // The second manager goes first, then the fixture's own, so that none is left when the next
    // one is created. The new one is stored in mManager to keep the fixture working.
    second->Destroy();
    mManager->Destroy();
    mManager = KZelSdkManager::Create();
    ASSERT_NE(mManager, nullptr);
    ExpectBuiltIns(*mManager->GetIOPluginRegistry());
}

// ---------------------------------------------------------------------------------------
// Creation through the slots

/// What the last double made was given.
struct Made
{
    std::string mKind;
    // Stays -1 where the factory is not told a write mode, which sets such a call apart from
    // ASCII, whose mode is 0.
    int mWriteMode = -1;
    int mId = -1;
    KZelIOSettings* mSettings = nullptr;
} sMade;

class WriterDouble : public zeltest::StubWriter
{
public:
    WriterDouble(KZelSdkManager& manager, int id, const char* kind, int writeMode, KZelIOSettings* settings)
        : StubWriter(manager, id)
    {
        // Records the id as the base class stored it, not the bare argument, so a check of mId
        // covers the path through the base constructor too.
        sMade = Made{kind, writeMode, mInternalID, settings};
    }
};

// The kind is a template argument because a slot takes a plain function pointer, which cannot
// carry data. Each kind thus gets a function of its own, and the record tells which one ran.
template <const char* Kind>
KZelWriter* MakeNativeWriter(KZelSdkManager& manager, KZelExporter& exporter, int writeMode, int writerId)
{
    return ZelSdkAllocObject<WriterDouble>(manager, writerId, Kind, writeMode, exporter.GetIOSettings());
}

// This factory signature passes neither an exporter nor a write mode, so the record gets -1 and
// null for them.
template <const char* Kind>
KZelWriter* MakeWriter(KZelSdkManager& manager, int writerId)
{
    return ZelSdkAllocObject<WriterDouble>(manager, writerId, Kind, -1, nullptr);
}

// The reader double does not record itself, so the factory fills the record before making it.
template <const char* Kind>
KZelReader* MakeReader(KZelSdkManager& manager, int readerId)
{
    sMade = Made{Kind, -1, readerId, nullptr};
    return ZelSdkAllocObject<zeltest::StubReader>(manager, readerId);
}

// Arrays at namespace scope, not string literals, because a literal cannot be a template argument.
constexpr char kZel7[] = "zel7";
constexpr char kZel6[] = "zel6";
constexpr char kDxf[] = "dxf";
constexpr char kAoa[] = "aoa";
constexpr char kMcd[] = "mcd";

// Adds an importer and an exporter that share one settings object, so a test can see whether that
// same object reaches the readers and writers made through the slots.
class BuiltInCreationTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        // The record is a global and would otherwise carry over from the test before.
        sMade = Made();
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mImporter = KZelImporter::Create(mManager, "importer");
        mExporter = KZelExporter::Create(mManager, "exporter");
        ASSERT_NE(mImporter, nullptr);
        ASSERT_NE(mExporter, nullptr);
        mSettings = KZelIOSettings::Create(mManager, "settings");
        mImporter->SetIOSettings(mSettings);
        mExporter->SetIOSettings(mSettings);
    }
    void TearDown() override
    {
        mImporter->Destroy();
        mExporter->Destroy();
        mSettings->Destroy();
        ManagerTest::TearDown();
    }

    KZelIOPluginRegistry& Registry() { return *mManager->GetIOPluginRegistry(); }
    // Makes a writer through the registry and frees it with the SDK's own function when the
    // pointer goes out of scope. An empty slot gives a null pointer, for which unique_ptr does not
    // call the deleter.
    std::unique_ptr<KZelWriter, void (*)(KZelWriter*)> Writer(int id)
    {
        return {Registry().CreateWriter(*mManager, *mExporter, id), [](KZelWriter* w) { ZelSdkFreeObject(w); }};
    }
    std::unique_ptr<KZelReader, void (*)(KZelReader*)> Reader(int id)
    {
        return {Registry().CreateReader(*mManager, *mImporter, id), [](KZelReader* r) { ZelSdkFreeObject(r); }};
    }

    KZelImporter* mImporter = nullptr;
    KZelExporter* mExporter = nullptr;
    KZelIOSettings* mSettings = nullptr;
};

TEST_F(BuiltInCreationTest, EmptySlotsMakeNothing)
{
    zeltest::ScopedEmptySlots empty;
    for (int id = 0; id < 13; ++id)
        EXPECT_EQ(Reader(id), nullptr) << id;
    for (int id = 0; id < 18; ++id)
        EXPECT_EQ(Writer(id), nullptr) << id;
    // With no reader to be made, opening a dxf file fails and is reported as a corrupted file.
    EXPECT_FALSE(mImporter->Initialize("scene.dxf"));
    EXPECT_EQ(mImporter->GetLastErrorID(), KZelIO::eFileCorrupted);
}

// The six native writers are two groups of three forms: binary, ASCII, encrypted.
TEST_F(BuiltInCreationTest, NativeWritersGetTheWriteModeOfTheirForm)
{
    zeltest::NativeWriterSlot zel7(Slots::sWriterZel7, &MakeNativeWriter<kZel7>);
    zeltest::NativeWriterSlot zel6(Slots::sWriterZel6, &MakeNativeWriter<kZel6>);
    struct Case
    {
        const char* mKind;
        int mWriteMode;
    };
    // Binary is mode 1, ASCII 0 and encrypted 2, once for each group. Id 4, for example, is the
    // second form of the second group: kind zel6, mode 0.
    const Case cases[] = {{kZel7, 1}, {kZel7, 0}, {kZel7, 2}, {kZel6, 1}, {kZel6, 0}, {kZel6, 2}};
    for (int id = 0; id < 6; ++id) {
        SCOPED_TRACE(id);
        // Cleared in each round, so a factory that is not called cannot pass on the record of the
        // previous id.
        sMade = Made();
        auto writer = Writer(id);
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(sMade.mKind, cases[id].mKind);
        EXPECT_EQ(sMade.mWriteMode, cases[id].mWriteMode);
        EXPECT_EQ(sMade.mId, id);
        EXPECT_EQ(sMade.mSettings, mSettings);
        EXPECT_TRUE(writer->IsGenuine());
    }
}

TEST_F(BuiltInCreationTest, OtherFormatsGetTheirIdAndTheSettings)
{
    zeltest::ReaderSlot dxfReader(Slots::sReaderDxf, &MakeReader<kDxf>);
    zeltest::WriterSlot dxfWriter(Slots::sWriterDxf, &MakeWriter<kDxf>);
    zeltest::ReaderSlot aoa(Slots::sReaderAdaptiveOptics, &MakeReader<kAoa>);
    zeltest::ReaderSlot mcd(Slots::sReaderSuperfluo, &MakeReader<kMcd>);
    zeltest::WriterSlot mcdWriter(Slots::sWriterSuperfluo, &MakeWriter<kMcd>);
    // These two slots are emptied on purpose, as the formats' own code may have filled them; the
    // last checks rely on them being null.
    zeltest::ReaderSlot noObjReader(Slots::sReaderObj, nullptr);
    zeltest::WriterSlot noAoaWriter(Slots::sWriterAdaptiveOptics, nullptr);

    auto reader = Reader(1);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(sMade.mKind, kDxf);
    // The factory was handed just the manager and the id, so the settings must have been given to
    // the reader outside it.
    EXPECT_EQ(reader->GetIOSettings(), mSettings);
    auto writer = Writer(6);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(sMade.mId, 6);
    EXPECT_EQ(writer->GetIOSettings(), mSettings);
    // The temporary frees the reader at the end of this statement, but the record it left stays
    // readable for the next check.
    EXPECT_NE(Reader(11), nullptr);
    EXPECT_EQ(sMade.mKind, kAoa);
    EXPECT_NE(Reader(12), nullptr);
    EXPECT_EQ(sMade.mKind, kMcd);
    EXPECT_EQ(sMade.mId, 12);
    EXPECT_NE(Writer(16), nullptr);
    EXPECT_EQ(sMade.mId, 16);
    // Each slot serves its own entry only.
    EXPECT_EQ(Reader(2), nullptr);
    // The Adaptive Optics reader slot is filled while its writer slot is empty, so reading and
    // writing must not share a slot.
    EXPECT_EQ(Writer(15), nullptr);
}

} // namespace
