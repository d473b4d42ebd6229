/*
 * Checks the filter objects, which put a curve filter behind the object interface, so that a
 * manager or a scene can create, name and destroy them. The tests make an object, set its
 * parameters, run NeedApply or Apply in one of its forms (single curve, curve array, curve node,
 * object with stack, whole stack) and then read keys and last error back. A last error of -1
 * serves throughout as the sign that the wrapped filter was not reached. Two fixtures build the
 * animated input: one puts a rotation in a stack's layer, the other builds translation, rotation
 * and scaling nodes straight in the scene. Two tests control memory allocation instead, to look at
 * how the wrapped filter is freed and at an object that has none.
 */
#include "filterfixture.h"

#include "../../support/countingallocator.h"
#include "../../support/scopedallocationhooks.h"

#include "animation/filters/kzelkfcurvefilter.h"
#include "animation/filters/kzelkfcurvefilterconstantkeyreducer.h"
#include "animation/filters/kzelkfcurvefiltergimblekiller.h"
#include "animation/filters/kzelkfcurvefilterkeyreducer.h"
#include "animation/filters/kzelkfcurvefilterkeysync.h"
#include "animation/filters/kzelkfcurvefiltermatrixconverter.h"
#include "animation/filters/kzelkfcurvefilterresample.h"
#include "animation/filters/kzelkfcurvefilterscale.h"
#include "animation/filters/kzelkfcurvefiltertss.h"
#include "animation/filters/kzelkfcurvefilterunroll.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "object/kzeldatatype.h"
#include "object/kzelproperty.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace zeltest {
namespace {

// Adds to the filter fixture a way to make filter objects and an animated rotation. The two
// pointers at the end stay null until RotationInStack has run.
class FilterObjectTest : public FilterTest
{
protected:
    // Creates the object in the manager, not in the scene. A failed creation is only recorded here
    // and the null pointer still goes back, so a caller that can't go on must assert on it. The
    // fixture keeps no list of these objects.
    template <typename T>
    T* Make()
    {
        T* object = T::Create(mManager, "filter");
        EXPECT_NE(object, nullptr);
        return object;
    }

    /// Three keyed rotation curves of an object in a stack's base layer.
    KZelAnimStack* RotationInStack(KZelObject*& object, std::vector<KZelAnimCurve*>& curves)
    {
        // The stack belongs to the scene and the layer to the stack. The layer is also kept in
        // mLayer, because a later test adds another object's curve to the same layer.
        KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take");
        mLayer = KZelAnimLayer::Create(stack, "Base");
        KZelAnimLayer* layer = mLayer;
        object = KZelObject::Create(mScene, "cube");
        KZelProperty rotation = KZelProperty::Create(object, DTLocalRotation, "Lcl Rotation");
        // The property is marked animatable first, and then GetCurveNode is told by its second
        // argument to create the node in that layer if there is none.
        rotation.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
        KZelAnimCurveNode* node = rotation.GetCurveNode(layer, true);
        EXPECT_NE(node, nullptr);
        mNode = node;
        for (const char* channel : {"X", "Y", "Z"}) {
            KZelAnimCurve* curve = node->CreateCurve("R", channel);
            // From 0 to 350 degrees and back within two frames: each step is nearly a whole turn,
            // so a rotation filter has something to repair.
            Fill(*curve->GetKFCurve(), {{0, 0}, {1, 350}, {2, 0}});
            curves.push_back(curve);
        }
        return stack;
    }

    // Takes a copy of the key values for a comparison before and after. Key times, tangents and
    // interpolation are not in it, so it shows changed values and changed key counts only.
    static std::vector<std::vector<float>> Keys(const std::vector<KZelAnimCurve*>& curves)
    {
        std::vector<std::vector<float>> keys;
        for (KZelAnimCurve* curve : curves)
            keys.push_back(Values(*curve->GetKFCurve()));
        return keys;
    }

