/*
 * Checks how a listener loads the documents that another document refers to, keeps watch on their
 * files and unloads them, with small text files standing as documents. ReadMain writes the main
 * file, binds the listener to a scene and imports the file; ReferenceReader emits an event for
 * each ref line, and the listener imports the named file through the same reader. Tests then look
 * at the manager's documents, the log and the list of files read. That list and the nested
 * listener are globals because the registry's callback makes the readers, out of the test's reach,
 * so SetUp must reset them.
 */
#include "../support/externaldocrefchecks.h"
#include "../support/fixturelibraries.h"
#include "../support/managerfixture.h"
#include "../support/regressions.h"
#include "../support/scratchfolder.h"

#include "assets/kzellibrary.h"
#include "core/kdir.h"
#include "core/kzelmemoryallocator.h"
#include "io/kzelexternaldocreflistener.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzelreader.h"
#include "io/kzelxrefmanager.h"
#include "object/kzellogmsg.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include "probe.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ManagerTest;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;

namespace {

// Reference files: one command a line. "name N" names the document read, "system" makes a
// library a system library, "ref name|type|parent|path" sends a reference through the
// document being read.
KZelExternalDocRefListener* gNestedListener = nullptr;
// Holds one entry per Read call, in order, so a file read twice appears twice.
std::vector<std::string> gReadFiles;

// Takes the fields in the order of a ref line. An empty parent makes the reference top-level;
// otherwise it is the parent's full name, with :: between levels.
KZelEventReferencedDocument Reference(const std::string& name, const std::string& type, const std::string& parent,
                                      const std::string& path)
{
    KZelEventReferencedDocument event;
    event.mDocumentName = name.c_str();
    event.mObjectType = type.c_str();
    event.mParentFullName = parent.c_str();
    event.mFilePathUrl = path.c_str();
    return event;
}

// FileOpen loads the whole text and Read carries out its lines in order, so a file must be opened
// before it is read. Unknown lines are ignored.
class ReferenceReader : public KZelReader
{
public:
    ReferenceReader(KZelSdkManager& manager, int id) : KZelReader(manager, id) {}

    using KZelReader::FileOpen;
    bool FileOpen(char* fileName) override
    {
        mPath = fileName;
        mText = zeltest::ReadBytes(mPath);
        mOpen = true;
        return true;
    }
    // The assignment clears the flag and yields false, so the negation makes closing report
    // success.
    bool FileClose() override { return !(mOpen = false); }
    bool IsFileOpen() override { return mOpen; }
    bool GetReadOptions(bool) override { return true; }
    bool Read(KZelDocument* document) override
    {
        // Noted before any line is carried out, so a file that fails still counts as read, and a
        // referring file is listed before the files it refers to.
        gReadFiles.push_back(mPath);
        if (gNestedListener)
            gNestedListener->Bind(*document, &KZelExternalDocRefListener::HandleEvent);
        std::istringstream lines(mText);
        std::string line;
        while (std::getline(lines, line)) {
            // Ends the read at once, but commands on earlier lines have already taken effect.
            if (line == "fail")
                return false;
            // The cast fails for a document that is not a library, and the line then does nothing.
            if (line == "system") {
                if (KZelLibrary* library = dynamic_cast<KZelLibrary*>(document))
                    library->SystemLibrary(true);
            }
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test; 5 is the length of the prefix with its space.
            if (line.rfind("name ", 0) == 0)
                document->SetName(line.substr(5).c_str());
            // The event goes out while this document is still being read, so a name or system line
            // matters to the referenced document only if it stands earlier in the file.
            if (line.rfind("ref ", 0) == 0)
                Send(*document, line.substr(4));
        }
        return true;
    }

private:
    static void Send(KZelDocument& document, const std::string& fields)
    {
        std::vector<std::string> parts;
        std::istringstream split(fields);
        std::string part;
        while (std::getline(split, part, '|'))
            parts.push_back(part);
        // Guarantees four fields for the call below: missing ones become empty and extra ones are
        // cut. In "Lib|Library||lib.zref" the third field is empty, which makes the reference
        // top-level.
        parts.resize(4);
        document.Emit(Reference(parts[0], parts[1], parts[2], parts[3]));
    }

