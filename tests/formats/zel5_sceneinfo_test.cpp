// Scene information and thumbnails: the version-5 form the version-5 writer and the
// version-6 summary write, the version-6 objects and take thumbnails, and how the reader
// takes them, also when they are incomplete.

#include "zel5_fixture.h"

#include "../fileio/zelfixture.h"

#include "formats/native/kzelzel5sections.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzeltakeinfo.h"
#include "scene/kzelthumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace zel5test;

/// A thumbnail of the size and format, its bytes counting up.
KZelThumbnail* MakeThumbnail(KZelSdkManager* manager, KZelThumbnail::EImageSize size, int format)
{
    KZelThumbnail* thumbnail = KZelThumbnail::Create(manager, "");
    // Format and size are both set before the image is requested, because the length of the image
    // depends on them. The cast lets the case tables hold plain numbers.
    thumbnail->SetDataFormat(static_cast<KZelThumbnail::EDataFormat>(format));
    thumbnail->SetSize(size);
    unsigned char* image = thumbnail->GetThumbnailImage();
    // Without a size there may be no image, so the pointer is tested on each pass. The values wrap
    // at 256: byte 36 is 252 and byte 37 is 3.
    for (unsigned long i = 0; image && i < thumbnail->GetSizeInBytes(); ++i)
        image[i] = static_cast<unsigned char>(i * 7);
    return thumbnail;
}

// The value count is width times height times bytes per pixel: 64 x 64 x 3 is 12288 for format 0,
// 64 x 64 x 4 is 16384 for format 1, and 128 x 128 x 3 is 49152.
TEST_F(Zel5Test, AThumbnailWritesOneValueAByteAndNothingWithoutASize)
{
    const struct
    {
        KZelThumbnail::EImageSize mSize;
        int mFormat;
        int mValues; // -1: no record
    } cases[] = {{KZelThumbnail::e64x64, 0, 12288},
                 {KZelThumbnail::e64x64, 1, 16384},
                 {KZelThumbnail::e128x128, 0, 49152},
                 {KZelThumbnail::eNOT_SET, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mValues);
        KZelThumbnail* thumbnail = MakeThumbnail(mManager, c.mSize, c.mFormat);
        // Each case gets a new in-memory file, so the instance count below sees only the record
        // this case wrote.
        KZel engine;
        ASSERT_TRUE(CreateInMemory(engine, true));
        KZel5WriteThumbnail(engine, *thumbnail);
        ReadBack file(CloseToBytes(engine));
        KZel& zel = file.Zel();
        // A thumbnail without a size must leave out the whole record, not write one with an empty
        // image.
        EXPECT_EQ(zel.FieldGetInstanceCount("Thumbnail"), c.mValues < 0 ? 0 : 1);
        if (c.mValues >= 0) {
            ASSERT_TRUE(file.Enter({"Thumbnail"}));
            EXPECT_EQ(zel.FieldReadI("Size", 0), static_cast<int>(c.mSize));
            ASSERT_TRUE(zel.FieldReadBegin("ImageData"));
            EXPECT_EQ(zel.FieldReadGetCount(), c.mValues);
            zel.FieldReadEnd();
            file.Leave();
        }
        // The thumbnail was created on the manager and not in a scene, so the test destroys it
        // itself.
        thumbnail->Destroy();
    }
}

