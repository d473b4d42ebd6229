/*
 * Tests an animation layer's properties, its mask of bypassed value types and the curve nodes it
 * makes. Values are read through one typed helper, and a shared check of the defaults runs on new
 * layers, after a reset, and on one layer after another was changed. The curve node tests take
 * both sides: what a successful call fills in and connects, and that a refused one leaves nothing
 * behind.
 */
#include "animationfixture.h"

namespace zeltest {

namespace {

template <typename T>
T Read(const KZelObject* object, const char* name, EZelType type)
{
    // T must be the C++ type that matches the type argument, since Get writes through a bare
    // pointer. It starts as zero, so that a failed read, which is reported without stopping the
    // test, still returns a defined value.
    T value{};
    EXPECT_TRUE(object->FindProperty(name).Get(&value, type)) << name;
    return value;
}

uint64_t Bypass(const KZelAnimLayer* layer) { return Read<uint64_t>(layer, "BlendModeBypass", eZelTypeUInt64); }

/// Every property at its default.
void ExpectDefaults(const KZelAnimLayer* layer)
{
    EXPECT_EQ(Read<double>(layer, "Weight", eZelTypeDouble), 100.0);
    for (const char* name : {"Mute", "Solo", "Lock"})
        EXPECT_FALSE(Read<bool>(layer, name, eZelTypeBool)) << name;
    const zelVectorTemplate3<double> grey(0.8, 0.8, 0.8);
    EXPECT_EQ(Read<zelVectorTemplate3<double>>(layer, "Color", eZelTypeDouble3), grey);
    for (const char* name : {"BlendMode", "RotationAccumulationMode", "ScaleAccumulationMode"})
        EXPECT_EQ(Read<int>(layer, name, eZelTypeEnum), 0) << name;
    EXPECT_EQ(Bypass(layer), 0u);
}

} // namespace

using AnimLayerTest = AnimationTest;

TEST_F(AnimLayerTest, PropertiesAndTheirDefaults)
{
    KZelAnimLayer* first = BaseLayer();
    ASSERT_NE(first, nullptr);
    ExpectDefaults(first);
    struct Case
    {
        const char* mName;
        const KZelDataType* mType;
        bool mAnimatable;
    };
    const Case cases[] = {
        {"Weight", &DTDouble, true},
        {"Mute", &DTBool, false},
        {"Solo", &DTBool, false},
        {"Lock", &DTBool, false},
        {"Color", &DTColor3, false},
        {"BlendMode", &DTEnum, false},
        {"RotationAccumulationMode", &DTEnum, false},
        {"ScaleAccumulationMode", &DTEnum, false},
        {"BlendModeBypass", &DTULongLong, false},
    };
    // Made in this order, with no label.
    KZelProperty property = first->GetFirstProperty();
    for (const Case& c : cases) {
        // The walk goes on from this property, so a missing one has to end the test here.
        ASSERT_TRUE(property.IsValid()) << c.mName;
        EXPECT_STREQ(property.GetCStrName(), c.mName);
        EXPECT_EQ(property.GetPropertyDataType(), *c.mType) << c.mName;
        EXPECT_EQ(property.GetFlag(ZelPropertyFlags::eZelAnimatable), c.mAnimatable) << c.mName;
        EXPECT_EQ(property.GetLabel(false), "") << c.mName;
        property = first->GetNextProperty(property);
    }

    // A later layer reads the class defaults, and its changes stay its own.
    KZelAnimLayer* second = KZelAnimLayer::Create(mScene, "second");
    ASSERT_NE(second, nullptr);
    ExpectDefaults(second);
    const double half = 50.0;
    EXPECT_TRUE(second->FindProperty("Weight").Set(&half, eZelTypeDouble));
    // The 50 was set on the second layer alone and must not reach the class defaults that the
    // first one reads.
    ExpectDefaults(first);
}

TEST_F(AnimLayerTest, ResetBringsBackEveryDefault)
{
    KZelAnimLayer* layer = BaseLayer();
    const double weight = 50.0;
    const bool on = true;
    const zelVectorTemplate3<double> red(1.0, 0.0, 0.0);
    const int crossfade = KZelAnimLayer::eBlendModeCrossfade;
    layer->FindProperty("Weight").Set(&weight, eZelTypeDouble);
    layer->FindProperty("Solo").Set(&on, eZelTypeBool);
    layer->FindProperty("Color").Set(&red, eZelTypeDouble3);
    layer->FindProperty("BlendMode").Set(&crossfade, eZelTypeEnum);
    // The mask is changed along with a number, a switch, a colour and a mode, so that the reset
    // has something to undo in each kind.
    layer->SetBlendModeBypass(eZelTypeDouble, true);
    KZelAnimCurveNode* member = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "member");
    layer->AddMember(member);

    layer->Reset();
    ExpectDefaults(layer);
    // The defaults are the class's again, not local copies of them.
    EXPECT_FALSE(layer->FindProperty("Weight").Modified());
    // Members are connections, not property values, so the reset leaves them.
    EXPECT_TRUE(layer->IsMember(member));
}

