/*
 * Checks both directions of a COLLADA node's transform: how a stack of transform elements becomes
 * the local transform of a ZEL node, and which elements a node is written as. The reading tests
 * wrap a stack in a small document, read it through the fixture and compare properties, matrices
 * or logged details. The writing tests prepare a node, write out.dae and parse that file with
 * libxml2, so tag, sid, text and order are judged without the ZEL reader. The scene lives in the
 * fixture and outlasts a loop pass, so the table-driven tests replace it before every case.
 */
#include "colladatesting.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "io/kzelbuiltinformats.h"
#include "math/kzelxmatrix.h"
#include "scene/kzelcamera.h"
#include "scene/kzelnull.h"
#include "support/colladaschema.h"

#include <libxml/parser.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace zelsdk_2012_0;
using zeltest::ColladaScene;

namespace {

using ColladaTransformTest = zeltest::ColladaWriterTest;

// Lets the three-part values of node properties go through the same comparison as KZelVector4
// values. W is left to the constructor's default and carries no meaning here.
KZelVector4 Vector(const zelVectorTemplate3<double>& value) { return KZelVector4(value[0], value[1], value[2]); }

// Compares X, Y and Z and leaves W out. It suits finite values only: a NaN, or infinity minus
// infinity, is never within a tolerance, so such values need their own checks.
void ExpectNear(const KZelVector4& actual, const KZelVector4& expected, double tolerance, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

// Compares all sixteen entries, so two nodes agree when they place things alike, even if their
// translation, rotation, pivot and scale properties differ.
void ExpectNear(const KZelXMatrix& actual, const KZelXMatrix& expected, double tolerance, const std::string& what)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.Get(row, column), expected.Get(row, column), tolerance)
                << what << " at " << row << "," << column;
}

// The transform children of the written node element of that name, as "tag sid text".
std::vector<std::string> TransformElements(const std::string& path, const std::string& name)
{
    std::vector<std::string> found;
    // XML_PARSE_NONET keeps libxml2 from fetching anything over the network while it parses.
    xmlDoc* document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    // An unreadable file gives an entry that no case expects. An empty list would pass for a node
    // written without transform elements.
    if (!document)
        return {"unreadable"};
    // The tree is walked with an explicit stack instead of recursion. Nodes come off the back, so
    // siblings are visited last to first; this matters only if several node elements share the
    // name.
    std::vector<xmlNode*> pending{xmlDocGetRootElement(document)};
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        for (xmlNode* child = node->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                pending.push_back(child);
        // The match is on the name attribute, not on id or sid, which the writer may alter to keep
        // them valid and unique.
        if (!ZEL_COLLADA::IsElement(node, "node") || ZEL_COLLADA::GetAttributeText(node, "name") != name.c_str())
            continue;
        // This second walk runs forward over direct children only, so the result keeps document
        // order and leaves out the transforms of nested nodes.
        for (xmlNode* child = node->children; child; child = child->next) {
            const char* tag = reinterpret_cast<const char*>(child->name);
            // The type is tested first, so a string is built only from an element's name. Other
            // kinds of libxml2 node, such as CDATA, can have a null name.
            if (child->type != XML_ELEMENT_NODE || !(std::string(tag) == "translate" || std::string(tag) == "rotate" ||
                                                     std::string(tag) == "scale" || std::string(tag) == "matrix"))
                continue;
            // xmlNodeGetContent returns an allocated copy that the caller owns. It is freed once
            // its text has been joined into the result.
            xmlChar* text = xmlNodeGetContent(child);
            found.push_back(std::string(tag) + " " + ZEL_COLLADA::GetAttributeText(child, "sid").Buffer() + " " +
                            reinterpret_cast<char*>(text));
            xmlFree(text);
        }
    }
    xmlFreeDoc(document);
    return found;
}

// Stops at the first token that does not parse as a number and returns what it has so far, so
// callers must check the count before they index.
std::vector<double> Numbers(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<double> numbers;
    double value = 0.0;
    while (stream >> value)
        numbers.push_back(value);
    return numbers;
}

// ---- Reading ---------------------------------------------------------------------------------------

struct StackCase
{
    const char* mName;
    // Raw XML, placed unchanged between the tags of a node element with the id "n".
    std::string mStack;
    // May hold NaN or infinities, which the test compares by other means than a tolerance.
    KZelVector4 mTranslation;
    // Degrees about X, Y and Z in that component order, whatever mOrder says about the order in
    // which they apply.
    KZelVector4 mRotation;
    KZelVector4 mScaling;
    ERotationOrder mOrder;
    const char* mWarning; ///< the one detail expected, or null for none
};