    KZelAnimLayer* mLayer = nullptr;
    KZelAnimCurveNode* mNode = nullptr;
};

TEST_F(FilterObjectTest, TheBareBaseAnswersNothingInEveryForm)
{
    KZelKFCurveFilter* base = Make<KZelKFCurveFilter>();
    ASSERT_NE(base, nullptr);
    // The filter's GetName hides the one of KZelObject. The plain call asks for the display name,
    // which the bare base lacks, and the qualified call below still finds the name given at
    // creation.
    EXPECT_EQ(base->GetName(), nullptr);
    EXPECT_STREQ(base->KZelObject::GetName(), "filter");
    KTime later = Frames(5);
    // The base ignores both setters: after frame 5 has been set, the start is still time zero.
    base->SetStartTime(later);
    base->SetStopTime(later);
    EXPECT_EQ(base->GetStartTime(), KTime(0));
    // Comparing addresses shows that both getters return a reference to one and the same time
    // object.
    EXPECT_EQ(&base->GetStartTime(), &base->GetStopTime());
    EXPECT_EQ(base->GetError(), nullptr);
    EXPECT_EQ(base->GetLastErrorID(), -1);
    EXPECT_EQ(base->GetLastErrorString(), nullptr);

    KFCurve* curve = Curve({{0, 1}, {1, 2}});
    KZelAnimCurve* sceneCurve = SceneCurve({{0, 1}, {1, 2}});
    KFCurveNode* node = Node("T", {"X"});
    KZelObject* object = nullptr;
    std::vector<KZelAnimCurve*> stackCurves;
    KZelAnimStack* stack = RotationInStack(object, stackCurves);
    EXPECT_EQ(base->GetStartKey(*curve), 0);
    EXPECT_EQ(base->GetStopKey(*sceneCurve), 0);
    for (bool apply : {false, true}) {
        SCOPED_TRACE(apply);
        // Sends the same arguments to Apply or to NeedApply, and the argument types select the
        // overload. The eight calls below therefore cover eight forms twice, sixteen calls in all.
        const auto run = [&](auto&&... arguments) {
            return apply ? base->Apply(arguments...) : base->NeedApply(arguments...);
        };
        EXPECT_FALSE(run(*curve));
        EXPECT_FALSE(run(&curve, 1));
        EXPECT_FALSE(run(*node, true));
        EXPECT_FALSE(run(*sceneCurve));
        EXPECT_FALSE(run(&sceneCurve, 1));
        EXPECT_FALSE(run(*mNode));
        EXPECT_FALSE(run(object, stack));
        EXPECT_FALSE(run(stack));
    }
    // The pass with apply set has run by now, so unchanged values show that Apply left the curve
    // alone too.
    EXPECT_EQ(Values(*curve), (std::vector<float>{1, 2}));
    base->Destroy();
}

TEST_F(FilterObjectTest, EachObjectCarriesTheDisplayNameOfItsFilter)
{
    // The table holds functions instead of objects, so each object is created within its own turn
    // of the loop and destroyed at the end of it.
    const std::vector<std::pair<std::function<KZelKFCurveFilter*()>, std::string>> cases = {
        {[this] { return Make<KZelKFCurveFilterKeyReducer>(); }, "Bezier Fit/Key Reducer"},
        {[this] { return Make<KZelKFCurveFilterConstantKeyReducer>(); }, "Constant Key Reducer"},
        {[this] { return Make<KZelKFCurveFilterMatrixConverter>(); }, "FCurve Matrix Converter"},
        {[this] { return Make<KZelKFCurveFilterResample>(); }, "FCurve Resample"},
        {[this] { return Make<KZelKFCurveFilterUnroll>(); }, "Unroll Filter"},
        {[this] { return Make<KZelKFCurveFilterGimbleKiller>(); }, "Gimble Killer"},
        {[this] { return Make<KZelKFCurveFilterTSS>(); }, "TimeShiftAndScaleFilter"},
        {[this] { return Make<KZelKFCurveFilterKeySync>(); }, "FCurve Key Synchronizer"},
        {[this] { return Make<KZelKFCurveFilterScale>(); }, "Filter Scale"},
    };
    for (const auto& c : cases) {
        KZelKFCurveFilter* object = c.first();
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetName(), c.second.c_str());
        EXPECT_STREQ(object->KZelObject::GetName(), "filter");
        // The span is the wrapped filter's.
        KTime start = Frames(3);
        // The bare base would drop this value and answer zero, so getting frame 3 back shows that
        // the call was passed on.
        object->SetStartTime(start);
        EXPECT_EQ(object->GetStartTime(), start) << c.second;
        // The error object comes from the wrapped filter too; the bare base returns null here.
        EXPECT_NE(object->GetError(), nullptr);
        object->Destroy();
    }
}

