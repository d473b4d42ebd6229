// Shading records of version-7 files: materials with the single-value colours of older
// readers, file and layered textures, videos with their embedded media, binding tables and
// containers; written, read back, and read from records the test makes.

#include "zel7_reader_fixture.h"

#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelsurfacelambert.h"
#include "geometry/kzelsurfacephong.h"
#include "geometry/kzelvideo.h"
#include "object/kzeldatatype.h"
#include "scene/kzelcontainer.h"
#include "shading/kzelbindingtable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace zel7readertest;
typedef zelVectorTemplate3<double> Double3;

// Returns the document's first object of class T with exactly this name, or null. A null document
// also gives null, because the loop condition tests it before each step.
template <typename T>
T* Find(KZelDocument* document, const char* name)
{
    for (int i = 0; document && i < document->GetSrcObjectCount(T::ClassId); ++i) {
        KZelObject* object = document->GetSrcObject(T::ClassId, i);
        if (std::strcmp(object->GetName(), name) == 0)
            return static_cast<T*>(object);
    }
    return nullptr;
}

/// The values after the four texts of the first "P" line of that property in the text.
std::string PValues(const std::string& text, const std::string& name)
{
    // The closing quote is part of the search, so "Diffuse" does not match a line for
    // "DiffuseColor". A property without a line gives an empty string, which the tests use to
    // check for absence.
    for (const std::string& line : Lines(text)) {
        const size_t at = line.find("P: \"" + name + "\"");
        if (at == std::string::npos)
            continue;
        size_t pos = at;
        // Four quoted texts have eight quotes, so the loop stops at the closing quote of the
        // fourth. The comma follows it and the values begin two characters on: a line ending in
        // "A",0.25,0.25,0.25 gives 0.25,0.25,0.25.
        for (int quotes = 0; quotes < 8 && pos != std::string::npos; ++quotes)
            pos = line.find('"', pos + 1);
        return pos == std::string::npos ? std::string() : line.substr(pos + 2);
    }
    return std::string();
}

// Adds a way to hand-make files holding chosen records, for cases the writer would not produce
// itself, such as old versions or values out of range.
class Zel7ShadingTest : public Zel7ReaderTest
{
protected:
    // Wraps the caller's records in a complete file: document, definitions for the given types,
    // objects, then connections. The callbacks write only the contents of their block, and without
    // links the connection block is written empty.
    std::string Made(const char* name, std::initializer_list<const char*> types,
                     const std::function<void(KZel&)>& objects, const std::function<void(KZel&)>& links = nullptr,
                     bool binary = false)
    {
        return MakeFile(
            Path(name),
            [&](KZel& zel) {
            WriteSceneDocument(zel);
            WriteDefinitions(zel, types);
            zel.FieldWriteBegin("Objects");
            zel.FieldWriteBlockBegin();
            objects(zel);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBegin("Connections");
            zel.FieldWriteBlockBegin();
            if (links)
                links(zel);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            },
            binary);
    }

    // Collects blend mode and alpha for each layer until a getter refuses the index. The length of
    // the result is therefore the number of layers, and comparing the lists checks that as well.
    static void Layers(KZelLayeredTexture& layered, std::vector<std::pair<int, double>>& layers)
    {
        layers.clear();
        KZelLayeredTexture::EBlendMode mode;
        double alpha = 0.0;
        for (int i = 0; layered.GetTextureBlendMode(i, mode) && layered.GetTextureAlpha(i, alpha); ++i)
            layers.emplace_back(static_cast<int>(mode), alpha);
    }
};

// ---------------------------------------------------------------------------------------
// Materials

