/*
 * Tests shape handling on geometries, from flat shape indices and adding by name to default
 * percentages, animation curves and the older shape naming. Most tests start from one fixture
 * layout: a skin, then blend shapes X and Y, giving the flat order A, B, C, D over three channels.
 * The animation tests first make a scene with one take, because curves are looked up through its
 * layer. Error checks often preset the last error to -1, so that a code left by an earlier call
 * cannot pass for a new one. Two geometry types are used because a mesh and a plain geometry
 * behave differently when names are converted and when channels are cleaned.
 */
#include "kzelgeometrytestsupport.h"
#include "../support/scopedallocationhooks.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "object/kzeldatatype.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;

namespace {

/// A geometry of no particular type whose shape-channel names a test may build.
class OpenGeometry : public KZelObjectClass<OpenGeometry, KZelGeometry>
{
public:
    using KZelGeometry::CreateShapeChannelName;

protected:
    // The class template makes the objects, so it must reach the protected constructor below.
    friend class KZelObjectClass<OpenGeometry, KZelGeometry>;
    OpenGeometry(KZelSdkManager& manager, const char* name) : KZelObjectClass<OpenGeometry, KZelGeometry>(manager, name)
    {
    }
};

// Gives each test a manager that knows OpenGeometry, and helpers whose objects belong to that
// manager or to a scene made in it. BuildFourShapes records its channels in the fixture, so a test
// can compare what the geometry answers with the channel itself.
class ShapeTest : public zeltest::GeometryTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns from that function alone. The wrapper ends
        // this one too, so that the registration below does not run on a manager that was not set
        // up.
        ASSERT_NO_FATAL_FAILURE(zeltest::GeometryTest::SetUp());
        // OpenGeometry is unknown to a new manager, so its class is registered before a test makes
        // one. The parent is KZelGeometry, and SdkManagerCreate is the function through which the
        // manager makes instances.
        OpenGeometry::ClassId = mManager->Internal_RegisterZelClass("OpenGeometry", KZelGeometry::ClassId,
                                                                    &OpenGeometry::SdkManagerCreate, nullptr, nullptr);
        ASSERT_TRUE(OpenGeometry::ClassId.IsValid());
    }

    KZelShape* Target(const char* name) { return Make<KZelShape>(name); }

    /// A new channel of the blend shape holding the targets.
    KZelBlendShapeChannel* AddChannel(KZelBlendShape* blendShape, std::initializer_list<KZelShape*> targets)
    {
        // This helper returns a value, which rules out the ASSERT macros, as they return without
        // one. Failures are therefore recorded with EXPECT and the function runs on.
        KZelBlendShapeChannel* channel = Make<KZelBlendShapeChannel>("");
        EXPECT_TRUE(blendShape->AddBlendShapeChannel(channel));
        // Targets get their index within the channel from the order of the list, and each has the
        // same full weight of 100.
        for (KZelShape* target : targets)
            EXPECT_TRUE(channel->AddTargetShape(target, 100.0));
        return channel;
    }

    /// [skin, X(c0: A, B; c1: C), Y(c0: D)] on the geometry.
    void BuildFourShapes(KZelGeometry* geometry)
    {
        // The skin comes first on purpose for the index checks: X is deformer 1 but blend shape 0,
        // and Y is deformer 2 but blend shape 1. Code that mixed up the two numberings would find
        // the wrong shapes.
        ASSERT_GE(geometry->AddDeformer(Make<KZelSkin>("skin")), 0);
        KZelBlendShape* x = Make<KZelBlendShape>("X");
        KZelBlendShape* y = Make<KZelBlendShape>("Y");
        ASSERT_GE(geometry->AddDeformer(x), 0);
        ASSERT_GE(geometry->AddDeformer(y), 0);
        // X gets two channels and Y one. The flat indices follow as A = 0, B = 1, C = 2 and D = 3,
        // while mChannels[0] holds both A and B. Many expected numbers in the tests depend on this
        // layout.
        mChannels[0] = AddChannel(x, {Target("A"), Target("B")});
        mChannels[1] = AddChannel(x, {Target("C")});
        mChannels[2] = AddChannel(y, {Target("D")});
    }

    /// A scene with the one take "Take"; its first layer, null when it could not be made.
    KZelAnimLayer* TakeScene()
    {
        // The scene is kept in the fixture because ShownGeometry and several tests make their
        // objects in it. TakeScene must therefore run before them.
        mScene = KZelScene::Create(mManager, "scene");
        if (!mScene || !mScene->CreateAnimStack("Take"))
            return nullptr;
        // With no index given, the source lookup yields the first match. The scene has one stack
        // here, so this is the take made above, and the same call on the stack yields its first
        // layer.
        KZelObject* stack = mScene->GetSrcObject(KZelAnimStack::ClassId);
        return stack ? KZelCheckedCast<KZelAnimLayer>(stack->GetSrcObject(KZelAnimLayer::ClassId)) : nullptr;
    }
    /// A geometry of the scene with the four shapes, the attribute of a node of the scene.
    template <typename G>
    G* ShownGeometry(const char* name)
    {
        // Objects are made in the scene, not directly in the manager, so that the geometry can
        // find the takes and layers of that scene.
        KZelNode* node = KZelNode::Create(mScene, "node");
        G* geometry = G::Create(mScene, name);
        EXPECT_TRUE(node && geometry);
        if (!node || !geometry)
            return nullptr;
        BuildFourShapes(geometry);
        // The geometry becomes the node's attribute after its deformers are in place. The
        // conversion of all shape names does nothing for a geometry without a node, so tests of
        // that path need this step.
        node->SetNodeAttribute(geometry);
        return geometry;
    }
    /// Two properties an older file leaves: the shape's own and its "(Shape)" twin, each
    /// animated in the layer.
    void AnimatedTwins(KZelGeometry* geometry, KZelAnimLayer* layer, KZelAnimCurve** kept, KZelAnimCurve** moved)
    {
        KString named("A");
        KString twin("A (Shape)");
        // The name is used as given, with no suffix added: one call makes "A" and the next "A
        // (Shape)". Both must exist before they are looked up below, where the last argument of
        // GetCurve asks for a missing curve to be made.
        geometry->CreateShapeChannelProperties(named);
        geometry->CreateShapeChannelProperties(twin);
        *kept = KZelTypedProperty<double>(geometry->FindProperty("A")).GetCurve<KZelAnimCurve>(layer, nullptr, true);
        *moved = KZelTypedProperty<double>(geometry->FindProperty("A (Shape)"))
                     .GetCurve<KZelAnimCurve>(layer, nullptr, true);
    }

    // Filled by BuildFourShapes: X's first channel (A, B), X's second (C) and Y's channel (D).
    // Calling it for a second geometry replaces these pointers with that geometry's channels.
    KZelBlendShapeChannel* mChannels[3] = {};
    KZelScene* mScene = nullptr;
};

