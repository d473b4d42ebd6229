/*
 * Checks connection points, which keep ordered lists of sources and destinations, answer filtered
 * reads through views, and report changes through hooks. Smaller tests compare lists, return
 * values or logged hook calls with written-out expectations. The long random and list-emptying
 * tests apply each change to the points and to ConnectionModel, a plain vector copy of the same
 * rules, then compare both sides. Hook logging runs through the global gLog, which a test points
 * at a local vector just before the change it examines and clears afterwards. Filters and peers
 * are mostly declared ahead of the points that refer to them, so that they are destroyed later.
 */
#include "object/kzelconnectionpoint.h"

#include "core/kzelmemoryallocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

typedef KZelConnectionPoint Point;
const kZelConnectionType kNone = eZelConnectionNone;

// Makes a type from a plain number. The tests use such numbers as labels: giving entries different
// types shows whether a type stayed with its own entry when the list changed.
kZelConnectionType Type(int bits) { return static_cast<kZelConnectionType>(bits); }

// One hook call as a point saw it. Clean-ups are logged with action -1.
struct HookCall
{
    // The point whose hook ran, which is not the same as mPoint, the argument it was given. They
    // differ when a view hears of a replacement: the view is the receiver while mPoint is its
    // owner.
    const Point* mReceiver;
    int mAction;
    const Point* mPoint;
    // Position of the entry in the list of mPoint, or -1 where the call carries none, as in
    // requests made before the entry exists.
    int mIndex;
    const Point* mOther;
    int mType;
    const Point* mReplacement;

    // Compares every field, the receiver included, so two logs are equal only if the same points
    // heard the same calls in the same order.
    bool operator==(const HookCall& o) const
    {
        return mReceiver == o.mReceiver && mAction == o.mAction && mPoint == o.mPoint && mIndex == o.mIndex &&
               mOther == o.mOther && mType == o.mType && mReplacement == o.mReplacement;
    }
};

// Null switches logging off. A test must clear it before its local vector dies, because hooks can
// still run while points are being destroyed.
std::vector<HookCall>* gLog = nullptr;
// Display names for points, used only in failure messages. Comparisons go by address and give the
// same result without it.
std::vector<std::pair<const Point*, std::string>>* gNames = nullptr;

// Falls back to "null" for a null pointer and to "?" when there is no table or the point is not in
// it, so printing a log works in tests that set no names.
std::string NameOf(const Point* point)
{
    if (!point)
        return "null";
    if (gNames)
        for (const auto& entry : *gNames)
            if (entry.first == point)
                return entry.second;
    return "?";
}

// GoogleTest picks this up to print the logs when a comparison fails. A call reads as
// receiver:action(point,index,other,type,replacement), for example dst:4(dst,1,src,6,null).
std::ostream& operator<<(std::ostream& out, const HookCall& c)
{
    return out << NameOf(c.mReceiver) << ":" << c.mAction << "(" << NameOf(c.mPoint) << "," << c.mIndex << ","
               << NameOf(c.mOther) << "," << c.mType << "," << NameOf(c.mReplacement) << ")";
}

// Logs every hook into the shared log and can refuse requests.
class RecordingPoint : public Point
{
public:
    // Affects the two request actions only; later notices still go to the base class even when
    // this is set.
    bool mRefuseRequests = false;

    // The call is logged before the answer is decided, so a refused request still appears in the
    // log. Anything not refused here gets the base class's answer.
    bool ConnectNotify(kConnectAction action, Point* point, int index, Point* other, kZelConnectionType type,
                       Point* replacement) override
    {
        if (gLog)
            gLog->push_back({this, action, point, index, other, type, replacement});
        if (mRefuseRequests && (action == eSrcConnectRequest || action == eDstConnectRequest))
            return false;
        return Point::ConnectNotify(action, point, index, other, type, replacement);
    }
    // Clean-ups have no action, index, type or second point. Fixed fillers take their place so
    // that a clean-up fits the same record and the same comparison as the other hooks.
    void ConnectCleanUp(Point* point) override
    {
        if (gLog)
            gLog->push_back({this, -1, point, -1, nullptr, 0, nullptr});
    }
};

// Accepts the points of a set; equal to any filter with the same id.
class SetFilter : public KZelConnectionPointFilter
{
public:
    // Filters made without an id all get 1 and therefore count as equal, even when they accept
    // different points. Tests that look views up by filter pass distinct ids where the views must
    // stay apart.
    explicit SetFilter(int id = 1) : mId(id) {}
    int GetUniqueId() const override { return mId; }
    bool IsValid(Point* point) const override { return mAccepted.count(point) != 0; }
    // Equality looks at the ids alone and ignores the accepted sets. The other filter must not be
    // null.
    bool IsEqual(KZelConnectionPointFilter* other) const override { return other->GetUniqueId() == mId; }

    // Read afresh by each IsValid call. Entries already in a view are a different matter: a view
    // keeps what it has when its filter changes.
    std::set<const Point*> mAccepted;
    // Writable so that a test can make two filters become equal later on;
    // KZelConnectionPointFilter::EqualityChanged() has to be called after such a change.
    int mId;
};

// Counts the references that points take and give back. The count starts at zero and must return
// there once the views and copies that hold the filter are gone.
class CountedFilter : public SetFilter
{
public:
    KZelConnectionPointFilter* Ref() override
    {
        ++mRefs;
        return this;
    }
    void Unref() override
    {
        // A failed ASSERT leaves the function at once, so the count does not drop below zero and
        // later checks still compare a meaningful number.
        ASSERT_GT(mRefs, 0) << "released more often than taken";
        --mRefs;
    }
    int mRefs = 0;
};

// Reads the list through the public count and index calls, so repeated peers appear as often as
// they are listed. Works on a view as well as on an owner.
std::vector<const Point*> Sources(const Point& point)
{
    std::vector<const Point*> out;
    for (int i = 0; i < point.GetSrcCount(); ++i)
        out.push_back(point.GetSrc(i));
    return out;
}

std::vector<const Point*> Destinations(const Point& point)
{
    std::vector<const Point*> out;
    for (int i = 0; i < point.GetDstCount(); ++i)
        out.push_back(point.GetDst(i));
    return out;
}

// Computes what a view should hold: the owner's entries that the filter accepts, in the owner's
// order, repeats included. It reads the accepted set directly and so does not depend on any view
// code.
std::vector<const Point*> Filtered(const std::vector<const Point*>& list, const SetFilter& filter)
{
    std::vector<const Point*> out;
    for (const Point* p : list)
        if (filter.mAccepted.count(p))
            out.push_back(p);
    return out;
}

// The whole hook sequence of one change, compared with the action table.
struct HookCase
{
    const char* mName;
    int mChange; // 0 connect, 1 disconnect, 2 replace
};

class ConnectionHookSequence : public ::testing::TestWithParam<HookCase>
{
};

