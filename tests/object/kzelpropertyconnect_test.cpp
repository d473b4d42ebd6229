/*
 * Tests connections at the level of property pages, where a page made from another one inherits
 * its properties but keeps its own connections. The fixture builds a class page with an input, an
 * instance of it and an unrelated page with an output; the tests connect these from either end and
 * compare what both ends report. Later tests cover wiping, which forgets one end without telling
 * the other, and destruction, which tells the far end except in wipe mode. Wipe mode outlasts the
 * call that sets it, so each test that turns it on turns it off again.
 */
#include "propertypagefixture.h"

#include "object/kzelplug.h"

#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

class PageConnections : public zeltest::PropertyPageTest
{
protected:
    void SetUp() override
    {
        PropertyPageTest::SetUp();
        mClass = Track(Page::Create(nullptr));
        // Added to the class page alone: the instance made next finds the entry through its parent
        // until a connection gives it a local one.
        mInput = mClass->Add(0, "Input", eZelTypeDouble);
        mObject = Track(Page::Create(mClass));
        mOther = Track(Page::Create(nullptr));
        mOutput = mOther->Add(0, "Output", eZelTypeDouble);
    }

    Page* mClass = nullptr;
    Page* mObject = nullptr;
    Page* mOther = nullptr;
    // One id serves both mClass and mObject, since the instance inherits the property.
    int mInput = -1;
    int mOutput = -1;
};

TEST_F(PageConnections, ConnectionsBelongToThePageThatMadeThem)
{
    EXPECT_TRUE(mObject->ConnectSrc(mInput, mOther, mOutput, eZelConnectionNone));
    // Receives the page the entry was found on, which tells an inherited entry from a local one.
    KZelPropertyPage* holder = nullptr;
    ASSERT_NE(mObject->GetPropertyEntry(mInput, &holder), nullptr);
    EXPECT_EQ(holder, mObject) << "connecting made the entry local";
    EXPECT_EQ(mObject->GetSrcCount(mInput, nullptr), 1);
    EXPECT_EQ(mClass->GetSrcCount(mInput, nullptr), 0);
    EXPECT_EQ(mOther->GetDstCount(mOutput, nullptr), 1);
    EXPECT_TRUE(mObject->IsConnectedSrc(mInput, mOther, mOutput));
    EXPECT_FALSE(mClass->IsConnectedSrc(mInput, mOther, mOutput));

    KZelPropertyPage* page = nullptr;
    int id = -1;
    EXPECT_TRUE(mObject->GetSrc(mInput, 0, nullptr, &page, &id));
    EXPECT_EQ(page, mOther);
    EXPECT_EQ(id, mOutput);
    EXPECT_TRUE(mOther->GetDst(mOutput, 0, nullptr, &page, &id));
    EXPECT_EQ(page, mObject);
    EXPECT_EQ(id, mInput);
    // Both outputs get recognisable values, so a failed lookup that wrote to either would show.
    page = nullptr;
    id = 77;
    EXPECT_FALSE(mObject->GetSrc(mInput, 1, nullptr, &page, &id));
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(id, 77) << "outputs untouched";

    // A second instance connected later gets its own, empty item: nothing is copied.
    Page* sibling = Track(Page::Create(mObject));
    EXPECT_EQ(sibling->GetSrcCount(mInput, nullptr), 0);
    // A separate output keeps the sibling's connection distinct from the one mObject already has
    // to Output.
    const int spare = mOther->Add(0, "Spare", eZelTypeDouble);
    EXPECT_TRUE(sibling->ConnectSrc(mInput, mOther, spare, eZelConnectionNone));
    EXPECT_EQ(sibling->GetSrcCount(mInput, nullptr), 1);
    // Still 1: the sibling's connection was not added to the page it was made from.
    EXPECT_EQ(mObject->GetSrcCount(mInput, nullptr), 1);
}

