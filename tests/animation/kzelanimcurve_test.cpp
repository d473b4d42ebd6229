/*
 * Checks key handles, curve events, tangent defaults and the creation of curves. A handle reaches
 * its record through three process-wide functions that allocate, copy and free it. KeyHandleTest
 * swaps in functions that make plain TestKeyImpl records and count the live ones, then puts the
 * real ones back, because a later test would otherwise get the wrong records. Another test runs
 * handles with no functions at all. The curve tests go through the manager's class table instead,
 * and look at which implementation it makes, where the new curve is connected and what comes back
 * when none is bound.
 */
#include "animationfixture.h"

#include "animation/kzelanimcurvekfcurve.h"

namespace zeltest {

namespace {

/// A key record for the tests: plain fields, and a count of the records alive.
class TestKeyImpl : public KZelAnimCurveKeyImpl
{
public:
    // Returned by reference so that SetUp can reset it; the static outlives a single test.
    static int& Live()
    {
        static int live = 0;
        return live;
    }
    static KZelAnimCurveKeyImpl* Allocate()
    {
        ++Live();
        return new TestKeyImpl;
    }
    // The downcast holds as long as the source record came from Allocate or Copy, so the three
    // functions must be installed together.
    static KZelAnimCurveKeyImpl* Copy(KZelAnimCurveKeyImpl* other)
    {
        ++Live();
        return new TestKeyImpl(*static_cast<TestKeyImpl*>(other));
    }
    // Must be called once for each Allocate or Copy, or the balance checked in TearDown is off.
    static void Free(KZelAnimCurveKeyImpl* impl)
    {
        --Live();
        delete impl;
    }

    // Copies the contents into the existing record, its own time included, so an assigned handle
    // can keep the record it already has.
    KZelAnimCurveKeyImpl& operator=(const KZelAnimCurveKeyImpl& other) override
    {
        const auto& record = static_cast<const TestKeyImpl&>(other);
        mTime = record.mTime;
        mValue = record.mValue;
        mFlags = record.mFlags;
        std::copy(record.mData, record.mData + 6, mData);
        return *this;
    }
    // Replaces the whole flag word, so break, weight, velocity and visibility bits set earlier are
    // lost; mData stays as it was.
    void Set(KTime time, float value) override
    {
        mTime = time;
        mValue = value;
        mFlags = KZelAnimCurveDef::eKeyCubic | KZelAnimCurveDef::eSlopeAuto;
    }
    // Tension, continuity and bias go into the first three slots of mData, which GetDataFloat
    // later reads by index, so the bias has to sit at index 2.
    void SetTCB(KTime time, float value, float tension, float continuity, float bias) override
    {
        mTime = time;
        mValue = value;
        mFlags = KZelAnimCurveDef::eKeyCubic | KZelAnimCurveDef::eSlopeTCB;
        mData[0] = tension;
        mData[1] = continuity;
        mData[2] = bias;
    }
    float GetValue() const override { return mValue; }
    void SetValue(float value) override { mValue = value; }
    KZelAnimCurveDef::EInterpolationType GetInterpolation() const override
    {
        return static_cast<KZelAnimCurveDef::EInterpolationType>(mFlags & 0xE);
    }
    void SetInterpolation(KZelAnimCurveDef::EInterpolationType type) override { Put(0xE, type); }
    // The mask 0xF00 leaves out bits 12 to 14, which 0x7F00 lets through. A user mode stored with
    // the clamp bit therefore reads as plain user unless the overrides are asked for.
    KZelAnimCurveDef::ETangentMode GetTangentMode(bool includeOverrides) const override
    {
        return static_cast<KZelAnimCurveDef::ETangentMode>(mFlags & (includeOverrides ? 0x7F00 : 0xF00));
    }
    // This range also holds the constant mode bit 0x100 and the break bit 0x800, so setting a
    // tangent mode rewrites both. Set those after the tangent mode if they are to last.
    void SetTangentMode(KZelAnimCurveDef::ETangentMode mode) override { Put(0x7F00, mode); }
    KZelAnimCurveDef::EWeightedMode GetTangentWeightMode() const override
    {
        return static_cast<KZelAnimCurveDef::EWeightedMode>(mFlags & 0x3000000);
    }
    // The mask picks the sides that may change: both sides with a mask of right sets the right bit
    // and leaves the other one alone.
    void SetTangentWeightMode(KZelAnimCurveDef::EWeightedMode mode, KZelAnimCurveDef::EWeightedMode mask) override
    {
        Put(mask & 0x3000000, mode);
    }
    KZelAnimCurveDef::EVelocityMode GetTangentVelocityMode() const override
    {
        return static_cast<KZelAnimCurveDef::EVelocityMode>(mFlags & 0x30000000);
    }
    void SetTangentVelocityMode(KZelAnimCurveDef::EVelocityMode mode, KZelAnimCurveDef::EVelocityMode mask) override
    {
        Put(mask & 0x30000000, mode);
    }
    KZelAnimCurveDef::EConstantMode GetConstantMode() const override
    {
        return static_cast<KZelAnimCurveDef::EConstantMode>(mFlags & 0x100);
    }
    void SetConstantMode(KZelAnimCurveDef::EConstantMode mode) override { Put(0x100, mode); }
    // The index goes straight into the six slots of mData, so it must lie between 0 and 5.
    float GetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index) const override { return mData[index]; }
    void SetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index, float value) override { mData[index] = value; }
    void SetTangentVisibility(KZelAnimCurveDef::ETangentVisibility visibility) override { Put(0x300000, visibility); }
    KZelAnimCurveDef::ETangentVisibility GetTangentVisibility() const override
    {
        return static_cast<KZelAnimCurveDef::ETangentVisibility>(mFlags & 0x300000);
    }
    void SetBreak(bool value) override { Put(0x800, value ? 0x800 : 0); }
    bool GetBreak() const override { return (mFlags & 0x800) != 0; }

