/*
 * Checks an error holder that keeps a last error number and its text beside a table of texts
 * supplied by the caller. A number set on its own takes its text from the table, while a text set
 * directly needs no entry there. The number is stored even when the table has no text for it, and
 * the text then reads as an empty string, not null. Clearing drops the last error but keeps the
 * table, and Reset replaces both.
 */
#include "core/kerror.h"

#include <gtest/gtest.h>

using namespace zelsdk_2012_0;

namespace {

// The null at number 2 is inside the count of four, so it tests a gap in the table apart from a
// number out of range.
const char* kTexts[] = {"File is corrupted", "Out of memory", nullptr, "Unknown format"};
const char* kOtherTexts[] = {"Other zero", "Other one"};

} // namespace

TEST(KError, FreshHolders)
{
    const KError plain;
    EXPECT_EQ(plain.GetLastErrorID(), 0);
    EXPECT_STREQ(plain.GetLastErrorString(), "");
    EXPECT_EQ(plain.GetErrorCount(), 0);
    EXPECT_STREQ(plain.GetErrorString(0), "");

    const KError withTable(kTexts, 4);
    // With a table, a fresh holder starts at -1, which keeps it apart from number 0, a real entry.
    EXPECT_EQ(withTable.GetLastErrorID(), -1);
    EXPECT_STREQ(withTable.GetLastErrorString(), "");
    EXPECT_EQ(withTable.GetErrorCount(), 4);
}

TEST(KError, TextsByNumber)
{
    struct Case
    {
        int number;
        const char* text; // the table's text, "" outside it
    };
    const Case cases[] = {{0, "File is corrupted"}, {3, "Unknown format"}, {2, ""}, // a null entry
                          {4, ""}, {-1, ""}, {1000000, ""}};
    KError error(kTexts, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_STREQ(error.GetErrorString(c.number), c.text);
        error.SetLastErrorID(c.number);
        EXPECT_EQ(error.GetLastErrorID(), c.number);
        EXPECT_STREQ(error.GetLastErrorString(), c.text);
    }
    KError noTable;
    noTable.SetLastErrorID(1);
    EXPECT_EQ(noTable.GetLastErrorID(), 1);
    EXPECT_STREQ(noTable.GetLastErrorString(), "");
}

TEST(KError, GivenTextsAndClearing)
{
    KError error(kTexts, 4);
    error.SetLastError(3, "disk full");
    EXPECT_EQ(error.GetLastErrorID(), 3);
    EXPECT_STREQ(error.GetLastErrorString(), "disk full");
    error.SetLastError(3, nullptr); // not the table's text
    EXPECT_STREQ(error.GetLastErrorString(), "");
    error.SetLastError(99, "outside the table");
    EXPECT_EQ(error.GetLastErrorID(), 99);
    EXPECT_STREQ(error.GetLastErrorString(), "outside the table");
    error.SetLastErrorString("changed");
    EXPECT_EQ(error.GetLastErrorID(), 99);
    EXPECT_STREQ(error.GetLastErrorString(), "changed");

    error.ClearLastError();
    EXPECT_EQ(error.GetLastErrorID(), -1);
    EXPECT_STREQ(error.GetLastErrorString(), "");
    EXPECT_EQ(error.GetErrorCount(), 4);
    EXPECT_STREQ(error.GetErrorString(1), "Out of memory");
}

TEST(KError, ResetAndCopiesShareTheTable)
{
    KError error(kTexts, 4);
    error.SetLastErrorID(1);
    error.Reset(kOtherTexts, 2);
    EXPECT_EQ(error.GetLastErrorID(), -1);
    EXPECT_STREQ(error.GetLastErrorString(), "");
    EXPECT_STREQ(error.GetErrorString(1), "Other one");
    EXPECT_STREQ(error.GetErrorString(3), ""); // the old table's size no longer counts

    error.SetLastErrorID(0);
    KError taker(kTexts, 4);
    taker = error;
    // The assignment copied the last error, so a later change to the source must not reach taker.
    error.SetLastError(1, "later");
    EXPECT_EQ(taker.GetLastErrorID(), 0);
    EXPECT_STREQ(taker.GetLastErrorString(), "Other zero");
    taker.SetLastErrorID(1); // resolved against the table it took over
    EXPECT_STREQ(taker.GetLastErrorString(), "Other one");
    const KError copy(taker);
    EXPECT_STREQ(copy.GetLastErrorString(), "Other one");
    EXPECT_EQ(copy.GetErrorCount(), 2);
}
