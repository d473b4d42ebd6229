// The version-6 reader's scene settings, document information, thumbnails and summary, and its
// material, texture and layered-texture records; files written record by record, each in ASCII
// and binary.

#include "fogspans.h"
#include "zel6_reader_fixture.h"

#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel6content.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelgloballightsettings.h"
#include "scene/kzelglobaltimesettings.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace zel6readertest;

// Shared base of these tests. It keeps at most one reader, and ReadFile turns a callback that
// writes records into a file on disk and then into a scene, so a test holds only its records and
// the values it expects back.
class Zel6SettingsTest : public Zel6ReaderTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns from that function only. The wrapper makes
        // this SetUp return as well, so no option is set on a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(Zel6ReaderTest::SetUp());
        ImportOption("Global_Settings", true);
    }
    void TearDown() override
    {
        // The reader goes first: left to the member's destructor, it would be destroyed only after
        // the base TearDown had run.
        mReader.reset();
        Zel6ReaderTest::TearDown();
    }

    // Writes the records to a file and reads it back with a fresh reader. ASCII files get the
    // suffix "-text", so the two encodings of one test use different paths, while cases of one
    // encoding reuse the same path. The result is null when what was read is not a scene, so
    // callers check the pointer together with mRead before using it.
    KZelScene* ReadFile(const std::function<void(KZel&)>& records, bool binary, const std::string& name)
    {
        // Assignment alone would build the new reader before destroying the old one. The reset
        // keeps two readers from being alive at once and drops the old one before its file may be
        // written again.
        mReader.reset();
        mReader = MakeReader();
        const std::string path = MakeFile6(Path((name + (binary ? ".zel" : "-text.zel")).c_str()), records, binary);
        return KZelCheckedCast<KZelScene>(ReadWith(*mReader, path));
    }

    // Held by the fixture and not by ReadFile, so the reader is still alive while a test looks at
    // the scene it returned.
    std::unique_ptr<KZelReaderZel6> mReader;
};