// Two views hang on dst and one on src. One change then runs with logging on, and the complete log
// must match the list for that change, order included. Any added, lost or reordered hook call
// fails the test.
TEST_P(ConnectionHookSequence, FollowsTheActionTable)
{
    // Filters outlive the views, and views their owners.
    SetFilter acceptAll;
    // Has the same default id as acceptAll, so the two filters are equal. That does no harm here,
    // since the views are attached by hand and the test never looks one up by filter.
    SetFilter acceptOther;
    RecordingPoint viewOfDst, refusingViewOfDst, viewOfSrc;
    RecordingPoint dst, src, other, replacement;
    std::vector<std::pair<const Point*, std::string>> names = {
        {&dst, "dst"}, {&src, "src"}, {&other, "other"}, {&replacement, "new"},
        {&viewOfDst, "Vd"}, {&refusingViewOfDst, "Rd"}, {&viewOfSrc, "Vs"}};
    gNames = &names;

    acceptAll.mAccepted = {&dst, &src, &other, &replacement};
    acceptOther.mAccepted = {&other};
    viewOfDst.SetFilter(&acceptAll);
    refusingViewOfDst.SetFilter(&acceptOther);
    viewOfSrc.SetFilter(&acceptAll);
    dst.SubConnectAdd(&viewOfDst);
    dst.SubConnectAdd(&refusingViewOfDst);
    src.SubConnectAdd(&viewOfSrc);

    // Takes position 0 in dst, so src lands at 1 there while dst lands at 0 in src's own list. The
    // two ends thus report different indexes, and a mix-up would show in the log.
    ASSERT_TRUE(dst.ConnectSrc(&other, kNone));
    const kZelConnectionType t6 = Type(6);
    // Disconnect and replace need src to be connected already. This happens before logging starts,
    // so the hooks of the set-up stay out of the log.
    if (GetParam().mChange != 0) {
        ASSERT_TRUE(dst.ConnectSrc(&src, t6));
    }

    std::vector<HookCall> log;
    gLog = &log;
    std::vector<HookCall> expected;
    switch (GetParam().mChange) {
    case 0:
        ASSERT_TRUE(dst.ConnectSrc(&src, t6));
        // Both ends hear actions 0 to 3 before any view does, and 4 and 5 follow once the views
        // have had theirs. Index is -1 until the entry exists; then 4 reports 1, behind other, and
        // 5 reports 0. The refusing view does not appear, because its filter rejects src.
        expected = std::vector<HookCall>{{&dst, 0, &dst, -1, &src, 6, nullptr},      {&src, 1, &src, -1, &dst, 6, nullptr},
                    {&dst, 2, &dst, -1, &src, 6, nullptr},      {&src, 3, &src, -1, &dst, 6, nullptr},
                    {&viewOfDst, 0, &viewOfDst, -1, &src, 6, nullptr},
                    {&viewOfSrc, 1, &viewOfSrc, -1, &dst, 6, nullptr},
                    {&viewOfDst, 2, &viewOfDst, -1, &src, 6, nullptr},
                    {&viewOfSrc, 3, &viewOfSrc, -1, &dst, 6, nullptr},
                    {&dst, 4, &dst, 1, &src, 6, nullptr},       {&src, 5, &src, 0, &dst, 6, nullptr},
                    {&viewOfDst, 4, &viewOfDst, 1, &src, 6, nullptr},
                    {&viewOfSrc, 5, &viewOfSrc, 0, &dst, 6, nullptr}};
        break;
    case 1:
        ASSERT_TRUE(dst.DisconnectSrc(&src));
        // Actions 6 and 7 give the ends their real positions, 1 and 0, but give the views -1; 8
        // and 9 give positions to both. The type is 0 throughout although the entry was made with
        // 6. The clean-ups come last, dst before src.
        expected = std::vector<HookCall>{{&dst, 6, &dst, 1, &src, 0, nullptr},       {&src, 7, &src, 0, &dst, 0, nullptr},
                    {&viewOfDst, 6, &viewOfDst, -1, &src, 0, nullptr},
                    {&viewOfSrc, 7, &viewOfSrc, -1, &dst, 0, nullptr},
                    {&dst, 8, &dst, 1, &src, 0, nullptr},       {&src, 9, &src, 0, &dst, 0, nullptr},
                    {&viewOfDst, 8, &viewOfDst, 1, &src, 0, nullptr},
                    {&viewOfSrc, 9, &viewOfSrc, 0, &dst, 0, nullptr},
                    {&dst, -1, &dst, -1, nullptr, 0, nullptr},  {&src, -1, &src, -1, nullptr, 0, nullptr}};
        break;
    default:
        ASSERT_TRUE(dst.ReplaceInSrc(&src, &replacement, -1));
        // Actions 12 and 10 open the replacement and 13 and 11 close it, around a full disconnect
        // and a full connect. The views get the opening and closing calls with the owner as the
        // point, and the refusing view hears 12 and 13 although it accepts neither peer. The new
        // entry takes position 1 with type 0, not 6. The final clean-ups run src first, the
        // reverse of those after the disconnect.
        expected = {
            {&dst, 12, &dst, -1, &src, 0, &replacement},        {&src, 10, &src, -1, &dst, 0, &replacement},
            {&viewOfDst, 12, &dst, -1, &src, 0, &replacement},  {&refusingViewOfDst, 12, &dst, -1, &src, 0, &replacement},
            {&viewOfSrc, 10, &src, -1, &dst, 0, &replacement},
            {&dst, 6, &dst, 1, &src, 0, nullptr},               {&src, 7, &src, 0, &dst, 0, nullptr},
            {&viewOfDst, 6, &viewOfDst, -1, &src, 0, nullptr},  {&viewOfSrc, 7, &viewOfSrc, -1, &dst, 0, nullptr},
            {&dst, 8, &dst, 1, &src, 0, nullptr},               {&src, 9, &src, 0, &dst, 0, nullptr},
            {&viewOfDst, 8, &viewOfDst, 1, &src, 0, nullptr},   {&viewOfSrc, 9, &viewOfSrc, 0, &dst, 0, nullptr},
            {&dst, -1, &dst, -1, nullptr, 0, nullptr},          {&src, -1, &src, -1, nullptr, 0, nullptr},
            {&dst, 0, &dst, -1, &replacement, 0, nullptr},      {&replacement, 1, &replacement, -1, &dst, 0, nullptr},
            {&dst, 2, &dst, -1, &replacement, 0, nullptr},      {&replacement, 3, &replacement, -1, &dst, 0, nullptr},
            {&viewOfDst, 0, &viewOfDst, -1, &replacement, 0, nullptr},
            {&viewOfDst, 2, &viewOfDst, -1, &replacement, 0, nullptr},
            {&dst, 4, &dst, 1, &replacement, 0, nullptr},       {&replacement, 5, &replacement, 0, &dst, 0, nullptr},
            {&viewOfDst, 4, &viewOfDst, 1, &replacement, 0, nullptr},
            {&dst, 13, &dst, -1, &src, 0, &replacement},        {&src, 11, &src, -1, &dst, 0, &replacement},
            {&viewOfDst, 13, &dst, -1, &src, 0, &replacement},  {&refusingViewOfDst, 13, &dst, -1, &src, 0, &replacement},
            {&viewOfSrc, 11, &src, -1, &dst, 0, &replacement},
            {&src, -1, &src, -1, nullptr, 0, nullptr},          {&dst, -1, &dst, -1, nullptr, 0, nullptr}};
        break;
    }
    // The vector is declared after the points and so dies before them. Logging has to stop here,
    // or a hook run during their destruction would write into a dead vector.
    gLog = nullptr;
    EXPECT_EQ(log, expected) << "hook sequence of " << GetParam().mName;
    EXPECT_EQ(Sources(viewOfDst), Filtered(Sources(dst), acceptAll));
    EXPECT_EQ(refusingViewOfDst.GetSrcCount(), 1) << "the refusing view holds only other";
    // Cleared only after the expectations, since their failure messages look the names up.
    gNames = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Changes, ConnectionHookSequence,
                         ::testing::Values(HookCase{"connect", 0}, HookCase{"disconnect", 1},
                                           HookCase{"replace", 2}),
                         [](const ::testing::TestParamInfo<HookCase>& info) { return std::string(info.param.mName); });

// Connecting the same pair again adds a second entry on both sides instead of updating the first.
// Types 6 and 9 tell the entries apart: after one disconnect, 9 has moved from index 1 to 0. The
// second disconnect starts from the other end and must clear both sides too.
TEST(ConnectionPoint, ConnectingTwiceRecordsTwoEntriesAndOneDisconnectRemovesOne)
{
    Point a, b;
    ASSERT_TRUE(b.ConnectSrc(&a, Type(6)));
    ASSERT_TRUE(a.ConnectDst(&b, Type(9)));
    EXPECT_EQ(Sources(b), (std::vector<const Point*>{&a, &a}));
    EXPECT_EQ(Destinations(a), (std::vector<const Point*>{&b, &b}));
    EXPECT_EQ(b.GetSrcType(1), Type(9));

    ASSERT_TRUE(b.DisconnectSrc(&a));
    EXPECT_EQ(b.GetSrcCount(), 1);
    EXPECT_EQ(a.GetDstCount(), 1);
    EXPECT_EQ(b.GetSrcType(0), Type(9)) << "the first entry goes";
    ASSERT_TRUE(a.DisconnectDst(&b));
    EXPECT_FALSE(a.IsConnected(&b));
    EXPECT_FALSE(b.IsConnected(&a));
}

TEST(ConnectionPoint, AtFormsInsertBeforeTheIndexOrAppend)
{
    Point dst, s0, s1, s2, s3, other;
    dst.ConnectSrc(&s0);
    dst.ConnectSrc(&s1);
    // Only indexes 0 and 1 are taken, so 5 lies past the end and the call appends. The insert at 0
    // that follows then shifts everything: s3, s0, s1, s2.
    ASSERT_TRUE(dst.ConnectSrcAt(5, &s2, Type(3)));
    ASSERT_TRUE(dst.ConnectSrcAt(0, &s3));
    EXPECT_EQ(Sources(dst), (std::vector<const Point*>{&s3, &s0, &s1, &s2}));

    Point src, d0, d1;
    src.ConnectDst(&d0);
    ASSERT_TRUE(src.ConnectDstAt(0, &d1));
    EXPECT_EQ(Destinations(src), (std::vector<const Point*>{&d1, &d0}));

    // Each index belongs to the point before it: 1 is the place in dst's sources and 0 the place
    // in other's destinations.
    ASSERT_TRUE(Point::ConnectAt(&other, 0, &dst, 1, kNone));
    EXPECT_EQ(dst.GetSrc(1), &other);
    EXPECT_EQ(other.GetDst(0), &dst);
}

