// The unique-name list and the optical-marker reader and writer that TRC, C3D and AOA/MCD
// share, driven through TRC files.

#include "motion_markers_support.h"
#include "motion_trc_support.h"

#include "core/kstring.h"
#include "formats/motion/kzelreadermotionanalysistrc.h"
#include "formats/motion/kzeluniquenameobjectlist.h"
#include "formats/motion/kzelwritermotionanalysistrc.h"
#include "scene/kzeldocument.h"
#include "manager/kzelusernotification.h"

#include <cstdint>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// Makes a distinct pointer value that is only compared and never followed. Callers start at 1,
// because 0 would give a null pointer.
const void* Tag(int i) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(i)); }

// The two lists run in parallel: mStored[i] is the name the list must give back for mAdded[i],
// added in that order.
struct UniqueCase
{
    std::vector<std::string> mAdded;
    std::vector<std::string> mStored;
};

TEST(UniqueNameObjectList, AddedNamesGetTheFirstFreeVariant)
{
    // Long enough to show that names are not cut to a fixed length.
    const std::string longName(5000, 'q');
    // A taken name counts its trailing number up, or gets " 1" when it has none, until a free one
    // is found: the second "Marker9" becomes "Marker10", so the real "Marker10" moves on to
    // "Marker11". Leading zeros are lost (M007, M8), and the digit of an ending such as ".mp3" is
    // not a number to count. Blanks around a name are trimmed, tabs are not, and a name of blanks
    // alone becomes "Default".
    const UniqueCase cases[] = {
        {{"A", "A", "A"}, {"A", "A 1", "A 2"}},
        {{"Marker9", "Marker9", "Marker10"}, {"Marker9", "Marker10", "Marker11"}},
        {{"Take 1", "Take 1"}, {"Take 1", "Take 2"}},
        {{"clip.mp3", "clip.mp3"}, {"clip.mp3", "clip.mp3 1"}},
        {{"x.sd12", "x.sd12"}, {"x.sd12", "x.sd13"}},
        {{"song.mpg4", "song.mpg4"}, {"song.mpg4", "song.mpg4 1"}},
        {{"M007", "M007"}, {"M007", "M8"}},
        {{"  Marker  ", "Marker"}, {"Marker", "Marker 1"}},
        {{"   ", "   "}, {"Default", "Default 1"}},
        {{"Tab\t", "Tab\t"}, {"Tab\t", "Tab\t 1"}},
        // Byte sums 96 apart land in different buckets of 256; 256 apart in the same one.
        {{"abc", "ABC"}, {"abc", "ABC"}},
        {{"abcdefgh", "ABCDEFGH"}, {"abcdefgh", "ABCDEFGH 1"}},
        // A number without a successor in an int is part of the name.
        {{"n2147483647", "n2147483647"}, {"n2147483647", "n2147483647 1"}},
        {{"n99999999999", "n99999999999"}, {"n99999999999", "n99999999999 1"}},
        {{"n2147483646", "n2147483647", "n2147483646"}, {"n2147483646", "n2147483647", "n2147483646 1"}},
        {{longName, longName}, {longName, longName + " 1"}},
    };
    for (const UniqueCase& c : cases) {
        // A new list for each case, so names from one cannot collide with those of another.
        KZelUniqueNameObjectList list(8, 64);
        for (size_t i = 0; i < c.mAdded.size(); ++i) {
            const char* stored = list.AddObject(c.mAdded[i].c_str(), Tag(static_cast<int>(i) + 1));
            ASSERT_NE(stored, nullptr) << c.mAdded[i];
            EXPECT_EQ(std::string(stored), c.mStored[i]) << "adding " << c.mAdded[i].substr(0, 20) << " #" << i;
            // Both directions must know the stored name rather than the one that was asked for.
            EXPECT_EQ(std::string(list.GetNameByObject(Tag(static_cast<int>(i) + 1))), c.mStored[i]);
            EXPECT_EQ(list.GetObjectByName(c.mStored[i].c_str()), Tag(static_cast<int>(i) + 1));
        }
    }
}

