/*
 * Small readers and writers are derived here from stub classes to bring the base behaviour within
 * a test's reach. On the reading side the tests cover the default answers, duplicate node names,
 * missing plug-ins and the opening of a stream, which ends in a call that opens a file by name. On
 * the writing side they cover names with blanks and the choice of the root node to export. One
 * further test sends a document event through an emitter to a listener. Most tests share a fixture
 * whose helper builds node trees by name and parent.
 */
#include "fakeformats.h"

#include "core/kdir.h"
#include "core/kfile.h"
#include "io/kzeleventreferenceddocument.h"
#include "manager/kzelusernotification.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"

#include "support/scratchfolder.h"
#include "support/stubio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::FakeFormatTest;

namespace {

/// A reader noting the names it is asked to open, with the base's protected members in reach.
class BareReader : public zeltest::StubReader
{
public:
    BareReader(KZelSdkManager& manager, int id) : StubReader(manager, id) {}
    using KZelReader::CheckDuplicateNodeNames;
    using KZelReader::FileOpen;
    using KZelReader::PluginsRead;
    using KZelReader::SetDefaultRenderResolution;

    // Opening a stream ends here, which tells a test which path the base class chose. The using
    // declaration above keeps the form taking a stream visible beside this override.
    bool FileOpen(char* fileName) override
    {
        mOpened.push_back(fileName);
        std::ifstream file(fileName, std::ios::binary);
        // The content is read during the call because the file may be a private copy that is gone
        // once the reader is destroyed.
        mContent.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return true;
    }

