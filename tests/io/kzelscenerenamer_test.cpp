/*
 * Runs the scene renamer over small scenes and checks the names and namespaces it leaves on
 * materials and nodes. The fixture makes a scene for each test, fills it through helpers and
 * starts a conversion by its mode number. Several tests convert towards a file and then back with
 * mode 7, which shows what the marks in the names can restore. The last two tests call the
 * strategy's namespace functions directly on a node tree, without the scene renamer.
 */
#include "../support/managerfixture.h"
#include "../support/scopedallocationhooks.h"

#include "geometry/kzelsurfacematerial.h"
#include "io/kzelrenamingstrategy.h"
#include "io/kzelscenerenamer.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

class SceneRenamerTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion only leaves the function it stands in, so this wrapper is what stops
        // here when the base set-up fails and mManager cannot be relied on.
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }

    // Creation order matters to the expected names: the first object with a name keeps it, and
    // later ones are marked.
    std::vector<KZelSurfaceMaterial*> Materials(const std::vector<const char*>& names)
    {
        std::vector<KZelSurfaceMaterial*> materials;
        for (const char* name : names)
            materials.push_back(KZelSurfaceMaterial::Create(mScene, name));
        return materials;
    }
    template <class T>
    static std::vector<std::string> NamesOf(const std::vector<T*>& objects)
    {
        std::vector<std::string> names;
        for (const T* object : objects)
            names.push_back(object->GetName());
        return names;
    }
    /// A node in the scene under the parent, with its namespace set as a reader sets it.
    KZelNode* Node(KZelNode* parent, const char* name, const char* nameSpace = "")
    {
        // The prefix in the name and the namespace field are stored separately. Tests pass both,
        // or let them disagree on purpose.
        KZelNode* node = KZelNode::Create(mScene, name);
        parent->AddChild(node);
        node->SetNameSpace(nameSpace);
        return node;
    }
    // Takes an int so that tests can loop over modes and also pass numbers outside the
    // enumeration.
    void RenameFor(int mode) { KZelSceneRenamer(mScene).RenameFor(static_cast<KZelSceneRenamer::ERenamingMode>(mode)); }

    KZelScene* mScene = nullptr;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(SceneRenamerTest, LetterCaseVariantsAndRepetitionsAreMarkedWithinAClassAndComeBack)
{
    // ARM against Arm gives lu6 for positions 1 and 2, and arm gives ul1 for position 0. The way
    // back with mode 7 restores these spellings from the marks, but my_arm keeps its underscore
    // because a replaced character leaves no mark.
    const auto materials = Materials({"Arm", "ARM", "Arm", "arm", "my arm", "3D", "Arm"});
    RenameFor(2);
    EXPECT_EQ(NamesOf(materials),
              (Names{"Arm", "Arm_ncl2_lu6", "Arm_ncl1_1", "Arm_ncl2_ul1", "my_arm", "3D", "Arm_ncl1_2"}));
    RenameFor(7);
    EXPECT_EQ(NamesOf(materials), (Names{"Arm", "ARM", "Arm", "arm", "my_arm", "3D", "Arm"}));
}

TEST_F(SceneRenamerTest, AMarkedNameIsCheckedAgainUntilItIsFree)
{
    // The second A would become A_ncl1_1, which the scene already holds, so it moves on to
    // A_ncl1_2. That in turn makes the incoming A_ncl1_2 a repetition, marked once more, and the
    // last A gets number 3. On the way back each name is cut at its first mark, so names that came
    // in with a mark end up as A as well.
    const auto materials = Materials({"A", "A_ncl1_1", "A", "A_ncl1_2", "A"});
    RenameFor(2);
    EXPECT_EQ(NamesOf(materials), (Names{"A", "A_ncl1_1", "A_ncl1_2", "A_ncl1_2_ncl1_1", "A_ncl1_3"}));
    RenameFor(7);
    for (const std::string& name : NamesOf(materials))
        EXPECT_EQ(name, "A");
}

TEST_F(SceneRenamerTest, NamesAreMadeUniqueWithinEachClassOnly)
{
    // The same name on a node and on a material is no clash, since repetitions are counted for
    // each class on its own.
    KZelNode* node = Node(mScene->GetRootNode(), "Arm");
    KZelSurfaceMaterial* material = KZelSurfaceMaterial::Create(mScene, "Arm");
    RenameFor(3);
    EXPECT_STREQ(node->GetName(), "Arm");
    EXPECT_STREQ(material->GetName(), "Arm");
}

TEST_F(SceneRenamerTest, FlatteningNamespacesSplitsAtTheNewSeparator)
{
    // Mode 17 writes the separator as an underscore, and the namespace is then read from the new
    // text, so ns_Leg still yields ns. The underscore put before 3D is a separator too, with
    // nothing in front of it, so that namespace is empty.
    KZelNode* leg = Node(mScene->GetRootNode(), "ns:Leg", "ns");
    KZelNode* digit = Node(mScene->GetRootNode(), "3D");
    RenameFor(17);
    EXPECT_STREQ(leg->GetName(), "ns_Leg");
    EXPECT_EQ(leg->GetNameSpaceOnly(), "ns");
    EXPECT_STREQ(digit->GetName(), "_3D");
    EXPECT_EQ(digit->GetNameSpaceOnly(), "");
}