// Each case writes a single "SceneInfo" record into the "Summary" block, and the reader must take
// what is there, leave the rest at its defaults and refuse only a record of another type.
TEST_F(Zel5Test, TheReaderTakesSceneInformationAsFilesWroteIt)
{
    struct Case
    {
        const char* mName;
        std::function<void(KZel&)> mRecord;
        bool mExpected;
        const char* mTitle;
        int mImageBytes; // -1: no thumbnail
    };
    const auto info = [](const char* type, bool metaData, const std::function<void(KZel&)>& thumbnail) {
        // Captures by value, because the returned function is stored in the case table and runs
        // long after this call has ended. The inner lambdas run at once and may capture by
        // reference.
        return [=](KZel& zel) {
            WriteBlock(zel, "SceneInfo", [&] {
                zel.FieldWriteS("Type", type);
                zel.FieldWriteI("Version", 100);
                thumbnail(zel);
                if (metaData)
                    WriteBlock(zel, "MetaData", [&] { zel.FieldWriteS("Title", "Named"); });
            });
        };
    };
    const auto none = [](KZel&) {};
    const auto shortImage = [](KZel& zel) {
        WriteBlock(zel, "Thumbnail", [&] {
            zel.FieldWriteI("Format", 0);
            zel.FieldWriteI("Size", 64);
            zel.FieldWriteBegin("ImageData");
            // Writes only the five values 200 to 204, far short of the 12288 bytes a 64 x 64 image
            // of format 0 needs.
            for (int i = 0; i < 5; ++i)
                zel.FieldWriteI(200 + i);
            zel.FieldWriteEnd();
        });
    };
    // Declares an encoding other than the 0 that the writer uses and gives no image data. The
    // information must still be read, but without a thumbnail.
    const auto encoded = [](KZel& zel) {
        WriteBlock(zel, "Thumbnail", [&] {
            zel.FieldWriteI("Size", 64);
            zel.FieldWriteI("ImageEncoding", 1);
        });
    };
    // The type matches whatever its letter case, unlike the type of a pose. Missing metadata
    // leaves the title empty, while the type "GlobalInfo" gives no information at all, so the
    // title in that row is never compared.
    const Case cases[] = {
        {"any case", info("userdata", true, none), true, "Named", -1},
        {"no metadata", info("UserData", false, none), true, "", -1},
        {"other type", info("GlobalInfo", true, none), false, "", -1},
        {"short image", info("UserData", true, shortImage), true, "Named", 12288},
        {"other encoding", info("UserData", true, encoded), true, "Named", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string path = Make5(Path("info.zel"), 5800, [](KZel&) {}, true, [&](KZel& zel) {
            WriteBlock(zel, "Summary", [&] {
                zel.FieldWriteI("Version", 101);
                c.mRecord(zel);
            });
        });
        std::unique_ptr<KZelReaderZel> reader = MakeReader();
        ASSERT_TRUE(Open(*reader, path));
        ASSERT_TRUE(reader->GetReadOptions(false));
        // The information is available once the options have been read; no scene has to be loaded
        // first.
        const KZelDocumentInfo* read = reader->GetSceneInfo();
        ASSERT_EQ(read != nullptr, c.mExpected);
        if (!read)
            continue;
        EXPECT_STREQ(read->mTitle.Buffer(), c.mTitle);
        // The records hold nothing but a title, so the other texts must come back empty.
        for (const KString* text : {&read->mSubject, &read->mAuthor, &read->mKeywords, &read->mRevision, &read->mComment})
            EXPECT_TRUE(text->IsEmpty());
        const KZelThumbnail* thumbnail = read->GetSceneThumbnail();
        ASSERT_EQ(thumbnail != nullptr, c.mImageBytes >= 0);
        if (!thumbnail)
            continue;
        // The size follows from the declared format and size, not from the number of values found,
        // so the short image still gets its full 12288 bytes.
        ASSERT_EQ(thumbnail->GetSizeInBytes(), static_cast<unsigned long>(c.mImageBytes));
        const unsigned char* image = thumbnail->GetThumbnailImage();
        // The fifth and last value written: 200 + 4.
        EXPECT_EQ(image[4], 204);
        // What "ImageData" did not hold stays zero.
        EXPECT_EQ(image[5], 0);
        EXPECT_EQ(image[c.mImageBytes - 1], 0);
    }
}

// The same scene goes through the version-5 writer and the version-6 summary, and both must return
// the comment and the image byte for byte.
TEST_F(Zel5Test, SceneInformationAndThumbnailsRoundTripThroughTheSummary)
{
    KZelDocumentInfo* info = KZelDocumentInfo::Create(mManager, "");
    info->mTitle = "Title";
    info->mComment = "A comment";
    info->SetSceneThumbnail(MakeThumbnail(mManager, KZelThumbnail::e64x64, 1));
    mScene->SetDocumentInfo(info);
    // The two writers save under different names, "five.zel" and "scene.zel", so the open below
    // has to pick the file that matches.
    for (const bool sixth : {false, true}) {
        SCOPED_TRACE(sixth);
        if (sixth)
            Write(mScene, kBinary);
        else
            Write5(mScene);
        ASSERT_TRUE(mWritten);
        std::unique_ptr<KZelReaderZel> reader = MakeReader();
        ASSERT_TRUE(Open(*reader, Path(sixth ? "scene.zel" : "five.zel")));
        ASSERT_TRUE(reader->GetReadOptions(false));
        const KZelDocumentInfo* read = reader->GetSceneInfo();
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(read->mComment.Buffer(), "A comment");
        ASSERT_NE(read->GetSceneThumbnail(), nullptr);
        EXPECT_EQ(read->GetSceneThumbnail()->GetDataFormat(), KZelThumbnail::eRGBA_32);
        // The length is given explicitly because the image contains zero bytes, the very first
        // among them, which would end a plain C string.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->GetSceneThumbnail()->GetThumbnailImage()), 16384),
                  std::string(reinterpret_cast<const char*>(info->GetSceneThumbnail()->GetThumbnailImage()), 16384));
    }
    // The version-6 objects: "SceneInfo" with its two names, read through the object table too.
    const std::string text = Write(mScene, kAscii);
    EXPECT_EQ(Count(text, "SceneInfo: \"SceneInfo::GlobalInfo\", \"UserData\" {"), 1);
    // Reads the text file just written. This is a full read into mRead, whereas the loop above
    // only fetched the summary's copy.
    ASSERT_TRUE(Read5(Path("scene.zel")));
    ASSERT_NE(mRead->GetDocumentInfo(), nullptr);
    EXPECT_STREQ(mRead->GetDocumentInfo()->mTitle.Buffer(), "Title");
}

