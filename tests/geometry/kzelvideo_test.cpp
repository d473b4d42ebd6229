/*
 * Tests the video clip object and how it exchanges file names with the textures and lights it is
 * connected to. The first tests cover a lone video: its property table, its defaults, what Copy
 * carries over, what Reset clears, and when a name write is skipped. The later ones connect the
 * video as a source of another object, which pushes the video's names across once, and then set
 * names on either side to see them travel over the connection.
 */
#include "kzelgeometrytestsupport.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzelvideo.h"
#include "object/kzeldatatype.h"
#include "scene/kzellight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

using VideoTest = zeltest::GeometryTest;

struct Row
{
    const char* mName;
    const KZelDataType* mType;
};

// The rows stand in the order in which GetFirstProperty and GetNextProperty hand the properties
// out. The test compares by position, so a property moved in the class must move here too.
const Row kVideoRows[] = {
    {"ImageSequence", &DTBool}, {"ImageSequenceOffset", &DTInteger}, {"FrameRate", &DTDouble},
    {"LastFrame", &DTInteger},  {"Width", &DTInteger},               {"Height", &DTInteger},
    {"Path", &DTXRefUrl},       {"StartFrame", &DTInteger},          {"StopFrame", &DTInteger},
    {"PlaySpeed", &DTDouble},   {"Offset", &DTTime},                 {"InterlaceMode", &DTEnum},
    {"FreeRunning", &DTBool},   {"Loop", &DTBool},                   {"AccessMode", &DTEnum},
};

} // namespace

TEST_F(VideoTest, AFreshVideoHasFifteenPropertiesAndIsAClip)
{
    // The checks run on the second instance, so properties or enum labels that were added again
    // for each new video would show up in the counts.
    Make<KZelVideo>("first");
    KZelVideo* video = Make<KZelVideo>("clip");
    ASSERT_NE(video, nullptr);

    std::vector<KZelProperty> properties;
    for (KZelProperty p = video->GetFirstProperty(); p.IsValid(); p = video->GetNextProperty(p))
        properties.push_back(p);
    // This has to stop the test on a mismatch, because the loop below uses the property's position
    // as an index into kVideoRows and would run past its end if there were more properties than
    // rows.
    ASSERT_EQ(properties.size(), std::size(kVideoRows));
    for (size_t i = 0; i < properties.size(); ++i) {
        SCOPED_TRACE(kVideoRows[i].mName);
        EXPECT_STREQ(properties[i].GetCStrName(), kVideoRows[i].mName);
        EXPECT_TRUE(properties[i].GetPropertyDataType() == *kVideoRows[i].mType);
        EXPECT_FALSE(properties[i].GetFlag(ZelPropertyFlags::eZelAnimatable));
    }
    std::vector<std::string> labels;
    for (int i = 0; i < video->InterlaceMode.GetEnumCount(); ++i)
        labels.push_back(video->InterlaceMode.GetEnumValue(i));
    EXPECT_EQ(labels, (std::vector<std::string>{"None", "Fields", "HalfEven", "HalfOdd", "FullEven", "FullOdd",
                                                "FullEvenOdd"}));
    EXPECT_EQ(video->AccessMode.GetEnumCount(), 3);

    EXPECT_EQ(video->GetFrameRate(), 0.0);
    EXPECT_EQ(video->GetPlaySpeed(), 0.0);
    EXPECT_EQ(video->GetAccessMode(), KZelVideo::eDisk);
    EXPECT_EQ(video->GetInterlaceMode(), KZelVideo::eNoInterlace);
    EXPECT_TRUE(video->GetOriginalFormat());
    EXPECT_FALSE(video->ImageTextureGetMipMap());
    EXPECT_EQ(video->GetFileName(), "");
    const KStringList flags = video->GetTypeFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0), "Clip");
    EXPECT_STREQ(KZelVideo::smError.GetErrorString(KZelVideo::eError), "Error");
}