    std::string mPath;
    std::string mText;
    bool mOpen = false;
};

// Both lists end with a null pointer, since the registry is given no length.
const char* const kExtensions[] = {"zref", nullptr};
const char* const kDescriptions[] = {"References (*.zref)", nullptr};

// The result is untyped, so its meaning depends on the request: a null-ended string list for the
// two handled here, null for the rest. The arrays are static, so the pointers stay valid after the
// call.
void* ReferenceInfo(KZelIOPluginRegistry::KInfoRequest request, int)
{
    if (request == KZelIOPluginRegistry::eRequestExtensions)
        return const_cast<const char**>(kExtensions);
    if (request == KZelIOPluginRegistry::eRequestDescriptions)
        return const_cast<const char**>(kDescriptions);
    return nullptr;
}

// The registry calls this whenever an importer needs a reader for zref files. The reader works on
// the importer's settings.
KZelReader* CreateReferenceReader(KZelSdkManager& manager, KZelImporter& importer, int, int id)
{
    KZelReader* reader = ZelSdkAllocObject<ReferenceReader>(manager, id);
    reader->SetIOSettings(importer.GetIOSettings());
    return reader;
}

/// Keeps the raw text and the "name" and "path" values of every message logged.
class MessageLog : public KZelMessageListener
{
public:
    void ReceiveLogMessage(KZelMessage* message) override
    {
        // The raw text still has its {name} and {path} placeholders, so a test sees the template
        // and the two values separately.
        KString raw, name, path;
        message->Get(KZelLogMsg::sRawMessageName, raw);
        message->Get("name", name);
        message->Get("path", path);
        mLines.push_back(std::string(raw.Buffer()) + "|" + name.Buffer() + "|" + path.Buffer());
    }
    std::vector<std::string> mLines;
};

// Registers the zref reader, records log messages and makes a listener for main.zref, a file that
// exists only once ReadMain has written it. Tests may also send events straight to the listener,
// without an import.
class ListenerTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        // Globals outlive a test, so they are reset before the assertion below can end SetUp
        // early.
        gNestedListener = nullptr;
        gReadFiles.clear();
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        int first = -1;
        int count = 0;
        mManager->GetIOPluginRegistry()->RegisterReader(&CreateReferenceReader, &ReferenceInfo, first, count);
        ASSERT_EQ(count, 1);
        mManager->GetMessageEmitter().AddListener(mLog);
        mMain = mFolder / "main.zref";
        mListener = std::make_unique<KZelExternalDocRefListener>(*mManager, KString(mMain.c_str()));
    }
    void TearDown() override
    {
        gNestedListener = nullptr;
        // The listener was built on the manager, so it goes before the base teardown. The manager
        // is tested for null because TearDown also runs after a SetUp that failed.
        mListener.reset();
        if (mManager)
            mManager->GetMessageEmitter().RemoveListener(mLog);
        ManagerTest::TearDown();
    }

    // Reads the main file into a scene, with the listener bound to it.
    void ReadMain(const std::string& text)
    {
        WriteBytes(mMain, text);
        KZelScene* scene = KZelScene::Create(mManager, "main");
        ASSERT_NE(scene, nullptr);
        // Must come before the import, since the references are emitted during the read.
        mListener->Bind(*scene, &KZelExternalDocRefListener::HandleEvent);
        KZelImporter* importer = KZelImporter::Create(mManager, "");
        // A failed assertion here leaves only this helper; the calling test goes on and fails at
        // its own checks.
        ASSERT_TRUE(importer->Initialize(mMain.c_str()));
        ASSERT_TRUE(importer->Import(scene));
        importer->Destroy();
    }

    // The null pointers carry only a type, which tells the manager to count and fetch documents.
    // Nested documents are found by their joined path, such as Lib::Sub, and null means no match.
    KZelDocument* Find(const char* pathToRoot) const
    {
        const int count = mManager->GetSrcObjectCount(static_cast<const KZelDocument*>(nullptr));
        for (int i = 0; i < count; ++i) {
            KZelDocument* document = mManager->GetSrcObject(static_cast<const KZelDocument*>(nullptr), i);
            if (document->GetPathToRootDocument() == pathToRoot)
                return document;
        }
        return nullptr;
    }

    static std::string SourceUrl(const KZelDocument* document)
    {
        return document->GetDocumentInfo()->SrcDocumentUrl.Get().Buffer();
    }

    // Compares paths as exact text, so a read of the same file under another spelling would not be
    // counted.
    int Count(const std::string& file) const
    {
        int reads = 0;
        for (const std::string& read : gReadFiles)
            reads += read == file;
        return reads;
    }

    ScratchFolder mFolder;
    std::string mMain;
    MessageLog mLog;
    std::unique_ptr<KZelExternalDocRefListener> mListener;
};

