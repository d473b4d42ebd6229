// The channel records of version-5 model sections: default-only "Channel" records, the
// animated-channel lists and user-property blocks written, the defaults read back onto the
// properties, the channel application a take uses, and the two link fix-ups of the read
// (clusters to their models, the switcher's camera indices to the scene's cameras).

#include "zel5_fixture.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "formats/native/kzelzel5channels.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelmesh.h"
#include "geometry/kzelskin.h"
#include "object/kdatatype.h"
#include "object/kzeldatatype.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzellight.h"
#include "scene/kzelmarker.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

using namespace zel5test;

// Curve node trees are released through Destroy, so a plain unique_ptr with its default delete
// would not do.
struct TreeDeleter
{
    void operator()(KFCurveNode* node) const { node->Destroy(); }
};
typedef std::unique_ptr<KFCurveNode, TreeDeleter> Tree;

/// A node named so, with one child per value (named X, Y, Z, W, then by index) holding it as
/// its curve's default; without values, a curve of its own holding single.
KFCurveNode* Channel(const char* name, const std::vector<double>& values, double single = 0.0)
{
    // Values are narrowed to float on the way into the curve. Tests that compare for equality
    // therefore use numbers a float holds exactly, such as 0.25 or 3.5.
    KFCurveNode* node = KFCurveNodeCreate(name);
    if (values.empty()) {
        KFCurve* curve = KFCurveCreate();
        curve->SetValue(static_cast<float>(single));
        node->FCurveSet(curve, true);
        return node;
    }
    const char* const axes[] = {"X", "Y", "Z", "W"};
    for (size_t i = 0; i < values.size(); ++i) {
        // The fifth value has no axis letter and gets its index as its name, so index 4 becomes
        // "4".
        const std::string child = i < 4 ? axes[i] : std::to_string(i);
        KFCurveNode* channel = KFCurveNodeCreate(child.c_str());
        KFCurve* curve = KFCurveCreate();
        curve->SetValue(static_cast<float>(values[i]));
        channel->FCurveSet(curve, true);
        node->Add(channel);
    }
    return node;
}

/// The node stored as a default-only "Channel" record.
void StoreChannel(KZel& zel, KFCurveNode* node)
{
    // Takes ownership: the tree is destroyed on return, so callers pass a freshly built node and
    // must not use it afterwards.
    Tree owned(node);
    node->ZelStore(&zel, true, true, true, "Channel", true, KFCurve::eZelStoreVersion4004);
}

// Writes one model section, running content between the block's begin and end so that whatever it
// writes lands inside the section.
void Model(KZel& zel, const char* name, const std::function<void()>& content)
{
    zel.FieldWriteBegin("Model");
    zel.FieldWriteS(name);
    zel.FieldWriteBlockBegin();
    content();
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

/// The string values of a field of the current block.
std::vector<std::string> Strings(KZel& zel, const char* name)
{
    // An absent field gives an empty list. FieldReadEnd is reached only after a successful begin,
    // which keeps the reader's position in the enclosing block right for the next lookup.
    std::vector<std::string> values;
    if (!zel.FieldReadBegin(name))
        return values;
    for (int i = 0; i < zel.FieldReadGetCount(); ++i)
        values.push_back(zel.FieldReadS());
    zel.FieldReadEnd();
    return values;
}

zelVectorTemplate3<double> Vector(const KZelProperty& property)
{
    zelVectorTemplate3<double> value;
    property.Get(&value, eZelTypeDouble3);
    return value;
}

/// A curve on the property's first channel in the layer, keyed once.
void Key(KZelProperty property, KZelAnimLayer* layer, float value)
{
    // A failed ASSERT here leaves this helper but not the test that called it, so the test goes on
    // with a property that has no key.
    KZelAnimCurveNode* curveNode = property.GetCurveNode(layer, true);
    ASSERT_NE(curveNode, nullptr);
    KZelAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0u);
    ASSERT_NE(curve, nullptr);
    KFCurve* fcurve = curve->GetKFCurve();
    // KeyAdd returns the index of the new key, and KeySetValue needs that index to set the value.
    fcurve->KeySetValue(fcurve->KeyAdd(KTime(0)), value);
}

