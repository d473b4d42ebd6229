// What the version-7 reader tells before the read: content counts, settings, the options the
// scan puts, the take information, and the takes a read hands to the scene.

#include "zel7_reader_fixture.h"

#include "animation/kzelanimstack.h"
#include "io/kzelstatistics.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelsystemunit.h"
#include "scene/kzeltakeinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zel7readertest;

// A list of pairs and not a map, so that order and repeated names take part in the comparison.
typedef std::vector<std::pair<std::string, int>> Pairs;

Pairs Items(const KZelStatistics& statistics)
{
    Pairs pairs;
    for (int i = 0; i < statistics.GetNbItems(); ++i) {
        KString name;
        int count = 0;
        statistics.GetItemPair(i, name, count);
        pairs.emplace_back(name.Buffer(), count);
    }
    return pairs;
}

/// Takes "Walk" and "Run" in that order, "Current" naming the one given.
std::string TakesFile(const std::string& path, const char* current)
{
    // Each take gets its own file name and comment, built from its name, so values of one take
    // cannot pass for the other's.
    return MakeFile(path, [current](KZel& zel) {
        WriteSceneDocument(zel);
        zel.FieldWriteBegin("Takes");
        zel.FieldWriteBlockBegin();
        // The name is written as given, even when neither take has it; the scan test uses this to
        // see what the reader falls back to.
        zel.FieldWriteS("Current", current);
        for (const char* name : {"Walk", "Run"}) {
            zel.FieldWriteBegin("Take");
            zel.FieldWriteS(name);
            zel.FieldWriteBlockBegin();
            zel.FieldWriteS("FileName", (std::string(name) + ".tak").c_str());
            zel.FieldWriteTS("LocalTime", KTimeSpan(KTime(0), KTime(46186158000LL)));
            // The reference span starts below zero and ends at twice the local one's end, so
            // swapping the two spans would show.
            zel.FieldWriteTS("ReferenceTime", KTimeSpan(KTime(-5), KTime(46186158000LL * 2)));
            zel.FieldWriteS("Comments", (std::string("About ") + name).c_str());
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
}

TEST_F(Zel7ReaderTest, StatisticsListEveryTypeOnceInFileOrder)
{
    const std::string path = MakeFile(Path("counts.zel"), [](KZel& zel) {
        zel.FieldWriteBegin("Definitions");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Version", 100);
        // A count of -1 marks a type that is written without a block. "Model" is there twice and
        // must come back as two entries, 3 and 1, not as one entry of 4.
        const std::pair<const char*, int> types[] = {{"Model", 3}, {"Geometry", 2}, {"Model", 1}, {"Empty", -1}};
        for (const auto& type : types) {
            zel.FieldWriteBegin("ObjectType");
            zel.FieldWriteS(type.first);
            // A type without a block is not counted.
            if (type.second >= 0) {
                zel.FieldWriteBlockBegin();
                zel.FieldWriteI("Count", type.second);
                zel.FieldWriteBlockEnd();
            }
            zel.FieldWriteEnd();
        }
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    std::unique_ptr<KZelReaderZel7> reader = MakeReader();
    KZelStatisticsZel statistics;
    EXPECT_FALSE(reader->GetStatistics(&statistics)) << "nothing counted before an open";
    const Pairs expected = {{"Model", 3}, {"Geometry", 2}, {"Model", 1}};
    // The second open checks that counting starts over; if the counts piled up, the list would
    // hold six pairs, not three.
    for (int open = 0; open < 2; ++open) {
        ASSERT_TRUE(Open(*reader, path));
        ASSERT_TRUE(reader->GetStatistics(&statistics));
        EXPECT_EQ(Items(statistics), expected) << "open " << open;
        reader->FileClose();
    }
    EXPECT_FALSE(reader->GetStatistics(nullptr));

    // Without the count flag nothing new is counted.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    // This open asks only for the settings, so the counts from the opens before it must still be
    // there unchanged.
    ASSERT_TRUE(reader->FileOpen(name.data(), KZelReader::eParseForGlobalSettings));
    ASSERT_TRUE(reader->GetStatistics(&statistics));
    EXPECT_EQ(Items(statistics), expected);
}

TEST_F(Zel7ReaderTest, SettingsAreReadAtOpenOnlyWhenAsked)
{
    mScene->GetGlobalSettings().SetTimeMode(KTime::eTimeMode30);
    mScene->GetGlobalSettings().SetSystemUnit(KZelSystemUnit::m);
    Write(mScene, kBinary, "ZEL201200", "settings.zel");
    const std::string path = Path("settings.zel");
    // FileOpen is given a writable, zero-terminated buffer, which c_str() would not provide.
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');

    std::unique_ptr<KZelReaderZel7> reader = MakeReader();
    KTime::ETimeMode mode = KTime::eTimeMode30;
    // Opened for the counts only, so the metres stored in the file must not show up yet, although
    // GetAxisInfo already succeeds.
    ASSERT_TRUE(reader->FileOpen(name.data(), KZelReader::eParseForStatistics));
    KZelAxisSystem axis = KZelAxisSystem::TamoYUp;
    KZelSystemUnit unit = KZelSystemUnit::cm;
    ASSERT_TRUE(reader->GetAxisInfo(&axis, &unit));
    EXPECT_NE(unit, KZelSystemUnit::m) << "the defaults of new settings";
    EXPECT_FALSE(reader->GetAxisInfo(nullptr, &unit));
    reader->FileClose();

    // The same file opened with the settings flag now yields the metres set on the scene above.
    ASSERT_TRUE(reader->FileOpen(name.data(), KZelReader::eParseForGlobalSettings));
    ASSERT_TRUE(reader->GetFrameRate(mode));
    EXPECT_EQ(mode, KTime::eTimeMode30);
    ASSERT_TRUE(reader->GetAxisInfo(&axis, &unit));
    EXPECT_EQ(unit, KZelSystemUnit::m);
}

TEST_F(Zel7ReaderTest, TheScanPutsTheFilesOptionsAndItsTakes)
{
    const std::string path = TakesFile(Path("takes.zel"), "Nothing of that name");
    std::unique_ptr<KZelReaderZel7> reader = MakeReader();
    ASSERT_TRUE(Open(*reader, path));
    EXPECT_FALSE(reader->GetReadOptions(false)) << "no section open and no leave to parse";
    // A second scan has to replace the take list, not add to it, so the count stays 2 and does not
    // become 4.
    for (int scan = 0; scan < 2; ++scan) {
        ASSERT_TRUE(reader->GetReadOptions(true));
        const KArrayTemplate<KZelTakeInfo*>* takes = reader->GetTakeInfo();
        ASSERT_EQ(takes->GetCount(), 2) << "scan " << scan;
        const KZelTakeInfo& walk = *(*takes)[0];
        EXPECT_STREQ(walk.mName.Buffer(), "Walk");
        // The import name starts out equal to the take's own name.
        EXPECT_STREQ(walk.mImportName.Buffer(), "Walk");
        EXPECT_STREQ(walk.mDescription.Buffer(), "About Walk");
        EXPECT_EQ(walk.mLocalTimeSpan.GetStop().Get(), 46186158000LL);
        EXPECT_EQ(walk.mReferenceTimeSpan.GetStart().Get(), -5);
    }
    // A current take that names none becomes the first.
    EXPECT_STREQ(mSettings->GetStringProp("Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name", "?").Buffer(), "Walk");
    // The default passed to each getter is one the scan should not leave: true here, -1 for the
    // model count and "?" for the take name. Getting the default back would mean the option was
    // never put.
    EXPECT_FALSE(mSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Zel|Password_Enable", true));
    EXPECT_EQ(mSettings->GetIntProp("Import|AdvOptGrp|FileFormat|Zel|Model_Count", -1), 0);

    // Here the current take does exist and is the second one, so a reader that chose the first
    // every time would fail.
    const std::string named = TakesFile(Path("named.zel"), "Run");
    ASSERT_TRUE(Open(*reader, named));
    ASSERT_TRUE(reader->GetReadOptions(true));
    EXPECT_STREQ(mSettings->GetStringProp("Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name", "?").Buffer(), "Run");
}

// Runs the same read twice, without and with a scan beforehand. The stacks arrive in both cases,
// but the take information reaches the scene only after a scan, and only for takes still selected.
TEST_F(Zel7ReaderTest, OnlyAScannedReadHandsItsTakesToTheScene)
{
    for (const char* name : {"Walk", "Run"})
        ASSERT_TRUE(mScene->CreateAnimStack(name));
    KZelAnimStack* walk = static_cast<KZelAnimStack*>(mScene->FindSrcObject(KZelAnimStack::ClassId, "Walk"));
    // The description is set on the stack and must come out of the take information as
    // mDescription.
    KZelTypedProperty<KString>(walk->FindProperty("Description")).Set(KString("Slowly"));
    Write(mScene, kAscii, "ZEL201200", "stacks.zel");
    const std::string path = Path("stacks.zel");

    for (const bool scan : {false, true}) {
        // Each pass needs a new reader, because take information left from a scan would otherwise
        // be carried into another read.
        std::unique_ptr<KZelReaderZel7> reader = MakeReader();
        ASSERT_TRUE(Open(*reader, path));
        if (scan) {
            ASSERT_TRUE(reader->GetReadOptions(true));
            (*reader->GetTakeInfo())[1]->mSelect = false;
        }
        KZelScene* read = KZelScene::Create(mManager, "Read");
        ASSERT_TRUE(reader->Read(read));
        // The stacks are objects of the file either way.
        EXPECT_NE(read->FindSrcObject(KZelAnimStack::ClassId, "Walk"), nullptr);
        const KZelTakeInfo* handed = read->GetTakeInfo(KString("Walk"));
        // Take information for "Walk" must be present exactly when the scan ran, so the loop
        // variable is itself the expected value.
        EXPECT_EQ(handed != nullptr, scan);
        if (handed) {
            EXPECT_STREQ(handed->mDescription.Buffer(), "Slowly");
        }
        EXPECT_EQ(read->GetTakeInfo(KString("Run")), nullptr) << "not selected, or not scanned";
    }
}

} // namespace