TEST_F(Zel7ShadingTest, OlderColoursAreWrittenForTheRecordAndTheMaterialStaysAsItWas)
{
    KZelSurfacePhong* phong = KZelSurfacePhong::Create(mScene, "Shiny");
    // The older single values fold colour and factor together: diffuse becomes 0.5 * 0.5 = 0.25
    // per channel, and opacity becomes 1 - 1.0 * 0.25 = 0.75.
    phong->GetDiffuseColor().Set(Double3(0.5, 0.5, 0.5));
    phong->GetDiffuseFactor().Set(0.5);
    phong->GetTransparentColor().Set(Double3(1.0, 1.0, 1.0));
    phong->GetTransparencyFactor().Set(0.25);
    phong->GetReflectionColor().Set(Double3(1.0, 1.0, 1.0));
    phong->GetReflectionFactor().Set(0.5);
    // A property of the material's own under an older name keeps its value.
    KZelSurfaceLambert* lambert = KZelSurfaceLambert::Create(mScene, "Matte");
    // The name clashes with one the writer uses for its older colours, so this value must survive
    // the write on the material.
    KZelProperty own = KZelProperty::Create(lambert, DTDouble3, "Diffuse");
    const Double3 nine(9.0, 9.0, 9.0);
    own.Set(&nine, eZelTypeDouble3, false);

    const std::string text = Write(mScene);
    // The text is cut at the material's own name, so the first matching line found after it
    // belongs to this record and not to an earlier one.
    const std::string shiny = text.substr(text.find("\"Material::Shiny\""));
    EXPECT_EQ(PValues(shiny, "Diffuse"), "0.25,0.25,0.25") << shiny.substr(0, 3000);
    EXPECT_EQ(PValues(shiny, "Opacity"), "0.75");
    EXPECT_EQ(PValues(shiny, "Reflectivity"), "0.25");
    EXPECT_NE(shiny.find("ShadingModel: \"phong\""), std::string::npos);
    // The older properties exist for the file only; after the write the material must not have
    // gained them.
    EXPECT_FALSE(phong->FindProperty("Diffuse").IsValid());
    EXPECT_FALSE(phong->FindProperty("Opacity").IsValid());
    const std::string matte = text.substr(text.find("\"Material::Matte\""));
    // The file shows the worked-out colour and not the 9 held by the property of the same name.
    EXPECT_EQ(PValues(matte, "Diffuse"), "0.8,0.8,0.8") << matte.substr(0, 3000);
    EXPECT_EQ(PValues(matte, "Reflectivity"), "") << "a Lambert has no reflection";
    Double3 kept;
    ASSERT_TRUE(lambert->FindProperty("Diffuse").IsValid());
    lambert->FindProperty("Diffuse").Get(&kept, eZelTypeDouble3);
    EXPECT_EQ(kept, nine);

    KZelScene* read = Import(Path("scene.zel"));
    ASSERT_TRUE(mImported);
    KZelSurfacePhong* readPhong = Find<KZelSurfacePhong>(read, "Shiny");
    ASSERT_NE(readPhong, nullptr);
    // The factor returns as 0.5, not as the folded 0.25, so the current properties were read and
    // the older ones did not overwrite them.
    EXPECT_EQ(readPhong->GetDiffuseFactor().Get(), 0.5);
    EXPECT_EQ(readPhong->GetTransparencyFactor().Get(), 0.25);
}