TEST_F(PageConnections, BothEndsAgreeOnEveryConnection)
{
    const int spare = mOther->Add(0, "Spare", eZelTypeDouble);
    // Made from the source end, so despite the names mObject's Input is the source and mOther's
    // Output the destination.
    mObject->ConnectDst(mInput, mOther, mOutput, eZelConnectionNone);
    struct Pair
    {
        Page* destination;
        int dstId;
        Page* source;
        int srcId;
    };
    // Just the first pair is connected. The others change one thing that must not be mixed up: the
    // direction, the destination property, or the class page in place of its instance.
    const Pair pairs[] = {
        {mOther, mOutput, mObject, mInput},
        {mObject, mInput, mOther, mOutput},
        {mOther, spare, mObject, mInput},
        {mClass, mInput, mOther, mOutput},
    };
    for (const Pair& p : pairs) {
        // This asks for agreement alone and would pass if both ends always said false; the check
        // after the loop pins the first pair to true.
        EXPECT_EQ(p.destination->IsConnectedSrc(p.dstId, p.source, p.srcId),
                  p.source->IsConnectedDst(p.srcId, p.destination, p.dstId));
    }
    EXPECT_TRUE(mOther->IsConnectedSrc(mOutput, mObject, mInput));
    EXPECT_FALSE(mOther->DisconnectSrc(spare, mObject, mInput)) << "not connected";
    // Disconnecting at the source end must clear the destination's list too, which the next line
    // reads from the other side.
    EXPECT_TRUE(mObject->DisconnectDst(mInput, mOther, mOutput));
    EXPECT_FALSE(mOther->IsConnectedSrc(mOutput, mObject, mInput));
    EXPECT_EQ(mObject->GetDstCount(mInput, nullptr), 0);
}

// A page's connected items are its properties holding a connection, in id order, each with
// every connection made to it: properties never connected, or no longer, are left out.
TEST_F(PageConnections, ConnectedItemsAreThePropertiesHoldingConnectionsInIdOrder)
{
    Page* page = Track(Page::Create(nullptr));
    std::vector<int> connected;
    for (int i = 0; i < 40; ++i) {
        const int id = page->Add(0, ("P" + std::to_string(i)).c_str(), eZelTypeDouble);
        // The remainder picks the case: 2 is never connected, 1 is connected and then fully
        // disconnected, 0 stays connected. Of 40 properties 14 remain, i = 0, 3, up to 39.
        if (i % 3 == 2)
            continue;
        ASSERT_TRUE(page->ConnectSrc(id, mOther, mOutput, eZelConnectionNone));
        // A second source goes to the item the first made.
        ASSERT_TRUE(page->ConnectDst(id, mObject, mInput, eZelConnectionNone));
        if (i % 3 == 1) {
            // Both directions are undone, leaving a property that once held connections; it must
            // be skipped just like one that never had any.
            ASSERT_TRUE(page->DisconnectSrc(id, mOther, mOutput));
            ASSERT_TRUE(page->DisconnectDst(id, mObject, mInput));
        } else {
            connected.push_back(id);
        }
    }
    const KArrayTemplate<KZelPropertyConnect*> items = page->GetConnectedItems();
    // An assertion that ends the test, because the loop below indexes items by the expected count.
    ASSERT_EQ(items.GetCount(), static_cast<int>(connected.size()));
    for (size_t i = 0; i < connected.size(); ++i) {
        EXPECT_EQ(items[static_cast<int>(i)]->GetPropertyId(), connected[i]);
        EXPECT_EQ(page->GetSrcCount(connected[i], nullptr), 1);
        EXPECT_EQ(page->GetDstCount(connected[i], nullptr), 1);
    }
}

TEST_F(PageConnections, MissingPropertiesConnectNothing)
{
    // The three calls fail for different reasons: no such property here, no such property on the
    // far page, and no far page at all.
    EXPECT_FALSE(mObject->ConnectSrc(999, mOther, mOutput, eZelConnectionNone));
    EXPECT_FALSE(mObject->ConnectSrc(mInput, mOther, 999, eZelConnectionNone));
    EXPECT_FALSE(mObject->ConnectSrc(mInput, nullptr, mOutput, eZelConnectionNone));
    KZelPropertyPage* holder = nullptr;
    // A failed connect must leave the instance inheriting: the entry is still found on the class
    // page.
    mObject->GetPropertyEntry(mInput, &holder);
    EXPECT_EQ(holder, mClass) << "no local entry was made";
    EXPECT_EQ(mOther->GetDstCount(mOutput, nullptr), 0);
    EXPECT_FALSE(mObject->DisconnectSrc(mInput, nullptr, mOutput));
    EXPECT_FALSE(mObject->IsConnectedDst(mInput, nullptr, mOutput));
}