class Zel5ChannelTest : public Zel5Test
{
protected:
    // Makes a new stack with a single layer on every call, so a test that wants several properties
    // in one layer must keep the pointer.
    KZelAnimLayer* Layer(const char* stackName = "Take")
    {
        KZelAnimStack* stack = KZelAnimStack::Create(mScene, stackName);
        KZelAnimLayer* layer = KZelAnimLayer::Create(mScene, "Layer0");
        stack->AddMember(layer);
        return layer;
    }
    // Counts the curve nodes connected to the scene, which shows whether writing or reading left
    // any behind.
    int CurveNodes(KZelScene* scene) { return scene->GetSrcObjectCount(KZelAnimCurveNode::ClassId); }
    // Looks in the scene that was read, not the one that was written. The pointer goes stale when
    // a test destroys and remakes mRead.
    KZelNode* Found(const char* name) { return mRead->GetRootNode()->FindChild(name, true, false); }
};

TEST_F(Zel5ChannelTest, ModelSectionsStoreTheirDefaultsOnlyAndLeaveTheSceneAsItWas)
{
    KZelNode* bare = AddNode("Bare");
    bare->LclTranslation.Set(zelVectorTemplate3<double>(1, 2, 3));
    // A key on the translation must not reach the model section.
    Key(bare->LclTranslation, Layer(), 7.0f);
    KZelNode* lit = AddNode("Lit");
    KZelLight* light = KZelLight::Create(mScene, "");
    lit->SetNodeAttribute(light);
    // Each of the light's properties is expected to give one Channel record, so they are counted
    // here instead of fixing a number that would change with the class.
    int lightProperties = 0;
    for (KZelProperty p = light->GetFirstProperty(); p.IsValid(); p = light->GetNextProperty(p))
        ++lightProperties;

    // Counted after the set-up and right before saving, so an object or curve node the writer
    // makes and fails to remove shows up as a difference.
    const int objects = mScene->GetSrcObjectCount();
    const int curveNodes = CurveNodes(mScene);
    const std::string first = Write5(mScene, kAscii, "first.zel");
    ASSERT_TRUE(mWritten);
    EXPECT_EQ(mScene->GetSrcObjectCount(), objects);
    EXPECT_EQ(CurveNodes(mScene), curveNodes);
    // Saving twice writes the same records and still leaves nothing behind.
    const std::string second = Write5(mScene, kAscii, "second.zel");
    EXPECT_EQ(mScene->GetSrcObjectCount(), objects);
    // The comparison starts at the first model section, so whatever the two files hold before it
    // may differ.
    const size_t body = first.find("Model: ");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(first.substr(body), second.substr(second.find("Model: ")));
    // The key is the take's alone.
    EXPECT_EQ(first.substr(0, first.find("Takes:")).find("KeyVer"), std::string::npos);
    EXPECT_NE(first.find("KeyVer", first.find("Takes:")), std::string::npos);

    // The first section is Bare, which has no attribute: its two records are Transform, holding T,
    // R and S in that order, and Visibility.
    ReadBack file(first);
    ASSERT_TRUE(file.Enter({"Model"}));
    KZel& zel = file.Zel();
    ASSERT_EQ(zel.FieldGetInstanceCount("Channel"), 2);
    ASSERT_TRUE(zel.FieldReadBegin("Channel"));
    EXPECT_STREQ(zel.FieldReadC(), "Transform");
    ASSERT_TRUE(zel.FieldReadBlockBegin());
    std::vector<std::string> transforms;
    // Stops early when a record is missing, so the list comes out short and the comparison below
    // fails instead of reading from a field that never opened.
    for (int i = 0; i < 3 && zel.FieldReadBegin("Channel"); ++i) {
        transforms.push_back(zel.FieldReadC());
        zel.FieldReadEnd();
    }
    EXPECT_EQ(transforms, (std::vector<std::string>{"T", "R", "S"}));
    zel.FieldReadBlockEnd();
    zel.FieldReadEnd();
    ASSERT_TRUE(zel.FieldReadBegin("Channel"));
    EXPECT_STREQ(zel.FieldReadC(), "Visibility");
    zel.FieldReadEnd();
    file.Leave();
    // Numbering starts at 0, so Model#1 is the second section, Lit. It has the same two records
    // plus one for each light property.
    ASSERT_TRUE(file.Enter({"Model#1"}));
    EXPECT_EQ(zel.FieldGetInstanceCount("Channel"), 2 + lightProperties);
    file.Leave();
}

