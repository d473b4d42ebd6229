/*
 * Tests how properties are made, copied, cloned and destroyed on the objects of a live manager,
 * and how typed members fall back on their defaults. Make creates the objects and lists them, and
 * teardown destroys those still listed, newest first, before the manager goes. An object that a
 * test destroys itself must therefore be passed to Forget, and a clone must be added to the list
 * by hand. Watcher objects made this way write to one connect log and each keep a property log, so
 * tests can check the order and number of notifications as well as the final state.
 */
#include "../support/managerfixture.h"
#include "../support/scopedallocationhooks.h"

#include "object/kzeltypedproperty.h"

#include <cmath>
#include <string>
#include <vector>

using namespace zeltest;

namespace {

/// A class whose construction makes one typed property, and counts how often it was asked to
/// force its defaults.
class Shaped : public KZelObjectClass<Shaped, KZelObject>
{
public:
    // Static because the count has to outlast the instances it counts; SetUp puts it back to zero
    // for each test.
    static int sForced;

    KZelTypedProperty<double> Size;

protected:
    friend class KZelObjectClass<Shaped, KZelObject>;
    Shaped(KZelSdkManager& manager, const char* name) : KZelObjectClass<Shaped, KZelObject>(manager, name) {}
    // forceSet is expected to be true just for the instance that builds the class root, so sForced
    // counts class root builds.
    bool ConstructProperties(bool forceSet) override
    {
        sForced += forceSet ? 1 : 0;
        // Without forceSet the default is not written on the instance, which then goes on
        // inheriting 2.5 from the class root.
        Size.InitWithDefault(this, "Size", 2.5, forceSet);
        return true;
    }
};

int Shaped::sForced = 0;

// Adds Shaped to the watcher classes that the base fixture registers.
class PropertyLifecycleTest : public ObjectTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion leaves only the function it stands in. The wrapper makes this one
        // return too, so a manager that could not be created is not dereferenced below.
        ASSERT_NO_FATAL_FAILURE(ObjectTest::SetUp());
        // The id is static but the manager is new for each test, so the class is registered again
        // each time, before Make<Shaped> reads the id.
        Shaped::ClassId = mManager->Internal_RegisterZelClass("Shaped", KZelObject::ClassId,
                                                              &Shaped::SdkManagerCreate, nullptr, nullptr);
        Shaped::sForced = 0;
    }

    // Picks one owner's events out of the shared log, in the order they arrived.
    std::vector<int> Codes(const Watcher* watcher) const
    {
        std::vector<int> codes;
        for (const Seen& seen : mConnectLog) {
            if (seen.mOwner == watcher)
                codes.push_back(seen.mCode);
        }
        return codes;
    }
};

} // namespace

// The first instance builds the class root; later ones inherit it; once the last one is gone
// the next builds it again.
TEST_F(PropertyLifecycleTest, ClassRootIsBuiltByTheFirstInstanceAndRebuiltAfterTheLast)
{
    Shaped* first = Make<Shaped>("first");
    EXPECT_EQ(Shaped::sForced, 1);
    KZelProperty classRoot = first->GetClassRootProperty();
    ASSERT_TRUE(classRoot.IsValid());
    EXPECT_TRUE(classRoot.Find("Size").IsValid()) << "the first instance's properties went to the class root";

    Shaped* second = Make<Shaped>("second");
    EXPECT_EQ(Shaped::sForced, 1);
    EXPECT_FALSE(second->Size.Modified()) << "a later instance inherits";
    EXPECT_EQ(second->Size.Get(), 2.5);
    // Setting 2.5 over an inherited 2.5 reports false and makes no override, so Size stays
    // unmodified.
    EXPECT_FALSE(second->Size.Set(2.5)) << "the inherited value is not written";
    EXPECT_FALSE(second->Size.Modified());
    // A different value gives the second instance its own override; the first still reads 2.5 from
    // the class root.
    EXPECT_TRUE(second->Size.Set(7.0));
    EXPECT_EQ(first->Size.Get(), 2.5);

    first->Destroy();
    second->Destroy();
    // Both are still listed, and teardown would destroy them a second time. Forget only compares
    // the pointers, so it can run after Destroy.
    Forget(first);
    Forget(second);
    EXPECT_FALSE(Shaped::ClassId.GetRootClassDefaultPropertyHandle()->Valid());

    Shaped* third = Make<Shaped>("third");
    EXPECT_EQ(Shaped::sForced, 2) << "the class root was built again";
    EXPECT_EQ(third->Size.Get(), 2.5);
}