TEST_F(SceneRenamerTest, ANamespaceTheNameDoesNotHoldIsClearedWhetherTheNameChangesOrNot)
{
    // Towards the native file and back from it; a name the conversion keeps as it is must
    // lose the stale namespace as well as one it changes.
    for (int mode : {2, 7}) {
        KZelNode* kept = Node(mScene->GetRootNode(), "Leg", "stale");
        KZelNode* changed = Node(mScene->GetRootNode(), "my arm", "stale");
        // The field says other but the text says ns. The text wins, so the field is corrected and
        // not just cleared.
        KZelNode* held = Node(mScene->GetRootNode(), "ns:Hand", "other");
        RenameFor(mode);
        EXPECT_STREQ(kept->GetName(), "Leg") << mode;
        EXPECT_EQ(kept->GetNameSpaceOnly(), "") << mode;
        EXPECT_STREQ(changed->GetName(), "my_arm") << mode;
        EXPECT_EQ(changed->GetNameSpaceOnly(), "") << mode;
        EXPECT_STREQ(held->GetName(), "ns:Hand") << mode;
        EXPECT_EQ(held->GetNameSpaceOnly(), "ns") << mode;
        // Removed so that the next mode meets only its own three nodes.
        for (KZelNode* node : {kept, changed, held})
            node->Destroy();
    }
}

TEST_F(SceneRenamerTest, SeparatorsAreSwappedBothWays)
{
    // The node starts without a namespace. Mode 10 turns the dot into a colon and fills the field
    // from the text, and mode 11 turns the colon back into a dot.
    KZelNode* dotted = Node(mScene->GetRootNode(), "ns.Leg");
    RenameFor(10);
    EXPECT_STREQ(dotted->GetName(), "ns:Leg");
    EXPECT_EQ(dotted->GetNameSpaceOnly(), "ns");
    RenameFor(11);
    EXPECT_STREQ(dotted->GetName(), "ns.Leg");
}

TEST_F(SceneRenamerTest, ASecondSubtreeThatIntroducesANamespaceIsMarkedAndRestored)
{
    // The first node to introduce ns keeps it, and B inherits it from A. C has no ancestor with
    // ns, so it introduces the namespace a second time and gets clash number 1. D below it takes
    // the same mark, so that the subtree stays in one namespace. E introduces ns once more and
    // gets number 2.
    KZelNode* root = mScene->GetRootNode();
    KZelNode* a = Node(root, "ns:A", "ns");
    KZelNode* b = Node(a, "ns:B", "ns");
    KZelNode* c = Node(root, "ns:C", "ns");
    KZelNode* d = Node(c, "ns:D", "ns");
    KZelNode* plain = Node(c, "nsLeg"); // holds the namespace's letters, not the namespace
    KZelNode* e = Node(root, "ns:E", "ns");
    RenameFor(1);
    EXPECT_STREQ(a->GetName(), "ns:A");
    EXPECT_STREQ(b->GetName(), "ns:B");
    EXPECT_STREQ(c->GetName(), "ns_NSclash1:C");
    EXPECT_EQ(c->GetNameSpaceOnly(), "ns_NSclash1");
    EXPECT_STREQ(d->GetName(), "ns_NSclash1:D");
    EXPECT_EQ(d->GetNameSpaceOnly(), "ns_NSclash1");
    EXPECT_STREQ(plain->GetName(), "nsLeg");
    EXPECT_EQ(plain->GetNameSpaceOnly(), "");
    EXPECT_STREQ(e->GetName(), "ns_NSclash2:E");

    RenameFor(7);
    // The plain node is left out because it has no namespace to restore.
    for (KZelNode* node : {a, b, c, d, e})
        EXPECT_EQ(node->GetNameSpaceOnly(), "ns") << node->GetName();
    EXPECT_STREQ(c->GetName(), "ns:C");
    EXPECT_STREQ(d->GetName(), "ns:D");
    EXPECT_STREQ(plain->GetName(), "nsLeg");
}