TEST_F(Zel5ChannelTest, ChannelRecordsHoldDefaultsOnlyInBothLayouts)
{
    KZelNode* node = AddNode("N");
    Key(node->Visibility, Layer(), 0.0f);
    for (bool before : {true, false}) {
        SCOPED_TRACE(before);
        const std::string path = Path(before ? "pre6.zel" : "six.zel");
        Make5(path, 5800, [&](KZel& zel) {
            // Must be set before the section is written, since it selects the layout of the
            // records. The file is text, so the field names can be searched for in its bytes.
            zel.SetIsBeforeVersion6(before);
            Model(zel, "Model::N", [&] { KZel5WriteModelChannels(zel, *node); });
        }, false);
        const std::string bytes = ReadBytes(path);
        EXPECT_NE(bytes.find("Default"), std::string::npos);
        EXPECT_EQ(bytes.find("Key"), std::string::npos);
    }
    // The one curve node is the one Key made above. Writing the channels twice must not add
    // another.
    EXPECT_EQ(CurveNodes(mScene), 1);
}

TEST_F(Zel5ChannelTest, AnimatedListsBeginWithTheTransformsAndDescribeUserProperties)
{
    KZelNode* node = AddNode("N");
    // The number type's own suffix goes; a suffix of another spelling stays.
    const KString suffixed = KString("Speed (") + DTDouble.GetName() + ")";
    KZelProperty speed = KZelProperty::Create(node, DTDouble, suffixed.Buffer(), "How fast");
    speed.ModifyFlag(ZelPropertyFlags::eZelUser, true);
    speed.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    // Limits are set on this property alone, so Min and Max must appear in its block and be absent
    // from the other one.
    speed.SetLimits(-1.0, 5.0);
    const double fast = 3.5;
    speed.Set(&fast, eZelTypeDouble);
    KZelProperty free = KZelProperty::Create(node, DTDouble3, "Free (double)", "");
    free.ModifyFlag(ZelPropertyFlags::eZelUser, true);
    const zelVectorTemplate3<double> where(1, 2, 3);
    free.Set(&where, eZelTypeDouble3);
    // Visibility is the one property with a key. The three transforms and both user properties are
    // listed without one, and the expected order is transforms, then Visibility, then user
    // properties.
    Key(node->Visibility, Layer(), 1.0f);

    ReadBack file(Write5(mScene));
    ASSERT_TRUE(mWritten);
    ASSERT_TRUE(file.Enter({"Model"}));
    KZel& zel = file.Zel();
    // The two fields run in parallel: entry i of one names the same property as entry i of the
    // other. Built-in properties have different names in the two lists, while user properties have
    // the same name in both.
    const std::vector<std::string> internal = Strings(zel, "AnimatedProperty");
    const std::vector<std::string> names = Strings(zel, "Animated");
    EXPECT_EQ(internal, (std::vector<std::string>{"mTranslationProperty", "mRotationProperty", "mScalingProperty",
                                                  "mVisibilityProperty", "Speed", "Free (double)"}));
    EXPECT_EQ(names, (std::vector<std::string>{"Lcl Translation", "Lcl Rotation", "Lcl Scaling", "Visibility",
                                               "Speed", "Free (double)"}));
    ASSERT_EQ(zel.FieldGetInstanceCount("UserProperty"), 2);
    file.Leave();
    ASSERT_TRUE(file.Enter({"Model", "UserProperty"}));
    EXPECT_STREQ(zel.FieldReadS("Name", ""), "Speed");
    EXPECT_STREQ(zel.FieldReadS("Type", ""), DTDouble.GetName());
    EXPECT_STREQ(zel.FieldReadS("Label", ""), "How fast");
    EXPECT_EQ(zel.FieldReadD("Value", 0.0), 3.5);
    EXPECT_EQ(zel.FieldReadD("Min", 0.0), -1.0);
    EXPECT_EQ(zel.FieldReadD("Max", 0.0), 5.0);
    file.Leave();
    ASSERT_TRUE(file.Enter({"Model", "UserProperty#1"}));
    EXPECT_EQ(zel.FieldGetInstanceCount("Min"), 0);
    EXPECT_EQ(zel.FieldGetInstanceCount("Max"), 0);
    file.Leave();

    // Read back, the reader names the property after its type again.
    ASSERT_TRUE(Read5(Path("five.zel")));
    // The file holds the bare name "Speed", so finding the property under its suffixed name shows
    // that the reader put the type's name back.
    KZelProperty back = Found("N")->FindProperty(suffixed.Buffer());
    ASSERT_TRUE(back.IsValid());
    EXPECT_TRUE(back.GetFlag(ZelPropertyFlags::eZelUser));
    EXPECT_EQ(back.GetLabel(false), KString("How fast"));
    EXPECT_EQ(back.GetMaxLimit(), 5.0);
    // Values travel too, which the model section alone would otherwise lose.
    double value = 0;
    back.Get(&value, eZelTypeDouble);
    EXPECT_EQ(value, 3.5);
    EXPECT_EQ(Vector(Found("N")->FindProperty("Free (double)")), where);
}

