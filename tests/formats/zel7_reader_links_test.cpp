// The version-7 reader's links: connections, references to other documents, document
// information, and embedded media with the objects that use them.

#include "zel7_reader_fixture.h"

#include "assets/kzellibrary.h"
#include "geometry/kzelfiletexture.h"
#include "geometry/kzellayeredtexture.h"
#include "geometry/kzelsurfacematerial.h"
#include "io/kzeleventreferenceddocument.h"
#include "object/kzelevents.h"
#include "platform/environment.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelthumbnail.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zel7readertest;
namespace fs = std::filesystem;

// Writes small version-7 files record by record, reads them back, and checks how objects,
// properties, documents and extracted media hang together afterwards. SceneFile frames the
// sections: its first callback writes inside the "Objects" block, its second at the top level,
// where Links or Embedding open a section of their own. ReadScene then imports the file, and the
// tests look the results up by name, without the type prefix the records carry. The media tests
// pair UrlHolder or ListHolder with Embedding, which share the object id 1 and the property name
// "Urls". Where a test needs a listener or the reader's own error, it skips ReadScene and drives
// the importer or a reader itself.
class Zel7ReadLinksTest : public Zel7ReaderTest
{
protected:
    /// The scene's file: a scene document, the types given, the objects, then the records.
    std::string SceneFile(const char* name, std::initializer_list<const char*> types,
                          const std::function<void(KZel&)>& objects, const std::function<void(KZel&)>& after,
                          bool binary = false)
    {
        // The types have to cover what the objects callback writes, because the reader passes over
        // records of a type the definitions do not list. The second callback runs after the
        // "Objects" section is closed, so it has to open its own section.
        return MakeFile(Path(name), [&](KZel& zel) {
            WriteSceneDocument(zel);
            WriteDefinitions(zel, types);
            zel.FieldWriteBegin("Objects");
            zel.FieldWriteBlockBegin();
            objects(zel);
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            after(zel);
        }, binary);
    }
    KZelScene* ReadScene(const std::string& path)
    {
        // The expectation is a non-fatal one, since a fatal gtest assertion cannot stand in a
        // method that returns a value. The scene therefore comes back even after a failed import,
        // and the caller's lookups still run.
        KZelScene* read = Import(path);
        EXPECT_TRUE(mImported) << mImporter->GetLastErrorString();
        return read;
    }
    static void Links(KZel& zel, const std::function<void()>& records)
    {
        // The callback runs between the block's begin and end, so it writes link records only.
        zel.FieldWriteBegin("Connections");
        zel.FieldWriteBlockBegin();
        records();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    /// A node "Holder" (id 1) with a user text "Urls" of three entries.
    static void UrlHolder(KZel& zel) { ListHolder(zel, "a|b|c"); }
    /// A node "Holder" (id 1) with a user text "Urls" holding the list.
    static void ListHolder(KZel& zel, const char* urls)
    {
        // The id 1 and the name "Urls" must stay as they are: Embedding writes both into its
        // consumers, and Urls() looks the node up as "Holder".
        WriteObject(zel, "Model", 1, "Model::Holder", "Null", [&] {
            zel.FieldWriteBegin("Properties70");
            zel.FieldWriteBlockBegin();
            WriteP(zel, "Urls", "KString", "", "U", [&] { zel.FieldWriteS(urls); });
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
    }
    /// An "Embedding" of files (name, bytes), each used by that entry of the holder's "Urls".
    static void Embedding(KZel& zel, const std::vector<std::pair<std::string, std::string>>& files, int entry = 1)
    {
        zel.FieldWriteBegin("Embedding");
        zel.FieldWriteBlockBegin();
        // Each file gets a record of its own with name, content and consumers. An empty list still
        // writes the section, with nothing in it.
        for (const auto& file : files) {
            zel.FieldWriteBegin("File");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteS("Filename", file.first.c_str());
            zel.FieldWriteBegin("Content");
            // The byte count stands before the block that holds the bytes, so "WOOD" is announced
            // as 4. It comes from the string's size, not from a terminator, so zero bytes would be
            // counted too.
            zel.FieldWriteI(static_cast<int>(file.second.size()));
            zel.FieldWriteBlockBegin();
            zel.FieldWriteBegin("BinaryData");
            zel.FieldWriteR(file.second.data(), static_cast<int>(file.second.size()));
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBegin("Consumers");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteBegin("Consumer");
            // A consumer is an object id, a property name and an entry counted from zero. With
            // "a|b|c" the default entry 1 is the "b", which is why the tests expect the first and
            // last texts to survive.
            zel.FieldWriteLL(1);
            zel.FieldWriteS("Urls");
            zel.FieldWriteI(entry);
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        }
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    static std::string Urls(KZelScene* scene)
    {
        // A missing holder leaves the text empty, so the comparison in the test fails instead of
        // the process crashing. The result is copied into a std::string before the local KString
        // goes away.
        KZelObject* holder = scene->FindSrcObject(KZelNode::ClassId, "Holder");
        KString urls;
        if (holder)
            holder->FindProperty("Urls").Get(&urls, eZelTypeString);
        return urls.Buffer();
    }
    /// Every regular file below the folder.
    static std::vector<std::string> FilesBelow(const std::string& folder)
    {
        std::vector<std::string> files;
        // With an error code the iterator does not throw on a folder that is missing: it starts at
        // its end and the list stays empty.
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), folder).string());
        }
        // Directory iteration has no fixed order, so the paths are sorted before a test compares
        // them. Byte order puts "1/wood.png" ahead of "wood.png".
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(Zel7ReadLinksTest, ConnectionsOfEveryKind)
{
    // This comes before the read, since the "TemplatedType" record is looked up as a
    // TemplatedThing below.
    RegisterCustomClasses();
    const std::string path = SceneFile("links.zel", {"Model", "Texture", "LayeredTexture", "TemplatedType"},
                                       [](KZel& zel) {
        WriteObject(zel, "Model", 1, "Model::Parent", "Null");
        WriteObject(zel, "Model", 2, "Model::Child", "Null");
        WriteObject(zel, "Model", 3, "Model::Other", "Null");
        WriteObject(zel, "Texture", 4, "Texture::Wood", "");
        WriteObject(zel, "LayeredTexture", 5, "LayeredTexture::Layers", "");
        WriteObject(zel, "TemplatedType", 6, "TemplatedType::Thing", "");
    }, [](KZel& zel) {
        // Each kind with its values in the file's order: ids and property names.
        const auto link = [&](const char* kind, std::initializer_list<std::pair<int64_t, const char*>> ends) {
            WriteLink(zel, kind, [&] {
                for (const auto& end : ends) {
                    // Zero passes the test because it is a real id, the root node's. An end with
                    // both parts writes the id first and the name after it, so {6, "Kept"} becomes
                    // 6, "Kept".
                    if (end.first >= 0)
                        zel.FieldWriteLL(end.first);
                    if (end.second)
                        zel.FieldWriteS(end.second);
                }
            });
        };
        Links(zel, [&] {
            // The source stands first and the destination second: node 2 goes under node 1. The
            // same link follows again and must not add a second child.
            link("OO", {{2, nullptr}, {1, nullptr}});
            link("OO", {{2, nullptr}, {1, nullptr}});
            link("OD", {{1, nullptr}, {0, nullptr}});
            // Repeated on purpose, like the node link above, but with the opposite outcome: the
            // layered texture ends with two sources, both the same texture.
            link("OO", {{4, nullptr}, {5, nullptr}});
            link("OO", {{4, nullptr}, {5, nullptr}});
            // Both ends are one object, so the link is dropped. "Other" is used here because
            // nothing valid gives it a parent, which leaves its missing parent as the proof.
            link("OO", {{3, nullptr}, {3, nullptr}});
            // The object is the source and the property the destination, so three values follow
            // the kind: 3, 6 and "Kept".
            link("OP", {{3, nullptr}, {6, "Kept"}});
            link("PP", {{6, "Kept"}, {6, "Unsaved"}});
            // With an object as destination the property is linked to that object's root property,
            // which is what the check on "Parent" looks at.
            link("PO", {{6, "Kept"}, {1, nullptr}});
            // Object 6 has no such property, so nothing is linked. The source count of 1 on
            // "Parent" shows that only the link from "Kept" arrived.
            link("PO", {{6, "NoSuchProperty"}, {1, nullptr}});
            // This kind carries one end only. The source is left out because it is the document
            // being read.
            link("EP", {{6, "Kept"}});
            // No record has the id 99. The link is passed over and the read goes on, as the single
            // child of "Parent" shows.
            link("OO", {{99, nullptr}, {1, nullptr}});
            // Kinds are matched by exact case. Were "oo" or the "XX" after it taken as "OO",
            // "Other" would end up under "Parent".
            link("oo", {{3, nullptr}, {1, nullptr}});
            link("XX", {{3, nullptr}, {1, nullptr}});
            // The root node never goes under a node: it would go with it.
            link("OO", {{0, nullptr}, {2, nullptr}});
        });
    });
    KZelScene* read = ReadScene(path);
    KZelNode* parent = static_cast<KZelNode*>(read->FindSrcObject(KZelNode::ClassId, "Parent"));
    KZelNode* other = static_cast<KZelNode*>(read->FindSrcObject(KZelNode::ClassId, "Other"));
    KZelObject* thing = read->FindSrcObject(TemplatedThing::ClassId, "Thing");
    ASSERT_TRUE(parent && other && thing);
    EXPECT_EQ(parent->GetChildCount(), 1) << "a link made twice is made once";
    EXPECT_EQ(parent->GetParent(), read->GetRootNode()) << "OD reads as OO";
    EXPECT_EQ(other->GetParent(), nullptr) << "no object is its own source, nor reached by other kinds";
    KZelObject* layers = read->FindSrcObject(KZelLayeredTexture::ClassId, "Layers");
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->GetSrcObjectCount(KZelTexture::ClassId), 2) << "a texture may fill two layers";
    const KZelProperty kept = thing->FindProperty("Kept");
    EXPECT_TRUE(kept.IsConnectedSrcObject(other));
    EXPECT_TRUE(kept.IsConnectedSrcObject(read)) << "EP: the document read";
    EXPECT_TRUE(thing->FindProperty("Unsaved").IsConnectedSrcProperty(kept));
    EXPECT_TRUE(parent->GetRootProperty().IsConnectedSrcProperty(kept));
    EXPECT_EQ(parent->GetSrcPropertyCount(), 1);
    // The link from the root node to "Child" must have been refused. Otherwise the root would hang
    // below one of its own descendants.
    EXPECT_EQ(read->GetRootNode()->GetParent(), nullptr);
    // Clearing is part of the check: the root node has to outlive its children and be readable on
    // the next line.
    read->Clear();
    EXPECT_EQ(read->GetRootNode()->GetChildCount(), 0);
}

TEST_F(Zel7ReadLinksTest, DocumentInformationOfAnyCaseOfUserData)
{
    // The "Documents" section is written by hand because the information record has to sit inside
    // the document's own block.
    const std::string path = MakeFile(Path("info.zel"), [](KZel& zel) {
        zel.FieldWriteBegin("Documents");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteI("Count", 1);
        zel.FieldWriteBegin("Document");
        zel.FieldWriteLL(1000);
        zel.FieldWriteS("Scene");
        zel.FieldWriteS("Scene");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteLL("RootNode", 0);
        zel.FieldWriteBegin("SceneInfo");
        zel.FieldWriteS("SceneInfo::GlobalInfo");
        zel.FieldWriteBlockBegin();
        // Written in lower case on purpose. The title below can only arrive if the reader accepts
        // this spelling.
        zel.FieldWriteS("Type", "userdata");
        zel.FieldWriteBegin("MetaData");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("Title", "Lower case");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    KZelScene* read = ReadScene(path);
    ASSERT_NE(read->GetDocumentInfo(), nullptr);
    EXPECT_STREQ(read->GetDocumentInfo()->mTitle.Buffer(), "Lower case");
}

TEST_F(Zel7ReadLinksTest, ThumbnailsTakeTheirSizeFromTheirRecords)
{
    const std::string path = SceneFile("thumbnails.zel", {"Thumbnail"}, [](KZel& zel) {
        // The size and the number of bytes are separate arguments, so a record can carry fewer
        // bytes than its size calls for. All pixel bytes are 7, which sets them apart from zero
        // fill.
        const auto thumbnail = [&](int64_t id, const char* name, int size, int bytes, bool custom) {
            WriteObject(zel, "Thumbnail", id, name, "", [&] {
                zel.FieldWriteI("Format", 0);
                zel.FieldWriteI("Size", size);
                std::vector<unsigned char> pixels(static_cast<size_t>(bytes), 7);
                zel.FieldWriteBegin("ImageData");
                zel.FieldWriteArrayBytes(bytes, pixels.data());
                zel.FieldWriteEnd();
                if (!custom)
                    return;
                zel.FieldWriteBegin("Properties70");
                zel.FieldWriteBlockBegin();
                WriteP(zel, "CustomWidth", "int", "", "", [&] { zel.FieldWriteI(2); });
                WriteP(zel, "CustomHeight", "int", "", "", [&] { zel.FieldWriteI(3); });
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            });
        };
        // A custom size takes its sides from the properties that follow it in the record.
        thumbnail(1, "Thumbnail::Custom", KZelThumbnail::eCUSTOM_SIZE, 18, true);
        // A 64 by 64 image of three bytes a pixel needs 64 * 64 * 3 = 12288 bytes, but only five
        // are written.
        thumbnail(2, "Thumbnail::Short", KZelThumbnail::e64x64, 5, false);
    }, [](KZel&) {}, true);
    KZelScene* read = ReadScene(path);
    KZelThumbnail* custom = static_cast<KZelThumbnail*>(read->FindSrcObject(KZelThumbnail::ClassId, "Custom"));
    KZelThumbnail* shortOne = static_cast<KZelThumbnail*>(read->FindSrcObject(KZelThumbnail::ClassId, "Short"));
    ASSERT_TRUE(custom && shortOne);
    // The sides 2 and 3 give 2 * 3 * 3 = 18 bytes, just what the record holds, so the whole image
    // is compared.
    ASSERT_EQ(custom->GetSizeInBytes(), 18u);
    EXPECT_EQ(std::vector<unsigned char>(custom->GetThumbnailImage(), custom->GetThumbnailImage() + 18),
              std::vector<unsigned char>(18, 7));
    ASSERT_EQ(shortOne->GetSizeInBytes(), 64u * 64u * 3u);
    const unsigned char* image = shortOne->GetThumbnailImage();
    // The length follows the size, not the data: five bytes come from the file, the sixth and
    // seventh are zero, and so is the last one at index 12287.
    EXPECT_EQ(std::vector<unsigned char>(image, image + 7), (std::vector<unsigned char>{7, 7, 7, 7, 7, 0, 0}));
    EXPECT_EQ(image[64 * 64 * 3 - 1], 0);
}

TEST_F(Zel7ReadLinksTest, ExternalReferencesResolveAgainstLoadedLibraries)
{
    // A library loaded beside the scene holds the material the file refers to.
    KZelLibrary* library = KZelLibrary::Create(mManager, "Shared");
    KZelObject* material = mManager->CreateNewObjectFromClassId(KZelSurfaceMaterial::ClassId, "Steel", library);
    ASSERT_NE(material, nullptr);
    // Only the object's name differs between the two files made here: "Steel" exists in the
    // library and "Gold" does not. Everything else about the reference stays the same.
    const auto file = [&](const char* name, const char* objectName) {
        return MakeFile(Path(name), [&](KZel& zel) {
            WriteSceneDocument(zel);
            zel.FieldWriteBegin("References");
            zel.FieldWriteBlockBegin();
            // This record describes the referenced document, and its values are what the listener
            // hears. The "Reference" record after it names the single object inside that document.
            zel.FieldWriteBegin("FilePathUrl");
            zel.FieldWriteS("shared.zel");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteS("ObjectType", "Library");
            zel.FieldWriteBegin("DocumentPath");
            zel.FieldWriteS("Shared");
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBegin("Reference");
            zel.FieldWriteS("Reference_1");
            zel.FieldWriteS("External");
            zel.FieldWriteBlockBegin();
            zel.FieldWriteBegin("Object");
            zel.FieldWriteS(objectName);
            zel.FieldWriteEnd();
            zel.FieldWriteBegin("DocumentPath");
            zel.FieldWriteS("Shared");
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            WriteDefinitions(zel, {"Material"});
            zel.FieldWriteBegin("Objects");
            zel.FieldWriteBlockBegin();
            // The last argument ties the object to the reference by name. The object keeps its own
            // name, "Painted", while its reference leads to "Steel".
            WriteObject(zel, "Material", 1, "Material::Painted", "Phong", [] {}, "Reference_1");
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
        });
    };

    // The referenced document is announced to whoever listens on the document read.
    struct Listener : kzelevents::KZelListener
    {
        // The four fields are joined with bars so that one comparison covers them all. An empty
        // parent name shows as two bars side by side.
        void OnReferenced(const KZelEventReferencedDocument* event)
        {
            heard.push_back(std::string(event->mDocumentName.Buffer()) + "|" + event->mObjectType.Buffer() + "|" +
                            event->mParentFullName.Buffer() + "|" + event->mFilePathUrl.Buffer());
        }
        std::vector<std::string> heard;
    } listener;
    // The scene is created by hand because the listener has to be bound before the read starts.
    // Import would hand the scene over only when the read is done.
    KZelScene* read = KZelScene::Create(mManager, "Read");
    listener.Bind(*read, &Listener::OnReferenced);
    ASSERT_TRUE(mImporter->Initialize(file("resolved.zel", "Material::Steel").c_str(), -1, mSettings));
    ASSERT_TRUE(mImporter->Import(read)) << mImporter->GetLastErrorString();
    EXPECT_EQ(listener.heard, std::vector<std::string>{"Shared|Library||shared.zel"});
    KZelObject* painted = read->FindSrcObject(KZelSurfaceMaterial::ClassId, "Painted");
    ASSERT_NE(painted, nullptr);
    EXPECT_EQ(painted->GetReferenceTo(), material);

    // Older files nest the path one "Document" record per level.
    KZelLibrary* outer = KZelLibrary::Create(mManager, "Outer");
    KZelDocument* inner = KZelDocument::Create(mManager, "Inner");
    // The link makes the path from "Outer" to "Inner" that the nested records below have to
    // follow.
    ASSERT_TRUE(outer->ConnectSrcObject(inner));
    KZelObject* nested = mManager->CreateNewObjectFromClassId(KZelSurfaceMaterial::ClassId, "Deep", inner);
    const std::string older = MakeFile(Path("older.zel"), [](KZel& zel) {
        WriteSceneDocument(zel);
        zel.FieldWriteBegin("References");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBegin("Reference");
        zel.FieldWriteS("Reference_1");
        zel.FieldWriteS("External");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBegin("Object");
        zel.FieldWriteS("Material::Deep");
        zel.FieldWriteEnd();
        // The outermost document comes first and each level sits in the block of the one above.
        // The innermost has an empty block, which ends the path.
        zel.FieldWriteBegin("Document");
        zel.FieldWriteS("Outer");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBegin("Document");
        zel.FieldWriteS("Inner");
        zel.FieldWriteBlockBegin();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
        WriteDefinitions(zel, {"Material"});
        zel.FieldWriteBegin("Objects");
        zel.FieldWriteBlockBegin();
        WriteObject(zel, "Material", 1, "Material::Painted", "Phong", [] {}, "Reference_1");
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    });
    KZelScene* third = Import(older, "Third");
    ASSERT_TRUE(mImported) << mImporter->GetLastErrorString();
    KZelObject* deep = third->FindSrcObject(KZelSurfaceMaterial::ClassId, "Painted");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->GetReferenceTo(), nested);

    // A reference that nothing resolves: error 8, and the read still succeeds.
    std::unique_ptr<KZelReaderZel7> reader = MakeReader();
    // A reader is driven directly because its error has to be seen although the read returned
    // true. The library "Shared" is still loaded, so only the object's name fails to resolve.
    ASSERT_TRUE(Open(*reader, file("unresolved.zel", "Material::Gold")));
    KZelScene* other = KZelScene::Create(mManager, "Other");
    EXPECT_TRUE(reader->Read(other));
    EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eDocumentNotSupported);
    KZelObject* unresolved = other->FindSrcObject(KZelSurfaceMaterial::ClassId, "Painted");
    // The object is made all the same. Only its reference is missing.
    ASSERT_NE(unresolved, nullptr);
    EXPECT_EQ(unresolved->GetReferenceTo(), nullptr);
}

TEST_F(Zel7ReadLinksTest, EmbeddedFilesLandInTheMediaFolderAndTheirUsersFollow)
{
    const std::string path = SceneFile("scene.zel", {"Model"}, &UrlHolder, [](KZel& zel) {
        // Both names end in "wood.png", so the second file goes to a numbered subfolder. Both also
        // name entry 1, so the second replaces the path that the first had put there.
        Embedding(zel, {{"textures/wood.png", "WOOD"}, {"C:/x/wood.png", "SECOND"}});
    }, true);
    KZelScene* read = ReadScene(path);
    // The media folder lies beside the scene's file and has its name, with .zlm in place of .zel.
    const std::string media = Path("scene.zlm");
    EXPECT_EQ(FilesBelow(media), (std::vector<std::string>{"1/wood.png", "wood.png"}));
    EXPECT_EQ(ReadBytes(media + "/wood.png"), "WOOD");
    EXPECT_EQ(ReadBytes(media + "/1/wood.png"), "SECOND");
    // Each user points at the file made for it: the second one's name was taken.
    EXPECT_EQ(Urls(read), "a|" + media + "/1/wood.png|c");
    ASSERT_NE(read->GetDocumentInfo(), nullptr);
    // The stored folder ends in a slash, unlike the path the test builds.
    EXPECT_STREQ(read->GetDocumentInfo()->EmbeddedUrl.Get().Buffer(), (media + "/").c_str());

    // Read again: nothing is overwritten.
    std::ofstream(media + "/wood.png", std::ios::trunc) << "KEPT";
    read = ReadScene(path);
    EXPECT_EQ(ReadBytes(media + "/wood.png"), "KEPT");
    // Two files from the first read and two more from the second, which found both names taken and
    // chose new ones.
    EXPECT_EQ(FilesBelow(media).size(), 4u);
}

TEST_F(Zel7ReadLinksTest, AUsersEntryIsCountedAsTheListsTokens)
{
    // The number a file gives counts the list's entries as the list's readers do: an empty text
    // between two bars is no entry. "@" stands for the file extracted.
    const struct
    {
        // The list as written to the file, empty texts included. Rewriting drops them: "|a|b|"
        // with entry 1 replaced comes back as "a|@".
        const char* mUrls;
        // Counted from zero over the texts that are not empty. In "a||b" entry 1 is the "b", not
        // the gap between the bars.
        int mEntry;
        // An entry past the last text replaces nothing: "a|b||" has only entries 0 and 1, so entry
        // 2 leaves "a|b". An empty list has no entry 0 and stays empty.
        const char* mExpected;
    } cases[] = {{"a||b", 1, "a|@"},    {"a||b", 0, "@|b"},   {"|a|b|", 1, "a|@"},
                 {"a|b||", 2, "a|b"},   {"a|b|c", 1, "a|@|c"}, {"", 0, ""}};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << "'" << c.mUrls << "' entry " << c.mEntry);
        // Each row gets a name, and so a media folder, of its own. In a shared folder "wood.png"
        // would be taken after the first row and the expected paths would be wrong.
        const std::string name = "list" + std::to_string(i);
        const std::string path = SceneFile((name + ".zel").c_str(), {"Model"},
                                           [&](KZel& zel) { ListHolder(zel, c.mUrls); },
                                           [&](KZel& zel) { Embedding(zel, {{"wood.png", "WOOD"}}, c.mEntry); }, true);
        KZelScene* read = ReadScene(path);
        std::string expected = c.mExpected;
        const size_t at = expected.find('@');
        if (at != std::string::npos)
            expected.replace(at, 1, Path((name + ".zlm").c_str()) + "/wood.png");
        EXPECT_EQ(Urls(read), expected);
    }
}