    std::vector<std::string> mOpened;
    std::string mContent;
};

using BareWriter = zeltest::StubWriter;

/// A memory stream whose reads fail after the first block.
class FailingStream : public KMemoryFile
{
public:
    uint64_t Read(void* data, uint64_t count) override
    {
        // The first call passes through to the memory file. Each later one returns no bytes and
        // raises the error, so the failure strikes after some data has already been copied.
        if (mReads++ > 0) {
            mFailed = true;
            return 0;
        }
        return KMemoryFile::Read(data, count);
    }
    // This tells a failed read from the end of the stream, as both return 0 bytes.
    int GetError() override { return mFailed ? 1 : 0; }

private:
    int mReads = 0;
    bool mFailed = false;
};

class ReaderWriterTest : public FakeFormatTest
{
protected:
    // Without a parent the node stays detached and can serve as the root of a small tree. The
    // checks are non-fatal because a function that returns a value cannot use the fatal ones.
    KZelNode* Node(const char* name, KZelNode* parent = nullptr)
    {
        KZelNode* node = KZelNode::Create(mManager, name);
        EXPECT_NE(node, nullptr);
        if (parent) {
            EXPECT_TRUE(parent->AddChild(node));
        }
        return node;
    }
};

TEST_F(ReaderWriterTest, BaseAnswersKnowNothingOfAFile)
{
    BareReader reader(*mManager, 0);
    // Starts from values other than the expected zeros, so that a call which leaves them alone is
    // noticed.
    int major = 9, minor = 9, revision = 9;
    reader.GetVersion(major, minor, revision);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(revision, 0);
    // Although the call answers false it still resets the mode to 0, so callers cannot count on
    // their old value.
    KTime::ETimeMode mode = static_cast<KTime::ETimeMode>(6);
    EXPECT_FALSE(reader.GetFrameRate(mode));
    EXPECT_EQ(mode, 0);
    // Here a false answer leaves both arguments as they were, unlike the frame rate above.
    KZelAxisSystem axis = KZelAxisSystem::DirectX;
    KZelSystemUnit unit = KZelSystemUnit::Inch;
    EXPECT_FALSE(reader.GetAxisInfo(&axis, &unit));
    EXPECT_EQ(axis, KZelAxisSystem::DirectX);
    EXPECT_EQ(unit, KZelSystemUnit::Inch);
    EXPECT_EQ(reader.GetSceneInfo(), nullptr);
    EXPECT_EQ(reader.GetTakeInfo(), nullptr);
    EXPECT_EQ(reader.GetLastErrorID(), -1);
    // Only the built-in formats are genuine: neither a plug-in's nor an id of no format.
    EXPECT_TRUE(reader.IsGenuine());
    // mReaderId comes from the fixture and belongs to a format added by a plug-in.
    EXPECT_FALSE(BareReader(*mManager, mReaderId).IsGenuine());
    EXPECT_FALSE(BareReader(*mManager, -1).IsGenuine());
}

TEST_F(ReaderWriterTest, TheFirstRenderResolutionOfAReaderIsKept)
{
    BareReader reader(*mManager, 0);
    KString camera("untouched"), mode("untouched");
    double width = -1.0, height = -1.0;
    // Until a resolution was set the answer is false and the arguments keep their contents.
    EXPECT_FALSE(reader.GetDefaultRenderResolution(camera, mode, width, height));
    EXPECT_STREQ(camera.Buffer(), "untouched");
    EXPECT_EQ(width, -1.0);

    reader.SetDefaultRenderResolution("Producer Perspective", "Fixed Resolution", 640.0, 480.0);
    // Ignored as a whole: camera, mode, width and height below all come from the first call.
    reader.SetDefaultRenderResolution("Other", "Custom", 1920.0, 1080.0);
    ASSERT_TRUE(reader.GetDefaultRenderResolution(camera, mode, width, height));
    EXPECT_STREQ(camera.Buffer(), "Producer Perspective");
    EXPECT_STREQ(mode.Buffer(), "Fixed Resolution");
    EXPECT_EQ(width, 640.0);
    EXPECT_EQ(height, 480.0);
}

TEST_F(ReaderWriterTest, DuplicateNodeNamesAreListedOnceEach)
{
    // The tree holds A three times and B twice, at different depths. Names are compared over the
    // whole tree, not just among siblings.
    KZelNode* root = Node("root");
    KZelNode* a = Node("A", root);
    Node("B", a);
    Node("A", a);
    Node("A", root);
    Node("B", root);
    BareReader reader(*mManager, 0);
    KString names("before");
    // False means that duplicates were found. The names are appended to the text already there,
    // each on its own indented line.
    EXPECT_FALSE(reader.CheckDuplicateNodeNames(root, names));
    EXPECT_STREQ(names.Buffer(), "before\n    A\n    B");

    KZelNode* other = Node("other");
    // Two UTF-8 names that differ only in a trailing blank, which is enough to make them
    // different.
    Node("\xc3\xa9t\xc3\xa9", other);
    Node("\xc3\xa9t\xc3\xa9 ", other);
    KString none;
    EXPECT_TRUE(reader.CheckDuplicateNodeNames(other, none));
    EXPECT_STREQ(none.Buffer(), "");
}

TEST_F(ReaderWriterTest, NamesWithBlanksTabsAndLineFeedsAreListedParentsFirst)
{
    // Blanks, tabs and line feeds are reported; the carriage return and the accented letters are
    // not.
    KZelNode* root = Node("root");
    KZelNode* spaced = Node("has space", root);
    Node("car\rriage", spaced);
    Node("tab\there", spaced);
    Node("line\nfeed", root);
    Node("\xc3\xa9l\xc3\xa9ment", root);
    BareWriter writer(*mManager, 0);
    KString names;
    EXPECT_FALSE(writer.CheckSpaceInNodeNameRecursive(root, names));
    // The walk goes down before it goes on: the child "tab\there" is listed ahead of "line\nfeed",
    // its parent's sibling.
    EXPECT_STREQ(names.Buffer(), "\n    has space\n    tab\there\n    line\nfeed");

    KString clean;
    // The first child is the node with the carriage return, so the check passes and the text stays
    // empty.
    EXPECT_TRUE(writer.CheckSpaceInNodeNameRecursive(spaced->GetChild(0), clean));
    EXPECT_STREQ(clean.Buffer(), "");
}

TEST_F(ReaderWriterTest, AMissingPlugInIsNotedOncePerNameAndVersion)
{
    BareReader reader(*mManager, 0);
    reader.PluginsRead("Gone", "1.0"); // no notification: nothing to note, nothing fails
    KZelUserNotification* notification = KZelUserNotification::Create(mManager, "", "");
    ASSERT_NE(notification, nullptr);
    reader.PluginsRead("Gone", "1.0");
    reader.PluginsRead("Gone", "1.0");
    reader.PluginsRead("Gone", "2.0");
    reader.PluginsRead("Other", "1.0");

    // The missing plug-ins share the last of seven entries, index 6, instead of each adding one.
    EXPECT_EQ(notification->GetNbEntries(), 7);
    const AccumulatorEntry* entry = notification->GetEntry(6);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->IsMuted());
    // Four reports were made since the notification exists, but "Gone" 1.0 came twice and is
    // listed once, which leaves three.
    ASSERT_EQ(entry->GetDetailsCount(), 3);
    EXPECT_STREQ(entry->GetDetail(0)->Buffer(),
                 "The ZEL plug-in cannot locate ZEL plug-in extension Gone version 1.0 that is associated with this "
                 "file. The import process will continue without it, which may cause unexpected results.");
    EXPECT_NE(entry->GetDetail(1)->Find("Gone version 2.0 "), -1);
    EXPECT_NE(entry->GetDetail(2)->Find("extension Other version 1.0 "), -1);
    // The repeated report is one more item of the sequence, naming no new detail.
    EXPECT_EQ(notification->GetNbDetails(), 4);
    const AccumulatorEntry* seen = nullptr;
    // Item 1 is the repeated report. It answers -1 for the detail but still hands back the entry
    // it belongs to.
    EXPECT_EQ(notification->GetDetail(1, seen), -1);
    EXPECT_EQ(seen, entry);
    KZelUserNotification::Destroy(mManager);
    EXPECT_EQ(mManager->GetUserNotification(), nullptr);
}