TEST_F(Zel5ChannelTest, AttributeChannelsAreListedForTheFirstKindOnly)
{
    struct Case
    {
        const char* name;
        std::function<KZelNodeAttribute*()> make;
        const char* property;
        // The name expected as the fourth entry, or null when the attribute's keyed property must
        // not be listed at all.
        const char* listed;
    };
    const Case cases[] = {
        {"Light", [&] { return KZelLight::Create(mScene, ""); }, "Color", "Color"},
        {"Camera", [&] { return KZelCamera::Create(mScene, ""); }, "BackgroundColor", "BackgroundColor"},
        {"Optical", [&] {
             KZelMarker* marker = KZelMarker::Create(mScene, "");
             marker->SetType(KZelMarker::eMarkerOptical);
             return marker;
         }, "Occlusion", "Occlusion"},
        {"IK", [&] {
             KZelMarker* marker = KZelMarker::Create(mScene, "");
             marker->SetType(KZelMarker::eMarkerIKEffector);
             return marker;
         }, "IK Reach Rotation", "IK Reach Rotation"},
        {"Switcher", [&] { return KZelCameraSwitcher::Create(mScene, ""); }, "Camera Index", nullptr},
    };
    // One layer is shared by all cases, so each property is keyed alike and only the kind of
    // attribute decides whether it is listed.
    KZelAnimLayer* layer = Layer();
    for (const Case& c : cases) {
        KZelNode* node = AddNode(c.name);
        KZelNodeAttribute* attribute = c.make();
        node->SetNodeAttribute(attribute);
        KZelProperty property = attribute->FindProperty(c.property);
        ASSERT_TRUE(property.IsValid()) << c.name;
        property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
        Key(property, layer, 0.5f);
    }
    ReadBack file(Write5(mScene));
    ASSERT_TRUE(mWritten);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Relies on the sections being written in the order the nodes were added, so that Model#i
        // belongs to cases[i].
        ASSERT_TRUE(file.Enter({"Model#" + std::to_string(i)}));
        const std::vector<std::string> names = Strings(file.Zel(), "Animated");
        ASSERT_GE(names.size(), 3u);
        // The three transforms always come first, so a listed attribute property makes four names
        // and the switcher's keyed Camera Index leaves three.
        EXPECT_EQ(names.size(), cases[i].listed ? 4u : 3u);
        // The EXPECT above does not stop the test, so the size is checked again before names[3] is
        // read.
        if (cases[i].listed && names.size() == 4) {
            EXPECT_EQ(names[3], cases[i].listed);
        }
        file.Leave();
    }
}