// A missing object turns into the text "(null)", so a failed lookup shows up as a readable string
// mismatch instead of a null dereference.
const char* NameOf(const KZelObject* object) { return object ? object->GetName() : "(null)"; }

} // namespace

// Checks that the flat index and the index triple lead to the same shapes, and that an index
// outside either form gives null or -1 with an error code.
TEST_F(ShapeTest, FlatIndicesWalkBlendShapesChannelsAndTargetsInOrder)
{
    KZelMesh* mesh = Make<KZelMesh>("mesh");
    ASSERT_NO_FATAL_FAILURE(BuildFourShapes(mesh));

    EXPECT_EQ(mesh->GetShapeCount(), 4);
    const char* expected[] = {"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_STREQ(NameOf(mesh->GetShape(k)), expected[k]);
        EXPECT_STREQ(mesh->GetShapeName(k), expected[k]);
    }
    // The triple is blend shape, channel, target. (0, 1, 0) is X's second channel, the same shape
    // as flat index 2, and (1, 0, 0) is Y's channel, the same as flat index 3.
    EXPECT_STREQ(NameOf(mesh->GetShape(0, 1, 0)), "C");
    EXPECT_STREQ(NameOf(mesh->GetShape(1, 0, 0)), "D");
    EXPECT_EQ(mesh->GetShapeCount(0, 0), 2);

    struct Bad
    {
        int mB;
        int mC;
    };
    // The pairs lie just outside the valid range. There are two blend shapes, so 2 is past the end
    // although the geometry has three deformers, and X has channels 0 and 1, so 2 is past the end
    // there.
    for (const Bad& bad : {Bad{2, 0}, Bad{-1, 0}, Bad{0, 2}, Bad{1, -1}}) {
        // Without this reset the error from the previous pass would satisfy the check below even
        // if the call reported nothing.
        mesh->GetError().SetLastErrorID(-1);
        EXPECT_EQ(mesh->GetShapeCount(bad.mB, bad.mC), -1);
        EXPECT_EQ(mesh->GetLastErrorID(), KZelGeometry::eIndexOutOfRange);
        EXPECT_STREQ(mesh->GetLastErrorString(), "Parameter out of range.");
    }
    mesh->GetError().SetLastErrorID(-1);
    // Channel 0 of X holds A and B, so target 2 is the first index past its end.
    EXPECT_EQ(mesh->GetShape(0, 0, 2), nullptr);
    EXPECT_EQ(mesh->GetLastErrorID(), KZelGeometry::eIndexOutOfRange);
    mesh->GetError().SetLastErrorID(-1);
    EXPECT_EQ(mesh->GetShape(4), nullptr);
    EXPECT_EQ(mesh->GetShapeName(-1), nullptr);
    EXPECT_EQ(mesh->GetLastErrorID(), KZelGeometry::eIndexOutOfRange);

    // Adding by blend shape and channel.
    KZelShape* e = Target("E");
    mesh->GetError().SetLastErrorID(-1);
    EXPECT_FALSE(mesh->AddShape(0, 0, nullptr, 100.0));
    EXPECT_EQ(mesh->GetLastErrorID(), KZelGeometry::eNullParameter);
    // No reset is needed before this call: the code left by the last one is eNullParameter, so
    // reading eIndexOutOfRange proves that this call set its own.
    EXPECT_FALSE(mesh->AddShape(0, 5, e, 100.0));
    EXPECT_EQ(mesh->GetLastErrorID(), KZelGeometry::eIndexOutOfRange);
    // E joins C in X's second channel, which comes before Y. The flat order becomes A, B, C, E, D,
    // so E is 3 and D moves from 3 to 4. A flat index held across an AddShape may thus point to
    // another shape.
    EXPECT_TRUE(mesh->AddShape(0, 1, e, 50.0));
    EXPECT_STREQ(NameOf(mesh->GetShape(3)), "E");
    EXPECT_STREQ(NameOf(mesh->GetShape(4)), "D");
}