// With eDirUni set on the destination, the connection is recorded there and nowhere else. The
// source gets no entry and hears no connect or disconnect hook, only the clean-up at the end.
TEST(ConnectionPoint, OneWayDestinationKeepsTheEntryOnItsSideOnly)
{
    RecordingPoint src;
    Point dst;
    dst.SetDirection(Point::eDirBoth | Point::eDirUni);
    std::vector<HookCall> log;
    gLog = &log;
    ASSERT_TRUE(dst.ConnectSrc(&src, Type(6)));
    gLog = nullptr;

    EXPECT_EQ(dst.GetSrc(0), &src);
    // The one-way mark is bit 128 stored with the type: 6 + 128 = 134 = 0x86, which is -122 as a
    // signed byte. Code that reads types of one-way entries must expect negative values.
    EXPECT_EQ(dst.GetSrcType(0), static_cast<int8_t>(0x86)) << "bit 128 reads back negative";
    EXPECT_LT(dst.GetSrcType(0), 0);
    EXPECT_EQ(src.GetDstCount(), 0);
    EXPECT_TRUE(log.empty()) << "the source is not told";

    gLog = &log;
    ASSERT_TRUE(dst.DisconnectSrc(&src));
    gLog = nullptr;
    EXPECT_EQ(dst.GetSrcCount(), 0);
    EXPECT_EQ(log, (std::vector<HookCall>{{&src, -1, &src, -1, nullptr, 0, nullptr}}))
        << "only the clean-up reaches the source";
}

// The source of a one-way connection lists no destination, so its own lists do not lead to dst.
// Destroying it must still remove the entry there, or dst would be left with a dangling pointer.
TEST(ConnectionPoint, OneWaySourceLeavesItsDestinationWhenDestroyed)
{
    Point dst;
    dst.SetDirection(Point::eDirSrc | Point::eDirUni);
    // Built with placement new in memory from ZelSdkMalloc, so it has to end through Destroy(); a
    // plain delete would not match how the memory was obtained.
    auto* src = new (ZelSdkMalloc(sizeof(Point))) Point(nullptr);
    src->SetDirection(Point::eDirSrc); // never asked to accept a destination
    ASSERT_TRUE(dst.ConnectSrc(src));
    src->Destroy();
    EXPECT_EQ(dst.GetSrcCount(), 0) << "a destination must not keep a freed source";
}

// Orders and actions of moves, swaps and replaces on sources (A, B, C).
struct ReorderCase
{
    const char* mName;
    // A plain function pointer, so the lambdas that fill it cannot capture anything and work on
    // their arguments alone. The array p holds A, B, C and the unconnected N, in that order.
    bool (*mChange)(RecordingPoint& dst, Point** p);
    bool mResult;
    std::vector<int> mOrder; // indexes into {A, B, C, N}
    std::vector<std::pair<int, int>> mDstActions; // (action, index) seen by the destination
};

class SourceReorder : public ::testing::TestWithParam<ReorderCase>
{
};

// Starts from sources A, B, C with types 1, 2 and 4, applies one change and checks the return
// value, the order, the hooks dst received and the types. Cases that fail must leave the order
// alone and call no hook.
TEST_P(SourceReorder, GivesTheOrderAndActions)
{
    const ReorderCase& c = GetParam();
    Point a, b, cc, n;
    Point* points[] = {&a, &b, &cc, &n};
    RecordingPoint dst;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(dst.ConnectSrc(points[i], Type(1 << i)));

    std::vector<HookCall> log;
    gLog = &log;
    EXPECT_EQ(c.mChange(dst, points), c.mResult);
    gLog = nullptr;

    std::vector<const Point*> expected;
    for (int i : c.mOrder)
        expected.push_back(points[i]);
    EXPECT_EQ(Sources(dst), expected);
    std::vector<std::pair<int, int>> actions;
    // Keeps what dst itself heard and drops the clean-ups, which are logged with action -1 and are
    // not part of the expected pairs.
    for (const HookCall& call : log)
        if (call.mReceiver == &dst && call.mAction >= 0)
            actions.emplace_back(call.mAction, call.mIndex);
    EXPECT_EQ(actions, c.mDstActions);
    // N is left out because it joins during the change and has no type derived from its place in
    // the array. For the others the type must be 1 shifted by that place, wherever the entry now
    // stands.
    for (int i = 0; i < dst.GetSrcCount(); ++i)
        if (dst.GetSrc(i) != &n) {
            const auto entry = std::find(points, points + 4, dst.GetSrc(i)) - points;
            EXPECT_EQ(dst.GetSrcType(i), Type(1 << entry)) << "types move with their entries";
        }
}

// Action 14 carries the old index and 15 the new one. A swap is made of moves: SwapEnds takes C
// from 2 to 0, giving C A B, then A from 1 to 2, giving C B A. Neighbours need a single move.
// Moving an entry onto itself answers false, while swapping it with itself answers true; neither
// calls a hook. ReplaceSrcAt with an index equal to the count appends, so N arrives at 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceReorder,
    ::testing::Values(
        ReorderCase{"MoveFirstToLast", [](RecordingPoint& d, Point**) { return d.MoveSrcAt(0, 2); }, true,
                    {1, 2, 0}, {{14, 0}, {15, 2}}},
        ReorderCase{"MoveLastToFirst", [](RecordingPoint& d, Point**) { return d.MoveSrcAt(2, 0); }, true,
                    {2, 0, 1}, {{14, 2}, {15, 0}}},
        ReorderCase{"MoveByPoint", [](RecordingPoint& d, Point** p) { return d.MoveSrcAt(p[0], p[1]); }, true,
                    {1, 0, 2}, {{14, 0}, {15, 1}}},
        ReorderCase{"MoveOntoItself", [](RecordingPoint& d, Point**) { return d.MoveSrcAt(1, 1); }, false,
                    {0, 1, 2}, {}},
        ReorderCase{"MoveOutOfRange", [](RecordingPoint& d, Point**) { return d.MoveSrcAt(0, 3); }, false,
                    {0, 1, 2}, {}},
        ReorderCase{"MoveUnknownPoint", [](RecordingPoint& d, Point** p) { return d.MoveSrcAt(p[3], p[0]); },
                    false, {0, 1, 2}, {}},
        ReorderCase{"SwapEnds", [](RecordingPoint& d, Point**) { return d.SwapSrc(0, 2); }, true, {2, 1, 0},
                    {{14, 2}, {15, 0}, {14, 1}, {15, 2}}},
        ReorderCase{"SwapNeighbours", [](RecordingPoint& d, Point**) { return d.SwapSrc(2, 1); }, true,
                    {0, 2, 1}, {{14, 2}, {15, 1}}},
        ReorderCase{"SwapWithItself", [](RecordingPoint& d, Point**) { return d.SwapSrc(1, 1); }, true,
                    {0, 1, 2}, {}},
        ReorderCase{"SwapOutOfRange", [](RecordingPoint& d, Point**) { return d.SwapSrc(-1, 1); }, false,
                    {0, 1, 2}, {}},
        ReorderCase{"ReplaceKeepsPosition",
                    [](RecordingPoint& d, Point** p) { return d.ReplaceInSrc(p[1], p[3], -1); }, true, {0, 3, 2},
                    {{12, -1}, {6, 1}, {8, 1}, {0, -1}, {2, -1}, {4, 1}, {13, -1}}},
        ReorderCase{"ReplaceAbsent", [](RecordingPoint& d, Point** p) { return d.ReplaceInSrc(p[3], p[0], -1); },
                    false, {0, 1, 2}, {}},
        ReorderCase{"ReplaceWithNull",
                    [](RecordingPoint& d, Point** p) { return d.ReplaceInSrc(p[0], nullptr, -1); }, false,
                    {0, 1, 2}, {}},
        ReorderCase{"ReplaceSrcAtCountAppends", [](RecordingPoint& d, Point** p) { return d.ReplaceSrcAt(3, p[3]); },
                    true, {0, 1, 2, 3}, {{0, -1}, {2, -1}, {4, 3}}},
        ReorderCase{"ReplaceSrcAtNegative", [](RecordingPoint& d, Point** p) { return d.ReplaceSrcAt(-1, p[3]); },
                    false, {0, 1, 2}, {}}),
    [](const ::testing::TestParamInfo<ReorderCase>& info) { return std::string(info.param.mName); });

// The new entry keeps the old one's place in dst but not its type 5, which becomes 0. On the new
// source, dst goes to the end, behind elsewhere.
TEST(ConnectionPoint, ReplaceStoresTypeZeroAndAppendsToTheNewSource)
{
    Point dst, old, fresh, elsewhere;
    dst.ConnectSrc(&old, Type(5));
    fresh.ConnectDst(&elsewhere);
    ASSERT_TRUE(dst.ReplaceInSrc(&old, &fresh, -1));
    EXPECT_EQ(dst.GetSrcType(0), kNone);
    EXPECT_EQ(Destinations(fresh), (std::vector<const Point*>{&elsewhere, &dst}));
    EXPECT_EQ(old.GetDstCount(), 0);

    Point other;
    // The same from the source's side: other takes over index 1, and dst loses its entry for
    // fresh.
    ASSERT_TRUE(fresh.ReplaceInDst(&dst, &other, 0));
    EXPECT_EQ(Destinations(fresh), (std::vector<const Point*>{&elsewhere, &other}));
    EXPECT_EQ(dst.GetSrcCount(), 0);
}

