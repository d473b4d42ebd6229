/*
 * Checks the curve implementation that hands its keys, extrapolation and storage to a KFCurve, and
 * the key records that wrap a KFCurveKey. The tests act through the public handle or curve and
 * then inspect the inner key or function curve for raw flags, stored weights and events. Two rules
 * recur: a handle's time is separate from its key's, and extrapolation set on the curve reaches
 * the function curve at a hand-off such as GetKFCurve, not in the setter. The fixture destroys the
 * curve left in mCurve, so a test that destroys it early must null the pointer. The last tests
 * remove the record or the function curve and expect refusals or neutral answers.
 */
#include "../fileio/zelfixture.h"
#include "../support/managerfixture.h"

#include "animation/kfcurve.h"
#include "animation/kzelanimcurvekfcurve.h"
#include "fileio/kzel.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>

namespace zeltest {
namespace {

/// The implementation with its function curve taken away, as when it could not be made.
class BareCurve : public KZelAnimCurveKFCurve
{
public:
    static KZelPlug* Create(KZelSdkManager& manager, const char* name, const KZelPlug* from, const char*,
                            const char*)
    {
        // Takes the memory from the SDK's allocator and constructs in place. When the allocation
        // fails, FinishCreate is handed a null pointer instead of an object.
        void* memory = ZelSdkMalloc(sizeof(BareCurve));
        return FinishCreate(memory ? new (memory) BareCurve(manager, name) : nullptr, from);
    }
    // Called after creation, so the rest of the object is built in the normal way and the function
    // curve alone is absent.
    void DropFunctionCurve() { SetKFCurve(nullptr); }

protected:
    BareCurve(KZelSdkManager& manager, const char* name) : KZelAnimCurveKFCurve(manager, name) {}
};

class AnimCurveKFCurveTest : public ManagerTest
{
protected:
    void TearDown() override
    {
        // Runs even when a failed ASSERT leaves the test early, and before the base class cleans
        // up.
        if (mCurve)
            mCurve->Destroy();
        ManagerTest::TearDown();
    }

    // Overwrites mCurve without destroying the curve it held, so a test that wants a second one
    // must destroy the first. The result is null if the class table makes some other
    // implementation, which is why callers assert on it.
    KZelAnimCurveKFCurve* NewCurve()
    {
        mCurve = dynamic_cast<KZelAnimCurveKFCurve*>(KZelAnimCurve::Create(mManager, "curve"));
        return mCurve;
    }

    static KTime Seconds(double seconds)
    {
        KTime time;
        time.SetSecondDouble(seconds);
        return time;
    }
    // Gives null both for a handle without a record and for a record of another type.
    static KZelAnimCurveKFCurveKey* Record(const KZelAnimCurveKey& key)
    {
        return dynamic_cast<KZelAnimCurveKFCurveKey*>(key.GetImpl());
    }

