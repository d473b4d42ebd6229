// How the nodes of a motion file find the host models they animate, and how a model's set-up
// and kind cross to an SDK node and back.

#include "hostfixture.h"

#include "math/kzellimits.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/kmotionexportcontext.h"
#include "plugin/kmotionimportcontext.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelopticalreference.h"
#include "scene/kzelscene.h"
#include "scene/kzelskeleton.h"
#include "support/scratchfolder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// The attribute a test hangs on a node. kRoot, kLimb and kLimbNode share one SDK class and differ
// only in the skeleton type that Attach sets, so a new value that is not a skeleton needs its own
// case there, or it becomes a limb node.
enum Kind
{
    kNone,
    kNull,
    kRoot,
    kLimb,
    kLimbNode,
    kOptical,
    kMarker,
};

// One row of the node list that BuildFile turns into a scene. A parent has to stand before its
// children, because its index is looked up among the nodes made so far. The name is a borrowed
// pointer and must stay valid until BuildFile returns.
struct FileNode
{
    const char* mName;
    int mParent; // index in the list; -1 below the root
    Kind mKind;
};

// Holds the two sides of a matching: the SDK scene standing for the file, and the host models
// offered as candidates. Tests that loop over cases replace both sides by hand, in the same order
// the destructor and constructor use, so that no case sees the nodes or models of the one before.
class MotionMatch : public HostTest
{
protected:
    MotionMatch() : mScene(ZelAM_CreateSdkScene()) {}
    ~MotionMatch() override
    {
        // The set goes before the models it lists, so at no point does it refer to a deleted
        // model. The loops in the tests keep the same order.
        mTargets.reset();
        mModels.clear();
        ZelAM_DestroySdkScene(mScene);
    }

    // Creates the nodes in list order and returns them in that order, so an index in the list is
    // also the index in the result. With {"Hips", -1}, {"Spine", 0}, {"Chest", 1}, Spine goes
    // below made[0] and Chest below made[1], which gives a single chain.
    std::vector<sdk::KZelNode*> BuildFile(const std::vector<FileNode>& nodes)
    {
        std::vector<sdk::KZelNode*> made;
        for (const FileNode& n : nodes) {
            sdk::KZelNode* node = sdk::KZelNode::Create(mScene, n.mName);
            Attach(node, n.mKind);
            (n.mParent < 0 ? mScene->GetRootNode() : made[static_cast<size_t>(n.mParent)])->AddChild(node);
            made.push_back(node);
        }
        return made;
    }

    // Creates the attribute in mScene and makes it the node's attribute through SetNodeAttribute.
    // kNone leaves the node bare, and markerType is read for kMarker alone.
    void Attach(sdk::KZelNode* node, Kind kind, int markerType = 0)
    {
        sdk::KZelSkeleton* skeleton = nullptr;
        switch (kind) {
        case kNone:
            return;
        case kNull:
            node->SetNodeAttribute(sdk::KZelNull::Create(mScene, ""));
            return;
        case kOptical:
            node->SetNodeAttribute(sdk::KZelOpticalReference::Create(mScene, ""));
            return;
        case kMarker: {
            sdk::KZelMarker* marker = sdk::KZelMarker::Create(mScene, "");
            // The cast lets a test give the marker type as a plain number, so that it can be
            // compared with the number a host marker reports.
            marker->SetType(static_cast<sdk::KZelMarker::EType>(markerType));
            node->SetNodeAttribute(marker);
            return;
        }
        // The three skeleton kinds end up here. Whatever is neither kRoot nor kLimb gets the limb
        // node type.
        default:
            skeleton = sdk::KZelSkeleton::Create(mScene, "");
            skeleton->SetSkeletonType(kind == kRoot   ? sdk::KZelSkeleton::eSkeletonRoot
                                      : kind == kLimb ? sdk::KZelSkeleton::eSkeletonLimb
                                                      : sdk::KZelSkeleton::eSkeletonLimbNode);
            node->SetNodeAttribute(skeleton);
        }
    }

    // Makes a host model that is also a candidate. mModels owns it and the target set only lists
    // it, so the returned pointer is good until mModels is cleared. The order of calls is the
    // order of the candidates, which matters when several models carry one name.
    template <typename T, typename... A>
    T* Model(A... args)
    {
        auto* model = new T(args...);
        mModels.emplace_back(model);
        Targets()->Add(model);
        return model;
    }

    // Created on first use, so a test that resets mTargets gets a new, empty set with its next
    // model or matching.
    KObjectSet* Targets()
    {
        if (!mTargets)
            mTargets = std::make_unique<KObjectSet>("targets");
        return mTargets.get();
    }

    // Runs one matching with a fresh context and returns its verdict: 0 for no match, 1 for some,
    // 2 when the counted matches reach the number of nodes. nameModeLimit is the lowest name mode
    // tried: 2 compares full names only, 1 adds the part after the first "::", 0 adds the part
    // after the last ':'. Note that out and receiver stand here in the opposite order to
    // MatchModels.
    int Match(int nameModeLimit = 0, bool throughChildren = false, bool looseHierarchy = true,
              KMotionImportContext::NodeArray* out = nullptr, KPlug* receiver = nullptr)
    {
        KMotionImportContext context;
        return context.MatchModels(Targets(), mScene, nameModeLimit, throughChildren, false, looseHierarchy, receiver,
                                   out);
    }