// Invalid calls answer false, null or kNone and leave the lists as they were. The closing
// comparisons matter as much as the return values, because a call that failed halfway could leave
// an entry on one side only.
TEST(ConnectionPoint, BadInputAnswersFailure)
{
    Point a, b, c;
    EXPECT_FALSE(a.ConnectSrc(nullptr));
    EXPECT_FALSE(a.ConnectDst(nullptr));
    EXPECT_FALSE(Point::ConnectConnect(nullptr, nullptr, kNone));
    EXPECT_FALSE(Point::ConnectAt(nullptr, 0, &a, 0, kNone));
    EXPECT_FALSE(a.ConnectSrc(&a)) << "a point joined to itself";
    EXPECT_FALSE(a.DisconnectSrc(&b)) << "not connected";
    EXPECT_FALSE(a.DisconnectSrc(nullptr));
    EXPECT_FALSE(Point::DisconnectConnect(&a, nullptr));

    ASSERT_TRUE(a.ConnectSrc(&b));
    EXPECT_EQ(a.GetSrc(-1), nullptr);
    EXPECT_EQ(a.GetSrc(1), nullptr);
    EXPECT_EQ(a.GetDst(0), nullptr);
    EXPECT_EQ(a.GetSrcType(7), kNone);
    EXPECT_FALSE(a.DisconnectSrcAt(1));
    EXPECT_FALSE(a.DisconnectDstAt(-1));
    EXPECT_FALSE(a.ReplaceInSrc(&b, &a, -1)) << "replacing with the point itself";
    EXPECT_EQ(Sources(a), (std::vector<const Point*>{&b}));

    // The flag names the kind of peer a point takes, so a point with eDirDst alone turns a source
    // away, and b gets no stray entry for it.
    c.SetDirection(Point::eDirDst);
    EXPECT_FALSE(c.ConnectSrc(&b)) << "a point that accepts no sources";
    EXPECT_EQ(b.GetDstCount(), 1);
}

// The refusal must hold whichever end starts the connection, and must come before either list is
// touched.
TEST(ConnectionPoint, RefusedRequestChangesNothing)
{
    RecordingPoint dst;
    Point src;
    dst.mRefuseRequests = true;
    EXPECT_FALSE(dst.ConnectSrc(&src));
    EXPECT_FALSE(src.ConnectDst(&dst));
    EXPECT_EQ(dst.GetSrcCount(), 0);
    EXPECT_EQ(src.GetDstCount(), 0);
}

// Wiping empties a point's own lists and tells nobody, while destroying also removes the entries
// at the far ends. The destroyed point has far2 as both source and destination, so both directions
// are checked.
TEST(ConnectionPoint, WipeForgetsSilentlyWhileDestroyDisconnects)
{
    Point far1, far2;
    auto* wiped = new (ZelSdkMalloc(sizeof(Point))) Point(nullptr);
    auto* destroyed = new (ZelSdkMalloc(sizeof(Point))) Point(nullptr);
    wiped->ConnectSrc(&far1);
    destroyed->ConnectSrc(&far2);
    destroyed->ConnectDst(&far2);

    wiped->WipeConnectionList();
    EXPECT_EQ(wiped->GetSrcCount(), 0);
    EXPECT_EQ(far1.GetDst(0), wiped) << "the far end still lists the wiped point";
    // far1 still points at wiped. Its list has to be emptied before wiped is destroyed, or it
    // would hold the address of a freed point.
    far1.WipeConnectionList();
    wiped->Destroy();

    destroyed->Destroy();
    EXPECT_EQ(far2.GetDstCount(), 0);
    EXPECT_EQ(far2.GetSrcCount(), 0);
}

// A hook may change the very list that is being emptied. With five sources and a hook that drops
// another one for each removal, a loop relying on a count taken at the start would run past the
// end.
TEST(ConnectionPoint, DisconnectAllSurvivesHooksThatRemoveMore)
{
    // Removing one source makes the destination drop its first source as well.
    class Greedy : public Point
    {
    public:
        bool ConnectNotify(kConnectAction action, Point* point, int index, Point* other, kZelConnectionType type,
                           Point* replacement) override
        {
            // The count check keeps the hook from asking an empty list for its first entry, which
            // also puts an end to any nesting.
            if (action == eSrcDisconnect && GetSrcCount() > 0)
                DisconnectSrcAt(0);
            return true;
        }
    } dst;
    Point s[5];
    for (Point& p : s)
        dst.ConnectSrc(&p);
    EXPECT_TRUE(dst.DisconnectAllSrc());
    EXPECT_EQ(dst.GetSrcCount(), 0);
    for (Point& p : s)
        EXPECT_EQ(p.GetDstCount(), 0);
}

// Applies 400 random changes to one owner and after each of them compares its views with a fresh
// filtering of its list. A view must follow inserts, moves, swaps and removals as they happen, not
// just be right when first filled.
TEST(ConnectionPointViews, KeepTheOwnersOrderThroughInsertsMovesAndRemovals)
{
    std::vector<std::unique_ptr<Point>> pool;
    for (int i = 0; i < 12; ++i)
        pool.push_back(std::make_unique<Point>());
    SetFilter even(1), low(2);
    Point owner;
    for (int i = 0; i < 12; ++i) {
        if (i % 2 == 0)
            even.mAccepted.insert(pool[i].get());
        if (i < 6)
            low.mAccepted.insert(pool[i].get());
    }
    // One view exists before the first change, the other is filled from a busy list later.
    ASSERT_EQ(owner.GetSrcCount(&even), 0);
    // The fixed seed makes a failing step reproducible.
    std::mt19937 random(12345);
    for (int step = 0; step < 400; ++step) {
        const int count = owner.GetSrcCount();
        const int pick = static_cast<int>(random() % 12);
        // Runs from 0 to count inclusive. For a connect the top value means append; for the
        // disconnect below it is out of range, so that call may change nothing, and its result is
        // deliberately not checked.
        const int at = count ? static_cast<int>(random() % (count + 1)) : 0;
        switch (random() % 5) {
        case 0:
        case 1:
            // The type equals the pool index, so repeated entries of one peer share one type. The
            // type check further down relies on this, because FindSrc leads to the first entry of
            // a peer, whichever entry the view shows.
            owner.ConnectSrcAt(at, pool[pick].get(), Type(pick));
            break;
        case 2:
            if (count > 1)
                owner.MoveSrcAt(static_cast<int>(random() % count), static_cast<int>(random() % count));
            break;
        case 3:
            if (count > 1)
                owner.SwapSrc(static_cast<int>(random() % count), static_cast<int>(random() % count));
            break;
        default:
            owner.DisconnectSrcAt(at);
            break;
        }
        // The read creates the second view from a list that already has a history, and from here
        // on it must keep up just like the first.
        if (step == 100)
            owner.GetSrcCount(&low);
        KZelConnectionPoint* evenView = owner.SubConnectFind(&even);
        ASSERT_EQ(Sources(*evenView), Filtered(Sources(owner), even)) << "step " << step;
        for (int i = 0; i < evenView->GetSrcCount(); ++i)
            ASSERT_EQ(evenView->GetSrcType(i), owner.GetSrcType(owner.FindSrc(evenView->GetSrc(i))));
        if (step >= 100) {
            ASSERT_EQ(Sources(*owner.SubConnectFind(&low)), Filtered(Sources(owner), low)) << "step " << step;
        }
    }
}

// A view is filled by one walk of its owner's list, which reads several entries ahead of the
// one it files: lists shorter than, as long as and far longer than that reach.
TEST(ConnectionPointViews, FilledFromListsOfEveryLengthInTheOwnersOrder)
{
    for (int length : {0, 1, 3, 19, 20, 21, 22, 31, 32, 33, 65, 300}) {
        SCOPED_TRACE(length);
        std::vector<std::unique_ptr<Point>> pool;
        for (int i = 0; i < length; ++i)
            pool.push_back(std::make_unique<Point>());
        SetFilter some(1);
        Point owner;
        for (int i = 0; i < length; ++i) {
            // Both lists in the reverse of the pool's order.
            ASSERT_TRUE(owner.ConnectSrc(pool[length - 1 - i].get(), Type(i % 4)));
            ASSERT_TRUE(owner.ConnectDstAt(0, pool[i].get(), Type(i % 3)));
            // Accepts about two thirds of the peers, so the walk has to skip entries as well as
            // file them.
            if (i % 3 != 1)
                some.mAccepted.insert(pool[i].get());
        }
        // Holes in the owner's lists before the views are filled.
        for (int i = 0; i + 5 < owner.GetSrcCount(); i += 5) {
            // The index counts in a list that has already shrunk. With 19 entries the calls remove
            // indexes 0, 5 and 10, which were originally 0, 6 and 12, and 16 entries remain. Both
            // lists hold the peers in the same order, so the same peer leaves each of them. The
            // shortest lists get no holes.
            owner.DisconnectSrcAt(i);
            owner.DisconnectDstAt(i);
        }
        KZelConnectionPoint* view = owner.SubConnectGetOrCreate(&some);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(Sources(*view), Filtered(Sources(owner), some));
        EXPECT_EQ(Destinations(*view), Filtered(Destinations(owner), some));
        for (int i = 0; i < view->GetSrcCount(); ++i)
            ASSERT_EQ(view->GetSrcType(i), owner.GetSrcType(owner.FindSrc(view->GetSrc(i))));
    }
}

