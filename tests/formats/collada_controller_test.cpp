/*
 * Checks how Collada skins and morphs turn into deformers of a scene and back into document text.
 * The reading tests join small string builders into a whole document, read it into mScene and look
 * at the clusters, blend shape channels, poses and curves that come out. The writing tests build a
 * scene through the fixture's helpers, write it to out.dae and look for exact pieces of text as
 * well as schema problems. The last test joins both directions: it writes a scene, reads the file
 * back and compares the two scenes within small tolerances.
 */
#include "colladatesting.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelskin.h"
#include "io/kzelbuiltinformats.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"
#include "scene/kzelpose.h"
#include "scene/kzelskeleton.h"
#include "support/colladaschema.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace zelsdk_2012_0;
using zeltest::ColladaFloatSource;
using zeltest::ColladaNameSource;
using zeltest::ColladaScene;

namespace {

// A 4x4 identity as sixteen numbers. It serves as the bind shape matrix of the skin and as the
// inverse bind matrix of its second joint, so that only joint 0 brings an offset into the results.
const char kIdentity[] = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";

// A triangle geometry of three points given as nine numbers.
std::string Geometry(const std::string& id, const std::string& points = "0 0 0 1 0 0 0 1 0")
{
    // Each inner id is derived from the given id, so several geometries can stand in one document
    // without a clash. The triangle reaches its points through the vertices element, as a VERTEX
    // input must, and not through the float source directly.
    return "<geometry id=\"" + id + "\" name=\"" + id + "\"><mesh>" + ColladaFloatSource(id + "-pos", points, 3, 3) +
           "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id +
           "-pos\"/></vertices><triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#" + id +
           "-v\" offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry>";
}

// A skin controller over the source with the joints named in the array of that tag. Its joint
// 0 was bound one unit along X; point 0 is weighted 0.5 by joint 0 and 0.25 by joint 1, point
// 1 by the bind shape only, point 2 by joint 1 fully.
struct Skin
{
    // Only the controller's own id follows this field. The ids of the sources inside are fixed as
    // skin-joints, skin-bind and skin-w, so two skins in one document would repeat them.
    std::string mId = "skin";
    std::string mSource = "#tri";
    std::string mJoints = "j1 j2";
    int mJointCount = 2;
    // The tag of the array that holds the joint names. It has to fit what mJoints holds:
    // IDREF_array for node ids, Name_array for sids.
    std::string mArray = "IDREF_array";
    // The offsets tell which number of each pair in mV is the joint and which the weight. A test
    // that changes them has to reorder mV as well.
    std::string mInputs = "<input semantic=\"JOINT\" source=\"#skin-joints\" offset=\"0\"/>"
                          "<input semantic=\"WEIGHT\" source=\"#skin-w\" offset=\"1\"/>";
    // The number of joint and weight pairs of each point. 2 + 1 + 1 makes four pairs, so mV must
    // hold eight numbers.
    std::string mVcount = "2 1 1";
    // Read as pairs: (0,1) and (1,2) belong to point 0, (-1,0) to point 1 and (1,3) to point 2.
    // The second number is an index into the weights "1 0.5 0.25 1", so point 0 gets 0.5 and 0.25,
    // and point 2 gets 1. Joint -1 stands for the bind shape.
    std::string mV = "0 1 1 2 -1 0 1 3";
    // Written as the count of vertex_weights. It is not derived from mVcount, so a test that adds
    // a point has to raise both.
    int mCount = 3;

