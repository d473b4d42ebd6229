// The version-6 writer's deformers, caches, bindings, materials, textures and media: what
// each record holds, and what embedding a file does when the file is not there.

#include "zel6_writer_fixture.h"

#include "cache/kzelcache.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelskin.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvertexcachedeformer.h"
#include "geometry/kzelvideo.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"
#include "shading/kzelbindingtable.h"
#include "shading/kzelbindingtableentry.h"
#include "shading/kzelimplementation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zel6writertest;

// The vector type in which the material tests set and read colours.
typedef zelVectorTemplate3<double> Double3;

/// The doubles of the named field of the current block.
std::vector<double> Doubles(KZel& zel, const char* name)
{
    // A missing field gives an empty list, so callers check the size before indexing; it also
    // keeps FieldReadEnd paired with a FieldReadBegin that succeeded.
    std::vector<double> values;
    if (!zel.FieldReadBegin(name))
        return values;
    // Each read moves on to the next value, so the count is taken once and run down to zero.
    for (int i = zel.FieldReadGetCount(); i > 0; --i)
        values.push_back(zel.FieldReadD());
    zel.FieldReadEnd();
    return values;
}

/// The property record of that name in the block's lines, or "".
std::string PropertyLine(const std::vector<std::string>& block, const std::string& name)
{
    // The closing quote is part of the search, so asking for "Diffuse" does not find a property
    // whose name only begins that way.
    const int at = FindLine(block, "Property: \"" + name + "\"");
    return at < 0 ? std::string() : block[static_cast<size_t>(at)];
}

// Bytes computed from their index alone, the same in every run, so that a piece lost, repeated or
// moved in the file shows in the comparison. The first three are 0, 221 and 187: for index 1, 7919
// >> 3 is 989, and 989 modulo 256 is 221.
std::string Bytes(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 7919u) >> 3);
    return bytes;
}

// Adds helpers for files on disk and for videos that refer to them. Record contents are checked in
// ASCII text where lines are enough, and through ReadBack on a binary file where embedded bytes or
// exact doubles matter.
class Zel6ShadingTest : public Zel6WriterTest
{
protected:
    // The stream is a temporary, closed at the end of its statement, so the file is complete when
    // the path is returned. Empty bytes give an empty file, which one test needs.
    std::string MakeFile(const char* name, const std::string& bytes)
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Only stores the path. The file need not exist, which the tests of failed embedding depend
    // on.
    KZelVideo* Video(const char* name, const std::string& path)
    {
        KZelVideo* video = KZelVideo::Create(mScene, name);
        video->SetFileName(path.c_str());
        return video;
    }
};

