// The version-6 reader's media: videos, binding tables and container templates with the files
// they embed, caches found beside the file; and the fix-ups after the read: camera-switcher
// indices and media file names.

#include "zel6_reader_fixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "cache/kzelcache.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel6content.h"
#include "formats/native/kzelreaderzel6impl.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzelvideo.h"
#include "object/kdatatype.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcontainer.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelnode.h"
#include "shading/kzelbindingtable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace zel6readertest;
namespace fs = std::filesystem;

// A file that is missing or can't be opened yields an empty string, so comparing the result with
// the expected text also fails when nothing was extracted.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces whatever the file held. The stream closes when the function returns, so the bytes are
// in place before a writer or reader opens the path.
void Save(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The record belongs inside a "Properties70" block, which callers open with WriteBlock before
// calling this.
void WriteStringProperty(KZel& zel, const char* name, const std::string& value)
{
    WriteProperty(zel, name, "KString", "", "", [&] { zel.FieldWriteS(value.c_str()); });
}

/// "Content" holding the file's bytes.
void WriteContent(KZel& zel, const std::string& path, const char* relative)
{
    // The embedded bytes come from the file at `path`, so that file has to exist while the record
    // is being written and may be deleted afterwards.
    zel.FieldWriteBegin("Content");
    zel.FieldWriteEmbeddedFile(KString(path.c_str()), KString(relative));
    zel.FieldWriteEnd();
}

// Keeps the reader in a member, so it stays alive while a test inspects the scene it filled. Each
// ReadPath replaces it, and a test that needs no file can set it directly.
class Zel6MediaTest : public Zel6ReaderTest
{
protected:
    // The reader goes first, while the fixture whose MakeReader built it is still up; the base
    // teardown follows.
    void TearDown() override
    {
        mReader.reset();
        Zel6ReaderTest::TearDown();
    }

    // Places the file in the test's own folder. With `binary` false the same records are written
    // in the text form, which lets a test run one set of checks over both.
    std::string MakeFile(const std::function<void(KZel&)>& records, const std::string& name, bool binary = true)
    {
        return MakeFile6(Path(name.c_str()), records, binary);
    }

    // Reads with a fresh reader, so no reader state carries over between two reads in one test.
    // Callers check both the returned scene and `mRead` before using the result.
    KZelScene* ReadPath(const std::string& path)
    {
        // Assigning alone would build the new reader before destroying the old one; the reset
        // ensures that two never exist together.
        mReader.reset();
        mReader = MakeReader();
        return KZelCheckedCast<KZelScene>(ReadWith(*mReader, path));
    }

    /// A file with one embedded video whose source file is gone once the file is written.
    std::string VideoFile(const std::string& name)
    {
        const std::string source = Path("clip.png");
        Save(source, "PNG-BYTES");
        const std::string path = MakeFile(
            [&](KZel& zel) {
                WriteDefinitions6(zel, {"Video"});
                WriteObjects6(zel, [&] {
                    WriteObject6(zel, "Video", "Video::Clip", "Clip", [&] {
                        // The record names the video three ways: "Path" is the source deleted
                        // below, "Filename" points to a place and name that don't match, and
                        // "RelativeFilename" is the plain name. None leads to an existing file, so
                        // a readable video has to come from the embedded bytes.
                        WriteBlock(zel, "Properties70", [&] { WriteStringProperty(zel, "Path", source); });
                        zel.FieldWriteB("UseMipMap", true);
                        zel.FieldWriteS("Filename", "/elsewhere/other.png");
                        zel.FieldWriteS("RelativeFilename", "clip.png");
                        WriteContent(zel, source, "clip.png");
                    });
                });
            },
            name);
        // Has to wait until MakeFile has returned, because WriteContent takes the bytes from this
        // file. From here on the embedded copy is the one left.
        fs::remove(source);
        return path;
    }

    /// The video "Clip" of the scene read.
    static KZelVideo* Clip(KZelScene* scene)
    {
        // Passes a null scene on as null, so one ASSERT in the test covers both a failed read and
        // a missing video.
        return scene ? KZelCheckedCast<KZelVideo>(Member(*scene, KZelVideo::ClassId, "Clip")) : nullptr;
    }

    std::unique_ptr<KZelReaderZel6> mReader;
};

// Three reads of one file: into an unused media folder, into one that already holds the name, and
// into a folder set by an import option.
TEST_F(Zel6MediaTest, VideosExtractIntoTheMediaFolderKeepingWhatIsThere)
{
    const std::string path = VideoFile("video.zel");
    KZelVideo* first = Clip(ReadPath(path));
    ASSERT_TRUE(first && mRead);
    const std::string extracted = first->GetFileName().Buffer();
    EXPECT_EQ(fs::path(extracted).filename(), "clip.png");
    // The media folder stands beside the file and takes its base name: video.zel gives video.zlm.
    EXPECT_EQ(fs::path(extracted).parent_path(), fs::path(Path("video.zlm")));
    EXPECT_EQ(Contents(extracted), "PNG-BYTES");
    EXPECT_TRUE(first->ImageTextureGetMipMap());

    // A second read keeps the first copy and extracts beside it.
    Save(extracted, "CHANGED");
    // The name clip.png is taken by now, so this read goes to a numbered subfolder, video.zlm/1.
    // The changed text in the first copy tells an untouched file from one written again with the
    // same bytes.
    KZelVideo* second = Clip(ReadPath(path));
    ASSERT_TRUE(second && mRead);
    EXPECT_EQ(std::string(second->GetFileName().Buffer()), Path("video.zlm/1/clip.png"));
    EXPECT_EQ(Contents(Path("video.zlm/1/clip.png")), "PNG-BYTES");
    EXPECT_EQ(Contents(extracted), "CHANGED");

    // The option's folder holds the media folder.
    const std::string media = Path("media");
    fs::create_directory(media);
    // Set before ReadPath makes its next reader. The media folder keeps its name and moves under
    // the option's folder; since media/video.zlm is new, no numbered subfolder is needed.
    mSettings->SetStringProp("Import|IncludeGrp|EmbedTexture|EmbededMediaFolder", media.c_str());
    KZelVideo* third = Clip(ReadPath(path));
    ASSERT_TRUE(third && mRead);
    EXPECT_EQ(std::string(third->GetFileName().Buffer()), Path("media/video.zlm/clip.png"));
    EXPECT_EQ(Contents(Path("media/video.zlm/clip.png")), "PNG-BYTES");
}

TEST_F(Zel6MediaTest, AMediaFolderThatCannotBeMadeFallsBackToThePrivateOne)
{
    const std::string path = VideoFile("blocked.zel");
    // An ordinary file under the media folder's name makes it impossible to create that folder,
    // while the read itself is still expected to succeed.
    Save(Path("blocked.zlm"), "a file where the folder would be");
    KZelVideo* video = Clip(ReadPath(path));
    ASSERT_TRUE(video && mRead);
    const std::string extracted = video->GetFileName().Buffer();
    // The engine's own private folder: made for the user alone, under the temporary folder.
    EXPECT_NE(extracted.find("/zelmedia-"), std::string::npos) << extracted;
    // rfind with position 0 tests for a prefix: npos means that the extracted path does not start
    // with the test's folder.
    EXPECT_EQ(extracted.rfind(Path(""), 0), std::string::npos) << extracted;
    EXPECT_EQ(Contents(extracted), "PNG-BYTES");
    // Goes up two levels, from the file to its media folder and then to the private folder that
    // holds it.
    const fs::path privateFolder = fs::path(extracted).parent_path().parent_path();
    // The EXPECTs above don't stop the test when they fail, so the name is checked again before
    // the recursive delete. An extraction that landed elsewhere must not have its grandparent
    // folder removed.
    if (privateFolder.filename().string().rfind("zelmedia-", 0) == 0)
        fs::remove_all(privateFolder);
}

TEST_F(Zel6MediaTest, BindingTablesListTheirExtractedFiles)
{
    Save(Path("a.txt"), "first");
    Save(Path("b.txt"), "second");
    const std::string path = MakeFile(
        [&](KZel& zel) {
            WriteDefinitions6(zel, {"BindingTable"});
            WriteObjects6(zel, [&] {
                WriteObject6(zel, "BindingTable", "BindingTable::Table", "", [&] {
                    zel.FieldWriteI("Version", 100);
                    // Four strings make up one entry: source name, source type, destination name,
                    // destination type. The checks below read back the second pair, "diffuse" and
                    // "ZelSemanticEntry".
                    zel.FieldWriteBegin("Entry");
                    for (const char* value : {"color", "ZelPropertyEntry", "diffuse", "ZelSemanticEntry"})
                        zel.FieldWriteS(value);
                    zel.FieldWriteEnd();
                    // One "File" record per embedded file, each with its own content. The sources
                    // stay on disk here, so it is the table.zlm paths checked below that show the
                    // table refers to the extracted copies.
                    for (const char* name : {"a.txt", "b.txt"}) {
                        zel.FieldWriteBegin("File");
                        zel.FieldWriteBlockBegin();
                        zel.FieldWriteS("Filename", Path(name).c_str());
                        zel.FieldWriteS("RelativeFilename", name);
                        WriteContent(zel, Path(name), name);
                        zel.FieldWriteBlockEnd();
                        zel.FieldWriteEnd();
                    }
                });
            });
        },
        "table.zel");
    KZelScene* read = ReadPath(path);
    ASSERT_TRUE(read && mRead);
    KZelBindingTable* table = KZelCheckedCast<KZelBindingTable>(Member(*read, KZelBindingTable::ClassId, "Table"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetEntryCount(), 1u);
    EXPECT_STREQ(table->GetEntry(0).GetDestination(), "diffuse");
    EXPECT_STREQ(table->GetEntry(0).GetEntryType(false), "ZelSemanticEntry");
    // The extracted paths are joined with "|" in the order of the "File" records.
    EXPECT_EQ(std::string(table->DescAbsoluteURL.Get().Buffer()),
              Path("table.zlm/a.txt") + "|" + Path("table.zlm/b.txt"));
    EXPECT_EQ(Contents(Path("table.zlm/b.txt")), "second");
}

TEST_F(Zel6MediaTest, ContainerTemplatesExtractUnderTheirNamesLastPart)
{
    Save(Path("tpl.xml"), "<templates/>");
    // Dots in a template name separate folders and the last part names the file: "a.b.c" becomes
    // templates/a/b/c.template. A null `mExpected` marks a name that must give no template path,
    // here one that climbs out with "..".
    const struct
    {
        const char* mName;
        const char* mExpected;
    } cases[] = {{"a.b.c", "container.zlm/templates/a/b/c.template"}, {"x/../../evil.c", nullptr}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mName);
        const std::string path = MakeFile(
            [&](KZel& zel) {
                WriteDefinitions6(zel, {"Container"});
                WriteObjects6(zel, [&] {
                    WriteObject6(zel, "Container", "Container::Box", "", [&] {
                        zel.FieldWriteI("Version", 100);
                        WriteBlock(zel, "Properties70", [&] { WriteStringProperty(zel, "templateName", test.mName); });
                        WriteContent(zel, Path("tpl.xml"), "tpl.xml");
                    });
                });
            },
            "container.zel");
        // Both cases write container.zel, so the second replaces the first file while the
        // container.zlm folder of the first read remains.
        KZelScene* read = ReadPath(path);
        ASSERT_TRUE(read && mRead);
        KZelContainer* box = KZelCheckedCast<KZelContainer>(Member(*read, KZelContainer::ClassId, "Box"));
        ASSERT_NE(box, nullptr);
        if (test.mExpected) {
            EXPECT_EQ(std::string(box->TemplatePath.Get().Buffer()), Path(test.mExpected));
            EXPECT_EQ(Contents(Path(test.mExpected)), "<templates/>");
        } else {
            EXPECT_TRUE(box->TemplatePath.Get().IsEmpty());
        }
    }
    // Nothing reached outside the folder of the test.
    EXPECT_FALSE(fs::exists(fs::path(Path("")).parent_path().parent_path() / "evil.template"));
}

TEST_F(Zel6MediaTest, ACacheMissingAtItsPathIsFoundBesideTheFile)
{
    Save(Path("beside.pc2"), "cache");
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const std::string path = MakeFile(
            [&](KZel& zel) {
                WriteDefinitions6(zel, {"Cache"});
                WriteObjects6(zel, [&] {
                    WriteObject6(zel, "Cache", "Cache::Points", "", [&] {
                        zel.FieldWriteI("Version", 100);
                        WriteBlock(zel, "Properties70", [&] {
                            // The relative name matches the file saved above, while the absolute
                            // one lies in a folder that doesn't exist. The read has to keep the
                            // first and replace the second with the path beside the scene file.
                            WriteStringProperty(zel, "CacheFileName", "beside.pc2");
                            WriteStringProperty(zel, "CacheAbsoluteFileName", "/nonexistent-folder/beside.pc2");
                        });
                    });
                });
            },
            binary ? "cache.zel" : "cache-text.zel", binary);
        KZelScene* read = ReadPath(path);
        ASSERT_TRUE(read && mRead);
        KZelCache* cache = KZelCheckedCast<KZelCache>(Member(*read, KZelCache::ClassId, "Points"));
        ASSERT_NE(cache, nullptr);
        KString relative;
        KString absolute;
        cache->GetCacheFileName(relative, absolute);
        EXPECT_EQ(std::string(relative.Buffer()), "beside.pc2");
        EXPECT_EQ(std::string(absolute.Buffer()), Path("beside.pc2"));
    }
}