TEST_F(FilterObjectTest, AccessorsReachTheWrappedFilter)
{
    KZelKFCurveFilterScale* scale = Make<KZelKFCurveFilterScale>();
    // The factor multiplies each key value: 1 becomes 2.5 and -4 becomes -10. Both results are
    // exact in a float, so the vectors can be compared without a tolerance.
    scale->SetScale(2.5f);
    EXPECT_EQ(scale->GetScale(), 2.5f);
    KZelAnimCurve* curve = SceneCurve({{0, 1}, {1, -4}});
    EXPECT_TRUE(scale->Apply(*curve));
    EXPECT_EQ(Values(*curve->GetKFCurve()), (std::vector<float>{2.5f, -10.0f}));

    KZelKFCurveFilterResample* resample = Make<KZelKFCurveFilterResample>();
    // Read before any setter runs, so this is the default period. It equals one frame at 30 frames
    // per second, the time mode that the fixture sets before the object is made.
    EXPECT_EQ(resample->GetPeriodTime(), Frames(1));
    KTime period = Frames(2);
    resample->SetPeriodTime(period);
    resample->SetKeysOnFrame(true);
    resample->SetIntelligentMode(true);
    EXPECT_EQ(resample->GetPeriodTime(), period);
    EXPECT_TRUE(resample->GetKeysOnFrame());
    EXPECT_TRUE(resample->GetIntelligentMode());

    KZelKFCurveFilterMatrixConverter* converter = Make<KZelKFCurveFilterMatrixConverter>();
    // These two are defaults as well: forcing is off and unrolling is on until a caller changes
    // them.
    EXPECT_FALSE(converter->GetForceApply());
    EXPECT_TRUE(converter->GetApplyUnroll());
    KZelXMatrix pivot;
    pivot.SetT(KZelVector4(1, 2, 3));
    // The matrix is written and read under the same id, so the copy in out must equal pivot,
    // translation included.
    converter->SetSourceMatrix(KZelKFCurveFilterMatrixConverter::EMatrixID(11), pivot);
    KZelXMatrix out;
    converter->GetSourceMatrix(KZelKFCurveFilterMatrixConverter::EMatrixID(11), out);
    EXPECT_EQ(out, pivot);
    converter->SetForceApply(true);
    EXPECT_TRUE(converter->GetForceApply());

    KZelKFCurveFilterConstantKeyReducer* reducer = Make<KZelKFCurveFilterConstantKeyReducer>();
    // One half has an exact binary form, so the equality below holds even if the value passes
    // through a float.
    reducer->SetValueTolerance(0.5);
    reducer->SetKeepOneKey(true);
    EXPECT_EQ(reducer->GetValueTolerance(), 0.5);
    EXPECT_TRUE(reducer->GetKeepOneKey());
}