// Adding by name to a mesh with no deformer must build the whole chain: a blend shape, a channel
// in it, the target in the channel and an animatable property on the mesh.
TEST_F(ShapeTest, AddingByNameMakesTheBlendShapeChannelAndProperty)
{
    KZelMesh* mesh = Make<KZelMesh>("mesh");
    KZelShape* shape = Target("smileShape");
    ASSERT_TRUE(mesh && shape);

    // The blanks around the name are cut before use, which is why the property is found below as
    // "n" and not under the padded text. The answer is 0, the flat index of the first shape.
    EXPECT_EQ(mesh->AddShape(shape, "  n  "), 0);
    ASSERT_EQ(mesh->GetDeformerCount(KZelDeformer::eBlendShape), 1);
    KZelBlendShape* blendShape = static_cast<KZelBlendShape*>(mesh->GetDeformer(0, KZelDeformer::eBlendShape));
    ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 1);
    KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(0);
    ASSERT_EQ(channel->GetTargetShapeCount(), 1);
    EXPECT_EQ(channel->GetTargetShape(0), shape);
    // No weight was passed, so the target gets a full weight of 100.
    EXPECT_EQ(channel->GetTargetShapeFullWeights()[0], 100.0);
    EXPECT_STREQ(shape->GetName(), "smileShape") << "the shape keeps its own name";

    const KZelProperty property = mesh->FindProperty("n");
    ASSERT_TRUE(property.IsValid());
    EXPECT_TRUE(property.GetPropertyDataType() == DTDouble);
    EXPECT_TRUE(property.GetFlag(ZelPropertyFlags::eZelAnimatable));
    EXPECT_EQ(KZelTypedProperty<double>(property).Get(), 0.0);
    EXPECT_FALSE(mesh->FindProperty("  n  ").IsValid());

    struct Refusal
    {
        KZelShape* mShape;
        const char* mName;
        KZelGeometry::EError mError;
        const char* mText;
    };
    // The first row collides with the name of the shape already added, not with "n", the name it
    // was added under. The second passes a free name, so it is the shape itself that is refused. A
    // name of blanks is empty once trimmed and is treated like a null name.
    const Refusal refusals[] = {
        {Target("other"), "smileShape", KZelGeometry::eShapeNameClash, "Shape name is already used."},
        {shape, "another", KZelGeometry::eShapeAlreadyAdded, "Shape already added."},
        {Target("blank"), " \t ", KZelGeometry::eShapeInvalidName, "Shape name is invalid."},
        {Target("none"), nullptr, KZelGeometry::eShapeInvalidName, "Shape name is invalid."},
        {nullptr, "x", KZelGeometry::eNullParameter, "Parameter is NULL."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.mText);
        EXPECT_EQ(mesh->AddShape(refusal.mShape, refusal.mName), -1);
        EXPECT_EQ(mesh->GetLastErrorID(), refusal.mError);
        EXPECT_STREQ(mesh->GetLastErrorString(), refusal.mText);
    }
    // A refused call must leave nothing behind: after five refusals the blend shape still has the
    // one channel from the first add.
    EXPECT_EQ(blendShape->GetBlendShapeChannelCount(), 1);

    // A channel without a target is passed over; the next shape is index 1.
    ASSERT_TRUE(blendShape->AddBlendShapeChannel(Make<KZelBlendShapeChannel>("empty")));
    // The index counts targets, not channels. "frown" goes into the third channel, after the one
    // for "n" and the empty one, but it is the second target, hence 1.
    EXPECT_EQ(mesh->AddShape(Target("frown"), "frown"), 1);
    EXPECT_TRUE(mesh->FindProperty("frown").IsValid());
}

