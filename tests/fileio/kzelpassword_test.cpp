// Password records of binary sections: writing, reading, checking.

#include "fileio/kzel.h"

#include "fileio/kzelscrambling.h"
#include "zelbytes.h"
#include "zelfixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

// The password is written right after creation, before any other record, and the writing engine
// counts as protected from then on. "Secret" is there to show that the section's content can be
// read once the password is accepted.
std::string WithPassword(const char* password, bool encrypted = false)
{
    KZel engine;
    engine.SetClock(&FixedClock);
    EXPECT_TRUE(engine.ProjectCreate(nullptr, 0, nullptr, true, encrypted));
    EXPECT_TRUE(engine.WritePassword(password));
    EXPECT_TRUE(engine.IsPasswordProtected());
    engine.FieldWriteI("Secret", 7);
    return CloseToBytes(engine);
}

// Version 7 support is switched on for each engine, as the binary files here are version 7200.
bool Open(KZel& engine, std::string& bytes)
{
    engine.Zel7Support(true);
    return engine.ProjectOpen(&bytes[0], static_cast<uint32_t>(bytes.size()), nullptr, false, true);
}

// No project needs to be open for scrambling. The result is copied by its length, not up to a
// terminator.
std::string Scrambled(const char* password)
{
    KZel engine;
    KString scrambled;
    engine.EncryptPasswordV1(password, scrambled);
    return std::string(scrambled.Buffer(), scrambled.GetLen());
}

} // namespace

TEST(KZelPassword, RightPasswordOpensTheSection)
{
    // The unencrypted file matters for the search below: its records are in the clear, so the
    // password is hidden by its own scrambling alone.
    for (const bool encrypted : {false, true}) {
        std::string bytes = WithPassword("Open Sesame", encrypted);
        EXPECT_EQ(bytes.find("Open Sesame"), std::string::npos);
        KZel engine;
        ASSERT_TRUE(Open(engine, bytes)) << engine.GetLastErrorString();
        EXPECT_TRUE(engine.IsPasswordProtected());
        // Two differ only in case, one lacks the last character, one has a character too many and
        // one is empty. The comparison must cover case and the full length.
        for (const char* wrong : {"open sesame", "OPEN SESAME", "Open Sesam", "Open Sesame!", ""}) {
            EXPECT_FALSE(engine.CheckPassword(wrong)) << wrong;
            EXPECT_TRUE(engine.IsPasswordProtected());
        }
        EXPECT_FALSE(engine.CheckPassword(nullptr));
        EXPECT_EQ(engine.GetLastErrorID(), -1); // a wrong password is no error of the engine
        // Accepted after several failures, so a wrong attempt neither locks the section nor alters
        // the stored password.
        EXPECT_TRUE(engine.CheckPassword("Open Sesame"));
        EXPECT_FALSE(engine.IsPasswordProtected());
        EXPECT_TRUE(engine.CheckPassword("anything")); // nothing left to protect
        EXPECT_EQ(engine.FieldReadI("Secret", 0), 7);

        // Opening the section again reads its password again.
        engine.ProjectCloseSection();
        // The protected state belongs to the open section and goes with it. A password accepted
        // earlier does not carry over to the next opening.
        EXPECT_FALSE(engine.IsPasswordProtected());
        ASSERT_TRUE(engine.ProjectOpenMainSection());
        EXPECT_TRUE(engine.IsPasswordProtected());
    }
}

TEST(KZelPassword, EmptyPasswordIsOneStoredCharacter)
{
    std::string bytes = WithPassword("");
    // One stored byte equal to kChainStart is what a zero byte gives when xored with kChainStart.
    // An empty password thus still leaves a record that protects the section.
    EXPECT_NE(bytes.find(std::string("NodeId") + ValueS(std::string(1, static_cast<char>(scrambling::kChainStart)))),
              std::string::npos);
    KZel engine;
    ASSERT_TRUE(Open(engine, bytes));
    EXPECT_TRUE(engine.IsPasswordProtected());
    EXPECT_FALSE(engine.CheckPassword("x"));
    EXPECT_TRUE(engine.CheckPassword(""));
}

TEST(KZelPassword, ScramblingRoundTrips)
{
    KZel engine;
    // Covers a single character, a space, bytes above 0x7F, which are negative where char is
    // signed, and a length of 40.
    for (const char* password : {"a", "Open Sesame", "\xC3\xA9t\xC3\xA9", "0123456789012345678901234567890123456789"}) {
        const std::string scrambled = Scrambled(password);
        // Scrambling keeps the length of these passwords; only the empty one grows, to one
        // character.
        EXPECT_EQ(scrambled.size(), std::string(password).size());
        EXPECT_NE(scrambled, password);
        KString plain;
        engine.DecryptPasswordV1(KString(scrambled.data(), scrambled.size()), plain);
        EXPECT_STREQ(plain.Buffer(), password);
    }
}

