/*
 * Checks the records a scene keeps beside its nodes, from global, time and light settings to its
 * document information, along with take information and thumbnails. The tests set values through
 * setters or straight into the properties, read them back, and look at defaults, clamping, bad
 * indices and what a copy takes over. Where a time mode is left open the answer depends on a
 * process-wide one, so the tests that read it pin that mode with a scoped guard. The take test
 * needs neither scene nor manager.
 */
#include "../support/managerfixture.h"

#include "scene/kzeldocumentinfo.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"

#include <climits>
#include <vector>

using namespace zeltest;

namespace {

/// A scene, for the records only a scene makes.
class SceneSettingsTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }

    KZelScene* mScene = nullptr;
};

/// Restores the process-wide time mode.
struct ScopedGlobalTimeMode
{
    // The initializer saves the old mode before the body replaces it. Guards may be nested, as
    // they come undone in reverse order.
    explicit ScopedGlobalTimeMode(KTime::ETimeMode mode) : mSaved(KTime::GetGlobalTimeMode())
    {
        KTime::SetGlobalTimeMode(mode);
    }
    ~ScopedGlobalTimeMode() { KTime::SetGlobalTimeMode(mSaved); }
    KTime::ETimeMode mSaved;
};

const KTime kOneSecond(46186158000LL);

TEST_F(SceneSettingsTest, GlobalSettingsDefaultsAndAxes)
{
    const ScopedGlobalTimeMode global(KTime::eTimeModeDefault);
    KZelGlobalSettings& settings = mScene->GetGlobalSettings();
    EXPECT_STREQ(settings.GetName(), "GlobalSettings");
    EXPECT_EQ(settings.GetTimeMode(), KTime::eTimeMode30);
    // The property still holds 0 while the getter answered 30: an open mode is resolved on
    // reading, not stored.
    EXPECT_EQ(settings.TimeMode.Get(), 0);
    KTimeSpan span;
    settings.GetTimelineDefaultTimeSpan(span);
    EXPECT_EQ(span, KTimeSpan(KTime(0), kOneSecond));
    EXPECT_EQ(settings.GetDefaultCamera(), "Producer Perspective");
    EXPECT_EQ(settings.GetSystemUnit(), KZelSystemUnit::cm);
    EXPECT_EQ(settings.GetAxisSystem(), KZelAxisSystem::Animora);
    EXPECT_EQ(settings.GetOriginalUpAxis(), -1);

    // Written straight into the properties, the values count; out of range they are kept.
    settings.UpAxis.Set(2);
    settings.FrontAxis.Set(1);
    settings.FrontAxisSign.Set(-1);
    int sign = 0;
    EXPECT_EQ(settings.GetAxisSystem().GetUpVector(sign), KZelAxisSystem::eUpZ);
    EXPECT_EQ(settings.GetAxisSystem(), KZelAxisSystem::TamoZUp);
    // A bad axis is handed on rather than replaced by a default, so whoever reads the system has
    // to ask IsValid.
    settings.UpAxis.Set(9);
    EXPECT_EQ(settings.GetAxisSystem().GetUpAxis().mAxis, 9);
    EXPECT_FALSE(settings.GetAxisSystem().IsValid());

    settings.SetOriginalUpAxis(KZelAxisSystem::TamoZUp);
    EXPECT_EQ(settings.GetOriginalUpAxis(), 2);
    // Unlike UpAxis, this one is checked on reading: 3, one past the last axis, is already
    // reported as -1, the same as when no axis was recorded.
    for (int stored : {7, -1, 3, INT_MIN}) {
        settings.OriginalUpAxis.Set(stored);
        EXPECT_EQ(settings.GetOriginalUpAxis(), -1) << stored;
    }

    EXPECT_FALSE(settings.SetDefaultCamera(nullptr));
    EXPECT_EQ(settings.GetDefaultCamera(), "Producer Perspective");
    settings.SetSystemUnit(KZelSystemUnit::Foot);
    EXPECT_EQ(settings.GetSystemUnit(), KZelSystemUnit::Foot);
    // The property holds red, green and blue; the alpha stays beside it, and copies take it.
    settings.SetAmbientColor(KZelColor(0.25, 0.5, 0.75, 0.1));
    EXPECT_EQ(settings.GetAmbientColor(), KZelColor(0.25, 0.5, 0.75, 0.1));
    EXPECT_EQ(settings.AmbientColor.Get(), zelVectorTemplate3<double>(0.25, 0.5, 0.75));
    KZelGlobalSettings* copy = KZelGlobalSettings::Create(mManager, "copy");
    copy->Copy(settings);
    EXPECT_EQ(copy->GetAmbientColor(), KZelColor(0.25, 0.5, 0.75, 0.1));
    copy->Destroy();
}