    // The value goes in as written under the case-sensitive key, so it is "no" that makes HIPS
    // match Hips, and "Yes" that keeps them apart.
    void CaseInsensitive(const char* value) const
    {
        zeltest::WriteBytes(HomeFile("@Application.txt"),
                            std::string("[MotionImportGlobal]\nMatchModelsCaseSensitive = ") + value + "\n");
    }

    // Owned by the fixture. A test may destroy it and put a new scene in its place, since the
    // destructor frees whichever scene is here at the end.
    sdk::KZelScene* mScene;
    // Owns the models made by Model, in the order they were made.
    std::vector<std::unique_ptr<KModel>> mModels;
    // The candidates for Match, null until Targets is first called.
    std::unique_ptr<KObjectSet> mTargets;
};

} // namespace

// Each case is one node against one model, so the result is either 0 or 2. "A::B::Hips" loses
// "A::" in the second pass and then equals "B::Hips". "Character:Hips" has no "::" to cut at, so
// it stays unmatched at limit 1 and meets "ns:Hips" only at limit 0, where both come down to
// "Hips".
TEST_F(MotionMatch, EachPassComparesItsOwnPartOfTheName)
{
    const struct
    {
        const char* mFileName;
        const char* mModelName;
        // The limit given to Match: a lower number lets more passes run.
        int mLimit;
        int mResult;
    } cases[] = {
        // Full names only in pass 2.
        {"Hips", "Hips", 2, 2},
        {"Actor1::Hips", "Hips", 2, 0},
        // Pass 1: after the first "::" against the label.
        {"Actor1::Hips", "Hips", 1, 2},
        {"A::B::Hips", "B::Hips", 1, 2},
        // Pass 3: after the last ':' against the object name.
        {"Character:Hips", "ns:Hips", 1, 0},
        {"Character:Hips", "ns:Hips", 0, 2},
        // Names ending in a separator name nothing, not an unnamed model.
        {"Actor1::", "", 0, 0},
        {"Character:", "ns:", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mFileName) + " / " + c.mModelName + " / " + std::to_string(c.mLimit));
        // Both sides are rebuilt, since a node or model left from an earlier case could match in
        // this one.
        ZelAM_DestroySdkScene(mScene);
        mScene = ZelAM_CreateSdkScene();
        mTargets.reset();
        mModels.clear();
        BuildFile({{c.mFileName, -1, kNull}});
        Model<KModelNull>(c.mModelName);
        EXPECT_EQ(Match(c.mLimit), c.mResult);
    }
}

// The first matching runs before any setting is written and shows that case counts by default.
// Each later call sees the value written just before it, so the setting is not fixed by the first
// matching. The value itself is accepted in lower case too.
TEST_F(MotionMatch, CaseFollowsTheConfiguration)
{
    BuildFile({{"HIPS", -1, kNull}});
    Model<KModelNull>("Hips");
    EXPECT_EQ(Match(), 0);
    CaseInsensitive("Yes");
    EXPECT_EQ(Match(), 0);
    CaseInsensitive("no");
    EXPECT_EQ(Match(), 2);
}

TEST_F(MotionMatch, TheResultCountsEveryPassAgainstTheNodes)
{
    // Four matching models are the fewest that bring three passes to ten counts, and three are the
    // most that stay below, so the two runs stand on either side of the limit between the results
    // 2 and 1.
    for (const int matching : {4, 3}) {
        SCOPED_TRACE(matching);
        ZelAM_DestroySdkScene(mScene);
        mScene = ZelAM_CreateSdkScene();
        mTargets.reset();
        mModels.clear();
        std::vector<FileNode> nodes;
        std::vector<std::string> names;
        // All names are in place before a pointer to any of them is taken. Growing the vector can
        // move its strings, and a short string may keep its text inside the object, so earlier
        // c_str() pointers could go stale.
        for (int i = 0; i < 10; ++i)
            names.push_back("N" + std::to_string(i));
        for (const std::string& name : names)
            nodes.push_back({name.c_str(), -1, kNull});
        BuildFile(nodes);
        for (int i = 0; i < matching; ++i)
            Model<KModelNull>(names[static_cast<size_t>(i)].c_str());
        KMotionImportContext::NodeArray out;
        KObjectSet receiver("receiver");
        // 4 x 3 passes = 12 counts for 10 nodes; 3 x 3 = 9.
        EXPECT_EQ(Match(0, false, true, &out, &receiver), matching == 4 ? 2 : 1);
        // A node paired in one pass is listed once, although the later passes count it again. The
        // result 2 therefore goes with only four of the ten nodes here; the array tells how many
        // were really paired.
        ASSERT_EQ(out.GetCount(), matching);
        EXPECT_STREQ(out[0]->GetName(), "N0");
        EXPECT_EQ(receiver.GetCount(KTransformNode::ClassId), matching);
        // MatchModels leaves the caller's set whole, whereas MatchNode takes the newly paired
        // models out of the set it is given.
        EXPECT_EQ(Targets()->GetCount(KTransformNode::ClassId), matching);
    }
}