TEST_F(FilterObjectTest, ResetIsTheWrappedFilters)
{
    // Reset means something different for each filter. This one gets its whole time span back but
    // keeps its shift and scale.
    KZelKFCurveFilterTSS* tss = Make<KZelKFCurveFilterTSS>();
    KTime shift = Frames(4);
    KTime start = Frames(1);
    tss->SetShift(shift);
    tss->SetScale(2.0);
    tss->SetStartTime(start);
    tss->Reset();
    EXPECT_EQ(tss->GetStartTime(), KFCURVEFILTER_LOWEST_TIME);
    EXPECT_EQ(tss->GetStopTime(), KFCURVEFILTER_HIGHEST_TIME);
    EXPECT_EQ(tss->GetShift(), shift);
    EXPECT_EQ(tss->GetScale(), 2.0);

    KZelKFCurveFilterScale* scale = Make<KZelKFCurveFilterScale>();
    scale->SetScale(3.0f);
    // Here Reset does touch the factor: it drops from 3 to 0, so a caller who reuses the object
    // must set the scale again.
    scale->Reset();
    EXPECT_EQ(scale->GetScale(), 0.0f);
}

TEST_F(FilterObjectTest, ArrayFormsSkipNullsAndLeaveAnEmptyArrayToNobody)
{
    KZelKFCurveFilterKeySync* sync = Make<KZelKFCurveFilterKeySync>();
    KZelAnimCurve* a = SceneCurve({{0, 0}, {2, 2}});
    KZelAnimCurve* b = SceneCurve({{0, 0}, {1, 1}, {2, 2}});
    // An array with nothing but nulls counts as empty, whatever length is passed with it.
    KZelAnimCurve* none[2] = {nullptr, nullptr};
    EXPECT_FALSE(sync->Apply(none, 2));
    EXPECT_FALSE(sync->Apply(none, 0));
    EXPECT_FALSE(sync->Apply(static_cast<KZelAnimCurve**>(nullptr), 2));
    EXPECT_EQ(sync->GetLastErrorID(), -1) << "the wrapped filter was not called";

    // The null between the two curves is skipped, and a and b are synchronised as if they were
    // neighbours.
    KZelAnimCurve* both[3] = {a, nullptr, b};
    EXPECT_TRUE(sync->NeedApply(both, 3));
    // NeedApply has answered true but a still has its two keys; the missing one arrives only with
    // Apply.
    EXPECT_EQ(a->KeyGetCount(), 2);
    EXPECT_TRUE(sync->Apply(both, 3));
    // Curve a takes over the key at frame 1 from b. Both now have keys at 0, 1 and 2, which is why
    // the next NeedApply answers false.
    EXPECT_EQ(TimesInFrames(*a->GetKFCurve()), (std::vector<double>{0, 1, 2}));
    EXPECT_FALSE(sync->NeedApply(both, 3));
    // The stop key is an index, not a count: the last of three keys has index 2.
    EXPECT_EQ(sync->GetStopKey(*a), 2);
}

TEST_F(FilterObjectTest, NeedApplyNeverChangesACurve)
{
    const std::vector<std::function<KZelKFCurveFilter*()>> makers = {
        [this] { return Make<KZelKFCurveFilterKeyReducer>(); },
        [this] { return Make<KZelKFCurveFilterConstantKeyReducer>(); },
        [this] { return Make<KZelKFCurveFilterMatrixConverter>(); },
        [this] { return Make<KZelKFCurveFilterResample>(); },
        [this] { return Make<KZelKFCurveFilterUnroll>(); },
        [this] { return Make<KZelKFCurveFilterGimbleKiller>(); },
        [this] { return Make<KZelKFCurveFilterTSS>(); },
        [this] { return Make<KZelKFCurveFilterKeySync>(); },
        [this] { return Make<KZelKFCurveFilterScale>(); },
    };
    for (const auto& make : makers) {
        KZelKFCurveFilter* object = make();
        SCOPED_TRACE(object->GetName());
        std::vector<KZelAnimCurve*> curves;
        // Nine curves are what the matrix converter takes, and the first three or the first alone
        // suit other filters. The keys offer varied work: two equal neighbours, a key between
        // frames and a jump from 1 to 370.
        for (int i = 0; i < 9; ++i)
            curves.push_back(SceneCurve({{0, 0}, {1, 1}, {1.5, 1}, {2, 370}, {3, 1}}));
        const auto before = Keys(curves);
        // The answers are not looked at, since they differ from filter to filter. What counts is
        // that no value or key count has changed after the three calls.
        object->NeedApply(curves.data(), 9);
        object->NeedApply(curves.data(), 3);
        object->NeedApply(*curves[0]);
        EXPECT_EQ(Keys(curves), before);
    }
}

