/*
 * Builds small scenes and asks the scene helpers which objects and channels are animated and which
 * meshes lose polygons. The animation tests run tables of cases: curves, keys and flags are put on
 * the translation property of an object, and the answer is compared with the expected one. A curve
 * counts once it has a key, so the cases differ mainly in which curves exist and which are keyed.
 * The mesh test makes a little node tree with good and bad polygons, runs the removal over the
 * scene and checks both the returned nodes and what is left in the meshes.
 */
#include "../animation/animationfixture.h"

#include "core/kzelsceneutility.h"
#include "geometry/kzelmesh.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"

#include <functional>

namespace zeltest {

namespace {

class SceneUtilityTest : public AnimationTest
{
protected:
    /// The curve of a channel of the object's "Lcl Translation", made with its curve node.
    TestCurve* Channel(KZelObject* object, const char* channel)
    {
        // The typed view is needed to ask for a curve; passing true creates whatever is missing,
        // so merely calling Channel changes the object.
        KZelTypedProperty<zelVectorTemplate3<double>> translation(object->FindProperty("Lcl Translation"));
        return Curve(translation.GetCurve(mLayer, channel, true));
    }

    // Each test sets this from BaseLayer() before its first call to Channel, which creates curves
    // on this layer.
    KZelAnimLayer* mLayer = nullptr;
};

} // namespace

TEST_F(SceneUtilityTest, AnObjectIsAnimatedByAnyKeyedChannel)
{
    mLayer = BaseLayer();
    ASSERT_NE(mLayer, nullptr);
    struct Case
    {
        const char* mWhat;
        // std::function rather than a function pointer, because most of the cases capture the
        // fixture.
        std::function<void(KZelObject*)> mAnimate;
        bool mAnimated;
    };
    const Case cases[] = {
        {"no curve node", [](KZelObject*) {}, false},
        {"a curve node without curves",
         [this](KZelObject* o) {
             KZelProperty translation = o->FindProperty("Lcl Translation");
             // Passing true creates the curve node, but no curve is asked for, so there is nothing
             // that could hold a key.
             translation.GetCurveNode(mLayer, true);
         },
         false},
        {"curves without keys",
         [this](KZelObject* o) {
             Channel(o, "X");
             // Y is left out on purpose: the search meets a channel without a curve between two
             // curves without keys.
             Channel(o, "Z");
         },
         false},
        {"no curve on the first channel, a keyed one on the second",
         [this](KZelObject* o) { Channel(o, "Y")->Key(KTime(0), 1.0f); }, true},
        {"a keyed channel before one without keys",
         [this](KZelObject* o) {
             Channel(o, "X")->Key(KTime(0), 1.0f);
             Channel(o, "Y");
         },
         true},
        {"keys on a property that is not animatable",
         [this](KZelObject* o) {
             Channel(o, "X")->Key(KTime(0), 1.0f);
             // The key stays in place; clearing the flag alone turns the answer to false.
             o->FindProperty("Lcl Translation").ModifyFlag(ZelPropertyFlags::eZelAnimatable, false);
         },
         false},
        {"a later property",
         [this](KZelObject* o) {
             KZelProperty later = KZelProperty::Create(o, DTDouble, "Later");
             // The flag is set by hand because, as the case above shows, keys on a property
             // without it do not count.
             later.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
             KZelTypedProperty<double> typed(later);
             Curve(typed.GetCurve(mLayer, "", true))->Key(KTime(0), 1.0f);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // A new object for each case, so keys and flags from one case cannot decide the next.
        KZelObject* object = Animated("object");
        ASSERT_NE(object, nullptr);
        c.mAnimate(object);
        EXPECT_EQ(IsAnimated(object), c.mAnimated);
    }
    EXPECT_FALSE(IsAnimated(nullptr));
}

TEST_F(SceneUtilityTest, AChannelIsAnimatedByAKeyedFirstCurve)
{
    mLayer = BaseLayer();
    ASSERT_NE(mLayer, nullptr);
    KZelObject* object = Animated("object");
    // X gets a curve without keys and Y a keyed one, while Z is left without a curve. The table
    // relies on these three states.
    Channel(object, "X");
    Channel(object, "Y")->Key(KTime(0), 1.0f);
    struct Case
    {
        KZelObject* mObject;
        const char* mProperty;
        const char* mChannel;
        bool mAnimated;
    };
    // Names must match exactly, so "lcl translation" finds nothing. An empty channel name is a
    // name that matches no channel here, unlike null, which is tried at the end.
    const Case cases[] = {
        {object, "Lcl Translation", "Y", true},  {object, "Lcl Translation", "X", false},
        {object, "Lcl Translation", "Z", false}, {object, "Lcl Translation", "Q", false},
        {object, "Lcl Translation", "", false},  {object, "lcl translation", "Y", false},
        {object, "Missing", "Y", false},         {object, nullptr, "Y", false},
        {nullptr, "Lcl Translation", "Y", false},
    };
    for (const Case& c : cases) {
        // One case has a null property name, which must not be streamed as a C string.
        SCOPED_TRACE(::testing::Message() << (c.mProperty ? c.mProperty : "null") << " " << c.mChannel);
        EXPECT_EQ(IsChannelAnimated(c.mObject, c.mProperty, c.mChannel), c.mAnimated);
    }
    // X had no key until now; it needs one because a null channel name selects the first channel.
    Channel(object, "X")->Key(KTime(0), 1.0f);
    EXPECT_TRUE(IsChannelAnimated(object, "Lcl Translation", nullptr)) << "no channel name is the first channel";
}

// The walk goes a node before its children, children in order; only meshes that lost
// polygons are answered.
TEST_F(SceneUtilityTest, BadPolygonsLeaveEveryMeshOfTheScene)
{
    KZelNode* root = mScene->GetRootNode();
    ASSERT_NE(root, nullptr);
    // Three control points are enough, since the polygons below use corners 0 to 2.
    auto mesh = [this](std::vector<std::vector<int>> polygons) {
        KZelMesh* made = KZelMesh::Create(mManager, "mesh");
        made->InitControlPoints(3);
        for (const std::vector<int>& polygon : polygons) {
            made->BeginPolygon();
            for (int corner : polygon)
                made->AddPolygon(corner);
        }
        return made;
    };
    auto node = [this](KZelNode* parent, const char* name, KZelMesh* attribute) {
        KZelNode* made = KZelNode::Create(mManager, name);
        // EXPECT instead of ASSERT, because ASSERT returns without a value and this lambda has to
        // return the node.
        EXPECT_TRUE(parent->AddChild(made));
        if (attribute)
            made->SetNodeAttribute(attribute);
        return made;
    };
    // The first polygon uses corner 1 twice and is removed; the second has three different corners
    // and stays, which leaves a count of 1.
    KZelMesh* rootMesh = mesh({{0, 1, 1}, {0, 1, 2}});
    root->SetNodeAttribute(rootMesh);
    // This mesh loses nothing, so child is missing from the answer, yet the walk must still pass
    // through it to reach grandchild.
    KZelNode* child = node(root, "child", mesh({{0, 1, 2}}));
    // One polygon repeats a single corner and the other has only two corners. Both go, and the
    // emptied mesh remains attached to its node.
    KZelNode* grandchild = node(child, "grandchild", mesh({{2, 2, 2}, {0, 0}}));
    // A node without an attribute, which the walk has to pass over.
    node(root, "second", nullptr);

    const KArrayTemplate<KZelNode*> changed = RemoveBadPolygonsFromMeshes(mScene);
    // ASSERT, because the two index accesses below need both entries to exist.
    ASSERT_EQ(changed.GetCount(), 2);
    EXPECT_EQ(changed[0], root);
    EXPECT_EQ(changed[1], grandchild);
    EXPECT_EQ(rootMesh->GetPolygonCount(), 1);
    EXPECT_EQ(grandchild->GetMesh()->GetPolygonCount(), 0);
    EXPECT_EQ(RemoveBadPolygonsFromMeshes(mScene).GetCount(), 0) << "nothing left to remove";
    EXPECT_EQ(RemoveBadPolygonsFromMeshes(nullptr).GetCount(), 0);
}

} // namespace zeltest