TEST_F(Zel6ShadingTest, ClustersCarryTheirBindingRelativeToTheLink)
{
    KZelCluster* cluster = KZelCluster::Create(mScene, "Arm");
    KZelXMatrix link;
    // Both matrices have a rotation and a translation, and the second a scale too, so a product
    // taken in the wrong order or without the inverse would give other numbers.
    link.SetTRS(KZelVector4(1, 2, 3, 0), KZelVector4(30, 0, 45, 0), KZelVector4(1, 1, 1, 0));
    KZelXMatrix transform;
    transform.SetTRS(KZelVector4(-4, 0.5, 2, 0), KZelVector4(0, 60, 10, 0), KZelVector4(2, 2, 2, 0));
    cluster->SetTransformLinkMatrix(link);
    cluster->SetTransformMatrix(transform);
    cluster->AddControlPointIndex(4, 0.75);
    cluster->SetUserData("id", "data");
    cluster->SetLinkMode(KZelCluster::eNormalize);
    KZelCluster* totalOne = KZelCluster::Create(mScene, "Leg");
    // The second cluster exists for its mode alone: this one is written as "Total1", while
    // normalize has no Mode field.
    totalOne->SetLinkMode(KZelCluster::eTotalOne);

    const std::string bytes = Write(mScene, kBinary);
    ASSERT_TRUE(mWritten) << mErrorId;
    ReadBack file(bytes);
    KZel& zel = file.Zel();
    ASSERT_TRUE(file.Enter({"Objects", "Deformer"}));
    EXPECT_EQ(zel.FieldGetInstanceCount("Mode"), 0) << "normalize mode has no field";
    // The file holds the transform relative to the link, the link's inverse times the transform,
    // and not the matrix that was set.
    const KZelXMatrix expected = link.Inverse() * transform;
    const std::vector<double> written = Doubles(zel, "Transform");
    ASSERT_EQ(written.size(), 16u);
    // Compared with a tolerance, since the writer may round the last digits of the product
    // differently.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(written[static_cast<size_t>(i)], static_cast<const double*>(expected)[i], 1e-12) << i;
    const std::vector<double> linked = Doubles(zel, "TransformLink");
    ASSERT_EQ(linked.size(), 16u);
    // Index 12 is the x translation of the link matrix, 1, so the link itself is stored as it was
    // set.
    EXPECT_NEAR(linked[12], 1.0, 1e-12);
    // The fallback of -1 is no valid index, so a missing field cannot pass for the expected 4.
    EXPECT_EQ(zel.FieldReadI("Indexes", -1), 4);
    EXPECT_EQ(zel.FieldReadD("Weights", 0.0), 0.75);
    EXPECT_EQ(zel.FieldGetInstanceCount("AssociateModel"), 0);
    EXPECT_EQ(zel.FieldGetInstanceCount("TransformParent"), 0);
    // The first block has to be left before the path to the second can be entered from the top.
    // The number after # counts from zero, so #1 is Leg.
    file.Leave();
    ASSERT_TRUE(file.Enter({"Objects", "Deformer#1"}));
    EXPECT_STREQ(zel.FieldReadC("Mode", ""), "Total1");
}

TEST_F(Zel6ShadingTest, SkinsCachesAndImplementations)
{
    KZelSkin* skin = KZelSkin::Create(mScene, "Skin");
    skin->SetDeformAccuracy(25.0);
    // Caches that a deformer plays; one the caller keeps out of files.
    KZelVertexCacheDeformer* player = KZelVertexCacheDeformer::Create(mScene, "Player");
    KZelCache* hidden = KZelCache::Create(mScene, "Hidden");
    hidden->SetObjectFlags(KZelObject::eZelObjectFlagInternal, true);
    KZelCache* shown = KZelCache::Create(mScene, "Shown");
    // The hidden cache is connected first, so it is also the first one met on the deformer. It has
    // to be skipped without losing the shown one after it.
    ASSERT_TRUE(player->ConnectSrcObject(hidden));
    ASSERT_TRUE(player->ConnectSrcObject(shown));
    KZelImplementation* base = KZelImplementation::Create(mScene, "Base");
    // A clone by reference, so Derived refers to Base and the two have an order to keep in the
    // file.
    KZelObject* derived = base->Clone(KZelObject::eZelCloneReference, mScene);
    ASSERT_NE(derived, nullptr);
    derived->SetName("Derived");
    // The referring one comes first among the scene's objects; the referred one is written first.
    mScene->DisconnectSrcObject(base);
    // Disconnecting and connecting again moves Base behind Derived among the scene's sources, so
    // plain scene order would write them the wrong way round.
    mScene->ConnectSrcObject(base);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> top = TopLines(Block(text, "Deformer: \"Deformer::Skin\""));
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top[0], "Version: 100");
    EXPECT_EQ(top.back(), "Link_DeformAcuracy: 25");
    EXPECT_EQ(Count(text, "Cache: \"Cache::Hidden\""), 0);
    const std::vector<std::string> cache = {"Version: 100", "Properties60:  {"};
    EXPECT_EQ(TopLines(Block(text, "Cache: \"Cache::Shown\"")), cache);
    // The caller's own flag must survive the write, although the writer leaves the object out of
    // the file.
    EXPECT_TRUE(hidden->GetObjectFlags(KZelObject::eZelObjectFlagInternal));
    EXPECT_EQ(TopLines(Block(text, "Deformer: \"Deformer::Player\""))[0], "Version: 100");
    const size_t first = text.find("Implementation: \"Implementation::Base\"");
    const size_t second = text.find("Implementation: \"Implementation::Derived\"");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    // Compares positions in the text, which is why both records were first required to be found.
    EXPECT_LT(first, second);
}

