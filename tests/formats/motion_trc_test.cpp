// TRC files: header, names, frame lines, time-code files, the written text and round trips.

#include "motion_markers_support.h"
#include "motion_trc_support.h"

#include "../support/decimalcommalocale.h"
#include "../support/motionchecks.h"
#include "../support/regressions.h"

#include "core/kstring.h"
#include "formats/motion/kzelfilemotionanalysistrc.h"
#include "formats/motion/kzelreadermotionanalysistrc.h"
#include "manager/kzelusernotification.h"
#include "math/kzelvector4.h"

#include <cstdio>
#include <filesystem>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

/// The reader's class-wide time-code flags, reached as a subclass may.
struct TimeCodeFlags : KZelReaderMotionAnalysisTrc
{
    // The accessors return references, so the same call reads the flag or, on the left of an
    // assignment, changes it for the whole class.
    static bool& Load() { return smLoadTCFile; }
    static bool& WithoutAsking() { return smDoNotAskForTCFile; }
};

/// Sets the flags for a test and puts them back.
class ScopedTimeCodeFlags
{
public:
    // The initialiser list copies both flags before the body overwrites them. Setting them first
    // would make the destructor put back the test's values instead of the earlier ones.
    ScopedTimeCodeFlags(bool load, bool withoutAsking)
        : mLoad(TimeCodeFlags::Load())
        , mWithoutAsking(TimeCodeFlags::WithoutAsking())
    {
        TimeCodeFlags::Load() = load;
        TimeCodeFlags::WithoutAsking() = withoutAsking;
    }
    // Runs as well when a failed ASSERT returns early from the test, so the class-wide flags do
    // not leak into the tests that follow.
    ~ScopedTimeCodeFlags()
    {
        TimeCodeFlags::Load() = mLoad;
        TimeCodeFlags::WithoutAsking() = mWithoutAsking;
    }
    // A copy would put the flags back at its own end, possibly while the first object's scope
    // still relies on them, so copying is ruled out.
    ScopedTimeCodeFlags(const ScopedTimeCodeFlags&) = delete;
    ScopedTimeCodeFlags& operator=(const ScopedTimeCodeFlags&) = delete;

private:
    bool mLoad;
    bool mWithoutAsking;
};

class TrcTest : public MarkerTest
{
protected:
    /// The time code of the three lines, or false.
    bool TimeCode(const std::string& lines, KTime& time)
    {
        // The reader's function takes an open stdio stream rather than text, so the lines go
        // through a real file. The helper closes the stream before it hands back the result.
        const std::string path = Write("code.tc", lines);
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            return false;
        const bool read = KZelReaderMotionAnalysisTrc::GetTCFileTimecode(file, time);
        std::fclose(file);
        return read;
    }

    KZelNode* FirstMarker() { return Node("TRC:optical") ? Node("TRC:optical")->GetChild(0) : nullptr; }
};

TEST_F(TrcTest, WrittenFileIsExactly)
{
    KZelNode* m = Marker("M");
    Track(m, {{{1, 2, 3}, {4, 5, 6}}, {}});
    const std::string path = mFolder / "one.trc";
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& s) { s.SetIntProp(kExportFrameCount, 2); }));
    // The scene's 1, 2, 3 come out as 10, 20, 30 because the file counts millimetres and a scene
    // unit holds ten of them. The second frame's time is 1/30, printed as 0.033. The titled lines
    // and the value line end in a tab, frame lines in a blank, and the comparison is byte for
    // byte.
    EXPECT_EQ(ReadBytes(path), "PathFileType\t4\t(X/Y/Z)\tQuorvel\t\n"
                               "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\t"
                               "OrigDataStartFrame\tOrigNumFrames\t\n"
                               "30.00\t30.00\t2\t1\tmm\t30.00\t1\t2\t\n"
                               "Frame#\tTime\tM\t\t\t\n"
                               "\t\tX1\tY1\tZ1\t\n"
                               "\n"
                               "1\t0.000\t10.00000\t20.00000\t30.00000 \n"
                               "2\t0.033\t40.00000\t50.00000\t60.00000 \n");
}