// Asks IsCompatible directly, without a walk. A skeleton root and a limb node stand for each
// other, a limb goes only with a limb, and a file null also accepts a host root. A node without an
// attribute is treated like a null.
TEST_F(MotionMatch, KindsMustAgree)
{
    const struct
    {
        Kind mFile;
        const char* mHost;
        // Decides what an optical reference pairs with: an optical model when true, a skeleton
        // root when false.
        bool mOpticalModels;
        bool mMatches;
    } cases[] = {
        {kLimbNode, "root", true, true},    {kRoot, "limbnode", true, true}, {kLimb, "limbnode", true, false},
        {kLimb, "limb", true, true},        {kNull, "root", true, true},     {kNull, "limb", true, false},
        {kNone, "null", true, true},        {kOptical, "optical", true, true}, {kOptical, "root", true, false},
        {kOptical, "root", false, true},    {kMarker, "marker", true, true}, {kMarker, "null", true, false},
        {kRoot, "marker", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mFile) + " / " + c.mHost + " / " + std::to_string(c.mOpticalModels));
        sdk::KZelNode* node = sdk::KZelNode::Create(mScene, "N");
        // A marker gets type 0 here, the same kind the host marker below is made with, so the
        // marker row tests the class and not the kind.
        Attach(node, c.mFile);
        const std::string host = c.mHost;
        // The cast in the last branch gives the whole chain the type KModel*, to which each of the
        // other pointers converts.
        std::unique_ptr<KModel> model(host == "root"       ? static_cast<KModel*>(new KModelRoot("N"))
                                      : host == "limbnode" ? new KLimbNode("N")
                                      : host == "limb"     ? new KLimb("N", 1.0)
                                      : host == "null"     ? new KModelNull("N")
                                      : host == "optical"  ? new KModelOptical("N")
                                                           : static_cast<KModel*>(new KModelMarker("N", 0)));
        KMotionImportContext context;
        // The flag belongs to the context and is read by IsCompatible, so it has to be set before
        // the question is asked.
        context.mOpticalModels = c.mOpticalModels;
        EXPECT_EQ(context.IsCompatible(model.get(), node), c.mMatches);
    }
    // A marker matches only the host marker of its own kind.
    sdk::KZelNode* node = sdk::KZelNode::Create(mScene, "M");
    Attach(node, kMarker, 1);
    KModelMarker optical("M", 1), standard("M", 0);
    const KMotionImportContext context;
    EXPECT_TRUE(context.IsCompatible(&optical, node));
    EXPECT_FALSE(context.IsCompatible(&standard, node));
    // A host kind past a byte is a kind of its own, not the small kind it ends in.
    const struct
    {
        int mFile;
        int mHost;
    } apart[] = {{3, 3 + 256}, {0, 256}, {2, 2 - 256}};
    // Each host kind has the file's type as its low byte: 3 + 256 = 259 is 0x103 and ends in 3,
    // 256 ends in 0, and 2 - 256 = -254 ends in 2. A comparison cut down to one byte would take
    // each pair for equal.
    for (const auto& c : apart) {
        SCOPED_TRACE(std::to_string(c.mFile) + " / " + std::to_string(c.mHost));
        sdk::KZelNode* far = sdk::KZelNode::Create(mScene, "M");
        Attach(far, kMarker, c.mFile);
        KModelMarker host("M", c.mHost);
        EXPECT_FALSE(context.IsCompatible(&host, far));
    }
}

// Covers two of the switches of a matching: whether the walk goes on below a node that found no
// model, and whether an unmatched top-level node may take its model from the matches of its
// children.
TEST_F(MotionMatch, HierarchyAndChildrenDecideWhatMatches)
{
    // Hips > Spine > Chest in the file; the host's Chest hangs below another parent.
    BuildFile({{"Hips", -1, kRoot}, {"Spine", 0, kLimbNode}, {"Chest", 1, kLimbNode}});
    KModelRoot* hips = Model<KModelRoot>("Hips");
    Model<KLimbNode>("Chest");
    KLimbNode* other = Model<KLimbNode>("Other");
    other->AddChild(mModels.back().get());
    hips->AddChild(other);
    KMotionImportContext::NodeArray out;
    // Spine has no model below matched Hips: with a strict hierarchy Chest is not visited.
    Match(2, false, false, &out);
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_STREQ(out[0]->GetName(), "Hips");
    // Emptied so that the two entries expected next both come from the second matching.
    out.Clear();
    // With the loose hierarchy the walk goes on past the unmatched Spine, so Chest is reached and
    // paired as well as Hips.
    Match(2, false, true, &out);
    EXPECT_EQ(out.GetCount(), 2);

    // A top-level node without a name match takes the common parent of its children's models.
    ZelAM_DestroySdkScene(mScene);
    mScene = ZelAM_CreateSdkScene();
    mTargets.reset();
    mModels.clear();
    BuildFile({{"Reference", -1, kRoot}, {"Left", 0, kLimbNode}, {"Right", 0, kLimbNode}});
    // No node of the file is called Body, so it can be paired only by way of Left and Right.
    KModelRoot* body = Model<KModelRoot>("Body");
    body->AddChild(Model<KLimbNode>("Left"));
    body->AddChild(Model<KLimbNode>("Right"));
    out.Clear();
    // Without the children's help Reference stays unmatched: two counts for three nodes give 1.
    EXPECT_EQ(Match(2, false, true, &out), 1);
    EXPECT_EQ(out.GetCount(), 2);
    out.Clear();
    KObjectSet receiver("receiver");
    // With throughChildren on, Reference takes Body, the parent that the models of Left and Right
    // share. That makes three counts for three nodes, hence 2.
    EXPECT_EQ(Match(2, true, true, &out, &receiver), 2);
    ASSERT_EQ(out.GetCount(), 3);
    // Reference owes its model to its children and still comes before them in the array. The
    // receiver holds Body at the same index.
    EXPECT_STREQ(out[0]->GetName(), "Reference");
    EXPECT_EQ(receiver.Get(0, KTransformNode::ClassId), body);
}