    // The record's own time, apart from the one in the handle. It has no initializer here: KTime's
    // constructor supplies the 0 that the first test expects.
    KTime mTime;
    float mValue = 0.0f;
    int mFlags = 0;
    float mData[6] = {};

private:
    // Clears the field and then sets the new bits, cut to the mask so that stray bits can't spill
    // into a neighbouring field. With flags 0x108, mask 0xE and bits 0x4 the result is 0x104.
    void Put(int mask, int bits) { mFlags = (mFlags & ~mask) | (bits & mask); }
};

/// The functions the class table installs once for the process.
void InstallCurveKeyRecords()
{
    // The three are replaced as a set, since a record has to be copied and freed by the functions
    // that match its allocator.
    KZelAnimCurveKey::SetAllocatorFct(&KZelAnimCurveKFCurveKey::AllocatorFct);
    KZelAnimCurveKey::SetCopyAllocatorFct(&KZelAnimCurveKFCurveKey::CopyAllocatorFct);
    KZelAnimCurveKey::SetDeallocatorFct(&KZelAnimCurveKFCurveKey::DeallocatorFct);
}

// Valid while the test functions are installed; with the real records the cast would name the
// wrong type.
TestKeyImpl* Impl(const KZelAnimCurveKey& key) { return static_cast<TestKeyImpl*>(key.GetImpl()); }

/// Installs the test records as those of every key handle for one test.
class KeyHandleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestKeyImpl::Live() = 0;
        KZelAnimCurveKey::SetAllocatorFct(&TestKeyImpl::Allocate);
        KZelAnimCurveKey::SetCopyAllocatorFct(&TestKeyImpl::Copy);
        KZelAnimCurveKey::SetDeallocatorFct(&TestKeyImpl::Free);
    }
    void TearDown() override
    {
        // The handles of a test are locals of its body and are gone by now, so a count other than
        // zero means a record was leaked or freed twice.
        InstallCurveKeyRecords();
        EXPECT_EQ(TestKeyImpl::Live(), 0);
    }
};

} // namespace