TEST_F(TrcTest, StartComesFromTheVersionFourHeader)
{
    struct Case
    {
        std::string mText;
        double mStart;
    };
    const std::string frame = TrcFrame(1, {TrcSample({{1, 2, 3}})});
    // The version-3 text is made from a version-4 one in three steps: the version number changes,
    // then the last three column titles go, then the three values under them. Titles and values
    // must go together, or the header would no longer match itself.
    std::string version3 = Trc({"M"}, {frame});
    version3.replace(version3.find("\t4\t"), 3, "\t3\t");
    version3.replace(version3.find("\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames"),
                     std::string("\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames").size(), "");
    // The line feed in the pattern matters. The same three numbers also stand earlier in the line
    // as camera rate, frame count and marker count, but there a tab follows; with the line feed
    // the match falls on the last three values.
    version3.replace(version3.find("\t30\t1\t1\n"), std::string("\t30\t1\t1\n").size(), "\n");
    // At 30 frames per second a start frame of 31 means (31 - 1) / 30 = 1 second, and a start
    // frame of 1 means 0. The version-3 header has no such column, so its start is 0.
    const Case cases[] = {
        {Trc({"M"}, {frame}, "mm", 31), 1.0},
        {Trc({"M"}, {frame}, "mm", 1), 0.0},
        {version3, 0.0},
    };
    for (const Case& c : cases) {
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        ASSERT_TRUE(Import(Write("start.trc", c.mText), scene)) << c.mText;
        // The start is checked in two places: the time the import leaves in the settings and the
        // time of the first key. The key must follow the header, since the frame line itself gives
        // 0.000 in all three cases.
        EXPECT_DOUBLE_EQ(mSettings->GetKTimeProp(kImportStart, KTime()).GetSecondDouble(), c.mStart);
        KZelAnimCurve* x = Curve(Node("M", scene)->LclTranslation, 0);
        ASSERT_NE(x, nullptr);
        EXPECT_NEAR(x->GetKFCurve()->KeyGetTime(0).GetSecondDouble(), c.mStart, 1e-9);
        scene->Destroy();
    }
}

TEST_F(TrcTest, UnitsGiveTheScale)
{
    struct Case
    {
        const char* mUnits;
        double mX;
    };
    // The same 5 is read in each unit: 5 mm is 0.5 scene units, 5 cm is 5 and 5 m is 500. Upper
    // and lower case count alike.
    const Case cases[] = {{"mm", 0.5}, {"MM", 0.5}, {"cm", 5.0}, {"m", 500.0}, {"M", 500.0}};
    for (const Case& c : cases) {
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        ASSERT_TRUE(Import(Write("units.trc", Trc({"M"}, {TrcFrame(1, {TrcSample({{5, 0, 0}})})}, c.mUnits)), scene));
        EXPECT_NEAR(Position(Node("M", scene), KTime())[0], c.mX, 1e-9) << c.mUnits;
        scene->Destroy();
    }
    // Inches are not converted, nor do they fall back to some default scale: the read fails, and
    // the error ID stays 0.
    EXPECT_FALSE(Import(Write("inches.trc", Trc({"M"}, {TrcFrame(1, {TrcSample({{5, 0, 0}})})}, "in"))));
    EXPECT_EQ(mErrorId, 0);
}

TEST_F(TrcTest, NamesLoseTheirBlanksAndUnnamedOnesAreNumbered)
{
    const std::vector<TrcSample> five(5, TrcSample({{1, 1, 1}}));
    // The fifth name becomes "*Unnamed_5": the number is the marker's place in the file, not the 3
    // that the file gives. Five markers are used so that the two differ.
    ASSERT_TRUE(Import(Write("names.trc", Trc({"Left Knee", "A", "B", "C", "Unnamed3"}, {TrcFrame(1, five)}))));
    EXPECT_EQ(ChildNames(Node("TRC:optical")), (std::vector<std::string>{"Left_Knee", "A", "B", "C", "*Unnamed_5"}));
}