// The second reference repeats the name Lib with a path where no file was written. The first
// document serves for both, and only one library read is recorded.
TEST_F(ListenerTest, TopLevelReferenceLoadsOnceUnderItsAbsolutePath)
{
    WriteBytes(mFolder / "lib.zref", "name Lib\n");
    ReadMain("ref Lib|Library||lib.zref\nref Lib|Library||elsewhere/lib.zref\n");

    KZelDocument* library = Find("Lib");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(dynamic_cast<KZelLibrary*>(library), nullptr);
    EXPECT_EQ(SourceUrl(library), mFolder / "lib.zref");
    EXPECT_EQ(gReadFiles.size(), 2u); // the main file and the library, once
    EXPECT_TRUE(mListener->AreAllExternalDocumentsStillValid());
    EXPECT_TRUE(mListener->WereAllExternalDocumentsValid());
}

TEST_F(ListenerTest, ObjectTypeChoosesTheClass)
{
    WriteBytes(mFolder / "a.zref", "name A\n");
    WriteBytes(mFolder / "b.zref", "name B\n");
    WriteBytes(mFolder / "c.zref", "name C\n");
    // Catalogue is a type the listener does not know, and it falls back to a plain document. Class
    // ids are compared because a cast to KZelDocument would accept a scene as well.
    ReadMain("ref A|Scene||a.zref\nref B|Document||b.zref\nref C|Catalogue||c.zref\n");

    ASSERT_NE(Find("A"), nullptr);
    ASSERT_NE(Find("B"), nullptr);
    ASSERT_NE(Find("C"), nullptr);
    EXPECT_EQ(Find("A")->GetClassId(), KZelScene::ClassId);
    EXPECT_EQ(Find("B")->GetClassId(), KZelDocument::ClassId);
    EXPECT_EQ(Find("C")->GetClassId(), KZelDocument::ClassId);
}

TEST_F(ListenerTest, ChildWaitsForItsParentAndLoadsUnderIt)
{
    WriteBytes(mFolder / "lib.zref", "name Lib\n");
    WriteBytes(mFolder / "sub.zref", "name Sub\n");
    WriteBytes(mFolder / "deep.zref", "name Deep\n");
    // The grandchild comes first, then the child, then their top-level parent.
    ReadMain("ref Deep|Library|Lib::Sub|deep.zref\nref Sub|Library|Lib|sub.zref\nref Lib|Library||lib.zref\n");

    // Deep waits for Lib::Sub and Sub waits for Lib. Loading Lib lets Sub load, which in turn lets
    // Deep load, so the order of the lines in the main file does not matter.
    KZelDocument* sub = Find("Lib::Sub");
    KZelDocument* deep = Find("Lib::Sub::Deep");
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(sub->GetDocument(), Find("Lib"));
    EXPECT_EQ(deep->GetDocument(), sub);
    // Waiting for a parent is not a failure, so nothing is logged.
    EXPECT_TRUE(mLog.mLines.empty());
}

TEST_F(ListenerTest, ParentNeverLoadedLeavesTheReferenceWaiting)
{
    WriteBytes(mFolder / "sub.zref", "name Sub\n");
    ReadMain("ref Sub|Library|Missing|sub.zref\n");

    EXPECT_EQ(Find("Missing::Sub"), nullptr);
    // A waiting reference does not even open its file.
    EXPECT_EQ(Count(mFolder / "sub.zref"), 0);
    EXPECT_TRUE(mLog.mLines.empty());

    // A later parent still takes it.
    WriteBytes(mFolder / "missing.zref", "name Missing\n");
    const KZelEventReferencedDocument parent = Reference("Missing", "Library", "", "missing.zref");
    // Sent after the import is over, which shows that waiting references are kept by the listener
    // and not dropped when the read ends.
    mListener->HandleEvent(&parent);
    EXPECT_NE(Find("Missing::Sub"), nullptr);
}