TEST_F(PropertyLifecycleTest, CreateFindsDuplicatesOnlyWhenAsked)
{
    Watcher* object = Make("object");
    const KZelProperty existing = Add(object, "Name", DTString);
    bool wasFound = false;
    // With the duplicate check on, the name alone decides: the DTDouble and the label passed here
    // have no effect on the string property already there.
    EXPECT_EQ(KZelProperty::Create(object, DTDouble, "Name", "label", true, &wasFound), existing);
    EXPECT_TRUE(wasFound) << "found also with another data type";
    EXPECT_EQ(existing.GetLabel(false), "") << "the label is left alone";

    // wasFound is still true from the call above, so reading false afterwards proves that Create
    // writes it even when the duplicate check is off.
    const KZelProperty second = KZelProperty::Create(object, DTDouble, "Name", nullptr, false, &wasFound);
    EXPECT_FALSE(wasFound);
    EXPECT_TRUE(second.IsValid());
    EXPECT_NE(second, existing);
    // No label was given, so asking with true falls back to the name, where asking with false gave
    // an empty string above.
    EXPECT_EQ(second.GetLabel(true), "Name");

    // Set to true first, so that the false below can only come from Create. The cast picks the
    // overload for objects, since Create also accepts a parent property.
    wasFound = true;
    EXPECT_FALSE(KZelProperty::Create(static_cast<KZelObject*>(nullptr), DTDouble, "x", "", true, &wasFound).IsValid());
    EXPECT_FALSE(wasFound);
}

// A definition is copied: label, limits, the seven low flags and enum strings; no value, no
// higher flag, no connection.
TEST_F(PropertyLifecycleTest, CreateFromCopiesTheDefinitionOnly)
{
    Watcher* from = Make("from");
    Watcher* to = Make("to");
    KZelProperty source = Add(from, "Mode", DTEnum);
    source.SetLabel("The mode");
    source.SetLimits(-1.0, 4.0);
    source.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    // 0x40 is the highest of the seven low bits and must be copied; 0x100 lies above them and must
    // not be.
    source.ModifyFlag(static_cast<ZelPropertyFlags::eZelPropertyFlags>(0x40), true);
    source.ModifyFlag(static_cast<ZelPropertyFlags::eZelPropertyFlags>(0x100), true);
    for (const char* text : {"slow", "medium", "fast"})
        source.AddEnumValue(text);
    // 2 differs from the enum default 0, so the value read from the copy shows which of the two it
    // got.
    const int two = 2;
    ASSERT_TRUE(source.Set(&two, eZelTypeInt));
    KZelObject* other = Make("other");
    // Gives the source a connection, so that the count of zero on the copy means something.
    source.ConnectSrcObject(other);

    const KZelProperty made = KZelProperty::CreateFrom(to, source, true);
    ASSERT_TRUE(made.IsValid());
    EXPECT_EQ(made.GetName(), "Mode");
    EXPECT_EQ(made.GetPropertyDataType(), DTEnum);
    EXPECT_EQ(made.GetLabel(false), "The mode");
    EXPECT_EQ(made.GetMinLimit(), -1.0);
    EXPECT_EQ(made.GetMaxLimit(), 4.0);
    EXPECT_TRUE(made.GetFlag(ZelPropertyFlags::eZelAnimatable));
    EXPECT_TRUE(made.GetFlag(static_cast<ZelPropertyFlags::eZelPropertyFlags>(0x40)));
    EXPECT_FALSE(made.GetFlag(static_cast<ZelPropertyFlags::eZelPropertyFlags>(0x100)));
    ASSERT_EQ(made.GetEnumCount(), 3);
    EXPECT_STREQ(made.GetEnumValue(0), "slow") << "the same strings in the same order";
    EXPECT_STREQ(made.GetEnumValue(1), "medium");
    EXPECT_STREQ(made.GetEnumValue(2), "fast");
    // Starts at -1 so that the 0 expected below must have been written by Get.
    int value = -1;
    ASSERT_TRUE(made.Get(&value, eZelTypeInt));
    EXPECT_EQ(value, 0) << "the data type's default, not the source's value";
    EXPECT_EQ(made.GetSrcObjectCount(), 0);
    // With the duplicate check on, a second call returns the property made by the first.
    EXPECT_EQ(KZelProperty::CreateFrom(to, source, true), made);
    EXPECT_FALSE(KZelProperty::CreateFrom(static_cast<KZelObject*>(nullptr), source, true).IsValid());
}