TEST_F(Zel5ChannelTest, StoredDefaultsSetThePropertiesOfAModelWithoutCurveNodes)
{
    ASSERT_TRUE(Read5(Make5(Path("defaults.zel"), 5800, [](KZel& zel) {
        Model(zel, "Model::N", [&] {
            zel.FieldWriteS("Type", "Null");
            // Declares the properties the later channels aim at. The reader names the Number one
            // "Single (Number)" and leaves the Vector ones as they are, which is why the lookups
            // below differ.
            for (const char* name : {"Three", "Five", "Short", "Single"}) {
                zel.FieldWriteBegin("UserProperty");
                zel.FieldWriteBlockBegin();
                zel.FieldWriteS("Name", name);
                zel.FieldWriteS("Type", std::string(name) == "Single" ? "Number" : "Vector");
                zel.FieldWriteBlockEnd();
                zel.FieldWriteEnd();
            }
            // Has no R child on purpose: rotation must keep its value of 0 while translation and
            // scaling are set from the same record.
            KFCurveNode* transform = KFCurveNodeCreate("Transform");
            transform->Add(Channel("T", {4, 5, 6}));
            transform->Add(Channel("S", {2, 2, 2}));
            StoreChannel(zel, transform);
            StoreChannel(zel, Channel("Visibility", {}, 0.25));
            StoreChannel(zel, Channel("Three", {1, 2, 3}));
            StoreChannel(zel, Channel("Five", {1, 2, 3, 4, 5}));
            StoreChannel(zel, Channel("Short", {9}));
            // A user property's channel carries its full name.
            StoreChannel(zel, Channel("Single (Number)", {8}));
        });
    })));
    KZelNode* node = Found("N");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Vector(node->LclTranslation), zelVectorTemplate3<double>(4, 5, 6));
    EXPECT_EQ(Vector(node->LclScaling), zelVectorTemplate3<double>(2, 2, 2));
    EXPECT_EQ(Vector(node->LclRotation), zelVectorTemplate3<double>(0, 0, 0));
    EXPECT_EQ(node->Visibility.Get(), 0.25);
    EXPECT_EQ(Vector(node->FindProperty("Three")), zelVectorTemplate3<double>(1, 2, 3));
    // Five stored children fit no value type, one is fewer than the property's three:
    // nothing is set.
    EXPECT_EQ(Vector(node->FindProperty("Five")), zelVectorTemplate3<double>(0, 0, 0));
    EXPECT_EQ(Vector(node->FindProperty("Short")), zelVectorTemplate3<double>(0, 0, 0));
    double single = 0;
    KZelProperty singleProperty = node->FindProperty("Single (Number)");
    ASSERT_TRUE(singleProperty.IsValid());
    singleProperty.Get(&single, eZelTypeDouble);
    EXPECT_EQ(single, 8.0);
    // Defaults go straight into the property values, so reading them must not make a curve node.
    EXPECT_EQ(CurveNodes(mRead), 0);
}