// A copy resolves the mode; a stored value that is no mode counts as none.
TEST_F(SceneSettingsTest, GlobalSettingsCopyNeverStoresTimeMode0)
{
    KZelGlobalSettings& source = mScene->GetGlobalSettings();
    KZelGlobalSettings* copy = KZelGlobalSettings::Create(mManager, "copy");
    // In order: 0 with no global mode gives 30, 0 under PAL gives PAL, a stored 24 wins over PAL,
    // and 99 is treated like 0 and gives 30.
    const struct
    {
        KTime::ETimeMode global;
        int stored;
        int copied;
    } cases[] = {{KTime::eTimeModeDefault, 0, KTime::eTimeMode30},
                 {KTime::eTimeModePal, 0, KTime::eTimeModePal},
                 {KTime::eTimeModePal, KTime::eTimeMode24, KTime::eTimeMode24},
                 {KTime::eTimeModeDefault, 99, KTime::eTimeMode30}};
    for (const auto& c : cases) {
        const ScopedGlobalTimeMode global(c.global);
        source.TimeMode.Set(c.stored);
        copy->Copy(source);
        // Reads the property itself, since the getter would resolve a 0 left in the copy and hide
        // it.
        EXPECT_EQ(copy->TimeMode.Get(), c.copied) << c.stored;
        EXPECT_EQ(source.GetTimeMode(), c.copied);
    }
    source.SetTimelineDefaultTimeSpan(KTimeSpan(KTime(5), KTime(9)));
    source.SetAxisSystem(KZelAxisSystem::DirectX);
    copy->Copy(source);
    KTimeSpan span;
    copy->GetTimelineDefaultTimeSpan(span);
    EXPECT_EQ(span, KTimeSpan(KTime(5), KTime(9)));
    EXPECT_EQ(copy->GetAxisSystem(), KZelAxisSystem::DirectX);
    copy->Destroy();
}

TEST_F(SceneSettingsTest, TimeSettingsModesAndMarkers)
{
    const ScopedGlobalTimeMode global(KTime::eTimeModeDefault);
    KZelGlobalTimeSettings& time = mScene->GlobalTimeSettings();
    EXPECT_EQ(time.GetTimeMode(), KTime::eTimeMode30);
    EXPECT_EQ(time.GetTimeProtocol(), KTime::eTimeProtocolFrame);
    EXPECT_FALSE(time.GetSnapOnFrame());
    EXPECT_EQ(time.GetCurrentTimeMarker(), -1);
    KTimeSpan span;
    time.GetTimelineDefautTimeSpan(span);
    EXPECT_EQ(span, KTimeSpan(KTime(0), kOneSecond));

    time.SetTimeMode(KTime::eTimeModeDefault);
    EXPECT_EQ(time.GetTimeMode(), KTime::eTimeMode30);
    {
        // The record was given the default mode, so it keeps no answer of its own and follows the
        // process-wide mode as that changes: 30 outside this block, PAL inside.
        const ScopedGlobalTimeMode pal(KTime::eTimeModePal);
        EXPECT_EQ(time.GetTimeMode(), KTime::eTimeModePal);
    }
    time.SetSnapOnFrameMode(KZelGlobalTimeSettings::eSNAP_PLAY_ON_FRAME);
    EXPECT_TRUE(time.GetSnapOnFrame());

    // With no markers yet even 0 is out of range, and -1 cannot be set although the getter reports
    // it for no marker.
    for (int index : {0, -1}) {
        EXPECT_FALSE(time.SetCurrentTimeMarker(index));
        EXPECT_STREQ(time.GetLastErrorString(), "Index out of range.");
    }
    // Markers 0 to 4 exist after this, which makes 5 the first bad index; the refused call below
    // leaves 4 current.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(time.AddTimeMarker({KString("marker"), KTime(i), i % 2 == 0}));
    EXPECT_TRUE(time.SetCurrentTimeMarker(4));
    EXPECT_EQ(time.GetTimeMarker(5), nullptr);
    EXPECT_EQ(time.GetLastErrorID(), KZelGlobalTimeSettings::eINDEX_OUT_OF_RANGE);
    EXPECT_FALSE(time.SetCurrentTimeMarker(5));
    EXPECT_EQ(time.GetCurrentTimeMarker(), 4);

    // Assigned from a record with two markers: two copies, and this record's own span.
    KZelScene* other = KZelScene::Create(mManager, "other");
    KZelGlobalTimeSettings& two = other->GlobalTimeSettings();
    two.AddTimeMarker({KString("a"), KTime(10), true});
    two.AddTimeMarker({KString("b"), KTime(20), false});
    two.SetCurrentTimeMarker(1);
    two.SetTimelineDefautTimeSpan(KTimeSpan(KTime(1), KTime(2)));
    // The two markers replace the five held here, and the current one goes from 4 to 1; left at 4
    // it would point past the new list.
    time = two;
    ASSERT_EQ(time.GetTimeMarkerCount(), 2);
    EXPECT_NE(time.GetTimeMarker(0), two.GetTimeMarker(0));
    EXPECT_EQ(time.GetTimeMarker(1)->mName, "b");
    EXPECT_EQ(time.GetCurrentTimeMarker(), 1);
    time.GetTimelineDefautTimeSpan(span);
    EXPECT_EQ(span, KTimeSpan(KTime(0), kOneSecond));
    other->Destroy();

    time.RestoreDefaultSettings();
    EXPECT_EQ(time.GetTimeMarkerCount(), 0);
    EXPECT_EQ(time.GetCurrentTimeMarker(), -1);
    EXPECT_EQ(time.GetSnapOnFrameMode(), KZelGlobalTimeSettings::eNO_SNAP);
}