// A copy builds its properties from the source's definitions: the enum strings come along, in
// order, whichever way the clone is made.
TEST_F(PropertyLifecycleTest, ClonesCopyTheEnumStringsInOrder)
{
    Watcher* from = Make("from");
    KZelProperty source = Add(from, "Speed", DTEnum);
    for (const char* text : {"slow", "medium", "fast"})
        source.AddEnumValue(text);
    for (KZelObject::ECloneType type : {KZelObject::eZelCloneCopy, KZelObject::eZelCloneReference}) {
        KZelObject* clone = from->Clone(type);
        ASSERT_NE(clone, nullptr);
        // Clone does not go through Make, so the clone is listed here. It stands after its source
        // and teardown runs backwards, so it is destroyed first.
        mObjects.push_back(clone);
        const KZelProperty copied = clone->FindProperty("Speed");
        ASSERT_EQ(copied.GetEnumCount(), 3) << type;
        EXPECT_STREQ(copied.GetEnumValue(0), "slow") << type;
        EXPECT_STREQ(copied.GetEnumValue(1), "medium") << type;
        EXPECT_STREQ(copied.GetEnumValue(2), "fast") << type;
    }
}

// Deepest first, each with its disconnections told to both owners; inherited children stay.
TEST_F(PropertyLifecycleTest, DestroyRecursivelyGoesFromTheDeepestUp)
{
    Watcher* owner = Make("owner");
    Watcher* far = Make("far");
    // Handles kept by value: the ones Destroy is called through become invalid.
    KZelProperty top = Add(owner, "top", DTDouble);
    // The tree is top with the children middle and sibling, and bottom under middle.
    KZelProperty middle = KZelProperty::Create(top, DTDouble, "middle", nullptr, false);
    KZelProperty bottom = KZelProperty::Create(middle, DTDouble, "bottom", nullptr, false);
    KZelProperty sibling = KZelProperty::Create(top, DTDouble, "sibling", nullptr, false);
    for (KZelProperty* p : {&top, &middle, &bottom, &sibling})
        ASSERT_TRUE(p->ConnectSrcObject(far));
    // Connecting was logged too; after this the log holds only what the destruction causes.
    mConnectLog.clear();

    KZelProperty(top).DestroyRecursively();
    // The far end hears three disconnect events per property, in destruction order.
    std::vector<KZelProperty> order;
    // far is the source of each connection, so mDst names the property being destroyed. Keeping
    // just the event after the disconnect gives one entry per property.
    for (const Seen& seen : mConnectLog) {
        if (seen.mOwner == far && seen.mCode == eZelDisconnectAfter)
            order.push_back(seen.mDst);
    }
    EXPECT_EQ(order, (std::vector<KZelProperty>{bottom, middle, sibling, top}));
    // Four properties with three events each make 12.
    EXPECT_EQ(Codes(far).size(), 12u);
    EXPECT_EQ(far->GetDstPropertyCount(), 0);
    EXPECT_FALSE(owner->FindProperty("top").IsValid());
    EXPECT_FALSE(owner->GetFirstProperty().IsValid());

    KZelProperty lone = Add(owner, "lone", DTDouble);
    // DestroyChildren spares the property it is called on, even when there are no children;
    // DestroyRecursively takes that property as well.
    lone.DestroyChildren();
    EXPECT_TRUE(owner->FindProperty("lone").IsValid());
    lone.DestroyRecursively();
    EXPECT_FALSE(lone.IsValid());
}

TEST_F(PropertyLifecycleTest, DestroyRecursivelyStepsPastInheritedChildren)
{
    // The first instance builds the class root, which holds Size; the second one only inherits it.
    Shaped* object = Make<Shaped>("object");
    Shaped* instance = Make<Shaped>("instance");
    KZelProperty root = instance->GetRootProperty();
    KZelProperty own = Add(instance, "own", DTDouble);
    ASSERT_TRUE(own.IsValid());
    // The root's children here are the inherited Size and the instance's own property. The walk
    // has to get past the one it cannot destroy and still remove the other.
    root.DestroyChildren();
    EXPECT_FALSE(instance->FindProperty("own").IsValid());
    EXPECT_TRUE(instance->FindProperty("Size").IsValid()) << "kept by the class root";
    EXPECT_TRUE(object->FindProperty("Size").IsValid());
}