TEST_F(Zel7ReadLinksTest, NamesFromTheFileNeverLeaveTheMediaFolder)
{
    const std::string path = SceneFile("names.zel", {"Model"}, &UrlHolder, [](KZel& zel) {
        // Only the last part of a path is used, whichever way the path is rooted. The last two
        // entries leave no usable name and make no file.
        Embedding(zel, {{"../up.png", "1"}, {"/abs/olute.png", "2"}, {"C:/drive.png", "3"}, {"//host/share/unc.png", "4"},
                        {"..", "5"}, {"", "6"}});
    });
    ReadScene(path);
    // The whole scratch folder is listed, not just the media folder, so that "up.png" would show
    // if it landed one level up.
    EXPECT_EQ(FilesBelow(mFolder.Path()),
              (std::vector<std::string>{"names.zel", "names.zlm/drive.png", "names.zlm/olute.png",
                                        "names.zlm/unc.png", "names.zlm/up.png"}));
}

TEST_F(Zel7ReadLinksTest, AMediaFolderThatCannotBeMadeFallsBackToAPrivateOne)
{
    ScratchFolder temporary;
    // The environment belongs to the whole process, so the value is put back at the end. An empty
    // optional means the variable was not set, and it is then unset again.
    const std::optional<std::string> saved = platform::GetEnvironmentValue("TMPDIR");
    platform::SetEnvironmentValue("TMPDIR", temporary.Path().c_str());
    const std::string path = SceneFile("blocked.zel", {"Model"}, &UrlHolder, [](KZel& zel) {
        Embedding(zel, {{"wood.png", "WOOD"}});
    });
    // Something that is not a folder stands where the media folder would go.
    std::ofstream(Path("blocked.zlm")) << "in the way";
    KZelScene* read = ReadScene(path);
    const std::vector<std::string> files = FilesBelow(temporary.Path());
    // Exactly one file must appear in the temporary folder, which shows that the blocked path sent
    // the extraction here.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].find("zelmedia-"), std::string::npos);
    // The listed path is relative, so its first part is the private folder itself.
    const fs::path folder = fs::path(temporary.Path()) / fs::path(files[0]).begin()->string();
    // The mask keeps the permission bits alone. They must equal the owner's read, write and
    // execute, with nothing for group or others.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(Urls(read).find(files[0]), std::string::npos);

    // Without a temporary folder either, the files stay where they are and the read succeeds.
    platform::SetEnvironmentValue("TMPDIR", (temporary.Path() + "/no such folder").c_str());
    // The file "blocked.zlm" still stands in the way, so now both places fail. A reader is used
    // directly to see the error that a successful read leaves behind.
    std::unique_ptr<KZelReaderZel7> reader = MakeReader();
    ASSERT_TRUE(Open(*reader, path));
    KZelScene* other = KZelScene::Create(mManager, "Other");
    EXPECT_TRUE(reader->Read(other));
    EXPECT_EQ(reader->GetLastErrorID(), KZelReader::eUnidentifiedError);
    EXPECT_STREQ(reader->GetLastErrorString(), "Unable to create .zlm folder to extract embedded files.");
    // With nothing extracted the user's list stays as the file wrote it.
    EXPECT_EQ(Urls(other), "a|b|c");
    if (saved)
        platform::SetEnvironmentValue("TMPDIR", saved->c_str());
    else
        platform::UnsetEnvironmentValue("TMPDIR");
}

TEST_F(Zel7ReadLinksTest, ATakesOwnFileIsNeverOpened)
{
    ASSERT_TRUE(mScene->CreateAnimStack("Run"));
    // The file is written before the pipe exists, so only the read can meet it.
    Write(mScene, kBinary, "ZEL201200", "fifo.zel");
    // A reader that opened "Run.tak" would wait for a writer that never comes.
    ASSERT_EQ(mkfifo(Path("Run.tak").c_str(), 0600), 0);
    // A reader that opened the pipe would hang here, so the sign of failure is a test that does
    // not end, not a failed expectation.
    KZelScene* read = ReadScene(Path("fifo.zel"));
    EXPECT_NE(read->GetTakeInfo(KString("Run")), nullptr);
}

} // namespace