TEST_F(Zel5ChannelTest, StoredChannelsFindTheirPropertyWhateverTheCaseDepthOrNameOfATransform)
{
    // The search for each property's channel answers without regard to case, at any depth,
    // and a local transform stored under a name of its own still reaches its property: a
    // channel missed leaves the property as made.
    struct Case
    {
        const char* label;
        std::function<KFCurveNode*()> channel;
        // Both properties are checked in every case. The one the channel does not aim at is
        // expected at its initial value, 1 for visibility and 0, 0, 0 for translation, so a
        // channel that reaches the wrong property fails too.
        double visibility;
        zelVectorTemplate3<double> translation;
    };
    const Case cases[] = {
        {"another case", [] { return Channel("vISIBILITY", {}, 0.25); }, 0.25, {0, 0, 0}},
        {"deep",
         [] {
             // Puts the channel two levels below the stored record, so a search of the direct
             // children alone would miss it.
             KFCurveNode* outer = KFCurveNodeCreate("Outer");
             KFCurveNode* inner = KFCurveNodeCreate("Inner");
             inner->Add(Channel("Visibility", {}, 0.5));
             outer->Add(inner);
             return outer;
         },
         0.5,
         {0, 0, 0}},
        {"renamed transform",
         [] {
             // The name "Move" matches no property, so the data type given to the node is what can
             // lead to the translation. The call also makes the children, which get 7, 8 and 9
             // from i + 7.
             KFCurveNode* move = FCurveNodeCreateFromDataType(KDataTypeLclTranslation::DataType, "Move");
             for (int i = 0; i < move->GetCount(); ++i) {
                 KFCurve* curve = KFCurveCreate();
                 curve->SetValue(static_cast<float>(i + 7));
                 move->Get(i)->FCurveSet(curve, true);
             }
             return move;
         },
         1.0,
         {7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts with an empty scene. Otherwise Found could return the model N of an
        // earlier case and hide a channel that was missed.
        mRead->Destroy();
        mRead = KZelScene::Create(mManager, "Read");
        ASSERT_TRUE(Read5(Make5(Path("found.zel"), 5800, [&](KZel& zel) {
            Model(zel, "Model::N", [&] {
                zel.FieldWriteS("Type", "Null");
                StoreChannel(zel, c.channel());
            });
        })));
        KZelNode* node = Found("N");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Visibility.Get(), c.visibility);
        EXPECT_EQ(Vector(node->LclTranslation), c.translation);
    }
}

TEST_F(Zel5ChannelTest, TransformsAndVisibilitySurviveAVersion5RoundTrip)
{
    KZelNode* node = AddNode("N");
    node->LclTranslation.Set(zelVectorTemplate3<double>(1, -2, 3.5));
    node->LclRotation.Set(zelVectorTemplate3<double>(0, 90, 0));
    node->LclScaling.Set(zelVectorTemplate3<double>(2, 2, 0.5));
    node->Visibility.Set(0.5);
    for (int mode : {kBinary, kAscii}) {
        SCOPED_TRACE(mode);
        Write5(mScene, mode);
        ASSERT_TRUE(mWritten);
        // The scene is replaced for each mode, so the text pass cannot succeed on the node the
        // binary pass read.
        mRead->Destroy();
        mRead = KZelScene::Create(mManager, "Read");
        ASSERT_TRUE(Read5(Path("five.zel")));
        KZelNode* back = Found("N");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Vector(back->LclTranslation), zelVectorTemplate3<double>(1, -2, 3.5));
        EXPECT_EQ(Vector(back->LclRotation), zelVectorTemplate3<double>(0, 90, 0));
        EXPECT_EQ(Vector(back->LclScaling), zelVectorTemplate3<double>(2, 2, 0.5));
        EXPECT_EQ(back->Visibility.Get(), 0.5);
    }
}