// The walk has to end although the graph has no bottom, and it must list each of the two nodes
// once.
TEST_F(MotionMatch, AConnectionThatClosesACircleIsNotFollowed)
{
    // Hips > Spine, and Spine also takes Hips as a source: a walk down would never end.
    const std::vector<sdk::KZelNode*> made = BuildFile({{"Hips", -1, kRoot}, {"Spine", 0, kLimbNode}});
    ASSERT_TRUE(made[1]->ConnectSrcObject(made[0]));
    // Makes sure that the SDK reports Hips as a child of Spine. Without that there would be no
    // circle, and the test would pass without proving anything.
    ASSERT_EQ(made[1]->GetChild(0), made[0]);
    Model<KModelRoot>("Hips")->AddChild(Model<KLimbNode>("Spine"));
    KMotionImportContext::NodeArray out;
    EXPECT_EQ(Match(0, false, false, &out), 2);
    ASSERT_EQ(out.GetCount(), 2);
    EXPECT_STREQ(out[0]->GetName(), "Hips");
    EXPECT_STREQ(out[1]->GetName(), "Spine");
}

// Nodes whose names compare equal use up the models of that name one by one, in the order of both
// lists. A::Hips takes "hips", B::HIPS takes "Hips", and C::Hips finds none left.
TEST_F(MotionMatch, ModelsOfOneNamePairWithTheNodesInOrder)
{
    // Three file nodes compare as "Hips"; two host models carry that name, another between them.
    BuildFile({{"A::Hips", -1, kNull}, {"B::HIPS", -1, kNull}, {"C::Hips", -1, kNull}});
    KModel* first = Model<KModelNull>("hips");
    Model<KModelNull>("Other");
    KModel* second = Model<KModelNull>("Hips");
    // With case ignored, "hips", "HIPS" and "Hips" become one name, which gives the three nodes
    // two models to share.
    CaseInsensitive("No");
    KMotionImportContext::NodeArray out;
    KObjectSet receiver("receiver");
    // The pass over full names finds nothing, as the models have no prefix. The next pass makes
    // two counts for three nodes, so the result is 1.
    EXPECT_EQ(Match(1, false, true, &out, &receiver), 1);
    ASSERT_EQ(out.GetCount(), 2);
    EXPECT_STREQ(out[0]->GetName(), "A::Hips");
    EXPECT_STREQ(out[1]->GetName(), "B::HIPS");
    ASSERT_EQ(receiver.GetCount(KTransformNode::ClassId), 2);
    // The receiver runs parallel to the array: the model at an index belongs to the node at that
    // index.
    EXPECT_EQ(receiver.Get(0, KTransformNode::ClassId), first);
    EXPECT_EQ(receiver.Get(1, KTransformNode::ClassId), second);
}

// A node can carry several attributes, and the default one alone settles its kind. A limb that is
// merely connected to a node that never had an attribute does not count, and the node goes on
// matching a null model.
TEST_F(MotionMatch, TheKindComesFromTheDefaultAttribute)
{
    const struct
    {
        /// -1: the limb is connected as a plain source, never made the default.
        int mDefault;
        // True offers a limb model to the node, false a null model. Each default is tried with
        // both, so a match with one goes with a refusal of the other.
        bool mLimbModel;
        int mResult;
    } cases[] = {
        {1, true, 2}, {1, false, 0}, {0, false, 2}, {0, true, 0}, {-1, false, 2}, {-1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mDefault) + " / " + std::to_string(c.mLimbModel));
        ZelAM_DestroySdkScene(mScene);
        mScene = ZelAM_CreateSdkScene();
        mTargets.reset();
        mModels.clear();
        sdk::KZelNode* node = BuildFile({{"N", -1, kNone}})[0];
        sdk::KZelSkeleton* limb = sdk::KZelSkeleton::Create(mScene, "");
        limb->SetSkeletonType(sdk::KZelSkeleton::eSkeletonLimb);
        if (c.mDefault < 0) {
            // A plain connection skips AddNodeAttribute, so the limb becomes a source of the node
            // without being made its default attribute.
            ASSERT_TRUE(node->ConnectSrcObject(limb));
        } else {
            // The order of the two calls gives the indices used by mDefault: the null is 0 and the
            // limb is 1.
            ASSERT_TRUE(node->AddNodeAttribute(sdk::KZelNull::Create(mScene, "")));
            ASSERT_TRUE(node->AddNodeAttribute(limb));
            ASSERT_TRUE(node->SetDefaultNodeAttributeIndex(c.mDefault));
        }
        if (c.mLimbModel)
            Model<KLimb>("N", 1.0);
        else
            Model<KModelNull>("N");
        EXPECT_EQ(Match(2), c.mResult);
    }
}

