/*
 * Gives animation tests a manager whose curves are plain in-memory lists of keys, and a scene to
 * build in. SetUp swaps the curve class's creation function before it makes the scene, and the
 * unchecked cast in Curve depends on that swap. What a test makes outside the scene is handed to
 * Loose, and TearDown destroys those objects first, then the scene, then lets the base fixture
 * finish.
 */
#ifndef ZEL_TESTS_ANIMATION_ANIMATIONFIXTURE_H
#define ZEL_TESTS_ANIMATION_ANIMATIONFIXTURE_H

#include "../support/managerfixture.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

namespace zeltest {

using namespace zelsdk_2012_0;

/// A curve implementation for the tests: keys are times and values kept in time order;
/// everything else answers neutral values. The fixture makes it the class registry's
/// KZelAnimCurve, in place of the implementation over the curve engine.
class TestCurve : public KZelAnimCurve
{
public:
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from, const char*,
                                      const char*)
    {
        // The object is constructed in place in memory from the SDK's allocator. When the
        // allocation fails, nothing is constructed and FinishCreate receives null.
        void* memory = ZelSdkMalloc(sizeof(TestCurve));
        return FinishCreate(memory ? new (memory) TestCurve(manager, name) : nullptr, from);
    }

    /// Adds a key of that value at that time.
    int Key(KTime time, float value)
    {
        // lower_bound finds the first time that is not earlier, so a key at a time already present
        // goes in front of the old one and replaces nothing: adding 2 to the times 0, 2, 5 returns
        // index 1 and leaves 0, 2, 2, 5.
        const auto at = std::lower_bound(mTimes.begin(), mTimes.end(), time);
        // The index is taken before the insert, because inserting invalidates the iterator and the
        // value must land at the same position.
        const auto index = at - mTimes.begin();
        mTimes.insert(at, time);
        mValues.insert(mValues.begin() + index, value);
        return static_cast<int>(index);
    }

    void KeyClear() override
    {
        mTimes.clear();
        mValues.clear();
    }
    int KeyGetCount() const override { return static_cast<int>(mTimes.size()); }
    // The key passed in is ignored: only its time is stored, with the value 0. A test that cares
    // about values adds keys through Key or sets them afterwards with KeySetValue.
    int KeyAdd(KTime time, KZelAnimCurveKeyBase&, int*) override { return Key(time, 0.0f); }
    bool KeySet(int, KZelAnimCurveKeyBase&) override { return false; }
    bool KeyRemove(int, int) override { return false; }
    bool KeyRemove(int) override { return false; }
    // The index is not checked here, in KeyGetValue or in KeySetValue; it must lie between 0 and
    // KeyGetCount() - 1.
    KTime KeyGetTime(int index) const override { return mTimes[static_cast<size_t>(index)]; }
    void KeySetTime(int, KTime) override {}
    float Evaluate(KTime, int*) override { return 0.0f; }
    float EvaluateIndex(double) override { return 0.0f; }
    bool GetTimeInterval(KTimeSpan& span) override
    {
        // An interval needs two keys. With none or one the caller's span is left untouched.
        if (mTimes.size() < 2)
            return false;
        span.Set(mTimes.front(), mTimes.back());
        return true;
    }
    bool GetTimeInterval(KTime& start, KTime& stop) override
    {
        // The span is built from the caller's values, so the two assignments below have something
        // defined to write back when there are too few keys.
        KTimeSpan span(start, stop);
        const bool found = GetTimeInterval(span);
        start = span.GetStart();
        stop = span.GetStop();
        return found;
    }
    bool Store(KZel*) override { return false; }
    bool Retrieve(KZel*) override { return false; }