// Indexes given to a view count the view's entries, but the move happens in the owner. The view
// shows a, c, so moving 0 to 1 takes a to c's place, owner index 2: a b c becomes b c a.
TEST(ConnectionPointViews, MovingThroughAViewMovesTheOwner)
{
    SetFilter ac;
    Point owner, a, b, c;
    ac.mAccepted = {&a, &c};
    owner.ConnectSrc(&a);
    owner.ConnectSrc(&b);
    owner.ConnectSrc(&c);
    KZelConnectionPoint* view = owner.SubConnectGetOrCreate(&ac);
    ASSERT_TRUE(view->MoveSrcAt(0, 1));
    EXPECT_EQ(Sources(owner), (std::vector<const Point*>{&b, &c, &a}));
    EXPECT_EQ(Sources(*view), (std::vector<const Point*>{&c, &a}));
    ASSERT_TRUE(view->SwapSrc(0, 1));
    EXPECT_EQ(Sources(*view), Filtered(Sources(owner), ac));
}

// Owner a b c becomes c a b by moving 2 to 0. The view's move of 0 to 1 then puts c in a's place,
// giving a c b. The moved peer's own source list stays untouched, and bad or pointless moves
// answer false without changing the order.
TEST(ConnectionPointViews, MovingADestinationMovesItInTheViewsAndNowhereElse)
{
    SetFilter ac;
    Point owner, a, b, c;
    ac.mAccepted = {&a, &c};
    owner.ConnectDst(&a, Type(1));
    owner.ConnectDst(&b, Type(2));
    owner.ConnectDst(&c, Type(4));
    KZelConnectionPoint* view = owner.SubConnectGetOrCreate(&ac);
    ASSERT_NE(view, nullptr);

    ASSERT_TRUE(owner.MoveDstAt(2, 0));
    EXPECT_EQ(Destinations(owner), (std::vector<const Point*>{&c, &a, &b}));
    EXPECT_EQ(Destinations(*view), (std::vector<const Point*>{&c, &a}));
    EXPECT_EQ(owner.GetDstType(0), Type(4)) << "the type moves with its entry";
    EXPECT_EQ(Sources(c), (std::vector<const Point*>{&owner}));

    ASSERT_TRUE(view->MoveDstAt(0, 1));
    EXPECT_EQ(Destinations(owner), (std::vector<const Point*>{&a, &c, &b}));
    EXPECT_EQ(Destinations(*view), Filtered(Destinations(owner), ac));

    EXPECT_FALSE(owner.MoveDstAt(1, 1));
    EXPECT_FALSE(owner.MoveDstAt(0, 3));
    EXPECT_FALSE(owner.MoveDstAt(-1, 0));
    EXPECT_EQ(Destinations(owner), (std::vector<const Point*>{&a, &c, &b}));
}

TEST(ConnectionPointViews, ConnectThroughAViewNeedsItsFilter)
{
    SetFilter filter;
    Point owner, accepted, refused, before;
    filter.mAccepted = {&accepted, &before};
    owner.ConnectSrc(&before);
    KZelConnectionPoint* view = owner.SubConnectGetOrCreate(&filter);
    ASSERT_NE(view, nullptr);

    EXPECT_FALSE(view->ConnectSrc(&refused));
    EXPECT_EQ(owner.GetSrcCount(), 1) << "a refused connect changes nothing";
    EXPECT_EQ(refused.GetDstCount(), 0);

    // Position 0 in the view is where before stands, so the new entry goes ahead of it in the
    // owner as well.
    ASSERT_TRUE(view->ConnectSrcAt(0, &accepted));
    EXPECT_EQ(Sources(owner), (std::vector<const Point*>{&accepted, &before})) << "the owners are connected";
    EXPECT_EQ(accepted.GetDst(0), &owner) << "the far end lists the owner, not the view";
    EXPECT_EQ(Sources(*view), (std::vector<const Point*>{&accepted, &before}));

    ASSERT_TRUE(view->DisconnectSrc(&accepted));
    EXPECT_EQ(Sources(owner), (std::vector<const Point*>{&before}));
}

// Both filters have id 7, so the second read uses the view made for the first and the count stays
// at 1. The base filter matches nothing, not even itself, so the two identical reads below add one
// view each: 1 + 2 = 3. A null filter stands for the point itself.
TEST(ConnectionPointViews, EqualFiltersShareAViewAndTheBaseFilterNeverDoes)
{
    SetFilter first(7), second(7);
    KZelConnectionPointFilter base;
    Point owner, a;
    owner.ConnectSrc(&a);
    first.mAccepted = second.mAccepted = {&a};
    EXPECT_EQ(owner.GetSrcCount(&first), 1);
    EXPECT_EQ(owner.GetSrc(0, &second), &a);
    EXPECT_EQ(owner.GetSubConnectCount(), 1);

    EXPECT_EQ(owner.GetSrcCount(&base), 0) << "the base filter accepts nothing";
    EXPECT_EQ(owner.GetSrcCount(&base), 0);
    EXPECT_EQ(owner.GetSubConnectCount(), 3);
    EXPECT_EQ(owner.GetSrcCount(nullptr), 1);
    EXPECT_EQ(owner.SubConnectFind(nullptr), &owner);
}

// A point remembers which view answered a filter; every change that could give another
// answer must make it look again.
struct ViewChangeCase
{
    const char* mName;
    int mChange;
};

class ViewLookupAfterChange : public ::testing::TestWithParam<ViewChangeCase>
{
};

// Looks the views up twice, makes one change, then checks that the lookup gives the present answer
// and not the remembered one. The first filter accepts a alone and the second both a and b, so a
// count of 1 or 2 also tells which view replied.
TEST_P(ViewLookupAfterChange, FindsWhatASearchOfTheViewsFinds)
{
    SetFilter first(1), second(2), other(3), equalToFirst(1);
    Point owner, a, b, external;
    first.mAccepted = equalToFirst.mAccepted = {&a};
    second.mAccepted = other.mAccepted = {&a, &b};
    owner.ConnectSrc(&a);
    owner.ConnectSrc(&b);
    Point* firstView = owner.SubConnectGetOrCreate(&first);
    Point* secondView = owner.SubConnectGetOrCreate(&second);
    ASSERT_NE(firstView, nullptr);
    ASSERT_NE(secondView, nullptr);
    // The second pass repeats the lookups after both views have been found once, so the change
    // below meets answers that are already remembered.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(owner.SubConnectFind(&first), firstView);
        ASSERT_EQ(owner.SubConnectFind(&second), secondView);
    }

    Point* expected = nullptr;
    // Also right for the cases that leave no matching view: the counting read then builds a new
    // one from the owner's list, and it holds just a.
    int sources = 1;
    switch (GetParam().mChange) {
    case 0: // the view goes
        firstView->Destroy();
        expected = nullptr;
        break;
    case 1: // the view takes another filter
        firstView->SetFilter(&other, Point::eSubConnection);
        EXPECT_EQ(owner.SubConnectFind(&other), firstView);
        expected = nullptr;
        break;
    case 2: // a view with an equal filter joins after it: the last one answers
        external.SetFilter(&equalToFirst, Point::eSubConnection);
        owner.SubConnectAdd(&external);
        expected = &external;
        break;
    case 4: // a later view takes an equal filter
        secondView->SetFilter(&equalToFirst, Point::eSubConnection);
        expected = secondView;
        sources = 2; // a view keeps the entries it has
        break;
    case 3: // a later view's filter comes to equal it, and says so
        // The id is changed behind the point's back. Without the call that follows, nothing would
        // tell the point that its remembered answer may be out of date.
        second.mId = 1;
        KZelConnectionPointFilter::EqualityChanged();
        expected = secondView;
        sources = 2;
        break;
    }
    // Must come before the count below, which creates a view when it finds none. In the other
    // order the lookup could not be null in the first two cases.
    EXPECT_EQ(owner.SubConnectFind(&first), expected) << GetParam().mName;
    EXPECT_EQ(owner.GetSrcCount(&first), sources) << GetParam().mName;
    // external is a local that is destroyed before owner, so it is detached first. The call also
    // runs in the cases where it was never added.
    owner.SubConnectRemove(&external);
}