TEST_F(TrcTest, NamesAndColumnsMayGoOnOverSeveralLines)
{
    // Written out by hand because Trc() puts all names on one line. Here B and the columns of the
    // second marker stand on lines of their own, the titles are partly in lower case, and no blank
    // line comes before the frame. The reader has to go on until it has the two markers the header
    // counts.
    const std::string text = "PathFileType\t4\t(X/Y/Z)\tf\n"
                             "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                             "OrigNumFrames\n"
                             "60\t60\t1\t2\tcm\t60\t1\t1\n"
                             "frame#\ttime\tA\n"
                             "B\n"
                             "\t\tx1\ty1\tz1\n"
                             "X2\tY2\tZ2\n"
                             "1\t0\t1\t2\t3\t4\t5\t6 \n";
    ASSERT_TRUE(Import(Write("lines.trc", text)));
    EXPECT_EQ(ChildNames(Node("TRC:optical")), (std::vector<std::string>{"A", "B"}));
    EXPECT_NEAR(Position(Node("B"), KTime())[2], 6.0, 1e-9);
}

TEST_F(TrcTest, BrokenHeadersFailTheRead)
{
    const std::string good = Trc({"M"}, {TrcFrame(1, {TrcSample({{1, 2, 3}})})});
    // Changes the first match. If the text sought is not there, find gives npos and replace
    // throws, so a case cannot quietly test the unbroken file.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // In the value line the third number counts the frames and the fourth the markers, so "-1 1"
    // is a negative frame count and "1 -1" a negative marker count. The last two cases break the
    // number and time of a frame line. That fails the whole read, unlike a bad coordinate, which
    // costs just markers.
    const std::string cases[] = {
        replaced("PathFileType", "PathFile"),
        replaced("\t4\t", "\t5\t"),
        replaced("(X/Y/Z)", "(X/Y)"),
        replaced("\tfile.trc\n", "\n"),
        replaced("NumMarkers", "Markers"),
        replaced("30\t30\t1", "0\t30\t1"),
        replaced("30\t30\t1\t1", "30\t30\t-1\t1"),
        replaced("30\t30\t1\t1", "30\t30\t1\t-1"),
        // A thousand million markers in a file of a few hundred bytes.
        replaced("30\t30\t1\t1", "30\t30\t1\t1000000000"),
        replaced("\t30\t1\t1\n", "\t30\n"),
        replaced("Frame#", "Frame"),
        replaced("X1", "A1"),
        replaced("Z1", "Y1"),
        replaced("1\t0.000\t", "1,0.000\t"),
        replaced("1\t0.000\t", "1\tzero\t"),
    };
    for (const std::string& text : cases) {
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        EXPECT_FALSE(Import(Write("bad.trc", text), scene)) << text;
        EXPECT_EQ(mErrorId, 0) << text;
        // A failed read must leave no optical node behind, even when the fault lies in a frame
        // line, after the header and names were good.
        EXPECT_EQ(Node("TRC:optical", scene), nullptr);
        scene->Destroy();
    }
}