TEST(KZelTakeInfo, CopiesOwnTheirLayers)
{
    KZelTakeInfo* source = new KZelTakeInfo;
    source->mName = "take";
    source->mDescription = "walk";
    source->mLocalTimeSpan = KTimeSpan(KTime(1), KTime(2));
    // The layers are built in memory from ZelSdkMalloc, the library's allocator, and handed to the
    // take, which owns them from then on; the test frees none itself.
    for (int id = 0; id < 3; ++id)
        source->mLayerInfoList.Add(new (ZelSdkMalloc(sizeof(KLayerInfo))) KLayerInfo{KString("layer"), id});
    source->mCurrentLayer = 2;
    const KZelTakeInfo copy(*source);
    ASSERT_EQ(copy.mLayerInfoList.GetCount(), 3);
    EXPECT_NE(copy.mLayerInfoList.GetAt(0), source->mLayerInfoList.GetAt(0));
    // Deleting the source before reading the copy would expose layers shared between the two.
    delete source;
    EXPECT_EQ(copy.mLayerInfoList.GetAt(2)->mId, 2) << "the copy outlives its source";
    EXPECT_EQ(copy.mCurrentLayer, 2);
    EXPECT_EQ(copy.mDescription, "walk");
    EXPECT_TRUE(copy.mSelect);
    EXPECT_EQ(copy.mImportOffsetType, 1);

    KZelTakeInfo self(copy);
    // A copy that cleared its target first would lose the source's layers here, as both are the
    // same object.
    self = self;
    self.CopyLayers(self);
    EXPECT_EQ(self.mLayerInfoList.GetCount(), 3) << "copying from itself keeps its layers";
    EXPECT_EQ(self.mName, "take");
}