TEST_F(ShapeTest, AddingByNameAnswersTheShapesOwnIndex)
{
    KZelMesh* mesh = Make<KZelMesh>("mesh");
    ASSERT_NO_FATAL_FAILURE(BuildFourShapes(mesh));
    KZelShape* shape = Target("E");
    // The new channel closes blend shape X, ahead of Y's target D.
    EXPECT_EQ(mesh->AddShape(shape, "E"), 3);
    // Four shapes existed before, yet the new one is 3 and not 4, because it lands in X. The
    // answer has to be usable with GetShape at once, and D has moved up to 4.
    EXPECT_EQ(mesh->GetShape(3), shape);
    EXPECT_STREQ(NameOf(mesh->GetShape(4)), "D");
}

// Checks that failing to allocate the blend shape is reported and leaves the mesh as it was. The
// mesh and the target are made first, while allocation still works.
TEST_F(ShapeTest, ABlendShapeThatCannotBeMadeIsAnUnknownError)
{
    KZelMesh* mesh = Make<KZelMesh>("mesh");
    KZelShape* shape = Target("s");
    ASSERT_TRUE(mesh && shape);
    int answer = 0;
    {
        // With an allowance of 0 the first allocation already fails. The block ends the hooks
        // before the checks run, since the assertions and error texts may need memory themselves.
        zeltest::ScopedAllocationHooks hooks(0);
        answer = mesh->AddShape(shape, "s");
    }
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(mesh->GetLastErrorID(), KZelGeometry::eUnknownError);
    EXPECT_STREQ(mesh->GetLastErrorString(), "Unknown error.");
    // Neither a shape nor a property may remain from the failed call.
    EXPECT_EQ(mesh->GetShapeCount(), 0);
    EXPECT_FALSE(mesh->FindProperty("s").IsValid());
}

