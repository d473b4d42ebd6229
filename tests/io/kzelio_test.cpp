/*
 * Checks the name and count pairs that describe a file's contents, and the format id that
 * importers and exporters choose from a file name. The statistics tests fill a subclass and then
 * read, copy or assign it through the base type, which itself refuses new items. The last test
 * initialises both kinds of object with the same names and compares their ids with the registry's.
 */
#include "fakeformats.h"

#include "io/kzelstatistics.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;
using zeltest::FakeFormatTest;

namespace {

/// Statistics a test fills through the native readers' subclass.
KZelStatisticsZel Filled(std::initializer_list<std::pair<const char*, int>> items)
{
    KZelStatisticsZel statistics;
    for (const auto& item : items) {
        KString name(item.first);
        // EXPECT is needed here: the ASSERT macros return without a value, which a function with a
        // result does not allow.
        EXPECT_TRUE(statistics.AddItem(name, item.second));
    }
    return statistics;
}

/// Reaches the base's protected AddItem.
class BaseStatistics : public KZelStatistics
{
public:
    using KZelStatistics::AddItem;
};

TEST(Statistics, PairsOutsideTheItemsAreRefusedAndLeaveTheOutputs)
{
    const KZelStatisticsZel statistics = Filled({{"Model", 3}, {"Material", 5}});
    KString name("untouched");
    int count = -7;
    // The two items have indices 0 and 1, so -1 and 2 are the nearest values outside on either
    // side.
    for (int index : {-1, 2}) {
        EXPECT_FALSE(statistics.GetItemPair(index, name, count)) << index;
        EXPECT_STREQ(name.Buffer(), "untouched");
        EXPECT_EQ(count, -7);
    }
    ASSERT_TRUE(statistics.GetItemPair(1, name, count));
    EXPECT_STREQ(name.Buffer(), "Material");
    EXPECT_EQ(count, 5);
}

TEST(Statistics, TheBaseKeepsNothing)
{
    BaseStatistics statistics;
    KString name("Model");
    EXPECT_FALSE(statistics.AddItem(name, 4));
    EXPECT_EQ(statistics.GetNbItems(), 0);
}

TEST(Statistics, CopiesAreIndependentOfTheirSource)
{
    // Created on the heap so that the source can be emptied and deleted before its copies are
    // read.
    KZelStatistics* source = new KZelStatisticsZel(Filled({{"Model", 3}, {"Texture", 1}}));
    KZelStatistics copy(*source);
    KZelStatistics assigned;
    assigned = *source;
    // A copy that shared its items with the source would now show none, or read freed memory.
    source->Reset();
    delete source;
    for (const KZelStatistics* statistics : {&copy, &assigned}) {
        KString name;
        int count = 0;
        ASSERT_EQ(statistics->GetNbItems(), 2);
        ASSERT_TRUE(statistics->GetItemPair(1, name, count));
        EXPECT_STREQ(name.Buffer(), "Texture");
        EXPECT_EQ(count, 1);
    }
    // Destroying a copy leaves the one it came from.
    {
        // Lives for this block only, so its destructor has run before the next check. If it shared
        // storage with copy, that check would fail.
        KZelStatistics second(copy);
    }
    EXPECT_EQ(copy.GetNbItems(), 2);
}

TEST(Statistics, SelfAssignmentKeepsAndEmptyAssignmentEmpties)
{
    KZelStatisticsZel filled = Filled({{"Model", 3}});
    // The base reference makes the assignments below use the base's operator on an object of the
    // subclass.
    KZelStatistics& statistics = filled;
    KZelStatistics& same = statistics;
    // Both names refer to one object. An assignment that cleared its target before copying would
    // lose the item here.
    statistics = same;
    EXPECT_EQ(statistics.GetNbItems(), 1);
    statistics = KZelStatistics();
    EXPECT_EQ(statistics.GetNbItems(), 0);
}

// Importers and exporters keep the id their detection chose.
TEST_F(FakeFormatTest, NamesNoFormatClaimsGiveTheNativeFormat)
{
    KZelImporter* importer = KZelImporter::Create(mManager, "importer");
    KZelExporter* exporter = KZelExporter::Create(mManager, "exporter");
    ASSERT_NE(importer, nullptr);
    ASSERT_NE(exporter, nullptr);
    // Asked from the registry, so the test does not depend on where the native formats are
    // numbered.
    const int nativeReader = Registry().GetNativeReaderFormat();
    const int nativeWriter = Registry().GetNativeWriterFormat();
    // An unknown extension, no extension, and a dot that belongs to the folder: the last must not
    // be taken for an fk1 file.
    for (const char* name : {"scene.abc", "scene", "folder.fk1/scene"}) {
        // The results are ignored on purpose, as the id is kept whether or not the opening
        // succeeds.
        importer->Initialize(name);
        exporter->Initialize(name);
        EXPECT_EQ(importer->GetFileFormat(), nativeReader) << name;
        EXPECT_EQ(exporter->GetFileFormat(), nativeWriter) << name;
    }
    // Case does not matter, so FK2 finds the second fake format.
    importer->Initialize("scene.FK2");
    EXPECT_EQ(importer->GetFileFormat(), mReaderId + 1);
    // The part after the last dot decides, so "b" is not taken for the extension.
    exporter->Initialize("a.b.fk1");
    EXPECT_EQ(exporter->GetFileFormat(), mWriterId);

    // The qualified name calls the base's version directly, which accepts null and stores an empty
    // file name.
    EXPECT_TRUE(exporter->KZelIO::Initialize(nullptr));
    EXPECT_STREQ(exporter->GetFileName().Buffer(), "");
    importer->Destroy();
    exporter->Destroy();
}

} // namespace