TEST_F(VideoTest, SettersAndResetKeepTheirOwnState)
{
    KZelVideo* video = Make<KZelVideo>("clip");
    ASSERT_NE(video, nullptr);
    KTime offset;
    offset.SetSecondDouble(2.0);
    video->SetOffset(offset);
    video->SetStartFrame(3);
    video->SetStopFrame(9);
    video->SetInterlaceMode(KZelVideo::eHalfOdd);
    video->SetAccessMode(KZelVideo::eDiskAsync);
    video->SetLoop(true);
    EXPECT_EQ(video->GetOffset(), offset);
    EXPECT_EQ(video->GetStopFrame(), 9);
    EXPECT_EQ(video->GetInterlaceMode(), KZelVideo::eHalfOdd);
    EXPECT_EQ(video->GetAccessMode(), KZelVideo::eDiskAsync);
    EXPECT_TRUE(video->GetLoop());

    video->ImageTextureSetMipMap(true);
    video->SetOriginalFormat(false);
    video->SetOriginalFilename("orig.tif");
    KZelVideo* copy = Make<KZelVideo>("copy");
    ASSERT_NE(copy, nullptr);
    video->SetRelativeFileName("rel.tif");
    copy->Copy(*video);
    EXPECT_TRUE(copy->ImageTextureGetMipMap());
    EXPECT_FALSE(copy->GetOriginalFormat());
    EXPECT_STREQ(copy->GetOriginalFilename(), "orig.tif");
    EXPECT_STREQ(copy->GetRelativeFileName(), "rel.tif");
    EXPECT_EQ(copy->GetStopFrame(), 9);

    // Reset brings the mipmap flag, the original-format flag and the original file name back to
    // their defaults, but the relative file name survives it.
    video->Reset();
    EXPECT_FALSE(video->ImageTextureGetMipMap());
    EXPECT_TRUE(video->GetOriginalFormat());
    EXPECT_STREQ(video->GetOriginalFilename(), "");
    EXPECT_STREQ(video->GetRelativeFileName(), "rel.tif");
}

TEST_F(VideoTest, TheSameNameTwiceWritesPathOnce)
{
    KZelVideo* video = Make<KZelVideo>("clip");
    ASSERT_NE(video, nullptr);
    // Null and empty names are refused with false, so an empty name can't be used to clear the
    // path.
    EXPECT_FALSE(video->SetFileName(nullptr));
    EXPECT_FALSE(video->SetFileName(""));
    EXPECT_FALSE(video->SetRelativeFileName(""));
    EXPECT_TRUE(video->SetFileName("a.avi"));
    // The update id changes when Path is written. An unchanged id after the second call shows that
    // the same name was not written again, though the call still returns true.
    const int written = video->GetUpdateId();
    EXPECT_TRUE(video->SetFileName("a.avi"));
    EXPECT_EQ(video->GetUpdateId(), written);
    EXPECT_EQ(video->GetFileName(), "a.avi");
    EXPECT_TRUE(video->SetFileName("b.avi"));
    EXPECT_NE(video->GetUpdateId(), written);
}

TEST_F(VideoTest, ConnectingGivesTheTextureItsNamesAndTheyStayInStep)
{
    KZelVideo* video = Make<KZelVideo>("Video::clip");
    KZelFileTexture* texture = Make<KZelFileTexture>("tex");
    ASSERT_TRUE(video && texture);
    // The names are set before connecting because the connection itself is what hands them to the
    // texture. The media name comes from the video's object name, with its "Video::" prefix kept.
    video->SetFileName("/media/clip.avi");
    video->SetRelativeFileName("media/clip.avi");
    ASSERT_TRUE(texture->ConnectSrcObject(video));
    EXPECT_STREQ(texture->GetFileName(), "/media/clip.avi");
    EXPECT_STREQ(texture->GetRelativeFileName(), "media/clip.avi");
    EXPECT_EQ(texture->GetMediaName(), "Video::clip");

    // A name set on one side is read back on the other, for both kinds of name and in both
    // directions. Each step uses a new value, so a name left over from the step before can't pass.
    EXPECT_TRUE(video->SetFileName("/media/other.avi"));
    EXPECT_STREQ(texture->GetFileName(), "/media/other.avi");
    EXPECT_TRUE(texture->SetFileName("/media/third.avi"));
    EXPECT_EQ(video->GetFileName(), "/media/third.avi");
    EXPECT_TRUE(texture->SetRelativeFileName("third.avi"));
    EXPECT_STREQ(video->GetRelativeFileName(), "third.avi");
    EXPECT_TRUE(video->SetRelativeFileName("fourth.avi"));
    EXPECT_STREQ(texture->GetRelativeFileName(), "fourth.avi");
}