TEST_F(ListenerTest, LibraryIsAReferenceProjectUntilUnloaded)
{
    WriteBytes(mFolder / "lib.zref", "name Lib\nsystem\n");
    ReadMain("ref Lib|Library||lib.zref\n");

    KZelLibrary* library = dynamic_cast<KZelLibrary*>(Find("Lib"));
    ASSERT_NE(library, nullptr);
    KZelXRefManager& xrefs = mManager->GetXRefManager();
    // The project takes the library's name and lasts as long as the loaded library, so unloading
    // has to remove both.
    EXPECT_TRUE(xrefs.HasXRefProject("Lib"));
    EXPECT_TRUE(library->IsSystemLibrary());

    mListener->UnloadExternalDocuments();
    EXPECT_FALSE(xrefs.HasXRefProject("Lib"));
    EXPECT_EQ(Find("Lib"), nullptr);
}

TEST_F(ListenerTest, SystemLibraryIsHandedToThePlugInsToPopulate)
{
    ScratchFolder plugins;
    zeltest::CopyFixtureLibrary("plugin_a", plugins / "plugin_a.so");
    zelfixture::Forget();
    ASSERT_TRUE(mManager->LoadPlugin((plugins / "plugin_a.so").c_str()));
    WriteBytes(mFolder / "sys.zref", "name Sys\nsystem\n");
    WriteBytes(mFolder / "user.zref", "name User\n");
    ReadMain("ref Sys|Library||sys.zref\nref User|Library||user.zref\n");

    EXPECT_EQ(zelfixture::Count("populate:PluginA:Sys:system"), 1);
    EXPECT_EQ(zelfixture::Count("populate:PluginA:User:user"), 0) << "user libraries are not populated";
    // Counts populate notes for every library, so a call under an unexpected name would show up
    // here too.
    int populated = 0;
    for (const std::string& note : zelfixture::Notes())
        populated += note.rfind("populate:", 0) == 0;
    EXPECT_EQ(populated, 1);
    // The documents go first, while the plug-in that populated one of them is still loaded.
    mListener->UnloadExternalDocuments();
    mManager->UnloadPlugins();
}

TEST_F(ListenerTest, TouchedFileIsNoticedAtOnceAndByTheNextLookup)
{
    const std::string file = mFolder / "lib.zref";
    WriteBytes(file, "name Lib\n");
    // Dates are set outright, 100 seconds apart, so the test depends neither on the clock nor on
    // how finely the file system keeps time.
    ASSERT_TRUE(SetFileLastDate(file.c_str(), 1000000000));
    ReadMain("ref Lib|Library||lib.zref\n");
    ASSERT_NE(Find("Lib"), nullptr);
    ASSERT_TRUE(mListener->AreAllExternalDocumentsStillValid());

    ASSERT_TRUE(SetFileLastDate(file.c_str(), 1000000100));
    // The two questions differ in when they look: the first compares the file's date now, the
    // second reports what earlier lookups noted. After the touch they disagree until a reference
    // finds the document again.
    EXPECT_FALSE(mListener->AreAllExternalDocumentsStillValid());
    EXPECT_TRUE(mListener->WereAllExternalDocumentsValid());

    // A reference that finds the document notes the change.
    const KZelEventReferencedDocument again = Reference("Lib", "Library", "", "lib.zref");
    mListener->HandleEvent(&again);
    EXPECT_FALSE(mListener->WereAllExternalDocumentsValid());

    // Unloading also forgets the noted change, and with no documents left both questions are
    // answered with true.
    mListener->UnloadExternalDocuments();
    EXPECT_TRUE(mListener->WereAllExternalDocumentsValid());
    EXPECT_TRUE(mListener->AreAllExternalDocumentsStillValid());
}