INSTANTIATE_TEST_SUITE_P(Changes, ViewLookupAfterChange,
                         ::testing::Values(ViewChangeCase{"view destroyed", 0}, ViewChangeCase{"filter replaced", 1},
                                           ViewChangeCase{"equal view added", 2},
                                           ViewChangeCase{"equality changed", 3},
                                           ViewChangeCase{"later view takes an equal filter", 4}),
                         [](const ::testing::TestParamInfo<ViewChangeCase>& info) {
                             std::string name = info.param.mName;
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so the spaces have to go.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Gives one point 600 views with ids 100 to 699, so no two filters are equal and none share a
// view. All are made while the lists are empty and must pick up the later connects: 400 of them
// accept the peers, and the 200 whose number is divisible by three stay empty.
TEST(ConnectionPointViews, HundredsOfViewsOnOnePoint)
{
    const int kViews = 600;
    std::vector<std::unique_ptr<SetFilter>> filters;
    Point owner, src, dst;
    for (int i = 0; i < kViews; ++i) {
        filters.push_back(std::make_unique<SetFilter>(100 + i));
        if (i % 3 != 0)
            filters.back()->mAccepted = {&src, &dst};
        ASSERT_EQ(owner.GetSrcCount(filters.back().get()), 0);
    }
    ASSERT_TRUE(owner.ConnectSrc(&src));
    ASSERT_TRUE(owner.ConnectDst(&dst));
    for (int i = 0; i < kViews; ++i) {
        const int expected = i % 3 != 0 ? 1 : 0;
        ASSERT_EQ(owner.GetSrcCount(filters[i].get()), expected) << i;
        ASSERT_EQ(owner.GetDstCount(filters[i].get()), expected) << i;
    }
    ASSERT_TRUE(owner.DisconnectSrc(&src));
    for (int i = 0; i < kViews; ++i)
        ASSERT_EQ(owner.GetSrcCount(filters[i].get()), 0) << i;
}

// Follows the count through a view's life: 1 when the owner makes the view, 2 while a copy of it
// exists, 0 once the views are removed. The last read builds a view again, and the final check
// shows that the owner's destruction gave that reference back too.
TEST(ConnectionPointViews, CountedFilterIsReleasedOnceForEveryReference)
{
    CountedFilter filter;
    {
        Point owner, a;
        filter.mAccepted = {&a};
        owner.ConnectSrc(&a);
        EXPECT_EQ(owner.GetSrcCount(&filter), 1);
        EXPECT_EQ(filter.mRefs, 1);
        KZelConnectionPoint* view = owner.SubConnectFind(&filter);
        {
            const Point copy(*view);
            EXPECT_EQ(filter.mRefs, 2) << "a copy holds its own reference";
            EXPECT_EQ(copy.GetSubOwnerConnect(), nullptr);
        }
        EXPECT_EQ(filter.mRefs, 1);
        owner.SubConnectRemoveAll();
        EXPECT_EQ(filter.mRefs, 0);
        EXPECT_EQ(owner.GetSrcCount(&filter), 1) << "views are rebuilt on demand";
    }
    EXPECT_EQ(filter.mRefs, 0);
}

// Pins down the defaults of a new point and what a view made by its owner reports: it is marked as
// owned, and both owner queries lead back to that owner.
TEST(ConnectionPointViews, FlagsOfAPointAndAView)
{
    SetFilter filter;
    Point owner;
    EXPECT_EQ(owner.GetDirection(), Point::eDirBoth);
    EXPECT_TRUE(owner.GetAllocatedFlag());
    EXPECT_FALSE(owner.GetCleanedFlag());
    EXPECT_EQ(owner.GetSubOwnerConnect(), nullptr);
    KZelConnectionPoint* view = owner.SubConnectGetOrCreate(&filter);
    EXPECT_EQ(view->GetConnectType(), Point::eSubConnection);
    EXPECT_EQ(view->GetAttribute(), Point::eSubConnectOwned);
    EXPECT_EQ(view->GetSubOwnerConnect(), &owner);
    EXPECT_EQ(view->GetOwnerConnect(), &owner);
    EXPECT_EQ(view->GetFilter(), &filter);
    EXPECT_EQ(view->GetData(), nullptr);
}


// ---------------------------------------------------------------------------------------
// Order on busy points

// What every point should list, kept beside the points by plain vectors: connect appends or
// inserts before an entry, disconnect removes the first equal entry on each side.
class ConnectionModel
{
public:
    // One pair of peer and type for each entry, in list order. Repeated peers have separate pairs.
    typedef std::vector<std::pair<const Point*, int>> Entries;

    // Here srcAt is the place of src among dst's sources, and dstAt the place of dst among src's
    // destinations. Point::ConnectAt pairs its indexes the other way round. -1 appends.
    void Connect(const Point* src, int srcAt, const Point* dst, int dstAt, int type)
    {
        Insert(mSources[dst], srcAt, src, type);
        Insert(mDestinations[src], dstAt, dst, type);
    }
    bool Disconnect(const Point* src, const Point* dst)
    {
        // Both sides must be updated, so the first result is stored and the second call stands on
        // the left of the ||. Swapping the operands would skip the second removal whenever the
        // first succeeded.
        const bool removed = RemoveFirst(mSources[dst], src);
        return RemoveFirst(mDestinations[src], dst) || removed;
    }
    // A point not seen before gets an empty list from the map, so callers need no check for
    // unknown points. This is also why the method is not const.
    const Entries& Sources(const Point* point) { return mSources[point]; }
    const Entries& Destinations(const Point* point) { return mDestinations[point]; }
    // Answers -1 for an absent point, the same convention as FindSrc and FindDst, so the results
    // can be compared directly.
    static int FirstIndex(const Entries& entries, const Point* point)
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == point)
                return static_cast<int>(i);
        return -1;
    }

private:
    /// Before the first entry of the point now at the index: with repeated peers that may
    /// come earlier than the index.
    static void Insert(Entries& entries, int at, const Point* point, int type)
    {
        const bool inside = at >= 0 && static_cast<size_t>(at) < entries.size();
        // With entries A B A, inserting X at 2 finds A there, whose first entry is at 0, so the
        // result is X A B A. An index that is negative or past the end appends.
        const int position = inside ? FirstIndex(entries, entries[at].first) : static_cast<int>(entries.size());
        entries.insert(entries.begin() + position, {point, type});
    }
    static bool RemoveFirst(Entries& entries, const Point* point)
    {
        const int index = FirstIndex(entries, point);
        if (index >= 0)
            entries.erase(entries.begin() + index);
        return index >= 0;
    }

    std::map<const Point*, Entries> mSources;
    std::map<const Point*, Entries> mDestinations;
};

// Like Sources, but with the types, so that a comparison also notices a type that ended up beside
// the wrong entry.
ConnectionModel::Entries SourceEntries(const Point& point)
{
    ConnectionModel::Entries out;
    for (int i = 0; i < point.GetSrcCount(); ++i)
        out.push_back({point.GetSrc(i), point.GetSrcType(i)});
    return out;
}

ConnectionModel::Entries DestinationEntries(const Point& point)
{
    ConnectionModel::Entries out;
    for (int i = 0; i < point.GetDstCount(); ++i)
        out.push_back({point.GetDst(i), point.GetDstType(i)});
    return out;
}

ConnectionModel::Entries FilteredEntries(const ConnectionModel::Entries& entries, const SetFilter& filter)
{
    ConnectionModel::Entries out;
    for (const auto& entry : entries)
        if (filter.mAccepted.count(entry.first))
            out.push_back(entry);
    return out;
}