TEST_F(Zel6MediaTest, TextureFileNamesAreCleanedAndGetARelativeName)
{
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const std::string path = MakeFile(
            [&](KZel& zel) {
                WriteDefinitions6(zel, {"Texture"});
                WriteObjects6(zel, [&] {
                    WriteObject6(zel, "Texture", "Texture::Wood", "", [&] {
                        // Neither the maps folder nor wood.png is created, so the expected names
                        // follow from the text alone: "maps/.." cancels out, and what remains is
                        // wood.png relative to the scene file's folder.
                        zel.FieldWriteS("FileName", Path("maps/../wood.png").c_str());
                    });
                });
            },
            binary ? "names.zel" : "names-text.zel", binary);
        KZelScene* read = ReadPath(path);
        ASSERT_TRUE(read && mRead);
        KZelFileTexture* wood = KZelCheckedCast<KZelFileTexture>(Member(*read, KZelFileTexture::ClassId, "Wood"));
        ASSERT_NE(wood, nullptr);
        EXPECT_EQ(std::string(wood->GetFileName()), Path("wood.png"));
        EXPECT_EQ(std::string(wood->GetRelativeFileName()), "wood.png");
    }
}

TEST_F(Zel6MediaTest, SwitcherIndicesCountTheScenesCameras)
{
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        const std::string path = MakeFile(
            [&](KZel& zel) {
                WriteDefinitions6(zel, {"Model"});
                WriteObjects6(zel, [&] {
                    // The scene holds A then B, while "CameraIndexName" below lists B then A. The
                    // opposite orders make an index that was left unconverted show up in the
                    // checks.
                    WriteObject6(zel, "Model", "Model::A", "Camera");
                    WriteObject6(zel, "Model", "Model::B", "Camera");
                    WriteObject6(zel, "Model", "Model::Camera Switcher", "CameraSwitcher", [&] {
                        zel.FieldWriteI("CameraId", 1);
                        zel.FieldWriteBegin("CameraIndexName");
                        zel.FieldWriteS("Model::B");
                        zel.FieldWriteS("Model::A");
                        zel.FieldWriteEnd();
                    });
                });
                zel.FieldWriteBegin("Takes");
                zel.FieldWriteBlockBegin();
                zel.FieldWriteS("Current", "Cut");
                zel.FieldWriteBegin("Take");
                zel.FieldWriteS("Cut");
                zel.FieldWriteBlockBegin();
                // The nesting is Takes, Take "Cut", Model, then the stored channel. The model name
                // has to match the switcher object above for the curve to reach it.
                zel.FieldWriteBegin("Model");
                zel.FieldWriteS("Model::Camera Switcher");
                zel.FieldWriteBlockBegin();
                KFCurveNode* node = KFCurveNodeCreate("Camera Index", "Camera Index", "Integer");
                // Inside the lambda, a failed ASSERT returns from the lambda alone, not from the
                // test.
                ASSERT_NE(node, nullptr);
                if (!node->FCurveGet())
                    node->FCurveSet(KFCurveCreate(), true);
                // Keys at 1, 2 and 3 seconds, each with its second as value. The first two are
                // valid positions in the two-name list, counted from 1; the third lies past its
                // end.
                for (int value : {1, 2, 3}) {
                    KTime time;
                    time.SetSecondDouble(value);
                    node->FCurveGet()->KeySetValue(node->FCurveGet()->KeyAdd(time), static_cast<float>(value));
                }
                node->ZelStore(&zel, false, true, true, "Channel", true, KFCurve::eZelStoreVersion4005);
                node->Destroy();
                // Closes Model, Take and Takes from the inside out, each block before its record.
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            },
            binary ? "switcher.zel" : "switcher-text.zel", binary);
        KZelScene* read = ReadPath(path);
        ASSERT_TRUE(read && mRead);
        KZelCameraSwitcher* switcher = read->GlobalCameraSettings().GetCameraSwitcher();
        ASSERT_NE(switcher, nullptr);
        ASSERT_EQ(switcher->GetCameraNameCount(), 2u);
        // The name list keeps the order of the record, without the "Model::" prefix.
        EXPECT_STREQ(switcher->GetCameraName(0), "B");
        KZelAnimStack* stack =
            KZelCheckedCast<KZelAnimStack>(read->FindSrcObject(KZelAnimStack::ClassId, "Cut", 0));
        ASSERT_NE(stack, nullptr);
        KZelAnimLayer* layer = KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
        KZelProperty index = switcher->CameraIndex;
        KZelAnimCurveNode* curveNode = index.GetCurveNode(layer, false);
        ASSERT_NE(curveNode, nullptr);
        KZelAnimCurve* curve = curveNode->GetCurve(0u);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyGetCount(), 3);
        // Index 1 names B, the scene's second camera, so it becomes 2. Index 2 names A, the first
        // camera, and becomes 1. Index 3 has no name and stays 3.
        EXPECT_EQ(curve->KeyGetValue(0), 2.0f);
        EXPECT_EQ(curve->KeyGetValue(1), 1.0f);
        EXPECT_EQ(curve->KeyGetValue(2), 3.0f);
    }
}