TEST_F(Zel6ShadingTest, MaterialsCarryPremultipliedColoursForTheWriteOnly)
{
    KZelSurfacePhong* shiny = KZelSurfacePhong::Create(mScene, "Shiny");
    KZelTypedProperty<Double3>(shiny->FindProperty("ReflectionColor", true)).Set(Double3(1, 1, 1));
    KZelTypedProperty<double>(shiny->FindProperty("ReflectionFactor", true)).Set(0.5);
    KZelTypedProperty<Double3>(shiny->FindProperty("TransparentColor", true)).Set(Double3(0.5, 0.5, 0.5));
    KZelTypedProperty<double>(shiny->FindProperty("TransparencyFactor", true)).Set(1.0);
    // A property of the caller's own that bears a derived name.
    KZelTypedProperty<Double3>(KZelProperty::Create(shiny, DTDouble3, "Diffuse")).Set(Double3(0.1, 0.2, 0.3));
    ASSERT_NE(KZelSurfaceLambert::Create(mScene, "Matte"), nullptr);
    int properties = 0;
    // Counted after the caller's own Diffuse was added, so the total includes it.
    for (KZelProperty p = shiny->GetFirstProperty(); p.IsValid(); p = shiny->GetNextProperty(p))
        ++properties;

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> phong = Block(text, "Material: \"Material::Shiny\"");
    ASSERT_GE(phong.size(), 3u);
    EXPECT_EQ(phong[0], "Version: 102");
    EXPECT_EQ(phong[1], "ShadingModel: \"phong\"");
    // With a colour of 1 and a factor of 0.5 the file must hold 0.25, not the single product of
    // 0.5.
    EXPECT_EQ(PropertyLine(phong, "Reflectivity"), "    Property: \"Reflectivity\", \"double\", \"\",0.25");
    EXPECT_EQ(PropertyLine(phong, "Opacity"), "    Property: \"Opacity\", \"double\", \"\",0.5");
    // The file shows the derived value of 0.8, not the 0.1, 0.2, 0.3 that the caller stored under
    // the same name.
    EXPECT_EQ(PropertyLine(phong, "Diffuse"), "    Property: \"Diffuse\", \"Vector3D\", \"\",0.8,0.8,0.8");
    EXPECT_NE(PropertyLine(phong, "Specular"), "");
    const std::vector<std::string> lambert = Block(text, "Material: \"Material::Matte\"");
    // A Lambert material must lack the Phong values but still carry the four of the second loop.
    for (const char* name : {"Specular", "Shininess", "Reflectivity"})
        EXPECT_EQ(PropertyLine(lambert, name), "") << name;
    for (const char* name : {"Emissive", "Ambient", "Diffuse", "Opacity"})
        EXPECT_NE(PropertyLine(lambert, name), "") << name;

    // Afterwards: no derived property, and the caller's own with its value.
    int after = 0;
    for (KZelProperty p = shiny->GetFirstProperty(); p.IsValid(); p = shiny->GetNextProperty(p))
        ++after;
    // An equal count together with the two checks below shows that the derived properties are gone
    // and that the caller's Diffuse was not removed along with them.
    EXPECT_EQ(after, properties);
    EXPECT_FALSE(shiny->FindProperty("Reflectivity", true).IsValid());
    Double3 kept;
    ASSERT_TRUE(shiny->FindProperty("Diffuse", true).Get(&kept, eZelTypeDouble3));
    EXPECT_EQ(kept, Double3(0.1, 0.2, 0.3));
}

