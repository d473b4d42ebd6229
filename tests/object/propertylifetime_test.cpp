// Every block a page family takes through the allocation hooks (entries, infos, values,
// connect items, limits, enum lists, id generators, record blocks) goes back when the pages
// are destroyed.

#include "manager/kzelsdkmanager.h"
#include "object/kzelpropertyhandle.h"

#include <gtest/gtest.h>

#include "support/countingallocator.h"

#include <memory>
#include <set>

using namespace zelsdk_2012_0;

namespace {

// A reference and not a copy, so it follows the allocator's set as blocks come and go.
std::set<void*>& sLive = zeltest::CountingAllocator::Live();

// Puts the counting allocator in place around each test and fails the test if a block is still out
// at the end.
class PropertyLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The symbol map is freed before the counting allocator goes in and allocated again after,
        // so that its blocks are taken and returned under the same allocator.
        KZelStringSymbol::FreeGlobalStringSymbolMap();
        mCounting = std::make_unique<zeltest::CountingAllocator>();
        ASSERT_TRUE(mCounting->Installed());
        KZelStringSymbol::AllocateGlobalStringSymbolMap();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the map gives back its counted blocks first, then the set must be
        // empty, and only then does the allocator go.
        KZelStringSymbol::FreeGlobalStringSymbolMap();
        EXPECT_TRUE(sLive.empty()) << sLive.size() << " blocks outstanding";
        mCounting.reset();
    }

    std::unique_ptr<zeltest::CountingAllocator> mCounting;
};

TEST_F(PropertyLifetime, DestroyingThePagesFreesEveryItem)
{
    // Names are interned for good: intern them first so that what remains is the pages'.
    for (const char* name : {"", "Vector", "X", "Y", "Z", "Node", "Position", "Mode", "Switch", "Name", "Data",
                             "Length", "Own", "Target"})
        KZelStringSymbol symbol(name);
    // A copy, holding the blocks of the symbol map and the names, which outlive the pages.
    const std::set<void*> before = sLive;

    KZelPropertyPage* vector = KZelPropertyPage::Create("Vector", eZelTypeDouble3);
    for (const char* axis : {"X", "Y", "Z"})
        vector->Add(0, axis, eZelTypeDouble);
    KZelPropertyPage* node = KZelPropertyPage::Create("Node", eZelTypeNone);
    const int position = node->Add(0, "Position", vector);
    const int mode = node->Add(0, "Mode", eZelTypeEnum);
    node->AddEnumValue(mode, "Off");
    node->AddEnumValue(mode, "On");
    node->SetLabel(mode, "Switch");
    const int name = node->Add(0, "Name", eZelTypeString);
    const KString low("a");
    node->SetMinMax(name, KZelPropertyInfo::eZelIndexMin, &low, eZelTypeString);
    const int data = node->Add(0, "Data", eZelTypeBlob);
    zelBlob bytes("payload", 7);
    node->Set(data, &bytes, eZelTypeBlob, false);
    // The local blob lives until after the final comparison, so its own buffer has to go now.
    bytes.Clear();
    const int length = node->Add(0, "Length", eZelTypeDistance);

    // first and second are instances of node, and reference is an instance of first; the ids
    // returned by node are valid in all of them.
    KZelPropertyPage* first = KZelPropertyPage::Create(node);
    KZelPropertyPage* second = KZelPropertyPage::Create(node);
    KZelPropertyPage* reference = KZelPropertyPage::Create(first);
    const KString text("Cube");
    first->Set(name, &text, eZelTypeString, true);
    first->ModifyFlags(mode, ZelPropertyFlags::eZelHidden, true, true);
    const zelDistance far(3.0f, KZelSystemUnit::m);
    second->Set(length, &far, eZelTypeDistance, true);
    const int own = second->Add(0, "Own", eZelTypeInt);
    second->ChangePropertyItemState<KZelPropertyInfo>(mode, eZelLocal);
    const int target = reference->Add(position, "Target", eZelTypeDouble);
    // The connections cross pages, so destroying one page also has to deal with items held by
    // another.
    EXPECT_TRUE(first->ConnectSrc(position, second, own, eZelConnectionNone));
    EXPECT_TRUE(reference->ConnectDst(target, node, data, eZelConnectionNone));
    first->BeginCreateOrFindProperty();
    EXPECT_EQ(first->FastFind(0, "Mode", nullptr, true), mode);
    for (int i = 0; i < 100; ++i) {
        const double value = i % 2;
        second->Set(length, &value, eZelTypeDouble, true);
    }
    EXPECT_GT(sLive.size(), before.size());

    // The class page goes first: its instances take copies, which they then free.
    node->Destroy();
    vector->Destroy();
    // The connection between first and second must survive the destruction of the class page.
    EXPECT_EQ(first->GetSrcCount(position, nullptr), 1);
    reference->Destroy();
    first->Destroy();
    second->Destroy();
    // Comparing the sets, not their sizes, also shows a block freed in place of a leaked one.
    EXPECT_EQ(sLive, before);
}

TEST_F(PropertyLifetime, OverridesMadeAndDroppedDoNotGrowThePage)
{
    KZelPropertyPage* base = KZelPropertyPage::Create("Base", eZelTypeNone);
    const int weight = base->Add(0, "Weight", eZelTypeDouble);
    KZelPropertyPage* object = KZelPropertyPage::Create(base);
    const auto toggle = [&](int times) {
        // The value alternates between 0 and 1. 0 equals the inherited default, so it drops the
        // override that 1 makes.
        for (int i = 0; i < times; ++i) {
            const double value = i % 2;
            object->Set(weight, &value, eZelTypeDouble, true);
        }
    };
    toggle(10);
    // Both runs have an even number of rounds and so end on 1, with the override in place; the two
    // sizes are taken in the same state.
    const size_t settled = sLive.size();
    toggle(10000);
    EXPECT_EQ(sLive.size(), settled) << "a dropped entry's record is used again";
    object->Destroy();
    base->Destroy();
}

} // namespace