// Covers how a channel name is built, from an index or from a given name, and how the property of
// that name is made.
TEST_F(ShapeTest, ShapeChannelNames)
{
    OpenGeometry* geometry = Make<OpenGeometry>("g");
    ASSERT_NE(geometry, nullptr);
    // The number is the index plus one, padded to two digits: 4 gives "05", 0 gives "01", and 99
    // gives "100", which is wider than the padding. A negative index gives an empty name.
    EXPECT_EQ(geometry->CreateShapeChannelName(4), "Shape 05 (Shape)");
    EXPECT_EQ(geometry->CreateShapeChannelName(0), "Shape 01 (Shape)");
    EXPECT_EQ(geometry->CreateShapeChannelName(99), "Shape 100 (Shape)");
    EXPECT_EQ(geometry->CreateShapeChannelName(-1), "");
    // Blanks at the end are cut before the suffix is added, while a leading blank stays, as "
    // lead" shows. A name that already ends in the suffix does not get it twice.
    EXPECT_EQ(geometry->CreateShapeChannelName(KString("smile  ")), "smile (Shape)");
    EXPECT_EQ(geometry->CreateShapeChannelName(KString("smile (Shape)")), "smile (Shape)");
    EXPECT_EQ(geometry->CreateShapeChannelName(KString(" lead")), " lead (Shape)");
    // A no-break space is no blank.
    EXPECT_EQ(geometry->CreateShapeChannelName(KString("s\xC2\xA0")), "s\xC2\xA0 (Shape)");

    KString name("existing");
    geometry->CreateShapeChannelProperties(name);
    KZelTypedProperty<double> property(geometry->FindProperty("existing"));
    // The value 3 marks the property, so the second call for the same name would be noticed if it
    // made the property anew or reset it.
    property.Set(3.0);
    geometry->CreateShapeChannelProperties(name);
    EXPECT_EQ(property.Get(), 3.0) << "an existing property is not changed";
}

// Two channels hold a target with the same name "N", so lookups by name are ambiguous. Reading and
// writing settle this differently, and the test fixes both rules.
TEST_F(ShapeTest, DefaultShapesAreTheChannelPercentages)
{
    KZelMesh* mesh = Make<KZelMesh>("mesh");
    ASSERT_NE(mesh, nullptr);
    KZelBlendShape* blendShape = Make<KZelBlendShape>("blend");
    ASSERT_GE(mesh->AddDeformer(blendShape), 0);
    KZelBlendShapeChannel* first = AddChannel(blendShape, {Target("N")});
    KZelBlendShapeChannel* second = AddChannel(blendShape, {Target("N")});
    first->DeformPercent.Set(10.0);
    second->DeformPercent.Set(20.0);

    // Reading takes the last match, so it gives 20 and not 10, whereas the write below changes the
    // first match. Setting and then reading a duplicated name therefore need not give the value
    // just set.
    EXPECT_EQ(mesh->GetDefaultShape("N"), 20.0) << "the last of the name";
    mesh->SetDefaultShape("N", 5.0);
    EXPECT_EQ(first->DeformPercent.Get(), 5.0) << "the first of the name";
    EXPECT_EQ(second->DeformPercent.Get(), 20.0);

    // Each channel has one target, so flat index 1, the pair (0, 1) and the pointer "second" name
    // the same channel. The three overloads end with 7 in the first channel and 40 in the second.
    mesh->SetDefaultShape(1, 30.0);
    EXPECT_EQ(mesh->GetDefaultShape(1), 30.0);
    mesh->SetDefaultShape(0, 1, 40.0);
    EXPECT_EQ(mesh->GetDefaultShape(0, 1), 40.0);
    mesh->SetDefaultShape(first, 7.0);
    EXPECT_EQ(mesh->GetDefaultShape(first), 7.0);

    // Nothing changes and 0 reads for what does not exist.
    mesh->SetDefaultShape(5, 99.0);
    mesh->SetDefaultShape("missing", 99.0);
    mesh->SetDefaultShape(static_cast<const char*>(nullptr), 99.0);
    mesh->SetDefaultShape(static_cast<KZelBlendShapeChannel*>(nullptr), 99.0);
    // The preset makes sure that the error comes from the pair form with a blend shape index of 3,
    // not from one of the calls above.
    mesh->GetError().SetLastErrorID(-1);
    mesh->SetDefaultShape(3, 0, 99.0);
    EXPECT_EQ(mesh->GetLastErrorID(), KZelGeometry::eIndexOutOfRange);
    // The values 7 and 40 from before the block are still there, so none of the five writes of 99
    // reached a channel.
    EXPECT_EQ(first->DeformPercent.Get(), 7.0);
    EXPECT_EQ(second->DeformPercent.Get(), 40.0);
    EXPECT_EQ(mesh->GetDefaultShape(-1), 0.0);
    EXPECT_EQ(mesh->GetDefaultShape("missing"), 0.0);
    EXPECT_EQ(mesh->GetDefaultShape(0, 7), 0.0);
}