TEST_F(Zel7ShadingTest, ShadingModelsAndOlderMaterialsAsRead)
{
    const std::string path = Made("materials.zel", {"Material"}, [](KZel& zel) {
        WriteObject(zel, "Material", 10, "Material::Blinn", "", [&] {
            zel.FieldWriteI("Version", 102);
            zel.FieldWriteS("ShadingModel", "blinn");
        });
        // There is no shading model in the record or in the object's subtype, and it is expected
        // to be read as a Phong material.
        WriteObject(zel, "Material", 11, "Material::Default", "", [&] { zel.FieldWriteI("Version", 102); });
        for (int version : {101, 102}) {
            const std::string name = "Material::Old" + std::to_string(version);
            // The ids come out as 113 and 114, clear of the 10 and 11 used above. The two records
            // differ only in id, name and version, so any difference in the result comes from the
            // version.
            WriteObject(zel, "Material", 12 + version, name.c_str(), "lambert", [&] {
                zel.FieldWriteI("Version", version);
                zel.FieldWriteBegin("Properties70");
                zel.FieldWriteBlockBegin();
                WriteP(zel, "Opacity", "double", "Number", "", [&] { zel.FieldWriteD(0.25); });
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            });
        }
    });
    KZelScene* read = Import(path);
    ASSERT_TRUE(mImported);
    KZelSurfacePhong* blinn = Find<KZelSurfacePhong>(read, "Blinn");
    ASSERT_NE(blinn, nullptr);
    EXPECT_EQ(blinn->GetShadingModel().Get(), KString("blinn"));
    KZelSurfacePhong* plain = Find<KZelSurfacePhong>(read, "Default");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetShadingModel().Get(), KString("Phong"));
    KZelSurfaceLambert* old = Find<KZelSurfaceLambert>(read, "Old101");
    ASSERT_NE(old, nullptr);
    // Version 101 turns the stored opacity into transparency, 1 - 0.25 = 0.75. Version 102 does
    // not, as the last check shows.
    EXPECT_EQ(old->GetTransparencyFactor().Get(), 0.75);
    KZelSurfaceLambert* current = Find<KZelSurfaceLambert>(read, "Old102");
    ASSERT_NE(current, nullptr);
    EXPECT_NE(current->GetTransparencyFactor().Get(), 0.75);
}

// ---------------------------------------------------------------------------------------
// Layered textures

TEST_F(Zel7ShadingTest, FileLayersStayWhenTheTexturesAreConnected)
{
    // The first case has modes 3, 31 and -1: 3 is kept and the two out of range become 5. Of its
    // alphas, 0.5 is kept, 2.0 is cut to 1.0 and the absent third is taken as 1.0.
    struct Case
    {
        // In the second case 0 and 29 are both accepted as modes, and the alpha of -1.0 is raised
        // to 0.0.
        std::vector<int> mModes;
        std::vector<double> mAlphas;
        std::vector<std::pair<int, double>> mExpected;
    } cases[] = {{{3, 31, -1}, {0.5, 2.0}, {{3, 0.5}, {5, 1.0}, {5, 1.0}}},
                 // More alphas than layers: the rest has nowhere to go.
                 {{3, 0, 29}, {0.5, -1.0, 0.25, 0.125, 0.75}, {{3, 0.5}, {0, 0.0}, {29, 0.25}}}};
    for (const Case& c : cases) {
        const std::string path = Made(
            "layers.zel", {"Texture", "LayeredTexture"},
            [&](KZel& zel) {
                for (int i = 0; i < 3; ++i) {
                    const std::string name = "Texture::T" + std::to_string(i);
                    WriteObject(zel, "Texture", 10 + i, name.c_str(), "", [&] { zel.FieldWriteI("Version", 202); });
                }
                WriteObject(zel, "LayeredTexture", 20, "LayeredTexture::Stack", "", [&] {
                    zel.FieldWriteI("LayeredTexture", 101);
                    // All modes are values of one field, and the alphas likewise, so a layer is
                    // matched to its values by position.
                    zel.FieldWriteBegin("BlendModes");
                    for (int mode : c.mModes)
                        zel.FieldWriteI(mode);
                    zel.FieldWriteEnd();
                    zel.FieldWriteBegin("Alphas");
                    for (double alpha : c.mAlphas)
                        zel.FieldWriteD(alpha);
                    zel.FieldWriteEnd();
                });
            },
            [](KZel& zel) {
                // Connects textures 10, 11 and 12 to the layered texture 20. Connections follow
                // the objects in the file, so the layers are already read when the textures
                // arrive; connecting must neither add layers nor reset them.
                for (int i = 0; i < 3; ++i) {
                    WriteLink(zel, "OO", [&] {
                        zel.FieldWriteLL(10 + i);
                        zel.FieldWriteLL(20);
                    });
                }
            });
        KZelScene* read = Import(path);
        ASSERT_TRUE(mImported);
        KZelLayeredTexture* layered = Find<KZelLayeredTexture>(read, "Stack");
        ASSERT_NE(layered, nullptr);
        ASSERT_EQ(layered->GetSrcObjectCount(KZelTexture::ClassId), 3);
        std::vector<std::pair<int, double>> layers;
        Layers(*layered, layers);
        EXPECT_EQ(layers, c.mExpected);
    }
}