TEST_F(SceneRenamerTest, ANamespaceRepeatedFurtherDownIsInheritedNotIntroduced)
{
    // Each node is the child of the one before. Only the first introduces ns, so none of the five
    // may be marked.
    KZelNode* node = mScene->GetRootNode();
    std::vector<KZelNode*> chain;
    for (int i = 0; i < 5; ++i) {
        node = Node(node, ("ns:N" + std::to_string(i)).c_str(), "ns");
        chain.push_back(node);
    }
    RenameFor(1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(chain[static_cast<size_t>(i)]->GetName(), "ns:N" + std::to_string(i));
}

TEST_F(SceneRenamerTest, ModesWithoutAConversionChangeNothing)
{
    const auto materials = Materials({"Arm", "ARM", "my arm", "3D"});
    // Carries a clash mark, so that a mode which wrongly removed marks would show up here, just as
    // the materials would show added marks or replaced characters.
    KZelNode* leg = Node(mScene->GetRootNode(), "ns_NSclash1:Leg", "ns_NSclash1");
    for (int mode : {0, 5, 8, 9, 14, 15, -1, 18, 1000}) {
        SCOPED_TRACE(mode);
        RenameFor(mode);
        EXPECT_EQ(NamesOf(materials), (Names{"Arm", "ARM", "my arm", "3D"}));
        EXPECT_STREQ(leg->GetName(), "ns_NSclash1:Leg");
    }
    // A renamer without a scene has to accept a mode that does convert and simply return.
    KZelSceneRenamer(nullptr).RenameFor(KZelSceneRenamer::eRenamingMode2);
}

TEST_F(SceneRenamerTest, ADeepTreeKeepsItsInheritedNamespace)
{
    // The deepest node has to be recognised as inheriting ns through 2000 levels. The two nodes
    // made afterwards form a second subtree that introduces ns, so the marking is seen to work
    // beside the long chain.
    KZelNode* node = mScene->GetRootNode();
    for (int i = 0; i < 2000; ++i)
        node = Node(node, ("ns:n" + std::to_string(i)).c_str(), "ns");
    KZelNode* other = Node(mScene->GetRootNode(), "ns:x", "ns");
    KZelNode* below = Node(other, "ns:y", "ns");
    RenameFor(1);
    EXPECT_STREQ(node->GetName(), "ns:n1999");
    EXPECT_STREQ(other->GetName(), "ns_NSclash1:x");
    EXPECT_STREQ(below->GetName(), "ns_NSclash1:y");
    RenameFor(7);
    EXPECT_STREQ(other->GetName(), "ns:x");
    EXPECT_STREQ(below->GetName(), "ns:y");
}

TEST_F(SceneRenamerTest, WithoutMemoryForItsStrategyTheSceneStaysAsItIs)
{
    // Created before the hooks, so only the conversion lacks memory. With memory, mode 2 would
    // have marked the second Arm as Arm_ncl1_1.
    const auto materials = Materials({"Arm", "Arm"});
    {
        zeltest::ScopedAllocationHooks hooks(0);
        RenameFor(2);
    }
    EXPECT_EQ(NamesOf(materials), (Names{"Arm", "Arm"}));
}

TEST_F(SceneRenamerTest, ClashMarksAreRemovedUpToTheNextSeparator)
{
    // A mark is cut from _NSclash up to the next out-symbol, or to the end of the name if none
    // follows. The search starts behind the mark's own underscore: with _ as the symbol,
    // ns_NSclash1_Arm loses _NSclash1 and keeps _Arm. Every mark in a name is removed, and the
    // namespace is then read again from the remaining text.
    const struct
    {
        const char* mOut;
        const char* mName;
        const char* mExpected;
        const char* mNameSpace;
    } cases[] = {
        {":", "x_NSclash", "x", ""},
        {":", "ns_NSclash2:Arm", "ns:Arm", "ns"},
        {":", "a_NSclash1:b_NSclash3:Arm", "a:b:Arm", "a:b"},
        {"_", "ns_NSclash1_Arm", "ns_Arm", "ns"},
        {":", "_NSclash_NSclash", "", ""},
    };
    KZelNode* root = mScene->GetRootNode();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        KZelNode* parent = Node(root, c.mName);
        // Has the same name as its parent, to show that the removal also reaches the nodes below
        // the one passed in.
        KZelNode* child = Node(parent, c.mName);
        KZelRenamingStrategy strategy(KZelRenamingStrategy::eFromZEL, false);
        strategy.SetOutNameSpaceSymbol(c.mOut);
        // The answer is false although both names change, so it cannot be used to tell whether
        // anything was renamed.
        EXPECT_FALSE(strategy.RemoveImportNameSpaceClash(parent));
        for (KZelNode* node : {parent, child}) {
            EXPECT_STREQ(node->GetName(), c.mExpected);
            EXPECT_EQ(node->GetNameSpaceOnly(), c.mNameSpace);
        }
    }
}

TEST_F(SceneRenamerTest, ParentNamespacesAreListedOnceNearestFirst)
{
    // The parts of a namespace are taken from the last to the first. Middle gives a and then c,
    // Top gives b and then a again, which is already listed, so the result is a, c, b.
    KZelNode* top = Node(mScene->GetRootNode(), "a:b:Top", "a:b");
    KZelNode* middle = Node(top, "c:a:Middle", "c:a");
    KZelNode* leaf = Node(middle, "Leaf");
    KZelRenamingStrategy strategy(KZelRenamingStrategy::eToZEL, false);
    KArrayTemplate<KString*> list;
    strategy.GetParentsNameSpaceList(leaf, list);
    std::vector<std::string> parts;
    for (int i = 0; i < list.GetCount(); ++i) {
        parts.push_back(list.GetAt(i)->Buffer());
        // The caller owns the listed strings. Each is copied into parts before it is freed, and
        // the list is cleared afterwards because it still holds the old pointers.
        ZelSdkFreeObject(list.GetAt(i));
    }
    list.Clear();
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "c", "b"}));
}
