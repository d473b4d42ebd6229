// The embedded-files collector and the processor walk it runs on.

#include "io/kzelembeddedfilesaccumulator.h"

#include "core/kpath.h"
#include "io/kzelxrefmanager.h"
#include "object/kzelcollection.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"
#include "scene/kzeldocument.h"
#include "scene/kzeldocumentinfo.h"
#include "support/managerfixture.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::ScratchFolder;
using zeltest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Gives each test a scratch folder with two small textures and a document whose Url lies in that
// folder, so that a relative URL such as tex/wood.png is found beside the document. Tests add
// members that hold URL lists, walk the document with a collector, and then read its map from full
// path to record.
class CollectorTest : public zeltest::ObjectTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ObjectTest::SetUp());
        fs::create_directories(mFolder / "tex");
        WriteBytes(mFolder / "tex/wood.png", "wood");
        WriteBytes(mFolder / "tex/stone.png", "stone");
        mDocument = Make<KZelDocument>("scene");
        mDocument->GetDocumentInfo()->Url.Set(KString((mFolder / "scene.zel").c_str()));
    }
    void TearDown() override
    {
        // Runs before the base teardown because it needs mManager; a test may have registered
        // projects there.
        mManager->GetXRefManager().RemoveAllXRefProjects();
        zeltest::ObjectTest::TearDown();
    }

    /// A member of the collection with one property holding the URL list.
    KZelObject* Member(const char* name, const char* urls, KZelCollection* collection = nullptr,
                       const char* property = "Files", const KZelDataType& type = DTXRefUrl)
    {
        // With no collection given, the object becomes a direct member of the document. The
        // returned pointer is what tests look up in a record's mUsers.
        KZelObject* object = Make<KZelObject>(name);
        (collection ? collection : mDocument)->AddMember(object);
        SetUrls(object, urls, property, type);
        return object;
    }

    // Creates the property on the object each time, so call it once per property name. One string
    // carries the whole list, with | between URLs, and it is set as a string whatever the
    // property's own type is.
    static void SetUrls(KZelObject* object, const char* urls, const char* property = "Files",
                        const KZelDataType& type = DTXRefUrl)
    {
        KZelProperty created = KZelProperty::Create(object, type, property);
        const KString text(urls);
        EXPECT_TRUE(created.Set(&text, eZelTypeString));
    }

    // The collector keys its map by full path, so expected keys must be built by KZelFullPath too;
    // a relative path would find nothing.
    KString Key(const char* relative) const { return KZelFullPath((mFolder / relative).c_str()); }

    ScratchFolder mFolder;
    KZelDocument* mDocument = nullptr;
};

typedef KZelEmbeddedFileRecord::KReferenceSet References;

// Flattens a reference set into pairs of property name and URL position, in the set's own order,
// so that a test can compare the whole set at once.
std::vector<std::pair<std::string, int>> Listed(const References& references)
{
    std::vector<std::pair<std::string, int>> listed;
    for (References::ConstIterator it = references.Begin(); it != references.End(); ++it)
        listed.emplace_back(it->GetValue().mPropertyName.Buffer(), it->GetValue().mUrlIndex);
    return listed;
}

} // namespace

// One member reaches wood.png from the document's folder, the other through the project registered
// on tex. Both URLs end at one full path, so there is one record with two users, each at URL
// position 0.
TEST_F(CollectorTest, OneFileByTwoUrls)
{
    KZelXRefManager& references = mManager->GetXRefManager();
    references.AddXRefProject("textures", (mFolder / "tex").c_str());
    KZelObject* first = Member("first", "tex/wood.png");
    KZelObject* second = Member("second", "wood.png"); // through the project
    KZelEmbeddedFilesAccumulator::KPropertySet skip;
    KZelEmbeddedFilesAccumulator collector(*mManager, "", skip);
    EXPECT_TRUE(collector.ProcessCollection(mDocument));
    ASSERT_EQ(collector.mFilesByPath.GetSize(), 1);
    const auto* entry = collector.mFilesByPath.Find(Key("tex/wood.png"));
    ASSERT_NE(entry, nullptr);
    const KZelEmbeddedFileRecord& record = entry->GetValue();
    EXPECT_STREQ(record.mPropertyUrl.Buffer(), "wood.png"); // of the object visited last
    ASSERT_EQ(record.mUsers.GetSize(), 2);
    for (KZelObject* user : {first, second}) {
        const auto* users = record.mUsers.Find(user);
        ASSERT_NE(users, nullptr);
        EXPECT_EQ(Listed(users->GetValue()), (std::vector<std::pair<std::string, int>>{{"Files", 0}}));
    }
    // Walking again adds nothing new.
    EXPECT_TRUE(collector.ProcessCollection(mDocument));
    EXPECT_EQ(collector.mFilesByPath.GetSize(), 1);
    EXPECT_EQ(collector.mFilesByPath.Find(Key("tex/wood.png"))->GetValue().mUsers.GetSize(), 2);
}