TEST_F(SceneSettingsTest, LightSettingsClampAndPlanes)
{
    KZelGlobalLightSettings& light = mScene->GlobalLightSettings();
    EXPECT_DOUBLE_EQ(light.GetFogStart(), 0.3);
    EXPECT_DOUBLE_EQ(light.GetFogEnd(), 1000.0);
    EXPECT_EQ(light.GetAmbientColor(), KZelColor(0.4, 0.4, 0.4, 0.0));
    // Fog start is kept between 0 and the fog end: -5 becomes 0 and 2000 becomes 1000. The end in
    // turn cannot drop below the start, so 0.1 becomes 0.3.
    light.SetFogStart(-5.0);
    EXPECT_EQ(light.GetFogStart(), 0.0);
    light.SetFogStart(2000.0);
    EXPECT_EQ(light.GetFogStart(), 1000.0);
    light.SetFogStart(0.3);
    light.SetFogEnd(0.1);
    EXPECT_EQ(light.GetFogEnd(), 0.3);
    // Intensity is held within 0 to 300. The last row stays in the record, and the check on the
    // other scene below counts on its 120.5.
    const struct
    {
        double set;
        double stored;
    } intensities[] = {{500.0, 300.0}, {-1.0, 0.0}, {120.5, 120.5}};
    for (const auto& c : intensities) {
        light.SetShadowIntensity(c.set);
        EXPECT_EQ(light.GetShadowIntensity(), c.stored) << c.set;
    }

    KZelGlobalLightSettings::KZelShadowPlane plane;
    // Only the origin is set, so the normal read back is the plane's default, pointing along Y.
    plane.mOrigin = KZelVector4(1.0, 2.0, 3.0);
    ASSERT_TRUE(light.AddShadowPlane(plane));
    ASSERT_NE(light.GetShadowPlane(0), nullptr);
    EXPECT_EQ(light.GetShadowPlane(0)->mNormal, KZelVector4(0.0, 1.0, 0.0));
    for (int index : {-1, 1}) {
        EXPECT_EQ(light.GetShadowPlane(index), nullptr);
        EXPECT_STREQ(light.GetLastErrorString(), "Index out of range.");
    }

    KZelScene* other = KZelScene::Create(mManager, "other");
    other->GlobalLightSettings() = light;
    EXPECT_EQ(other->GlobalLightSettings().GetShadowPlaneCount(), 1);
    EXPECT_EQ(other->GlobalLightSettings().GetShadowIntensity(), 120.5);
    other->Destroy();
    light.RestoreDefaultSettings();
    EXPECT_EQ(light.GetShadowPlaneCount(), 0);
}

TEST_F(SceneSettingsTest, ThumbnailSizes)
{
    KZelThumbnail* thumbnail = KZelThumbnail::Create(mManager, "thumbnail");
    const unsigned char pixels[4] = {1, 2, 3, 4};
    EXPECT_FALSE(thumbnail->SetThumbnailImage(pixels)) << "no size yet";
    EXPECT_EQ(thumbnail->GetThumbnailImage(), nullptr);

    // Bytes are width times height times 3 or 4: 64 x 64 x 3 is 12288, and size -1 takes the
    // custom sides, 20 x 10 x 4 being 800. An unknown size, a side of zero or less, or a product
    // too big gives 0; 65536 x 16384 x 4 is exactly 2^32, one more than 32 bits can hold. Format 7
    // counts as 4 bytes a pixel.
    const struct
    {
        KZelThumbnail::EDataFormat format;
        int size;
        int width;
        int height;
        unsigned long bytes;
    } cases[] = {
        {KZelThumbnail::eRGB_24, 64, 0, 0, 12288},        {KZelThumbnail::eRGBA_32, 64, 0, 0, 16384},
        {KZelThumbnail::eRGB_24, 128, 0, 0, 49152},       {KZelThumbnail::eRGBA_32, 128, 0, 0, 65536},
        {KZelThumbnail::eRGB_24, -1, 20, 10, 600},        {KZelThumbnail::eRGBA_32, -1, 20, 10, 800},
        {KZelThumbnail::eRGB_24, 32, 20, 10, 0},          {KZelThumbnail::eRGB_24, -1, -20, 10, 0},
        {KZelThumbnail::eRGB_24, -1, 20, 0, 0},           {KZelThumbnail::eRGBA_32, -1, INT_MAX, INT_MAX, 0},
        {KZelThumbnail::eRGBA_32, -1, 65536, 16384, 0},   {KZelThumbnail::EDataFormat(7), 64, 0, 0, 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.size << " " << c.width << "x" << c.height);
        thumbnail->CustomWidth.Set(c.width);
        thumbnail->CustomHeight.Set(c.height);
        thumbnail->SetDataFormat(c.format);
        // Comes after the sides and the format because the buffer is allocated here from what they
        // hold at this moment.
        thumbnail->SetSize(KZelThumbnail::EImageSize(c.size));
        EXPECT_EQ(thumbnail->GetSizeInBytes(), c.bytes);
        EXPECT_EQ(thumbnail->GetThumbnailImage() != nullptr, c.bytes > 0);
        // One spare byte keeps the vector from being empty in the rows of 0 bytes: the data() of
        // an empty vector may be null, and a null image is refused.
        const std::vector<unsigned char> image(c.bytes + 1, 9);
        EXPECT_TRUE(thumbnail->SetThumbnailImage(image.data())) << "a size is set, even one without pixels";
    }
    thumbnail->Destroy();
}