    std::string Text() const
    {
        // Matrices are written row by row, so the -1 at the end of the first row is a translation.
        // As this is the inverse bind matrix of joint 0, the bind matrix itself has +1 along X,
        // the same place where kJoints puts j1.
        return "<controller id=\"" + mId + "\" name=\"Body skin\"><skin source=\"" + mSource +
               "\"><bind_shape_matrix>" + kIdentity + "</bind_shape_matrix>" +
               ColladaNameSource("skin-joints", mJoints, mJointCount, mArray) +
               ColladaFloatSource("skin-bind", "1 0 0 -1 0 1 0 0 0 0 1 0 0 0 0 1 " + std::string(kIdentity), 2, 16) +
               ColladaFloatSource("skin-w", "1 0.5 0.25 1", 4) +
               "<joints><input semantic=\"JOINT\" source=\"#skin-joints\"/>"
               "<input semantic=\"INV_BIND_MATRIX\" source=\"#skin-bind\"/></joints><vertex_weights count=\"" +
               std::to_string(mCount) + "\">" + mInputs + "<vcount>" + mVcount + "</vcount><v>" + mV +
               "</v></vertex_weights></skin></controller>";
    }
};

// A morph of "tri" with two targets weighted 0.5 and 1.
std::string Morph(const std::string& id = "morph", const std::string& method = "NORMALIZED",
                  const std::string& targets = "up down")
{
    // The base is fixed as "#tri", and the count of the names array is fixed at 2, so the targets
    // must be two names parted by a space. The weights source gets the id of the controller plus
    // "-weights", which is how an animation channel can address it.
    return "<controller id=\"" + id + "\"><morph source=\"#tri\" method=\"" + method + "\">" +
           ColladaNameSource(id + "-targets", targets, 2, "IDREF_array") + ColladaFloatSource(id + "-weights", "0.5 1", 2) +
           "<targets><input semantic=\"MORPH_TARGET\" source=\"#" + id + "-targets\"/><input semantic=\"MORPH_WEIGHT\" "
           "source=\"#" + id + "-weights\"/></targets></morph></controller>";
}

// The sids differ from the ids in the case of their first letter only, so a lookup that mixes the
// two up finds no joint. The nodes carry no name attribute, and the tests expect them to be named
// by their ids.
const char kJoints[] = "<node id=\"j1\" sid=\"J1\" type=\"JOINT\"><translate>1 0 0</translate>"
                       "<node id=\"j2\" sid=\"J2\" type=\"JOINT\"/></node>";

std::string Libraries(const std::string& controllers, const std::string& geometries = "")
{
    // The triangle and both morph targets are written even where a test uses no morph. "up" and
    // "down" are the same triangle moved to z = 1 and z = -1, with x and y as in "tri". Further
    // geometries are appended after them.
    return "<library_geometries>" + Geometry("tri") + Geometry("up", "0 0 1 1 0 1 0 1 1") +
           Geometry("down", "0 0 -1 1 0 -1 0 1 -1") + geometries + "</library_geometries><library_controllers>" +
           controllers + "</library_controllers>";
}

std::string Instance(const std::string& url, const std::string& id = "body")
{
    // The default id "body" is the name by which the tests look up the node afterwards.
    return "<node id=\"" + id + "\"><instance_controller url=\"" + url + "\"/></node>";
}

using ColladaControllerTest = zeltest::ColladaTest;

std::vector<int> Indices(KZelCluster* cluster)
{
    // Copies the cluster's array into a vector so that it can be compared and printed as a whole.
    // A cluster without points is expected to give an empty vector. The cluster must not be null.
    return std::vector<int>(cluster->GetControlPointIndices(),
                            cluster->GetControlPointIndices() + cluster->GetControlPointIndicesCount());
}

std::vector<double> Weights(KZelCluster* cluster)
{
    // The weights run parallel to the point indices, so the count of the indices is also the
    // length of this array.
    return std::vector<double>(cluster->GetControlPointWeights(),
                               cluster->GetControlPointWeights() + cluster->GetControlPointIndicesCount());
}

KZelSkin* SkinOf(KZelGeometry* geometry)
{
    // Takes the first skin only. A null geometry gives null, but a geometry of another kind is not
    // noticed here; the cast leans on the deformer type asked for.
    return geometry ? static_cast<KZelSkin*>(geometry->GetDeformer(0, KZelDeformer::eSkin)) : nullptr;
}

// ---- Reading ----------------------------------------------------------------------------------------------

TEST_F(ColladaControllerTest, SkinsLinkTheirJointsByIdOrBySid)
{
    // The two skins differ in the joint names and the tag around them and in nothing else, so
    // every check below has to hold for both ways of naming a joint.
    Skin byId;
    Skin bySid;
    bySid.mJoints = "J1 J2";
    bySid.mArray = "Name_array";
    for (const Skin& skin : {byId, bySid}) {
        SCOPED_TRACE(skin.mArray);
        // The second pass would otherwise read while mScene still holds the scene of the first.
        // The pointer is cleared as well, so that no check can look at a destroyed scene.
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        Read(ColladaScene(kJoints + Instance("#skin"), Libraries(skin.Text())));
        KZelNode* body = mScene->GetRootNode()->FindChild("body", false);
        ASSERT_NE(body, nullptr);
        // An instance of a skin gives the node the skinned geometry itself, with the skin as a
        // deformer on it. The cast checks no type, only the assertion after it rules out null.
        KZelGeometry* geometry = static_cast<KZelGeometry*>(body->GetNodeAttribute());
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->GetControlPointsCount(), 3);
        KZelSkin* deformer = SkinOf(geometry);
        ASSERT_NE(deformer, nullptr);
        EXPECT_STREQ(deformer->GetName(), "Body skin");
        ASSERT_EQ(deformer->GetClusterCount(), 2);
        KZelCluster* first = deformer->GetCluster(0);
        KZelCluster* second = deformer->GetCluster(1);
        EXPECT_STREQ(first->GetLink()->GetName(), "j1");
        EXPECT_STREQ(second->GetLink()->GetName(), "j2");
        EXPECT_EQ(first->GetLinkMode(), KZelCluster::eNormalize);
        // The bind shape's -1 of point 1 is passed over.
        EXPECT_EQ(Indices(first), (std::vector<int>{0}));
        // The pair (0,1) of point 0 selects entry 1 of the weights, which is 0.5.
        EXPECT_EQ(Weights(first), (std::vector<double>{0.5}));
        // Point 1 stands in neither cluster, while point 2 keeps its own number: passing over the
        // -1 must not shift the points that follow.
        EXPECT_EQ(Indices(second), (std::vector<int>{0, 2}));
        EXPECT_EQ(Weights(second), (std::vector<double>{0.25, 1.0}));
        KZelXMatrix link;
        first->GetTransformLinkMatrix(link);
        // The document gives the inverse matrix with -1 along X, so the link matrix has to be
        // inverted on reading and come out at +1.
        EXPECT_NEAR(link.GetT()[0], 1.0, 1e-12);
        ASSERT_EQ(mScene->GetPoseCount(), 1);
        KZelPose* pose = mScene->GetPose(0);
        EXPECT_TRUE(pose->IsBindPose());
        // The three entries are the node "body" and the joints j1 and j2.
        EXPECT_EQ(pose->GetCount(), 3);
        EXPECT_GE(pose->Find(first->GetLink()), 0);
        // The scene's matrices keep the translation in row 3, where the document has it in the
        // fourth column. Element (3,0) is therefore the X translation, and a missing transpose
        // would leave it at 0.
        EXPECT_NEAR(pose->GetMatrix(pose->Find(first->GetLink())).Get(3, 0), 1.0, 1e-12);
    }
}

TEST_F(ColladaControllerTest, TwoNodesOnOneSkinShareItWithABindPoseEach)
{
    // Both nodes name the same controller. Geometry and skin are expected once, but the bind pose
    // holds the node too, so each instance needs its own, named after that node.
    Read(ColladaScene(kJoints + Instance("#skin", "a") + Instance("#skin", "b"), Libraries(Skin().Text())));
    KZelNode* a = mScene->GetRootNode()->FindChild("a", false);
    KZelNode* b = mScene->GetRootNode()->FindChild("b", false);
    ASSERT_TRUE(a && b && a->GetNodeAttribute());
    EXPECT_EQ(a->GetNodeAttribute(), b->GetNodeAttribute());
    KZelGeometry* geometry = static_cast<KZelGeometry*>(a->GetNodeAttribute());
    EXPECT_EQ(geometry->GetDeformerCount(KZelDeformer::eSkin), 1);
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelSkin::ClassId), 1);
    ASSERT_EQ(mScene->GetPoseCount(), 2);
    EXPECT_STREQ(mScene->GetPose(0)->GetName(), "a");
    EXPECT_STREQ(mScene->GetPose(1)->GetName(), "b");
}

