// The external reference manager: its projects, URL lists and the searches.

#include "io/kzelxrefmanager.h"

#include "core/kpath.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "support/managerfixture.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zelsdk_2012_0;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Converts to std::string so that comparisons look at the characters and a failed check prints
// both texts.
std::string Text(const KString& text) { return text.Buffer(); }

// Building a std::string from a null pointer is undefined, so a null project name or URL becomes
// "(null)" and shows up as an ordinary mismatch.
std::string Text(const char* text) { return text ? text : "(null)"; }

// Supplies what the searches start from besides the project list: a property holding URLs
// separated by bars, and a document whose information carries three locations. Tests that need
// neither use plain TEST with a manager of their own.
class XRefTest : public zeltest::ObjectTest
{
protected:
    /// An object holding the URL list in a new property of the data type.
    KZelProperty Urls(const char* value, KZelDocument* document = nullptr, const KZelDataType& type = DTXRefUrl)
    {
        // A new object for each call keeps two URL lists in one test apart, even though the object
        // and property names repeat.
        KZelObject* object = Make<KZelObject>("object");
        // Membership is the link the property search follows from the property's object to a
        // document. Without it, the same URL list has no document folders to be sought in.
        if (document)
            document->AddMember(object);
        KZelProperty property = KZelProperty::Create(object, type, "Files");
        // Set takes an untyped address, so the type constant beside it must describe what it
        // points at: a KString here, whatever the property's own data type.
        const KString text(value);
        EXPECT_TRUE(property.Set(&text, eZelTypeString));
        return property;
    }

    // The arguments run in the order the folders are searched: embedded media, the document's own
    // file, then its source file. An empty string leaves that location out. The name "library"
    // matters too, because a project made from the document is registered under it.
    KZelDocument* Document(const std::string& embedded, const std::string& url, const std::string& source)
    {
        KZelDocument* document = Make<KZelDocument>("library");
        KZelDocumentInfo* info = document->GetDocumentInfo();
        EXPECT_NE(info, nullptr);
        info->EmbeddedUrl.Set(KString(embedded.c_str()));
        info->Url.Set(KString(url.c_str()));
        info->SrcDocumentUrl.Set(KString(source.c_str()));
        return document;
    }
};

} // namespace