// Two hubs with hundreds of sources and destinations each, among them repeated peers, through
// thousands of random connects (appended and inserted), disconnects (by point and by index)
// and reconnects, then emptied from both ends: the lists of every point, the filtered views
// of the hubs and the first-entry searches always read as the model says.
TEST(ConnectionPointOrder, BusyPointsKeepTheOrderOfConnectDisconnectAndReconnect)
{
    const int kLeaves = 400;
    std::vector<std::unique_ptr<Point>> leaves;
    for (int i = 0; i < kLeaves; ++i)
        leaves.push_back(std::make_unique<Point>());
    // Views hold their filter: it outlives the hubs.
    SetFilter odd(7);
    Point hubs[2];
    for (int i = 1; i < kLeaves; i += 2)
        odd.mAccepted.insert(leaves[i].get());
    // hubs[1] passes the filter and hubs[0] does not, so links between the hubs show up in the
    // views of one hub and are filtered out of the other's.
    odd.mAccepted.insert(&hubs[1]);
    // One view from the start, on sources and destinations alike.
    ASSERT_EQ(hubs[0].GetSrcCount(&odd), 0);
    ASSERT_EQ(hubs[1].GetDstCount(&odd), 0);

    ConnectionModel model;
    std::mt19937 random(2012);
    // The bound must be above zero, because it is a divisor. Callers add 1 to a count or test it
    // first.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // A failed ASSERT only leaves this lambda, so the caller wraps it in ASSERT_NO_FATAL_FAILURE
    // to stop the test.
    const auto check = [&](int step) {
        for (Point& hub : hubs) {
            ASSERT_EQ(SourceEntries(hub), model.Sources(&hub)) << "step " << step;
            ASSERT_EQ(DestinationEntries(hub), model.Destinations(&hub)) << "step " << step;
            ASSERT_EQ(SourceEntries(*hub.SubConnectGetOrCreate(&odd)), FilteredEntries(model.Sources(&hub), odd))
                << "step " << step;
            ASSERT_EQ(DestinationEntries(*hub.SubConnectGetOrCreate(&odd)),
                      FilteredEntries(model.Destinations(&hub), odd))
                << "step " << step;
        }
        // A copy reads the same lists, holes and all.
        Point copy(hubs[0]);
        ASSERT_EQ(SourceEntries(copy), model.Sources(&hubs[0])) << "step " << step;
        ASSERT_EQ(DestinationEntries(copy), model.Destinations(&hubs[0])) << "step " << step;
        // The peers never connected to the copy. Emptying it silently leaves its destruction
        // nothing to disconnect at their end.
        copy.WipeConnectionList();
        // Draws from the same generator as the changes, so checking at other steps also changes
        // which operations come afterwards.
        for (int probe = 0; probe < 8; ++probe) {
            const Point* leaf = leaves[pick(kLeaves)].get();
            for (Point& hub : hubs) {
                ASSERT_EQ(hub.FindSrc(leaf), ConnectionModel::FirstIndex(model.Sources(&hub), leaf)) << "step " << step;
                ASSERT_EQ(hub.FindDst(leaf), ConnectionModel::FirstIndex(model.Destinations(&hub), leaf))
                    << "step " << step;
            }
        }
    };
    for (int step = 0; step < 6000; ++step) {
        Point& hub = hubs[pick(2)];
        // The second half draws from the first 100 leaves instead of all 400, which makes repeated
        // peers more common and more often finds a leaf that is connected when a disconnect asks
        // for it.
        Point* leaf = leaves[pick(step < 3000 ? kLeaves : kLeaves / 4)].get();
        // Stays between 0 and 27, well below bit 128, so the stored type reads back as the same
        // positive number the model keeps.
        const int type = pick(28);
        const int sources = hub.GetSrcCount();
        const int destinations = hub.GetDstCount();
        // The first 2000 steps use only the six connecting cases and build long lists. After that
        // three of the nine cases disconnect or reconnect.
        switch (pick(step < 2000 ? 6 : 9)) {
        case 0:
        case 1:
            ASSERT_TRUE(hub.ConnectSrc(leaf, Type(type)));
            model.Connect(leaf, -1, &hub, -1, type);
            break;
        case 2:
            ASSERT_TRUE(hub.ConnectDst(leaf, Type(type)));
            model.Connect(&hub, -1, leaf, -1, type);
            break;
        case 3: {
            // May equal the current count, which appends.
            const int at = pick(sources + 1);
            ASSERT_TRUE(hub.ConnectSrcAt(at, leaf, Type(type)));
            model.Connect(leaf, at, &hub, -1, type);
            break;
        }
        case 4: {
            const int at = pick(destinations + 1);
            ASSERT_TRUE(hub.ConnectDstAt(at, leaf, Type(type)));
            model.Connect(&hub, -1, leaf, at, type);
            break;
        }
        case 5: {
            // The hubs joined to each other too.
            Point& other = hubs[&hub == &hubs[0] ? 1 : 0];
            ASSERT_TRUE(hub.ConnectSrc(&other, Type(type)));
            model.Connect(&other, -1, &hub, -1, type);
            break;
        }
        case 6:
            // The leaf need not be connected; both sides must then answer false.
            ASSERT_EQ(hub.DisconnectSrc(leaf), model.Disconnect(leaf, &hub)) << "step " << step;
            break;
        case 7:
            if (sources > 0) {
                const Point* src = hub.GetSrc(pick(sources));
                // The index passed is that of the peer's first entry, because the model can only
                // remove the first. Passing the drawn index could remove a later entry of a
                // repeated peer, and the two would drift apart.
                ASSERT_TRUE(hub.DisconnectSrcAt(model.FirstIndex(model.Sources(&hub), src)));
                model.Disconnect(src, &hub);
            }
            break;
        default:
            if (destinations > 0) {
                // A reconnect: the destination leaves and comes back at the end.
                Point* dst = hub.GetDst(pick(destinations));
                ASSERT_TRUE(hub.DisconnectDst(dst));
                model.Disconnect(&hub, dst);
                ASSERT_TRUE(hub.ConnectDst(dst, Type(type)));
                model.Connect(&hub, -1, dst, -1, type);
            }
            break;
        }
        // A full comparison walks every list of both hubs, so it runs at every fiftieth step and
        // at each of the last 49.
        if (step % 50 == 0 || step > 5950) {
            ASSERT_NO_FATAL_FAILURE(check(step));
        }
    }
    // The hubs were compared along the way; this checks the other end of each connection, where
    // entries for both hubs mix in one list.
    for (const auto& leaf : leaves) {
        ASSERT_EQ(SourceEntries(*leaf), model.Sources(leaf.get()));
        ASSERT_EQ(DestinationEntries(*leaf), model.Destinations(leaf.get()));
    }
    // Emptied from the last entry and from the first.
    ASSERT_TRUE(hubs[0].DisconnectAllSrc());
    // Removes from the front one by one while the sources above went in a single call; the second
    // hub does it the other way round. The model is no longer updated from here on, so only the
    // counts are checked.
    while (hubs[0].GetDstCount() > 0)
        ASSERT_TRUE(hubs[0].DisconnectDstAt(0));
    while (hubs[1].GetSrcCount() > 0)
        ASSERT_TRUE(hubs[1].DisconnectSrcAt(0));
    ASSERT_TRUE(hubs[1].DisconnectAllDst());
    for (const Point& hub : hubs) {
        EXPECT_EQ(hub.GetSrcCount(), 0);
        EXPECT_EQ(hub.GetDstCount(), 0);
    }
    for (const auto& leaf : leaves) {
        EXPECT_EQ(leaf->GetSrcCount(), 0);
        EXPECT_EQ(leaf->GetDstCount(), 0);
    }
}


void* RefusedMalloc(size_t) { return nullptr; }

/// Every allocation of the library refused while it lives.
struct RefusedMemory
{
    RefusedMemory() { SetMallocHandler(&RefusedMalloc); }
    // Runs on every way out of the scope, including an early return from a failed ASSERT, so later
    // tests get memory again. It sets std::malloc and not whichever handler was in place before.
    ~RefusedMemory() { SetMallocHandler(&std::malloc); }
};

// A long list built by appends alone, then searched and shortened while no memory is to be had
// for the record of where its peers are, then again once memory is back: every search and
// removal reads as the model says, repeated peers included.
TEST(ConnectionPointOrder, LongListSearchedAndShortenedWithAndWithoutMemoryForItsRecord)
{
    const int kLeaves = 60;
    std::vector<std::unique_ptr<Point>> leaves;
    for (int i = 0; i < kLeaves; ++i)
        leaves.push_back(std::make_unique<Point>());
    Point hub;
    ConnectionModel model;
    // Strides 7 and 11 share no factor with 60, so the first 60 appends reach every leaf once in a
    // mixed order. A hundred appends with stride 7 thus list 40 of the leaves twice.
    const auto append = [&](int count, int stride) {
        for (int i = 0; i < count; ++i) {
            Point* leaf = leaves[(i * stride) % kLeaves].get();
            ASSERT_TRUE(hub.ConnectSrc(leaf, Type(i % 5)));
            model.Connect(leaf, -1, &hub, -1, i % 5);
        }
    };
    const auto check = [&](const char* when) {
        ASSERT_EQ(SourceEntries(hub), model.Sources(&hub)) << when;
        for (const auto& leaf : leaves)
            ASSERT_EQ(hub.FindSrc(leaf.get()), ConnectionModel::FirstIndex(model.Sources(&hub), leaf.get())) << when;
    };
    // Removes one entry per chosen leaf, the first. A leaf listed twice keeps its second entry,
    // and one no longer listed must make both the hub and the model answer false.
    const auto disconnect = [&](int first, int step) {
        for (int i = first; i < kLeaves; i += step) {
            ASSERT_EQ(hub.DisconnectSrc(leaves[i].get()), model.Disconnect(leaves[i].get(), &hub)) << i;
        }
    };

    ASSERT_NO_FATAL_FAILURE(append(100, 7)); // every leaf, some twice, in a mixed order
    {
        // Opened after the appends, so the list was built with memory available and only the
        // searches and removals run without it. The vectors of the test do not use this handler.
        RefusedMemory refused;
        // Searches and removals that would make the record have to do without it.
        ASSERT_NO_FATAL_FAILURE(disconnect(0, 3));
        ASSERT_NO_FATAL_FAILURE(check("without memory"));
    }
    ASSERT_NO_FATAL_FAILURE(check("memory back"));
    // Appended after the record was made: found, and removed from the middle of the list.
    ASSERT_NO_FATAL_FAILURE(append(40, 11));
    ASSERT_NO_FATAL_FAILURE(check("appended after a search"));
    ASSERT_NO_FATAL_FAILURE(disconnect(1, 4));
    ASSERT_NO_FATAL_FAILURE(disconnect(2, 5));
    ASSERT_NO_FATAL_FAILURE(check("removed after appending"));
    // Halving the count gives a middle index, and 0 when one entry is left, so the loop runs until
    // the list is empty.
    while (hub.GetSrcCount() > 0)
        ASSERT_TRUE(hub.DisconnectSrcAt(hub.GetSrcCount() / 2));
}