TEST_F(TrcTest, FrameLineOfTheWriterGivesASeenAndAnOccludedMarker)
{
    const std::string text = Trc({"A", "B"}, {"1\t0.000\t1.0\t2.0\t3.0\t\t\t \n"});
    KZelFileMotionAnalysisTrc file;
    // The file class is driven directly, without the importer. The calls must come in this order,
    // header, then names, then frame, as each goes on from where the one before stopped in the
    // stream.
    ASSERT_TRUE(file.Open(Write("line.trc", text).c_str(), "r"));
    int markers = 0;
    int frames = 0;
    KTime start;
    double rate = 0.0;
    double scale = 0.0;
    ASSERT_TRUE(file.ReadHeader(markers, start, frames, rate, scale));
    EXPECT_EQ(markers, 2);
    EXPECT_EQ(scale, 0.1);
    // The array holds plain pointers, so the test owns the strings and must provide one for each
    // marker the header counts.
    KArrayTemplate<KString*> names;
    KString a;
    KString b;
    names.Add(&a);
    names.Add(&b);
    ASSERT_TRUE(file.ReadAnimationHeader(names, false));
    KArrayTemplate<KZelVector4> samples;
    KTime time;
    int number = 0;
    ASSERT_TRUE(file.ReadAnimationFrame(samples, 2, time, number, KTime(), true));
    ASSERT_EQ(samples.GetCount(), 2);
    // The samples are in file units: 1.0 stays 1.0 although the header's scale is 0.1. Whoever
    // calls this has to apply the scale.
    EXPECT_EQ(samples[0], KZelVector4(1.0, 2.0, 3.0, 0.0));
    EXPECT_EQ(samples[1], KZelVector4(0.0, 0.0, 0.0, 1.0));
    // The fourth component tells whether the marker is occluded: 0 when seen, 1 when not. Checking
    // it by itself keeps the test from depending on whether the vector comparison looks at it.
    EXPECT_EQ(samples[1][3], 1.0);
    EXPECT_EQ(number, 1);
}

TEST_F(TrcTest, MalformedMarkersOfALineAreLeftOut)
{
    struct Case
    {
        const char* mLine;
        std::vector<KZelVector4> mMarkers;
    };
    // A missing coordinate reads as 0 and marks that marker occluded, as in (1, 0, 3, 1). The same
    // line yields two markers though the header counts one. A triple that is cut short or holds
    // text that is no number gives no marker, and the good triple after "x 2 3" is dropped with
    // it.
    const Case cases[] = {
        {"1\t0\t1\t2\t3\n", {KZelVector4(1, 2, 3, 0)}},
        {"1\t0\t1\t\t3\t4\t5\t6 \n", {KZelVector4(1, 0, 3, 1), KZelVector4(4, 5, 6, 0)}},
        {"1\t0\t1\t2\n", {}},
        {"1\t0\t1,2\t3\t4 \n", {}},
        {"1\t0\tx\t2\t3\t4\t5\t6 \n", {}},
        {"1\t0\t \n", {}},
    };
    for (const Case& c : cases) {
        KZelFileMotionAnalysisTrc file;
        ASSERT_TRUE(file.Open(Write("line.trc", Trc({"A"}, {c.mLine})).c_str(), "r"));
        int markers = 0;
        int frames = 0;
        KTime start;
        double rate = 0.0;
        double scale = 0.0;
        KString name;
        KArrayTemplate<KString*> names;
        names.Add(&name);
        ASSERT_TRUE(file.ReadHeader(markers, start, frames, rate, scale));
        ASSERT_TRUE(file.ReadAnimationHeader(names, false));
        KArrayTemplate<KZelVector4> samples;
        KTime time;
        int number = 0;
        // The call succeeds for all these lines. What was lost shows in the number of samples, not
        // in the return value.
        ASSERT_TRUE(file.ReadAnimationFrame(samples, 1, time, number, KTime(), true)) << c.mLine;
        ASSERT_EQ(samples.GetCount(), static_cast<int>(c.mMarkers.size())) << c.mLine;
        for (size_t i = 0; i < c.mMarkers.size(); ++i) {
            EXPECT_EQ(samples[static_cast<int>(i)], c.mMarkers[i]) << c.mLine;
            EXPECT_EQ(samples[static_cast<int>(i)][3], c.mMarkers[i][3]) << c.mLine;
        }
    }
}