TEST_F(ColladaControllerTest, MorphsBecomeBlendShapesWithTheirWeights)
{
    Read(ColladaScene(Instance("#morph"), Libraries(Morph())));
    KZelGeometry* geometry = static_cast<KZelGeometry*>(Top(0)->GetNodeAttribute());
    ASSERT_NE(geometry, nullptr);
    ASSERT_EQ(geometry->GetDeformerCount(KZelDeformer::eBlendShape), 1);
    KZelBlendShape* blendShape = static_cast<KZelBlendShape*>(geometry->GetDeformer(0, KZelDeformer::eBlendShape));
    ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 2);
    // A document weight of 0.5 becomes 50 percent and a weight of 1 becomes 100, while heights
    // holds the z of the targets "up" and "down" in the order in which the morph names them.
    const double percents[2] = {50.0, 100.0};
    const double heights[2] = {1.0, -1.0};
    for (int c = 0; c < 2; ++c) {
        KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
        EXPECT_DOUBLE_EQ(channel->DeformPercent.Get(), percents[c]);
        ASSERT_EQ(channel->GetTargetShapeCount(), 1);
        EXPECT_DOUBLE_EQ(channel->GetTargetShapeFullWeights()[0], 100.0);
        KZelShape* shape = channel->GetTargetShape(0);
        ASSERT_EQ(shape->GetControlPointsCount(), 3);
        // With the method NORMALIZED a target holds final positions, not offsets. Point 1
        // therefore keeps x = 1; adding it to the base would give 2.
        EXPECT_DOUBLE_EQ(shape->GetControlPointAt(1)[0], 1.0);
        EXPECT_DOUBLE_EQ(shape->GetControlPointAt(1)[2], heights[c]);
    }
    // The targets gave their points and are gone: only the base is a geometry of the scene.
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelGeometry::ClassId), 1);
}

TEST_F(ColladaControllerTest, ARelativeMorphAddsItsTargetsToTheBase)
{
    // Both targets name the same geometry, so the reader also has to cope with one geometry that
    // serves twice.
    Read(ColladaScene(Instance("#morph"), Libraries(Morph("morph", "RELATIVE", "up up"))));
    KZelGeometry* geometry = static_cast<KZelGeometry*>(Top(0)->GetNodeAttribute());
    ASSERT_NE(geometry, nullptr);
    KZelShape* shape = geometry->GetShape(0);
    ASSERT_NE(shape, nullptr);
    EXPECT_DOUBLE_EQ(shape->GetControlPointAt(1)[0], 2.0); // base 1 + offset 1
    // Point 2 of the base is (0, 1, 0) and the offset is (0, 1, 1), which gives (0, 2, 1).
    EXPECT_DOUBLE_EQ(shape->GetControlPointAt(2)[1], 2.0);
    EXPECT_DOUBLE_EQ(shape->GetControlPointAt(2)[2], 1.0);
}

TEST_F(ColladaControllerTest, ASkinOverAMorphGivesTheBaseBothDeformers)
{
    Skin skin;
    skin.mSource = "#morph";
    // The skin stands before the morph it names, so the source has to be found although it comes
    // later in the library.
    Read(ColladaScene(kJoints + Instance("#skin"), Libraries(skin.Text() + Morph())));
    KZelNode* body = mScene->GetRootNode()->FindChild("body", false);
    ASSERT_TRUE(body && body->GetNodeAttribute());
    KZelGeometry* geometry = static_cast<KZelGeometry*>(body->GetNodeAttribute());
    // The chain runs from the skin over the morph to "tri". The node gets the geometry at its end,
    // and both deformers sit on that one geometry.
    EXPECT_STREQ(geometry->GetName(), "tri");
    EXPECT_EQ(geometry->GetDeformerCount(KZelDeformer::eBlendShape), 1);
    EXPECT_EQ(geometry->GetDeformerCount(KZelDeformer::eSkin), 1);
    EXPECT_EQ(SkinOf(geometry)->GetClusterCount(), 2);
}

TEST_F(ColladaControllerTest, MorphWeightsAnimateTheChannelsByTheirIndex)
{
    // The target "morph-weights(1)" addresses entry 1 of the weights source, counted from zero,
    // and so the second target of the morph.
    const std::string animation =
        "<library_animations><animation id=\"w\">" + ColladaFloatSource("w-in", "0 1", 2) +
        ColladaFloatSource("w-out", "0.25 0.75", 2) +
        "<sampler id=\"w-s\"><input semantic=\"INPUT\" source=\"#w-in\"/><input semantic=\"OUTPUT\" source=\"#w-out\"/>"
        "</sampler><channel source=\"#w-s\" target=\"morph-weights(1)\"/></animation></library_animations>";
    Read(ColladaScene(Instance("#morph"), Libraries(Morph()) + animation));
    KZelGeometry* geometry = static_cast<KZelGeometry*>(Top(0)->GetNodeAttribute());
    ASSERT_NE(geometry, nullptr);
    KZelAnimStack* stack = static_cast<KZelAnimStack*>(mScene->GetSrcObject(KZelAnimStack::ClassId, 0));
    ASSERT_NE(stack, nullptr);
    KZelAnimLayer* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
    // The last argument, false, asks that no curve be created. Null therefore shows that the
    // animation of entry 1 did not spill over to channel 0.
    EXPECT_EQ(geometry->GetShapeChannel(0, 0, layer, false), nullptr);
    KZelAnimCurve* curve = geometry->GetShapeChannel(0, 1, layer, false);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->KeyGetCount(), 2);
    // Animated weights take the same factor of 100 as fixed ones: 0.25 becomes 25 and 0.75 becomes
    // 75.
    EXPECT_FLOAT_EQ(curve->KeyGetValue(0), 25.0f);
    EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 75.0f);
}

// A reader whose budgets of keys and bind pose entries are small.
class ColladaBudgetTest : public zeltest::ColladaTest
{
protected:
    std::unique_ptr<KZelReaderCollada> MakeReader() override
    {
        auto reader = std::make_unique<KZelReaderCollada>(*mManager, 4);
        // Both limits lie between what two and three instances need. At two keys each, two
        // instances make 4 and a third would make 6, which is more than 5. At three pose entries
        // each, they make 6 and then 9, which is more than 7.
        reader->SetMaxAnimationKeys(5);
        reader->SetMaxBindPoseEntries(7);
        return reader;
    }
};