TEST_F(ColladaTransformTest, StacksMapOntoTheTransformModelOrAreBaked)
{
    // Details are compared as whole strings, so this has to match the logged text to the letter,
    // including the node id "n".
    const char kBaked[] = "Warning: The transform of node \"n\" is not compatible with ZEL, so it is baked into TRS.";
    // The element written last applies first: rotateZ, rotateY, rotateX turns about X first and
    // reads as eEulerXYZ, while the reverse listing gives eEulerZYX. In the oblique case, 90
    // degrees about (0, 0.7071, 0.7071) is a matrix with first column (0, 0.7071, -0.7071) and
    // last row (-0.7071, 0.5, 0.5). That gives sin Y = 0.7071, so Y is 45; sin X = 0.5 / cos Y =
    // 0.7071, so X is 45; and sin Z = 0.7071 / cos Y = 1, so Z is 90.
    const StackCase cases[] = {
        {"supported stack",
         "<translate>1 2 3</translate><rotate sid=\"rotateZ\">0 0 1 30</rotate><rotate sid=\"rotateY\">0 1 0 20</rotate>"
         "<rotate sid=\"rotateX\">1 0 0 10</rotate><scale>2 3 4</scale>",
         KZelVector4(1, 2, 3), KZelVector4(10, 20, 30), KZelVector4(2, 3, 4), eEulerXYZ, nullptr},
        {"lone matrix", "<matrix>1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1</matrix>", KZelVector4(5, 6, 7), KZelVector4(0, 0, 0),
         KZelVector4(1, 1, 1), eEulerXYZ, kBaked},
        {"three translates", "<translate>1 0 0</translate><translate>0 2 0</translate><translate>0 0 3</translate>",
         KZelVector4(1, 2, 3), KZelVector4(0, 0, 0), KZelVector4(1, 1, 1), eEulerXYZ, kBaked},
        {"oblique axis", "<rotate>0 0.7071 0.7071 90</rotate>", KZelVector4(0, 0, 0), KZelVector4(45, 45, 90),
         KZelVector4(1, 1, 1), eEulerXYZ, nullptr},
        {"foreign scale sid", "<scale sid=\"size\">2 2 2</scale>", KZelVector4(0, 0, 0), KZelVector4(0, 0, 0),
         KZelVector4(1, 1, 1), eEulerXYZ, "Warning: Unknown <scale> element with SID \"size\""},
        {"axis of length 0", "<rotate sid=\"rotateX\">0 0 0 45</rotate>", KZelVector4(0, 0, 0), KZelVector4(0, 0, 0),
         KZelVector4(1, 1, 1), eEulerXYZ,
         "Warning: The <rotate> element with SID \"rotateX\" of node \"n\" has no axis: it is read as no rotation."},
        {"axis not of unit length", "<rotate sid=\"rotateY\">0 2 0 45</rotate>", KZelVector4(0, 0, 0),
         KZelVector4(0, 45, 0), KZelVector4(1, 1, 1), eEulerXYZ, nullptr},
        {"order from the stack",
         "<rotate sid=\"rotateX\">1 0 0 10</rotate><rotate sid=\"rotateY\">0 1 0 20</rotate>"
         "<rotate sid=\"rotateZ\">0 0 1 30</rotate>",
         KZelVector4(0, 0, 0), KZelVector4(10, 20, 30), KZelVector4(1, 1, 1), eEulerZYX, nullptr},
        {"skew", "<skew>45 0 1 0 1 0 0</skew><translate>1 0 0</translate>", KZelVector4(1, 0, 0),
         KZelVector4(0, 0, 0), KZelVector4(1, 1, 1), eEulerXYZ, "Warning: <skew> is not supported."},
        {"values that are no number", "<translate>NaN INF -INF</translate>",
         KZelVector4(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()),
         KZelVector4(0, 0, 0), KZelVector4(1, 1, 1), eEulerXYZ, nullptr},
    };
    for (const StackCase& c : cases) {
        KZelUserNotification* notification = mManager->GetUserNotification();
        // The whole list of details is compared below, so warnings logged by the case before must
        // be gone before this one reads.
        notification->ClearAccumulator();
        notification->InitAccumulator();
        if (mScene)
            mScene->Destroy();
        // Keeps the fixture from holding a pointer to the destroyed scene while the next document
        // is read.
        mScene = nullptr;
        Read(ColladaScene("<node id=\"n\">" + c.mStack + "</node>"));
        KZelNode* node = Top(0);
        const KZelVector4 translation = Vector(node->LclTranslation.Get());
        // NaN equals nothing, itself included, so it needs isnan. Infinities are compared exactly,
        // which also checks their sign, because their difference is NaN.
        for (int i = 0; i < 3; ++i) {
            if (std::isnan(c.mTranslation[i]))
                EXPECT_TRUE(std::isnan(translation[i])) << c.mName;
            else if (std::isinf(c.mTranslation[i]))
                EXPECT_EQ(translation[i], c.mTranslation[i]) << c.mName;
            else
                EXPECT_NEAR(translation[i], c.mTranslation[i], 1e-9) << c.mName;
        }
        // Angles may be off by 1e-3 degrees, a far wider margin than the 1e-9 for lengths and
        // factors. Some of them, as in the oblique case, are computed from the text and not copied
        // from it.
        ExpectNear(Vector(node->LclRotation.Get()), c.mRotation, 1e-3, c.mName);
        ExpectNear(Vector(node->LclScaling.Get()), c.mScaling, 1e-9, c.mName);
        // Starts at an order that no case expects, so the comparison fails if the call leaves the
        // variable untouched.
        ERotationOrder order = eSphericXYZ;
        node->GetRotationOrder(KZelNode::eSourcePivot, order);
        EXPECT_EQ(order, c.mOrder) << c.mName;
        // A case without a warning expects an empty list, so any unexpected detail fails it as
        // well.
        EXPECT_EQ(Details(), c.mWarning ? std::vector<std::string>{c.mWarning} : std::vector<std::string>{})
            << c.mName;
    }
}