// Checks that each form of GetShapeChannel leads to the curve on the DeformPercent property of the
// shape's channel, and that a missing curve is told apart from a wrong request.
TEST_F(ShapeTest, ShapeChannelCurvesLiveInTheLayer)
{
    KZelAnimLayer* layer = TakeScene();
    ASSERT_NE(layer, nullptr);
    OpenGeometry* geometry = OpenGeometry::Create(mScene, "g");
    ASSERT_NE(geometry, nullptr);
    ASSERT_NO_FATAL_FAILURE(BuildFourShapes(geometry));

    // A null layer gives eShapeNoCurveFound even though index 0 is valid, while a valid layer with
    // index 9 gives eIndexOutOfRange.
    geometry->GetError().SetLastErrorID(-1);
    EXPECT_EQ(geometry->GetShapeChannel(0, static_cast<KZelAnimLayer*>(nullptr), false), nullptr);
    EXPECT_EQ(geometry->GetLastErrorID(), KZelGeometry::eShapeNoCurveFound);
    EXPECT_EQ(geometry->GetShapeChannel(9, layer, false), nullptr);
    EXPECT_EQ(geometry->GetLastErrorID(), KZelGeometry::eIndexOutOfRange);
    geometry->GetError().SetLastErrorID(-1);
    EXPECT_EQ(geometry->GetShapeChannel(1, layer, false), nullptr);
    EXPECT_EQ(geometry->GetLastErrorID(), -1) << "no curve yet is no error";

    // The last argument asks for the curve to be made. It is made through B, index 1, but belongs
    // to the channel, so asking for A, by index or by pair, or for B by name finds the same curve.
    KZelAnimCurve* curve = geometry->GetShapeChannel(1, layer, true);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(geometry->GetShapeChannel(0, layer, false), curve) << "A and B share their channel";
    EXPECT_EQ(geometry->GetShapeChannel("B", layer, false), curve);
    EXPECT_EQ(geometry->GetShapeChannel(0, 0, layer, false), curve);
    // The curve hangs on the channel's own DeformPercent property, as the first curve of its node
    // in this layer.
    KZelAnimCurveNode* curveNode = mChannels[0]->DeformPercent.GetCurveNode(layer);
    ASSERT_NE(curveNode, nullptr);
    EXPECT_EQ(curveNode->GetCurve(0), curve);

    geometry->GetError().SetLastErrorID(-1);
    EXPECT_EQ(geometry->GetShapeChannel("nobody", layer, false), nullptr);
    EXPECT_EQ(geometry->GetLastErrorID(), KZelGeometry::eShapeNoCurveFound);
    EXPECT_EQ(geometry->GetShapeChannel(static_cast<const char*>(nullptr), layer, false), nullptr);
    EXPECT_EQ(geometry->GetShapeChannel(0, 1, static_cast<KZelAnimLayer*>(nullptr), false), nullptr);
    EXPECT_EQ(geometry->GetLastErrorID(), KZelGeometry::eShapeNoCurveFound);
    EXPECT_EQ(geometry->GetShapeChannel(5, 0, layer, false), nullptr);
    EXPECT_EQ(geometry->GetLastErrorID(), KZelGeometry::eIndexOutOfRange);

    // The curve-engine form: the named take, else the first.
    EXPECT_EQ(geometry->GetShapeChannel(1, false, "Take"), curve->GetKFCurve());
    EXPECT_EQ(geometry->GetShapeChannel(1, false, "unknown"), curve->GetKFCurve());
    // Flat index 3 is D, whose channel was never given a curve. As creation is not asked for, the
    // answer is null.
    EXPECT_EQ(geometry->GetShapeChannel(3, false, "Take"), nullptr);
    // Made directly in the manager and so in no scene. Without a scene there is no take to search,
    // and even a request to create the curve gives null. Building its shapes also replaces
    // mChannels.
    OpenGeometry* loose = Make<OpenGeometry>("loose");
    ASSERT_NO_FATAL_FAILURE(BuildFourShapes(loose));
    EXPECT_EQ(loose->GetShapeChannel(0, true, "Take"), nullptr) << "no scene";
}