TEST_F(ReaderWriterTest, AStreamOfAFileOnDiskOpensTheFileByName)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "scene.fk1";
    zeltest::WriteBytes(path, "on disk");
    KFile* stream = ZelSdkAllocObject<KFile>();
    // The stream has a file name of its own, so no copy is needed and the reader is given that
    // very path.
    ASSERT_TRUE(stream->Open(path.c_str(), "rb"));
    {
        BareReader reader(*mManager, 0);
        EXPECT_TRUE(reader.FileOpen(stream));
        ASSERT_EQ(reader.mOpened.size(), 1u);
        EXPECT_EQ(reader.mOpened[0], path);
    }
    // Destroying the reader removes private copies only; the user's file must still be there.
    EXPECT_TRUE(std::filesystem::exists(path));
    ZelSdkFreeObject(stream);
}

TEST_F(ReaderWriterTest, AMemoryStreamIsReadFromAPrivateCopyRemovedWithTheReader)
{
    char bytes[] = "in memory";
    KMemoryFile stream;
    // The size leaves out the terminating zero, so the content below compares equal to the plain
    // text.
    ASSERT_TRUE(stream.Open(bytes, sizeof(bytes) - 1, false));
    std::string copy;
    {
        BareReader reader(*mManager, 0);
        EXPECT_TRUE(reader.FileOpen(&stream));
        ASSERT_EQ(reader.mOpened.size(), 1u);
        // The path is kept outside the block to check, after the reader is gone, that the copy
        // went with it.
        copy = reader.mOpened[0];
        EXPECT_EQ(reader.mContent, "in memory");
        EXPECT_EQ(std::filesystem::path(copy).filename().string().rfind("kzelreader", 0), 0u) << copy;
        const auto permissions = std::filesystem::status(copy).permissions();
        // Neither the group nor others have any access to the copy, since it holds the user's
        // scene data.
        EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none);
    }
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(stream.IsOpened()); // the stream stays its owner's

    BareReader reader(*mManager, 0);
    // The cast picks the form taking a stream, since a bare nullptr would fit the one taking a
    // file name too.
    EXPECT_FALSE(reader.FileOpen(static_cast<KFile*>(nullptr)));
    std::vector<char> big(100000, 'x');
    FailingStream failing;
    ASSERT_TRUE(failing.Open(big.data(), big.size(), false));
    // The read error after the first block makes the whole call fail. The empty list below shows
    // that the partial copy was never handed on for opening.
    EXPECT_FALSE(reader.FileOpen(&failing));
    EXPECT_TRUE(reader.mOpened.empty());
}

class ReferenceListener : public kzelevents::KZelListener
{
public:
    // Keeps a copy of the document information, so the test can look at it after the emitter has
    // returned.
    void OnReference(const KZelEventReferencedDocument* event) { mSeen.push_back(*event); }
    std::vector<KZelExternalDocumentInfo> mSeen;
};

/// Reaches the name registry of event types.
struct EventNames : kzelevents::KZelEventBase
{
    using kzelevents::KZelEventBase::GetStaticTypeId;
};

TEST(EventReferencedDocument, ItsNameIsItsTypeName)
{
    KZelEventReferencedDocument event;
    EXPECT_STREQ(event.GetEventName(), "KZelEventReferencedDocument");
    // The type id found through the name must equal the one found through the event's type,
    // otherwise listeners and emitter would not meet.
    EXPECT_EQ(event.GetTypeId(), EventNames::GetStaticTypeId("KZelEventReferencedDocument"));
    EXPECT_EQ(event.GetTypeId(), kzelevents::KZelEvent<KZelEventReferencedDocument>::GetStaticTypeId());
    EXPECT_TRUE(event.mDocumentName.IsEmpty() && event.mObjectType.IsEmpty() && event.mParentFullName.IsEmpty() &&
                event.mFilePathUrl.IsEmpty());

    kzelevents::KZelEmitter emitter;
    ReferenceListener listener;
    listener.Bind(emitter, &ReferenceListener::OnReference);
    event.mDocumentName = "Inner";
    event.mParentFullName = "Outer::Middle";
    event.mFilePathUrl = "C:/scenes/inner.zel";
    // The listener has run by the time this returns, so its list can be checked at once.
    emitter.Emit(event);
    ASSERT_EQ(listener.mSeen.size(), 1u);
    EXPECT_STREQ(listener.mSeen[0].mParentFullName.Buffer(), "Outer::Middle");
    EXPECT_STREQ(listener.mSeen[0].mFilePathUrl.Buffer(), "C:/scenes/inner.zel");
}