// Empty pieces between bars are no entries, so "a||b" counts 2 and "||" counts 0. The count is the
// same from a plain string as from a property.
TEST_F(XRefTest, UrlLists)
{
    struct Case
    {
        const char* value;
        int count;
    } cases[] = {{"", 0}, {"|", 0}, {"||", 0}, {"a", 1}, {"a|b", 2}, {"a||b", 2}, {"|a|", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(KZelXRefManager::GetUrlCount(KString(c.value)), c.count) << c.value;
        EXPECT_EQ(KZelXRefManager::GetUrlCount(Urls(c.value)), c.count) << c.value;
    }
    // Five entries at indices 0 to 4, since the doubled bar takes up no index. Cleaning happens on
    // the way out: backslashes become slashes and ".." swallows the folder before it, so c\..\d at
    // index 1 reads "d".
    const KZelProperty property = Urls("a/./b||c\\..\\d|/abs/x|//server/share/y|C:\\z");
    EXPECT_EQ(Text(KZelXRefManager::GetUrl(property, 0)), "a/b");
    EXPECT_EQ(Text(KZelXRefManager::GetUrl(property, 1)), "d");
    EXPECT_EQ(Text(KZelXRefManager::GetUrl(property, 2)), "/abs/x");
    // An index past the end or below zero gives an empty string rather than an error, so callers
    // have to check the count to tell it from a real entry.
    EXPECT_EQ(Text(KZelXRefManager::GetUrl(property, 5)), "");
    EXPECT_EQ(Text(KZelXRefManager::GetUrl(property, -1)), "");
    // A single leading "/" is absolute here, as are network and drive paths.
    const bool relative[] = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(KZelXRefManager::IsRelativeUrl(property, i), relative[i]) << i;
}

// Projects keep the order they were added in, which is also the order they are searched in. Four
// of the five named additions succeed but the count is 3, because the second "B" updates the
// first.
TEST(KZelXRefManager, Projects)
{
    KZelXRefManager manager;
    EXPECT_EQ(manager.GetXRefProjectCount(), 0);
    EXPECT_TRUE(manager.AddXRefProject("A", "/a"));
    EXPECT_TRUE(manager.AddXRefProject("B", "aux", "/b"));
    // The folder is cleaned when stored: mixed separators, the "." step and the trailing slash go,
    // leaving c/d/e.
    EXPECT_TRUE(manager.AddXRefProject("C", "c\\d/./e/"));
    EXPECT_FALSE(manager.AddXRefProject("D", nullptr));
    // A name added again keeps its place and takes the new folder.
    EXPECT_TRUE(manager.AddXRefProject("B", "/b/./new/"));
    ASSERT_EQ(manager.GetXRefProjectCount(), 3);
    EXPECT_EQ(Text(manager.GetXRefProjectName(1)), "B");
    EXPECT_EQ(Text(manager.GetXRefProjectUrl(1)), "/b/new");
    EXPECT_EQ(Text(manager.GetXRefProjectUrl(2)), "c/d/e");
    EXPECT_EQ(Text(manager.GetXRefProjectUrl("C")), "c/d/e");
    // Unknown names and indices outside the list give null, unlike GetUrl, which gives an empty
    // string.
    EXPECT_EQ(manager.GetXRefProjectName(-1), nullptr);
    EXPECT_EQ(manager.GetXRefProjectName(3), nullptr);
    EXPECT_EQ(manager.GetXRefProjectUrl(3), nullptr);
    EXPECT_EQ(manager.GetXRefProjectUrl("c"), nullptr); // names keep their case
    EXPECT_TRUE(manager.HasXRefProject("A"));
    EXPECT_FALSE(manager.HasXRefProject("a"));

    // Null names are the empty name.
    EXPECT_TRUE(manager.AddXRefProject(nullptr, "/n"));
    // The project added under null is found under "", and null removes it again, so the two
    // spellings share one entry.
    EXPECT_EQ(Text(manager.GetXRefProjectUrl("")), "/n");
    EXPECT_TRUE(manager.RemoveXRefProject(nullptr));

    EXPECT_FALSE(manager.RemoveXRefProject("missing"));
    EXPECT_TRUE(manager.RemoveXRefProject("A"));
    // Removal closes the gap: B moves from index 1 to 0 and C from 2 to 1. An index kept across a
    // removal therefore names another project.
    EXPECT_EQ(Text(manager.GetXRefProjectName(0)), "B");
    EXPECT_EQ(Text(manager.GetXRefProjectName(1)), "C");
    EXPECT_TRUE(manager.RemoveAllXRefProjects());
    EXPECT_EQ(manager.GetXRefProjectCount(), 0);

    EXPECT_STREQ(KZelXRefManager::sEmbeddedFileProject, "EmbeddedFileProject");
    EXPECT_STREQ(KZelXRefManager::sTemporaryFileProject, "TemporaryFileProject");
    EXPECT_STREQ(KZelXRefManager::sConfigurationProject, "ConfigurationProject");
    EXPECT_STREQ(KZelXRefManager::sLocalizationProject, "LocalizationProject");
}

// The three projects cover a folder that does not exist, an empty one and one with files, so a hit
// in the last shows that the search passes over the others.
TEST(KZelXRefManager, ProjectSearch)
{
    ScratchFolder folder;
    fs::create_directories(folder / "p2/sub");
    WriteBytes(folder / "p2/sub/tex.png", "t");
    WriteBytes(folder / "p2/bare.png", "b");
    KZelXRefManager manager;
    manager.AddXRefProject("missing", (folder / "nowhere").c_str());
    manager.AddXRefProject("one", (folder / "p1").c_str());
    manager.AddXRefProject("two", (folder / "p2").c_str());
    // Created after its project was added: a folder need not exist at registration, and its
    // presence counts when the search runs.
    fs::create_directory(folder / "p1");

    KString resolved("untouched");
    // A null URL leaves the result alone, whereas the search with a document empties it.
    EXPECT_FALSE(manager.GetResolvedUrl(nullptr, resolved));
    EXPECT_EQ(Text(resolved), "untouched");

    EXPECT_TRUE(manager.GetResolvedUrl("sub/./tex.png", resolved));
    EXPECT_EQ(Text(resolved), folder / "p2/sub/tex.png");
    // A file held directly in a project folder is found by its bare name.
    EXPECT_TRUE(manager.GetResolvedUrl("elsewhere/bare.png", resolved));
    EXPECT_EQ(Text(resolved), folder / "p2/bare.png");
    // Found nowhere: the cleaned bare name.
    EXPECT_FALSE(manager.GetResolvedUrl("a/b/none.png", resolved));
    EXPECT_EQ(Text(resolved), "none.png");
    // The empty URL is the first project folder that exists.
    EXPECT_TRUE(manager.GetResolvedUrl("", resolved));
    EXPECT_EQ(Text(resolved), folder / "p1");
    // Absolute URLs are only tested.
    EXPECT_TRUE(manager.GetResolvedUrl((folder / "p2/./bare.png").c_str(), resolved));
    EXPECT_EQ(Text(resolved), folder / "p2/bare.png");
    // p2 does hold sub/tex.png, but an absolute URL that does not exist is not retried in the
    // projects by this overload.
    EXPECT_FALSE(manager.GetResolvedUrl((folder / "sub/tex.png").c_str(), resolved));
    EXPECT_EQ(Text(resolved), folder / "sub/tex.png");
}

// One copy of the file lies in each place searched, listed by priority: embedded folder, then for
// the document and its source the folder of the file and the .zlm folder named after it, and last
// the project.
TEST_F(XRefTest, DocumentSearchTriesTheDocumentsFoldersInOrder)
{
    ScratchFolder folder;
    const std::string E = folder / "E", D = folder / "D", S = folder / "S", P = folder / "P";
    const std::string candidates[] = {E + "/tex.png", D + "/tex.png", D + "/scene.zlm/tex.png", S + "/tex.png",
                                      S + "/src.zlm/tex.png", P + "/tex.png"};
    for (const std::string& path : candidates) {
        fs::create_directories(fs::path(path).parent_path());
        WriteBytes(path, "t");
    }
    KZelXRefManager manager;
    manager.AddXRefProject("library", P.c_str());
    KZelDocument* document = Document(E, D + "/scene.zel", S + "/src.zel");
    KString resolved;
    for (const std::string& expected : candidates) {
        EXPECT_TRUE(manager.GetResolvedUrl("tex.png", document, resolved)) << expected;
        EXPECT_EQ(Text(resolved), expected);
        // Deleting the copy just found forces the next round on to the following candidate; after
        // six rounds none is left.
        fs::remove(expected);
    }
    EXPECT_FALSE(manager.GetResolvedUrl("tex.png", document, resolved));
    EXPECT_EQ(Text(resolved), "tex.png");

    // The joined path is given as joined; an existing absolute URL as it is.
    WriteBytes(D + "/tex.png", "t");
    EXPECT_TRUE(manager.GetResolvedUrl("./tex.png", document, resolved));
    // The dot survives here, while the search through projects alone cleans its result.
    EXPECT_EQ(Text(resolved), D + "/./tex.png");
    const std::string absolute = D + "/../D/tex.png";
    EXPECT_TRUE(manager.GetResolvedUrl(absolute.c_str(), document, resolved));
    EXPECT_EQ(Text(resolved), absolute);

    // A missing absolute URL is sought, relative to the folders, in the projects.
    WriteBytes(P + "/moved.png", "m");
    // The file exists only under P. When that fails too, as for lost.png, the result is the
    // absolute URL as given, not its bare name.
    EXPECT_TRUE(manager.GetResolvedUrl((folder / "gone/moved.png").c_str(), document, resolved));
    EXPECT_EQ(Text(resolved), P + "/moved.png");
    EXPECT_FALSE(manager.GetResolvedUrl((folder / "gone/lost.png").c_str(), document, resolved));
    EXPECT_EQ(Text(resolved), folder / "gone/lost.png");

    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
        // Refilled on each pass so that emptying it can be seen. Without a document argument, ""
        // would instead find the first existing project folder.
        resolved = "x";
        EXPECT_FALSE(manager.GetResolvedUrl(empty, document, resolved));
        EXPECT_EQ(Text(resolved), "");
    }
    // Without a document: the projects alone.
    WriteBytes(P + "/tex.png", "t");
    // D/tex.png still exists, so an answer under P shows that no document folder was tried.
    EXPECT_TRUE(manager.GetResolvedUrl("tex.png", nullptr, resolved));
    EXPECT_EQ(Text(resolved), P + "/tex.png");
}