// Follows a non-mesh geometry through the conversion to numbered shape names and back. The shapes
// regain their names, but the curve nodes end with names built from the numbered ones.
TEST_F(ShapeTest, OlderNamingAndItsRevertInAOneStackScene)
{
    KZelAnimLayer* layer = TakeScene();
    ASSERT_NE(layer, nullptr);
    KZelNode* node = KZelNode::Create(mScene, "node");
    OpenGeometry* geometry = OpenGeometry::Create(mScene, "nurbs");
    ASSERT_TRUE(node && geometry);
    ASSERT_NO_FATAL_FAILURE(BuildFourShapes(geometry));

    // Without a node the whole-geometry forms do nothing.
    geometry->ConvertShapeNamesToV5Format(KString("Take"));
    EXPECT_STREQ(NameOf(geometry->GetShape(0)), "A");

    // From here on the geometry has a node, and the conversion that did nothing above takes
    // effect.
    node->SetNodeAttribute(geometry);
    // One shape from each channel is enough: B stands for the channel it shares with A, then come
    // C and D. A channel without a curve has no curve node whose name could be checked.
    for (int k : {1, 2, 3})
        ASSERT_NE(geometry->GetShapeChannel(k, layer, true), nullptr);
    geometry->ConvertShapeNamesToV5Format(KString(""));
    EXPECT_STREQ(NameOf(geometry->GetShape(0)), "A") << "an empty take name does nothing";

    geometry->ConvertShapeNamesToV5Format(KString("Take"));
    // The numbers are the flat index plus one, and the suffix "(Shape)" is not part of the shape's
    // name here.
    const char* older[] = {"Shape 01", "Shape 02", "Shape 03", "Shape 04"};
    for (int k = 0; k < 4; ++k)
        EXPECT_STREQ(NameOf(geometry->GetShape(k)), older[k]);
    // The curve nodes of channels shared by two shapes end with the later one's name.
    EXPECT_STREQ(NameOf(mChannels[0]->DeformPercent.GetCurveNode(layer)), "B");
    EXPECT_STREQ(NameOf(mChannels[1]->DeformPercent.GetCurveNode(layer)), "C");
    EXPECT_STREQ(NameOf(mChannels[2]->DeformPercent.GetCurveNode(layer)), "D");

    // The original names come back from those kept during the conversion. The node names match the
    // name a shape had on entering the revert plus the suffix: C was "Shape 03", so its node
    // becomes "Shape 03 (Shape)".
    geometry->RevertShapeNamesToV6Format(KString("Take"));
    const char* names[] = {"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k)
        EXPECT_STREQ(NameOf(geometry->GetShape(k)), names[k]);
    EXPECT_STREQ(NameOf(mChannels[1]->DeformPercent.GetCurveNode(layer)), "Shape 03 (Shape)");
    EXPECT_STREQ(NameOf(mChannels[2]->DeformPercent.GetCurveNode(layer)), "Shape 04 (Shape)");

    // Cleared names revert nothing.
    geometry->ConvertShapeNamesToV5Format(KString("Take"));
    // The revert depends on the names stored by the last conversion. Once they are cleared it has
    // nothing to restore, and the third shape stays "Shape 03" instead of returning to "C".
    geometry->ClearTemporaryShapeNames();
    geometry->RevertShapeNamesToV6Format(KString("Take"));
    EXPECT_STREQ(NameOf(geometry->GetShape(2)), "Shape 03");
}

// On a mesh the conversion touches the curve nodes but not the shapes. The shape is still "C" when
// the names are reverted, so its node ends as "C (Shape)", where a plain geometry gives "Shape 03
// (Shape)".
TEST_F(ShapeTest, AMeshKeepsItsShapeNames)
{
    KZelAnimLayer* layer = TakeScene();
    KZelMesh* mesh = ShownGeometry<KZelMesh>("mesh");
    ASSERT_TRUE(layer && mesh);
    ASSERT_NE(mesh->GetShapeChannel(2, layer, true), nullptr);

    mesh->ConvertShapeNamesToV5Format(KString("Take"));
    EXPECT_STREQ(NameOf(mesh->GetShape(2)), "C");
    EXPECT_STREQ(NameOf(mChannels[1]->DeformPercent.GetCurveNode(layer)), "C");
    mesh->RevertShapeNamesToV6Format(KString("Take"));
    EXPECT_STREQ(NameOf(mChannels[1]->DeformPercent.GetCurveNode(layer)), "C (Shape)");
}

// Checks that the curve of the "A (Shape)" twin is moved, not copied, to the property with the
// shape's own name.
TEST_F(ShapeTest, CleaningMovesDuplicatedAnimationOntoTheNamedProperty)
{
    KZelAnimLayer* layer = TakeScene();
    OpenGeometry* geometry = ShownGeometry<OpenGeometry>("nurbs");
    ASSERT_TRUE(layer && geometry);
    KZelAnimCurve* kept = nullptr;
    KZelAnimCurve* moved = nullptr;
    AnimatedTwins(geometry, layer, &kept, &moved);
    ASSERT_TRUE(kept && moved);
    KZelProperty namedProperty = geometry->FindProperty("A");
    KZelProperty twinProperty = geometry->FindProperty("A (Shape)");

    // Neither call may move anything: the first has no layer, and the second is for B, while only
    // "A" and its twin exist as properties.
    geometry->CleanShapeChannel(nullptr, 0);
    geometry->CleanShapeChannel(layer, 1);
    ASSERT_NE(twinProperty.GetCurveNode(layer), nullptr) << "B has no property of its own";

    // Cleaning runs over all shapes and reaches A this time. The twin loses its curve node in this
    // layer.
    geometry->CleanShapeChannels(layer);
    EXPECT_EQ(twinProperty.GetCurveNode(layer), nullptr);
    KZelAnimCurveNode* curveNode = namedProperty.GetCurveNode(layer);
    ASSERT_NE(curveNode, nullptr);
    // Both curves now sit on channel 0 of one curve node. The property's own curve stays first and
    // the moved one follows, and the pointers are those taken before cleaning.
    ASSERT_EQ(curveNode->GetCurveCount(0), 2);
    EXPECT_EQ(curveNode->GetCurve(0, 0), kept);
    EXPECT_EQ(curveNode->GetCurve(0, 1), moved);
}

// Uses the same twin properties as the cleaning test above, but on a mesh, where the twin must
// keep its curve node.
TEST_F(ShapeTest, AMeshIsNeverCleaned)
{
    KZelAnimLayer* layer = TakeScene();
    KZelMesh* mesh = ShownGeometry<KZelMesh>("mesh");
    ASSERT_TRUE(layer && mesh);
    KZelAnimCurve* kept = nullptr;
    KZelAnimCurve* moved = nullptr;
    AnimatedTwins(mesh, layer, &kept, &moved);
    ASSERT_TRUE(kept && moved);
    mesh->CleanShapeChannels(layer);
    EXPECT_NE(mesh->FindProperty("A (Shape)").GetCurveNode(layer), nullptr);
}