TEST(UniqueNameObjectList, RemovedSlotsAreEmptySpaceAndReused)
{
    KZelUniqueNameObjectList list;
    // An empty name is refused and stores nothing, unlike a name of blanks, which is stored as
    // "Default".
    EXPECT_EQ(list.AddObject("", Tag(1)), nullptr);
    EXPECT_EQ(list.GetNameByObject(Tag(1)), nullptr);
    list.AddObject("First", Tag(1));
    list.AddObject("Second", Tag(2));
    // Looked up as given: the other case sums to another bucket.
    list.RemoveObject("first", nullptr);
    EXPECT_STREQ(list.GetObjectNameByIndex(0), "First");
    list.RemoveObject("First", nullptr);
    // A freed slot before one still in use keeps its index and reads "Empty Space", so "Second"
    // stays at 1. An index outside the list gives null instead.
    EXPECT_STREQ(list.GetObjectNameByIndex(0), "Empty Space");
    EXPECT_STREQ(list.GetObjectNameByIndex(1), "Second");
    EXPECT_EQ(list.GetObjectNameByIndex(2), nullptr);
    EXPECT_EQ(list.GetObjectNameByIndex(-1), nullptr);
    EXPECT_EQ(list.GetObjectByName("First"), nullptr);
    // The freed slot is taken first, and the name is free again.
    EXPECT_STREQ(list.AddObject("First", Tag(3)), "First");
    EXPECT_STREQ(list.GetObjectNameByIndex(0), "First");

    list.RemoveObject("Second", nullptr);
    list.RemoveObject("First", nullptr);
    // With nothing left in the list, index 0 is null and no longer "Empty Space", and the next
    // name starts at slot 0 again.
    EXPECT_EQ(list.GetObjectNameByIndex(0), nullptr);
    EXPECT_STREQ(list.AddObject("Again", Tag(4)), "Again");
    EXPECT_STREQ(list.GetObjectNameByIndex(0), "Again");

    list.ClearObject();
    EXPECT_EQ(list.GetObjectNameByIndex(0), nullptr);
    // The name comes back without a number, so clearing also forgets the names and not just the
    // slots.
    EXPECT_STREQ(list.AddObject("Again", Tag(5)), "Again");
}

TEST(UniqueNameObjectList, ManyNamesGrowEveryTable)
{
    // Starting sizes of 0 and 1 are far below 300 names, so the tables have to grow while names
    // are being added.
    KZelUniqueNameObjectList list(0, 1);
    for (int i = 0; i < 300; ++i)
        ASSERT_NE(list.AddObject("Marker", Tag(i + 1)), nullptr);
    EXPECT_STREQ(list.GetNameByObject(Tag(1)), "Marker");
    EXPECT_STREQ(list.GetNameByObject(Tag(300)), "Marker 299");
    // The first marker has no number, so "Marker 150" is the 151st one added and carries tag 151.
    EXPECT_EQ(list.GetObjectByName("Marker 150"), Tag(151));
}