TEST_F(Zel7ShadingTest, LayersRoundTripAndOlderFilesTakeAlphasFromTheTextures)
{
    KZelLayeredTexture* layered = KZelLayeredTexture::Create(mScene, "Stack");
    KZelFileTexture* first = KZelFileTexture::Create(mScene, "First");
    KZelFileTexture* second = KZelFileTexture::Create(mScene, "Second");
    // The order of the connections decides the layer index: "First" is layer 0 and "Second" is
    // layer 1. The modes and alphas below are set by that index.
    layered->ConnectSrcObject(first);
    layered->ConnectSrcObject(second);
    ASSERT_TRUE(layered->SetTextureBlendMode(0, static_cast<KZelLayeredTexture::EBlendMode>(3)));
    ASSERT_TRUE(layered->SetTextureAlpha(0, 0.5));
    ASSERT_TRUE(layered->SetTextureBlendMode(1, static_cast<KZelLayeredTexture::EBlendMode>(7)));
    ASSERT_TRUE(layered->SetTextureAlpha(1, 0.25));
    // The textures' own alphas differ from the 0.5 and 0.25 of the layers, so the result tells
    // which of the two the reader used.
    first->Alpha.Set(0.125);
    second->Alpha.Set(1.0);
    struct Case
    {
        const char* mVersion;
        int mMode;
        std::vector<std::pair<int, double>> mExpected;
    } cases[] = {{"ZEL201200", kBinary, {{3, 0.5}, {7, 0.25}}},
                 {"ZEL201200", kAscii, {{3, 0.5}, {7, 0.25}}},
                 {"ZEL201100", kBinary, {{3, 0.125}, {7, 1.0}}},
                 // No version asked for: the writer's current one.
                 {"", kBinary, {{3, 0.5}, {7, 0.25}}}};
    for (const Case& c : cases) {
        const std::string bytes = Write(mScene, c.mMode, c.mVersion, "stack.zel");
        ASSERT_TRUE(mWritten);
        ReadBack back(bytes);
        ASSERT_TRUE(back.Enter({"Objects", "LayeredTexture"}));
        // The older version is written without layer alphas. Its expected values are therefore the
        // textures' 0.125 and 1.0, while the blend modes still come from the file.
        EXPECT_EQ(back.Zel().FieldGetInstanceCount("Alphas"), std::strcmp(c.mVersion, "ZEL201100") == 0 ? 0 : 1);
        KZelScene* read = Import(Path("stack.zel"));
        ASSERT_TRUE(mImported) << c.mVersion;
        KZelLayeredTexture* readLayered = Find<KZelLayeredTexture>(read, "Stack");
        ASSERT_NE(readLayered, nullptr);
        std::vector<std::pair<int, double>> layers;
        Layers(*readLayered, layers);
        EXPECT_EQ(layers, c.mExpected) << c.mVersion << " mode " << c.mMode;
    }
}

// ---------------------------------------------------------------------------------------
// Textures, bindings