TEST_F(ReaderWriterTest, TheExportRootIsTheFirstSelectedNodeOfTheOnlyChildChain)
{
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    ASSERT_NE(scene, nullptr);
    KZelNode* root = scene->GetRootNode();
    ASSERT_NE(root, nullptr);
    BareWriter writer(*mManager, 0);
    EXPECT_EQ(writer.FindRootNode(*scene), nullptr); // no child

    KZelNode* first = Node("first", root);
    KZelNode* second = Node("second", first);
    KZelNode* third = Node("third", second);
    EXPECT_EQ(writer.FindRootNode(*scene), nullptr); // nothing selected
    // Selecting the deepest node is enough: the walk passes the unselected ones above it.
    third->SetSelected(true);
    EXPECT_EQ(writer.FindRootNode(*scene), third);
    // With two nodes of the chain selected, the one nearer the root wins.
    second->SetSelected(true);
    EXPECT_EQ(writer.FindRootNode(*scene), second);
    // The node "first" now has two children, so the chain ends with it, and the selected nodes
    // below are out of reach.
    Node("fork", first);
    EXPECT_EQ(writer.FindRootNode(*scene), nullptr); // the chain forks above the selection
    // A node that forks is itself still on the chain and can be chosen.
    first->SetSelected(true);
    EXPECT_EQ(writer.FindRootNode(*scene), first);
    // Now the scene's root has two children, so there is no chain, whatever is selected.
    Node("sibling", root);
    EXPECT_EQ(writer.FindRootNode(*scene), nullptr);
    scene->Destroy();
}

/// A writer that says why it found no root.
struct RootWriter : BareWriter
{
    using BareWriter::BareWriter;
    using KZelWriter::NeedsRootSelection;
};

TEST_F(ReaderWriterTest, WithNothingSelectedTheExportRootIsTheSceneOnlySkeletonRoot)
{
    // Each case: skeleton roots to make below the scene's root (each with a skeleton child),
    // whether one of them is selected, the root expected (index, -1 none) and whether the
    // want of a selection is the reason.
    struct Case
    {
        // The number of separate skeleton roots, named hips0, hips1 and so on.
        int mSkeletons;
        bool mSelectSecond;
        int mExpected;
        bool mNeedsSelection;
    };
    // With one skeleton its root is taken without a selection. With two the choice is open, so
    // none is taken and the missing selection is given as the reason. With none, a selection is
    // not named as what is missing.
    const Case cases[] = {
        {0, false, -1, false},
        {1, false, 0, false},
        {2, false, -1, true},
        // A selection keeps the chain rule: the second root is not on a chain of only children.
        {2, true, -1, false},
    };
    for (const Case& c : cases) {
        // Makes a readable number of the case: 21 stands for two skeletons with the second
        // selected.
        SCOPED_TRACE(c.mSkeletons * 10 + c.mSelectSecond);
        KZelScene* scene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(scene, nullptr);
        // Next to any skeleton this gives the scene's root more than one child, so the only-child
        // chain cannot be what finds hips0.
        Node("prop", scene->GetRootNode()); // no skeleton: never a root
        std::vector<KZelNode*> roots;
        for (int i = 0; i < c.mSkeletons; ++i) {
            KZelNode* hips = Node(("hips" + std::to_string(i)).c_str(), scene->GetRootNode());
            hips->SetNodeAttribute(KZelSkeleton::Create(mManager, ""));
            KZelNode* knee = Node(("knee" + std::to_string(i)).c_str(), hips);
            // The knee has a skeleton as well but hangs below another one, so it must not count as
            // a further root.
            knee->SetNodeAttribute(KZelSkeleton::Create(mManager, ""));
            roots.push_back(hips);
        }
        // Only a case with at least two skeletons may ask for this, as the index is not checked.
        if (c.mSelectSecond)
            roots[1]->SetSelected(true);
        RootWriter writer(*mManager, 0);
        EXPECT_EQ(writer.FindRootNode(*scene), c.mExpected < 0 ? nullptr : roots[c.mExpected]);
        EXPECT_EQ(RootWriter::NeedsRootSelection(*scene), c.mNeedsSelection);
        // Each case builds its own scene, so the nodes and the selection of one do not carry over
        // to the next.
        scene->Destroy();
    }
}

} // namespace