// One take thumbnail must appear in three places: the take itself in the version-6 file, and the
// summaries of the version-6 and version-5 files.
TEST_F(Zel5Test, ATakeThumbnailGoesIntoTheVersion6TakeAndBothSummaries)
{
    ASSERT_TRUE(mScene->CreateAnimStack("Run"));
    KZelTakeInfo info;
    // The name ties this information to the animation stack created above.
    info.mName = "Run";
    info.SetTakeThumbnail(MakeThumbnail(mManager, KZelThumbnail::e64x64, 0));
    ASSERT_TRUE(mScene->SetTakeInfo(info));
    const std::string text = Write(mScene, kAscii);
    ASSERT_TRUE(mWritten);
    const std::vector<std::string> take = zel6writertest::Block(text, "Take: \"Run\"");
    // rfind with position 0 tests whether a line starts with the text, so a line that merely
    // contains it further on is not counted.
    EXPECT_EQ(std::count_if(take.begin(), take.end(),
                            [](const std::string& line) { return line.rfind("Thumbnail:", 0) == 0; }),
              1);
    for (const bool sixth : {true, false}) {
        SCOPED_TRACE(sixth);
        ReadBack file(sixth ? Write(mScene, kBinary) : Write5(mScene));
        KZel& zel = file.Zel();
        // The summary lives in an extension section, so the section that is open has to be closed
        // before the last extension section can be opened.
        zel.ProjectCloseSection();
        ASSERT_TRUE(zel.ProjectOpenExtensionSection(zel.ProjectGetExtensionSectionCount() - 1));
        ASSERT_TRUE(file.Enter({"Summary", "Takes", "Take", "Thumbnail"}));
        EXPECT_EQ(zel.FieldReadI("Size", 0), 64);
        ASSERT_TRUE(zel.FieldReadBegin("ImageData"));
        EXPECT_EQ(zel.FieldReadGetCount(), 12288);
    }
}

// Here thumbnails are objects of their own, connected to a plain document instead of belonging to
// a scene or take. One has an image and the other was never given a size.
TEST_F(Zel5Test, Version6ThumbnailObjectsWriteNothingWithoutASize)
{
    KZelDocument* document = KZelDocument::Create(mManager, "Parts");
    KZelThumbnail* shown = MakeThumbnail(mManager, KZelThumbnail::e64x64, 0);
    KZelThumbnail* empty = KZelThumbnail::Create(mManager, "Empty");
    shown->SetName("Shown");
    document->ConnectSrcObject(shown);
    // Connected just like the other one, so its absence from the file comes from the missing size
    // and not from a missing connection.
    document->ConnectSrcObject(empty);
    const std::string text = Write(document, kAscii);
    ASSERT_TRUE(mWritten);
    EXPECT_EQ(Count(text, "Thumbnail: \"Thumbnail::Shown\""), 1);
    EXPECT_EQ(Count(text, "Thumbnail::Empty"), 0);
    // A second check that only one image was written, this time independent of the object's name.
    EXPECT_EQ(Count(text, "ImageEncoding: 0"), 1);
    document->Destroy();
}

} // namespace