    KZelAnimCurveKFCurve* mCurve = nullptr;
};

// Collects what a function curve reports. Types are merged by OR, so repeated events of one type
// leave mType unchanged and show up in mCount.
struct Events
{
    static void Record(KFCurve*, KFCurveEvent* event, void* object)
    {
        // The pointer is the one given to CallbackRegister, which therefore has to be an Events.
        auto* events = static_cast<Events*>(object);
        events->mType |= event->GetType();
        ++events->mCount;
    }
    int mType = 0;
    int mCount = 0;
};

// ---------------------------------------------------------------------------------------------
// The key record.

TEST_F(AnimCurveKFCurveTest, ADefaultKeyHandleHoldsADefaultCubicKey)
{
    KZelAnimCurveKey key;
    KZelAnimCurveKFCurveKey* record = Record(key);
    ASSERT_NE(record, nullptr) << "the class table installed the records of the implementation";
    const KFCurveKey& inner = *record->GetKFCurveKey();
    // Made of 0x2100, the tangent mode that the curve test below reads for an auto key, and 0x8
    // for the cubic interpolation.
    EXPECT_EQ(inner.mFlags, 0x2108u);
    EXPECT_EQ(inner.GetTime(), KTime(0));
    EXPECT_EQ(inner.GetValue(), 0.0f);
    EXPECT_EQ(inner.mData[0], 0.0f);
    EXPECT_EQ(inner.mData[1], 0.0f);
    // Weights are stored as integers out of 9999, so the default of one third is 3333.
    EXPECT_EQ(inner.mWeight[0], 3333);
    EXPECT_EQ(inner.mWeight[1], 3333);
    EXPECT_EQ(inner.mVelocity[0], 0);
    EXPECT_EQ(inner.mVelocity[1], 0);

    // The time given to the handle doesn't reach the record, neither here nor through SetTime
    // below.
    KZelAnimCurveKey timed(KTime(25));
    EXPECT_EQ(timed.GetTime(), KTime(25));
    EXPECT_EQ(Record(timed)->GetTime(), KTime(0));
    timed.SetTime(KTime(30));
    EXPECT_EQ(Record(timed)->GetTime(), KTime(0));

    KZelAnimCurveKey copy(key);
    copy.SetValue(4.0f);
    EXPECT_EQ(key.GetValue(), 0.0f);
    EXPECT_NE(copy.GetImpl(), key.GetImpl());
}

TEST_F(AnimCurveKFCurveTest, RecordDataWeightsAndVelocities)
{
    KZelAnimCurveKey key(KTime(0), 1.0f);
    // The reference stays good through the test because the setters change the inner key in place.
    const KFCurveKey& inner = *Record(key)->GetKFCurveKey();
    // A weight of 2.0 is held to the maximum, stored as 9899. Reading it back gives 9899/9999,
    // about 0.99, not the number that was passed in.
    key.SetDataFloat(KZelAnimCurveDef::eDataWeightRight, 2.0f);
    EXPECT_EQ(inner.mWeight[0], 9899);
    EXPECT_EQ(key.GetDataFloat(KZelAnimCurveDef::eDataWeightRight), 9899.0f / 9999.0f);
    // Zero is raised to the smallest stored weight, 1.
    key.SetDataFloat(KZelAnimCurveDef::eDataWeightNextLeft, 0.0f);
    EXPECT_EQ(inner.mWeight[1], 1);
    key.SetDataFloat(KZelAnimCurveDef::eDataVelocityRight, 4.0f);
    EXPECT_EQ(inner.mVelocity[0], 32767) << "held to the 16-bit field";
    // Converting NaN to an integer is undefined in C++, so this pins down a definite outcome: the
    // field still reads 32767.
    key.SetDataFloat(KZelAnimCurveDef::eDataVelocityRight, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(inner.mVelocity[0], 32767);
    key.SetDataFloat(KZelAnimCurveDef::eDataSlopeNextLeft, -2.5f);
    EXPECT_EQ(key.GetDataFloat(KZelAnimCurveDef::eDataSlopeNextLeft), -2.5f);

    key.SetTCB(KTime(5), 1.0f, 0.1f, 0.2f, 0.0f);
    EXPECT_EQ(inner.mFlags & KFCURVE_TANGEANT_ALL, KFCURVE_TANGEANT_TCB);
    key.SetDataFloat(KZelAnimCurveDef::eDataBias, 0.25f);
    EXPECT_EQ(key.GetDataFloat(KZelAnimCurveDef::eDataBias), 0.25f);
    EXPECT_EQ(key.GetDataFloat(KZelAnimCurveDef::eDataTension), 0.1f);
    // In TCB mode the bias occupies the place of the next-left weight, so this write must have no
    // effect or it would destroy the 0.25 set above.
    key.SetDataFloat(KZelAnimCurveDef::eDataWeightNextLeft, 0.5f);
    EXPECT_EQ(key.GetDataFloat(KZelAnimCurveDef::eDataBias), 0.25f) << "the bias covers the next-left weight";
}

TEST_F(AnimCurveKFCurveTest, RecordAttributeRules)
{
    KZelAnimCurveKey key(KTime(0), 1.0f);
    const KFCurveKey& inner = *Record(key)->GetKFCurveKey();
    key.SetTangentVelocityMode(KZelAnimCurveDef::eVelocityOnRight);
    key.SetDataFloat(KZelAnimCurveDef::eDataVelocityRight, 0.5f);
    key.SetTangentVisibility(KZelAnimCurveDef::eSlopeShowBoth);
    // Set brings the key back to its defaults: the visibility bits go and the velocity value
    // returns to 0, but the velocity mode on the right survives.
    key.Set(KTime(3), 2.0f);
    EXPECT_EQ(inner.mFlags, 0x2108u | KFCURVE_VELOCITY_RIGHT) << "a cubic key keeps its velocity modes";
    EXPECT_EQ(inner.mVelocity[0], 0);

    // A weight and a weight mode set while the key is linear must leave no trace once it is cubic
    // again: 3333 and off.
    key.SetInterpolation(KZelAnimCurveDef::eKeyLinear);
    key.SetDataFloat(KZelAnimCurveDef::eDataWeightRight, 0.5f);
    key.SetTangentWeightMode(KZelAnimCurveDef::eWeightOnBoth);
    key.SetInterpolation(KZelAnimCurveDef::eKeyCubic);
    EXPECT_EQ(inner.mWeight[0], 3333);
    EXPECT_EQ(key.GetTangentWeightMode(), KZelAnimCurveDef::eWeightOff);

    // Read back exactly as set. The same mode set through a curve gains a bit, as
    // KeysGoToTheFunctionCurve shows.
    key.SetTangentMode(KZelAnimCurveDef::eSlopeAuto);
    EXPECT_EQ(key.GetTangentMode(true), KZelAnimCurveDef::eSlopeAuto) << "a record adds nothing to the mode";
    key.SetConstantMode(KZelAnimCurveDef::eStepJump);
    EXPECT_EQ(key.GetConstantMode(), KZelAnimCurveDef::eStepJump);
    key.SetBreak(true);
    EXPECT_TRUE(key.GetBreak());
}

// ---------------------------------------------------------------------------------------------
// The curve.

TEST_F(AnimCurveKFCurveTest, ACreatedCurveOwnsAnEmptyFunctionCurve)
{
    // The counter covers more than this curve, so it is read beforehand and compared with its
    // value after Destroy.
    const unsigned long memory = KFCurve::GetRecordingMemory();
    ASSERT_NE(NewCurve(), nullptr);
    KFCurve* function = mCurve->GetKFCurve();
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->KeyGetCount(), 0);
    EXPECT_EQ(mCurve->GetValue(), 0.0f);
    ASSERT_NE(mCurve->GetColor(), nullptr);
    float red[3] = {1.0f, 0.0f, 0.0f};
    mCurve->SetColor(red);
    EXPECT_EQ(function->GetColor()[1], 0.0f);
    // A hundred keys give the function curve storage to hold, so a leaked one would show in the
    // counter.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(mCurve->KeyAdd(Seconds(i)), i);
    mCurve->Destroy();
    // Keeps TearDown from destroying the curve a second time.
    mCurve = nullptr;
    EXPECT_EQ(KFCurve::GetRecordingMemory(), memory) << "the function curve went with the animation curve";

    KZelScene* scene = KZelScene::Create(mManager, "scene");
    // Kept out of mCurve, since the scene destroys this curve along with itself.
    KZelAnimCurve* owned = KZelAnimCurve::Create(scene, "owned");
    ASSERT_NE(owned, nullptr);
    EXPECT_NE(owned->GetKFCurve(), nullptr);
    scene->Destroy();
}

TEST_F(AnimCurveKFCurveTest, KeysGoToTheFunctionCurve)
{
    ASSERT_NE(NewCurve(), nullptr);
    KFCurve* function = mCurve->GetKFCurve();
    EXPECT_EQ(mCurve->KeyAdd(Seconds(2)), 0);
    EXPECT_EQ(function->KeyGetTangeantMode(0, true), 0x2100u);
    // Lies before the key already at 2 seconds, so it is inserted at index 0 and pushes that one
    // to index 1.
    KZelAnimCurveKey key(Seconds(1), 5.0f);
    // Starts at -1 so that the 0 seen afterwards must have been written by KeyAdd.
    int last = -1;
    EXPECT_EQ(mCurve->KeyAdd(Seconds(1), key, &last), 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(mCurve->KeyGetCount(), 2);
    EXPECT_EQ(mCurve->KeyGetValue(0), 5.0f);

    KZelAnimCurveKey fetched = mCurve->KeyGet(1);
    EXPECT_EQ(fetched.GetTime(), Seconds(2));
    EXPECT_EQ(Record(fetched)->GetTime(), Seconds(2));
    fetched.SetValue(7.0f);
    fetched.SetTime(Seconds(9)); // the handle's time is not the key's
    // KeySet takes the time from the record, still 2 seconds, so the key keeps its place while its
    // value becomes 7.
    EXPECT_TRUE(mCurve->KeySet(1, fetched));
    EXPECT_EQ(mCurve->KeyGetTime(1), Seconds(2));
    EXPECT_EQ(mCurve->KeyGetValue(1), 7.0f);

    // Moves the key off auto first, so that the next call is a real change of mode.
    mCurve->KeySetTangentMode(1, KZelAnimCurveDef::eSlopeUser);
    mCurve->KeySetTangentMode(1, KZelAnimCurveDef::eSlopeAuto);
    EXPECT_EQ(mCurve->KeyGetTangentMode(1, true), 0x2100) << "the curve makes cubic auto keys time-independent";

    // Starts with times that are not the answer, to show that the call fills the span in.
    KTimeSpan span(KTime(1), KTime(2));
    EXPECT_TRUE(mCurve->GetTimeInterval(span));
    EXPECT_EQ(span, KTimeSpan(Seconds(1), Seconds(2)));
    EXPECT_TRUE(mCurve->KeyRemove(0));
    // Here the odd starting times serve the opposite end: a call that fails must leave both
    // arguments as they were.
    KTime start = KTime(5);
    KTime stop = KTime(6);
    EXPECT_FALSE(mCurve->GetTimeInterval(start, stop)) << "one key has no interval";
    EXPECT_EQ(start, KTime(5));
    EXPECT_EQ(stop, KTime(6));
}

TEST_F(AnimCurveKFCurveTest, DirectKeyWritesRaiseTheirEvents)
{
    ASSERT_NE(NewCurve(), nullptr);
    mCurve->KeyAdd(Seconds(1));
    mCurve->KeyAdd(Seconds(3));
    Events events;
    // Registered after the two keys are added, so their events are not counted.
    mCurve->GetKFCurve()->CallbackRegister(&Events::Record, &events);
    // Raises 16400, which is 0x4010. The value writes below raise 8208, or 0x2010; CurveEventTest
    // accumulates the same two types.
    mCurve->KeySetTime(1, Seconds(2));
    EXPECT_EQ(events.mType, 16400);
    // Assigns into the same object, so the pointer held by the function curve stays valid.
    events = Events();
    // Three writes give three events and the value goes from 2 to 3 to 6.
    mCurve->KeySetValue(1, 2.0f);
    mCurve->KeyIncValue(1, 1.0f);
    mCurve->KeyMultValue(1, 2.0f);
    EXPECT_EQ(events.mType, 8208);
    EXPECT_EQ(events.mCount, 3);
    EXPECT_EQ(mCurve->KeyGetValue(1), 6.0f);
    // The curve lives on until TearDown, but events is a local of this test, so the callback must
    // be gone before the test returns.
    mCurve->GetKFCurve()->CallbackUnregister(&Events::Record, &events);
}

TEST_F(AnimCurveKFCurveTest, KeyRemoveTakesACountOfKeys)
{
    struct Case
    {
        int mIndex;
        int mCount;
        bool mResult;
        int mLeft;
    };
    // Each row starts with five keys. A count that runs past the end is cut short: from index 3, a
    // count of 10 removes two keys and leaves three. A count of zero, a negative index or an index
    // equal to the number of keys is refused and changes nothing.
    const Case cases[] = {
        {1, 2, true, 3}, {0, 5, true, 0}, {3, 10, true, 3}, {2, 0, false, 5}, {-1, 2, false, 5}, {5, 1, false, 5},
    };
    for (const Case& c : cases) {
        ASSERT_NE(NewCurve(), nullptr);
        for (int i = 0; i < 5; ++i)
            mCurve->KeyAdd(Seconds(i));
        EXPECT_EQ(mCurve->KeyRemove(c.mIndex, c.mCount), c.mResult) << c.mIndex << ", " << c.mCount;
        EXPECT_EQ(mCurve->KeyGetCount(), c.mLeft) << c.mIndex << ", " << c.mCount;
        mCurve->Destroy();
        mCurve = nullptr;
    }
}

TEST_F(AnimCurveKFCurveTest, ExtrapolationReachesTheFunctionCurveAtTheHandOff)
{
    ASSERT_NE(NewCurve(), nullptr);
    KFCurve* function = mCurve->GetKFCurve();
    mCurve->SetPreExtrapolation(KZelAnimCurveBase::eRepetition);
    mCurve->SetPostExtrapolationCount(0xFFFFFFFFu);
    // The function curve still has its starting value 1 because the setter stored the new one in
    // the animation curve. The next GetKFCurve call passes it on, and the same function curve then
    // reads 2.
    EXPECT_EQ(function->GetPreExtrapolation(), 1u);
    EXPECT_EQ(mCurve->GetKFCurve(), function);
    EXPECT_EQ(function->GetPreExtrapolation(), 2u);
    EXPECT_EQ(function->GetPostExtrapolationCount(), 0xFFFFFFFFu);

    // Copying keeps this curve's extrapolation: the copied one is overwritten at the next hand-off.
    KZelAnimCurve* other = KZelAnimCurve::Create(mManager, "other");
    other->KeyAdd(Seconds(1));
    other->SetPreExtrapolation(KZelAnimCurveBase::eKeepSlope);
    mCurve->CopyFrom(*other, true);
    EXPECT_EQ(mCurve->KeyGetCount(), 1);
    EXPECT_EQ(mCurve->GetPreExtrapolation(), KZelAnimCurveBase::eRepetition);
    EXPECT_EQ(mCurve->GetKFCurve()->GetPreExtrapolation(), 2u);
    // Not held in mCurve, so the fixture would not destroy it.
    other->Destroy();
}

TEST_F(AnimCurveKFCurveTest, StoreAndRetrieveGoThroughTheFunctionCurvesRecord)
{
    ASSERT_NE(NewCurve(), nullptr);
    mCurve->KeyAdd(Seconds(0));
    mCurve->KeyAdd(Seconds(1));
    mCurve->SetPreExtrapolation(KZelAnimCurveBase::eMirrorRepetition);
    mCurve->SetPostExtrapolationCount(4);
    // Both store methods write the same curve; they differ here in the key version, 4007 for the
    // legacy one and 4008 otherwise. Retrieve must read either.
    for (bool legacy : {false, true}) {
        KZel file;
        file.Zel7Support(true);
        ASSERT_TRUE(CreateInMemory(file, false));
        file.FieldWriteBegin("AnimationCurve");
        file.FieldWriteBlockBegin();
        EXPECT_TRUE(legacy ? mCurve->LegacyStore(&file) : mCurve->Store(&file));
        file.FieldWriteBlockEnd();
        file.FieldWriteEnd();
        std::string bytes = CloseToBytes(file);
        EXPECT_NE(bytes.find(legacy ? "KeyVer: 4007" : "KeyVer: 4008"), std::string::npos);
        EXPECT_NE(bytes.find("Type: M"), std::string::npos) << "the extrapolation was handed off";
        EXPECT_EQ(bytes.find("Color"), std::string::npos);

        KZel reader;
        reader.Zel7Support(true);
        // Reads straight from bytes, so the string is left alone until the reader is closed.
        ASSERT_TRUE(reader.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true));
        ASSERT_TRUE(reader.FieldReadBegin("AnimationCurve") && reader.FieldReadBlockBegin());
        KZelAnimCurve* read = KZelAnimCurve::Create(mManager, "read");
        ASSERT_TRUE(read->Retrieve(&reader));
        EXPECT_EQ(read->KeyGetCount(), 2);
        EXPECT_EQ(read->GetPreExtrapolation(), KZelAnimCurveBase::eMirrorRepetition);
        // The type after the last key was never set, so it stays constant while its count of 4
        // comes back.
        EXPECT_EQ(read->GetPostExtrapolation(), KZelAnimCurveBase::eConstant);
        EXPECT_EQ(read->GetPostExtrapolationCount(), 4u);
        read->Destroy();
        reader.ProjectClose();
    }
}

TEST_F(AnimCurveKFCurveTest, ScalingTakesTheDefaultValueToo)
{
    ASSERT_NE(NewCurve(), nullptr);
    // Sets the curve's default value, which scaling must treat like the keys: 2 becomes 4 and the
    // key's 3 becomes 6. Evaluating at 5 seconds, past the single key, gives that key's 6.
    mCurve->GetKFCurve()->SetValue(2.0f);
    KZelAnimCurveKey key(Seconds(0), 3.0f);
    mCurve->KeyAdd(Seconds(0), key);
    EXPECT_TRUE(mCurve->KeyScaleValue(2.0f));
    EXPECT_EQ(mCurve->GetValue(), 4.0f);
    EXPECT_EQ(mCurve->KeyGetValue(0), 6.0f);
    EXPECT_EQ(mCurve->Evaluate(Seconds(5)), 6.0f);
}

TEST_F(AnimCurveKFCurveTest, AKeyWithoutRecordIsRefused)
{
    ASSERT_NE(NewCurve(), nullptr);
    KZelAnimCurveKey::SetAllocatorFct(nullptr);
    KZelAnimCurveKey bare(Seconds(1), 1.0f);
    // Put back at once, ahead of any assertion that could end the test and leave later handles
    // without records.
    KZelAnimCurveKey::SetAllocatorFct(&KZelAnimCurveKFCurveKey::AllocatorFct);
    ASSERT_EQ(bare.GetImpl(), nullptr);
    EXPECT_EQ(mCurve->KeyAdd(Seconds(1), bare), -1);
    mCurve->KeyAdd(Seconds(1));
    EXPECT_FALSE(mCurve->KeySet(0, bare));
    // This base key type carries no record at all, so it is refused like the bare handle. The one
    // key counted at the end comes from the plain KeyAdd.
    KZelAnimCurveKeyBase timeOnly;
    EXPECT_EQ(mCurve->KeyAdd(Seconds(2), timeOnly), -1);
    EXPECT_EQ(mCurve->KeyGetCount(), 1);
}

TEST_F(AnimCurveKFCurveTest, WithoutAFunctionCurveEverythingIsNeutral)
{
    mManager->Internal_OverrideZelClass(KZelAnimCurve::ClassId, &BareCurve::Create);
    auto* curve = dynamic_cast<BareCurve*>(KZelAnimCurve::Create(mManager, "bare"));
    ASSERT_NE(curve, nullptr);
    curve->DropFunctionCurve();
    // The record functions are still installed, so this key is complete and the refusals below are
    // due to the curve.
    KZelAnimCurveKey key(KTime(1), 1.0f);
    EXPECT_EQ(curve->KeyAdd(KTime(1)), -1);
    EXPECT_EQ(curve->KeyAdd(KTime(1), key), -1);
    EXPECT_FALSE(curve->KeySet(0, key));
    EXPECT_EQ(curve->KeyGetCount(), 0);
    EXPECT_EQ(curve->KeyGetTime(0), kTimeInfinite);
    EXPECT_EQ(curve->KeyFind(KTime(0)), -1.0);
    // Answers 0 although no key is made, unlike KeyAdd, which answers -1; a caller can't detect
    // the failure from this result.
    EXPECT_EQ(curve->KeyInsert(KTime(0)), 0);
    EXPECT_EQ(curve->KeyGetInterpolation(0), KZelAnimCurveDef::eKeyCubic);
    EXPECT_EQ(curve->KeyGetTangentMode(0), KZelAnimCurveDef::eSlopeAuto);
    EXPECT_EQ(curve->KeyGetLeftDerivativeInfo(0).mWeight, 1.0f / 3.0f);
    EXPECT_FALSE(curve->KeyRemove(0, 1));
    EXPECT_FALSE(curve->KeyScaleValue(2.0f));
    EXPECT_EQ(curve->GetKFCurve(), nullptr);
    EXPECT_EQ(curve->GetColor(), nullptr);
    EXPECT_EQ(curve->GetValue(), 0.0f);
    EXPECT_FALSE(curve->Store(nullptr));
    EXPECT_FALSE(curve->LegacyStore(nullptr));
    EXPECT_FALSE(curve->Retrieve(nullptr));
    // KeyGet hands back a default key with time 0, while KeyGetTime above answers kTimeInfinite
    // for the same absent key.
    EXPECT_EQ(curve->KeyGet(0).GetTime(), KTime(0));
    // Created directly and not through NewCurve, so it has to be destroyed here.
    curve->Destroy();
}

} // namespace
} // namespace zeltest