TEST_F(ListenerTest, FailedLoadUnderAParentIsLoggedWithTheStoredPath)
{
    WriteBytes(mFolder / "lib.zref", "name Lib\n");
    WriteBytes(mFolder / "broken.zref", "fail\n");
    const int before = mManager->GetSrcObjectCount(static_cast<const KZelDocument*>(nullptr));
    ReadMain("ref Lib|Library||lib.zref\n"
             "ref Gone|Library|Lib|sub/gone.zref\n"
             "ref Broken|Library|Lib|broken.zref\n"
             "ref Folder|Library|Lib|.\n"
             "ref Top|Library||gone.zref\n");

    // Four references fail but three are logged: Top has no parent, and a failed top-level load
    // adds no message.
    ASSERT_EQ(mLog.mLines.size(), 3u);
    // The logged path is the one written in the reference, not the absolute path that was tried.
    EXPECT_EQ(mLog.mLines[0], "Cannot load asset library {name} {path}|Gone|sub/gone.zref");
    EXPECT_EQ(mLog.mLines[1], "Cannot load asset library {name} {path}|Broken|broken.zref");
    // A path that names a folder fails like a missing file.
    EXPECT_EQ(mLog.mLines[2], "Cannot load asset library {name} {path}|Folder|.");
    // The document made for the failed import went again.
    EXPECT_EQ(Find("Lib")->GetDocument(), nullptr);
    // The two additions are the main scene and Lib.
    EXPECT_EQ(mManager->GetSrcObjectCount(static_cast<const KZelDocument*>(nullptr)), before + 2);
}

TEST_F(ListenerTest, UnloadDestroysOnlyWhatItLoaded)
{
    WriteBytes(mFolder / "lib.zref", "name Lib\n");
    WriteBytes(mFolder / "sub.zref", "name Sub\n");
    KZelLibrary* own = KZelLibrary::Create(mManager, "Own");
    ASSERT_NE(own, nullptr);
    // Own has a source address like a loaded library's, so an address alone must not be enough for
    // the listener to destroy it.
    own->GetDocumentInfo()->SrcDocumentUrl.Set((mFolder / "own.zref").c_str());
    ReadMain("ref Lib|Library||lib.zref\nref Sub|Library|Lib|sub.zref\n");
    ASSERT_NE(Find("Lib::Sub"), nullptr);

    mListener->UnloadExternalDocuments();
    EXPECT_EQ(Find("Lib"), nullptr);
    EXPECT_EQ(Find("Lib::Sub"), nullptr);
    EXPECT_EQ(Find("Own"), own);
    EXPECT_NE(Find("main"), nullptr);

    // A second unload finds nothing left to destroy and leaves the caller's library alone.
    mListener->UnloadExternalDocuments();
    EXPECT_EQ(Find("Own"), own);
}

// A document the caller read from a file the listener also loaded (a file that refers to
// itself) has the loaded file's address: it is still the caller's, and stays.
TEST_F(ListenerTest, UnloadKeepsTheCallersDocumentOfTheSameFile)
{
    // The file names itself, so it is read once for the scene and once for the library. It goes no
    // deeper, because gNestedListener is null and the inner document has no listener bound.
    ReadMain("ref Again|Library||main.zref\n");
    // Finds documents by source address, since here the address is what the two have in common.
    const auto ofMainFile = [this] {
        std::vector<KZelDocument*> documents;
        for (int i = 0; i < mManager->GetSrcObjectCount(static_cast<const KZelDocument*>(nullptr)); ++i) {
            KZelDocument* document = mManager->GetSrcObject(static_cast<const KZelDocument*>(nullptr), i);
            if (SourceUrl(document) == mMain)
                documents.push_back(document);
        }
        return documents;
    };
    const std::vector<KZelDocument*> both = ofMainFile();
    ASSERT_EQ(both.size(), 2u);
    // The caller's document is the scene and the loaded one is a library; the type decides, so the
    // manager's order does not matter.
    KZelDocument* callers = dynamic_cast<KZelScene*>(both[0]) ? both[0] : both[1];

    mListener->UnloadExternalDocuments();
    EXPECT_EQ(ofMainFile(), std::vector<KZelDocument*>{callers});
}