// Comparing matrices catches a wrong order or a misplaced pivot that would look plausible property
// by property. The last stack fills offsets, pivots, joint orientation, rotation and scale with
// uneven values, so that exchanging two of them would move the result.
TEST_F(ColladaTransformTest, AMappedStackMeansWhatItsBakedProductMeans)
{
    // The same stack read twice: as it stands, and made unfit for the model by an element of
    // a sid the model lacks (which moves nothing), so that its product is baked instead.
    const std::string stacks[] = {
        "<translate sid=\"translate\">1 2 3</translate><rotate sid=\"rotateZ\">0 0 1 30</rotate>"
        "<rotate sid=\"rotateY\">0 1 0 -20</rotate><rotate sid=\"rotateX\">1 0 0 10</rotate><scale>2 3 4</scale>",
        "<rotate sid=\"rotateY\">0 1 0 25</rotate><rotate sid=\"rotateX\">1 0 0 35</rotate>"
        "<rotate sid=\"rotateZ\">0 0 1 45</rotate>",
        "<rotate sid=\"rotateX\">1 0 0 30</rotate><rotate sid=\"rotateZ\">0 0 1 40</rotate>",
        "<translate>4 5 6</translate><rotate>0 0.7071 0.7071 90</rotate>",
        "<translate sid=\"translate\">1 2 3</translate><translate sid=\"rotatePivotTranslation\">0.5 0 0</translate>"
        "<translate sid=\"rotatePivot\">1 1 0</translate><rotate sid=\"jointOrientZ\">0 0 1 15</rotate>"
        "<rotate sid=\"jointOrientY\">0 1 0 25</rotate><rotate sid=\"jointOrientX\">1 0 0 -5</rotate>"
        "<rotate sid=\"rotateZ\">0 0 1 30</rotate><rotate sid=\"rotateY\">0 1 0 20</rotate>"
        "<translate sid=\"rotatePivotInverse\">-1 -1 0</translate><translate sid=\"scalePivotTranslation\">0 0.25 0"
        "</translate><translate sid=\"scalePivot\">0 2 1</translate><scale sid=\"scale\">2 1 3</scale>"
        "<translate sid=\"scalePivotInverse\">0 -2 -1</translate>",
    };
    for (const std::string& stack : stacks) {
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        // Both nodes sit in one document, mapped first and baked second, which is the order Top(0)
        // and Top(1) rely on. The added translate is zero, so the product of the second stack
        // stays the same.
        Read(ColladaScene("<node id=\"mapped\">" + stack + "</node><node id=\"baked\">" + stack +
                          "<translate sid=\"unknown\">0 0 0</translate></node>"));
        ExpectNear(Top(0)->EvaluateLocalTransform(), Top(1)->EvaluateLocalTransform(), 1e-9, stack);
        EXPECT_TRUE(HasDetail("Warning: The transform of node \"baked\" is not compatible with ZEL, so it is baked "
                              "into TRS."));
    }
}