    void ResizeKeyBuffer(int) override {}
    void KeyModifyBegin() override {}
    void KeyModifyEnd() override {}
    int KeyAdd(KTime time, int*) override { return Key(time, 0.0f); }
    void KeySet(int, KTime, float, KZelAnimCurveDef::EInterpolationType, KZelAnimCurveDef::ETangentMode, float, float,
                KZelAnimCurveDef::EWeightedMode, float, float, float, float) override
    {
    }
    int KeyInsert(KTime time, int*) override { return Key(time, 0.0f); }
    // Answers -1 for every time, even one that holds a key, so tests cannot look keys up through
    // this class.
    double KeyFind(KTime, int*) override { return -1.0; }
    bool KeyScaleValue(float) override { return false; }
    bool KeyScaleValueAndTangent(float) override { return false; }
    void KeySetTCB(int, KTime, float, float, float, float) override {}
    KZelAnimCurveDef::EInterpolationType KeyGetInterpolation(int) override { return KZelAnimCurveDef::eKeyCubic; }
    void KeySetInterpolation(int, KZelAnimCurveDef::EInterpolationType) override {}
    KZelAnimCurveDef::EConstantMode KeyGetConstantMode(int) override { return KZelAnimCurveDef::eStepHold; }
    KZelAnimCurveDef::ETangentMode KeyGetTangentMode(int, bool) override { return KZelAnimCurveDef::eSlopeAuto; }
    void KeySetConstantMode(int, KZelAnimCurveDef::EConstantMode) override {}
    void KeySetTangentMode(int, KZelAnimCurveDef::ETangentMode) override {}
    KZelAnimCurveKey KeyGet(int) const override { return KZelAnimCurveKey(); }
    float KeyGetValue(int index) override { return mValues[static_cast<size_t>(index)]; }
    void KeySetValue(int index, float value) override { mValues[static_cast<size_t>(index)] = value; }
    void KeyIncValue(int, float) override {}
    void KeyMultValue(int, float) override {}
    void KeyMultTangent(int, float) override {}
    void KeySetBreak(int, bool) override {}
    bool KeyGetBreak(int) override { return false; }
    float KeyGetLeftDerivative(int) override { return 0.0f; }
    void KeySetLeftDerivative(int, float) override {}
    float KeyGetLeftAuto(int, bool) override { return 0.0f; }
    KFCurveTangeantInfo KeyGetLeftDerivativeInfo(int) override { return KFCurveTangeantInfo(); }
    void KeySetLeftDerivativeInfo(int, const KFCurveTangeantInfo&, bool) override {}
    float KeyGetRightDerivative(int) override { return 0.0f; }
    void KeySetRightDerivative(int, float) override {}
    float KeyGetRightAuto(int, bool) override { return 0.0f; }
    KFCurveTangeantInfo KeyGetRightDerivativeInfo(int) override { return KFCurveTangeantInfo(); }
    void KeySetRightDerivativeInfo(int, const KFCurveTangeantInfo&, bool) override {}
    bool KeyIsLeftTangentWeighted(int) override { return false; }
    bool KeyIsRightTangentWeighted(int) override { return false; }
    float KeyGetLeftTangentWeight(int) override { return 0.0f; }
    float KeyGetRightTangentWeight(int) override { return 0.0f; }
    void KeySetLeftTangentWeight(int, float, bool) override {}
    void KeySetRightTangentWeight(int, float, bool) override {}
    float KeyGetLeftTangentVelocity(int) override { return 0.0f; }
    float KeyGetRightTangentVelocity(int) override { return 0.0f; }
    float EvaluateLeftDerivative(KTime, int*) override { return 0.0f; }
    float EvaluateRightDerivative(KTime, int*) override { return 0.0f; }
    // No engine curve stands behind this class, so code that reaches for one gets null.
    KFCurve* GetKFCurve() override { return nullptr; }
    void CopyFrom(KZelAnimCurve&, bool) override {}

protected:
    TestCurve(KZelSdkManager& manager, const char* name) : KZelAnimCurve(manager, name) {}

private:
    // The two vectors run in parallel: mValues[i] belongs to mTimes[i]. Key and KeyClear change
    // both together, and any new method that adds or removes keys must do the same.
    std::vector<KTime> mTimes;
    std::vector<float> mValues;
};

/// A manager whose curves are TestCurves, and a scene that owns what the tests make in it.
class AnimationTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        // Leaves SetUp at once when the base fails, so that the manager is not used before it is
        // ready.
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        // In place of the implementation the class table binds the curve class to.
        mManager->Internal_OverrideZelClass(KZelAnimCurve::ClassId, &TestCurve::SdkManagerCreate);
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }
    void TearDown() override
    {
        // Goes backwards, so an object registered later is destroyed before the ones it may have
        // been built on.
        for (auto it = mLoose.rbegin(); it != mLoose.rend(); ++it)
            (*it)->Destroy();
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the scene may never
        // have been made.
        if (mScene)
            mScene->Destroy();
        ManagerTest::TearDown();
    }

    /// An object in no scene, destroyed by the fixture.
    template <typename T>
    T* Loose(T* object)
    {
        // A fatal assertion cannot be used in a function that returns a value. The failure is
        // recorded and null is passed through, so the caller still has to stop itself.
        EXPECT_NE(object, nullptr);
        if (object)
            mLoose.push_back(object);
        return object;
    }

    /// A stack in the scene with its base layer.
    KZelAnimLayer* BaseLayer(const char* stackName = "Take 001", const char* layerName = "BaseLayer")
    {
        KZelAnimStack* stack = KZelAnimStack::Create(mScene, stackName);
        return stack ? KZelAnimLayer::Create(stack, layerName) : nullptr;
    }

    /// An object in the scene with an animatable "Lcl Translation" of (1, 2, 3).
    KZelObject* Animated(const char* name = "cube")
    {
        KZelObject* object = KZelObject::Create(mScene, name);
        if (!object)
            return nullptr;
        KZelProperty translation = KZelProperty::Create(object, DTLocalTranslation, "Lcl Translation");
        const zelVectorTemplate3<double> value(1.0, 2.0, 3.0);
        // The type tag has to match what the pointer refers to: three doubles here.
        translation.Set(&value, eZelTypeDouble3);
        translation.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
        return object;
    }

    // The cast is not checked. It holds only for curves created after SetUp replaced the curve
    // class, not for curves over the engine.
    static TestCurve* Curve(KZelAnimCurve* curve) { return static_cast<TestCurve*>(curve); }

    static double ReadDouble(const KZelProperty& property)
    {
        // Starting at -1 makes a read that stores nothing show up as -1 instead of an undefined
        // number.
        double value = -1.0;
        property.Get(&value, eZelTypeDouble);
        return value;
    }

    KZelScene* mScene = nullptr;
    // These are destroyed in TearDown, so a test must not destroy an object it has handed to
    // Loose.
    std::vector<KZelObject*> mLoose;
};

} // namespace zeltest

#endif