// A long list emptied from its front, as a scene destroys its objects in the order they were
// made: between the removals, searches for peers far ahead or absent, peers that stay at the
// front, and peers listed more than once. Every search, every removal and the list read as the
// model says.
struct FrontEmptyingCase
{
    const char* mName;
    int mEntries;
    int mPeers;    // distinct peers: fewer than the entries repeats them
    int mKept;     // the first peers never leave
    // 0 turns these searches off.
    int mFarEvery; // a search for a peer further on, or for one not listed, every so many removals
};

class ListEmptiedFromItsFront : public ::testing::TestWithParam<FrontEmptyingCase>
{
};

// Removes one entry at a time near the front, comparing the search result with the model before
// each removal and the whole list now and then. The cases vary how often peers repeat and how many
// searches reach beyond the front.
TEST_P(ListEmptiedFromItsFront, SearchesAndRemovalsReadAsTheModel)
{
    const FrontEmptyingCase& c = GetParam();
    std::vector<std::unique_ptr<Point>> leaves;
    // The one leaf beyond mPeers is never connected and serves as the peer that no search may
    // find.
    for (int i = 0; i < c.mPeers + 1; ++i)
        leaves.push_back(std::make_unique<Point>());
    const Point* absent = leaves.back().get();
    Point hub;
    ConnectionModel model;
    for (int i = 0; i < c.mEntries; ++i) {
        // Goes round the peers in turn: 450 entries over 150 peers list each one three times, at
        // distances of 150.
        Point* leaf = leaves[static_cast<size_t>(i % c.mPeers)].get();
        ASSERT_TRUE(hub.ConnectSrc(leaf, Type(i % 5)));
        model.Connect(leaf, -1, &hub, -1, i % 5);
    }
    std::mt19937 random(314);
    int removals = 0;
    while (static_cast<int>(model.Sources(&hub).size()) > c.mKept) {
        const ConnectionModel::Entries& sources = model.Sources(&hub);
        // The first entry whose peer may leave; now and then one a little further on.
        size_t at = 0;
        // Steps over entries whose peer is among the first mKept leaves, so those pile up at the
        // front and removals take place behind them.
        while (at < sources.size() && std::find_if(leaves.begin(), leaves.begin() + c.mKept, [&](const auto& kept) {
                                          return kept.get() == sources[at].first;
                                      }) != leaves.begin() + c.mKept)
            ++at;
        // Peers that stay may be listed several times, so the list can run out of others while it
        // is still longer than mKept. Without this exit the index below would be out of range.
        if (at == sources.size())
            break;
        // One draw in four goes two entries further on, so the removals do not follow the list
        // strictly in order.
        if (random() % 4 == 0 && at + 2 < sources.size())
            at += 2;
        // The pointer is copied first, because sources refers to the model's own list and the
        // removal below shifts its entries.
        const Point* leaving = sources[at].first;
        ASSERT_EQ(hub.FindSrc(leaving), ConnectionModel::FirstIndex(sources, leaving)) << removals;
        // The model stores const pointers, while the leaves themselves are not const, so casting
        // back is valid.
        ASSERT_TRUE(hub.DisconnectSrc(const_cast<Point*>(leaving))) << removals;
        model.Disconnect(leaving, &hub);
        ++removals;
        // The first test also guards the remainder against a zero divisor. The drawn leaf may be
        // near, far, already gone, or the one never connected.
        if (c.mFarEvery > 0 && removals % c.mFarEvery == 0) {
            const Point* far = leaves[random() % leaves.size()].get();
            ASSERT_EQ(hub.FindSrc(far), ConnectionModel::FirstIndex(model.Sources(&hub), far)) << removals;
            ASSERT_EQ(hub.IsConnectedSrc(absent), false);
        }
        if (removals % 37 == 0)
            ASSERT_EQ(SourceEntries(hub), model.Sources(&hub)) << removals;
    }
    ASSERT_EQ(SourceEntries(hub), model.Sources(&hub));
    for (const auto& leaf : leaves) {
        ASSERT_EQ(hub.FindSrc(leaf.get()), ConnectionModel::FirstIndex(model.Sources(&hub), leaf.get()));
        ASSERT_EQ(hub.IsConnectedSrc(leaf.get()), ConnectionModel::FirstIndex(model.Sources(&hub), leaf.get()) >= 0);
    }
    hub.DisconnectAllSrc();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ListEmptiedFromItsFront,
    ::testing::Values(FrontEmptyingCase{"EachPeerOnce", 400, 400, 0, 0},
                      FrontEmptyingCase{"PeersListedThreeTimes", 450, 150, 0, 0},
                      FrontEmptyingCase{"FarSearchesBetweenRemovals", 400, 130, 0, 9},
                      FrontEmptyingCase{"PeersThatStayAtTheFront", 400, 100, 5, 0},
                      FrontEmptyingCase{"EverythingAtOnce", 500, 120, 3, 7}),
    [](const ::testing::TestParamInfo<FrontEmptyingCase>& info) { return info.param.mName; });

// A list of one entry holds it without a block; each change below crosses between that form,
// a block and the empty list, and the entries, their order and types read the same throughout.
struct ShortListCase
{
    const char* mName;
    // Each step changes the sources of the hub: 'a' appends the peer, 'i' inserts it first,
    // 'd' disconnects it.
    const char* mSteps;
    // Read in step with mSteps: the letter at a position names the peer, a to c, that the step
    // there acts on. It must be at least as long as mSteps.
    const char* mPeers;
    const char* mExpected; // the sources after the steps, as peers
};

class ShortList : public ::testing::TestWithParam<ShortListCase>
{
};

// Plays the steps on the hub and the model together, then compares the order, types, searches, the
// peers' own lists and a copy. The end state is checked, so each short case shows one path between
// the forms.
TEST_P(ShortList, KeepsEntriesOrderAndTypesThroughEveryForm)
{
    const ShortListCase& c = GetParam();
    Point hub;
    Point peers[3];
    ConnectionModel model;
    const auto peer = [&](char name) { return &peers[name - 'a']; };
    for (size_t i = 0; c.mSteps[i]; ++i) {
        Point* p = peer(c.mPeers[i]);
        // Every step gets its own type, so two entries of the same peer can be told apart: after
        // "aad" on one peer the entry left must be the one with type 2.
        const int type = static_cast<int>(i) + 1;
        switch (c.mSteps[i]) {
        case 'a':
            ASSERT_TRUE(hub.ConnectSrc(p, Type(type)));
            model.Connect(p, -1, &hub, -1, type);
            break;
        case 'i':
            ASSERT_TRUE(hub.ConnectSrcAt(0, p, Type(type)));
            model.Connect(p, 0, &hub, -1, type);
            break;
        case 'd':
            ASSERT_TRUE(hub.DisconnectSrc(p));
            model.Disconnect(p, &hub);
            break;
        }
    }
    std::string got;
    // The peers lie in one array, so the pointer difference is the peer's index and turns back
    // into its letter.
    for (int i = 0; i < hub.GetSrcCount(); ++i)
        got += static_cast<char>('a' + (hub.GetSrc(i) - peers));
    EXPECT_EQ(got, c.mExpected);
    for (Point& p : peers) {
        EXPECT_EQ(DestinationEntries(p), model.Destinations(&p)) << c.mName;
        EXPECT_EQ(hub.FindSrc(&p), ConnectionModel::FirstIndex(model.Sources(&hub), &p)) << c.mName;
        EXPECT_EQ(hub.IsConnectedSrc(&p), ConnectionModel::FirstIndex(model.Sources(&hub), &p) >= 0) << c.mName;
    }
    EXPECT_EQ(SourceEntries(hub), model.Sources(&hub)) << c.mName;
    Point copy(hub);
    EXPECT_EQ(SourceEntries(copy), model.Sources(&hub)) << "a copy, " << c.mName;
    copy.WipeConnectionList();
}

// Take backToOneThenInsert: a and b are appended, a leaves so that b stands alone, and c goes in
// at the front, giving "cb". The emptied cases take the list down to nothing and fill it again.
INSTANTIATE_TEST_SUITE_P(Changes, ShortList,
                         ::testing::Values(ShortListCase{"one", "a", "a", "a"},
                                           ShortListCase{"insertIntoEmpty", "i", "a", "a"},
                                           ShortListCase{"secondAppended", "aa", "ab", "ab"},
                                           ShortListCase{"secondInsertedFirst", "ai", "ab", "ba"},
                                           ShortListCase{"samePeerTwiceOneRemoved", "aad", "aaa", "a"},
                                           ShortListCase{"backToOneThenTwo", "aada", "abac", "bc"},
                                           ShortListCase{"backToOneThenInsert", "aadi", "abac", "cb"},
                                           ShortListCase{"emptiedAndRefilled", "adaa", "aabc", "bc"},
                                           ShortListCase{"emptiedTwice", "adad", "aabb", ""}),
                         [](const ::testing::TestParamInfo<ShortListCase>& info) {
                             return std::string(info.param.mName);
                         });

} // namespace