TEST_F(FilterObjectTest, GimbalObjectLeavesStacksAloneButTakesAnObjectsCurves)
{
    KZelKFCurveFilterGimbleKiller* gimbal = Make<KZelKFCurveFilterGimbleKiller>();
    KZelObject* object = nullptr;
    std::vector<KZelAnimCurve*> curves;
    KZelAnimStack* stack = RotationInStack(object, curves);
    const auto before = Keys(curves);
    // The stack form answers false by itself. The last error is still -1 afterwards, so the
    // wrapped filter had no part in the refusal.
    EXPECT_FALSE(gimbal->Apply(stack));
    EXPECT_FALSE(gimbal->NeedApply(stack));
    EXPECT_EQ(gimbal->GetLastErrorID(), -1);
    EXPECT_EQ(Keys(curves), before);

    // The object's three rotation curves go to the wrapped filter at once.
    EXPECT_TRUE(gimbal->Apply(object, stack));
    EXPECT_NE(gimbal->GetLastErrorID(), 3);

    // A fourth curve in the stack: the wrapped filter refuses anything but three.
    KZelObject* other = KZelObject::Create(mScene, "other");
    KZelProperty rotation = KZelProperty::Create(other, DTLocalRotation, "Lcl Rotation");
    rotation.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    KZelAnimCurveNode* node = rotation.GetCurveNode(mLayer, true);
    // The new curve goes into the layer of the first object, so the stack now holds 3 + 1 = 4
    // curves.
    Fill(*node->CreateCurve("R", "X")->GetKFCurve(), {{0, 1}});
    KZelKFCurveFilterUnroll* unroll = Make<KZelKFCurveFilterUnroll>();
    EXPECT_FALSE(unroll->Apply(stack));
    KZelKFCurveFilterScale* scale = Make<KZelKFCurveFilterScale>();
    scale->SetScale(2.0f);
    // Scaling has no rule about the number of curves, so the stack that the unroll filter refused
    // is accepted here. The fourth curve's only key goes from 1 to 2.
    EXPECT_TRUE(scale->Apply(stack));
    EXPECT_EQ(Values(*node->GetCurve(0)->GetKFCurve()), (std::vector<float>{2}));
    // A null stack or a null object gives a plain false, even though the filter itself is ready to
    // run.
    EXPECT_FALSE(scale->Apply(static_cast<KZelAnimStack*>(nullptr)));
    EXPECT_FALSE(scale->Apply(nullptr, stack));
}

TEST_F(FilterObjectTest, GimbalArrayFormWantsExactlyThreeCurves)
{
    KZelKFCurveFilterGimbleKiller* gimbal = Make<KZelKFCurveFilterGimbleKiller>();
    KZelAnimCurve* curves[2] = {SceneCurve({{0, 0}}), SceneCurve({{0, 0}})};
    EXPECT_FALSE(gimbal->Apply(curves, 2));
    // This is the text of the curve-engine filter, which speaks of KFCurve; the scene filter words
    // the same refusal differently. The object's array form thus ends in the curve-engine family.
    EXPECT_STREQ(gimbal->GetLastErrorString(), "Need 3 KFCurve to apply a gimble killer filter.");
}

