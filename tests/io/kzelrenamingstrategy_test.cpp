/*
 * Checks how renaming strategies turn a run of names into distinct ones and back. A static helper
 * that cuts a prefix comes first, then a strategy that appends plain numbers, then one that works
 * in two directions: towards the native file it replaces characters and appends _ncl1_ marks for
 * repetitions and _ncl2_ marks for letter case, and on the way back it removes them. A strategy
 * keeps its registry between Rename calls, so an expected name depends on the names before it.
 * RenameAll feeds in such runs, and the last test makes one allocation fail to see what the
 * registry keeps.
 */
#include "../support/scopedallocationhooks.h"

#include "core/kzelmemoryallocator.h"
#include "io/kzelrenamingstrategy.h"
#include "scene/kname.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace zelsdk_2012_0;

TEST(RenamingStrategyTest, NoPrefixNameDropsTheTextUpToTheFirstSeparator)
{
    // Only a double colon separates: a::b::c loses just its first part, while a:b stays whole. A
    // name that is nothing but the separator becomes empty.
    const struct
    {
        const char* mName;
        const char* mExpected;
    } cases[] = {
        {"Model::Arm", "Arm"}, {"a::b::c", "b::c"}, {"Arm", "Arm"}, {"::", ""}, {"a:b", "a:b"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_STREQ(KZelRenamingStrategy::NoPrefixName(c.mName), c.mExpected);
        EXPECT_STREQ(KZelRenamingStrategy::NoPrefixName(KString(c.mName)), c.mExpected);
    }
    // The cast selects the const char* overload. A null pointer gives an empty string rather than
    // null.
    EXPECT_STREQ(KZelRenamingStrategy::NoPrefixName(static_cast<const char*>(nullptr)), "");
}

TEST(RenamingStrategyTest, NoPrefixNameCutsLongNamesTo255Characters)
{
    // The limit applies to what is left after the prefix: of the 300 x characters 255 remain, not
    // 251, so the four characters of NS:: do not count.
    const std::string longName = "NS::" + std::string(300, 'x');
    const std::string result = KZelRenamingStrategy::NoPrefixName(longName.c_str());
    EXPECT_EQ(result, std::string(255, 'x'));
}

TEST(RenamingStrategyConcurrencyTest, EachThreadKeepsItsOwnResult)
{
    // Each result is compared on the thread that asked for it, before that thread calls again. A
    // buffer shared between the threads could show the other thread's text here, and the loop
    // stops at the first difference.
    auto run = [](const std::string& name, const std::string& expected, bool& same) {
        same = true;
        for (int i = 0; i < 2000 && same; ++i)
            same = expected == KZelRenamingStrategy::NoPrefixName(name.c_str());
    };
    bool first = false;
    bool second = false;
    // std::thread copies its arguments, so std::ref is needed to bind the bool& parameter. Each
    // flag has one writer and is read only after the join.
    std::thread a(run, "A::left", "left", std::ref(first));
    std::thread b(run, "B::right", "right", std::ref(second));
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

namespace {

/// Renames each name in turn, the way a scene pass does, and answers the new names.
std::vector<std::string> RenameAll(KRenamingStrategy& strategy, const std::vector<const char*>& names,
                                   std::vector<bool>* results = nullptr)
{
    std::vector<std::string> renamed;
    for (const char* text : names) {
        // Every text gets a new KName, so whatever links one rename to the next is held by the
        // strategy.
        KName name(text);
        const bool result = strategy.Rename(name);
        if (results)
            results->push_back(result);
        renamed.push_back(name.GetCurrentName());
    }
    return renamed;
}

using Names = std::vector<std::string>;

} // namespace

TEST(NumberRenamingStrategyTest, RepetitionsOfNamesAsTheyCameInAreCounted)
{
    // The number is how often the same incoming text was seen before, so the third Arm becomes
    // Arm2. Names given out are not registered: the incoming Arm1 is new and stays as it is,
    // although Arm1 was already produced. The empty name is counted like any other, and Rename
    // answers true just where the text changed.
    KNumberRenamingStrategy strategy;
    std::vector<bool> results;
    EXPECT_EQ(RenameAll(strategy, {"Arm", "Arm", "Arm", "Arm1", "Leg", "", ""}, &results),
              (Names{"Arm", "Arm1", "Arm2", "Arm1", "Leg", "", "1"}));
    EXPECT_EQ(results, (std::vector<bool>{false, true, true, false, false, false, true}));

    strategy.Clear();
    EXPECT_EQ(RenameAll(strategy, {"Arm"}), (Names{"Arm"}));

    // Arm is registered in the original at this point, so a clone that took over the registry
    // would answer Arm1 first. The caller owns the clone and has to free it.
    KRenamingStrategy* clone = strategy.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(RenameAll(*clone, {"Arm", "Arm"}), (Names{"Arm", "Arm1"})) << "a clone starts empty";
    ZelSdkFreeObject(clone);
}

TEST(NumberRenamingStrategyTest, WithoutMemoryNothingIsRememberedAndNothingCloned)
{
    // Built before the hooks, so that only renaming and cloning run short of memory. The second
    // Arm stays unnumbered because the first could not be recorded.
    KNumberRenamingStrategy strategy;
    zeltest::ScopedAllocationHooks hooks(0);
    EXPECT_EQ(RenameAll(strategy, {"Arm", "Arm"}), (Names{"Arm", "Arm"}));
    EXPECT_EQ(strategy.Clone(), nullptr);
}

TEST(ZelRenamingStrategyTest, TowardsTheNativeFileCharactersAndClashesAreMarked)
{
    // A case mark compares a name with the registered spelling, one bit for each position: lu sums
    // the letters that went from lower to upper, ul the reverse. Against Arm, ARM differs at
    // positions 1 and 2, giving lu 2 + 4 = 6, and aRm gives ul1 for position 0 and lu2 for
    // position 1. Case variants do not raise the repetition count, so the next Arm is still number
    // 1. Replacement works byte by byte, which is why the two-byte UTF-8 letter becomes two
    // underscores.
    const struct
    {
        KZelRenamingStrategy::EClashType mType;
        bool mCaseSensitive;
        std::vector<const char*> mNames;
        Names mExpected;
    } cases[] = {
        {KZelRenamingStrategy::eSolveAllClashes, false, {"Arm", "ARM", "aRm", "Arm", "arm"},
         {"Arm", "Arm_ncl2_lu6", "Arm_ncl2_ul1lu2", "Arm_ncl1_1", "Arm_ncl2_ul1"}},
        {KZelRenamingStrategy::eSolveAllClashes, true, {"Arm", "ARM", "Arm"}, {"Arm", "ARM", "Arm_ncl1_1"}},
        {KZelRenamingStrategy::eSolveCaseClashes, false, {"Arm", "Arm", "ARM"}, {"Arm", "Arm", "Arm_ncl2_lu6"}},
        {KZelRenamingStrategy::eSolveDuplicateClashes, false, {"Arm", "ARM", "Arm", "Arm"},
         {"Arm", "ARM", "Arm_ncl1_1", "Arm_ncl1_2"}},
        // A marked name that is taken counts as a repetition of it.
        {KZelRenamingStrategy::eSolveAllClashes, false, {"Arm", "Arm_ncl2_lu6", "ARM"},
         {"Arm", "Arm_ncl2_lu6", "Arm_ncl2_lu6_ncl1_1"}},
        {KZelRenamingStrategy::eSolveAllClashes, false, {"A", "A_ncl1_1", "A"}, {"A", "A_ncl1_1", "A_ncl1_2"}},
        {KZelRenamingStrategy::eSolveAllClashes, false, {"my arm", "Leg-L", "\xC3\xA9", "a:b c", "", ""},
         {"my_arm", "Leg_L", "__", "a:b_c", "", "_ncl1_1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mNames.front());
        KZelRenamingStrategy strategy(KZelRenamingStrategy::eToZEL, false);
        strategy.SetCaseSensibility(c.mCaseSensitive);
        strategy.SetClashSoverType(c.mType);
        EXPECT_EQ(RenameAll(strategy, c.mNames), c.mExpected);
    }
}

TEST(ZelRenamingStrategyTest, ChangingTheClashTypeEmptiesTheRegistry)
{
    KZelRenamingStrategy strategy(KZelRenamingStrategy::eToZEL, false);
    EXPECT_EQ(RenameAll(strategy, {"Arm"}), (Names{"Arm"}));
    // A new strategy already has this type, so the call changes nothing and Arm is still known.
    strategy.SetClashSoverType(KZelRenamingStrategy::eSolveAllClashes);
    EXPECT_EQ(RenameAll(strategy, {"Arm"}), (Names{"Arm_ncl1_1"})) << "the same type keeps it";
    strategy.SetClashSoverType(KZelRenamingStrategy::eSolveCaseClashes);
    strategy.Clear();
    EXPECT_EQ(RenameAll(strategy, {"Arm"}), (Names{"Arm"}));
}

TEST(ZelRenamingStrategyTest, ALeadingDigitGetsAnUnderscoreAndTheNamespaceIsSplitOff)
{
    KZelRenamingStrategy strategy(KZelRenamingStrategy::eToZEL, false);
    // The underscore is added before the clash check, so an incoming _3D repeats the converted 3D.
    // Only the start of the whole name counts: the digit in ns:7 follows a separator and is left
    // alone, and an empty name gets no underscore.
    strategy.SetFirstNotNum(true);
    EXPECT_EQ(RenameAll(strategy, {"3D", "_3D", "", "ns:7"}), (Names{"_3D", "_3D_ncl1_1", "", "ns:7"}));

    // The split is at the last separator, so a:b is the namespace and replaces the one set before.
    // Rename still answers false, because its result speaks of the name's text and not of the
    // namespace.
    KName name("a:b:Leg");
    name.SetNameSpace("kept");
    EXPECT_FALSE(strategy.Rename(name));
    EXPECT_STREQ(name.GetNameSpace(), "a:b");
    KName plain("Leg");
    plain.SetNameSpace("kept");
    strategy.Rename(plain);
    EXPECT_STREQ(plain.GetNameSpace(), "kept") << "a name without separator leaves the namespace alone";
    KName leading(":Leg");
    strategy.Rename(leading);
    EXPECT_STREQ(leading.GetNameSpace(), "");
}

TEST(ZelRenamingStrategyTest, BackFromTheNativeFileMarksAreRemoved)
{
    // Reading back applies a case mark to the text before it: lu6 raises positions 1 and 2 of Arm,
    // and bits beyond the end of the name have no effect. With several marks everything from the
    // first one on goes, and a case mark behind it is not applied. A closed pair of parentheses
    // before the mark is dropped too, an unclosed one stays, and a mark with nothing before it is
    // kept as the name.
    const struct
    {
        bool mReplace;
        const char* mName;
        const char* mExpected;
        bool mResult;
    } cases[] = {
        {true, "Arm_ncl2_lu6", "ARM", true},
        {true, "Arm_ncl2_ul1lu2", "aRm", true},
        {true, "Arm_ncl1_3", "Arm", true},
        {true, "Arm_ncl1_1_ncl2_lu6", "Arm", true},
        {true, "my_arm", "my_arm", false},
        {false, "Arm_ncl1_1(x)", "Arm_ncl1_1(x)", false},
        {false, "Arm(2)_ncl1_1", "Arm", true},
        {false, "_ncl1_1", "_ncl1_1", false},
        {false, "a(b_ncl1_1", "a(b", true},
        {false, "Arm_ncl2_ul8lu16", "Arm", true},
        {false, "Arm_ncl2_lu-2147483648", "Arm", true},
        {false, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        KZelRenamingStrategy strategy(KZelRenamingStrategy::eFromZEL, false);
        strategy.SetReplaceNonAlphaNum(c.mReplace);
        KName name(c.mName);
        EXPECT_EQ(strategy.Rename(name), c.mResult);
        EXPECT_STREQ(name.GetCurrentName(), c.mExpected);
    }
}

TEST(ZelRenamingStrategyTest, BackFromTheNativeFileTheNamespaceIsKeptApartAndRemembered)
{
    // Mask positions count from the start of the whole name, namespace included. In n_s:Arm the
    // letters r and m stand at 5 and 6, so 32 + 64 = 96 raises them.
    KZelRenamingStrategy strategy(KZelRenamingStrategy::eFromZEL, false);
    KName name("n s:Arm_ncl2_lu96");
    strategy.Rename(name);
    EXPECT_STREQ(name.GetCurrentName(), "n_s:ARM");
    EXPECT_STREQ(name.GetNameSpace(), "n_s");
    EXPECT_STREQ(strategy.GetNameSpace(), "n_s");
    // The strategy holds the namespace of the name it renamed last, so a name without one empties
    // it.
    KName plain("Leg");
    strategy.Rename(plain);
    EXPECT_STREQ(plain.GetCurrentName(), "Leg");
    EXPECT_STREQ(strategy.GetNameSpace(), "");
}

// The case masks have 32 bits: position 35 shares the bit of position 3, as stored names
// carry them.
TEST(ZelRenamingStrategyTest, LongNamesWrapTheirCaseMask)
{
    // Positions 3 and 35 both contribute 8, and the contributions are added, so the mark holds 16,
    // which is bit 4. Reading back therefore raises position 4, and position 36 stays lower case.
    std::string registered(40, 'a');
    std::string variant = registered;
    variant[3] = 'A';
    variant[35] = 'A';
    KZelRenamingStrategy to(KZelRenamingStrategy::eToZEL, false);
    const Names renamed = RenameAll(to, {registered.c_str(), variant.c_str()});
    EXPECT_EQ(renamed[1], registered + "_ncl2_lu16");

    KZelRenamingStrategy from(KZelRenamingStrategy::eFromZEL, false);
    std::string expected = registered;
    expected[4] = 'A';
    EXPECT_EQ(RenameAll(from, {renamed[1].c_str()}), (Names{expected}));

    // Rename does not have the 255 character limit of NoPrefixName.
    const std::string long300(300, 'x');
    KZelRenamingStrategy strategy(KZelRenamingStrategy::eToZEL, false);
    EXPECT_EQ(RenameAll(strategy, {long300.c_str(), long300.c_str()}), (Names{long300, long300 + "_ncl1_1"}));
}

// The separator swap repeats until no in-symbol is left; symbols that would keep it going
// end it after one pass.
TEST(ZelRenamingStrategyTest, SeparatorSwapsEndWhateverTheSymbols)
{
    // Repeated passes matter where a swap forms a new in-symbol: a::::b becomes a::b and then a:b,
    // and aabb goes through abab and baba to bbaa. An out-symbol that contains the in-symbol would
    // never run out of matches, hence the single pass. An empty in-symbol swaps nothing.
    const struct
    {
        const char* mIn;
        const char* mOut;
        const char* mName;
        const char* mExpected;
    } cases[] = {
        {".", ":", "a.b.c", "a:b:c"},
        {"::", ":", "a::::b", "a:b"},
        {":", "::", "a:b", "a::b"},
        {":", "x:", "a:b:", "ax:bx:"},
        {"", "_", "a:b", "a:b"},
        {"ab", "ba", "aabb", "bbaa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mIn) + " -> " + c.mOut);
        KZelRenamingStrategy strategy(KZelRenamingStrategy::eToZEL, false);
        // With character replacement off, the swap alone changes the text.
        strategy.SetReplaceNonAlphaNum(false);
        strategy.SetInNameSpaceSymbol(c.mIn);
        strategy.SetOutNameSpaceSymbol(c.mOut);
        EXPECT_EQ(RenameAll(strategy, {c.mName}), (Names{c.mExpected}));
    }
}

namespace {

/// Fails the first allocation through the hooks while it lives; later ones succeed.
class FailFirstAllocation
{
public:
    FailFirstAllocation()
    {
        // The flag is static because the handler is a plain function without an object. Resetting
        // it here lets each new instance fail once, but two instances alive together would share
        // it.
        sFailed = false;
        SetMallocHandler(&Malloc);
    }
    // Puts back the default allocator's handler, not the one found on construction, so this class
    // must not be nested inside other allocation hooks.
    ~FailFirstAllocation() { SetMallocHandler(KZelDefaultMemoryAllocator().mMallocHandler); }

private:
    static void* Malloc(size_t size)
    {
        if (!sFailed) {
            sFailed = true;
            return nullptr;
        }
        return std::malloc(size);
    }
    inline static bool sFailed = false;
};

} // namespace

TEST(ZelRenamingStrategyTest, ANameWhoseEntryCannotBeAllocatedStaysRegisteredWithoutOne)
{
    // Built before the hook is set, so that its own allocations cannot use up the one failure.
    KZelRenamingStrategy strategy(KZelRenamingStrategy::eToZEL, false);
    {
        FailFirstAllocation failEntry;
        EXPECT_EQ(RenameAll(strategy, {"Arm"}), (Names{"Arm"}));
    }
    // Arm has now been renamed three times, yet only the last is marked, and with number 1: the
    // one without an entry does not count.
    EXPECT_EQ(RenameAll(strategy, {"Arm", "Arm"}), (Names{"Arm", "Arm_ncl1_1"}))
        << "the name without entry is not found; the next one gets an entry";
}