// The array names each node once, but the count goes up at each visit: A, C below A, B, then C
// below B.
TEST_F(MotionMatch, ANodeBelowTwoParentsIsMatchedOnceAndCountedUnderEach)
{
    // A > C and B > C: the walk meets C twice.
    const std::vector<sdk::KZelNode*> made = BuildFile({{"A", -1, kNull}, {"B", -1, kNull}, {"C", 0, kNull}});
    ASSERT_TRUE(made[1]->ConnectSrcObject(made[2]));
    Model<KModelNull>("A");
    Model<KModelNull>("B");
    Model<KModelNull>("C");
    KMotionImportContext::NodeArray out;
    // Four counts for three nodes.
    EXPECT_EQ(Match(2, false, true, &out), 2);
    ASSERT_EQ(out.GetCount(), 3);
    EXPECT_STREQ(out[0]->GetName(), "A");
    // The walk goes down before it goes sideways, so C, met below A, is listed ahead of B.
    EXPECT_STREQ(out[1]->GetName(), "C");
    EXPECT_STREQ(out[2]->GetName(), "B");
}

// Runs a matching of 300 pairs, then one with a single candidate, then the large one again. The
// small one must not find models of the first, and the last must give the same nodes in the same
// order as the first.
TEST_F(MotionMatch, AMatchingAfterALargerOneKeepsNothingOfIt)
{
    // Tables left by a larger matching on the thread must not answer for the next one.
    std::vector<FileNode> nodes;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i)
        names.push_back("J" + std::to_string(i));
    for (const std::string& name : names) {
        // The pointers into names stay good because the vector is no longer growing in this loop.
        nodes.push_back({name.c_str(), -1, kNull});
        Model<KModelNull>(name.c_str());
    }
    BuildFile(nodes);
    KMotionImportContext::NodeArray all;
    EXPECT_EQ(Match(2, false, true, &all), 2);
    ASSERT_EQ(all.GetCount(), 300);
    // This model has the name of one used in the first matching but is a different object, so a
    // remembered pairing would show up as the wrong pointer in the receiver.
    KModelNull one("J150");
    KObjectSet few("few");
    few.Add(&one);
    KMotionImportContext::NodeArray out;
    KObjectSet receiver("receiver");
    // One of 300 nodes finds a model, so the result is 1.
    EXPECT_EQ(KMotionImportContext().MatchModels(&few, mScene, 2, false, false, true, &receiver, &out), 1);
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_STREQ(out[0]->GetName(), "J150");
    EXPECT_EQ(receiver.Get(0, KTransformNode::ClassId), &one);
    // Both sets let go of the local model before the large matching runs again.
    few.DisconnectAll();
    receiver.DisconnectAll();
    KMotionImportContext::NodeArray again;
    EXPECT_EQ(Match(2, false, true, &again), 2);
    ASSERT_EQ(again.GetCount(), 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(again[i], all[i]);
}