TEST_F(TrcTest, TimeCodeFiles)
{
    struct Case
    {
        const char* mLines;
        bool mRead;
        int mHours;
        int mFrames;
        KTime::ETimeMode mMode;
    };
    // The frame field must fit the rate: 10 is accepted at 25 frames per second, while 30 at 25
    // and 31 at 30 are refused. A rate of 37 matches no time mode. "system clock" is accepted in
    // lower case but "smpte" is not, and an hour count of 2147483647 is refused rather than
    // allowed to overflow.
    const Case cases[] = {
        {"01:00:00:10\nEBU\n25\n", true, 1, 10, KTime::eTimeModePal},
        {"00:00:02:03\nSMPTE\n29.97\n", true, 0, 0, KTime::eTimeModeNtscDrop},
        {"02:00:00:00\nsystem clock\n60\n", true, 2, 0, KTime::eTimeMode60},
        {"01:00:00:30\nEBU\n25\n", false, 0, 0, KTime::eTimeModeDefault},
        {"01:00:00:31\nSMPTE\n30\n", false, 0, 0, KTime::eTimeModeDefault},
        {"01:00:00:01\nSystem Clock\n37\n", false, 0, 0, KTime::eTimeModeDefault},
        {"01:00:00:01\nsmpte\n30\n", false, 0, 0, KTime::eTimeModeDefault},
        {"01:00:00:01\nTAI\n30\n", false, 0, 0, KTime::eTimeModeDefault},
        {"01:00:xx:10\nEBU\n25\n", false, 0, 0, KTime::eTimeModeDefault},
        {"01:00:00\nEBU\n25\n", false, 0, 0, KTime::eTimeModeDefault},
        {"01:00:00:10\nEBU\nfast\n", false, 0, 0, KTime::eTimeModeDefault},
        {"01:00:00:10\nEBU\n", false, 0, 0, KTime::eTimeModeDefault},
        {"2147483647:00:00:01\nEBU\n25\n", false, 0, 0, KTime::eTimeModeDefault},
        {"", false, 0, 0, KTime::eTimeModeDefault},
    };
    for (const Case& c : cases) {
        // Starts from a value that no case yields, so that a failed read can be shown to leave the
        // caller's time untouched.
        KTime time(7);
        ASSERT_EQ(TimeCode(c.mLines, time), c.mRead) << c.mLines;
        if (!c.mRead) {
            EXPECT_EQ(time, KTime(7)) << c.mLines;
            continue;
        }
        KTime expected;
        // The table has room for hours and frames alone. The drop-frame case is the one with
        // seconds, 00:00:02:03, so its parts are spelled out here.
        if (c.mMode == KTime::eTimeModeNtscDrop)
            expected.SetTime(0, 0, 2, 3, 0, c.mMode);
        else
            expected.SetTime(c.mHours, 0, 0, c.mFrames, 0, c.mMode);
        EXPECT_EQ(time, expected) << c.mLines;
    }
}

TEST_F(TrcTest, TimeCodeFileIsLoadedOnlyWhenTheFlagsSaySo)
{
    // The time-code file has the same base name as the take and lies beside it. The two disagree
    // on purpose: the header says 1 second, the time code 1 hour and 10 frames, so the start tells
    // which one was used.
    const std::string path = Write("take.trc", Trc({"M"}, {TrcFrame(1, {TrcSample({{1, 2, 3}})})}, "mm", 31));
    Write("take.tc", "01:00:00:10\nEBU\n25\n");
    ASSERT_TRUE(Import(path));
    EXPECT_DOUBLE_EQ(mSettings->GetKTimeProp(kImportStart, KTime()).GetSecondDouble(), 1.0);

    KTime code;
    code.SetTime(1, 0, 0, 10, 0, KTime::eTimeModePal);
    {
        // With loading on and asking off, the time code replaces the header's start both in the
        // settings and in the keys.
        const ScopedTimeCodeFlags flags(true, true);
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        ASSERT_TRUE(Import(path, scene));
        EXPECT_EQ(mSettings->GetKTimeProp(kImportStart, KTime()), code);
        EXPECT_EQ(Curve(Node("M", scene)->LclTranslation, 0)->GetKFCurve()->KeyGetTime(0), code);
        // A file that does not read leaves the header's start.
        Write("take.tc", "01:00:00:10\nEBU\n");
        ASSERT_TRUE(Import(path, scene));
        EXPECT_DOUBLE_EQ(mSettings->GetKTimeProp(kImportStart, KTime()).GetSecondDouble(), 1.0);
    }
    {
        // The time-code file is valid again, yet with loading off it is ignored, even though the
        // other flag would let it load without a question.
        const ScopedTimeCodeFlags flags(false, true);
        Write("take.tc", "01:00:00:10\nEBU\n25\n");
        ASSERT_TRUE(Import(path, KZelScene::Create(mManager, "scene")));
        EXPECT_DOUBLE_EQ(mSettings->GetKTimeProp(kImportStart, KTime()).GetSecondDouble(), 1.0);
    }
}