TEST_F(Zel6MediaTest, BlendShapeChannelsTakeTheValueAndAnimationOfTheirTargetsProperty)
{
    KZelMesh* mesh = KZelMesh::Create(mScene, "Face");
    KZelBlendShape* blend = KZelBlendShape::Create(mScene, "Smile");
    KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, "Open");
    KZelShape* target = KZelShape::Create(mScene, "Smile.Open");
    ASSERT_TRUE(mesh && blend && channel && target);
    ASSERT_GE(mesh->AddDeformer(blend), 0);
    ASSERT_TRUE(blend->AddBlendShapeChannel(channel));
    ASSERT_TRUE(channel->AddTargetShape(target, 100.0));
    // The mesh property carries the target shape's name, "Smile.Open", which is also the blend
    // shape's and the channel's names joined by a dot.
    KZelProperty weight = KZelProperty::Create(mesh, DTDouble, "Smile.Open");
    weight.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    // 40 differs from both key values, 10 and 60, so the static value and the animation are
    // checked independently of each other.
    const double forty = 40.0;
    weight.Set(&forty, eZelTypeDouble);
    KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take");
    KZelAnimLayer* layer = KZelAnimLayer::Create(stack, "Base");
    KZelAnimCurveNode* node = weight.GetCurveNode(layer, true);
    ASSERT_NE(node, nullptr);
    KZelAnimCurve* curve = node->CreateCurve(node->GetName(), 0u);
    ASSERT_NE(curve, nullptr);
    curve->KeySetValue(curve->KeyAdd(KTime(0)), 10.0f);
    curve->KeySetValue(curve->KeyAdd(KTime(1000)), 60.0f);

    mReader = MakeReader();
    // Runs this one fix-up directly on a scene built in memory. No file is read; the reader is
    // there to supply the implementation object that the call takes.
    KZel6Content::FixBlendShapeChannels(*mReader->GetImpl(), *mScene);
    EXPECT_EQ(channel->DeformPercent.Get(), 40.0);
    // Looks on the same layer that animates the mesh property, since the copied keys have to
    // belong to the same take.
    KZelAnimCurveNode* copied = channel->DeformPercent.GetCurveNode(layer, false);
    ASSERT_NE(copied, nullptr);
    KZelAnimCurve* keys = copied->GetCurve(0u);
    ASSERT_NE(keys, nullptr);
    // The count and the second key's value and time together show that the keys came across with
    // their times, not just the current value.
    ASSERT_EQ(keys->KeyGetCount(), 2);
    EXPECT_EQ(keys->KeyGetValue(1), 60.0f);
    EXPECT_EQ(keys->KeyGetTime(1).Get(), 1000);
}

} // namespace