TEST_F(VideoTest, AVideoWithoutNamesStillNamesTheMedia)
{
    KZelVideo* video = Make<KZelVideo>("empty");
    KZelFileTexture* texture = Make<KZelFileTexture>("tex");
    ASSERT_TRUE(video && texture);
    // The texture already has a name of its own, which a video without one must not blank out.
    // Only the media name is taken on connection.
    texture->SetFileName("kept.png");
    ASSERT_TRUE(texture->ConnectSrcObject(video));
    EXPECT_STREQ(texture->GetFileName(), "kept.png");
    EXPECT_EQ(texture->GetMediaName(), "empty");
    // Connecting gives the texture's names nothing back.
    EXPECT_EQ(video->GetFileName(), "");
    // Although no file name moved when the two were connected, the link is live: a later change on
    // the texture still reaches the video.
    EXPECT_TRUE(texture->SetFileName("next.png"));
    EXPECT_EQ(video->GetFileName(), "next.png");
}

TEST_F(VideoTest, AVideoSharedByTwoTexturesEndsItsExchange)
{
    KZelVideo* video = Make<KZelVideo>("shared");
    KZelFileTexture* first = Make<KZelFileTexture>("first");
    KZelFileTexture* second = Make<KZelFileTexture>("second");
    ASSERT_TRUE(video && first && second);
    ASSERT_TRUE(first->ConnectSrcObject(video));
    ASSERT_TRUE(second->ConnectSrcObject(video));

    // The name goes from the second texture to the video and from there to the video's first
    // texture. A change made on the video itself reaches only that first texture, so after "c.png"
    // the second one still holds "b.png". A shared video therefore doesn't keep all its textures
    // in step.
    EXPECT_TRUE(second->SetFileName("b.png"));
    EXPECT_EQ(video->GetFileName(), "b.png");
    EXPECT_STREQ(first->GetFileName(), "b.png") << "the video passes it on to its first texture";
    EXPECT_TRUE(video->SetFileName("c.png"));
    EXPECT_STREQ(first->GetFileName(), "c.png");
    EXPECT_STREQ(second->GetFileName(), "b.png");
}

TEST_F(VideoTest, ConnectingToALightSetsItsFileNameAndOtherObjectsStayAsTheyAre)
{
    KZelVideo* video = Make<KZelVideo>("gobo");
    KZelLight* light = Make<KZelLight>("light");
    KZelObject* plain = Make<KZelObject>("plain");
    ASSERT_TRUE(video && light && plain);
    video->SetFileName("gobo.tif");
    ASSERT_TRUE(light->ConnectSrcObject(video));
    EXPECT_EQ(light->FileName.Get(), "gobo.tif");

    // A plain object has no FileName property. The connection must still succeed, without adding
    // such a property and without touching the video's own name.
    ASSERT_TRUE(plain->ConnectSrcObject(video));
    EXPECT_FALSE(plain->FindProperty("FileName").IsValid());
    EXPECT_EQ(video->GetFileName(), "gobo.tif");

    // A video connected the other way round (as a destination) gives nothing.
    KZelFileTexture* texture = Make<KZelFileTexture>("tex");
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(video->ConnectSrcObject(texture));
    EXPECT_STREQ(texture->GetFileName(), "");
}