TEST_F(ColladaBudgetTest, InstancesShareTheBudgetsOfKeysAndBindPoses)
{
    // Each instance of "lib" animates its translation (two keys) and shares the skin, whose
    // pose holds the node and two joints.
    const std::string animation =
        "<library_animations><animation id=\"t\">" + ColladaFloatSource("t-in", "0 1", 2) +
        ColladaFloatSource("t-out", "0 1", 2) +
        "<sampler id=\"t-s\"><input semantic=\"INPUT\" source=\"#t-in\"/><input semantic=\"OUTPUT\" source=\"#t-out\"/>"
        "</sampler><channel source=\"#t-s\" target=\"lib/translate.X\"/></animation></library_animations>";
    const std::string library = "<library_nodes><node id=\"lib\"><translate sid=\"translate\">0 0 0</translate>"
                                "<instance_controller url=\"#skin\"/></node></library_nodes>";
    std::string instances;
    // Four instances are two more than either limit admits, so the test also covers instances that
    // come after a limit has been reached.
    for (int i = 0; i < 4; ++i)
        instances += "<node id=\"i" + std::to_string(i) + "\"><instance_node url=\"#lib\"/></node>";
    Read(ColladaScene(kJoints + instances, Libraries(Skin().Text()) + animation + library));
    EXPECT_TRUE(HasDetail("ERROR: The animations of the document make more than 5 keys: the other animations are "
                          "not imported."));
    EXPECT_TRUE(HasDetail("ERROR: The bind poses of the document hold more than 7 nodes: the other bind poses are not "
                          "made."));
    // The limits hold for the document as a whole. Counted per instance, neither would be reached,
    // and there would be four curves and four poses. What was made before the limit stays in the
    // scene.
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelAnimCurve::ClassId), 2);
    EXPECT_EQ(mScene->GetPoseCount(), 2);
}