TEST_F(Zel6ShadingTest, TexturesAndLayeredTextures)
{
    KZelFileTexture* wood = KZelFileTexture::Create(mScene, "Wood");
    wood->SetFileName("/maps/wood.png");
    // This name already has the "Video::" prefix and Bark's has not; both must come out with
    // exactly one.
    wood->SetMediaName("Video::WoodClip");
    wood->SetAlphaSource(KZelTexture::eBlack);
    KZelFileTexture* bark = KZelFileTexture::Create(mScene, "Bark");
    bark->SetMediaName("Bark");
    KZelLayeredTexture* stack = KZelLayeredTexture::Create(mScene, "Stack");
    // The order of connecting sets the index of each input: Wood 0, Bark 1, Moss 2. The casts give
    // the list one element type.
    for (KZelTexture* input : {static_cast<KZelTexture*>(wood), static_cast<KZelTexture*>(bark),
                               static_cast<KZelTexture*>(KZelFileTexture::Create(mScene, "Moss"))})
        ASSERT_TRUE(stack->ConnectSrcObject(input));
    // Sets Bark alone, the middle input. The file then reads "BlendModes: 5,1,5", where 1 is the
    // added mode and the 5s belong to the inputs that were left as they were.
    ASSERT_TRUE(stack->SetTextureBlendMode(1, KZelLayeredTexture::EBlendMode(KZelLayerElementTexture::eAdd)));

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> top = TopLines(Block(text, "Texture: \"Texture::Wood\""));
    ASSERT_GE(top.size(), 9u);
    EXPECT_EQ(top[0], "Type: \"TextureVideoClip\"");
    EXPECT_EQ(top[1], "Version: 202");
    EXPECT_EQ(top[2], "TextureName: \"Texture::Wood\"");
    EXPECT_EQ(top[4], "Media: \"Video::WoodClip\"") << "a prefix is not doubled";
    EXPECT_EQ(top[5], "FileName: \"/maps/wood.png\"");
    // FindLine gives the position of the line, so this fixes its place in the record as well as
    // its presence.
    EXPECT_EQ(FindLine(top, "Texture_Alpha_Source: \"Alpha_Black\""), 9);
    EXPECT_EQ(FindLine(top, "Cropping: 0,0,0,0"), 10);
    EXPECT_GE(FindLine(TopLines(Block(text, "Texture: \"Texture::Bark\"")), "Media: \"Video::Bark\""), 0);
    const std::vector<std::string> layered = TopLines(Block(text, "LayeredTexture: \"LayeredTexture::Stack\""));
    ASSERT_GE(layered.size(), 3u);
    EXPECT_EQ(layered[0], "LayeredTexture: 100");
    EXPECT_EQ(layered.back(), "BlendModes: 5,1,5");
}

TEST_F(Zel6ShadingTest, VideosEmbedTheirFileOncePerFileAndOnlyInBinary)
{
    const std::string source = Bytes(600000);
    const std::string path = MakeFile("clip.avi", source);
    // Two videos on one path: the first carries the bytes, and the second must not store them
    // again.
    Video("First", path);
    Video("Second", path);
    Option("EMBEDDED", true);

    const std::string bytes = Write(mScene, kBinary);
    ASSERT_TRUE(mWritten) << mErrorId;
    ReadBack file(bytes);
    KZel& zel = file.Zel();
    ASSERT_TRUE(file.Enter({"Objects", "Video"}));
    EXPECT_EQ(zel.FieldReadI("Version", 0), 101);
    EXPECT_EQ(zel.FieldReadI("OriginalFormat", 0), 1);
    // The full path is stored along with the bytes.
    EXPECT_STREQ(zel.FieldReadS("Filename", ""), path.c_str());
    int size = 0;
    const char* content = static_cast<const char*>(zel.FieldReadR("Content", &size));
    ASSERT_NE(content, nullptr);
    // The length is checked before memcmp, which reads as many bytes as the source has.
    ASSERT_EQ(size, 600000);
    EXPECT_EQ(std::memcmp(content, source.data(), source.size()), 0);
    file.Leave();
    ASSERT_TRUE(file.Enter({"Objects", "Video#1"}));
    ASSERT_TRUE(zel.FieldReadBegin("Content"));
    // The second video still has its Content field, but with no value in it.
    EXPECT_EQ(zel.FieldReadGetCount(), 0) << "stored once";
    zel.FieldReadEnd();
    file.Leave();

    const std::string text = Write(mScene, kAscii, "ZEL201000", "ascii.zel");
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> top = TopLines(Block(text, "Video: \"Video::First\""));
    // The option is still on, so the ASCII mode alone accounts for the absence of these lines. The
    // relative name is written in either case.
    for (const char* absent : {"Version", "OriginalFormat", "OriginalFilename", "Content"})
        EXPECT_EQ(FindLine(top, std::string(absent) + ":"), -1) << absent;
    EXPECT_GE(FindLine(top, "RelativeFilename: \"clip.avi\""), 0);
}

