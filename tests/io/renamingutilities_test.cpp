/*
 * Checks the text codecs that the renaming strategies are built on: letter case records, coded
 * characters and repetition counts. Most tests walk a table whose rows hold a text, the text
 * expected from it and the answer expected from the call, and the round trip table also decodes
 * what it has encoded. Bytes and Text pass explicit lengths, so that zero bytes and malformed
 * UTF-8 reach the codecs and come back whole. The last test feeds stored inputs to a shared
 * checker.
 */
#include "../support/regressions.h"
#include "../support/renamingchecks.h"

#include "io/kzelrenamingstrategy.h"
#include "io/kzelrenamingstrategybase.h"
#include "io/kzelrenamingstrategyutilities.h"
#include "scene/kname.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelsdk_2012_0;

namespace {

using Utilities = KZelRenamingStrategyUtilities;

// Built by length, since a zero byte would end a C string early; Text reads the result back the
// same way.
KString Bytes(const std::string& text) { return KString(text.data(), text.size()); }
std::string Text(const KString& text) { return std::string(text.Buffer(), text.GetLen()); }

} // namespace

// Each rule in one table: what encoding makes of a name, and what decoding gives back (the
// name itself, except for characters the native rule replaced by "_").
TEST(RenamingUtilitiesTest, EncodingsGiveTheirNamesBack)
{
    // The last two kinds differ in the final argument of EncodeNonAlpha: eBytes codes single bytes
    // in decimal, eUnits codes UTF-16 units in hexadecimal.
    enum EKind { eCase, eNative, eDremor, eBytes, eUnits };
    const struct
    {
        EKind mKind;
        const char* mName;
        const char* mReference; // the registered spelling, or the kept characters
        // Asks for a leading digit to be coded as well: "3D" becomes "ZELASC051D" with it, and
        // stays "3D" without it in the table of the next test.
        bool mFirst;
        const char* mEncoded;
        const char* mDecoded; // null: the name
    } cases[] = {
        {eCase, "aRm", "Arm", false, "Arm_ncl2_ul1lu2", nullptr},
        {eCase, "ARM", "Arm", false, "Arm_ncl2_lu6", nullptr},
        {eCase, "Arm", "Arm", false, "Arm_ncl2_", nullptr},
        {eNative, "\xC3\xA9", "", false, "__", "__"},
        {eNative, "Leg-L", "", false, "Leg_L", "Leg_L"},
        {eDremor, "Leg-L", "", false, "LegZELASC045L", nullptr},
        {eBytes, "my arm", "_.", false, "myZELASC032arm", nullptr},
        {eBytes, "\xC3\xA9", "_.", false, "ZELASC195ZELASC169", nullptr},
        {eBytes, "3D", "_:", true, "ZELASC051D", nullptr},
        {eBytes, "ns:", "_", true, "nsZELASC058", nullptr},
        {eUnits, "Caf\xC3\xA9", "_", true, "CafZELCHR000E9", nullptr},
        {eUnits, "3D", "_", true, "ZELCHR00033D", nullptr},
        {eUnits, "\xF0\x9F\x99\x82x", "_", false, "ZELCHR0D83DZELCHR0DE42x", nullptr},
    };
    // Worked rows: "aRm" against "Arm" lowers letter 0 (ul1, bit 0) and raises letter 1 (lu2, bit
    // 1). The two bytes of "\xC3\xA9" are 195 and 169 in the byte form, while "Caf\xC3\xA9" ends
    // in the single unit 00E9. A character beyond 16 bits takes two units, D83D and DE42.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string encoded;
        std::string decoded;
        // These two rules are reached through strategy objects that work on a KName; the other
        // kinds call the utilities directly on a KString.
        if (c.mKind == eNative || c.mKind == eDremor) {
            KName name(c.mName);
            KZelRenamingStrategyDremor dremor;
            KZelRenamingStrategy to(KZelRenamingStrategy::eToZEL, false);
            KZelRenamingStrategy from(KZelRenamingStrategy::eFromZEL, false);
            if (c.mKind == eNative)
                to.Rename(name);
            else
                dremor.EncodeString(name, false);
            encoded = name.GetCurrentName();
            if (c.mKind == eNative)
                from.Rename(name);
            else
                dremor.DecodeString(name);
            decoded = name.GetCurrentName();
        } else {
            KString name(c.mName);
            const bool changed = c.mKind == eCase ? Utilities::EncodeCaseInsensitive(name, c.mReference)
                                                  : Utilities::EncodeNonAlpha(name, c.mFirst, c.mReference, c.mKind == eBytes);
            EXPECT_TRUE(changed);
            encoded = Text(name);
            // Decoding is not told which form was used: the marker in the text, "ZELASC" or
            // "ZELCHR", decides it.
            EXPECT_TRUE(c.mKind == eCase ? Utilities::DecodeCaseInsensitive(name) : Utilities::DecodeNonAlpha(name));
            decoded = Text(name);
        }
        EXPECT_EQ(encoded, c.mEncoded);
        EXPECT_EQ(decoded, c.mDecoded ? c.mDecoded : c.mName);
    }
}