TEST_F(Zel7ShadingTest, FileTexturesAndBindingTablesComeBack)
{
    KZelFileTexture* texture = KZelFileTexture::Create(mScene, "Wood");
    texture->SetFileName("/textures/wood.png");
    texture->SetRelativeFileName("wood.png");
    KZelVector2 translation(0.25, 0.5);
    texture->SetUVTranslation(translation);
    texture->SetAlphaSource(KZelTexture::eBlack);
    // Four different numbers, so that swapped sides would show in the checks below.
    texture->SetCropping(1, 2, 3, 4);
    KZelBindingTable* table = KZelBindingTable::Create(mScene, "Table");
    KZelBindingTableEntry& entry = table->AddNewEntry();
    entry.SetSource("Shader|color");
    // The flag picks the end of the binding: true for the source, false for the destination. The
    // read-back check asks for the destination's type with false.
    entry.SetEntryType("KZelPropertyEntryView", true);
    entry.SetDestination("diffuse");
    entry.SetEntryType("KZelSemanticEntryView", false);
    for (int mode : {kAscii, kBinary}) {
        Write(mScene, mode, "ZEL201200", "texture.zel");
        KZelScene* read = Import(Path("texture.zel"));
        ASSERT_TRUE(mImported);
        KZelFileTexture* wood = Find<KZelFileTexture>(read, "Wood");
        ASSERT_NE(wood, nullptr);
        EXPECT_EQ(KString(wood->GetFileName()), KString("/textures/wood.png"));
        EXPECT_EQ(wood->GetUVTranslation()[1], 0.5);
        EXPECT_EQ(wood->GetAlphaSource(), KZelTexture::eBlack);
        EXPECT_EQ(wood->GetCroppingLeft(), 1);
        EXPECT_EQ(wood->GetCroppingTop(), 2);
        EXPECT_EQ(wood->GetCroppingRight(), 3);
        EXPECT_EQ(wood->GetCroppingBottom(), 4);
        KZelBindingTable* readTable = Find<KZelBindingTable>(read, "Table");
        ASSERT_NE(readTable, nullptr);
        ASSERT_EQ(readTable->GetEntryCount(), 1u);
        EXPECT_STREQ(readTable->GetEntry(0).GetSource(), "Shader|color");
        EXPECT_STREQ(readTable->GetEntry(0).GetEntryType(false), "KZelSemanticEntryView");
    }
}

// ---------------------------------------------------------------------------------------
// Videos

TEST_F(Zel7ShadingTest, EmbeddedVideosTravelInTheFileAndSequencesNever)
{
    const std::string clip = Path("clip.avi");
    const std::string bytes = std::string("RIFF") + std::string(60, '\x07');
    // The temporary stream closes at the end of the statement, so all 64 bytes are on disk before
    // the writer looks for the clip.
    std::ofstream(clip, std::ios::binary) << bytes;
    KZelVideo* video = KZelVideo::Create(mScene, "Clip");
    video->SetFileName(clip.c_str());
    KZelVideo* sequence = KZelVideo::Create(mScene, "Frames");
    sequence->SetFileName(clip.c_str());
    // It names the same existing file as the clip, so being a sequence is the only reason for its
    // media to be left out.
    sequence->SetImageSequence(true);
    Option("EMBEDDED", true);
    const std::string file = Write(mScene, kBinary, "ZEL201200", "embedded.zel");
    ASSERT_TRUE(mWritten);
    EXPECT_LT(mErrorId, 0);
    // With the original gone, the bytes found after the import can only have come from the scene
    // file.
    ASSERT_EQ(std::remove(clip.c_str()), 0);

    KZelScene* read = Import(Path("embedded.zel"));
    ASSERT_TRUE(mImported);
    KZelVideo* readVideo = Find<KZelVideo>(read, "Clip");
    ASSERT_NE(readVideo, nullptr);
    // Re-pointed at the copy the read extracted.
    const std::string moved = readVideo->GetFileName().Buffer();
    EXPECT_NE(moved, clip);
    EXPECT_EQ(ReadBytes(moved), bytes) << moved;
    KZelVideo* readSequence = Find<KZelVideo>(read, "Frames");
    ASSERT_NE(readSequence, nullptr);
    // Nothing was extracted for the sequence, so its file name stays as written even though that
    // file no longer exists.
    EXPECT_EQ(KString(readSequence->GetFileName()), KString(clip.c_str()));
    ASSERT_NE(file.find("Content"), std::string::npos);

    // Text carries the bytes as well.
    std::ofstream(clip, std::ios::binary) << bytes;
    Write(mScene, kAscii, "ZEL201200", "embedded-text.zel");
    ASSERT_TRUE(mWritten);
    ASSERT_EQ(std::remove(clip.c_str()), 0);
    KZelScene* text = Import(Path("embedded-text.zel"));
    ASSERT_TRUE(mImported);
    KZelVideo* textVideo = Find<KZelVideo>(text, "Clip");
    ASSERT_NE(textVideo, nullptr);
    EXPECT_EQ(ReadBytes(textVideo->GetFileName().Buffer()), bytes);
}

