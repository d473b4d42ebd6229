// Reverting the URL properties an external-reference copy rewrote, and the clone manager's
// object order.

#include "../support/managerfixture.h"

#include "assets/kzelclonemanager.h"
#include "object/kzeldatatype.h"
#include "shading/kzelprocessorxrefcopy.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace zelsdk_2012_0;

namespace {

/// Records rewrites the way the copying does, on the test's word.
class RewritingCopy : public KZelObjectClass<RewritingCopy, KZelProcessorXRefCopy>
{
public:
    // The former value is read and recorded before the new one is set; in the other order the
    // record would hold the new value and a revert would change nothing.
    void Rewrite(KZelProperty property, const char* value)
    {
        KString former;
        property.Get(&former, eZelTypeString);
        RecordPropertyUpdate(property, former);
        KString text(value);
        property.Set(&text, eZelTypeString, true);
    }

protected:
    // Lets the base template, which creates the objects, reach the protected constructor.
    friend class KZelObjectClass<RewritingCopy, KZelProcessorXRefCopy>;
    RewritingCopy(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<RewritingCopy, KZelProcessorXRefCopy>(manager, name)
    {
    }
};

// No files are involved: the rewrites are made by RewritingCopy, so the tests see only recording
// and reverting. Both properties sit on one object, which puts two entries under the same key of
// the record.
class RevertTest : public zeltest::ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zeltest::ManagerTest::SetUp());
        // Registering yields the ClassId and ties the class to its parent's, so it has to happen
        // before Create is called for the class.
        RewritingCopy::ClassId = mManager->Internal_RegisterZelClass(
            "RewritingCopy", KZelProcessorXRefCopy::ClassId, &RewritingCopy::SdkManagerCreate, nullptr, nullptr);
        mCopy = RewritingCopy::Create(mManager, "copy");
        mTexture = KZelObject::Create(mManager, "texture");
        ASSERT_TRUE(mCopy && mTexture);
        mUrl = Url(mTexture, "Url", "maps/wood.png");
        mRelative = Url(mTexture, "RelativeUrl", "wood.png");
    }

    // A plain string property is enough here, since recording and reverting do not depend on the
    // external-reference type.
    static KZelProperty Url(KZelObject* object, const char* name, const char* value)
    {
        KZelProperty property = KZelProperty::Create(object, DTString, name, "", true);
        KString text(value);
        property.Set(&text, eZelTypeString, true);
        return property;
    }

    static std::string Value(const KZelProperty& property)
    {
        KString text;
        property.Get(&text, eZelTypeString);
        return text.Buffer();
    }

    RewritingCopy* mCopy = nullptr;
    KZelObject* mTexture = nullptr;
    KZelProperty mUrl;
    KZelProperty mRelative;
};

// Url goes from "maps/wood.png" through two rewrites, and leaving the block restores the first
// value, not "/out/wood.png" from between. RelativeUrl returns to its own value although both were
// rewritten to the same text.
TEST_F(RevertTest, GuardRestoresTheFirstRecordedValues)
{
    {
        // The guard does its work in its destructor, so the values are checked once inside the
        // block and again after it.
        KZelProcessorXRefCopy::KZelAutoRevertPropertyChanges guard(mCopy);
        mCopy->Rewrite(mUrl, "/out/wood.png");
        mCopy->Rewrite(mUrl, "/out/again/wood.png");
        mCopy->Rewrite(mRelative, "/out/wood.png");
        EXPECT_EQ(Value(mUrl), "/out/again/wood.png");
    }
    EXPECT_EQ(Value(mUrl), "maps/wood.png");
    EXPECT_EQ(Value(mRelative), "wood.png");

    // The record stays: a later revert restores the same values.
    KString changed("elsewhere.png");
    // The write bypasses Rewrite and records nothing, so the value restored next can only come
    // from the earlier record.
    mUrl.Set(&changed, eZelTypeString, true);
    mCopy->RevertPropertyChanges();
    EXPECT_EQ(Value(mUrl), "maps/wood.png");
}

// Unwinding the stack destroys the guard before the handler is entered, so the value is already
// restored when the test goes on.
TEST_F(RevertTest, GuardRevertsWhenLeftByAnException)
{
    try {
        KZelProcessorXRefCopy::KZelAutoRevertPropertyChanges guard(mCopy);
        mCopy->Rewrite(mUrl, "/out/wood.png");
        throw std::runtime_error("packaging failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Value(mUrl), "maps/wood.png");
}

// A guard may be given null and then reverts nothing. The rewrite is recorded in mCopy beforehand,
// so an unwanted revert would show up as "maps/wood.png".
TEST_F(RevertTest, GuardOverNothingDoesNothing)
{
    mCopy->Rewrite(mUrl, "/out/wood.png");
    {
        KZelProcessorXRefCopy::KZelAutoRevertPropertyChanges guard(nullptr);
    }
    EXPECT_EQ(Value(mUrl), "/out/wood.png");
}

// Needs no manager, because the comparison works on addresses alone.
TEST(KZelObjectCompare, OrdersByAddressWithNullFirst)
{
    // Two elements of one array have a known order: block[1] starts 8 bytes after block[0]. No
    // objects live there, so the pointers may be compared but not dereferenced.
    alignas(8) static char block[2][8];
    KZelObject* low = reinterpret_cast<KZelObject*>(&block[0]);
    KZelObject* high = reinterpret_cast<KZelObject*>(&block[1]);
    KZelObject* none = nullptr;
    const KZelCloneManager::KZelObjectCompare compare;
    // The results are checked as exactly -1, 0 and 1. Swapping two different arguments flips the
    // sign, and null equals only null, which keeps the order consistent for sorted containers.
    const struct
    {
        KZelObject* mA;
        KZelObject* mB;
        int mResult;
    } cases[] = {
        {low, low, 0}, {low, high, -1}, {high, low, 1}, {none, low, -1}, {low, none, 1}, {none, none, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare(c.mA, c.mB), c.mResult);
}

} // namespace