TEST_F(TrcTest, TheTimeCodeFileIsAskedForOrWhyItWasNotLoadedIsTold)
{
    // Each case: loading without asking, the time-code file (a device when null), the notice.
    struct Case
    {
        bool mWithoutAsking;
        const char* mContent;
        const char* mNotice;
    };
    // In the first case the file is valid but the question alone is recorded and the time code is
    // not used. In the other two, loading is tried without asking and the notice gives the reason
    // it failed.
    const Case cases[] = {
        {false, "01:00:00:10\nEBU\n25\n", "Time Code File: Load take.tc?"},
        {true, "01:00:00:10\nEBU\n", "take.tc is invalid"},
        {true, nullptr, "Unable to open take.tc"},
    };
    const std::string path = Write("take.trc", Trc({"M"}, {TrcFrame(1, {TrcSample({{1, 2, 3}})})}, "mm", 31));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mNotice);
        const ScopedTimeCodeFlags flags(true, c.mWithoutAsking);
        // Clears what the previous case left. A link is removed itself, not its target. Were it to
        // stay, creating it again would throw and a write to that name would go to the device.
        std::filesystem::remove_all(mFolder / "take.tc");
        if (c.mContent)
            Write("take.tc", c.mContent);
        else
            std::filesystem::create_symlink("/dev/null", mFolder / "take.tc");
        // A fresh notification for each case, made before the import, keeps earlier notices out of
        // the count, so exactly one detail is expected below.
        KZelUserNotification::Destroy(mManager);
        KZelUserNotification* notification = KZelUserNotification::Create(mManager, "", "");
        ASSERT_NE(notification, nullptr);
        notification->InitAccumulator();
        ASSERT_TRUE(Import(path, KZelScene::Create(mManager, "scene")));
        // Not loaded: the header's start holds.
        EXPECT_DOUBLE_EQ(mSettings->GetKTimeProp(kImportStart, KTime()).GetSecondDouble(), 1.0);
        const AccumulatorEntry* entry = notification->GetEntry(KZelUserNotification::eFileIONotification);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->GetDetailsCount(), 1);
        EXPECT_STREQ(entry->GetDetail(0)->Buffer(), c.mNotice);
    }
    KZelUserNotification::Destroy(mManager);
}

TEST_F(TrcTest, RoundTripKeepsNamesGapsAndPositions)
{
    KZelNode* knee = Marker("LKnee");
    KZelNode* toe = Marker("RToe");
    // The second list marks the occluded frames: the knee is hidden in the two middle frames, the
    // toe in the last. The gaps differ so that mixing up the two markers would show.
    Track(knee, {{{1.234567, -2.5, 100.000001}, {1.3, -2.6, 99.9}, {1.4, -2.7, 99.8}, {1.5, -2.8, 99.7}},
                 {false, true, true, false}});
    Track(toe, {{{-50.5, 0.000004, 3}, {-51.5, 0.1, 3}, {-52.5, 0.2, 3}, {-53.5, 0.3, 3}},
                {false, false, false, true}});
    const std::string path = mFolder / "trip.trc";
    {
        // Written under a decimal-comma locale: the numbers stay in the "C" form.
        const DecimalCommaLocale comma;
        ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& s) { s.SetIntProp(kExportFrameCount, 4); }));
    }
    KZelScene* read = KZelScene::Create(mManager, "read");
    ASSERT_TRUE(Import(path, read));
    EXPECT_EQ(ChildNames(Node("TRC:optical", read)), (std::vector<std::string>{"LKnee", "RToe"}));
    const std::vector<std::pair<KZelNode*, KZelNode*>> pairs = {{knee, Node("LKnee", read)},
                                                                {toe, Node("RToe", read)}};
    for (const auto& pair : pairs) {
        for (int f = 0; f < 4; ++f) {
            const double occluded = Occlusion(pair.first, Frame(f));
            EXPECT_EQ(Occlusion(pair.second, Frame(f)), occluded) << pair.first->GetName() << " " << f;
            // An occluded frame is written as empty fields, so the file holds no position to
            // compare.
            if (occluded > 0.5)
                continue;
            const std::array<double, 3> written = Position(pair.first, Frame(f));
            const std::array<double, 3> back = Position(pair.second, Frame(f));
            // The writer keeps five decimals of a millimetre. Rounding therefore costs at most
            // 0.000005 mm, or 0.0000005 scene units, well inside the tolerance.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(back[c], written[c], 1e-5) << pair.first->GetName() << " " << f << " " << c;
        }
    }
}