// A matching reads what the file's nodes are now, whatever an earlier matching met.
TEST_F(MotionMatch, AMatchingAfterTheNodesChangedSeesTheChange)
{
    const struct
    {
        const char* mChange;
        Kind mKind;
        // Changes the node between two matchings. It gets the scene as well, for the changes that
        // need to create objects there.
        std::function<void(sdk::KZelNode*, sdk::KZelScene*)> mApply;
        int mResult;
    } cases[] = {
        {"the attribute gives way to a limb through plain connections", kNull,
         [](sdk::KZelNode* node, sdk::KZelScene* scene) {
             sdk::KZelSkeleton* limb = sdk::KZelSkeleton::Create(scene, "");
             limb->SetSkeletonType(sdk::KZelSkeleton::eSkeletonLimb);
             // Only plain connection calls are used, with no call that sets the attribute. The
             // result 0 says that the null model no longer fits, unlike a limb connected to a node
             // that never had an attribute, which still matches a null model.
             node->DisconnectSrcObject(node->GetNodeAttribute());
             node->ConnectSrcObject(limb);
         },
         0},
        {"a limb is set instead", kNull,
         [](sdk::KZelNode* node, sdk::KZelScene* scene) {
             sdk::KZelSkeleton* limb = sdk::KZelSkeleton::Create(scene, "");
             limb->SetSkeletonType(sdk::KZelSkeleton::eSkeletonLimb);
             node->SetNodeAttribute(limb);
         },
         0},
        {"the attribute stops being one", kLimb,
         [](sdk::KZelNode* node, sdk::KZelScene*) {
             // The object stays connected but no longer has the class of an attribute. The node
             // then counts as bare, which does not go with a limb model.
             node->GetNodeAttribute()->SetRuntimeClassId(sdk::KZelObject::ClassId);
         },
         0},
        {"the attribute is destroyed", kLimb,
         [](sdk::KZelNode* node, sdk::KZelScene*) { node->GetNodeAttribute()->Destroy(); }, 0},
        {"the node is renamed", kNull,
         [](sdk::KZelNode* node, sdk::KZelScene*) { node->SetName("M"); }, 0},
        {"a child joins", kNull,
         [](sdk::KZelNode* node, sdk::KZelScene* scene) {
             // The node itself still matches, but the new child has no model: one count for two
             // nodes gives 1.
             sdk::KZelNode* child = sdk::KZelNode::Create(scene, "C");
             child->SetNodeAttribute(sdk::KZelNull::Create(scene, ""));
             node->AddChild(child);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mChange);
        ZelAM_DestroySdkScene(mScene);
        mScene = ZelAM_CreateSdkScene();
        mTargets.reset();
        mModels.clear();
        sdk::KZelNode* node = BuildFile({{"N", -1, c.mKind}})[0];
        if (c.mKind == kLimb)
            Model<KLimb>("N", 1.0);
        else
            Model<KModelNull>("N");
        // This matching has to succeed and read the node before the change; otherwise nothing
        // could be remembered wrongly afterwards.
        ASSERT_EQ(Match(2), 2);
        c.mApply(node, mScene);
        EXPECT_EQ(Match(2), c.mResult);
        // Again, once the first matching after the change read the node.
        EXPECT_EQ(Match(2), c.mResult);
    }
}

// Calls MatchNode directly on a node that already has its model. The matched set and the node
// array are both input and output: they bring the earlier pair and get the new ones appended,
// index for index.
TEST_F(MotionMatch, ASubtreeMatchesBelowThePairsMadeBefore)
{
    const std::vector<sdk::KZelNode*> made =
        BuildFile({{"Hips", -1, kRoot}, {"Spine", 0, kLimbNode}, {"Chest", 1, kLimbNode}});
    KModelRoot* hips = Model<KModelRoot>("Hips");
    KLimbNode* spine = Model<KLimbNode>("Spine");
    KLimbNode* chest = Model<KLimbNode>("Chest");
    hips->AddChild(spine);
    spine->AddChild(chest);
    // Hips was paired before: it is in the matched set at the index of its node.
    KObjectSet matched("matched");
    matched.Add(hips);
    KMotionImportContext::NodeArray nodes;
    nodes.Add(made[0]);
    KMotionImportContext context;
    // MatchNode returns the plain count and not the 0 to 2 of MatchModels. Hips counts although it
    // was paired before, which makes 3 with Spine and Chest.
    EXPECT_EQ(context.MatchNode(Targets(), nullptr, made[0], 2, false, false, false, true, &matched, nodes), 3);
    ASSERT_EQ(nodes.GetCount(), 3);
    EXPECT_EQ(nodes[1], made[1]);
    EXPECT_EQ(nodes[2], made[2]);
    EXPECT_EQ(matched.Get(1, KTransformNode::ClassId), spine);
    EXPECT_EQ(matched.Get(2, KTransformNode::ClassId), chest);
    // The new pairs leave the candidates; the earlier one is not paired again.
    ASSERT_EQ(Targets()->GetCount(KTransformNode::ClassId), 1);
    EXPECT_EQ(Targets()->Get(0, KTransformNode::ClassId), hips);
}

// Either side missing gives 0 and no failure, and the two output pointers may be null.
TEST_F(MotionMatch, NothingToMatchAnswersZero)
{
    KMotionImportContext context;
    EXPECT_EQ(context.MatchModels(nullptr, mScene, 0, true, false, false, nullptr, nullptr), 0);
    EXPECT_EQ(context.MatchModels(Targets(), nullptr, 0, true, false, false, nullptr, nullptr), 0);
    // A file of no nodes.
    Model<KModelNull>("Hips");
    // Zero matches for zero nodes must not pass for a complete match, although the count does
    // reach the number of nodes.
    EXPECT_EQ(Match(), 0);
}

// ---------------------------------------------------------------------------------------------
// Node set-up both ways

TEST_F(MotionMatch, ALimbKeepsLengthSizeAndColourBothWays)
{
    KLimb limb("Arm", 12.5);
    limb.SetSize(3.0);
    const double rgb[3] = {0.1, 0.2, 0.3};
    limb.SetColor(rgb);
    KMotionExportContext exporter;
    // The exporter gets its scene before it is asked to create an attribute.
    exporter.mScene = mScene;
    sdk::KZelNode* node = sdk::KZelNode::Create(mScene, "Arm");
    exporter.CreateAttribute(&limb, node);
    ASSERT_NE(node->GetSkeleton(), nullptr);
    EXPECT_EQ(node->GetSkeleton()->GetSkeletonType(), sdk::KZelSkeleton::eSkeletonLimb);
    EXPECT_EQ(node->GetShadingMode(), sdk::KZelNode::eTextureShading);

    const KMotionImportContext importer;
    // The caller owns the model that CreateHostModel returns.
    std::unique_ptr<KModel> made(importer.CreateHostModel(node));
    auto* back = dynamic_cast<KLimb*>(made.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetDisplayMode(), 6);
    // Creating the model settles its class; the values of the attribute are brought over by this
    // separate call.
    KMotionImportContext::ImportAttributeValues(back, node, true);
    EXPECT_DOUBLE_EQ(back->GetLimbLength(), 12.5);
    EXPECT_DOUBLE_EQ(back->GetSize(), 3.0);
    double got[3];
    back->GetColor(got);
    // The colour is allowed a small rounding error, while length and size must come back as the
    // same doubles.
    EXPECT_NEAR(got[0], 0.1, 1e-12);
    EXPECT_NEAR(got[1], 0.2, 1e-12);
    EXPECT_NEAR(got[2], 0.3, 1e-12);
}

// A size of 100 in the file leaves the host's size alone, and other sizes replace it. The order of
// the two sizes matters: 100 comes first, while the host still has its 7, and 42 then overwrites
// it.
TEST_F(MotionMatch, LimbNodesKeepTheirSizeWhenTheFileSaysOneHundred)
{
    KLimbNode host("Knee");
    host.SetSize(7.0);
    for (const double size : {100.0, 42.0}) {
        sdk::KZelNode* node = sdk::KZelNode::Create(mScene, "Knee");
        Attach(node, kLimbNode);
        node->GetSkeleton()->Size.Set(size);
        KMotionImportContext::ImportAttributeValues(&host, node, true);
        EXPECT_DOUBLE_EQ(host.GetSize(), size == 100.0 ? 7.0 : 42.0);
    }
}

// Goes through the kinds in both directions: the attribute an exporter creates for a model, and
// the model class an importer creates for a node.
TEST_F(MotionMatch, AttributesAndModelsFollowTheKinds)
{
    KMotionExportContext exporter;
    exporter.mScene = mScene;
    // A null's look of 2 is not one the file knows: the default look stays.
    KModelNull null("Null");
    null.SetLook(2);
    null.SetSize(5.0);
    sdk::KZelNode* nullNode = sdk::KZelNode::Create(mScene, "Null");
    exporter.CreateAttribute(&null, nullNode);
    ASSERT_NE(nullNode->GetNull(), nullptr);
    EXPECT_EQ(nullNode->GetNull()->Look.Get(), sdk::KZelNull::sDefaultLook);
    EXPECT_DOUBLE_EQ(nullNode->GetNull()->Size.Get(), 5.0);
    null.SetLook(0);
    sdk::KZelNode* noLook = sdk::KZelNode::Create(mScene, "Null2");
    exporter.CreateAttribute(&null, noLook);
    EXPECT_EQ(noLook->GetNull()->Look.Get(), sdk::KZelNull::eLookNone);

    // An optical reference becomes an optical model, or a skeleton root without the flag.
    sdk::KZelNode* optical = sdk::KZelNode::Create(mScene, "Optical");
    Attach(optical, kOptical);
    // A new context has mOpticalModels on, as the first model made shows.
    KMotionImportContext importer;
    std::unique_ptr<KModel> model(importer.CreateHostModel(optical));
    EXPECT_NE(dynamic_cast<KModelOptical*>(model.get()), nullptr);
    importer.mOpticalModels = false;
    model.reset(importer.CreateHostModel(optical));
    ASSERT_NE(dynamic_cast<KModelRoot*>(model.get()), nullptr);
    EXPECT_EQ(model->GetDisplayMode(), 6);
    EXPECT_TRUE(model->IsShown());
    // Creation and matching follow the same flag, so the root made for this node is also accepted
    // as its match.
    EXPECT_TRUE(importer.IsCompatible(model.get(), optical));

    // Marker types 0..3 each make their host kind (the SDK keeps no other type).
    for (int type = 0; type <= 3; ++type) {
        sdk::KZelNode* node = sdk::KZelNode::Create(mScene, "Marker");
        Attach(node, kMarker, type);
        model.reset(importer.CreateHostModel(node));
        auto* marker = dynamic_cast<KModelMarker*>(model.get());
        ASSERT_NE(marker, nullptr) << type;
        EXPECT_EQ(marker->GetMarkerKind(), type);
    }
    // A skeleton of an unknown type makes none either; a bare node makes a null.
    sdk::KZelNode* effector = sdk::KZelNode::Create(mScene, "Effector");
    sdk::KZelSkeleton* skeleton = sdk::KZelSkeleton::Create(mScene, "");
    skeleton->SetSkeletonType(sdk::KZelSkeleton::eSkeletonEffector);
    effector->SetNodeAttribute(skeleton);
    EXPECT_EQ(importer.CreateHostModel(effector), nullptr);
    model.reset(importer.CreateHostModel(sdk::KZelNode::Create(mScene, "Bare")));
    EXPECT_NE(dynamic_cast<KModelNull*>(model.get()), nullptr);
    EXPECT_EQ(importer.CreateHostModel(nullptr), nullptr);
}

// The last argument of ImportAttributeValues tells it to leave markers alone. With true the host
// keeps its kind 0; with false it takes kind 3 together with size, label and colour.
TEST_F(MotionMatch, MarkerValuesApplyOnlyWhenMarkersAreNotSkipped)
{
    sdk::KZelNode* node = sdk::KZelNode::Create(mScene, "M");
    Attach(node, kMarker, 3);
    sdk::KZelMarker* marker = node->GetMarker();
    marker->Size.Set(9.0);
    // The look 7 does not reach the host, which still has its own look of 2 after the import.
    marker->Look.Set(static_cast<sdk::KZelMarker::ELook>(7));
    marker->ShowLabel.Set(true);
    marker->Color.Set(sdk::zelVectorTemplate3<double>(0.5, 0.25, 0.0));
    KModelMarker host("M", 0);
    host.SetLook(2);
    KMotionImportContext::ImportAttributeValues(&host, node, true);
    EXPECT_EQ(host.GetMarkerKind(), 0);
    KMotionImportContext::ImportAttributeValues(&host, node, false);
    EXPECT_EQ(host.GetMarkerKind(), 3);
    EXPECT_DOUBLE_EQ(host.GetSize(), 9.0);
    EXPECT_EQ(host.GetLook(), 2);
    EXPECT_TRUE(host.GetShowLabel());
    double rgb[3];
    host.GetColor(rgb);
    EXPECT_DOUBLE_EQ(rgb[1], 0.25);
}

// Exports the set-up of one model to a node and imports it into a second model. The components
// differ within each vector, so a swapped axis would show.
TEST_F(MotionMatch, PivotsLimitsAndTransformCrossBothWays)
{
    KLimbNode host("Knee");
    const double pre[3] = {10, 20, 30}, offset[3] = {1, 2, 3}, t[3] = {4, 5, 6}, r[3] = {7, 8, 9};
    host.SetVector(KTransformNode::ePreRotation, pre);
    host.SetVector(KTransformNode::eRotationOffset, offset);
    host.SetLclTranslation(t);
    host.SetLclRotation(r);
    host.SetRotationOrder(eEulerZYX);
    // A reference into the host, so the assignments below change the model itself. The limits
    // further down work the same way.
    KTransformNode::KSetup& setup = host.GetSetup();
    setup.mGeometricTranslation[1] = 2.5;
    setup.mRotationStiffness[2] = 0.75;
    setup.mInheritType = 1;
    setup.mQuaternionInterpolate = true;
    KTransformLimits& rotation = host.GetRotationLimits();
    rotation.mActive = true;
    // Only the minimum of X and the maximum of Z are switched on. That shows later that each end
    // of each axis crosses by itself and that the others stay off.
    rotation.mMinActive[0] = true;
    rotation.mMin[0] = -45;
    rotation.mMaxActive[2] = true;
    rotation.mMax[2] = 90;

    sdk::KZelNode* node = sdk::KZelNode::Create(mScene, "Knee");
    // Starts out inactive, so that the active state found below can only come from the export.
    node->SetPivotState(sdk::KZelNode::eSourcePivot, sdk::KZelNode::ePivotInactive);
    KMotionExportContext::ExportPivotsAndLimits(&host, node);
    KMotionExportContext::ExportCurrentTransform(&host, node);
    sdk::KZelNode::EPivotState state = sdk::KZelNode::ePivotInactive;
    node->GetPivotState(sdk::KZelNode::eSourcePivot, state);
    EXPECT_EQ(state, sdk::KZelNode::ePivotActive);
    EXPECT_DOUBLE_EQ(node->GetPreRotation(sdk::KZelNode::eSourcePivot)[1], 20);
    EXPECT_DOUBLE_EQ(node->LclTranslation.Get()[2], 6);
    EXPECT_DOUBLE_EQ(node->LclRotation.Get()[0], 7);
    // The host's scaling was never set, so its default of 1 arrives.
    EXPECT_DOUBLE_EQ(node->LclScaling.Get()[0], 1);
    EXPECT_TRUE(node->GetLimits().GetRotationLimitActive());
    // Without its connector the translation has no value to give.
    static_cast<KEvaluationProperty*>(host.GetLclTranslationProperty())->SetConnected(false);
    sdk::KZelNode* unconnected = sdk::KZelNode::Create(mScene, "Unconnected");
    KMotionExportContext::ExportCurrentTransform(&host, unconnected);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(unconnected->LclTranslation.Get()[i], 0) << i;
    }
    // The missing connector holds back the translation alone; the rotation of the same model is
    // still written.
    EXPECT_DOUBLE_EQ(unconnected->LclRotation.Get()[1], 8);
    static_cast<KEvaluationProperty*>(host.GetLclTranslationProperty())->SetConnected(true);

    KLimbNode back("Knee");
    KMotionImportContext::ImportPivotsAndLimits(&back, node);
    double v[3];
    back.GetVector(KTransformNode::ePreRotation, v);
    EXPECT_DOUBLE_EQ(v[2], 30);
    back.GetVector(KTransformNode::eRotationOffset, v);
    EXPECT_DOUBLE_EQ(v[0], 1);
    EXPECT_EQ(back.GetRotationOrder(), eEulerZYX);
    EXPECT_DOUBLE_EQ(back.GetSetup().mGeometricTranslation[1], 2.5);
    EXPECT_DOUBLE_EQ(back.GetSetup().mRotationStiffness[2], 0.75);
    EXPECT_EQ(back.GetSetup().mInheritType, 1);
    EXPECT_TRUE(back.GetSetup().mQuaternionInterpolate);
    const KTransformLimits& limits = back.GetRotationLimits();
    EXPECT_TRUE(limits.mActive);
    EXPECT_TRUE(limits.mMinActive[0]);
    EXPECT_FALSE(limits.mMinActive[1]);
    EXPECT_DOUBLE_EQ(limits.mMin[0], -45);
    EXPECT_TRUE(limits.mMaxActive[2]);
    EXPECT_DOUBLE_EQ(limits.mMax[2], 90);
    EXPECT_FALSE(back.GetTranslationLimits().mActive);
    // The host brings old limit set-ups up to date once everything is set.
    EXPECT_EQ(back.GetOldLimitSupportCheckCount(), 1);
}

// The names and kinds here would pair in a valid mode, so the zero comes from the mode alone. The
// modes in use are 0 to 2, and -1 and 3 lie just outside them. A refused mode leaves the node
// array and the candidates as they were.
TEST_F(MotionMatch, AnUnknownNameModeFindsNothing)
{
    const std::vector<sdk::KZelNode*> made = BuildFile({{"Hips", -1, kRoot}, {"Spine", 0, kLimbNode}});
    Model<KModelRoot>("Hips")->AddChild(Model<KLimbNode>("Spine"));
    for (int mode : {-1, 3, 1000}) {
        SCOPED_TRACE(mode);
        KObjectSet matched("matched");
        KMotionImportContext::NodeArray nodes;
        KMotionImportContext context;
        EXPECT_EQ(context.MatchNode(Targets(), nullptr, made[0], mode, true, false, true, true, &matched, nodes), 0);
        EXPECT_EQ(nodes.GetCount(), 0);
        EXPECT_EQ(Targets()->GetCount(KTransformNode::ClassId), 2);
        EXPECT_EQ(KMotionImportContext::FindByName(Targets(), "Hips", mode, true), nullptr);
    }
}