// The buffer is sized once, at SetSize: neither a later format nor later custom sides make a
// copy run past it.
TEST_F(SceneSettingsTest, ThumbnailCopiesStayInsideTheBuffer)
{
    KZelThumbnail* thumbnail = KZelThumbnail::Create(mManager, "thumbnail");
    thumbnail->SetDataFormat(KZelThumbnail::eRGB_24);
    thumbnail->SetSize(KZelThumbnail::e64x64);
    // Only the reported size follows the new format: 16384 bytes, while the buffer keeps the 12288
    // it was made with. Copying the reported size would run 4096 bytes over.
    thumbnail->SetDataFormat(KZelThumbnail::eRGBA_32);
    EXPECT_EQ(thumbnail->GetSizeInBytes(), 16384u);
    const std::vector<unsigned char> image(16384, 7);
    EXPECT_TRUE(thumbnail->SetThumbnailImage(image.data()));
    EXPECT_EQ(thumbnail->GetThumbnailImage()[12287], 7);
    EXPECT_FALSE(thumbnail->SetThumbnailImage(nullptr));

    KZelThumbnail* small = KZelThumbnail::Create(mManager, "small");
    small->CustomWidth.Set(2);
    small->CustomHeight.Set(2);
    // Two by two pixels at 3 bytes each make a buffer of 12 bytes, the size of the array below.
    small->SetSize(KZelThumbnail::eCUSTOM_SIZE);
    const unsigned char pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(small->SetThumbnailImage(pixels));
    // The sides grow after the buffer was made: a copy takes the properties' sides, and no more
    // of the source than it holds.
    small->CustomWidth.Set(50);
    small->CustomHeight.Set(50);
    KZelThumbnail* copy = KZelThumbnail::Create(mManager, "copy");
    // The copy gets 50 x 50 x 3 = 7500 bytes of its own, but only 12 may be read from the source;
    // index 11 is the last of them.
    copy->Copy(*small);
    EXPECT_EQ(copy->GetSizeInBytes(), 7500u);
    ASSERT_NE(copy->GetThumbnailImage(), nullptr);
    EXPECT_EQ(copy->GetThumbnailImage()[11], 12);
    // The casts give the list one element type, without which the loop could not deduce it.
    for (KZelObject* object : {static_cast<KZelObject*>(thumbnail), static_cast<KZelObject*>(small),
                               static_cast<KZelObject*>(copy)})
        object->Destroy();
}

TEST_F(SceneSettingsTest, DocumentInformation)
{
    KZelDocumentInfo* info = mScene->GetSceneInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->FindPropertyHierarchical("Original|DateTime_GMT").IsValid());
    EXPECT_TRUE(info->EmbeddedUrl.GetFlag(ZelPropertyFlags::eZelNotSavable)) << "kept out of written files";
    EXPECT_FALSE(info->Url.GetFlag(ZelPropertyFlags::eZelNotSavable));

    KZelThumbnail* thumbnail = KZelThumbnail::Create(mManager, "thumbnail");
    info->Url.Set(KString("file:///scene.zel"));
    info->Original_ApplicationName.Set(KString("maker"));
    info->EmbeddedUrl.Set(KString("file:///embedded"));
    info->mTitle = "title";
    info->SetSceneThumbnail(thumbnail);

    KZelDocumentInfo* copy = KZelDocumentInfo::Create(mManager, "copy");
    copy->Copy(*info);
    // Both records now point at one thumbnail, so Clear on the original may drop its own pointer
    // but must not destroy the object.
    EXPECT_EQ(copy->GetSceneThumbnail(), thumbnail) << "shared, not copied";
    EXPECT_EQ(copy->mTitle, "title");
    EXPECT_EQ(copy->Original_ApplicationName.Get(), "maker");

    // Url survives while the title, the thumbnail, the application name and the embedded address
    // are emptied, so Clear does not leave a blank record.
    info->Clear();
    EXPECT_EQ(info->Url.Get(), "file:///scene.zel");
    EXPECT_TRUE(info->mTitle.IsEmpty());
    EXPECT_EQ(info->GetSceneThumbnail(), nullptr);
    EXPECT_TRUE(info->Original_ApplicationName.Get().IsEmpty());
    EXPECT_TRUE(info->EmbeddedUrl.Get().IsEmpty());
    copy->Destroy();
    thumbnail->Destroy();
}

} // namespace