TEST_F(PageConnections, WipingTouchesOnlyThePagesOwnConnections)
{
    Page* other = Track(Page::Create(nullptr));
    const int far = other->Add(0, "Far", eZelTypeDouble);
    EXPECT_TRUE(mClass->ConnectSrc(mInput, other, far, eZelConnectionNone));
    // The instance has no connections of its own, so wiping it must not reach through to those of
    // the class page it inherits from.
    mObject->WipeAllConnections(mInput);
    EXPECT_EQ(mClass->GetSrcCount(mInput, nullptr), 1) << "the class page's connections stay";

    // Clearing the cache drops no connection, whether asked on the page that holds it or on its
    // instance.
    mClass->ClearConnectCache(mInput);
    mObject->ClearConnectCache(mInput);
    EXPECT_EQ(mClass->GetSrcCount(mInput, nullptr), 1);

    // Wiping forgets without telling the far end, so it is disconnected first here.
    EXPECT_TRUE(other->DisconnectDst(far, mClass, mInput));
    EXPECT_TRUE(mClass->ConnectSrc(mInput, other, far, eZelConnectionNone));
    // Clears the list at this end alone, so the class page has to be wiped separately below;
    // otherwise it would go on listing the far property.
    other->WipeAllConnections(far);
    EXPECT_EQ(other->GetDstCount(far, nullptr), 0);
    mClass->WipeAllConnections(mInput);
    EXPECT_EQ(mClass->GetSrcCount(mInput, nullptr), 0);
}

TEST_F(PageConnections, DestroyedPagesLeaveTheFarEnds)
{
    Page* doomed = Track(Page::Create(nullptr));
    const int source = doomed->Add(0, "Source", eZelTypeDouble);
    EXPECT_TRUE(mOther->ConnectSrc(mOutput, doomed, source, eZelConnectionNone));
    Untrack(doomed);
    // Outside wipe mode a dying page disconnects itself, so the surviving page's count falls from
    // 1 to 0.
    doomed->Destroy();
    EXPECT_EQ(mOther->GetSrcCount(mOutput, nullptr), 0);

    // In wipe mode a whole family goes at once: both ends are forgotten together.
    Page* left = Track(Page::Create(nullptr));
    Page* right = Track(Page::Create(nullptr));
    const int a = left->Add(0, "A", eZelTypeInt);
    const int b = right->Add(0, "B", eZelTypeInt);
    EXPECT_TRUE(left->ConnectSrc(a, right, b, eZelConnectionNone));
    // From here on destruction skips disconnecting, so right still lists left after left is gone.
    // That is acceptable only because right is destroyed as well, with nothing using the list in
    // between.
    KZelPlug::SetWipeMode(true);
    Untrack(left);
    Untrack(right);
    left->Destroy();
    right->Destroy();
    // Left on, it would make later destructions on this thread skip disconnecting too.
    KZelPlug::SetWipeMode(false);
}

// One thread tearing a scene down in bulk must not make another thread's destruction skip
// disconnecting: the far end would keep a pointer to a freed page.
TEST_F(PageConnections, ConcurrencyWipeModeBelongsToTheThreadThatSetIt)
{
    // Set before the other thread starts, so a flag shared between threads would certainly be on
    // when that thread destroys its page.
    KZelPlug::SetWipeMode(true);
    // Starts at -1, a value no count gives, so the final check cannot pass unless the thread
    // stored its result.
    int sourcesLeft = -1;
    std::thread other([&sourcesLeft] {
        Page* kept = Page::Create(nullptr);
        Page* doomed = Page::Create(nullptr);
        const int input = kept->Add(0, "Input", eZelTypeDouble);
        const int output = doomed->Add(0, "Output", eZelTypeDouble);
        kept->ConnectSrc(input, doomed, output, eZelConnectionNone);
        // This thread never set wipe mode, so the destruction must disconnect and bring kept's
        // count from 1 to 0.
        doomed->Destroy();
        sourcesLeft = kept->GetSrcCount(input, nullptr);
        kept->Destroy();
    });
    // Joining first makes it valid to read sourcesLeft, which the thread writes through a
    // reference.
    other.join();
    // The mode is still on here, unaffected by the other thread. As a check that does not end the
    // test on failure, it cannot keep the reset below from running.
    EXPECT_TRUE(KZelPlug::GetWipeMode());
    KZelPlug::SetWipeMode(false);
    EXPECT_EQ(sourcesLeft, 0);
}

} // namespace