TEST(UniqueNameObjectList, NamesAreTrimmedAndTheirNumberFound)
{
    struct Case
    {
        const char* mSource;
        const char* mText;
        int mDigit;
    };
    // mDigit is the index where the trailing number starts, or the length of the text when there
    // is none: "Marker12" gives 6, "song.mp3" gives 8. For "x.sd12" it is 5, so only the final 2
    // is counted up, which is how that name becomes "x.sd13" in the test above.
    const Case cases[] = {
        {"  Marker12  ", "Marker12", 6}, {"song.mp3", "song.mp3", 8},  {"x.sd12", "x.sd12", 5},
        {"v.mpg7", "v.mpg7", 6},         {"12", "12", 0},              {"", "Default", 7},
        {"ab.mp3", "ab.mp3", 6},         {".mp3", ".mp3", 4},          {"a1", "a1", 1},
    };
    for (const Case& c : cases) {
        KString text;
        // Starts at -1, which is no expected result, so a call that leaves it unset fails.
        int digit = -1;
        const int length = UnSpaceBeginEndStringAndFindDigit(c.mSource, text, digit);
        EXPECT_STREQ(text.Buffer(), c.mText) << c.mSource;
        EXPECT_EQ(length, static_cast<int>(text.GetLen()));
        EXPECT_EQ(digit, c.mDigit) << c.mSource;
    }
    KString name("Marker12");
    // Everything from index 6 on is replaced by the new number, so "Marker12" becomes "Marker13".
    PutEndDigitString(name, 6, 13);
    EXPECT_STREQ(name.Buffer(), "Marker13");
}

class MarkerBaseTest : public MarkerTest
{
protected:
    // The node that the imported markers hang under. The default is the name it gets while the
    // optical option is left alone; the result is null when no such node exists.
    KZelNode* Reference(const char* name = "TRC:optical") { return Node(name); }
};

TEST_F(MarkerBaseTest, HiddenMarkerHoldsItsLastSeenPosition)
{
    std::vector<std::string> frames;
    for (int f = 0; f < 8; ++f) {
        const bool hidden = f >= 3 && f <= 5;
        // A sample without coordinates stands for a marker that was not seen in that frame.
        frames.push_back(TrcFrame(f + 1, {hidden ? TrcSample() : TrcSample({{10.0 * f, 20.0, -30.0}})}));
    }
    ASSERT_TRUE(Import(Write("gap.trc", Trc({"Knee"}, frames))));
    KZelNode* knee = Node("Knee");
    ASSERT_NE(knee, nullptr);
    ASSERT_EQ(knee->GetParent(), Reference());
    for (int f = 0; f < 8; ++f) {
        const bool hidden = f >= 3 && f <= 5;
        const std::array<double, 3> p = Position(knee, Frame(f));
        // File coordinates arrive divided by ten, so frame f lies at x = f. Frames 3 to 5 repeat
        // frame 2, the last one seen, and so stay at 2.0.
        EXPECT_NEAR(p[0], hidden ? 2.0 : 1.0 * f, 1e-5) << f;
        EXPECT_NEAR(p[1], 2.0, 1e-5);
        EXPECT_NEAR(p[2], -3.0, 1e-5);
        EXPECT_EQ(Occlusion(knee, Frame(f)), hidden ? 1.0 : 0.0) << f;
    }
    KZelAnimCurve* occlusion = OcclusionCurve(knee);
    ASSERT_NE(occlusion, nullptr);
    // One key per frame, including frames where the state does not change.
    ASSERT_EQ(occlusion->KeyGetCount(), 8);
    // Constant interpolation keeps occlusion a plain switch; a blended curve would give values
    // between 0 and 1 between two frames.
    EXPECT_EQ(occlusion->GetKFCurve()->KeyGetInterpolation(3), static_cast<unsigned>(KFCURVE_INTERPOLATION_CONSTANT));
}

TEST_F(MarkerBaseTest, HoldingCanBeSwitchedOff)
{
    // Frame numbers in the file start at 1 and scene frames at 0, so the empty sample of frame 2
    // is looked up at Frame(1).
    const std::vector<std::string> frames = {TrcFrame(1, {TrcSample({{10.0, 20.0, 30.0}})}),
                                             TrcFrame(2, {TrcSample()})};
    ASSERT_TRUE(Import(Write("gap.trc", Trc({"Knee"}, frames)), nullptr, true,
                       [](KZelIOSettings& s) { s.SetBoolProp(kImportHold, false); }));
    const std::array<double, 3> p = Position(Node("Knee"), Frame(1));
    // Without holding, the position falls to zero rather than staying at 1.0; the marker is still
    // flagged as occluded.
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(Occlusion(Node("Knee"), Frame(1)), 1.0);
}