TEST_F(KeyHandleTest, HandleTimeAndRecordTimeAreTwoValues)
{
    KZelAnimCurveKey bare;
    ASSERT_NE(Impl(bare), nullptr);
    EXPECT_EQ(bare.GetTime(), KTime(0));

    // A time without a value stays in the handle; the record keeps its default of 0.
    KZelAnimCurveKey timed(KTime(25));
    EXPECT_EQ(timed.GetTime(), KTime(25));
    EXPECT_EQ(Impl(timed)->mTime, KTime(0));

    KZelAnimCurveKey keyed(KTime(30), 2.5f);
    EXPECT_EQ(keyed.GetTime(), KTime(30));
    EXPECT_EQ(Impl(keyed)->mTime, KTime(30));
    EXPECT_EQ(keyed.GetValue(), 2.5f);

    // SetTime moves the handle alone. The calls that also carry a value, such as SetTCB below,
    // write both times.
    keyed.SetTime(KTime(40));
    EXPECT_EQ(keyed.GetTime(), KTime(40));
    EXPECT_EQ(Impl(keyed)->mTime, KTime(30));

    keyed.SetTCB(KTime(50), 1.0f, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(keyed.GetTime(), KTime(50));
    EXPECT_EQ(Impl(keyed)->mTime, KTime(50));
    EXPECT_EQ(keyed.GetTangentMode(), KZelAnimCurveDef::eSlopeTCB);
    EXPECT_EQ(keyed.GetDataFloat(KZelAnimCurveDef::eDataBias), 0.3f);
}

TEST_F(KeyHandleTest, CopiesOwnTheirRecords)
{
    KZelAnimCurveKey original(KTime(10), 1.0f);
    // Pulls the two times apart, 11 in the handle and 10 in the record, so the checks below can
    // tell which one a copy took.
    original.SetTime(KTime(11));
    {
        // The inner scope ends the copy's life early, which lets the count fall from 2 back to 1
        // before the assignment part.
        KZelAnimCurveKey copy(original);
        EXPECT_EQ(TestKeyImpl::Live(), 2);
        EXPECT_NE(copy.GetImpl(), original.GetImpl());
        EXPECT_EQ(copy.GetTime(), KTime(11));
        EXPECT_EQ(copy.GetValue(), 1.0f);
        copy.SetValue(5.0f);
        EXPECT_EQ(original.GetValue(), 1.0f);
    }
    EXPECT_EQ(TestKeyImpl::Live(), 1);

    KZelAnimCurveKey target(KTime(99), 9.0f);
    // Assignment has to write through the record that target already owns. Swapping the pointer
    // would either leak this record or leave two handles sharing one.
    KZelAnimCurveKeyImpl* kept = target.GetImpl();
    target = original;
    EXPECT_EQ(target.GetImpl(), kept);
    EXPECT_EQ(target.GetTime(), KTime(11));
    EXPECT_EQ(Impl(target)->mTime, KTime(10));
    EXPECT_EQ(target.GetValue(), 1.0f);
    // Self-assignment must not free or clear the record before reading from it.
    target = target;
    EXPECT_EQ(target.GetValue(), 1.0f);
}

TEST_F(KeyHandleTest, AttributesReachTheRecord)
{
    KZelAnimCurveKey key(KTime(0), 0.0f);
    key.SetInterpolation(KZelAnimCurveDef::eKeyLinear);
    EXPECT_EQ(key.GetInterpolation(), KZelAnimCurveDef::eKeyLinear);
    key.SetConstantMode(KZelAnimCurveDef::eStepJump);
    EXPECT_EQ(key.GetConstantMode(), KZelAnimCurveDef::eStepJump);
    // Combines a mode with an override bit, so the two reads below can differ by that bit.
    key.SetTangentMode(static_cast<KZelAnimCurveDef::ETangentMode>(KZelAnimCurveDef::eSlopeUser |
                                                                    KZelAnimCurveDef::eSlopeClampBit));
    EXPECT_EQ(key.GetTangentMode(false), KZelAnimCurveDef::eSlopeUser);
    EXPECT_EQ(key.GetTangentMode(true), KZelAnimCurveDef::eSlopeUser | KZelAnimCurveDef::eSlopeClampBit);
    // Asks for both sides but masks to the right one, so the left side must stay off.
    key.SetTangentWeightMode(KZelAnimCurveDef::eWeightOnBoth, KZelAnimCurveDef::eWeightOnRight);
    EXPECT_EQ(key.GetTangentWeightMode(), KZelAnimCurveDef::eWeightOnRight);
    key.SetTangentVelocityMode(KZelAnimCurveDef::eVelocityOnNextLeft);
    EXPECT_EQ(key.GetTangentVelocityMode(), KZelAnimCurveDef::eVelocityOnNextLeft);
    key.SetTangentVisibility(KZelAnimCurveDef::eSlopeShowBoth);
    EXPECT_EQ(key.GetTangentVisibility(), KZelAnimCurveDef::eSlopeShowBoth);
    key.SetBreak(true);
    EXPECT_TRUE(key.GetBreak());
    key.SetDataFloat(KZelAnimCurveDef::eDataVelocityNextLeft, 0.75f);
    EXPECT_EQ(key.GetDataFloat(KZelAnimCurveDef::eDataVelocityNextLeft), 0.75f);
}

// Without the records' functions, a handle holds no record and neither crashes nor reports one.
TEST(KeyHandleWithoutRecordTest, AnswersNeutralValues)
{
    KZelAnimCurveKey::SetAllocatorFct(nullptr);
    KZelAnimCurveKey::SetCopyAllocatorFct(nullptr);
    KZelAnimCurveKey::SetDeallocatorFct(nullptr);
    // Restores the real functions on every way out of the test. Being declared before the handles,
    // it is destroyed after them, so they still go away under the null functions they were made
    // with.
    struct Restore
    {
        ~Restore() { InstallCurveKeyRecords(); }
    } restore;
    KZelAnimCurveKey key(KTime(7), 3.0f);
    EXPECT_EQ(key.GetImpl(), nullptr);
    EXPECT_EQ(key.GetTime(), KTime(7));
    // The handle's own time moves to 8 even without a record, while the value has nowhere to go
    // and reads back as 0.
    key.Set(KTime(8), 4.0f);
    key.SetValue(5.0f);
    key.SetBreak(true);
    EXPECT_EQ(key.GetTime(), KTime(8));
    EXPECT_EQ(key.GetValue(), 0.0f);
    EXPECT_EQ(key.GetInterpolation(), KZelAnimCurveDef::eKeyCubic);
    EXPECT_EQ(key.GetTangentMode(true), KZelAnimCurveDef::eSlopeAuto);
    EXPECT_EQ(key.GetConstantMode(), KZelAnimCurveDef::eStepHold);
    EXPECT_FALSE(key.GetBreak());
    KZelAnimCurveKey copy(key);
    EXPECT_EQ(copy.GetImpl(), nullptr);
    EXPECT_EQ(copy.GetTime(), KTime(8));
    KZelAnimCurveKey assigned;
    assigned = key;
    EXPECT_EQ(assigned.GetTime(), KTime(8));
}

TEST(KeyDefinitionTest, WeightConstants)
{
    EXPECT_EQ(KZelAnimCurveDef::sWEIGHT_DIVIDER, 9999);
    // The casts cut off the fraction, so each product must lie at or less than one above the
    // expected number. A third of 9999 is exactly 3333.
    EXPECT_EQ(static_cast<int>(KZelAnimCurveDef::sDEFAULT_WEIGHT * KZelAnimCurveDef::sWEIGHT_DIVIDER), 3333);
    EXPECT_EQ(static_cast<int>(KZelAnimCurveDef::sMIN_WEIGHT * KZelAnimCurveDef::sWEIGHT_DIVIDER), 1);
    EXPECT_EQ(static_cast<int>(KZelAnimCurveDef::sMAX_WEIGHT * KZelAnimCurveDef::sWEIGHT_DIVIDER), 9899);
    EXPECT_EQ(KZelAnimCurveDef::sDEFAULT_VELOCITY, 0.0f);
}

TEST(CurveEventTest, AccumulatesTypesAndTheKeyRange)
{
    KFCurveEvent event;
    // A new event starts at 0x200, whereas a cleared one starts at 0, so the accumulation below
    // begins with Clear.
    EXPECT_EQ(event.GetType(), 0x200);
    EXPECT_FALSE(event.GetBreakEvent());
    event.SetBreakEvent();
    EXPECT_TRUE(event.GetBreakEvent());

    event.Clear();
    struct Step
    {
        int mType;
        int mKey;
        int mExpectedType;
        int mFirst;
        int mLast;
    };
    // Types are joined by OR, as 0x2010 and 0x4010 give 0x6010. The key range grows to the
    // smallest and largest index seen, but the first key replaces the empty range of -1 to -1
    // instead of widening it. Index -1 then lowers the start and leaves the end at 9.
    const Step steps[] = {
        {0x2010, 5, 0x2010, 5, 5},
        {0x4010, 2, 0x6010, 2, 5},
        {0x2010, 9, 0x6010, 2, 9},
        {0x8010, -1, 0xE010, -1, 9}, // the whole curve
    };
    int count = 0;
    for (const Step& s : steps) {
        event.Add(s.mType, s.mKey);
        EXPECT_EQ(event.GetType(), s.mExpectedType) << s.mType;
        EXPECT_EQ(event.GetFirstKeyIndex(), s.mFirst) << s.mType;
        EXPECT_EQ(event.GetLastKeyIndex(), s.mLast) << s.mType;
        EXPECT_EQ(event.GetEventCount(), ++count);
    }
    event.Clear();
    EXPECT_EQ(event.GetType(), 0);
    EXPECT_EQ(event.GetFirstKeyIndex(), -1);
    EXPECT_EQ(event.GetLastKeyIndex(), -1);
    EXPECT_EQ(event.GetEventCount(), 0);
}

TEST(TangentInfoTest, Defaults)
{
    const KFCurveTangeantInfo info;
    EXPECT_EQ(info.mDerivative, 0.0f);
    // The float nearest to one third, so the exact comparison holds.
    EXPECT_EQ(info.mWeight, 0.33333334f);
    EXPECT_EQ(info.mVelocity, 0.0f);
    EXPECT_EQ(info.mAuto, 0.0f);
    EXPECT_FALSE(info.mWeighted);
    EXPECT_FALSE(info.mHasVelocity);
}

using AnimCurveTest = AnimationTest;

TEST_F(AnimCurveTest, CreationGoesThroughTheRegisteredImplementation)
{
    KZelAnimCurve* owned = KZelAnimCurve::Create(mScene, "owned");
    ASSERT_NE(owned, nullptr);
    // Proves that the class table chose the bound implementation, although the caller names just
    // the base class.
    EXPECT_NE(dynamic_cast<TestCurve*>(owned), nullptr);
    EXPECT_TRUE(mScene->IsConnectedSrcObject(owned));
    EXPECT_EQ(owned->GetNameWithNameSpacePrefix(), "AnimCurve::owned");
    EXPECT_TRUE(owned->Is(KZelAnimCurveBase::ClassId));

    KZelAnimCurve* loose = Loose(KZelAnimCurve::Create(mManager, "loose"));
    EXPECT_EQ(loose->GetScene(), nullptr);

    // The casts pick the overload; a bare nullptr would fit both the scene and the manager
    // version.
    EXPECT_EQ(KZelAnimCurve::Create(static_cast<KZelScene*>(nullptr), "none"), nullptr);
    EXPECT_EQ(KZelAnimCurve::Create(static_cast<KZelSdkManager*>(nullptr), "none"), nullptr);
    // The base is abstract: its class makes nothing.
    EXPECT_EQ(KZelAnimCurveBase::Create(mManager, "base"), nullptr);
}

TEST_F(AnimCurveTest, NewCurveExtrapolatesConstantly)
{
    KZelAnimCurve* curve = KZelAnimCurve::Create(mScene, "curve");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetPreExtrapolation(), KZelAnimCurveBase::eConstant);
    EXPECT_EQ(curve->GetPostExtrapolation(), KZelAnimCurveBase::eConstant);
    EXPECT_EQ(curve->GetPreExtrapolationCount(), 0u);
    EXPECT_EQ(curve->GetPostExtrapolationCount(), 0u);
    // Changes the type on one side and the count on the other, to show that neither setter touches
    // its opposite side. The count is the largest 32-bit value and must come back unclamped.
    curve->SetPreExtrapolation(KZelAnimCurveBase::eMirrorRepetition);
    curve->SetPostExtrapolationCount(0xFFFFFFFFu);
    EXPECT_EQ(curve->GetPreExtrapolation(), KZelAnimCurveBase::eMirrorRepetition);
    EXPECT_EQ(curve->GetPostExtrapolation(), KZelAnimCurveBase::eConstant);
    EXPECT_EQ(curve->GetPostExtrapolationCount(), 0xFFFFFFFFu);
}

