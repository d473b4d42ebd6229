/*
 * Checks property handles against live objects: naming and lookup by path, very deep nesting, the
 * notifications around reads and writes, the answers of an invalid handle, and array, label and
 * limit defaults. A test makes an owner, works on its root property or on children created below
 * it, and compares the returned values with what the owner logged. The logs and the refusal switch
 * keep their state between calls, so they are cleared or reset before the step being measured.
 */
#include "../support/managerfixture.h"

#include <cstring>
#include <string>

namespace zeltest {

class PropertyTest : public ObjectTest
{
protected:
    /// The notification codes the watcher saw, in order.
    static std::vector<int> Codes(const Watcher* watcher)
    {
        // Reducing the log to its codes lets a whole sequence, such as {0, 1}, be compared in one
        // expectation that covers order and count alike.
        std::vector<int> codes;
        for (const Seen& seen : watcher->mPropertyLog)
            codes.push_back(seen.mCode);
        return codes;
    }
};

// Names below the root leave the object's name out; the root answers the object's name.
TEST_F(PropertyTest, HierarchicalNamesResolveBack)
{
    Watcher* settings = Make("IOSRoot");
    KZelProperty import = Add(settings, "Import", DTCompound);
    KZelProperty group = KZelProperty::Create(import, DTCompound, "AdvOptGrp");
    KZelProperty cache = KZelProperty::Create(group, DTCompound, "Cache");
    KZelProperty size = KZelProperty::Create(cache, DTInteger, "CacheSize");
    ASSERT_TRUE(size.IsValid());

    const KZelProperty& root = settings->GetRootProperty();
    EXPECT_STREQ(root.GetName(), "IOSRoot");
    EXPECT_STREQ(root.GetHierarchicalName(), "IOSRoot");
    EXPECT_STREQ(import.GetHierarchicalName(), "Import");
    // The path starts at the first child and joins the levels with '|', so "IOSRoot" does not
    // appear in it.
    EXPECT_STREQ(size.GetHierarchicalName(), "Import|AdvOptGrp|Cache|CacheSize");

    // The fourth path differs from the third only in the case flag, which alone turns the hit into
    // a miss. The fifth breaks at a middle level and the sixth runs on past the last property;
    // neither may answer with the part that did match.
    const struct
    {
        const char* mPath;
        bool mCaseSensitive;
        KZelProperty mFound; ///< invalid: nothing is found
    } cases[] = {
        {"Import|AdvOptGrp|Cache|CacheSize", true, size},
        {"Import|AdvOptGrp|Cache", true, cache},
        {"import|advoptgrp|cache|cachesize", false, size},
        {"import|advoptgrp|cache|cachesize", true, KZelProperty()},
        {"Import|AdvOptGrp|Missing|CacheSize", true, KZelProperty()},
        {"Import|AdvOptGrp|Cache|CacheSize|More", true, KZelProperty()},
    };
    for (const auto& c : cases) {
        const KZelProperty found = root.FindHierarchical(c.mPath, c.mCaseSensitive);
        EXPECT_EQ(found.IsValid(), c.mFound.IsValid()) << c.mPath;
        // Identity is compared for expected hits alone; for a miss the validity check above says
        // everything.
        if (c.mFound.IsValid()) {
            EXPECT_TRUE(found == c.mFound) << c.mPath;
        }
    }
    EXPECT_TRUE(settings->FindPropertyHierarchical("Import|AdvOptGrp|Cache|CacheSize") == size);
    // The overload with a type also tests the property at the end of the path: CacheSize is an
    // integer, so asking for a double finds nothing although the path is right.
    EXPECT_TRUE(root.FindHierarchical("Import|AdvOptGrp|Cache|CacheSize", DTInteger) == size);
    EXPECT_FALSE(root.FindHierarchical("Import|AdvOptGrp|Cache|CacheSize", DTDouble).IsValid());
    // A plain search does not split the name.
    EXPECT_FALSE(root.Find("Import|AdvOptGrp|Cache|CacheSize").IsValid());
    EXPECT_TRUE(root.Find("Import") == import);

    // The root has no name of its own to go stale: it follows the object's new name, while paths
    // below it stay the same because they never held that name.
    settings->SetName("Renamed");
    EXPECT_STREQ(root.GetName(), "Renamed");
    EXPECT_STREQ(size.GetHierarchicalName(), "Import|AdvOptGrp|Cache|CacheSize");
}

// A tree deeper than the call stack could follow, one call per level, is still named.
TEST_F(PropertyTest, AVeryDeepPropertyIsNamed)
{
    constexpr int kDepth = 100000;
    Watcher* owner = Make("deep");
    KZelProperty property = owner->GetRootProperty();
    std::string expected;
    for (int level = 0; level < kDepth; ++level) {
        // One letter per level, cycling: level 0 is 'a', level 25 is 'z' and level 26 is 'a'
        // again.
        const std::string name(1, static_cast<char>('a' + level % 26));
        property = KZelProperty::Create(property, DTCompound, name.c_str(), nullptr, false);
        // Stops at the first failure, since each level is the parent of the next.
        ASSERT_TRUE(property.IsValid()) << level;
        // The separator goes before each name but the first, giving "a|b|c" after three levels and
        // 199999 characters after all 100000.
        expected += (level ? "|" : "") + name;
    }
    EXPECT_EQ(std::string(property.GetHierarchicalName().Buffer()), expected);
}

// The owner is asked before every read and write and told after every write attempt.
TEST_F(PropertyTest, OwnerWatchesReadsAndWrites)
{
    Watcher* owner = Make("owner");
    KZelProperty number = Add(owner, "Number", DTDouble);
    const double seven = 7.0;
    // Stores a known value before the table runs, so that a refused or failed write can be seen to
    // leave 7.0 in place. This write is logged too, hence the clearing.
    ASSERT_TRUE(number.Set(&seven, eZelTypeDouble));
    owner->mPropertyLog.clear();

    // The rows share one property and depend on their order: mStored is the value after the row,
    // and the 9.5 written by "text converted" is what both read rows expect. A refusal of -1
    // refuses nothing. Code 0 comes before a write, 1 after it and 2 before a read, so a refused
    // write logs {0} while one that fails to convert still logs {0, 1}.
    const struct
    {
        const char* mName;
        int mRefused;
        bool mWrite;
        const void* mValue;
        EZelType mType;
        bool mResult;
        std::vector<int> mCodes;
        double mStored;
    } cases[] = {
        {"write", -1, true, &seven, eZelTypeDouble, true, {0, 1}, 7.0},
        {"write refused", KZelObject::eZelPropertyNotifyPreSet, true, "9", eZelTypeString, false, {0}, 7.0},
        {"write that does not convert", -1, true, &seven, eZelTypeReference, false, {0, 1}, 7.0},
        {"text converted", -1, true, "9.5", eZelTypeString, true, {0, 1}, 9.5},
        {"read", -1, false, nullptr, eZelTypeDouble, true, {2}, 9.5},
        {"read refused", KZelObject::eZelPropertyNotifyPreGet, false, nullptr, eZelTypeDouble, false, {2}, 9.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        owner->mRefusedNotify = c.mRefused;
        owner->mPropertyLog.clear();
        if (c.mWrite) {
            KString text(static_cast<const char*>(c.mValue));
            // For the string type Set is given the address of a KString, not a character pointer.
            const void* value = c.mType == eZelTypeString ? static_cast<const void*>(&text) : c.mValue;
            EXPECT_EQ(number.Set(value, c.mType), c.mResult);
        } else {
            // The -1.0 shows whether Get wrote to the buffer: a refused read must leave it as it
            // was.
            double read = -1.0;
            EXPECT_EQ(number.Get(&read, c.mType), c.mResult);
            EXPECT_EQ(read, c.mResult ? c.mStored : -1.0);
        }
        EXPECT_EQ(Codes(owner), c.mCodes);
        for (const Seen& seen : owner->mPropertyLog)
            EXPECT_TRUE(seen.mSrc == number);
        // Must come before the checking read below, which the "read refused" row would otherwise
        // refuse as well. That read logs a code of its own, dropped when the next row clears the
        // log.
        owner->mRefusedNotify = -1;
        owner->mPropertyLog.clear();
        double stored = 0.0;
        ASSERT_TRUE(number.Get(&stored, eZelTypeDouble));
        EXPECT_EQ(stored, c.mStored);
    }
}

// An invalid property, even one on an object's page, answers neutrally and tells nobody.
TEST_F(PropertyTest, InvalidPropertyIsNeutralAndSilent)
{
    Watcher* owner = Make("owner");
    // This handle has a real page but the id -1, so code that tests just the page for null would
    // take it for a property.
    const KZelProperty onPage(KZelPropertyHandle(owner->GetPropertyHandle().GetPage(), -1));
    // Taken by value because the calls below include ones that change a property, and the list's
    // elements are const.
    for (KZelProperty p : {KZelProperty(), onPage}) {
        owner->mPropertyLog.clear();
        mConnectLog.clear();
        EXPECT_FALSE(p.IsValid());
        // Comparing with 0 works like a null pointer test: an invalid property equals 0, and
        // equals no other number.
        EXPECT_TRUE(p == 0);
        EXPECT_FALSE(p != 0);
        EXPECT_FALSE(p == 1);
        EXPECT_STREQ(p.GetName(), "");
        EXPECT_STREQ(p.GetLabel(), "");
        EXPECT_STREQ(p.GetHierarchicalName(), "");
        double value = 3.0;
        EXPECT_FALSE(p.Set(&value, eZelTypeDouble));
        EXPECT_FALSE(p.Get(&value, eZelTypeDouble));
        EXPECT_EQ(value, 3.0);
        EXPECT_FALSE(p.GetChild().IsValid());
        EXPECT_FALSE(p.Find("Number").IsValid());
        EXPECT_FALSE(p.FindHierarchical("a|b").IsValid());
        EXPECT_EQ(p.GetEnumCount(), 0);
        EXPECT_EQ(p.AddEnumValue("x"), -1);
        EXPECT_FALSE(p.GetFlag(KZelProperty::eZelPropertyFlags::eZelAnimatable));
        EXPECT_FALSE(p.ConnectSrcObject(owner));
        // The invalid property is tried as the near end here and as the far end in the next call.
        EXPECT_FALSE(p.ConnectDstProperty(owner->GetRootProperty()));
        EXPECT_FALSE(owner->ConnectSrcProperty(p));
        EXPECT_EQ(p.GetSrcObjectCount(), 0);
        EXPECT_EQ(p.GetDstObject(0), nullptr);
        EXPECT_FALSE(p.DisconnectAllSrcObject());
        // The object is reached through the page, so the handle with a page still answers its
        // object while the empty one answers null.
        EXPECT_EQ(p.GetZelObject() != nullptr, p.GetPropertyHandle().GetPage() != nullptr);
        EXPECT_TRUE(owner->mPropertyLog.empty());
        EXPECT_TRUE(mConnectLog.empty());
    }
}

TEST_F(PropertyTest, ArraysLabelsAndLimits)
{
    Watcher* owner = Make("owner");
    KZelProperty number = Add(owner, "Number", DTDouble);
    // A plain property acts as an array of one: index 0 is the property itself and index 1 is
    // invalid.
    EXPECT_EQ(number.GetArraySize(), 1);
    EXPECT_TRUE(number[0] == number);
    EXPECT_FALSE(number[1].IsValid());
    EXPECT_FALSE(number.SetArraySize(5, true));
    // Refused even though the parent offered is the one it already has.
    EXPECT_FALSE(number.SetParent(number.GetParent()));
    EXPECT_TRUE(number.GetParent() == owner->GetRootProperty());

    EXPECT_STREQ(number.GetLabel(true), "Number");
    // With true an unset label falls back to the name; with false the empty label shows through.
    EXPECT_STREQ(number.GetLabel(false), "");
    number.SetLabel("Shown");
    EXPECT_STREQ(number.GetLabel(true), "Shown");

    EXPECT_FALSE(number.HasMinLimit());
    // An unset limit reads as 0.0, the same as a real limit of zero, so HasMinLimit is what tells
    // the two apart.
    EXPECT_EQ(number.GetMinLimit(), 0.0);
    number.SetLimits(-2.5, 4.0);
    EXPECT_TRUE(number.HasMinLimit());
    EXPECT_EQ(number.GetMinLimit(), -2.5);
    EXPECT_EQ(number.GetMaxLimit(), 4.0);
}

} // namespace zeltest