TEST_F(MarkerBaseTest, ExtraMarkersAreUnnamedAndMissingOnesOccludedAtZero)
{
    // Two names, but three samples in the first frame and only one in the second, so both kinds of
    // mismatch occur in one file.
    const std::vector<std::string> frames = {
        TrcFrame(1, {TrcSample({{10.0, 10.0, 10.0}}), TrcSample({{20.0, 20.0, 20.0}}),
                     TrcSample({{30.0, 30.0, 30.0}})}),
        TrcFrame(2, {TrcSample({{11.0, 11.0, 11.0}})}),
    };
    ASSERT_TRUE(Import(Write("extra.trc", Trc({"A", "B"}, frames))));
    // The extra marker is named after its place in the row, counted from 1.
    EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"A", "B", "*Unnamed_3"}));
    KZelNode* b = Node("B");
    KZelNode* extra = Node("*Unnamed_3");
    EXPECT_NEAR(Position(extra, Frame(0))[0], 3.0, 1e-6);
    EXPECT_EQ(Occlusion(extra, Frame(0)), 0.0);
    for (KZelNode* missing : {b, extra}) {
        const std::array<double, 3> p = Position(missing, Frame(1));
        // Holding is left at its default here, yet B does not stay at 2.0: a sample absent from
        // the row is put at zero, unlike one that is present but empty.
        EXPECT_EQ(p[0], 0.0);
        EXPECT_EQ(p[2], 0.0);
        EXPECT_EQ(Occlusion(missing, Frame(1)), 1.0);
    }
}

TEST_F(MarkerBaseTest, DuplicateNamesAreRenamedOrFailTheRead)
{
    const std::string path =
        Write("dup.trc", Trc({"A", "A", "B"}, {TrcFrame(1, {TrcSample({{1, 1, 1}}), TrcSample({{2, 2, 2}}),
                                                             TrcSample({{3, 3, 3}})})}));
    KZelUserNotification* notification = KZelUserNotification::Create(mManager, "", "");
    ASSERT_NE(notification, nullptr);
    // Must come before the import, so that the renaming is gathered as an entry that can be read
    // back afterwards.
    notification->InitAccumulator();
    ASSERT_TRUE(Import(path));
    EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"A", "A 1", "B"}));
    const AccumulatorEntry* entry = notification->GetEntry(KZelUserNotification::eFileIONotification);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetDetailsCount(), 1);
    EXPECT_EQ(std::string(entry->GetDetail(0)->Buffer()),
              "Some objects have been renamed due to naming conflicts:\nA  -->  A 1\n\n\n");

    // A scene of its own, so that nodes from the first import do not mix with the counts taken
    // here.
    KZelScene* other = KZelScene::Create(mManager, "other");
    const int before = other->GetRootNode()->GetChildCount();
    // Counted after `other` exists, since making a scene adds to the manager's objects. Import
    // destroys its importer, so after a failed read the count must be back at exactly this number.
    const int objects = mManager->GetObjectCount();
    EXPECT_FALSE(Import(path, other, true, [](KZelIOSettings& s) { s.SetBoolProp(kImportRename, false); }));
    // The marker nodes made for the read went again.
    EXPECT_EQ(mManager->GetObjectCount(), objects);
    // The fixture stores -1 for a successful import, so 0 here is the id of a real failure, and
    // the text carries the reason.
    EXPECT_EQ(mErrorId, 0);
    EXPECT_EQ(mErrorText, "Duplicate names found in dup.trc:\n    A");
    EXPECT_EQ(other->GetRootNode()->GetChildCount(), before);
    KZelUserNotification::Destroy(mManager);
}

TEST_F(MarkerBaseTest, NoMarkersReadAndAddNothing)
{
    const int before = mScene->GetRootNode()->GetChildCount();
    ASSERT_TRUE(Import(Write("none.trc", Trc({}, {TrcFrame(1, {})}))));
    // The read succeeds, but not even the reference node is added.
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), before);
}