TEST_F(AnimCurveTest, ClassRows)
{
    EXPECT_STREQ(KZelAnimCurveBase::ClassId.GetName(), "KZelAnimCurveBase");
    EXPECT_EQ(KZelAnimCurveBase::ClassId.GetParent(), KZelObject::ClassId);
    EXPECT_STREQ(KZelAnimCurveBase::ClassId.GetZelFileTypeName(), "");
    EXPECT_STREQ(KZelAnimCurve::ClassId.GetName(), "KZelAnimCurve");
    EXPECT_EQ(KZelAnimCurve::ClassId.GetParent(), KZelAnimCurveBase::ClassId);
    // The file type has to lead to the concrete curve class, not to the abstract base, which makes
    // no objects.
    EXPECT_EQ(mManager->FindZelFileClass("AnimationCurve", ""), KZelAnimCurve::ClassId);
    EXPECT_STREQ(KZelAnimCurve::ClassId.GetObjectTypePrefix(), "AnimCurve::");
}

// Without an implementation bound to the curve class, asking for a curve gives none.
TEST(AnimCurveWithoutImplementationTest, CreatesNothing)
{
    KZelSdkManager* manager = KZelSdkManager::Create();
    ASSERT_NE(manager, nullptr);
    // The binding is removed on a manager made for this test and destroyed at its end.
    manager->Internal_OverrideZelClass(KZelAnimCurve::ClassId, nullptr);
    KZelScene* scene = KZelScene::Create(manager, "scene");
    // Taken before the attempt, because the check is that the failed creation adds nothing, not
    // that the scene is empty.
    const int own = scene->GetSrcObjectCount();
    EXPECT_EQ(KZelAnimCurve::Create(scene, "curve"), nullptr);
    EXPECT_EQ(scene->GetSrcObjectCount(), own);

    // Nor can a curve node make one for its channels.
    KZelAnimCurveNode* node = KZelAnimCurveNode::Create(static_cast<KZelObject*>(scene), "T");
    // Gives the node a channel to attach to, so that the missing implementation is what makes
    // CreateCurve fail.
    KZelProperty::Create(node->FindProperty("d"), DTDouble, "X");
    EXPECT_EQ(node->CreateCurve("T", 0u), nullptr);
    EXPECT_EQ(node->GetCurveCount(0), 0);
    scene->Destroy();
    manager->Destroy();
}

} // namespace zeltest
