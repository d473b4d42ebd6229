/*
 * Tests how a marker's type decides which extra properties exist: an optical marker has Occlusion,
 * an IK effector the two reach properties. SetType adds and removes them, the default-value
 * accessors answer for the current type, and Reset changes the type without touching the extras.
 * Extras are found by name, so one that already exists keeps its value when its type is set. The
 * last test turns to the node holding the marker, whose multi-layer flag and multi-take mode
 * depend on the marker's type.
 */
#include "../support/managerfixture.h"

#include "scene/kzelmarker.h"
#include "scene/kzelnode.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;

namespace {

class MarkerTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        mMarker = KZelMarker::Create(mManager, "marker");
        ASSERT_NE(mMarker, nullptr);
    }
    bool Has(const char* name) const { return mMarker->FindProperty(name).IsValid(); }
    // Starts from -1.0, a value no test stores, so a read that writes nothing cannot pass for 0.
    double Value(const char* name) const
    {
        double value = -1.0;
        mMarker->FindProperty(name).Get(&value, eZelTypeDouble);
        return value;
    }

    KZelMarker* mMarker = nullptr;
};

// These must match the names the marker gives its properties, since both the lookups and the
// property made by hand below go by name.
const char* const kOcclusion = "Occlusion";
const char* const kReachT = "IK Reach Translation";
const char* const kReachR = "IK Reach Rotation";

} // namespace

TEST_F(MarkerTest, ANewMarkerIsARedStandardMarker)
{
    EXPECT_EQ(mMarker->GetType(), KZelMarker::eMarkerStandard);
    const zelVectorTemplate3<double> color = mMarker->Color.Get();
    EXPECT_EQ(color, zelVectorTemplate3<double>(1.0, 0.0, 0.0));
    EXPECT_EQ(mMarker->Look.Get(), KZelMarker::eLookCube);
    EXPECT_FALSE(mMarker->DrawLink.Get());
    EXPECT_FALSE(mMarker->ShowLabel.Get());
    EXPECT_EQ(mMarker->IKPivot.Get(), zelVectorTemplate3<double>(0.0));
    EXPECT_FALSE(Has(kOcclusion));
    EXPECT_FALSE(Has(kReachT));
    EXPECT_EQ(mMarker->GetOcclusion(), nullptr);
}

// Each step: the type set, then which extras exist.
TEST_F(MarkerTest, TheTypeKeepsItsExtraPropertiesInStep)
{
    struct Step
    {
        KZelMarker::EType mType;
        bool mOcclusion;
        bool mReach;
    } const steps[] = {
        {KZelMarker::eMarkerOptical, true, false},     {KZelMarker::eMarkerIKEffector, false, true},
        {KZelMarker::eMarkerStandard, false, false},   {KZelMarker::eMarkerIKEffector, false, true},
        {KZelMarker::eMarkerFKEffector, false, false}, {KZelMarker::eMarkerOptical, true, false},
    };
    // The same marker goes through all the steps, so a step also checks that the extras of the one
    // before are removed. Neighbouring steps must differ, because SetType with the current type
    // does nothing.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mType);
        mMarker->SetType(step.mType);
        EXPECT_EQ(mMarker->GetType(), step.mType);
        EXPECT_EQ(Has(kOcclusion), step.mOcclusion);
        EXPECT_EQ(Has(kReachT), step.mReach);
        EXPECT_EQ(Has(kReachR), step.mReach);
        for (const char* name : {kOcclusion, kReachT, kReachR}) {
            const KZelProperty extra = mMarker->FindProperty(name);
            if (!extra.IsValid())
                continue;
            EXPECT_TRUE(extra.GetFlag(ZelPropertyFlags::eZelAnimatable)) << name;
            EXPECT_EQ(Value(name), 0.0) << name;
        }
    }
    // Relies on the last step being an optical one.
    EXPECT_TRUE(mMarker->FindProperty(kOcclusion).GetPropertyDataType() == DTOcclusion);
}

TEST_F(MarkerTest, DefaultValuesAnswerOnlyForTheirType)
{
    mMarker->SetType(KZelMarker::eMarkerOptical);
    EXPECT_EQ(mMarker->GetDefaultOcclusion(), 0.0);
    mMarker->SetDefaultOcclusion(0.5);
    EXPECT_EQ(mMarker->GetDefaultOcclusion(), 0.5);

    // An IK reach that exists on an optical marker is not its business.
    const double two = 2.0;
    // The getter must answer 0 and not the stored 2, and the setter must leave that 2 alone. The
    // later SetType adopts this property by its name instead of making a new one at 0.
    KZelProperty::Create(mMarker, DTIKReachTranslation, kReachT).Set(&two, eZelTypeDouble);
    EXPECT_EQ(mMarker->GetDefaultIKReachTranslation(), 0.0);
    mMarker->SetDefaultIKReachTranslation(3.0);
    EXPECT_EQ(Value(kReachT), 2.0);

    mMarker->SetType(KZelMarker::eMarkerIKEffector);
    EXPECT_EQ(mMarker->GetDefaultOcclusion(), 0.0);
    EXPECT_EQ(mMarker->GetDefaultIKReachTranslation(), 2.0) << "an existing property keeps its value";
    mMarker->SetDefaultIKReachRotation(0.25);
    EXPECT_EQ(mMarker->GetDefaultIKReachRotation(), 0.25);
}