TEST_F(MarkerBaseTest, FrameCountOptionLimitsTheFramesRead)
{
    std::vector<std::string> frames;
    for (int f = 1; f <= 5; ++f)
        frames.push_back(TrcFrame(f, {TrcSample({{10.0 * f, 0, 0}})}));
    const std::string path = Write("five.trc", Trc({"M"}, frames));
    // The option is set in the change callback, which runs after the pre-scan and before the read;
    // setting it earlier would let the pre-scan overwrite it.
    ASSERT_TRUE(Import(path, nullptr, true, [](KZelIOSettings& s) { s.SetIntProp(kImportFrameCount, 2); }));
    EXPECT_EQ(Curve(Node("M")->LclTranslation, 0)->KeyGetCount(), 2);

    KZelScene* other = KZelScene::Create(mManager, "other");
    // 50 is more than the file has. The read takes the five frames there are and writes 5 back
    // into the option, which the next check sees.
    ASSERT_TRUE(Import(path, other, true, [](KZelIOSettings& s) { s.SetIntProp(kImportFrameCount, 50); }));
    EXPECT_EQ(mSettings->GetIntProp(kImportFrameCount, 0), 5);
    EXPECT_EQ(Curve(Node("M", other)->LclTranslation, 0)->KeyGetCount(), 5);
}

TEST_F(MarkerBaseTest, ReferenceNodeIsNamedForTheOption)
{
    const std::string path = Write("ref.trc", Trc({"M"}, {TrcFrame(1, {TrcSample({{1, 2, 3}})})}));
    // Switching the option off changes only the name of the node; it still carries an optical
    // reference, and the marker below it is still of the optical type.
    ASSERT_TRUE(Import(path, nullptr, true, [](KZelIOSettings& s) { s.SetBoolProp(kImportAsOptical, false); }));
    KZelNode* reference = Node("TRC:reference");
    ASSERT_NE(reference, nullptr);
    EXPECT_NE(reference->GetOpticalReference(), nullptr);
    EXPECT_EQ(Node("M")->GetParent(), reference);
    EXPECT_EQ(Node("M")->GetMarker()->GetType(), KZelMarker::eMarkerOptical);
    // The take is named after the file without its ending, "ref.trc" giving "ref", and becomes the
    // active one.
    EXPECT_NE(mScene->GetTakeInfo("ref"), nullptr);
    EXPECT_EQ(std::string(mScene->ActiveAnimStackName.Get().Buffer()), "ref");
}

TEST_F(MarkerBaseTest, WriterSamplesGlobalPositionsAndOcclusion)
{
    KZelNode* parent = KZelNode::Create(mManager, "Body");
    mScene->GetRootNode()->AddChild(parent);
    // An offset on the parent tells global from local positions: hip x is 100 + 1 = 101 in the
    // scene and 1010 in the file, as writing multiplies by ten.
    parent->LclTranslation.Set(zelVectorTemplate3<double>(100.0, 0.0, 0.0));
    KZelNode* hip = Marker("Subject:Hip", parent);
    Track(hip, {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {false, true, false}});
    KZelNode* unselected = Marker("Other");
    // Only selected markers are written, so the header row below must end right after Hip.
    unselected->SetSelected(false);
    const std::string path = mFolder / "out.trc";

    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& s) { s.SetIntProp(kExportFrameCount, 3); }));
    const std::string text = ReadBytes(path);
    // The part of the name up to the colon is dropped: "Subject:Hip" is written as "Hip".
    EXPECT_NE(text.find("Frame#\tTime\tHip\t\t\t\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1\t0.000\t1010.00000\t20.00000\t30.00000 \n"), std::string::npos) << text;
    // The occluded second frame keeps its number and time but has empty coordinates.
    EXPECT_NE(text.find("2\t0.033\t\t\t \n"), std::string::npos) << text;

    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& s) {
        s.SetIntProp(kExportFrameCount, 3);
        s.SetBoolProp(kExportGaps, true);
    }));
    // With the gap option on, the position is written although the marker is occluded: x is (100 +
    // 4) * 10 = 1040.
    EXPECT_NE(ReadBytes(path).find("2\t0.033\t1040.00000\t50.00000\t60.00000 \n"), std::string::npos);

    // No count chosen: the animated span, the same three frames.
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& s) { s.SetIntProp(kExportFrameCount, 0); }));
    // Equality also shows that the gap option of the export before has not carried over: Export
    // fetches the writer's options anew before the change runs.
    EXPECT_EQ(ReadBytes(path), text);
}