TEST_F(ColladaTransformTest, AnElementOfAnotherTagStopsTheStack)
{
    // The asset element comes before the transforms. A matrix is baked with a warning in the "lone
    // matrix" case above, so the absence of that warning here tells that the stack was cut short.
    Read(ColladaScene("<node id=\"n\"><asset/><translate>1 2 3</translate><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
                      "</matrix></node>"));
    EXPECT_TRUE(HasDetail("ERROR: Structure asset unknown\n"));
    // Nothing is baked: the later elements were read, the product never set.
    EXPECT_FALSE(HasDetail("Warning: The transform of node \"n\" is not compatible with ZEL, so it is baked into "
                           "TRS."));
}

// ---- Writing ---------------------------------------------------------------------------------------

struct WrittenCase
{
    const char* mName;
    // A plain function pointer, so table entries can be named functions or lambdas without
    // captures. The scene is passed for cases that create animation or attributes.
    void (*mPrepare)(KZelNode* node, KZelScene* scene);
    // In document order and in the form TransformElements returns, so a row in the wrong place
    // fails like a wrong value.
    std::vector<std::string> mElements;
};

// Puts one key on the X curve and leaves the rotation property at zero. The rotateX row expected
// for it is therefore owed to the key and not to the value, and the axes without keys get no row.
void KeyRotationX(KZelNode* node, KZelScene* scene)
{
    KZelAnimStack* stack = KZelAnimStack::Create(scene, "Take");
    KZelAnimLayer* layer = KZelAnimLayer::Create(stack, "Layer");
    // The layer is brand new and holds no curve node for the property yet, so one has to be
    // created on request.
    KZelAnimCurveNode* curves = node->LclRotation.GetCurveNode(layer, true);
    KZelAnimCurve* curve = curves->CreateCurve(curves->GetName(), 0u);
    curve->KeyAdd(KTime(0));
}

// Keys only Y, and with the rest value 1. The expected row still lists three factors, because
// scale is one element, whereas rotation has one element per axis.
void KeyScaling(KZelNode* node, KZelScene* scene)
{
    KZelAnimStack* stack = KZelAnimStack::Create(scene, "Take");
    KZelAnimLayer* layer = KZelAnimLayer::Create(stack, "Layer");
    KZelAnimCurveNode* curves = node->LclScaling.GetCurveNode(layer, true);
    KZelAnimCurve* curve = curves->CreateCurve(curves->GetName(), 1u);
    // KeyAdd returns the index of the new key, which KeySetValue takes as its target.
    curve->KeySetValue(curve->KeyAdd(KTime(0)), 1.0f);
}

/// A curve without keys, as a reduced still channel is left, holding translation Y at 5.
void StillTranslationY(KZelNode* node, KZelScene* scene)
{
    KZelAnimStack* stack = KZelAnimStack::Create(scene, "Take");
    KZelAnimLayer* layer = KZelAnimLayer::Create(stack, "Layer");
    KZelAnimCurveNode* curves = node->LclTranslation.GetCurveNode(layer, true);
    // The value goes to the curve itself and not to a key, and LclTranslation is never set. The
    // 5.000000 expected in the file can thus come only from this curve.
    curves->CreateCurve(curves->GetName(), 1u)->GetKFCurve()->SetValue(5.0f);
}