TEST_F(ColladaControllerTest, BrokenControllersGiveNoticesAndKeepWhatHolds)
{
    struct Case
    {
        const char* mName;
        std::string mNodes;
        std::string mLibraries;
        // Null means that no notice is looked for. It does not assert that the reader stayed
        // silent.
        const char* mNotice;
        // Gets the scene that was read and checks what has to be left of it.
        std::function<void(KZelScene*)> mCheck;
    };
    // Gives null when the node is missing, has no attribute or has one that is no geometry, so
    // that a case can also expect null. The checks below capture it by reference, which holds
    // because they run within this test.
    auto body = [](KZelScene* scene) {
        KZelNode* node = scene->GetRootNode()->FindChild("body", false);
        KZelNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
        return attribute && attribute->Is(KZelGeometry::ClassId) ? static_cast<KZelGeometry*>(attribute) : nullptr;
    };
    Skin missing;
    missing.mJoints = "nope j2";
    // The same skin as the default one with the numbers of each pair exchanged: "0 1" becomes "1
    // 0" and "-1 0" becomes "0 -1". A reader that takes the joint to come first would get wrong
    // clusters.
    Skin swapped;
    swapped.mInputs = "<input semantic=\"WEIGHT\" source=\"#skin-w\" offset=\"0\"/>"
                      "<input semantic=\"JOINT\" source=\"#skin-joints\" offset=\"1\"/>";
    swapped.mV = "1 0 2 1 0 -1 3 1";
    // Adds a fourth point with the pair (0,3), though the triangle has only points 0 to 2. Count,
    // vcount and pairs grow together, so that the excess point is the one thing wrong.
    Skin outside;
    outside.mCount = 4;
    outside.mVcount = "2 1 1 1";
    outside.mV = "0 1 1 2 -1 0 1 3 0 3";
    Skin noArray;
    noArray.mArray = "float_array";
    // The first pair names joint 5 of two, and the last names weight 7 of four. What remains valid
    // is (1,2), which gives point 0 to joint 1, and the bind shape's pair.
    Skin past;
    past.mV = "5 1 1 2 -1 0 1 7";
    // A takes its source from B, and B from A, so a reader that follows sources without a record
    // of its path would not come to an end.
    const std::string cycle = "<controller id=\"A\"><skin source=\"#B\"/></controller>"
                              "<controller id=\"B\"><morph source=\"#A\"/></controller>";
    const Case cases[] = {
        {"a controller cycle", Instance("#A"), Libraries(cycle),
         "ERROR: The controller element with ID \"A\" is cyclic: it names itself through its sources.",
         [&](KZelScene* scene) { EXPECT_EQ(body(scene), nullptr); }},
        {"a target with fewer points than its base", Instance("#m2"),
         Libraries(Morph("m2", "NORMALIZED", "line up"),
                   "<geometry id=\"line\"><mesh>" + ColladaFloatSource("line-pos", "0 0 0 1 1 1", 2, 3) +
                       "<vertices id=\"line-v\"><input semantic=\"POSITION\" source=\"#line-pos\"/></vertices>"
                       "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#line-v\" offset=\"0\"/><p>0 1</p>"
                       "</lines></mesh></geometry>"),
         "ERROR: The morph target \"line\" of the controller element with ID \"m2\" has fewer points than its base: "
         "it is not imported.",
         [&](KZelScene* scene) {
             ASSERT_NE(body(scene), nullptr);
             EXPECT_EQ(body(scene)->GetShapeCount(), 1); // the other target stays
         }},
        {"a joint that is no node", kJoints + Instance("#skin"), Libraries(missing.Text()),
         "ERROR: There is no joint element with ID \"nope\"",
         [&](KZelScene* scene) {
             // Joint 1 keeps its weights: indices still count the joint that was not found.
             ASSERT_NE(body(scene), nullptr);
             // A joint that is not found leaves no cluster behind, so j2, which is joint 1 in the
             // document, is now cluster 0.
             ASSERT_EQ(SkinOf(body(scene))->GetClusterCount(), 1);
             EXPECT_EQ(Indices(SkinOf(body(scene))->GetCluster(0)), (std::vector<int>{0, 2}));
         }},
        {"inputs in another order", kJoints + Instance("#skin"), Libraries(swapped.Text()), nullptr,
         [&](KZelScene* scene) {
             ASSERT_NE(body(scene), nullptr);
             // These are the weights of j2 from the default skin: the order of the inputs must
             // make no difference.
             EXPECT_EQ(Weights(SkinOf(body(scene))->GetCluster(1)), (std::vector<double>{0.25, 1.0}));
         }},
        {"a point the geometry lacks", kJoints + Instance("#skin"), Libraries(outside.Text()),
         "Warning: The skin of the controller element with ID \"skin\" weights 1 points its geometry does not "
         "have: they are not read.",
         [&](KZelScene* scene) { EXPECT_EQ(Indices(SkinOf(body(scene))->GetCluster(0)), (std::vector<int>{0})); }},
        {"joint and weight indices past their sources", kJoints + Instance("#skin"), Libraries(past.Text()), nullptr,
         [&](KZelScene* scene) {
             EXPECT_EQ(Indices(SkinOf(body(scene))->GetCluster(1)), (std::vector<int>{0}));
             // Joint 0 loses its only point to the index past the end, yet its cluster remains,
             // and it is empty.
             EXPECT_EQ(Indices(SkinOf(body(scene))->GetCluster(0)), (std::vector<int>{}));
         }},
        {"joints in no name array", kJoints + Instance("#skin"), Libraries(noArray.Text()),
         "Warning: The skin of the controller element with ID \"skin\" names its joints by neither IDREF_array nor "
         "Name_array: it is not bound.",
         [&](KZelScene* scene) {
             ASSERT_NE(body(scene), nullptr);
             // Without usable joint names the skin is left out as a whole, while the node keeps
             // its geometry.
             EXPECT_EQ(body(scene)->GetDeformerCount(KZelDeformer::eSkin), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        ASSERT_TRUE(mManager->GetUserNotification());
        // Messages gather across reads. Without this, a notice given in an earlier case could
        // satisfy the check of a later one.
        mManager->GetUserNotification()->ClearAccumulator();
        mManager->GetUserNotification()->InitAccumulator();
        Read(ColladaScene(c.mNodes, c.mLibraries));
        if (c.mNotice) {
            EXPECT_TRUE(HasDetail(c.mNotice)) << ::testing::PrintToString(Details());
        }
        // A fatal assertion inside a check returns from that lambda only, so the two checks below
        // and the remaining cases still run.
        c.mCheck(mScene);
        // Whatever a case has broken, the scene that is left has to be consistent. Both functions
        // return text that describes what they found, and an empty text means nothing.
        EXPECT_EQ(zeltest::BrokenGeometry(*mScene), "");
        EXPECT_EQ(zeltest::BrokenClusters(*mScene), "");
    }
}

} // namespace

namespace {

// ---- Writing ----------------------------------------------------------------------------------------------

class ColladaControllerWriterTest : public zeltest::ColladaWriterTest
{
protected:
    // The base class has to be set up first, because the settings need its manager; if that fails,
    // the assertion ends the setup here. The two options are set after the export options have
    // been filled in, so that these values are the ones in force.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ColladaWriterTest::SetUp());
        mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
        FillColladaExportOptions(*mSettings);
        mSettings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", false);
        mSettings->SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", false);
    }

    // Places point i at (i, i % 2, 0), so three points give (0,0,0), (1,1,0) and (2,0,0), which is
    // a triangle with an area. With fewer than three points the mesh has no polygon, and with more
    // the polygon still uses the first three. The caller attaches the mesh to a node.
    KZelMesh* Mesh(int points)
    {
        KZelMesh* mesh = KZelMesh::Create(mScene, "");
        mesh->InitControlPoints(points);
        for (int i = 0; i < points; ++i)
            mesh->SetControlPointAt(KZelVector4(i, i % 2, 0.0), i);
        if (points >= 3) {
            mesh->BeginPolygon();
            for (int i = 0; i < 3; ++i)
                mesh->AddPolygon(i);
            mesh->EndPolygon();
        }
        return mesh;
    }
    // Returns the node and not the skeleton, since a cluster links to a node and further joints
    // are hung below one.
    KZelNode* Joint(KZelNode* parent, const char* name)
    {
        KZelSkeleton* skeleton = KZelSkeleton::Create(mScene, name);
        skeleton->SetSkeletonType(KZelSkeleton::eSkeletonLimbNode);
        return AddNode(parent, name, skeleton);
    }
    // The pairs are point index and weight. The link may be null, which one test uses on purpose.
    // No matrices are set here; a test that cares about them sets them on the returned cluster.
    KZelCluster* Cluster(KZelSkin* skin, KZelNode* link, const std::vector<std::pair<int, double>>& weights)
    {
        KZelCluster* cluster = KZelCluster::Create(mScene, "");
        cluster->SetLink(link);
        for (const auto& weight : weights)
            cluster->AddControlPointIndex(weight.first, weight.second);
        skin->AddCluster(cluster);
        return cluster;
    }
    // The blend shape must already be a deformer of a mesh that has its points, because the shape
    // is made from them. It holds final positions and not offsets: with a lift of 1 the point
    // (1,1,0) becomes (1,1,1). The shape is fully reached at 100, and percent is the channel's
    // unanimated value.
    KZelBlendShapeChannel* Channel(KZelBlendShape* blendShape, const char* name, double percent, double lift)
    {
        KZelShape* shape = KZelShape::Create(mScene, name);
        KZelGeometry* base = blendShape->GetGeometry();
        shape->InitControlPoints(base->GetControlPointsCount());
        for (int i = 0; i < base->GetControlPointsCount(); ++i) {
            KZelVector4 point = base->GetControlPointAt(i);
            point[2] += lift;
            shape->SetControlPointAt(point, i);
        }
        KZelBlendShapeChannel* channel = KZelBlendShapeChannel::Create(mScene, "");
        blendShape->AddBlendShapeChannel(channel);
        channel->AddTargetShape(shape, 100.0);
        channel->DeformPercent.Set(percent);
        return channel;
    }
    // Gives the text from the first occurrence of open up to and including the next close, or an
    // empty text if either is missing. Searching within such a piece keeps a match in another
    // element from passing. It does not count nesting, so the element must not contain its own
    // closing tag.
    std::string Element(const std::string& text, const std::string& open, const std::string& close)
    {
        const size_t begin = text.find(open);
        const size_t end = begin == std::string::npos ? begin : text.find(close, begin);
        return end == std::string::npos ? "" : text.substr(begin, end + close.size() - begin);
    }

    KZelIOSettings* mSettings = nullptr;
};

TEST_F(ColladaControllerWriterTest, SkinWeightsAreWrittenPointByPoint)
{
    KZelNode* j1 = Joint(mScene->GetRootNode(), "j1");
    KZelNode* j2 = Joint(j1, "j2");
    // Two points, both weighted; three points, the last weighted by nothing.
    for (const char* name : {"body", "tail"}) {
        KZelMesh* mesh = Mesh(std::string(name) == "body" ? 2 : 3);
        KZelSkin* skin = KZelSkin::Create(mScene, "");
        mesh->AddDeformer(skin);
        // Point 0 is shared by both joints at 0.5 each, and point 1 belongs to j1 alone. The
        // clusters list points per joint, whereas the document lists joints per point, so the
        // writer has to turn the table round.
        KZelCluster* first = Cluster(skin, j1, {{0, 0.5}, {1, 1.0}});
        Cluster(skin, j2, {{0, 0.5}});
        KZelXMatrix link;
        link.SetT(KZelVector4(1.0, 0.0, 0.0));
        first->SetTransformLinkMatrix(link);
        AddNode(mScene->GetRootNode(), name, mesh);
    }
    ASSERT_TRUE(Write("out.dae", mSettings));
    const std::string text = Written();
    const std::string body = Element(text, "<controller id=\"bodyController\">", "</controller>");
    ASSERT_NE(body, "");
    EXPECT_NE(body.find("<skin source=\"#body-lib\">"), std::string::npos);
    // The weights source begins with a 1 that no pair of this skin uses, so the skin's own weights
    // start at index 1: 0.5, 0.5 and 1.
    EXPECT_NE(body.find("<float_array id=\"bodyController-Weights-array\" count=\"4\">\n\n"
                        "1 0.5 0.5 1</float_array>"),
              std::string::npos);
    EXPECT_NE(body.find("<vertex_weights count=\"2\">"), std::string::npos);
    EXPECT_NE(body.find("<vcount>2 1</vcount>"), std::string::npos);
    // Point 0 has the pairs (0,1) and (1,2), and point 1 has (0,3). Each pair is a joint index
    // followed by a weight index.
    EXPECT_NE(body.find("<v>0 1 1 2 0 3</v>"), std::string::npos);
    EXPECT_NE(body.find("count=\"2\">\n j1 j2</Name_array>"), std::string::npos);
    // The inverse bind matrix of j1, row by row: one unit back along X.
    EXPECT_NE(body.find("count=\"32\">\n1 0 0 -1 "), std::string::npos);
    const std::string tail = Element(text, "<controller id=\"tailController\">", "</controller>");
    EXPECT_NE(tail.find("<vertex_weights count=\"3\">"), std::string::npos);
    // The last point has no weights but still needs its entry of 0. If it were left out, the count
    // would no longer match the points of the geometry.
    EXPECT_NE(tail.find("<vcount>2 1 0</vcount>"), std::string::npos);
    EXPECT_NE(text.find("<instance_controller url=\"#bodyController\"/>"), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

TEST_F(ColladaControllerWriterTest, ASkinnedMeshWithShapesChainsSkinMorphAndGeometry)
{
    KZelNode* j1 = Joint(mScene->GetRootNode(), "j1");
    KZelMesh* mesh = Mesh(3);
    KZelSkin* skin = KZelSkin::Create(mScene, "");
    mesh->AddDeformer(skin);
    Cluster(skin, j1, {{0, 1.0}, {1, 1.0}, {2, 1.0}});
    KZelBlendShape* blendShape = KZelBlendShape::Create(mScene, "");
    mesh->AddDeformer(blendShape);
    Channel(blendShape, "Smile", 50.0, 1.0);
    // A second blend shape on the same mesh. The document has one morph per chain, so the targets
    // of both deformers have to be gathered in one list, in the order in which they were added.
    KZelBlendShape* second = KZelBlendShape::Create(mScene, "");
    mesh->AddDeformer(second);
    KZelBlendShapeChannel* frown = Channel(second, "Frown", 25.0, -1.0);
    KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take");
    KZelAnimLayer* layer = KZelAnimLayer::Create(mScene, "Layer");
    stack->AddMember(layer);
    KZelAnimCurve* curve = frown->DeformPercent.GetCurve<KZelAnimCurve>(layer, nullptr, true);
    // The first key is given no value and is expected in the file as 0. The second is set to 100
    // percent, which is written as 1.
    curve->KeyAdd(KTime(0));
    curve->KeyAdd(KTime(46186158000));
    curve->KeySetValue(1, 100.0f);
    AddNode(mScene->GetRootNode(), "body", mesh);
    ASSERT_TRUE(Write("out.dae", mSettings));

    const std::string text = Written();
    EXPECT_NE(text.find("<instance_controller url=\"#bodyController\"/>"), std::string::npos);
    // The skin was added before the blend shapes, yet the skin is expected outermost and takes the
    // morph as its source, which in turn takes the plain geometry.
    EXPECT_NE(text.find("<skin source=\"#body-lib-morph\">"), std::string::npos);
    EXPECT_NE(text.find("<morph source=\"#body-lib\" method=\"NORMALIZED\">"), std::string::npos);
    EXPECT_NE(text.find("count=\"2\">\n Smile-lib Frown-lib</Name_array>"), std::string::npos);
    // Frown has a curve, but its fixed value of 25 percent is still what stands in the weights
    // source; the keys go into the animation.
    EXPECT_NE(text.find("<float_array id=\"body-lib-morph-weights-array\" count=\"2\">\n\n0.5 0.25"),
              std::string::npos);
    // The channels have no names, so the ids of the target geometries come from the names of the
    // shapes.
    EXPECT_NE(text.find("<geometry id=\"Smile-lib\" name=\"SmileMesh\">"), std::string::npos);
    EXPECT_NE(text.find("<geometry id=\"Frown-lib\" name=\"FrownMesh\">"), std::string::npos);
    // Frown is the first channel of its own blend shape, but its index here is 1, as it counts
    // across all targets of the joint morph.
    EXPECT_NE(text.find("target=\"body-lib-morph-weights(1)\""), std::string::npos);
    EXPECT_NE(text.find("<float_array id=\"body-lib-morph-weights-animation-outputWeight_1_0-array\" count=\"2\">\n\n"
                        "0 1</float_array>"),
              std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

TEST_F(ColladaControllerWriterTest, UnsupportedLinkModesAndMissingLinksAreWarnedOnce)
{
    KZelNode* j1 = Joint(mScene->GetRootNode(), "j1");
    for (const char* name : {"additive", "unlinked"}) {
        KZelMesh* mesh = Mesh(3);
        KZelSkin* skin = KZelSkin::Create(mScene, "");
        mesh->AddDeformer(skin);
        // The first mesh has a link of an unsupported mode besides its two missing links. The
        // second has missing links only.
        if (std::string(name) == "additive")
            Cluster(skin, j1, {{0, 1.0}})->SetLinkMode(KZelCluster::eAdditive);
        Cluster(skin, nullptr, {{1, 1.0}});
        Cluster(skin, nullptr, {{2, 1.0}});
        AddNode(mScene->GetRootNode(), name, mesh);
    }
    ASSERT_TRUE(Write("out.dae", mSettings));
    EXPECT_TRUE(HasDetail("Warning: link j1's mode is not supported. It will be treated as mode eTOTAL1."));
    // Both meshes have clusters without a link, yet only "unlinked" is expected to give this
    // warning. For "additive" the warning about the mode of j1 is the one that is expected.
    EXPECT_FALSE(HasDetail("Warning: Not able to export all links for mesh additive"));
    EXPECT_TRUE(HasDetail("Warning: Not able to export all links for mesh unlinked"));
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

// ---- Round trip -------------------------------------------------------------------------------------------

void ExpectSameKeys(KZelAnimCurve* written, KZelAnimCurve* read, const std::string& what)
{
    // A fatal assertion leaves this function only, so the caller goes on to the next curve, and
    // one failed curve does not hide the others. The count is checked first because the loop uses
    // the written curve's indices on both.
    ASSERT_NE(read, nullptr) << what;
    ASSERT_EQ(read->KeyGetCount(), written->KeyGetCount()) << what;
    for (int i = 0; i < written->KeyGetCount(); ++i) {
        SCOPED_TRACE(what + " key " + std::to_string(i));
        EXPECT_NEAR(read->KeyGetTime(i).GetSecondDouble(), written->KeyGetTime(i).GetSecondDouble(), 1e-6);
        // The tolerance grows with the value, as a float has a limited number of digits: at 90 it
        // is 0.00009, and for values up to 1 it stays at 0.000001.
        EXPECT_NEAR(read->KeyGetValue(i), written->KeyGetValue(i), 1e-6 * std::max(1.0f, std::fabs(written->KeyGetValue(i))));
        EXPECT_EQ(read->KeyGetInterpolation(i), written->KeyGetInterpolation(i));
        // Slopes matter only where a cubic segment follows. The segment from key i to i + 1 is
        // shaped by the right slope of the first and the left slope of the second, and the last
        // key has no segment after it.
        if (written->KeyGetInterpolation(i) == KZelAnimCurveDef::eKeyCubic && i + 1 < written->KeyGetCount()) {
            EXPECT_NEAR(read->KeyGetRightDerivative(i), written->KeyGetRightDerivative(i), 1e-4);
            EXPECT_NEAR(read->KeyGetLeftDerivative(i + 1), written->KeyGetLeftDerivative(i + 1), 1e-4);
        }
    }
}

void ExpectNear(const KZelXMatrix& read, const KZelXMatrix& written, const std::string& what)
{
    // Compares all sixteen elements, and each mismatch is reported with its row and column, which
    // shows whether a translation, a rotation or a scale went wrong.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(read.Get(row, column), written.Get(row, column), 1e-6) << what << " " << row << "," << column;
}

KZelAnimLayer* FirstLayer(KZelScene* scene)
{
    // Gives null if the scene has no animation stack, so the caller has to check before it asks
    // for curves.
    KZelObject* stack = scene->GetSrcObject(KZelAnimStack::ClassId, 0);
    return stack ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
}

void SetCurve(KZelAnimCurve* curve, const std::vector<std::pair<double, float>>& keys,
              KZelAnimCurveDef::EInterpolationType type, float slope = 0.0f)
{
    // Keys are set by index, so the list has to be in rising order of time and the curve is
    // expected to be new. Cubic keys get the slope and its negative, for instance 12.5 and -12.5,
    // so that an exchange of the two ends of a segment would show in the comparison.
    curve->KeyModifyBegin();
    for (size_t i = 0; i < keys.size(); ++i) {
        KTime time;
        time.SetSecondDouble(keys[i].first);
        curve->KeySet(static_cast<int>(i), time, keys[i].second, type,
                      type == KZelAnimCurveDef::eKeyCubic ? KZelAnimCurveDef::eSlopeUser : KZelAnimCurveDef::eSlopeAuto,
                      slope, -slope, KZelAnimCurveDef::eWeightOff, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
    }
    curve->KeyModifyEnd();
}

TEST_F(ColladaControllerWriterTest, AnimationsSkinsAndMorphsSurviveARoundTrip)
{
    KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take");
    KZelAnimLayer* layer = KZelAnimLayer::Create(mScene, "Layer");
    stack->AddMember(layer);

    // Transform curves, channel by channel, of every interpolation.
    KZelNode* mover = AddNode(mScene->GetRootNode(), "mover");
    std::vector<std::pair<std::string, KZelAnimCurve*>> curves;
    // Notes the curve under a label and hands it back, so that it can be filled in the same
    // statement. The order of these calls matters: readCurves further down is matched to it by
    // position.
    auto curve = [&](const std::string& what, KZelAnimCurve* made) {
        curves.push_back({what, made});
        return made;
    };
    SetCurve(curve("translation X", mover->LclTranslation.GetCurve<KZelAnimCurve>(layer, "X", true)),
             {{0.0, 1.5f}, {0.5, -2.25f}, {1.0, 4.0f}}, KZelAnimCurveDef::eKeyLinear);
    SetCurve(curve("translation Y", mover->LclTranslation.GetCurve<KZelAnimCurve>(layer, "Y", true)),
             {{0.0, 0.0f}, {2.0, 3.0f}}, KZelAnimCurveDef::eKeyStep);
    SetCurve(curve("rotation Z", mover->LclRotation.GetCurve<KZelAnimCurve>(layer, "Z", true)),
             {{0.0, 0.0f}, {1.0, 90.0f}, {3.0, 45.0f}}, KZelAnimCurveDef::eKeyCubic, 12.5f);
    SetCurve(curve("scaling Y", mover->LclScaling.GetCurve<KZelAnimCurve>(layer, "Y", true)),
             {{0.0, 1.0f}, {1.0, 2.5f}}, KZelAnimCurveDef::eKeyLinear);
    // A light's colour and intensity, a camera's angle.
    KZelLight* light = KZelLight::Create(mScene, "Lamp");
    AddNode(mScene->GetRootNode(), "lampNode", light);
    SetCurve(curve("red", light->Color.GetCurve<KZelAnimCurve>(layer, "X", true)), {{0.0, 0.25f}, {1.0, 1.0f}},
             KZelAnimCurveDef::eKeyLinear);
    SetCurve(curve("intensity", light->Intensity.GetCurve<KZelAnimCurve>(layer, nullptr, true)),
             {{0.0, 100.0f}, {1.0, 50.0f}}, KZelAnimCurveDef::eKeyLinear);
    KZelCamera* camera = KZelCamera::Create(mScene, "Cam");
    // The mode determines which angle FieldOfView stands for, and that property is the one
    // compared after reading.
    camera->SetApertureMode(KZelCamera::eHORIZONTAL);
    AddNode(mScene->GetRootNode(), "camNode", camera);
    SetCurve(curve("field of view", camera->FieldOfView.GetCurve<KZelAnimCurve>(layer, nullptr, true)),
             {{0.0, 40.0f}, {1.0, 65.0f}}, KZelAnimCurveDef::eKeyLinear);

    // A skin of two joints with bind matrices.
    KZelNode* j1 = Joint(mScene->GetRootNode(), "j1");
    KZelNode* j2 = Joint(j1, "j2");
    KZelMesh* body = Mesh(3);
    KZelSkin* skin = KZelSkin::Create(mScene, "");
    body->AddDeformer(skin);
    // The weights of each point add up to 1: 0.75 + 0.25, 0.5 + 0.5 and 1. They are also exact in
    // binary, which lets the comparison after reading demand equality.
    KZelCluster* clusters[2] = {Cluster(skin, j1, {{0, 0.75}, {1, 0.5}}), Cluster(skin, j2, {{0, 0.25}, {1, 0.5}, {2, 1.0}})};
    KZelXMatrix bindShape;
    bindShape.SetT(KZelVector4(0.0, 0.0, 2.0));
    KZelXMatrix links[2];
    // The links combine translation, rotation and, for j2, an uneven scale. With plain
    // translations a wrong order of multiplication or a missing inversion could go unnoticed.
    links[0].SetTRS(KZelVector4(1.0, 0.0, 0.0), KZelVector4(0.0, 0.0, 90.0), KZelVector4(1.0, 1.0, 1.0));
    links[1].SetTRS(KZelVector4(1.0, 1.0, 0.0), KZelVector4(30.0, 0.0, 0.0), KZelVector4(1.0, 2.0, 1.0));
    for (int c = 0; c < 2; ++c) {
        // Both clusters get the same matrix, because a skin in the document has room for a single
        // bind shape matrix.
        clusters[c]->SetTransformMatrix(bindShape);
        clusters[c]->SetTransformLinkMatrix(links[c]);
    }
    AddNode(mScene->GetRootNode(), "body", body);
    // A morph of two targets whose second weight is animated.
    KZelMesh* face = Mesh(3);
    KZelBlendShape* blendShape = KZelBlendShape::Create(mScene, "");
    face->AddDeformer(blendShape);
    Channel(blendShape, "Smile", 50.0, 1.0);
    KZelBlendShapeChannel* frown = Channel(blendShape, "Frown", 25.0, -0.5);
    SetCurve(curve("weight", frown->DeformPercent.GetCurve<KZelAnimCurve>(layer, nullptr, true)),
             {{0.0, 0.0f}, {1.0, 100.0f}}, KZelAnimCurveDef::eKeyLinear);
    AddNode(mScene->GetRootNode(), "face", face);

    ASSERT_TRUE(Write("out.dae", mSettings));
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
    // The scene that was written stays alive beside the one read back, as everything below
    // compares the two.
    KZelScene* read = ReadBack();
    KZelAnimLayer* readLayer = FirstLayer(read);
    ASSERT_NE(readLayer, nullptr);
    KZelNode* root = read->GetRootNode();
    KZelNode* readMover = root->FindChild("mover", false);
    KZelNode* readLamp = root->FindChild("lampNode", false);
    KZelNode* readCam = root->FindChild("camNode", false);
    KZelNode* readBody = root->FindChild("body", false);
    KZelNode* readFace = root->FindChild("face", false);
    // Every node and attribute used below is checked here at once, since the list that follows
    // dereferences them without further tests.
    ASSERT_TRUE(readMover && readLamp && readLamp->GetLight() && readCam && readCam->GetCamera() && readBody &&
                readBody->GetMesh() && readFace && readFace->GetMesh());
    // The order has to be that of the calls to the curve lambda above. With false no curve is
    // created, so a lost one comes out as null and is reported under its label.
    const std::vector<KZelAnimCurve*> readCurves = {
        readMover->LclTranslation.GetCurve<KZelAnimCurve>(readLayer, "X", false),
        readMover->LclTranslation.GetCurve<KZelAnimCurve>(readLayer, "Y", false),
        readMover->LclRotation.GetCurve<KZelAnimCurve>(readLayer, "Z", false),
        readMover->LclScaling.GetCurve<KZelAnimCurve>(readLayer, "Y", false),
        readLamp->GetLight()->Color.GetCurve<KZelAnimCurve>(readLayer, "X", false),
        readLamp->GetLight()->Intensity.GetCurve<KZelAnimCurve>(readLayer, nullptr, false),
        readCam->GetCamera()->FieldOfView.GetCurve<KZelAnimCurve>(readLayer, nullptr, false),
        readFace->GetMesh()->GetShapeChannel(0, 1, readLayer, false),
    };
    // Guards the loop, which uses one index for both lists. A curve added above without its
    // partner here stops the test at this point.
    ASSERT_EQ(readCurves.size(), curves.size());
    for (size_t i = 0; i < curves.size(); ++i)
        ExpectSameKeys(curves[i].second, readCurves[i], curves[i].first);

    KZelSkin* skinRead = SkinOf(readBody->GetMesh());
    ASSERT_NE(skinRead, nullptr);
    ASSERT_EQ(skinRead->GetClusterCount(), 2);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        KZelCluster* cluster = skinRead->GetCluster(c);
        EXPECT_STREQ(cluster->GetLink()->GetName(), clusters[c]->GetLink()->GetName());
        EXPECT_EQ(Indices(cluster), Indices(clusters[c]));
        EXPECT_EQ(Weights(cluster), Weights(clusters[c]));
        KZelXMatrix matrix;
        // The getter fills the matrix passed in and returns it, so one variable can serve both
        // comparisons.
        ExpectNear(cluster->GetTransformLinkMatrix(matrix), links[c], "link");
        ExpectNear(cluster->GetTransformMatrix(matrix), bindShape, "transform");
    }
    KZelGeometry* readFaceMesh = readFace->GetMesh();
    ASSERT_EQ(readFaceMesh->GetShapeCount(), 2);
    KZelBlendShape* readBlend = static_cast<KZelBlendShape*>(readFaceMesh->GetDeformer(0, KZelDeformer::eBlendShape));
    EXPECT_NEAR(readBlend->GetBlendShapeChannel(0)->DeformPercent.Get(), 50.0, 1e-6);
    // The curve of Frown runs from 0 to 100 percent, but its fixed value was 25. That value has to
    // survive beside the keys and not be replaced by one of them.
    EXPECT_NEAR(readBlend->GetBlendShapeChannel(1)->DeformPercent.Get(), 25.0, 1e-6);
    // Compares final positions for both shapes, so a target that was written or read as an offset
    // would show at once: for point 1 of Smile, (1,1,1) is expected.
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(readFaceMesh->GetShape(k)->GetControlPointAt(i)[axis],
                            face->GetShape(k)->GetControlPointAt(i)[axis], 1e-6);
}

} // namespace