TEST_F(MarkerBaseTest, WriterErrorsKeepTheOldFile)
{
    const std::string path = Write("keep.trc", "old contents");
    // The folder does not exist, so the export has to fail rather than create it.
    EXPECT_FALSE(Export(mFolder / "missing-folder/out.trc", mScene, nullptr));

    KZelExporter* exporter = KZelExporter::Create(mManager, "exporter");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), -1, mSettings));
    // A null scene is refused after the exporter has been given the path. The file is compared
    // only after Destroy, so closing the exporter must not touch it either.
    EXPECT_FALSE(exporter->Export(nullptr));
    exporter->Destroy();
    EXPECT_EQ(ReadBytes(path), "old contents");
}

TEST_F(MarkerBaseTest, ReaderAndWriterSayWhatIsMissing)
{
    // A plain document that is not a scene, used to reach the type check of both reader and
    // writer.
    KZelDocument* document = KZelDocument::Create(mManager, "document");
    KZelReaderMotionAnalysisTrc reader(*mManager, 0);
    reader.SetIOSettings(mSettings);
    // The three reads follow the order of the checks: no document, then a document that is not a
    // scene, then no open file. No file is open in any of them, so each error id also shows which
    // check comes first.
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eStreamOptionsNotSet);
    EXPECT_FALSE(reader.Read(document));
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eInvalidDocumentHandle);
    EXPECT_FALSE(reader.Read(mScene));
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eFileNotOpened);
    EXPECT_FALSE(reader.GetReadOptions());
    EXPECT_FALSE(reader.FileClose());
    EXPECT_EQ(reader.GetLastErrorID(), KZelReader::eFileNotOpened);
    std::string missing = mFolder / "missing.trc";
    // FileOpen takes a writable char pointer, which a const string or c_str() would not give.
    EXPECT_FALSE(reader.FileOpen(&missing[0]));
    EXPECT_FALSE(reader.IsFileOpen());
    EXPECT_EQ(reader.GetDescription(), KString("Motion Analysis TRC File Importer"));

    KZelWriterMotionAnalysisTrc writer(*mManager, 0);
    writer.SetIOSettings(mSettings);
    EXPECT_FALSE(writer.Write(nullptr));
    // The order of checks is the same as in the reader, but a null document is reported with a
    // different id.
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eEmbeddedOutOfSpace);
    EXPECT_FALSE(writer.Write(document));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eInvalidDocumentHandle);
    EXPECT_FALSE(writer.Write(mScene));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotOpened);
    std::string nowhere = mFolder / "no/such/folder.trc";
    EXPECT_FALSE(writer.FileCreate(&nowhere[0]));
    EXPECT_EQ(writer.GetLastErrorID(), KZelWriter::eFileNotOpened);
    // The message repeats the full path as it was passed in.
    EXPECT_EQ(std::string(writer.GetLastErrorString()), "Cannot open file \"" + nowhere + "\" for writing.");
    EXPECT_FALSE(writer.FileClose());
    // The document was created through the manager, so it is released by Destroy, whereas the
    // reader and writer are locals that end with the scope.
    document->Destroy();
}

} // namespace