TEST_F(Zel5ChannelTest, ATakeChannelCopiesKeyedCurvesOntoTheLayer)
{
    KZelNode* node = AddNode("N");
    KZelAnimLayer* layer = Layer();
    // Owns the whole tree: nodes added below it are not destroyed one by one.
    Tree temp(KFCurveNodeCreate("temp"));
    KFCurveNode* transform = KFCurveNodeCreate("Transform");
    temp->Add(transform);
    KFCurveNode* t = Channel("T", {1, 2, 3});
    // Only Y gets keys. X and Z keep a default alone, which sets up the contrast between copied
    // curves and plain values checked below.
    KFCurve* y = t->Get(1)->FCurveGet();
    y->KeySetValue(y->KeyAdd(KTime(0)), 2.0f);
    y->KeySetValue(y->KeyAdd(KTime(46186158000)), 4.0f);
    y->SetPostExtrapolation(KZelAnimCurve::eRepetition);
    transform->Add(t);
    temp->Add(Channel("Visibility", {}, 0.0));
    // Two values for a property with three channels, so this one must be refused as a whole and
    // not applied in part.
    temp->Add(Channel("S", {3, 3}));

    KZel5TakeChannels take;
    take.mLayer = layer;
    // Every property of the node searches the same tree for its channel, as a property without a
    // match is simply left as it was.
    for (KZelProperty p = node->GetFirstProperty(); p.IsValid(); p = node->GetNextProperty(p))
        KZel5ApplyChannelToProperty(*temp, p, &take);

    EXPECT_EQ(Vector(node->LclTranslation), zelVectorTemplate3<double>(1, 2, 3));
    KZelAnimCurveNode* curveNode = node->LclTranslation.GetCurveNode(layer, false);
    ASSERT_NE(curveNode, nullptr);
    // X had no key, so the curve node exists but has no curve for that channel. The first copied
    // curve sits at index 1.
    EXPECT_EQ(curveNode->GetCurve(0), nullptr);
    KZelAnimCurve* copied = curveNode->GetCurve(1);
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->KeyGetCount(), 2);
    EXPECT_EQ(copied->KeyGetValue(1), 4.0f);
    EXPECT_EQ(copied->GetPostExtrapolation(), KZelAnimCurve::eRepetition);
    // The unkeyed channels evaluate at the stored defaults, the keyed one by its curve.
    double evaluated[3] = {0, 0, 0};
    // The time is that of the second Y key, so Y gives 4, while X and Z give their defaults of 1
    // and 3.
    curveNode->Evaluate(evaluated, KTime(46186158000));
    EXPECT_EQ(evaluated[0], 1.0);
    EXPECT_EQ(evaluated[1], 4.0);
    EXPECT_EQ(evaluated[2], 3.0);
    EXPECT_EQ(node->Visibility.Get(), 0.0);
    // Two stored children for three scaling channels: nothing set, no curve node left.
    EXPECT_EQ(Vector(node->LclScaling), zelVectorTemplate3<double>(1, 1, 1));
    EXPECT_EQ(node->LclScaling.GetCurveNode(layer, false), nullptr);
}

TEST_F(Zel5ChannelTest, ClustersFindTheirLinkAndAssociateModelsByName)
{
    KZelNode* body = AddNode("Body");
    KZelNode* arm = AddNode("Arm", body);
    KZelNode* hand = AddNode("Hand", arm);
    KZelMesh* mesh = KZelMesh::Create(mScene, "");
    body->SetNodeAttribute(mesh);
    KZelSkin* skin = KZelSkin::Create(mScene, "");
    mesh->AddDeformer(skin);
    struct Case
    {
        const char* link;
        const char* associate;
        KZelNode* expectedLink;
        KZelNode* expectedAssociate;
    };
    // The cases cover both names found, a link name no node has together with an empty associate
    // name, and a found link with an unknown associate. A miss on one side must not disturb the
    // other.
    const Case cases[] = {
        {"Hand", "Arm", hand, arm},
        {"Ghost", "", nullptr, nullptr},
        {"Arm", "Ghost", arm, nullptr},
    };
    std::vector<KZelCluster*> clusters;
    for (const Case& c : cases) {
        KZelCluster* cluster = KZelCluster::Create(mScene, "");
        cluster->SetLinkName(c.link);
        cluster->SetAssociateModelName(c.associate);
        skin->AddCluster(cluster);
        clusters.push_back(cluster);
    }
    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    KZelReaderZelImpl& impl = *reader->GetImpl();
    // Sets the scene by hand so that this step runs without reading a file. It is taken back to
    // null after the call.
    impl.mScene = mScene;
    ASSERT_NE(KZel5ReadSections::ClusterLinks(), nullptr);
    // Succeeds although two cases name a model that does not exist: a missing name leaves a null
    // pointer and is no error.
    EXPECT_TRUE(KZel5ReadSections::ClusterLinks()(impl));
    impl.mScene = nullptr;
    for (size_t i = 0; i < clusters.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clusters[i]->GetLink(), cases[i].expectedLink);
        EXPECT_EQ(clusters[i]->GetAssociateModel(), cases[i].expectedAssociate);
    }
}