TEST_F(ListenerTest, RelativePathsFollowTheDocumentFilePath)
{
    ScratchFolder other;
    WriteBytes(other / "lib.zref", "name Lib\n");
    // Replaces the path given in SetUp, so ./lib.zref is looked for in the other folder and not
    // beside main.zref.
    mListener->SetDocumentFilePath((other / "doc.zel").c_str());
    const KZelEventReferencedDocument reference = Reference("Lib", "Library", "", "./lib.zref");
    mListener->HandleEvent(&reference);
    ASSERT_NE(Find("Lib"), nullptr);
    EXPECT_EQ(SourceUrl(Find("Lib")), other / "lib.zref");
    // A null event must be ignored.
    mListener->HandleEvent(nullptr);
}

TEST_F(ListenerTest, ReferenceCyclesEndAndEachFileIsReadOnce)
{
    // a refers to b, b back to a and to itself; every document read reaches the listener.
    WriteBytes(mFolder / "a.zref", "name A\nref B|Library|A|b.zref\n");
    WriteBytes(mFolder / "b.zref", "name B\nref A|Library|A::B|a.zref\nref B|Library|A::B|b.zref\n");
    // Makes the reader bind the listener to each document it reads; without this the references
    // inside a.zref and b.zref would go unheard and no cycle would arise.
    gNestedListener = mListener.get();
    ReadMain("ref A|Library||a.zref\nref A2|Library||a.zref\n");

    EXPECT_EQ(Count(mFolder / "a.zref"), 1);
    EXPECT_EQ(Count(mFolder / "b.zref"), 1);
    ASSERT_NE(Find("A::B"), nullptr);
    // A second name for a file already loaded makes no second document.
    EXPECT_EQ(Find("A2"), nullptr);
}

} // namespace

namespace {

// Makes the path resolution callable from a test; the constructors are inherited unchanged.
class PathListener : public KZelExternalDocRefListener
{
public:
    using KZelExternalDocRefListener::KZelExternalDocRefListener;
    using KZelExternalDocRefListener::MakeFilenameAbsolute;
};

// The cases cover a plain name, dot segments, backslashes as separators, an absolute reference
// that is kept, and a document path without a folder. For instance, ../libs/./lib.zref seen from
// /scenes/shot leaves shot, enters libs and gives /scenes/libs/lib.zref.
TEST_F(ManagerTest, ReferencedPathsAreTakenFromTheDocumentsFolder)
{
    const struct
    {
        const char* mDocument;
        const char* mReference;
        const char* mAbsolute;
    } cases[] = {
        {"/scenes/shot/main.zel", "lib.zref", "/scenes/shot/lib.zref"},
        {"/scenes/shot/main.zel", "../libs/./lib.zref", "/scenes/libs/lib.zref"},
        {"/scenes/shot/main.zel", "..\\libs\\lib.zref", "/scenes/libs/lib.zref"},
        {"/scenes/shot/main.zel", "/libs/lib.zref", "/libs/lib.zref"},
        {"main.zel", "libs/lib.zref", "libs/lib.zref"}, // stays relative to the working folder
    };
    for (const auto& c : cases) {
        // None of these files exist; the result is worked out from the text of the two paths.
        const PathListener listener(*mManager, KString(c.mDocument));
        EXPECT_STREQ(listener.MakeFilenameAbsolute(KString(c.mReference)).Buffer(), c.mAbsolute) << c.mReference;
    }
}

} // namespace

namespace {

// The external document fuzz target's seeds and every input that once broke one of its
// promises keep them.
TEST_F(ManagerTest, ExternalDocumentInputsKeepEveryPromise)
{
    // Runs the stored regression inputs and the seeds through one check, which returns an empty
    // string when all promises hold and otherwise a text that the failure shows beside the input's
    // name.
    ScratchFolder folder;
    std::vector<zeltest::RegressionInput> inputs = zeltest::RegressionInputs("io", "externaldocref");
    zeltest::AddSeedInputs(inputs, "externaldocref");
    // Without a minimum, a missing input folder would leave the loop empty and the test would pass
    // having checked nothing.
    EXPECT_GE(inputs.size(), 5u);
    for (const auto& input : inputs)
        EXPECT_EQ(zeltest::ExternalDocRefPromiseBroken(*mManager, input.mBytes, folder.Path()), "") << input.mName;
}

} // namespace