TEST_F(FilterObjectTest, TheMatrixConverterObjectConvertsNineCurvesOnly)
{
    KZelKFCurveFilterMatrixConverter* converter = Make<KZelKFCurveFilterMatrixConverter>();
    KTime period = Frames(1);
    converter->SetResamplingPeriod(period);
    KZelXMatrix outer;
    outer.SetT(KZelVector4(1, 0, 0));
    converter->SetSourceMatrix(KZelKFCurveFilterMatrixConverter::EMatrixID(0), outer);
    std::vector<KZelAnimCurve*> curves;
    // Only the first curve, translation X, gets keys. The other eight stay empty and count through
    // their constant value.
    for (int i = 0; i < 9; ++i)
        curves.push_back(SceneCurve(i == 0 ? FrameKeys{{0, 0}, {2, 2}} : FrameKeys{}));
    // The last three curves are the scaling. They are set to 1 so that the matrices built from
    // them keep their size.
    for (int i = 6; i < 9; ++i)
        curves[i]->GetKFCurve()->SetValue(1.0f);
    // The two refusals differ in their error: a single curve gives 2, a wrong number of curves
    // gives 3.
    EXPECT_FALSE(converter->Apply(*curves[0]));
    EXPECT_EQ(converter->GetLastErrorID(), 2);
    EXPECT_FALSE(converter->Apply(curves.data(), 8));
    EXPECT_EQ(converter->GetLastErrorID(), 3);
    ASSERT_TRUE(converter->Apply(curves.data(), 9));
    // Translation X runs from 0 to 2 over two frames, so one key per frame samples 0, 1 and 2. The
    // outer matrix moves each by 1, which gives 1, 2 and 3.
    EXPECT_EQ(Values(*curves[0]->GetKFCurve()), (std::vector<float>{1, 2, 3}));
}

TEST(FilterObjectMemory, DestroyFreesTheWrappedFilter)
{
    // A plain test without the fixture: the counting must be in place before the manager exists,
    // so that its allocations are seen from the start.
    CountingAllocator counting;
    ASSERT_TRUE(counting.Installed());
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    // The class's shared records are made by the first object.
    KZelKFCurveFilterMatrixConverter::Create(manager, "warm-up")->Destroy();
    // Taken after the warm-up object, because blocks that outlive that object would otherwise look
    // like a leak of the second one.
    const size_t before = CountingAllocator::Live().size();
    KZelKFCurveFilterMatrixConverter* converter = KZelKFCurveFilterMatrixConverter::Create(manager, "converter");
    ASSERT_NE(converter, nullptr);
    // A display name exists only when the wrapped filter does. Without this check the test could
    // pass with no filter there to be freed.
    ASSERT_NE(converter->GetName(), nullptr);
    converter->Destroy();
    EXPECT_EQ(CountingAllocator::Live().size(), before);
    manager->Destroy();
}