TEST_F(ColladaTransformTest, TheStackHoldsTheRowsThatDifferFromRest)
{
    // A row appears once a value is 1e-6 or more away from rest: 5e-7 gives nothing, 1e-6 gives a
    // row. Keys and a rotation order other than the default also bring out rows at rest. Order ZXY
    // is listed as Y, X, Z, since the last element applies first. A camera gets 90 degrees about Y
    // although its node has no transform set.
    const WrittenCase cases[] = {
        {"all defaults", [](KZelNode*, KZelScene*) {}, {}},
        {"below the tolerance",
         [](KZelNode* node, KZelScene*) {
             node->LclTranslation.Set(zelVectorTemplate3<double>(5e-7));
             node->LclRotation.Set(zelVectorTemplate3<double>(5e-7));
             // Scaling rests at 1 and not at 0, so the small difference is added to 1.
             node->LclScaling.Set(zelVectorTemplate3<double>(1.0 + 5e-7));
             node->SetRotationPivot(KZelNode::eSourcePivot, KZelVector4(5e-7, 5e-7, 5e-7));
             node->SetPreRotation(KZelNode::eSourcePivot, KZelVector4(5e-7, 5e-7, 5e-7));
         },
         {}},
        {"at the tolerance",
         [](KZelNode* node, KZelScene*) { node->LclTranslation.Set(zelVectorTemplate3<double>(1e-6)); },
         {"translate translate 0.000001 0.000001 0.000001"}},
        {"order ZXY",
         [](KZelNode* node, KZelScene*) { node->SetRotationOrder(KZelNode::eSourcePivot, eEulerZXY); },
         {"rotate rotateY 0 1 0 0.000000", "rotate rotateX 1 0 0 0.000000", "rotate rotateZ 0 0 1 0.000000"}},
        {"keys on rotation X", &KeyRotationX, {"rotate rotateX 1 0 0 0.000000"}},
        {"keyed unit scaling", &KeyScaling, {"scale scale 1.000000 1.000000 1.000000"}},
        {"a curve without keys", &StillTranslationY, {"translate translate 0.000000 5.000000 0.000000"}},
        {"rotation pivot",
         [](KZelNode* node, KZelScene*) {
             // The pivot encloses the rotation: move by (1, 2, 3), rotate, move back by (-1, -2,
             // -3). The inverse row is derived from the pivot and has no property of its own.
             node->SetRotationPivot(KZelNode::eSourcePivot, KZelVector4(1, 2, 3));
             node->LclRotation.Set(zelVectorTemplate3<double>(0.0, 0.0, 30.0));
         },
         {"translate rotatePivot 1.000000 2.000000 3.000000", "rotate rotateZ 0 0 1 30.000000",
          "translate rotatePivotInverse -1.000000 -2.000000 -3.000000"}},
        {"camera",
         [](KZelNode* node, KZelScene* scene) { node->SetNodeAttribute(KZelCamera::Create(scene, "")); },
         {"rotate post-rotationY 0 1 0 90.000000"}},
        {"every row",
         [](KZelNode* node, KZelScene*) {
             // Uses numbers that differ from property to property, so a value in the wrong row
             // shows. Fourteen elements result, with rotation rows only for axes that are not
             // zero: X and Z of the rotation, Y alone of the post-rotation.
             node->LclTranslation.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
             node->SetRotationOffset(KZelNode::eSourcePivot, KZelVector4(4, 0, 0));
             // The inverse row is expected as -0.000000 -5.000000 -0.000000, because negating a
             // zero gives negative zero and its sign is printed.
             node->SetRotationPivot(KZelNode::eSourcePivot, KZelVector4(0, 5, 0));
             node->SetPreRotation(KZelNode::eSourcePivot, KZelVector4(10, 20, 30));
             node->LclRotation.Set(zelVectorTemplate3<double>(40.0, 0.0, 60.0));
             node->SetPostRotation(KZelNode::eSourcePivot, KZelVector4(0, 80, 0));
             node->SetScalingOffset(KZelNode::eSourcePivot, KZelVector4(0, 0, 6));
             node->SetScalingPivot(KZelNode::eSourcePivot, KZelVector4(7, 0, 0));
             node->LclScaling.Set(zelVectorTemplate3<double>(2.0, 1.0, 1.0));
         },
         {"translate translate 1.000000 2.000000 3.000000",
          "translate rotatePivotTranslation 4.000000 0.000000 0.000000",
          "translate rotatePivot 0.000000 5.000000 0.000000", "rotate jointOrientZ 0 0 1 30.000000",
          "rotate jointOrientY 0 1 0 20.000000", "rotate jointOrientX 1 0 0 10.000000",
          "rotate rotateZ 0 0 1 60.000000", "rotate rotateX 1 0 0 40.000000",
          "rotate post-rotationY 0 1 0 80.000000", "translate rotatePivotInverse -0.000000 -5.000000 -0.000000",
          "translate scalePivotTranslation 0.000000 0.000000 6.000000",
          "translate scalePivot 7.000000 0.000000 0.000000", "scale scale 2.000000 1.000000 1.000000",
          "translate scalePivotInverse -7.000000 -0.000000 -0.000000"}},
        {"values that are no number",
         [](KZelNode* node, KZelScene*) {
             // The expected text NaN, INF and -INF is how XML Schema spells these doubles, and the
             // reading test above accepts the same spelling.
             node->LclTranslation.Set(zelVectorTemplate3<double>(std::numeric_limits<double>::quiet_NaN(),
                                                                 std::numeric_limits<double>::infinity(),
                                                                 -std::numeric_limits<double>::infinity()));
         },
         {"translate translate NaN INF -INF"}},
    };
    for (const WrittenCase& c : cases) {
        if (mScene)
            mScene->Destroy();
        // A new scene gives every case a node at its defaults, without curves or pivots from the
        // case before.
        mScene = KZelScene::Create(mManager, "");
        KZelNode* node = AddNode(mScene->GetRootNode(), "n");
        c.mPrepare(node, mScene);
        // Stops the test on failure, because out.dae from the previous case could still be there
        // and would be compared in place of this one.
        ASSERT_TRUE(Write()) << c.mName;
        EXPECT_EQ(TransformElements(Path("out.dae"), "n"), c.mElements) << c.mName;
    }
}