TEST_F(Zel5ChannelTest, SwitcherIndicesFollowTheScenesCameras)
{
    KZelNode* a = AddNode("A");
    a->SetNodeAttribute(KZelCamera::Create(mScene, ""));
    KZelNode* b = AddNode("B");
    b->SetNodeAttribute(KZelCamera::Create(mScene, ""));
    KZelNode* switcherNode = AddNode("Camera Switcher");
    KZelCameraSwitcher* switcher = KZelCameraSwitcher::Create(mScene, "");
    switcherNode->SetNodeAttribute(switcher);
    mScene->GlobalCameraSettings().SetCameraSwitcher(switcher);
    // The switcher's own list puts B first, while the scene has A first. Index 1 in the list
    // therefore means the scene's camera 2, index 2 means camera 1, and Ghost at index 3 matches
    // no camera.
    for (const char* name : {"B", "A", "Ghost"})
        switcher->AddCameraName(const_cast<char*>(name));
    switcher->CameraIndex.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);

    KZelAnimLayer* first = Layer();
    KZelAnimCurveNode* curveNode = switcher->CameraIndex.GetCurveNode(first, true);
    ASSERT_NE(curveNode, nullptr);
    KFCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0u)->GetKFCurve();
    // The key time grows with the value, so the keys end up sorted by value whatever the order
    // here. 0.5 and 4 fall outside the list of three names, and 2.9 tests how a fraction is
    // treated.
    for (float value : {1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 2.9f})
        curve->KeySetValue(curve->KeyAdd(KTime(static_cast<int64_t>(value * 1000))), value);
    // The curve's default is an index too and must be mapped like the keys, from 1 to 2.
    curve->SetValue(1.0f);
    // A second layer of the same stack is left alone.
    KZelAnimStack* stack = static_cast<KZelAnimStack*>(first->GetDstObject(KZelAnimStack::ClassId, 0));
    KZelAnimLayer* second = KZelAnimLayer::Create(mScene, "Layer1");
    stack->AddMember(second);
    KZelAnimCurveNode* secondNode = switcher->CameraIndex.CreateCurveNode(second);
    ASSERT_NE(secondNode, nullptr);
    KFCurve* untouched = secondNode->CreateCurve(secondNode->GetName(), 0u)->GetKFCurve();
    // Holds 1, which would turn into 2 if the fix-up reached this layer as well.
    untouched->KeySetValue(untouched->KeyAdd(KTime(0)), 1.0f);

    std::unique_ptr<KZelReaderZel> reader = MakeReader();
    KZelReaderZelImpl& impl = *reader->GetImpl();
    impl.mScene = mScene;
    ASSERT_NE(KZel5ReadSections::CameraSwitcherIndices(), nullptr);
    EXPECT_TRUE(KZel5ReadSections::CameraSwitcherIndices()(impl));
    impl.mScene = nullptr;

    std::vector<float> keys;
    for (int i = 0; i < curve->KeyGetCount(); ++i)
        keys.push_back(curve->KeyGetValue(i));
    // Keys are in time order: 0.5, 1, 2, 2.9, 3, 4. B is the second camera, A the first.
    EXPECT_EQ(keys, (std::vector<float>{0.5f, 2.0f, 1.0f, 1.0f, 3.0f, 4.0f}));
    EXPECT_EQ(curve->GetValue(), 2.0f);
    EXPECT_EQ(untouched->KeyGetValue(0), 1.0f);
}

} // namespace