TEST_F(XRefTest, PropertySearchUsesTheObjectsDocument)
{
    ScratchFolder folder;
    WriteBytes(folder / "tex.png", "t");
    KZelDocument* document = Document("", folder / "scene.zel", "");
    const KZelProperty inDocument = Urls("missing.png|./tex.png", document);
    const KZelProperty alone = Urls("tex.png");
    const KZelXRefManager& manager = mManager->GetXRefManager();
    KString resolved;
    EXPECT_FALSE(manager.GetResolvedUrl(inDocument, 0, resolved));
    EXPECT_TRUE(manager.GetResolvedUrl(inDocument, 1, resolved));
    // The list entry is cleaned before it is joined, so "./tex.png" gives a path without the dot,
    // unlike the same text passed directly with a document.
    EXPECT_EQ(Text(resolved), folder / "tex.png");
    EXPECT_FALSE(manager.GetResolvedUrl(inDocument, 2, resolved));
    // The file exists beside the document, but this property's object belongs to no document, so
    // its folder is not known to the search.
    EXPECT_FALSE(manager.GetResolvedUrl(alone, 0, resolved));
}

// The last part of the path is a prefix for file names. Case is ignored, the extension may carry
// its dot, an empty extension asks for a file without one, and a null extension accepts any.
TEST_F(XRefTest, FirstMatchingFile)
{
    ScratchFolder folder;
    const std::string P = folder / "P";
    // A directory whose name fits both prefix and extension: it must not be returned in place of a
    // file.
    fs::create_directories(P + "/strings-dir.xlf");
    for (const char* name : {"other.xlf", "Strings-fr.XLF", "strings-de.txt", "strings-noext"})
        WriteBytes(P + "/" + name, "x");
    KZelXRefManager manager;
    manager.AddXRefProject("empty", (folder / "nowhere").c_str());
    manager.AddXRefProject("P", P.c_str());
    KString result("untouched");
    EXPECT_FALSE(manager.GetFirstMatchingUrl(nullptr, "xlf", nullptr, result));
    EXPECT_EQ(Text(result), "untouched");

    struct Case
    {
        const char* path;
        const char* extension;
        const char* found; // null: none
    } cases[] = {
        {"STRINGS-", ".XLF", "Strings-fr.XLF"},  {"strings-", "txt", "strings-de.txt"},
        {"strings-", "", "strings-noext"},       {"strings-", "png", nullptr},
        {"sub/../strings-f", "xlf", "Strings-fr.XLF"}, {"missing", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        result = "";
        EXPECT_EQ(manager.GetFirstMatchingUrl(c.path, c.extension, nullptr, result), c.found != nullptr) << c.path;
        if (c.found) {
            EXPECT_EQ(Text(result), P + "/" + c.found) << c.path;
        }
    }
    // An absolute path is sought in its own folder only.
    KZelXRefManager none;
    EXPECT_TRUE(none.GetFirstMatchingUrl((P + "/other").c_str(), nullptr, nullptr, result));
    EXPECT_EQ(Text(result), P + "/other.xlf");
    // A document's folders come before the projects.
    const std::string D = folder / "D";
    fs::create_directory(D);
    WriteBytes(D + "/strings-en.xlf", "x");
    // P also holds a match, Strings-fr.XLF, so the answer from D shows the precedence.
    EXPECT_TRUE(manager.GetFirstMatchingUrl("strings-", "xlf", Document("", D + "/scene.zel", ""), result));
    EXPECT_EQ(Text(result), D + "/strings-en.xlf");
}

// The project's folder is the embedded one if set, otherwise the .zlm folder beside the source
// document. The document's own URL alone gives none, so the second call is refused.
TEST_F(XRefTest, ProjectOfADocument)
{
    KZelXRefManager manager;
    EXPECT_FALSE(manager.AddXRefProject(static_cast<KZelDocument*>(nullptr)));
    EXPECT_FALSE(manager.AddXRefProject(Document("", "/d/scene.zel", "")));
    EXPECT_EQ(manager.GetXRefProjectCount(), 0);
    EXPECT_TRUE(manager.AddXRefProject(Document("", "", "/s/./src.zel")));
    EXPECT_EQ(Text(manager.GetXRefProjectUrl("library")), "/s/src.zlm");
    // Both documents are named "library", so this replaces the earlier folder and the count stays
    // 1.
    EXPECT_TRUE(manager.AddXRefProject(Document("/e/media", "", "/s/src.zel")));
    EXPECT_EQ(manager.GetXRefProjectCount(), 1);
    EXPECT_EQ(Text(manager.GetXRefProjectUrl("library")), "/e/media");
}