TEST(RenamingUtilitiesTest, NamesThatNeedNoCodeStayAsTheyAre)
{
    const struct
    {
        const char* mName;
        bool mFirst;
        const char* mKeep;
        bool mByteForm;
    } cases[] = {
        {"a.b_c", false, "_.", true}, {"3D", false, "_.", true},  {"", false, "_", true},
        {"\xC3\xA9" "a", true, "_", false}, {"", true, "_", false}, {"Arm_1", true, "_", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        KString name(c.mName);
        // The answer says whether a code was written, so false has to go together with an
        // untouched text.
        EXPECT_FALSE(Utilities::EncodeNonAlpha(name, c.mFirst, c.mKeep, c.mByteForm));
        EXPECT_STREQ(name.Buffer(), c.mName);
    }
}

TEST(RenamingUtilitiesTest, CaseRecordsNeedTheSameLettersInTheSamePlaces)
{
    // In turn: too short, too long, a different letter, and two names with a character that is no
    // letter where the reference has "r".
    for (const char* name : {"Ar", "Arms", "Axm", "A-m", "A_m"}) {
        KString text(name);
        EXPECT_FALSE(Utilities::EncodeCaseInsensitive(text, "Arm")) << name;
        EXPECT_STREQ(text.Buffer(), name);
    }
    KString dash("A-m");
    EXPECT_FALSE(Utilities::EncodeCaseInsensitive(dash, "A_m"));
}

TEST(RenamingUtilitiesTest, CaseRecordsDecodeAnyText)
{
    // The large number wraps, and its lowest three bits come from 994 mod 8 = 2, so just "r" is
    // raised. In the row with two records the first marker ends the name; its mask 1 raises "a",
    // and the mask 2 of the second record is not applied.
    const struct
    {
        const char* mName;
        const char* mExpected;
        bool mResult;
    } cases[] = {
        {"Arm", "Arm", false},
        {"Arm_ncl2_", "Arm", true},
        {"Arm_ncl2_lu65535", "ARM", true},      // bits at or past the mark change nothing
        {"Arm_ncl2_ul-1", "arm", true},         // read as a 32-bit word
        {"Arm_ncl2_lu99999999999999999994", "ARm", true}, // wraps, never overflows
        {"Arm_ncl2_ulxlu", "Arm", true},        // no digits read as 0
        {"_ncl2_lu1", "", true},
        {"ab_ncl2_lu1_ncl2_lu2", "Ab", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        KString name(c.mName);
        EXPECT_EQ(Utilities::DecodeCaseInsensitive(name), c.mResult);
        EXPECT_STREQ(name.Buffer(), c.mExpected);
    }
}

TEST(RenamingUtilitiesTest, RepetitionCountsAreCutOff)
{
    // One call removes one count. The "_ncl1_" mark goes before a bracketed number, so
    // "Arm(3)_ncl1_1" keeps its "(3)", and a case record behind the count survives.
    const struct
    {
        const char* mName;
        const char* mExpected;
        bool mResult;
    } cases[] = {
        {"Arm(12)", "Arm", true},
        {"Arm(1a)", "Arm(1a)", false},
        {"Arm(3)_ncl1_1", "Arm(3)", true},
        {"Arm_ncl1_1_ncl2_lu6", "Arm_ncl2_lu6", true},
        {"(3)", "", true},
        {"a()", "a", true},
        {"()", "()", false},
        {"Arm", "Arm", false},
        {"a)(b", "a)(b", false}, // no group closes after the "("
        {"_ncl1_", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        KString name(c.mName);
        EXPECT_EQ(Utilities::DecodeDuplicate(name), c.mResult);
        EXPECT_STREQ(name.Buffer(), c.mExpected);
    }
    // Cutting the count out of the middle leaves "Arm_ncl2_lu6", which is a complete case record
    // for the second call.
    KString both("Arm_ncl1_1_ncl2_lu6");
    Utilities::DecodeDuplicate(both);
    Utilities::DecodeCaseInsensitive(both);
    EXPECT_STREQ(both.Buffer(), "ARM");
    KString counted("Arm");
    EXPECT_TRUE(Utilities::EncodeDuplicate(counted, 12));
    EXPECT_STREQ(counted.Buffer(), "Arm_ncl1_12");
}

TEST(RenamingUtilitiesTest, CodesDecodeAnyText)
{
    const struct
    {
        // These are std::string because some rows contain a zero byte, which a C string comparison
        // would not see.
        std::string mName;
        std::string mExpected;
        bool mResult;
    } cases[] = {
        {"Arm", "Arm", false},
        {"ZELASC065ZELCHR00042", "AZELCHR00042", true}, // the decimal kind alone
        {"ZELCHR00042", "B", true},
        {"aZELASC06", "aZELASC06", true},                     // cut off: the walk ends there
        {"ZELASC065ZELASC0", "AZELASC0", true},
        {"ZELASZELASC067067", "C", true},                     // a decoded byte completes a marker
        {"ZELASZELASC067", "ZELASC", true},                   // ... whose code is missing
        {"ZELASC000", std::string(1, '\0'), true},
        {"aZELASC321b", "aAb", true},                          // the low 8 bits
        {"ZELASC-01", "\xFF", true},
        {"ZELASC x1", std::string(1, '\0'), true},
        {"ZELCHR0x041", "A", true},                           // read as strtoul reads it
        {"ZELCHR0D83D", "\xEF\xBF\xBD", true},                // a lone surrogate
        {"ZELCHR0D83DZELCHR0DE42", "\xF0\x9F\x99\x82", true}, // a pair
        {"ZELCHR0DE42ZELCHR0D83D", "\xEF\xBF\xBD\xEF\xBF\xBD", true},
        {"ZELCHR1FFFF", "\xEF\xBF\xBF", true},                // the low 16 bits
    };
    // Worked rows: 321 is 256 + 65, so its low 8 bits give "A". In "ZELASZELASC067067" the inner
    // code gives "C", which completes a new marker with the remaining 067, and that gives "C"
    // again. True means that a marker was met, even where its code is cut off and the text stays
    // as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        KString name = Bytes(c.mName);
        EXPECT_EQ(Utilities::DecodeNonAlpha(name), c.mResult);
        EXPECT_EQ(Text(name), c.mExpected);
    }
}

// Malformed UTF-8 and zero bytes: the byte form gives the bytes back as they were, the wide
// form codes what the codec made of them (U+FFFD for each malformed sequence).
TEST(RenamingUtilitiesTest, MalformedTextIsCodedAsTheCodecReadsIt)
{
    // The zero byte is added as a character, since inside a literal it would end the text. The
    // three bytes ED A0 80 would spell a surrogate, which UTF-8 does not allow.
    const std::string malformed = std::string("a\xC3") + '\0' + "\xED\xA0\x80z";
    KString bytes = Bytes(malformed);
    EXPECT_TRUE(Utilities::EncodeNonAlpha(bytes, true, "_", true));
    EXPECT_STREQ(bytes.Buffer(), "aZELASC195ZELASC000ZELASC237ZELASC160ZELASC128z");
    EXPECT_TRUE(Utilities::DecodeNonAlpha(bytes));
    EXPECT_EQ(Text(bytes), malformed);

    KString units = Bytes(malformed);
    EXPECT_TRUE(Utilities::EncodeNonAlpha(units, true, "_", false));
    EXPECT_STREQ(units.Buffer(), "aZELCHR0FFFDZELCHR00000ZELCHR0FFFDZELCHR0FFFDZELCHR0FFFDz");
    EXPECT_TRUE(Utilities::DecodeNonAlpha(units));
    // The zero unit comes back as a byte, but the malformed bytes are gone: each is now a U+FFFD,
    // three bytes long.
    EXPECT_EQ(Text(units), std::string("a\xEF\xBF\xBD") + '\0' + "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST(RenamingUtilitiesTest, ARegressionInputGetsAClearAnswer)
{
    for (const auto& input : zeltest::RegressionInputs("io", "renaming")) {
        // Names the input in a failure, as its bytes may not be printable.
        SCOPED_TRACE(input.mName);
        EXPECT_EQ(zeltest::CheckRenamingInput(input.mBytes), "");
    }
}
