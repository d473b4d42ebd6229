#include "../support/managerfixture.h"

#include "object/kzelpropertypage.h"

namespace zeltest {


namespace {

/// The stored types of a property's source connections, in order.
std::vector<int> SrcTypes(const KZelProperty& property)
{
    const KZelPropertyHandle& handle = property.GetPropertyHandle();
    KZelPropertyConnect* connect = handle.GetPage()->FindPropertyItem<KZelPropertyConnect>(handle.GetId());
    std::vector<int> types;
    for (int i = 0; connect && i < connect->GetConnectionPoint().GetSrcCount(); ++i)
        types.push_back(connect->GetConnectionPoint().GetSrcType(i));
    return types;
}

} // namespace

class ConnectionTest : public ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        mSrc = Make("source");
        mDst = Make("destination");
    }

    Watcher* mSrc = nullptr;
    Watcher* mDst = nullptr;
};

// Every request runs ask, before and after, each to the source's owner and then to the
// destination's, with the direction of the end the request was made on.
TEST_F(ConnectionTest, EventsComeInOrderToBothOwners)
{
    struct Case
    {
        const char* mName;
        bool (*mRequest)(Watcher* src, Watcher* dst);
        int mFirstEvent;
        int mDirection;
    };
    const Case cases[] = {
        {"connect asked by destination",
         [](Watcher* s, Watcher* d) { return d->GetRootProperty().ConnectSrcObject(s); }, eZelConnectAsk,
         eZelDirectionSrc},
        {"connect asked by source",
         [](Watcher* s, Watcher* d) { return s->GetRootProperty().ConnectDstObject(d); }, eZelConnectAsk,
         eZelDirectionDst},
        {"disconnect asked by destination",
         [](Watcher* s, Watcher* d) { return d->DisconnectSrcObject(s); }, eZelDisconnectAsk, eZelDirectionSrc},
        {"disconnect asked by source",
         [](Watcher* s, Watcher* d) { return s->DisconnectDstObject(d); }, eZelDisconnectAsk, eZelDirectionDst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const bool connecting = c.mFirstEvent == eZelConnectAsk;
        if (!connecting) {
            ASSERT_TRUE(mDst->ConnectSrcObject(mSrc));
        }
        mConnectLog.clear();
        EXPECT_TRUE(c.mRequest(mSrc, mDst));
        EXPECT_EQ(mDst->IsConnectedSrcObject(mSrc), connecting);
        EXPECT_EQ(mSrc->IsConnectedDstObject(mDst), connecting);
        ASSERT_EQ(mConnectLog.size(), 6u);
        for (size_t i = 0; i < mConnectLog.size(); ++i) {
            const Seen& seen = mConnectLog[i];
            EXPECT_EQ(seen.mOwner, i % 2 == 0 ? mSrc : mDst) << i;
            EXPECT_EQ(seen.mCode, c.mFirstEvent + static_cast<int>(i / 2)) << i;
            EXPECT_EQ(seen.mDirection, c.mDirection) << i;
            EXPECT_TRUE(seen.mSrc == mSrc->GetRootProperty()) << i;
            EXPECT_TRUE(seen.mDst == mDst->GetRootProperty()) << i;
        }
        if (connecting) {
            ASSERT_TRUE(mDst->DisconnectSrcObject(mSrc));
        }
    }
}

// A refusal at the ask step ends everything: nothing changes, and the refusing owner has
// heard exactly one event (the destination's owner nothing when the source's refused).
TEST_F(ConnectionTest, RefusalAtAskSendsNothingMore)
{
    struct Case
    {
        bool mSourceRefuses;
        bool mDisconnect;
        size_t mSrcEvents;
        size_t mDstEvents;
    };
    const Case cases[] = {
        {true, false, 1, 0},
        {false, false, 1, 1},
        {true, true, 1, 0},
        {false, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source refuses " << c.mSourceRefuses << ", disconnect " << c.mDisconnect);
        if (c.mDisconnect) {
            ASSERT_TRUE(mDst->ConnectSrcObject(mSrc));
        }
        Watcher* refusing = c.mSourceRefuses ? mSrc : mDst;
        refusing->mRefusedEvent = c.mDisconnect ? eZelDisconnectAsk : eZelConnectAsk;
        mConnectLog.clear();
        const bool done = c.mDisconnect ? mDst->DisconnectSrcObject(mSrc) : mDst->ConnectSrcObject(mSrc);
        EXPECT_FALSE(done);
        EXPECT_EQ(mDst->IsConnectedSrcObject(mSrc), c.mDisconnect);
        size_t srcEvents = 0;
        for (const Seen& seen : mConnectLog)
            srcEvents += seen.mOwner == mSrc;
        EXPECT_EQ(srcEvents, c.mSrcEvents);
        EXPECT_EQ(mConnectLog.size() - srcEvents, c.mDstEvents);
        refusing->mRefusedEvent = -1;
        if (c.mDisconnect) {
            ASSERT_TRUE(mDst->DisconnectSrcObject(mSrc));
        }
    }
}

// The stored type always has a bit of each group.
TEST_F(ConnectionTest, StoredTypesFillEmptyGroups)
{
    const struct
    {
        int mGiven;
        int mStored;
    } cases[] = {{0x0, 0x6}, {0x8, 0xA}, {0x1, 0x5}, {0x11, 0x11}, {0x2, 0x6}, {0x1C, 0x1E}};
    std::vector<int> expected;
    for (const auto& c : cases) {
        Watcher* source = Make("typed");
        ASSERT_TRUE(mDst->ConnectSrcObject(source, static_cast<kZelConnectionType>(c.mGiven)));
        expected.push_back(c.mStored);
    }
    EXPECT_EQ(SrcTypes(mDst->GetRootProperty()), expected);

    const KZelProperty child = Add(mSrc, "Child", DTDouble);
    ASSERT_TRUE(mDst->ConnectSrcProperty(child));
    EXPECT_EQ(SrcTypes(mDst->GetRootProperty()).back(), 0x6);
}

// Neither a property nor an object joins itself; nobody hears of the attempt.
TEST_F(ConnectionTest, SelfConnectionIsRefused)
{
    mConnectLog.clear();
    EXPECT_FALSE(mSrc->ConnectSrcObject(mSrc));
    EXPECT_FALSE(mSrc->ConnectDstObject(mSrc));
    const KZelProperty child = Add(mSrc, "Child", DTDouble);
    KZelProperty same = child;
    EXPECT_FALSE(same.ConnectSrcProperty(child));
    EXPECT_FALSE(same.ConnectDstProperty(child));
    EXPECT_TRUE(mConnectLog.empty());
    EXPECT_EQ(mSrc->GetSrcObjectCount(), 0);
    // Joining one's own property is no self connection.
    EXPECT_TRUE(mSrc->ConnectSrcProperty(child));
    EXPECT_EQ(mSrc->GetSrcPropertyCount(), 1);
}

TEST_F(ConnectionTest, IndexEqualToCountAnswersNothing)
{
    Watcher* a = Make("a");
    Watcher* b = Make("b");
    ASSERT_TRUE(mDst->ConnectSrcObject(a));
    ASSERT_TRUE(mDst->ConnectSrcObject(b));
    const KZelProperty child = Add(mSrc, "Child", DTDouble);
    ASSERT_TRUE(mDst->ConnectSrcProperty(child));

    EXPECT_EQ(mDst->GetSrcObjectCount(), 2);
    EXPECT_EQ(mDst->GetSrcObject(1), b);
    EXPECT_EQ(mDst->GetSrcObject(2), nullptr);
    EXPECT_EQ(mDst->GetSrcObject(-1), nullptr);
    EXPECT_EQ(mDst->GetSrcObject(Watcher::ClassId, 2), nullptr);
    EXPECT_EQ(mDst->GetSrcPropertyCount(), 1);
    EXPECT_TRUE(mDst->GetSrcProperty(0) == child);
    EXPECT_FALSE(mDst->GetSrcProperty(1).IsValid());
    EXPECT_EQ(a->GetDstObject(1), nullptr);
}

TEST_F(ConnectionTest, FindByNameFromStartIndex)
{
    Make("Take 000", mDst);
    Watcher* take = Make("Take 001", mDst);
    Make("Take 001", mDst);
    EXPECT_EQ(mDst->FindSrcObject("Take 001", 0), take);
    EXPECT_NE(mDst->FindSrcObject("Take 001", 2), take);
    EXPECT_EQ(mDst->FindSrcObject("Take 001", 3), nullptr);
    EXPECT_EQ(mDst->FindSrcObject("take 001", 0), nullptr);
    EXPECT_EQ(mDst->FindSrcObject(nullptr, 0), nullptr);

    // A destination that is an object's root is never found as a property, even by the
    // object's name.
    KZelProperty child = Add(mSrc, "Child", DTDouble);
    ASSERT_TRUE(child.ConnectDstObject(mDst));
    mDst->SetName("Child");
    EXPECT_FALSE(child.FindDstProperty("Child", 0).IsValid());
    EXPECT_EQ(child.FindDstObject("Child", 0), mDst);
}

// Disconnecting all objects walks from the last down and leaves property connections.
TEST_F(ConnectionTest, DisconnectAllObjectsKeepsProperties)
{
    for (const char* name : {"a", "b", "c"})
        Make(name, mDst);
    const KZelProperty child = Add(mSrc, "Child", DTDouble);
    ASSERT_TRUE(mDst->ConnectSrcProperty(child));
    mConnectLog.clear();

    EXPECT_TRUE(mDst->DisconnectAllSrcObject());
    EXPECT_EQ(mDst->GetSrcObjectCount(), 0);
    EXPECT_EQ(mDst->GetSrcPropertyCount(), 1);
    ASSERT_EQ(mConnectLog.size(), 18u);
    EXPECT_STREQ(mConnectLog.front().mSrc.GetZelObject()->GetName(), "c");

    // A refused removal makes the answer false and the walk goes on.
    Watcher* stubborn = Make("stubborn", mDst);
    Make("willing", mDst);
    stubborn->mRefusedEvent = eZelDisconnectAsk;
    EXPECT_FALSE(mDst->DisconnectAllSrcObject());
    EXPECT_EQ(mDst->GetSrcObjectCount(), 1);
    EXPECT_EQ(mDst->GetSrcObject(0), stubborn);
    stubborn->mRefusedEvent = -1;
}

// A point that belongs to no property may sit in a property's lists: it is counted among
// all connections but never read as a property or an object.
TEST_F(ConnectionTest, ForeignPointsAreToldApart)
{
    Make("member", mDst);
    const KZelPropertyHandle& root = mDst->GetPropertyHandle();
    KZelPropertyConnect* connect = root.GetPage()->FindPropertyItem<KZelPropertyConnect>(root.GetId());
    ASSERT_NE(connect, nullptr);
    KZelConnectionPoint foreign(&foreign);
    ASSERT_TRUE(connect->GetConnectionPoint().ConnectSrc(&foreign, static_cast<kZelConnectionType>(0x6)));

    EXPECT_EQ(root.GetSrcCount(nullptr), 2);
    EXPECT_FALSE(root.GetSrc(nullptr, 1).Valid());
    EXPECT_EQ(mDst->GetSrcObjectCount(), 1);
    EXPECT_EQ(mDst->GetSrcPropertyCount(), 0);
    EXPECT_EQ(mDst->GetSrcObjectCount(KZelCriteria::ConnectionType(eZelConnectionNone)), 1);
    EXPECT_EQ(mDst->GetSrcObject(1), nullptr);
    foreign.DisconnectDst(&connect->GetConnectionPoint());
}

} // namespace zeltest
