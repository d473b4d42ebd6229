// Copies of readers and writers, and the import and export events.

#include "../support/managerfixture.h"
#include "../support/stubio.h"

#include "core/kfile.h"
#include "manager/kzelpluginevents.h"
#include "scene/kzeldocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zelsdk_2012_0;
using zeltest::ManagerTest;

namespace {

/// A writer that shows what its base holds.
class OpenWriter : public zeltest::StubWriter
{
public:
    using StubWriter::StubWriter;
    std::string Version() const { return mFileVersion.Buffer(); }
    double Rate() const { return mResamplingRate; }
    KZelSceneRenamer::ERenamingMode Mode() const { return mRenamingMode; }
    int Id() const { return mInternalID; }
};

/// A reader that opens streams through the base and shows the name it opened.
class OpenReader : public zeltest::StubReader
{
public:
    using StubReader::StubReader;
    using StubReader::FileOpen;
    // Receives the name of the file the base makes from a stream. Declaring this overload would
    // hide the stream one, hence the using-declaration above.
    bool FileOpen(char* fileName) override
    {
        // Kept as a copy, so the name can be used after the call. Nothing is opened, and the true
        // answer lets the stream overload succeed.
        mOpened = fileName;
        return true;
    }
    int Id() const { return mInternalID; }
    std::string mOpened;
};

TEST_F(ManagerTest, WriterCopiesButAssignmentLeavesTheTarget)
{
    // Each field gets a value different from a new writer's, and the ids differ (3 and 1), so a
    // copied field cannot be mistaken for a default.
    OpenWriter source(*mManager, 3);
    source.SetFileExportVersion("ZEL201200");
    source.SetResamplingRate(24.0);
    source.SetRenamingMode(KZelSceneRenamer::eRenamingMode5);
    source.GetError().SetLastErrorID(KZelWriter::eOutOfDiskSpace);

    const OpenWriter copy(source);
    EXPECT_EQ(copy.Version(), "ZEL201200");
    EXPECT_EQ(copy.Rate(), 24.0);
    EXPECT_EQ(copy.Mode(), KZelSceneRenamer::eRenamingMode5);
    EXPECT_EQ(copy.Id(), 3);
    EXPECT_EQ(copy.GetLastErrorID(), KZelWriter::eOutOfDiskSpace);
    EXPECT_STREQ(copy.GetLastErrorString(), source.GetLastErrorString());

    OpenWriter target(*mManager, 1);
    // Assignment carries nothing over: version, rate, mode, id and error stay as the target was
    // constructed, with -1 for no error set.
    target = source;
    EXPECT_EQ(target.Version(), "");
    EXPECT_EQ(target.Rate(), 0.0);
    EXPECT_EQ(target.Mode(), KZelSceneRenamer::eRenamingMode0);
    EXPECT_EQ(target.Id(), 1);
    EXPECT_EQ(target.GetLastErrorID(), -1);
}

TEST_F(ManagerTest, ReaderCopyLeavesTheStreamCopyToTheOriginal)
{
    char bytes[] = "in memory";
    KMemoryFile stream;
    // The size leaves out the terminating zero: 9 bytes for "in memory".
    ASSERT_TRUE(stream.Open(bytes, sizeof(bytes) - 1, false));
    // On the heap, so that the test decides when the original is destroyed and can look at the
    // file before and after.
    OpenReader* original = new OpenReader(*mManager, 4);
    ASSERT_TRUE(original->FileOpen(&stream));
    original->GetError().SetLastErrorID(KZelReader::eWrongPassword);
    original->GetMessage() += "note";
    // Copied out, since the original is gone by the time of the last check.
    const std::string file = original->mOpened;
    ASSERT_TRUE(std::filesystem::exists(file));

    {
        // The block ends the copy's life first. The file must survive that, as the original may
        // still read it; deleting the original is what removes it.
        const OpenReader copy(*original);
        EXPECT_EQ(copy.Id(), 4);
        EXPECT_EQ(copy.GetLastErrorID(), KZelReader::eWrongPassword);
        KString message;
        copy.GetMessage(message);
        EXPECT_STREQ(message.Buffer(), "note");
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    delete original;
    EXPECT_FALSE(std::filesystem::exists(file));

    OpenReader target(*mManager, 1);
    OpenReader other(*mManager, 2);
    other.GetError().SetLastErrorID(KZelReader::eFileCorrupted);
    target = other;
    EXPECT_EQ(target.Id(), 1);
    EXPECT_EQ(target.GetLastErrorID(), -1);
}

TEST_F(ManagerTest, ImportAndExportEventsAreNamedAfterTheirClass)
{
    KZelDocument* first = KZelDocument::Create(mManager, "first");
    KZelDocument* second = KZelDocument::Create(mManager, "second");
    KZelEventPreImport preImport(first);
    KZelEventPostImport postImport(first);
    KZelEventPreExport preExport(first);
    KZelEventPostExport postExport(first);
    KZelEventButtonWidgetClick click(first, nullptr);
    // The events are held by reference to their base, so the names are asked for through the base
    // class, and the events must outlive the table.
    const struct
    {
        const kzelevents::KZelEventBase& mEvent;
        const char* mName;
    } cases[] = {
        {preImport, "KZelEventPreImport"},   {postImport, "KZelEventPostImport"},
        {preExport, "KZelEventPreExport"},   {postExport, "KZelEventPostExport"},
        {click, "KZelEventButtonWidgetClick"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.mEvent.GetEventName(), c.mName);

    // Unlike readers and writers, events do take over the other's content on assignment: here the
    // second document.
    preImport = KZelEventPreImport(second);
    EXPECT_EQ(preImport.GetDocument(), second);
    click = KZelEventButtonWidgetClick(second, nullptr);
    EXPECT_EQ(click.GetObject(), second);
}

} // namespace