TEST_F(MarkerTest, ThePropertyGettersShareOneHandle)
{
    mMarker->SetType(KZelMarker::eMarkerIKEffector);
    KZelProperty* translation = mMarker->GetIKReachTranslation();
    ASSERT_NE(translation, nullptr);
    EXPECT_STREQ(translation->GetCStrName(), kReachT);
    // The second getter points the shared handle at another property, so translation now reads as
    // the rotation. A caller has to finish with the first property before asking for the second.
    KZelProperty* rotation = mMarker->GetIKReachRotation();
    EXPECT_EQ(rotation, translation);
    EXPECT_STREQ(translation->GetCStrName(), kReachR);
    EXPECT_EQ(mMarker->GetOcclusion(), nullptr);
}

TEST_F(MarkerTest, ResetMakesAStandardMarkerAndKeepsTheExtras)
{
    mMarker->SetType(KZelMarker::eMarkerOptical);
    mMarker->SetDefaultOcclusion(0.75);
    mMarker->Size.Set(3.0);
    mMarker->Look.Set(KZelMarker::eLookBone);
    KZelColor blue(0.0, 0.0, 1.0, 0.2);
    mMarker->SetDefaultColor(blue);
    // Unlike a change of type through SetType, Reset leaves Occlusion in place, so the later
    // switch to optical finds 0.75 instead of starting at 0.
    mMarker->Reset();
    EXPECT_EQ(mMarker->GetType(), KZelMarker::eMarkerStandard);
    EXPECT_EQ(mMarker->Size.Get(), 100.0);
    EXPECT_EQ(mMarker->Look.Get(), KZelMarker::eLookCube);
    KZelColor color;
    // The getter fills its argument and returns a reference to that same object.
    EXPECT_EQ(&mMarker->GetDefaultColor(color), &color);
    EXPECT_EQ(color, KZelColor(1.0, 0.0, 0.0, 1.0));
    ASSERT_TRUE(Has(kOcclusion));
    mMarker->SetType(KZelMarker::eMarkerOptical);
    EXPECT_EQ(mMarker->GetDefaultOcclusion(), 0.75) << "found again with its value";
}

TEST_F(MarkerTest, TheColourDropsItsAlpha)
{
    // Red, green and blue survive the round trip, while the alpha of 0.2 comes back as 1.0.
    KZelColor color(0.1, 0.2, 0.3, 0.2);
    mMarker->SetDefaultColor(color);
    KZelColor read;
    mMarker->GetDefaultColor(read);
    EXPECT_EQ(read, KZelColor(0.1, 0.2, 0.3, 1.0));
}

TEST_F(MarkerTest, SetTypeWithTheCurrentTypeOrAnUnknownOneDoesNothing)
{
    mMarker->SetType(KZelMarker::eMarkerOptical);
    // Removes the property without changing the type, which stays optical, so the next SetType
    // sees nothing to do.
    mMarker->GetOcclusion()->Destroy();
    mMarker->SetType(KZelMarker::eMarkerOptical);
    EXPECT_FALSE(Has(kOcclusion)) << "the current type: not even the missing property comes back";

    mMarker->SetType(KZelMarker::eMarkerIKEffector);
    // Tried on an IK effector, so that an unknown value taken as a change would show in the lost
    // reach properties.
    for (int bad : {-1, 4, 1000}) {
        SCOPED_TRACE(bad);
        mMarker->SetType(static_cast<KZelMarker::EType>(bad));
        EXPECT_EQ(mMarker->GetType(), KZelMarker::eMarkerIKEffector);
        EXPECT_TRUE(Has(kReachT));
        EXPECT_STREQ(mMarker->GetTypeName(), "IKEffector");
    }
}

TEST_F(MarkerTest, CopyTakesTheTypeAndTheSourcesProperties)
{
    KZelMarker* optical = KZelMarker::Create(mManager, "optical");
    optical->SetType(KZelMarker::eMarkerOptical);
    optical->SetDefaultOcclusion(0.3);
    optical->Size.Set(9.0);
    // mMarker is still a standard marker without Occlusion, so Copy has to bring the property
    // along with the type.
    mMarker->Copy(*optical);
    EXPECT_EQ(mMarker->GetType(), KZelMarker::eMarkerOptical);
    EXPECT_EQ(mMarker->GetDefaultOcclusion(), 0.3);
    EXPECT_EQ(mMarker->Size.Get(), 9.0);
}

// The node's multi-layer flag and multi-take mode follow its default attribute's marker type.
TEST_F(MarkerTest, ANodeTakesItsMultiModesFromItsMarker)
{
    struct Case
    {
        KZelMarker::EType mType;
        bool mMultiLayer;
        KZelNode::EMultiTakeMode mMultiTake;
    } const cases[] = {
        {KZelMarker::eMarkerStandard, false, KZelNode::eMultiTake},
        {KZelMarker::eMarkerOptical, false, KZelNode::eOldMultiTake},
        {KZelMarker::eMarkerFKEffector, true, KZelNode::eMultiTake},
        {KZelMarker::eMarkerIKEffector, true, KZelNode::eMultiTake},
    };
    KZelNode* node = KZelNode::Create(mManager, "node");
    // One node takes the markers in turn, so a mode left over from the one before would show, such
    // as eOldMultiTake when the FK effector follows the optical marker.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mType);
        KZelMarker* marker = KZelMarker::Create(mManager, "marker");
        marker->SetType(c.mType);
        node->SetNodeAttribute(marker);
        EXPECT_EQ(node->GetMultiLayer(), c.mMultiLayer);
        EXPECT_EQ(node->GetMultiTakeMode(), c.mMultiTake);
    }
    // Without an attribute both modes return to what a standard marker gives; the IK effector just
    // before had left the multi-layer flag true.
    node->SetNodeAttribute(nullptr);
    EXPECT_FALSE(node->GetMultiLayer());
    EXPECT_EQ(node->GetMultiTakeMode(), KZelNode::eMultiTake);
}