// Puts the records inside a "Version5" block, the parent of the settings blocks in these tests.
// The callback must close each field and block it opens, or the two closing calls here would end
// the wrong level.
void WriteVersion5(KZel& zel, const std::function<void()>& records)
{
    zel.FieldWriteBegin("Version5");
    zel.FieldWriteBlockBegin();
    records();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Writes a field that has no values of its own, only a block. Calls nest: a callback may call this
// again for an inner block, as the settings tests do inside WriteVersion5.
void WriteBlockField(KZel& zel, const char* name, const std::function<void()>& records)
{
    zel.FieldWriteBegin(name);
    zel.FieldWriteBlockBegin();
    records();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// The marker's name is a value of the field itself and so must be written before the block opens;
// time and loop are named fields inside the block. The time is a raw KTime count, not seconds or
// frames.
void WriteMarker(KZel& zel, const char* name, int64_t time, bool loop)
{
    zel.FieldWriteBegin("TimeMarker");
    zel.FieldWriteS(name);
    zel.FieldWriteBlockBegin();
    zel.FieldWriteT("Time", KTime(time));
    zel.FieldWriteI("Loop", loop ? 1 : 0);
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Returns the bytes of the file as stored, since binary mode leaves line ends alone. A file that
// cannot be opened gives an empty string, not an error.
std::string Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// ---------------------------------------------------------------------------------------
// Settings

TEST_F(Zel6SettingsTest, TimeSettingsTakeTheirModeSpanAndMarkers)
{
    // Each file carries both the old mode value 11 and a rate. If the two mapped to one mode, the
    // cases below could not show which of them the reader had used, hence the check that they
    // differ.
    const KTime::ETimeMode fromOld = KTime_GetTimeModeFromOldValue(11);
    const KTime::ETimeMode fromRate = KTime_GetTimeModeFromFrameRate("24");
    ASSERT_NE(fromOld, fromRate);
    // With rate "0.0" the old mode value decides; with "24" the rate wins although TimeMode is
    // still in the file. A reference of -1 leaves the index field out. A current marker of -2
    // means no fixed value is expected, only that the reader leaves the index as it was.
    const struct
    {
        const char* mRate;
        int mReference;
        KTime::ETimeMode mMode;
        int mCurrent;
    } cases[] = {{"0.0", 2, fromOld, 2}, {"24", 3, fromRate, -2}, {"24", -1, fromRate, -2}};
    for (const bool binary : {false, true}) {
        // -100 means no index noted yet. The first case without a fixed expectation stores the
        // index it finds, and the next one must find the same. It starts afresh for each encoding.
        int unchanged = -100;
        for (const auto& test : cases) {
            SCOPED_TRACE(binary);
            SCOPED_TRACE(test.mReference);
            KZelScene* read = ReadFile(
                [&](KZel& zel) {
                    WriteVersion5(zel, [&] {
                        WriteBlockField(zel, "Settings", [&] {
                            zel.FieldWriteS("FrameRate", test.mRate);
                            zel.FieldWriteI("TimeMode", 11);
                            // Only the start of the time line is written. The stop checked below
                            // has no field in the file, so the span must come out complete from a
                            // start alone.
                            zel.FieldWriteLL("TimeLineStartTime", 7);
                            // This name carries a "Marker::" prefix and the other two do not; the
                            // prefix must be gone when the marker is read, leaving "Start".
                            WriteMarker(zel, "Marker::Start", 0, false);
                            WriteMarker(zel, "Middle", 100, true);
                            WriteMarker(zel, "End", 200, false);
                            if (test.mReference >= 0)
                                zel.FieldWriteI("ReferenceTimeIndex", test.mReference);
                        });
                    });
                },
                binary, "time");
            ASSERT_TRUE(read && mRead);
            KZelGlobalTimeSettings& time = read->GlobalTimeSettings();
            EXPECT_EQ(time.GetTimeMode(), test.mMode);
            // The same mode is asked for through both routes, the time settings and the global
            // settings, so that the two cannot drift apart. The span's stop is checked both ways
            // for the same reason.
            EXPECT_EQ(read->GetGlobalSettings().GetTimeMode(), test.mMode);
            KTimeSpan span;
            time.GetTimelineDefautTimeSpan(span);
            EXPECT_EQ(span.GetStart().Get(), 7);
            EXPECT_EQ(span.GetStop().Get(), 46186158000LL);
            read->GetGlobalSettings().GetTimelineDefaultTimeSpan(span);
            EXPECT_EQ(span.GetStop().Get(), 46186158000LL);
            ASSERT_EQ(time.GetTimeMarkerCount(), 3);
            EXPECT_EQ(std::string(time.GetTimeMarker(0)->mName.Buffer()), "Start");
            EXPECT_EQ(time.GetTimeMarker(1)->mTime.Get(), 100);
            EXPECT_TRUE(time.GetTimeMarker(1)->mLoop);
            // An index outside the markers keeps the current one, as no index does.
            if (test.mCurrent >= 0) {
                EXPECT_EQ(time.GetCurrentTimeMarker(), test.mCurrent);
            } else if (unchanged == -100) {
                unchanged = time.GetCurrentTimeMarker();
                // Three markers have the indices 0 to 2, so the 3 in the file is one past the
                // last. This catches a reader that stores it unchecked.
                EXPECT_NE(unchanged, 3);
            } else {
                EXPECT_EQ(time.GetCurrentTimeMarker(), unchanged);
            }
        }
    }
}

TEST_F(Zel6SettingsTest, LightAndRendererSettings)
{
    // Count is what the file claims, while two planes are written in each case. With 0 none is
    // read; with 2 both are; with INT_MAX reading must end at the two that exist, without trusting
    // the number for a loop or an allocation.
    const struct
    {
        int mCount;
        int mPlanes;
        bool mShadow;
    } cases[] = {{0, 0, false}, {2, 2, true}, {INT_MAX, 2, true}};
    for (const bool binary : {false, true}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(binary);
            SCOPED_TRACE(test.mCount);
            KZelScene* read = ReadFile(
                [&](KZel& zel) {
                    WriteVersion5(zel, [&] {
                        WriteBlockField(zel, "AmbientRenderSettings", [&] {
                            const double colour[4] = {0.1, 0.2, 0.3, 0.4};
                            zel.FieldWrite4D("AmbientLightColor", colour);
                        });
                        WriteBlockField(zel, "FogOptions", [&] {
                            zel.FieldWriteB("FogEnable", true);
                            zel.FieldWriteD("FogDensity", 0.5);
                            const double colour[4] = {0.2, 0.3, 0.4, 0.5};
                            zel.FieldWrite4D("FogColor", colour);
                        });
                        WriteBlockField(zel, "ShadowPlanes", [&] {
                            zel.FieldWriteI("Count", test.mCount);
                            for (int i = 0; i < 2; ++i) {
                                zel.FieldWriteBegin("Plane");
                                // The values have no names, so their order is the format: the
                                // origin 1, 2, 3, then the normal 0, 1, 0, then the enable flag.
                                // The checks below pick origin[2] = 3 and normal[1] = 1, which a
                                // shift by one value would break.
                                for (double value : {1.0, 2.0, 3.0, 0.0, 1.0, 0.0})
                                    zel.FieldWriteD(value);
                                // Only the first plane is enabled, so the checks can tell the two
                                // apart.
                                zel.FieldWriteB(i == 0);
                                zel.FieldWriteEnd();
                            }
                            // Written as true in all cases, yet the case without planes expects
                            // shadows to be off: the flag counts only when there are planes to
                            // cast on.
                            zel.FieldWriteB("UseShadow", true);
                            zel.FieldWriteD("ShadowIntensity", 0.75);
                        });
                        WriteBlockField(zel, "RendererSetting", [&] {
                            // The name carries the "Model::" prefix twice, and both must be
                            // removed to leave "Camera Switcher".
                            zel.FieldWriteS("DefaultCamera", "Model::Model::Camera Switcher");
                            zel.FieldWriteI("DefaultViewingMode", 1);
                        });
                    });
                },
                binary, "light");
            ASSERT_TRUE(read && mRead);
            KZelGlobalLightSettings& light = read->GlobalLightSettings();
            // The ambient colour keeps its fourth value, 0.4, unlike the fog colour below, whose
            // fourth value 0.5 is replaced by 1.0.
            EXPECT_EQ(light.GetAmbientColor(), KZelColor(0.1, 0.2, 0.3, 0.4));
            EXPECT_EQ(read->GetGlobalSettings().GetAmbientColor(), KZelColor(0.1, 0.2, 0.3, 0.4));
            // The fog flag is "FlogEnable" alone; the fourth colour value is no alpha.
            EXPECT_FALSE(light.GetFogEnable());
            // Density and colour are read from the same block, so the fog flag being off is not
            // the result of the whole block having been skipped.
            EXPECT_EQ(light.GetFogDensity(), 0.5);
            EXPECT_EQ(light.GetFogColor(), KZelColor(0.2, 0.3, 0.4, 1.0));
            ASSERT_EQ(light.GetShadowPlaneCount(), test.mPlanes);
            EXPECT_EQ(light.GetShadowEnable(), test.mShadow);
            if (test.mPlanes > 0) {
                EXPECT_EQ(light.GetShadowPlane(0)->mOrigin[2], 3.0);
                EXPECT_EQ(light.GetShadowPlane(0)->mNormal[1], 1.0);
                EXPECT_TRUE(light.GetShadowPlane(0)->mEnable);
                EXPECT_FALSE(light.GetShadowPlane(1)->mEnable);
            }
            EXPECT_EQ(std::string(read->GlobalCameraSettings().GetDefaultCamera()), "Camera Switcher");
            EXPECT_EQ(std::string(read->GetGlobalSettings().GetDefaultCamera().Buffer()), "Camera Switcher");
        }
    }
}

// A round trip: the file comes from the writer and not from records made by hand, so this checks
// that the two sides agree on the ambient alpha and on how the time mode is stored.
TEST_F(Zel6SettingsTest, TheWritersAmbientAlphaAndTimeModeReadBack)
{
    // Mode 0 stands for the process-wide mode, which the file stores as the rate it resolves to.
    for (const KTime::ETimeMode mode : {KTime::eTimeModeDefault, KTime::eTimeModePal}) {
        for (const int format : {kAscii, kBinary}) {
            SCOPED_TRACE(format);
            SCOPED_TRACE(mode);
            mScene->GetGlobalSettings().SetAmbientColor(KZelColor(0.1, 0.2, 0.3, 0.4));
            mScene->GetGlobalSettings().SetTimeMode(mode);
            Write(mScene, format);
            ASSERT_TRUE(mWritten);
            mReader = MakeReader();
            KZelScene* read = KZelCheckedCast<KZelScene>(ReadWith(*mReader, Path("scene.zel")));
            ASSERT_TRUE(read && mRead);
            EXPECT_EQ(read->GetGlobalSettings().GetAmbientColor(), KZelColor(0.1, 0.2, 0.3, 0.4));
            // Reads the property itself, so a stored 0 has to come back as 0 and not as the mode
            // it stands for. It may stay 0 here because the rate in the file is the one the
            // process-wide mode gives on reading too.
            EXPECT_EQ(read->GetGlobalSettings().TimeMode.Get(), mode);
        }
    }
}

TEST_F(Zel6SettingsTest, TheWritersFogSpanReadsBackWhateverSpanTheSceneHadBefore)
{
    // One scene is used for all the spans, so each is set over the one left by the round before. A
    // setting that survived from an earlier span would show up in the file and fail the
    // comparison.
    for (const FogSpan& span : kFogSpans) {
        for (const int format : {kAscii, kBinary}) {
            SCOPED_TRACE(testing::Message() << span << " format " << format);
            SetFogSpan(mScene->GlobalLightSettings(), span);
            Write(mScene, format);
            ASSERT_TRUE(mWritten);
            mReader = MakeReader();
            KZelScene* read = KZelCheckedCast<KZelScene>(ReadWith(*mReader, Path("scene.zel")));
            ASSERT_TRUE(read && mRead);
            ExpectFogSpan(read->GlobalLightSettings(), span);
        }
    }
}

TEST_F(Zel6SettingsTest, AFileRateReplacesAModeOfZeroThatStandsForAnother)
{
    // A settings record whose mode 0 was written while the process-wide mode was PAL: the file's
    // rate is what the scene ran at.
    for (const bool binary : {false, true}) {
        KZelScene* read = ReadFile(
            [&](KZel& zel) {
                // The file says two things about the mode: the property gives 0 and the Version5
                // block gives the rate "25". The test needs both, since it is the disagreement
                // between them that has to be settled.
                WriteDefinitions6(zel, {"GlobalSettings"});
                WriteObjects6(zel, [&] {
                    WriteBlockField(zel, "GlobalSettings", [&] {
                        zel.FieldWriteI("Version", 1000);
                        WriteBlock(zel, "Properties70", [&] {
                            WriteProperty(zel, "TimeMode", "enum", "", "", [&] { zel.FieldWriteI(0); });
                        });
                    });
                });
                WriteVersion5(zel, [&] {
                    WriteBlockField(zel, "Settings", [&] { zel.FieldWriteS("FrameRate", "25"); });
                });
            },
            binary, "rate");
        ASSERT_TRUE(read && mRead);
        // The raw property is checked, so the 0 must really have been replaced by PAL, the mode of
        // rate 25. The round trip above is the counterpart, where 0 is kept.
        EXPECT_EQ(read->GetGlobalSettings().TimeMode.Get(), KTime::eTimeModePal) << binary;
    }
}

// ---------------------------------------------------------------------------------------
// Document information, thumbnails, summary

void WriteThumbnail(KZel& zel, int format, int encoding, int values)
{
    // The number of image values is the caller's choice and is not derived from Size, so a caller
    // must pass a matching count: 16384 is 64 x 64 x 4.
    WriteBlockField(zel, "Thumbnail", [&] {
        zel.FieldWriteI("Version", 100);
        zel.FieldWriteI("Format", format);
        zel.FieldWriteI("Size", 64);
        zel.FieldWriteI("ImageEncoding", encoding);
        zel.FieldWriteBegin("ImageData");
        for (int i = 0; i < values; ++i)
            zel.FieldWriteI(i & 255);
        zel.FieldWriteEnd();
    });
}

TEST_F(Zel6SettingsTest, SceneInformationAndItsThumbnail)
{
    // The subtype decides whether the record is read at all, whatever its letter case: "userdata"
    // and "UserData" both give an info, "GlobalInfo" gives none. An encoding of 1 loses the
    // thumbnail only, and the title is still read.
    const struct
    {
        const char* mSubType;
        int mEncoding;
        bool mInfo;
        bool mThumbnail;
    } cases[] = {{"userdata", 0, true, true}, {"UserData", 1, true, false}, {"GlobalInfo", 0, false, false}};
    for (const bool binary : {false, true}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(binary);
            SCOPED_TRACE(test.mSubType);
            KZelScene* read = ReadFile(
                [&](KZel& zel) {
                    WriteDefinitions6(zel, {"SceneInfo"});
                    WriteObjects6(zel, [&] {
                        WriteObject6(zel, "SceneInfo", "SceneInfo::GlobalInfo", test.mSubType, [&] {
                            // The same in all three cases, including the one that expects no info,
                            // so it must be the subtype in the record's head that decides and not
                            // this field.
                            zel.FieldWriteS("Type", "UserData");
                            zel.FieldWriteI("Version", 100);
                            WriteThumbnail(zel, 1, test.mEncoding, 16384);
                            WriteBlockField(zel, "MetaData", [&] {
                                zel.FieldWriteS("Title", "Harbour");
                                zel.FieldWriteS("Author", "Ines");
                            });
                        });
                    });
                },
                binary, "info");
            ASSERT_TRUE(read && mRead);
            KZelDocumentInfo* info = read->GetDocumentInfo();
            // With no info the title counts as empty, so a single comparison serves all three
            // cases.
            const std::string title = info ? info->mTitle.Buffer() : "";
            EXPECT_EQ(title, test.mInfo ? "Harbour" : "");
            const KZelThumbnail* thumbnail = info ? info->GetSceneThumbnail() : nullptr;
            ASSERT_EQ(thumbnail != nullptr, test.mThumbnail);
            if (thumbnail) {
                // Fatal on purpose: the next lines index the image up to byte 16383, which is only
                // in range if the size is right.
                ASSERT_EQ(thumbnail->GetSizeInBytes(), 16384u);
                EXPECT_EQ(thumbnail->GetThumbnailImage()[16383], 255);
                EXPECT_EQ(thumbnail->GetThumbnailImage()[300], 300 & 255);
            }
        }
    }
}

// One reader's implementation is filled by hand and writes the summary. The options are then set
// to other values, and a second reader must restore them from the file. No scene is read: opening
// the file and asking for its read options is enough.
TEST_F(Zel6SettingsTest, TheSummaryRoutineWritesWhatTheHeaderReadsBack)
{
    const std::string path = Path("summary.zel");
    mReader = MakeReader();
    KZelReaderZel6Impl* impl = mReader->GetImpl();
    const char* const counts[] = {"Model_Count", "Device_Count", "Character_Count", "Actor_Count", "Constraint_Count",
                                  "Media_Count"};
    for (int i = 0; i < 6; ++i)
        impl->SetIntOption(counts[i], i + 3);
    impl->SetBoolOption("Template", true);
    impl->SetBoolOption("Password_Enable", false);
    impl->SetStringOption("Current_Take_Name", KString("Walk"));
    // "Walk" comes second and is also the current take. Its description and local stop time differ
    // from those of "Run", so mixed-up takes would fail the checks.
    for (const char* name : {"Run", "Walk"}) {
        KZelTakeInfo* take = ZelSdkAllocObject<KZelTakeInfo>();
        take->mName = name;
        take->mDescription = std::string(name) == "Walk" ? "slowly" : "";
        take->mLocalTimeSpan = KTimeSpan(KTime(10), KTime(std::string(name) == "Walk" ? 500 : 900));
        take->mReferenceTimeSpan = KTimeSpan(KTime(0), KTime(1000));
        impl->mTakeInfos.Add(take);
    }
    impl->mSceneInfo = KZelDocumentInfo::Create(mManager, "");
    impl->mSceneInfo->mTitle = "Harbour";
    {
        KZel zel;
        KZelFileHeaderInfo header;
        header.mFileVersion = 6100;
        // The third argument picks the encoding: true here for binary, false in the ASCII half
        // further down.
        ASSERT_TRUE(zel.ProjectCreateDirect(path.c_str(), nullptr, true, false, &header));
        WriteBlockField(zel, "Document", [&] { zel.FieldWriteS("Name", "Doc"); });
        // The main section has to be complete and closed before the summary can follow it as an
        // extension section.
        zel.ProjectCloseSection();
        // The implementation writes through mZel, so the local project is lent to it for this one
        // call. It is set back to null before the project goes out of scope, or the reader would
        // be left with a pointer to a dead stack object.
        impl->mZel = &zel;
        EXPECT_TRUE(KZel6Content::WriteSummaryExtension(*impl, false));
        impl->mZel = nullptr;
        zel.ProjectClose();
    }
    mReader.reset();
    // Other values in the options first: the summary must bring back its own.
    for (const char* name : counts)
        mSettings->SetIntProp((std::string("Import|AdvOptGrp|FileFormat|Zel|") + name).c_str(), 0);
    // The summary holds true for this option, so starting from false proves that the value came
    // from the file.
    ImportOption("Template", false);
    mReader = MakeReader();
    ASSERT_TRUE(Open(*mReader, path));
    ASSERT_TRUE(mReader->GetReadOptions(false));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(IntOption(counts[i]), i + 3) << counts[i];
    }
    EXPECT_TRUE(BoolOption("Template"));
    EXPECT_FALSE(BoolOption("Password_Enable"));
    EXPECT_EQ(StringOption("Current_Take_Name"), "Walk");
    ASSERT_NE(mReader->GetSceneInfo(), nullptr);
    EXPECT_EQ(std::string(mReader->GetSceneInfo()->mTitle.Buffer()), "Harbour");
    KArrayTemplate<KZelTakeInfo*>* takes = mReader->GetTakeInfo();
    ASSERT_EQ(takes->GetCount(), 2);
    // The takes keep the order in which they were added, "Run" at 0 and "Walk" at 1.
    EXPECT_EQ(std::string((*takes)[1]->mName.Buffer()), "Walk");
    EXPECT_EQ(std::string((*takes)[1]->mDescription.Buffer()), "slowly");
    EXPECT_EQ((*takes)[1]->mLocalTimeSpan.GetStop().Get(), 500);
    EXPECT_EQ((*takes)[0]->mReferenceTimeSpan.GetStop().Get(), 1000);
    mReader.reset();

    // An ASCII project takes no extension section: nothing written, the error cleared.
    const std::string text = Path("summary-text.zel");
    mReader = MakeReader();
    // The earlier pointer led into the first reader, which is long destroyed, so it must be
    // fetched again from the new one.
    impl = mReader->GetImpl();
    {
        KZel zel;
        KZelFileHeaderInfo header;
        header.mFileVersion = 6100;
        ASSERT_TRUE(zel.ProjectCreateDirect(text.c_str(), nullptr, false, false, &header));
        WriteBlockField(zel, "Document", [&] { zel.FieldWriteS("Name", "Doc"); });
        zel.ProjectCloseSection();
        impl->mZel = &zel;
        EXPECT_FALSE(KZel6Content::WriteSummaryExtension(*impl, false));
        // -1 means that no error is pending. The refused section must not leave one behind, since
        // the caller goes on to close the project normally.
        EXPECT_EQ(zel.GetLastErrorID(), -1);
        impl->mZel = nullptr;
        zel.ProjectClose();
    }
    // Checked after the project is closed, when the file has its final content.
    EXPECT_EQ(Text(text).find("Summary"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Materials and textures

TEST_F(Zel6SettingsTest, ReadVersionOnlyLeavesTheRestOfTheRecord)
{
    for (const bool binary : {false, true}) {
        for (const bool versioned : {true, false}) {
            SCOPED_TRACE(std::to_string(binary) + std::to_string(versioned));
            const std::string path = MakeFile6(
                Path(binary ? "version.zel" : "version-text.zel"),
                [&](KZel& zel) {
                    WriteObjects6(zel, [&] {
                        WriteObject6(zel, "Plain", "Plain::P", "", [&] {
                            if (versioned)
                                zel.FieldWriteI("Version", 7);
                            WriteBlock(zel, "Properties70", [&] {
                                WriteProperty(zel, "Weight", "double", "Number", "U", [&] { zel.FieldWriteD(5.0); });
                            });
                        });
                    });
                },
                binary);
            mReader = MakeReader();
            KZelReaderZel6Impl& reader = *mReader->GetImpl();
            KZel zel;
            ASSERT_TRUE(zel.ProjectOpen(path.c_str(), nullptr, false, true));
            // The test walks down to the inside of the record by hand, which is where
            // ReadVersionOnly expects the stream to stand.
            ASSERT_TRUE(zel.FieldReadBegin("Objects") && zel.FieldReadBlockBegin());
            ASSERT_TRUE(zel.FieldReadBegin("Plain") && zel.FieldReadBlockBegin());
            // The reader's own stream is put aside and restored before the local one closes. In
            // between only non-fatal checks are used; a fatal one would leave the test with the
            // reader still pointing at the local stream.
            KZel* own = reader.mZel;
            reader.mZel = &zel;
            EXPECT_TRUE(KZel6Content::ReadVersionOnly(reader));
            // The property block is still there for the record's own reader.
            KZelObject* object = KZelObject::Create(mManager, "P");
            EXPECT_TRUE(reader.ReadObjectProperties(object));
            reader.mZel = own;
            zel.ProjectClose();
            KZelProperty weight = object->FindProperty("Weight");
            ASSERT_TRUE(weight.IsValid());
            double value = 0.0;
            weight.Get(&value, eZelTypeDouble);
            EXPECT_EQ(value, 5.0);
            // The object was made straight from the manager for this round alone, so the round
            // destroys it itself.
            object->Destroy();
        }
    }
}

// Five records cover how the shading model picks the class, how the version decides whether old
// properties are converted, and what happens when a name occurs twice.
TEST_F(Zel6SettingsTest, MaterialsByShadingModelVersionAndName)
{
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        KZelScene* read = ReadFile(
            [&](KZel& zel) {
                WriteDefinitions6(zel, {"Material"});
                WriteObjects6(zel, [&] {
                    // Writes the same Opacity and Specular properties under either version, so any
                    // difference between the materials comes from the version number. Version 101
                    // has them converted, version 102 does not.
                    const auto legacy = [&](int version) {
                        zel.FieldWriteI("Version", version);
                        WriteBlock(zel, "Properties70", [&] {
                            WriteProperty(zel, "Opacity", "double", "Number", "U", [&] { zel.FieldWriteD(0.25); });
                            WriteProperty(zel, "Specular", "Vector3D", "Vector", "U", [&] {
                                zel.FieldWriteD(0.5), zel.FieldWriteD(0.5), zel.FieldWriteD(0.5);
                            });
                        });
                    };
                    WriteObject6(zel, "Material", "Material::Shiny", "blinn", [&] { legacy(101); });
                    WriteObject6(zel, "Material", "Material::Old", "Lambert", [&] { legacy(101); });
                    WriteObject6(zel, "Material", "Material::New", "Lambert", [&] { legacy(102); });
                    WriteObject6(zel, "Material", "Material::Plain", "");
                    // A second record of a name read already makes nothing.
                    WriteObject6(zel, "Material", "Material::Shiny", "Lambert", [&] { legacy(102); });
                });
            },
            binary, "materials");
        ASSERT_TRUE(read && mRead);
        // Four materials from five records: the second "Shiny" is dropped, and its Lambert model
        // must not replace the first one's "blinn".
        EXPECT_EQ(read->GetSrcObjectCount(KZelSurfaceMaterial::ClassId), 4);
        KZelSurfacePhong* shiny = KZelCheckedCast<KZelSurfacePhong>(Member(*read, KZelSurfaceMaterial::ClassId, "Shiny"));
        ASSERT_NE(shiny, nullptr);
        EXPECT_EQ(std::string(shiny->GetShadingModel().Get().Buffer()), "blinn");
        // Opacity turns into its complement: 1 - 0.25 = 0.75.
        EXPECT_DOUBLE_EQ(shiny->GetTransparencyFactor().Get(), 0.75);
        // The old Specular vector becomes the colour, 0.5 in each channel, and the factor is 1.0,
        // so the intensity is not applied twice.
        EXPECT_DOUBLE_EQ(shiny->GetSpecularFactor().Get(), 1.0);
        EXPECT_DOUBLE_EQ(shiny->GetSpecularColor().Get()[0], 0.5);
        KZelSurfaceLambert* old = KZelCheckedCast<KZelSurfaceLambert>(Member(*read, KZelSurfaceMaterial::ClassId, "Old"));
        ASSERT_NE(old, nullptr);
        EXPECT_FALSE(old->Is(KZelSurfacePhong::ClassId));
        EXPECT_DOUBLE_EQ(old->GetTransparencyFactor().Get(), 0.75);
        // The record does contain a Specular vector, but converting it must not give a Lambert
        // material a specular property that its class lacks.
        EXPECT_FALSE(old->FindProperty("SpecularFactor").IsValid());
        KZelSurfaceLambert* fresh = KZelCheckedCast<KZelSurfaceLambert>(Member(*read, KZelSurfaceMaterial::ClassId, "New"));
        ASSERT_NE(fresh, nullptr);
        // Version 102 is past the conversion, so the Opacity of 0.25 in the file must leave the
        // transparency factor at its default.
        EXPECT_DOUBLE_EQ(fresh->GetTransparencyFactor().Get(), KZelSurfaceLambert::sTransparencyFactorDefault);
        KZelSurfacePhong* plain = KZelCheckedCast<KZelSurfacePhong>(Member(*read, KZelSurfaceMaterial::ClassId, "Plain"));
        ASSERT_NE(plain, nullptr);
        // Neither a shading model nor a body was given, and the result is a Phong material.
        EXPECT_EQ(std::string(plain->GetShadingModel().Get().Buffer()), "Phong");
    }
}

TEST_F(Zel6SettingsTest, TexturesLayeredTexturesAndTheirInputs)
{
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        KZelScene* read = ReadFile(
            [&](KZel& zel) {
                WriteDefinitions6(zel, {"Texture", "LayeredTexture"});
                WriteObjects6(zel, [&] {
                    // Both textures get the same record apart from name, alpha and alpha source,
                    // so these three are what tells them apart later on.
                    const auto texture = [&](const char* name, double alpha, const char* source) {
                        WriteObject6(zel, "Texture", name, "", [&] {
                            zel.FieldWriteS("Media", "Video::Clip");
                            WriteBlock(zel, "Properties70", [&] {
                                WriteProperty(zel, "Texture alpha", "Number", "", "A", [&] { zel.FieldWriteD(alpha); });
                            });
                            zel.FieldWriteBegin("ModelUVTranslation");
                            zel.FieldWriteD(0.5);
                            zel.FieldWriteD(0.25);
                            zel.FieldWriteEnd();
                            zel.FieldWriteS("Texture_Alpha_Source", source);
                            zel.FieldWriteBegin("Cropping");
                            // Four different values in the order left, right, top, bottom, so that
                            // swapped sides are noticed.
                            for (int value : {1, 2, 3, 4})
                                zel.FieldWriteI(value);
                            zel.FieldWriteEnd();
                        });
                    };
                    texture("Texture::A", 1.0, "Alpha_Black");
                    texture("Texture::B", 0.5, "none");
                    WriteObject6(zel, "LayeredTexture", "LayeredTexture::L", "", [&] {
                        zel.FieldWriteI("Version", 100);
                        zel.FieldWriteBegin("BlendModes");
                        zel.FieldWriteI(30);
                        zel.FieldWriteI(2);
                        zel.FieldWriteEnd();
                    });
                });
                zel.FieldWriteBegin("Connections");
                zel.FieldWriteBlockBegin();
                // Each connection names the source first and the destination second. A is
                // connected before B, which makes them inputs 0 and 1, and the blend modes are
                // matched to the inputs by that position.
                for (const char* name : {"Texture::A", "Texture::B"}) {
                    zel.FieldWriteBegin("Connect");
                    zel.FieldWriteS("OO");
                    zel.FieldWriteS(name);
                    zel.FieldWriteS("LayeredTexture::L");
                    zel.FieldWriteEnd();
                }
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            },
            binary, "textures");
        ASSERT_TRUE(read && mRead);
        KZelFileTexture* a = KZelCheckedCast<KZelFileTexture>(Member(*read, KZelFileTexture::ClassId, "A"));
        KZelFileTexture* b = KZelCheckedCast<KZelFileTexture>(Member(*read, KZelFileTexture::ClassId, "B"));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->GetCroppingLeft(), 1);
        EXPECT_EQ(a->GetCroppingRight(), 2);
        EXPECT_EQ(a->GetCroppingTop(), 3);
        EXPECT_EQ(a->GetCroppingBottom(), 4);
        EXPECT_EQ(a->GetUVTranslation()[0], 0.5);
        EXPECT_EQ(a->GetUVTranslation()[1], 0.25);
        EXPECT_EQ(std::string(a->GetMediaName().Buffer()), "Clip");
        EXPECT_EQ(a->GetAlphaSource(), KZelTexture::eBlack);
        EXPECT_EQ(b->GetAlphaSource(), KZelTexture::eNoAlphaSource);
        KZelLayeredTexture* layered =
            KZelCheckedCast<KZelLayeredTexture>(Member(*read, KZelLayeredTexture::ClassId, "L"));
        ASSERT_NE(layered, nullptr);
        ASSERT_EQ(layered->GetSrcObjectCount(KZelTexture::ClassId), 2);
        // The modes read outlive the connections, which add each input as "Normal".
        KZelLayeredTexture::EBlendMode mode;
        ASSERT_TRUE(layered->GetTextureBlendMode(0, mode));
        // The file has 30 for the first input, which must come back as mode 5, while the 2 of the
        // second input is kept as it is.
        EXPECT_EQ(mode, 5);
        ASSERT_TRUE(layered->GetTextureBlendMode(1, mode));
        EXPECT_EQ(mode, 2);
        double alpha = 0.0;
        ASSERT_TRUE(layered->GetTextureAlpha(1, alpha));
        // Input 1 is B, whose own "Texture alpha" is 0.5. A has 1.0, so taking the alpha from the
        // wrong input would fail.
        EXPECT_EQ(alpha, 0.5);
    }
}