TEST(KZelPassword, OlderRecordName)
{
    // "Param2a" protects when there is no "NodeId"; "NodeId" wins when both are there.
    const std::string older = Scrambled("older");
    const std::string newer = Scrambled("newer");
    struct Case
    {
        std::vector<Rec> records;
        const char* password;
    } cases[] = {
        {{Field("Param2a", {ValueS(older)})}, "older"},
        {{Field("Param2a", {ValueS(older)}), Field("NodeId", {ValueS(newer)})}, "newer"},
    };
    for (const Case& c : cases) {
        std::string bytes = BinaryFile(7200, kFixedTime, c.records);
        KZel engine;
        ASSERT_TRUE(Open(engine, bytes)) << engine.GetLastErrorString();
        EXPECT_TRUE(engine.IsPasswordProtected());
        // The wrong password tried is the one belonging to the other record. In the second row
        // this shows that "older" no longer opens the section, although its record is present.
        EXPECT_FALSE(engine.CheckPassword(c.password == std::string("older") ? "newer" : "older"));
        EXPECT_TRUE(engine.CheckPassword(c.password));
    }
    // No record, no password; an ASCII file's records are never taken for one.
    std::string plain = BinaryFile(7200, kFixedTime, {});
    KZel engine;
    ASSERT_TRUE(Open(engine, plain));
    EXPECT_FALSE(engine.IsPasswordProtected());
    std::string text = "; ZEL 7.2.0 project file\nNodeId: \"x\"\n";
    ASSERT_TRUE(Open(engine, text));
    EXPECT_FALSE(engine.IsPasswordProtected());
}

TEST(KZelPassword, ChangedCreationTimeFailsTheSection)
{
    std::string bytes = BinaryFile(7200, kFixedTime, {Field("Count", {ValueI(1)})});
    {
        // Opening the untouched bytes first shows that the later failure comes from the changed
        // time alone.
        KZel engine;
        ASSERT_TRUE(Open(engine, bytes));
    }
    const std::string time = CreationTimeText(kFixedTime);
    const size_t at = bytes.find(time);
    ASSERT_NE(at, std::string::npos);
    // The sixth character from the end is the tens digit of the seconds. One character changes and
    // the size stays the same, so no position in the file moves.
    bytes[at + time.size() - 6] = static_cast<char>(bytes[at + time.size() - 6] + 1); // ten seconds later
    KZel engine;
    EXPECT_FALSE(Open(engine, bytes));
    EXPECT_EQ(engine.GetLastErrorID(), KZel::eFileCorrupted);
}

TEST(KZelPassword, WhatIsRefused)
{
    // A password whose stored form would hold a zero byte could never be checked.
    const unsigned char first = static_cast<unsigned char>('a') ^ scrambling::kChainStart;
    // The second stored byte is the character xored with first and with kPasswordKey[1]. Choosing
    // exactly first ^ kPasswordKey[1] as the character makes it zero.
    const char zeroSecond[3] = {'a', static_cast<char>(first ^ static_cast<unsigned char>(scrambling::kPasswordKey[1])), 0};
    // kChainStart xored with itself is zero, so here the very first stored byte would be zero.
    const char zeroFirst[2] = {static_cast<char>(scrambling::kChainStart), 0};
    for (const char* refused : {static_cast<const char*>(zeroFirst), static_cast<const char*>(zeroSecond)}) {
        KZel engine;
        ASSERT_TRUE(CreateInMemory(engine, true));
        EXPECT_FALSE(engine.WritePassword(refused));
        EXPECT_FALSE(engine.IsPasswordProtected());
        EXPECT_EQ(engine.GetLastErrorID(), -1);
        const std::string bytes = CloseToBytes(engine);
        EXPECT_EQ(bytes.find("NodeId"), std::string::npos);
    }

    KZel engine;
    ASSERT_TRUE(CreateInMemory(engine, true));
    EXPECT_FALSE(engine.WritePassword(nullptr));
    EXPECT_TRUE(engine.WritePassword("first"));
    EXPECT_FALSE(engine.WritePassword("second"));
    std::string bytes = CloseToBytes(engine);
    // The first and last occurrence coincide, so the refused second password left no record
    // behind.
    EXPECT_EQ(bytes.find("NodeId"), bytes.rfind("NodeId"));

    KZel ascii;
    ASSERT_TRUE(CreateInMemory(ascii, false));
    EXPECT_FALSE(ascii.WritePassword("pw"));
    EXPECT_EQ(CloseToBytes(ascii).find("NodeId"), std::string::npos);

    // Not into a file being read, nor into a field left open.
    KZel reader;
    ASSERT_TRUE(Open(reader, bytes));
    // Unlocked first, so the refusal below is due to the file being read and not to the password.
    ASSERT_TRUE(reader.CheckPassword("first"));
    EXPECT_FALSE(reader.WritePassword("again"));
    KZel open;
    ASSERT_TRUE(CreateInMemory(open, true));
    open.FieldWriteBegin("Unfinished");
    EXPECT_FALSE(open.WritePassword("pw"));
    EXPECT_FALSE(open.IsPasswordProtected());
    // The result is not checked, since the field was deliberately left unfinished.
    open.ProjectClose();
}