TEST_F(AnimLayerTest, BlendModeBypassBits)
{
    KZelAnimLayer* layer = BaseLayer();
    struct Step
    {
        int mType;
        bool mBypass;
        uint64_t mMask;
    };
    // The steps build on each other, and each mask is the state reached so far. A type's number is
    // its bit: Double3 sets bit 14, Double adds bit 12, and clearing Double3 leaves 1 << 12. The
    // number 24 stands for the whole mask, bits 0 to 23, while 25 and 0 change nothing.
    const Step steps[] = {
        {eZelTypeDouble3, true, 1u << 14},
        {eZelTypeDouble, true, (1u << 14) | (1u << 12)},
        {eZelTypeDouble3, false, 1u << 12},
        {eZelTypeDateTime, true, (1u << 23) | (1u << 12)},
        {25, true, (1u << 23) | (1u << 12)}, // outside: nothing
        {0, true, (1u << 23) | (1u << 12)},
        {24, true, 0xFFFFFF}, // every value type, and bit 0 with them
        {eZelTypeBool, false, 0xFFFFFF & ~(1u << 9)},
        {24, false, 0},
    };
    for (const Step& s : steps) {
        layer->SetBlendModeBypass(static_cast<EZelType>(s.mType), s.mBypass);
        EXPECT_EQ(Bypass(layer), s.mMask) << s.mType << " " << s.mBypass;
    }

    layer->SetBlendModeBypass(static_cast<EZelType>(24), true);
    struct Read
    {
        int mType;
        bool mBypassed;
    };
    // The mask is full here, yet eZelTypeNone reads false although bit 0 is set, and 24 reads
    // false too: it means the whole mask only when setting.
    const Read reads[] = {{eZelTypeNone, false}, {eZelTypeChar, true}, {eZelTypeDateTime, true}, {24, false}};
    for (const Read& r : reads)
        EXPECT_EQ(layer->GetBlendModeBypass(static_cast<EZelType>(r.mType)), r.mBypassed) << r.mType;
}

TEST_F(AnimLayerTest, CreateCurveNodeOfARotation)
{
    KZelAnimLayer* layer = BaseLayer();
    KZelObject* cube = Animated();
    KZelProperty rotation = KZelProperty::Create(cube, DTLocalRotation, "Lcl Rotation");
    const zelVectorTemplate3<double> angles(10.0, 20.0, 30.0);
    rotation.Set(&angles, eZelTypeDouble3);
    rotation.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);

    // The property holds its angles before the node is made, and the channels start from them, so
    // Z reads 30. This one call also joins the node to the layer, the property and the scene, and
    // marks the property as animated.
    KZelAnimCurveNode* node = layer->CreateCurveNode(rotation);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), "R");
    EXPECT_EQ(node->GetChannelsCount(), 3u);
    EXPECT_DOUBLE_EQ(ReadDouble(node->FindProperty("d").Find("Z")), 30.0);
    EXPECT_TRUE(layer->IsMember(node));
    EXPECT_TRUE(rotation.IsConnectedSrcObject(node));
    EXPECT_TRUE(rotation.GetFlag(ZelPropertyFlags::eZelAnimated));
    EXPECT_EQ(node->GetScene(), mScene);
}

TEST_F(AnimLayerTest, CreateCurveNodeRefusals)
{
    KZelAnimLayer* inScene = BaseLayer();
    KZelAnimLayer* outside = Loose(KZelAnimLayer::Create(mManager, "outside"));
    KZelObject* cube = Animated();
    KZelProperty translation = cube->FindProperty("Lcl Translation");
    KZelProperty still = KZelProperty::Create(cube, DTDouble3, "Still");
    KZelProperty none;

    struct Case
    {
        const char* mWhat;
        KZelAnimLayer* mLayer;
        KZelProperty* mProperty;
    };
    // Each row breaks one condition: the still property is valid but never gets the animatable
    // flag, and the translation fails only because its layer is in no scene.
    const Case cases[] = {
        {"invalid property", inScene, &none},
        {"not animatable", inScene, &still},
        {"layer in no scene", outside, &translation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        EXPECT_EQ(c.mLayer->CreateCurveNode(*c.mProperty), nullptr);
        EXPECT_EQ(c.mLayer->GetMemberCount(), 0);
        EXPECT_FALSE(c.mProperty->GetFlag(ZelPropertyFlags::eZelAnimated));
    }
    // A curve node made before the refusal and left in the scene would be counted here.
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelAnimCurveNode::ClassId), 0);
}

TEST_F(AnimLayerTest, ClassRowAndStackMembership)
{
    const kZelClassId id = KZelAnimLayer::ClassId;
    EXPECT_STREQ(id.GetName(), "KZelAnimLayer");
    // Being a collection is what lets the layer hold curve nodes as members.
    EXPECT_EQ(id.GetParent(), KZelCollection::ClassId);
    EXPECT_EQ(mManager->FindZelFileClass("AnimationLayer", nullptr), id);

    KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take 001");
    KZelAnimLayer* base = KZelAnimLayer::Create(stack, "Base");
    KZelAnimLayer* upper = KZelAnimLayer::Create(stack, "Upper");
    ASSERT_TRUE(base && upper);
    EXPECT_EQ(base->GetNameWithNameSpacePrefix(), "AnimLayer::Base");
    // The index follows the order of creation, so the layer made first in a stack is its lowest.
    EXPECT_EQ(stack->GetSrcObject(KZelAnimLayer::ClassId, 0), base);
    EXPECT_EQ(stack->GetSrcObject(KZelAnimLayer::ClassId, 1), upper);
    // A layer made in a stack belongs to the stack's scene.
    EXPECT_EQ(upper->GetScene(), mScene);
    // The casts pick the overload, since a bare null would fit both. Either one answers null.
    EXPECT_EQ(KZelAnimLayer::Create(static_cast<KZelObject*>(nullptr), "none"), nullptr);
    EXPECT_EQ(KZelAnimLayer::Create(static_cast<KZelSdkManager*>(nullptr), "none"), nullptr);
}

} // namespace zeltest