TEST_F(ColladaTransformTest, ASkinnedMeshIsPlacedByItsSkinAlone)
{
    KZelMesh* mesh = KZelMesh::Create(mScene, "");
    mesh->InitControlPoints(3);
    mesh->BeginPolygon();
    for (int i = 0; i < 3; ++i)
        mesh->AddPolygon(i);
    KZelSkin* skin = KZelSkin::Create(mScene, "");
    // The cluster gets neither a link nor weights: a skin with one bare cluster is what this test
    // relies on.
    KZelCluster* cluster = KZelCluster::Create(mScene, "");
    skin->AddCluster(cluster);
    mesh->AddDeformer(skin);
    KZelNode* node = AddNode(mScene->GetRootNode(), "skinned", mesh);
    // On a node without a skin this translation would give a translate row, as in "every row"
    // above. Here the list must stay empty.
    node->LclTranslation.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    ASSERT_TRUE(Write());
    EXPECT_EQ(TransformElements(Path("out.dae"), "skinned"), std::vector<std::string>{});
}

// The child's matrix has to be relative to its parent. Its translation is expected as (4, 0, 0);
// with the parent's turn and offset multiplied in, it would be (1, 6, 3).
TEST_F(ColladaTransformTest, ASingleMatrixIsTheNodesPlaceInItsParent)
{
    KZelNode* parent = AddNode(mScene->GetRootNode(), "parent", KZelNull::Create(mScene, ""));
    parent->LclTranslation.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    parent->LclRotation.Set(zelVectorTemplate3<double>(0.0, 0.0, 90.0));
    KZelNode* child = AddNode(parent, "child", KZelNull::Create(mScene, ""));
    child->LclTranslation.Set(zelVectorTemplate3<double>(4.0, 0.0, 0.0));
    child->LclScaling.Set(zelVectorTemplate3<double>(2.0));

    KZelIOSettings* settings = KZelIOSettings::Create(mManager, "IOSRoot");
    FillColladaExportOptions(*settings);
    // Set after the default options are filled in, so that the defaults cannot replace it.
    settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", true);
    ASSERT_TRUE(Write("out.dae", settings));
    settings->Destroy();
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");

    // The text lists the matrix by columns of the written form: the X axis and X translation first.
    const std::vector<double> expected[] = {
        {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1},
        {2, 0, 0, 4, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1},
    };
    const char* const names[] = {"parent", "child"};
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::string> elements = TransformElements(Path("out.dae"), names[i]);
        ASSERT_EQ(elements.size(), 1u) << names[i];
        // rfind with position 0 can match only at the start, so this is a prefix test. The prefix
        // is 14 characters long, the offset at which the numbers are cut out below.
        ASSERT_EQ(elements[0].rfind("matrix matrix ", 0), 0u) << elements[0];
        // The last row is compared as text as well, since -0.000000 would pass the numeric
        // comparison.
        const std::string tail = "0.000000 0.000000 0.000000 1.000000";
        EXPECT_EQ(elements[0].substr(elements[0].size() - tail.size()), tail);
        const std::vector<double> numbers = Numbers(elements[0].substr(14));
        // Guards the loop below, which indexes sixteen values.
        ASSERT_EQ(numbers.size(), 16u);
        for (int n = 0; n < 16; ++n)
            EXPECT_NEAR(numbers[n], expected[i][n], 1e-6) << names[i] << " value " << n;
    }
}

} // namespace