TEST_F(Zel6SettingsTest, AStoredTypeWithoutDefinitionClassFallsBackAndAnUnknownOneRegistersOneClass)
{
    // Without the definition class the swatch records find the class of their type; a pair no
    // class knows registers one class, which its later records find.
    ASSERT_FALSE(mManager->FindClass("BRXTSwatchSceneDefinition").IsValid());
    // Both checks come before the loop because they hold only once: the first round registers
    // "Wobble_Swatch", and the second round finds it there.
    ASSERT_FALSE(mManager->FindClass("Wobble_Swatch").IsValid());
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        KZelScene* read = ReadFile(
            [&](KZel& zel) {
                WriteDefinitions6(zel, {"KZelSwatchScene", "Wobble"});
                WriteObjects6(zel, [&] {
                    WriteObject6(zel, "KZelSwatchScene", "KZelSwatchScene::One", "Swatch");
                    WriteObject6(zel, "Wobble", "Wobble::Two", "Swatch");
                    WriteObject6(zel, "Wobble", "Wobble::Three", "Swatch");
                });
            },
            binary, "swatch");
        ASSERT_TRUE(read && mRead);
        EXPECT_EQ(read->GetSrcObjectCount(mManager->FindClass("KZelSwatchScene")), 1);
        // The registered name joins the record's type and subtype with an underscore: "Wobble" and
        // "Swatch" give "Wobble_Swatch".
        const kZelClassId wobble = mManager->FindClass("Wobble_Swatch");
        ASSERT_TRUE(wobble.IsValid());
        // Both records must be of the one class. In the binary round it exists already from the
        // ASCII round and has to be found again, not registered a second time.
        EXPECT_EQ(read->GetSrcObjectCount(wobble), 2);
    }
}

} // namespace