TEST_F(CollectorTest, OnePropertyNamingAFileTwice)
{
    // Positions 0 and 2 spell the same file differently and share one record, position 1 is
    // stone.png, and position 3 names a file that does not exist and leaves no entry. That makes
    // two files from four URLs.
    KZelObject* object = Member("object", "tex/wood.png|tex/stone.png|./tex/wood.png|tex/missing.png");
    KZelEmbeddedFilesAccumulator::KPropertySet skip;
    KZelEmbeddedFilesAccumulator collector(*mManager, "", skip);
    EXPECT_TRUE(collector.ProcessCollection(mDocument));
    ASSERT_EQ(collector.mFilesByPath.GetSize(), 2);
    const KZelEmbeddedFileRecord& wood = collector.mFilesByPath.Find(Key("tex/wood.png"))->GetValue();
    EXPECT_EQ(Listed(wood.mUsers.Find(object)->GetValue()),
              (std::vector<std::pair<std::string, int>>{{"Files", 0}, {"Files", 2}}));
    const KZelEmbeddedFileRecord& stone = collector.mFilesByPath.Find(Key("tex/stone.png"))->GetValue();
    EXPECT_EQ(Listed(stone.mUsers.Find(object)->GetValue()), (std::vector<std::pair<std::string, int>>{{"Files", 1}}));
    // Keys in byte order.
    EXPECT_STREQ(collector.mFilesByPath.Minimum()->GetKey().Buffer(), Key("tex/stone.png").Buffer());
}

// Each member fails for a different reason: its property name is in the skip set, its type is
// DTString or DTUrl instead of DTXRefUrl, its files do not exist, its URLs name folders, or its
// list holds only empty items.
TEST_F(CollectorTest, WhatIsLeftOut)
{
    fs::create_directory(mFolder / "folder");
    Member("skipped", "tex/wood.png", nullptr, "Skip");
    Member("plain", "tex/wood.png", nullptr, "Plain", DTString);
    Member("url", "tex/wood.png", nullptr, "Url", DTUrl);
    Member("unresolved", "tex/none.png|missing/x.png");
    Member("folder", "folder|tex");
    Member("empty", "||");
    KZelEmbeddedFilesAccumulator::KPropertySet skip;
    skip.Insert(KString("Skip"));
    KZelEmbeddedFilesAccumulator collector(*mManager, "", skip);
    skip.Insert(KString("Files")); // the collector keeps its own copy
    EXPECT_TRUE(collector.ProcessCollection(mDocument));
    EXPECT_EQ(collector.mFilesByPath.GetSize(), 0);
    // Had the collector shared the caller's set, the late insert would make this 2, and the
    // members using Files would be left out for the wrong reason.
    EXPECT_EQ(collector.mSkippedProperties.GetSize(), 1);
}

TEST_F(CollectorTest, ACollectionsOwnPropertiesComeBeforeItsMembers)
{
    KZelCollection* outer = Make<KZelCollection>("outer");
    mDocument->AddMember(outer);
    SetUrls(outer, "tex/wood.png");
    KZelCollection* inner = Make<KZelCollection>("inner");
    outer->AddMember(inner);
    // The first URL reduces to tex/wood.png, so outer, inner and deepest all become users of a
    // single record, while stone.png comes from inner alone.
    SetUrls(inner, "./tex/../tex/wood.png|tex/stone.png");
    Member("deepest", (mFolder / "tex/wood.png").c_str(), inner);
    KZelEmbeddedFilesAccumulator::KPropertySet skip;
    KZelEmbeddedFilesAccumulator collector(*mManager, "", skip);
    EXPECT_TRUE(collector.ProcessCollection(mDocument));
    ASSERT_EQ(collector.mFilesByPath.GetSize(), 2);
    const KZelEmbeddedFileRecord& wood = collector.mFilesByPath.Find(Key("tex/wood.png"))->GetValue();
    EXPECT_EQ(wood.mUsers.GetSize(), 3);
    // Each visit overwrites mPropertyUrl, so its final value shows the visiting order: outer, then
    // inner, then the member inside inner.
    EXPECT_STREQ(wood.mPropertyUrl.Buffer(), Key("tex/wood.png").Buffer()); // the deepest member's, seen last

    // A collection that holds itself through another is walked once.
    inner->AddMember(outer);
    // Outer and inner now hold each other, so the walk ends only if visited collections are
    // remembered. A fresh collector starts with an empty map, which means both files counted below
    // were found by this walk.
    KZelEmbeddedFilesAccumulator again(*mManager, "", skip);
    EXPECT_TRUE(again.ProcessCollection(outer));
    EXPECT_EQ(again.mFilesByPath.GetSize(), 2);
}