TEST_F(FilterObjectTest, CreatingInAContainerConnectsToIt)
{
    // The cast picks the Create overload that takes a container object. With a null container of
    // the same type, the last line of the test gets no object at all.
    KZelKFCurveFilterScale* scale = KZelKFCurveFilterScale::Create(static_cast<KZelObject*>(mScene), "scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_TRUE(mScene->IsConnectedSrcObject(scale));
    EXPECT_STREQ(scale->GetName(), "Filter Scale");
    EXPECT_EQ(KZelKFCurveFilterScale::Create(static_cast<KZelObject*>(nullptr), "scale"), nullptr);
}

TEST_F(FilterObjectTest, AnObjectWithoutItsFilterAnswersAsTheBase)
{
    // Let the object's own allocations through one by one until only the filter's fails.
    bool seen = false;
    // Each round allows one more allocation than the round before. The loop ends at the first
    // object that exists without its filter, or after 63 rounds.
    for (int allowed = 1; allowed < 64 && !seen; ++allowed) {
        KZelPlug* plug = nullptr;
        {
            // The limit holds only within these braces. The checks and Destroy below need memory
            // again and must run outside them.
            ScopedAllocationHooks hooks(allowed);
            plug = KZelKFCurveFilterScale::SdkManagerCreate(*mManager, "scale", nullptr, nullptr, nullptr);
        }
        // If the object itself could not be made, plug is null, the cast gives null as well and
        // the next round tries with a higher limit.
        KZelKFCurveFilterScale* scale = dynamic_cast<KZelKFCurveFilterScale*>(plug);
        if (!scale)
            continue;
        // A null display name marks the wanted state: the object is there, its filter is not. With
        // a name present the object is complete and is just destroyed.
        if (scale->GetName() == nullptr) {
            seen = true;
            KZelAnimCurve* curve = SceneCurve({{0, 1}});
            scale->SetScale(2.0f);
            // The setter had nowhere to store 2, so the getter answers 0. The calls that follow
            // give the same answers as the bare base.
            EXPECT_EQ(scale->GetScale(), 0.0f);
            EXPECT_FALSE(scale->Apply(*curve));
            EXPECT_FALSE(scale->Apply(&curve, 1));
            EXPECT_EQ(scale->GetLastErrorID(), -1);
            EXPECT_EQ(scale->GetError(), nullptr);
            EXPECT_EQ(scale->GetStartTime(), KTime(0));
            EXPECT_EQ(Values(*curve->GetKFCurve()), (std::vector<float>{1}));
        }
        scale->Destroy();
    }
    // Without this the test would pass unnoticed if no limit ever produced such an object.
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace zeltest

namespace zeltest {
namespace {

// Supplies curve nodes that are made without any stack or layer, for the forms that take one node
// or an array of three.
class FilterObjectNodeTest : public FilterObjectTest
{
protected:
    /// The translation, rotation and scaling nodes of an object, each channel keyed.
    void TransformNodes(KZelAnimCurveNode* nodes[3])
    {
        KZelObject* object = KZelObject::Create(mScene, "cube");
        // Types and names are matched by index, and the order translation, rotation, scaling is
        // also the order in which the converter takes its three nodes.
        KZelDataType* types[3] = {&DTLocalTranslation, &DTLocalRotation, &DTLocalScaling};
        const char* names[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
        for (int n = 0; n < 3; ++n) {
            KZelProperty property = KZelProperty::Create(object, *types[n], names[n]);
            property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
            nodes[n] = KZelAnimCurveNode::CreateTypedCurveNode(property, mScene);
            // A fatal assertion leaves only this helper, not the test that called it. Callers
            // therefore wrap the call in ASSERT_NO_FATAL_FAILURE before they use the nodes.
            ASSERT_NE(nodes[n], nullptr);
            for (unsigned int c = 0; c < 3; ++c) {
                KZelAnimCurve* curve = nodes[n]->CreateCurve(nodes[n]->GetName(), c);
                ASSERT_NE(curve, nullptr);
                // Scaling starts at 1 and the other two at 0. With the second key this gives 0 to
                // 2, 4 and 6 for translation X, Y and Z, and 1 to 3, 5 and 7 for scaling.
                const float base = n == 2 ? 1.0f : 0.0f;
                Fill(*curve->GetKFCurve(), {{0, base}, {2, base + 2 * (c + 1)}});
            }
        }
    }
};

TEST_F(FilterObjectNodeTest, NodeFormsWorkOnTheCurveNodesBridge)
{
    KZelAnimCurveNode* nodes[3];
    ASSERT_NO_FATAL_FAILURE(TransformNodes(nodes));
    KZelKFCurveFilterScale* scale = Make<KZelKFCurveFilterScale>();
    scale->SetScale(2.0f);
    EXPECT_TRUE(scale->NeedApply(*nodes[0]));
    EXPECT_TRUE(scale->Apply(*nodes[0]));
    // Channel 1 is Y with keys 0 and 4, and doubling gives 0 and 8.
    EXPECT_EQ(Values(*nodes[0]->GetCurve(1)->GetKFCurve()), (std::vector<float>{0, 8}));

    KZelKFCurveFilterMatrixConverter* converter = Make<KZelKFCurveFilterMatrixConverter>();
    // The converter needs all three nodes together, so a single one is refused by both calls.
    EXPECT_FALSE(converter->Apply(*nodes[0]));
    EXPECT_FALSE(converter->NeedApply(*nodes[0]));
}

TEST_F(FilterObjectNodeTest, TheMatrixConverterObjectConvertsThreeNodes)
{
    KZelAnimCurveNode* nodes[3];
    ASSERT_NO_FATAL_FAILURE(TransformNodes(nodes));
    KZelKFCurveFilterMatrixConverter* converter = Make<KZelKFCurveFilterMatrixConverter>();
    KTime period = Frames(1);
    converter->SetResamplingPeriod(period);
    // With the reducer off, every resampled key stays, even on a channel whose value doesn't
    // change.
    converter->SetApplyConstantKeyReducer(false);
    KZelXMatrix outer;
    outer.SetT(KZelVector4(1, 0, -1));
    converter->SetSourceMatrix(KZelKFCurveFilterMatrixConverter::EMatrixID(0), outer);
    EXPECT_TRUE(converter->NeedApply(nodes));
    // The question alone has not resampled anything: the two original keys are still there.
    EXPECT_EQ(nodes[0]->GetCurve(0)->KeyGetCount(), 2);
    ASSERT_TRUE(converter->Apply(nodes));
    EXPECT_EQ(Values(*nodes[0]->GetCurve(0)->GetKFCurve()), (std::vector<float>{1, 2, 3}));
    // Translation Z runs from 0 to 6, so the samples are 0, 3 and 6, and the outer matrix lowers
    // each by 1. The scaling checked next keeps its 1, 2, 3, since a pure translation doesn't
    // affect it.
    EXPECT_EQ(Values(*nodes[0]->GetCurve(2)->GetKFCurve()), (std::vector<float>{-1, 2, 5}));
    EXPECT_EQ(Values(*nodes[2]->GetCurve(0)->GetKFCurve()), (std::vector<float>{1, 2, 3}));

    // A missing node makes the whole call fail; it is not skipped as a null in the key
    // synchroniser's curve array is.
    KZelAnimCurveNode* missing[3] = {nodes[0], nullptr, nodes[2]};
    EXPECT_FALSE(converter->Apply(missing));
    EXPECT_FALSE(converter->NeedApply(missing));
}

TEST_F(FilterObjectNodeTest, AQuaternionRotationIsEvaluatedAsAWhole)
{
    KZelAnimCurveNode* nodes[3];
    ASSERT_NO_FATAL_FAILURE(TransformNodes(nodes));
    ASSERT_TRUE(nodes[1]->SetQuaternionInterpolation(2));
    // Far apart, so that the quaternion path leaves the Euler one.
    Fill(*nodes[1]->GetCurve(0)->GetKFCurve(), {{2, 120}});
    Fill(*nodes[1]->GetCurve(1)->GetKFCurve(), {{2, 80}});
    // The expected rotations must be taken now, because Apply replaces the keys of these same
    // curves.
    std::vector<std::array<double, 3>> expected;
    for (int frame = 0; frame <= 2; ++frame) {
        std::array<double, 3> values;
        // Samples frames 0, 0.5 and 1, the same half-frame grid that the filter is given below, so
        // key k of the result belongs to entry k.
        nodes[1]->Evaluate(values.data(), Frames(frame * 0.5));
        expected.push_back(values);
    }
    KZelAnimCurveFilterMatrixConverter filter;
    KTime period = Frames(0.5);
    filter.SetResamplingPeriod(period);
    filter.SetForceApply(true);
    // Unrolling could move angles by whole turns and the reducer could drop keys; either would
    // break the comparison key by key.
    filter.SetApplyUnroll(false);
    filter.SetApplyConstantKeyReducer(false);
    ASSERT_TRUE(filter.Apply(nodes));
    for (int k = 0; k < 3; ++k) {
        for (unsigned int c = 0; c < 3; ++c)
            EXPECT_NEAR(nodes[1]->GetCurve(c)->KeyGetValue(k), expected[k][c], 1e-3) << k << c;
    }
}

} // namespace
} // namespace zeltest