TEST_F(Zel6ShadingTest, MediaThatCannotBeEmbeddedAreToldAndTheRestIsWritten)
{
    // Opening a pipe for reading normally waits until something opens it for writing, and nothing
    // here does. A writer that simply opened the path would hang on this case instead of reporting
    // it.
    ASSERT_EQ(mkfifo(Path("pipe.avi").c_str(), 0600), 0);
    std::filesystem::create_directories(Path("folder.avi"));
    // The link exists but its target does not, so looking at the link itself is not enough to tell
    // that there is a file.
    std::filesystem::create_symlink(Path("gone.avi"), Path("dangling.avi"));
    const struct
    {
        const char* mName;
        // Decides all the expectations of a case: true means a successful write, no error and one
        // Content value; false means a failed write, error 7 and an empty Content field. An empty
        // file counts as embedded.
        bool mEmbedded;
    } cases[] = {{"missing.avi", false}, {"pipe.avi", false}, {"folder.avi", false},
                 {"dangling.avi", false}, {"empty.avi", true}};
    MakeFile("empty.avi", "");
    Option("EMBEDDED", true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // A new scene for every case, so that the file has a single video and earlier failures do
        // not carry over. Video creates its object in mScene, hence the assignment.
        mScene = KZelScene::Create(mManager, c.mName);
        Video("Clip", Path(c.mName));
        // Something to be written besides the video: finding its Model record, and the Takes
        // section later, shows that the failure did not cut the file short.
        AddNode("After");
        const std::string bytes = Write(mScene, kBinary);
        EXPECT_EQ(mWritten, c.mEmbedded);
        EXPECT_EQ(mErrorId, c.mEmbedded ? -1 : 7);
        // A failed write still ends with a closed file, which is why it can be opened and read
        // below.
        EXPECT_TRUE(mClosed) << "the rest of the file is kept";
        ReadBack file(bytes);
        ASSERT_TRUE(file.Opened());
        KZel& zel = file.Zel();
        ASSERT_TRUE(file.Enter({"Objects", "Video"}));
        ASSERT_TRUE(zel.FieldReadBegin("Content"));
        EXPECT_EQ(zel.FieldReadGetCount(), c.mEmbedded ? 1 : 0);
        zel.FieldReadEnd();
        file.Leave();
        ASSERT_TRUE(file.Enter({"Objects", "Model"}));
        file.Leave();
        EXPECT_EQ(zel.FieldGetInstanceCount("Takes"), 1);
    }
}

TEST_F(Zel6ShadingTest, AStereoCameraWritesItsEyesAndEmbedsItsPrecomputedFile)
{
    KZelCameraStereo* rig = KZelCameraStereo::Create(mScene, "Rig");
    AddNode("RigNode")->SetNodeAttribute(rig);
    // Each eye gets a camera and a node of its own, and the rig then refers to the camera.
    for (const char* eye : {"Left", "Right"}) {
        KZelCamera* camera = KZelCamera::Create(mScene, eye);
        AddNode(eye)->SetNodeAttribute(camera);
        ASSERT_TRUE(std::string(eye) == "Left" ? rig->SetLeftCamera(camera) : rig->SetRightCamera(camera));
    }
    rig->PrecompFileName.Set(KString(MakeFile("rig.precomp", "precomputed").c_str()));
    Option("EMBEDDED", true);

    const std::string text = Write(mScene);
    ASSERT_TRUE(mWritten) << mErrorId;
    const std::vector<std::string> top = TopLines(Block(text, "Model: \"Model::RigNode\""));
    const int flags = FindLine(top, "TypeFlags: \"CameraStereo\"");
    ASSERT_GE(flags, 0);
    // The stereo part follows its type flags directly, so its place is checked relative to that
    // line.
    EXPECT_EQ(top[static_cast<size_t>(flags) + 1], "Version: 100");
    EXPECT_EQ(FindLine(top, "PrecompFileContent"), -1) << "ASCII never embeds";
    int geometryVersions = 0;
    // Whole lines are compared and counted. One match would mean that an eye is missing from the
    // rig's record.
    for (const std::string& line : top)
        geometryVersions += line == "GeometryVersion: 124" ? 1 : 0;
    EXPECT_EQ(geometryVersions, 2) << "one camera body per eye";

    ReadBack file(Write(mScene, kBinary, "ZEL201000", "binary.zel"));
    ASSERT_TRUE(mWritten) << mErrorId;
    // RigNode was added before the nodes of the eyes, and its record is the one read here.
    ASSERT_TRUE(file.Enter({"Objects", "Model"}));
    int size = 0;
    const char* content = static_cast<const char*>(file.Zel().FieldReadR("PrecompFileContent", &size));
    // The 11 bytes of "precomputed", read by length, as raw data has no terminator to rely on.
    ASSERT_EQ(size, 11);
    EXPECT_EQ(std::string(content, 11), "precomputed");
}