// A member reads its default when its value was never set, keeps a value read from a file
// unless forced, and a refused read gives the type's zero.
TEST_F(PropertyLifecycleTest, TypedMembers)
{
    Watcher* object = Make("object");
    KZelProperty fromFile = Add(object, "Scale", DTDouble);
    const double stored = 3.0;
    ASSERT_TRUE(fromFile.Set(&stored, eZelTypeDouble));

    KZelTypedProperty<double> kept;
    // The name matches the property already there, so the member binds to it. Unforced, neither
    // the value 3.0 nor the flags are touched.
    kept.InitWithDefault(object, "Scale", 1.0, false, ZelPropertyFlags::eZelAnimatable);
    EXPECT_EQ(kept, fromFile);
    EXPECT_EQ(kept.Get(), 3.0);
    EXPECT_FALSE(kept.GetFlag(ZelPropertyFlags::eZelAnimatable));

    KZelTypedProperty<double> forced;
    // Forced, the same call replaces 3.0 with 1.0 and applies the flag.
    forced.InitWithDefault(object, "Scale", 1.0, true, ZelPropertyFlags::eZelAnimatable);
    EXPECT_EQ(forced.Get(), 1.0);
    EXPECT_TRUE(forced.GetFlag(ZelPropertyFlags::eZelAnimatable));

    KZelTypedProperty<zelDouble44> matrix;
    matrix.InitWithDefault(object, "Matrix", zelDouble44(zelVectorTemplate4<double>(5.0)));
    EXPECT_EQ(matrix.Get()[3][3], 5.0);
    KZelTypedProperty<int> count;
    count.InitWithDefault(object, "Count", 9);
    // Watcher now answers false to the notification before a read, so reads fail. The matrix holds
    // 5.0 and the count 9, so zeros can only come from the refused read.
    object->mRefusedNotify = KZelObject::eZelPropertyNotifyPreGet;
    const zelDouble44 refused = matrix.Get();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(refused[row][column], 0.0) << row << "," << column;
    }
    EXPECT_EQ(count.Get(), 0);
    // Back to the initial value, which refuses nothing, so that the reads below work again.
    object->mRefusedNotify = -1;

    count.SetMin(2);
    EXPECT_EQ(count.GetMin(), 2);
    EXPECT_EQ(count.GetMax(), 0) << "no maximum reads as the type's default";
    // 4 is above the minimum of 2, and it is stored although GetMax reports 0: a maximum that was
    // never set does not limit the value.
    EXPECT_TRUE(count.Set(4));
    EXPECT_EQ(count.Get(), 4);
}