TEST_F(Zel7ShadingTest, OnlyRegularFilesAreEmbedded)
{
    KZelVideo* video = KZelVideo::Create(mScene, "Folder");
    // An empty name makes this the test's folder itself, which exists but is not a regular file.
    // The other video names a file that does not exist at all.
    video->SetFileName(Path("").c_str());
    KZelVideo* missing = KZelVideo::Create(mScene, "Missing");
    missing->SetFileName(Path("none.avi").c_str());
    Option("EMBEDDED", true);
    Write(mScene, kBinary, "ZEL201200", "folder.zel");
    EXPECT_TRUE(mWritten);
    // Media that cannot be embedded is reported through the error id, yet the write still succeeds
    // and the video objects stay in the file.
    EXPECT_EQ(mErrorId, 7);
    KZelScene* read = Import(Path("folder.zel"));
    ASSERT_TRUE(mImported);
    EXPECT_NE(Find<KZelVideo>(read, "Missing"), nullptr);
}

// ---------------------------------------------------------------------------------------
// Containers

TEST_F(Zel7ShadingTest, ContainerTemplatesStayInsideTheMediaFolder)
{
    // The first two names hold a path separator and a step to the parent folder; only the third is
    // a plain name.
    for (const char* name : {"a/b", "..", "pack.ok"}) {
        const std::string path = Made("container.zel", {"Container"}, [&](KZel& zel) {
            WriteObject(zel, "Container", 10, "Container::Box", "", [&] {
                zel.FieldWriteI("Version", 100);
                zel.FieldWriteBegin("Properties70");
                zel.FieldWriteBlockBegin();
                WriteP(zel, "templateName", "KString", "", "", [&] { zel.FieldWriteS(name); });
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
                zel.FieldWriteBegin("Content");
                const char data[] = "<templates/>";
                // One is taken off sizeof for the terminating zero, leaving the 12 characters that
                // the read must give back.
                zel.FieldWriteR(data, static_cast<int>(sizeof data - 1));
                zel.FieldWriteEnd();
            });
        }, nullptr, true);
        KZelScene* read = Import(path);
        ASSERT_TRUE(mImported) << name;
        KZelContainer* container = Find<KZelContainer>(read, "Box");
        ASSERT_NE(container, nullptr) << name;
        const std::string written = container->GetContainerTemplate()->ContainerTemplatePath.Get().Buffer();
        if (std::strcmp(name, "pack.ok") == 0) {
            // The dot splits the name into folder and file, so "pack.ok" is extracted as
            // pack/ok.template under the templates folder.
            EXPECT_NE(written.find("templates/pack/ok.template"), std::string::npos) << written;
            EXPECT_EQ(ReadBytes(written), "<templates/>");
        } else {
            // A refused name leaves the path empty but does not fail the import, and the container
            // itself is still there.
            EXPECT_TRUE(written.empty()) << name << ": " << written;
        }
    }
    struct stat info;
    // A non-zero result from stat means that no such file exists, so nothing from the name "a/b"
    // ended up directly in the test's folder.
    EXPECT_NE(stat(Path("b.template").c_str(), &info), 0);
}

} // namespace