TEST_F(Zel6ShadingTest, BindingTablesFillTheirRelativeLocationAndEmbedTheirDescription)
{
    const std::string description = MakeFile("shader.xml", "<shader/>");
    KZelBindingTable* table = KZelBindingTable::Create(mScene, "Table");
    table->DescAbsoluteURL.Set(KString(description.c_str()));
    KZelBindingTableEntry& entry = table->AddNewEntry();
    entry.SetSource("Color");
    // The flag says which side of the entry the type belongs to: true for the source, false for
    // the destination, as the order of the four strings in the file shows.
    entry.SetEntryType("KZelPropertyEntry", true);
    entry.SetDestination("diffuse");
    entry.SetEntryType("ZelSemanticEntry", false);
    Option("EMBEDDED", true);

    const std::string bytes = Write(mScene, kBinary);
    ASSERT_TRUE(mWritten) << mErrorId;
    // The table in memory must not gain the relative location that the file receives.
    EXPECT_STREQ(table->DescRelativeURL.Get().Buffer(), "") << "the relative location is the file's";
    ReadBack file(bytes);
    KZel& zel = file.Zel();
    ASSERT_TRUE(file.Enter({"Objects", "BindingTable"}));
    // With the description embedded there are two Version fields in the record; with the location
    // skipped, further down, only one is left.
    EXPECT_EQ(zel.FieldGetInstanceCount("Version"), 2);
    // The strings are read in sequence, each call taking the next: source, its type, destination,
    // its type.
    ASSERT_TRUE(zel.FieldReadBegin("Entry"));
    EXPECT_STREQ(zel.FieldReadS(), "Color");
    EXPECT_STREQ(zel.FieldReadS(), "KZelPropertyEntry");
    EXPECT_STREQ(zel.FieldReadS(), "diffuse");
    EXPECT_STREQ(zel.FieldReadS(), "ZelSemanticEntry");
    zel.FieldReadEnd();
    // Entered from inside the BindingTable block, so the path names only the inner block.
    ASSERT_TRUE(file.Enter({"File"}));
    EXPECT_STREQ(zel.FieldReadS("RelativeFilename", ""), "shader.xml");
    int size = 0;
    const char* content = static_cast<const char*>(zel.FieldReadR("Content", &size));
    ASSERT_EQ(size, 9);
    EXPECT_EQ(std::string(content, 9), "<shader/>");
    file.Leave();

    // A location listed among the skipped properties is not embedded.
    KZelProperty skipped = mSettings->GetProperty("Export|AdvOptGrp|Zel|Embedded_Skipped_Properties");
    ASSERT_TRUE(skipped.IsValid());
    // The list is a settings property whose children each name a property to skip. It is filled
    // between the two writes with EMBEDDED still on, so the list alone explains why the second
    // file has no File block.
    KZelTypedProperty<KString>(KZelProperty::Create(skipped, DTString, "#0")).Set(KString("DescAbsoluteURL"));
    ReadBack again(Write(mScene, kBinary, "ZEL201000", "skipped.zel"));
    ASSERT_TRUE(mWritten) << mErrorId;
    ASSERT_TRUE(again.Enter({"Objects", "BindingTable"}));
    EXPECT_EQ(again.Zel().FieldGetInstanceCount("Version"), 1);
    EXPECT_EQ(again.Zel().FieldGetInstanceCount("File"), 0);
}

} // namespace
