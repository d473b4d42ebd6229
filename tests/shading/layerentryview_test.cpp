/*
 * Checks the view that stores a layer index, an element type and a UV flag as comma-separated text
 * on one side of a binding table entry. Writing and reading go through the entry, so several views
 * on one entry share its texts and type names. A view works only while its side carries the layer
 * entry type; otherwise writes are dropped and reads leave the caller's variables alone. The last
 * test follows such a text into a layer container to the element it names.
 */
#include "../support/managerfixture.h"

#include "geometry/kzellayer.h"
#include "geometry/kzellayercontainer.h"
#include "shading/kzellayerentryview.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;
using zeltest::ManagerTest;

namespace {

typedef KZelLayerElement E;

// Holds start values that the failing reads must leave in place. They differ from what a careless
// reset would give (0, eUndefined, false), so a read that overwrites its outputs before failing is
// noticed.
struct Read
{
    int mLayer = -7;
    E::ELayerElementType mType = E::eHole;
    bool mUV = true;
};

Read ReadBack(const KZelLayerEntryView& view)
{
    Read read;
    view.GetLayerElement(read.mLayer, read.mType, read.mUV);
    return read;
}

TEST(LayerEntryView, WritesLayerTypeAndUVFlagOnItsSide)
{
    KZelBindingTableEntry entry;
    KZelLayerEntryView source(&entry, true, true);
    source.SetLayerElement(2, E::eUVSet, true);
    // The text is layer, type number and UV flag: layer 2, eUVSet as 6 and true as 1 give "2,6,1".
    EXPECT_STREQ(entry.GetSource(), "2,6,1");
    EXPECT_STREQ(entry.GetDestination(), "");
    EXPECT_STREQ(entry.GetEntryType(false), KZelBindingTableEntry::sUnknownEntryType);

    KZelLayerEntryView destination(&entry, false, true);
    destination.SetLayerElement(0, E::eNormal, false);
    EXPECT_STREQ(entry.GetDestination(), "0,1,0");
    EXPECT_STREQ(entry.GetEntryType(false), "ZelLayerEntry");

    const Read read = ReadBack(source);
    EXPECT_EQ(read.mLayer, 2);
    EXPECT_EQ(read.mType, E::eUVSet);
    EXPECT_TRUE(read.mUV);
}

TEST(LayerEntryView, ReadsOnlyTextsOfThreeTokens)
{
    struct Case
    {
        const char* mText;
        bool mRead;
        int mLayer;
        E::ELayerElementType mType;
        bool mUV;
    };
    // Tokens are counted after empty ones are dropped, and exactly three are needed. "1,,2,3"
    // leaves 1, 2 and 3, so layer 1, type 2 (eBinormal) and a true flag; "1,,2" leaves two and is
    // refused. A layer number too large for an int stops at 2147483647.
    const Case cases[] = {
        {"1,,2", false, 0, E::eUndefined, false},   // empty tokens do not count
        {"1,,2,3", true, 1, E::eBinormal, true},
        {"3,7", false, 0, E::eUndefined, false},
        {"1,2,3,4", false, 0, E::eUndefined, false},
        {"x,4,y", true, 0, E::eMaterial, false},     // words read as 0
        {"-1,4,0", true, -1, E::eMaterial, false},
        {"1,31,0", false, 0, E::eUndefined, false},  // no such element type
        {"1,-1,0", false, 0, E::eUndefined, false},
        {"99999999999,4,1", true, 2147483647, E::eMaterial, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        KZelBindingTableEntry entry;
        entry.SetEntryType(KZelLayerEntryView::sEntryType, true);
        entry.SetSource(c.mText);
        const Read read = ReadBack(KZelLayerEntryView(&entry));
        const Read untouched;
        EXPECT_EQ(read.mLayer, c.mRead ? c.mLayer : untouched.mLayer);
        EXPECT_EQ(read.mType, c.mRead ? c.mType : untouched.mType);
        EXPECT_EQ(read.mUV, c.mRead ? c.mUV : untouched.mUV);
    }
}

TEST(LayerEntryView, ForeignSideIsLeftAloneUnlessCreated)
{
    KZelBindingTableEntry entry;
    entry.SetEntryType("KZelPropertyEntry", true);
    entry.SetSource("1,2,0");

    KZelLayerEntryView view(&entry, true, false);
    EXPECT_FALSE(view.IsValid());
    view.SetLayerElement(4, E::eUVSet, true);
    EXPECT_STREQ(entry.GetSource(), "1,2,0");
    const Read read = ReadBack(view);
    EXPECT_EQ(read.mLayer, -7);

    KZelLayerEntryView taken(&entry, true, true);
    EXPECT_STREQ(entry.GetEntryType(true), "ZelLayerEntry");
    // The older view becomes valid without being touched, because validity follows the entry's
    // present type and is not fixed at construction. Taking the side over keeps its text: "1,2,0"
    // now reads as type 2, eBinormal.
    EXPECT_TRUE(view.IsValid());
    EXPECT_EQ(ReadBack(taken).mType, E::eBinormal);

    KZelLayerEntryView none(nullptr, true, true);
    EXPECT_FALSE(none.IsValid());
    none.SetLayerElement(1, E::eNormal, false);
    EXPECT_EQ(ReadBack(none).mLayer, -7);
    EXPECT_STREQ(KZelLayerEntryView::sDelimiter, ",");
    EXPECT_STREQ(none.EntryType(), "ZelLayerEntry");
}

class LayerEntryViewContainerTest : public ManagerTest
{
};

TEST_F(LayerEntryViewContainerTest, FindsTheElementOfTheNamedLayer)
{
    KZelLayerContainer* container = KZelLayerContainer::Create(mManager, "container");
    ASSERT_NE(container, nullptr);
    container->CreateLayer();
    container->CreateLayer();
    // Both elements sit on layer 1 under the same type and differ only by the UV flag, so the
    // lookups below must respect that flag.
    KZelLayerElement* uv = container->GetLayer(1)->CreateLayerElementOfType(E::eDiffuseTextures, true);
    KZelLayerElement* textures = container->GetLayer(1)->CreateLayerElementOfType(E::eDiffuseTextures, false);
    ASSERT_NE(uv, nullptr);
    ASSERT_NE(textures, nullptr);

    KZelBindingTableEntry entry;
    KZelLayerEntryView view(&entry, false, true);
    view.SetLayerElement(1, E::eDiffuseTextures, true);
    EXPECT_EQ(view.GetLayerElement(container), uv);
    view.SetLayerElement(1, E::eDiffuseTextures, false);
    EXPECT_EQ(view.GetLayerElement(container), textures);
    view.SetLayerElement(0, E::eDiffuseTextures, false);
    EXPECT_EQ(view.GetLayerElement(container), nullptr);
    // The container has layers 0 and 1, so 2 is the first index past the end.
    view.SetLayerElement(2, E::eDiffuseTextures, false);
    EXPECT_EQ(view.GetLayerElement(container), nullptr);
    view.SetLayerElement(-1, E::eDiffuseTextures, false);
    EXPECT_EQ(view.GetLayerElement(container), nullptr);
    EXPECT_EQ(view.GetLayerElement(nullptr), nullptr);

    // A text that cannot be read names the first layer's undefined element: none.
    entry.SetDestination("1,2");
    EXPECT_EQ(view.GetLayerElement(container), nullptr);
    // With a foreign type on the destination side the view is no longer valid, so the next write
    // is dropped and "1,2" stays.
    entry.SetEntryType("ZelSemanticEntry", false);
    view.SetLayerElement(1, E::eDiffuseTextures, true);
    EXPECT_EQ(view.GetLayerElement(container), nullptr);
    EXPECT_STREQ(entry.GetDestination(), "1,2");
    container->Destroy();
}

} // namespace