TEST_F(TrcTest, RoundTripKeepsALaterStart)
{
    KZelNode* m = Marker("M");
    Track(m, {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {}});
    const std::string path = mFolder / "late.trc";
    // Exports two of the three frames, beginning with the second.
    ASSERT_TRUE(Export(path, mScene, [](KZelIOSettings& s) {
        s.SetIntProp(kExportFrameCount, 2);
        s.SetKTimeProp(kExportStart, Frame(1));
    }));
    // These are the last three header values: rate, start frame and frame count. Frame numbers in
    // the file begin at 1, so a start at Frame(1) is written as 2, and reading turns it back into
    // (2 - 1) / 30 seconds.
    EXPECT_NE(ReadBytes(path).find("\t30.00\t2\t2\t\n"), std::string::npos);
    KZelScene* read = KZelScene::Create(mManager, "read");
    ASSERT_TRUE(Import(path, read));
    EXPECT_EQ(mSettings->GetKTimeProp(kImportStart, KTime()), Frame(1));
    EXPECT_NEAR(Position(Node("M", read), Frame(1))[0], 4.0, 1e-5);
}

TEST_F(TrcTest, CutFilesFailOrReadWhatIsThere)
{
    // The middle marker is occluded in all three frames, so some cuts fall within a run of empty
    // fields.
    std::vector<std::string> frames;
    for (int f = 1; f <= 3; ++f)
        frames.push_back(TrcFrame(f, {TrcSample({{1.0 * f, 2, 3}}), TrcSample(), TrcSample({{4, 5, 6}})}));
    const std::string text = Trc({"A", "B", "C"}, frames);
    MotionImportSession session(*mManager);
    // Tries each length from the empty file up to and including the whole text, with one session
    // for all the imports. An empty answer means that no promise was broken; otherwise the string
    // says which.
    for (size_t size = 0; size <= text.size(); ++size) {
        const std::string cut = text.substr(0, size);
        // Line feeds plus one, to count a last line that the cut left without its end.
        const long lines = static_cast<long>(std::count(cut.begin(), cut.end(), '\n')) + 1;
        EXPECT_EQ(session.BrokenMarkerPromise(mFolder.Path(), cut, "trc", lines), "") << size;
    }
}

TEST_F(TrcTest, FuzzRegressionsKeepTheImportPromises)
{
    MotionImportSession session(*mManager);
    const std::vector<RegressionInput> inputs = RegressionInputs("formats", "trc");
    // Without this check a missing or empty input folder would let the loop run zero times and the
    // test pass without reading anything.
    ASSERT_FALSE(inputs.empty());
    for (const RegressionInput& input : inputs) {
        const long lines = static_cast<long>(std::count(input.mBytes.begin(), input.mBytes.end(), '\n')) + 1;
        EXPECT_EQ(session.BrokenMarkerPromise(mFolder.Path(), input.mBytes, "trc", lines), "") << input.mName;
    }
}

} // namespace