// Every type that is compared is copied, and a copy makes the two compare equal.
TEST_F(PropertyLifecycleTest, CopyValueCopiesEveryComparedType)
{
    Watcher* from = Make("from");
    Watcher* to = Make("to");
    const struct
    {
        const KZelDataType* mType;
        const char* mText;
    } cases[] = {{&DTByte, "-7"},
                 {&DTUByte, "200"},
                 {&DTShort, "-300"},
                 {&DTUShort, "60000"},
                 {&DTUInteger, "4000000000"},
                 {&DTLongLong, "-5000000000"},
                 {&DTULongLong, "9000000000"},
                 {&DTHalfFloat, "1.5"},
                 {&DTBool, "true"},
                 {&DTInteger, "-12"},
                 {&DTFloat, "0.25"},
                 {&DTDouble, "2.5"},
                 {&DTDouble2, "1,2"},
                 {&DTDouble3, "1,2,3"},
                 {&DTDouble4, "1,2,3,4"},
                 {&DTDouble44, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
                 {&DTEnum, "3"},
                 {&DTString, "Cube"},
                 {&DTTime, "100"},
                 {&DTDistance, "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mText);
        KZelProperty a = Add(from, "value", *c.mType);
        KZelProperty b = Add(to, "value", *c.mType);
        const KString text(c.mText);
        const zelHalfFloat half(1.5f);
        const double number = 3.0;
        // Some types are not read from text (floats, half floats): a number then.
        const zelVectorTemplate4<double> vector(1.0, 2.0, 3.0, 4.0);
        const zelDouble44 matrix(vector, vector, vector, vector);
        const KTime time(100);
        const zelDistance distance(3.0f, KZelSystemUnit(2.54, 1.0));
        // Evaluation stops at the first conversion that is accepted, so one value is set. Where
        // text is refused, as for floats, the property holds 3.0 and not the 0.25 of the table.
        ASSERT_TRUE(a.Set(&text, eZelTypeString) || a.Set(&number, eZelTypeDouble) ||
                    a.Set(&half, eZelTypeHalfFloat) || a.Set(&vector, eZelTypeDouble4) ||
                    a.Set(&matrix, eZelTypeDouble44) || a.Set(&time, eZelTypeTime) ||
                    a.Set(&distance, eZelTypeDistance));
        // b was never set, so the value in a must differ from the type's default, or this check
        // would fail.
        EXPECT_FALSE(b.CompareValue(a));
        // Drops whatever the target has logged so far. The three entries counted below cover both
        // the copy and the comparison after it.
        to->mPropertyLog.clear();
        EXPECT_TRUE(b.CopyValue(a));
        EXPECT_TRUE(b.CompareValue(a));
        ASSERT_EQ(to->mPropertyLog.size(), 3u) << "read of nothing, pre-set and set on the target";
        a.Destroy();
        b.Destroy();
    }
    KZelProperty d = Add(from, "d", DTDouble);
    KZelProperty f = Add(to, "f", DTFloat);
    EXPECT_FALSE(f.CopyValue(d)) << "different data types copy nothing";
    KZelProperty r1 = Add(from, "r", DTReferenceObject);
    // This type has no comparison, so a property does not even equal itself.
    EXPECT_FALSE(r1.CompareValue(r1));
    // NaN is unequal to itself, and CompareValue follows that rule even when both sides are the
    // same property.
    const double nan = std::nan("");
    ASSERT_TRUE(d.Set(&nan, eZelTypeDouble));
    EXPECT_FALSE(d.CompareValue(d));
}

TEST_F(PropertyLifecycleTest, HasDefaultValueFollowsReferences)
{
    Shaped* original = Make<Shaped>("original");
    KZelObject* reference = original->Clone(KZelObject::eZelCloneReference);
    ASSERT_NE(reference, nullptr);
    mObjects.push_back(reference);
    KZelProperty size = reference->FindProperty("Size");
    EXPECT_TRUE(KZelProperty::HasDefaultValue(size));
    // Nothing is written on the reference itself, yet its answer changes, because it takes its
    // value from the original.
    ASSERT_TRUE(original->Size.Set(9.0));
    EXPECT_FALSE(KZelProperty::HasDefaultValue(size)) << "the referenced object's value is its own";
    const double mine = 4.0;
    ASSERT_TRUE(size.Set(&mine, eZelTypeDouble));
    EXPECT_FALSE(KZelProperty::HasDefaultValue(size));
    // An invalid handle counts as having the default value.
    KZelProperty none;
    EXPECT_TRUE(KZelProperty::HasDefaultValue(none));
}

// Copying from an object of another class, or onto itself, changes nothing; a clone that
// cannot be made is null.
TEST_F(PropertyLifecycleTest, CopyAndCloneRefuseWhatTheyCannotDo)
{
    Shaped* shaped = Make<Shaped>("shaped");
    Watcher* watcher = Make("watcher");
    ASSERT_TRUE(shaped->Size.Set(8.0));
    // The classes differ, so neither the name nor the value 8.0 may change.
    shaped->Copy(*watcher);
    EXPECT_STREQ(shaped->GetName(), "shaped");
    EXPECT_EQ(shaped->Size.Get(), 8.0);
    shaped->Copy(*shaped);
    EXPECT_EQ(shaped->Size.Get(), 8.0);

    // The count before there are any clones; a failed attempt has to leave it as it was.
    const int listed = mManager->GetObjectCount();
    // The allowance given to the hooks rises from 0 to 5, so that cloning can break off at
    // different points.
    for (int allowed = 0; allowed < 6; ++allowed) {
        ScopedAllocationHooks hooks(allowed);
        KZelObject* clone = shaped->Clone(KZelObject::eZelCloneCopy);
        // Success is allowed too: the clone is then listed for teardown and the count is not
        // checked.
        if (clone) {
            mObjects.push_back(clone);
            continue;
        }
        EXPECT_EQ(mManager->GetObjectCount(), listed) << "a failed clone registers nothing";
    }
}
