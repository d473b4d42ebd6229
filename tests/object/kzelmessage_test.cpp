/*
 * Covers messages as lists of named values: how a value of one type reads back as another, how
 * values are encoded, how class texts match, and how an emitter delivers a message to its
 * listeners. Values added as numbers or flags are turned into text, so each typed Get parses that
 * text again. Messages come from Create or from a probe subclass that opens protected parts and
 * counts destructions. That count is static and has to be reset before a test relies on it. The
 * last part compares the listener's time stamp with the local time.
 */
#include "object/kzelmessage.h"

#include "core/kzelmemoryallocator.h"
#include "platform/localtime.h"
#include "support/decimalcommalocale.h"
#include "support/scopedallocationhooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Opens the encoding helpers and the plain constructor, and counts destructions.
class ProbeMessage : public KZelMessage
{
public:
    // Builds the message in a block from the SDK's allocator, because it will be ended by Destroy.
    // A null class text picks the plain constructor, which Create gives no access to.
    static ProbeMessage* Make(const char* classText = nullptr)
    {
        void* memory = ZelSdkMalloc(sizeof(ProbeMessage));
        return classText ? new (memory) ProbeMessage(classText) : new (memory) ProbeMessage();
    }
    using KZelMessage::Serialize;
    using KZelMessage::Unserialize;
    static int sDestroyed;

protected:
    ProbeMessage() = default;
    explicit ProbeMessage(const char* classText) : KZelMessage(classText) {}
    // Protected, so code outside cannot delete a probe directly; Destroy is the way to end one.
    ~ProbeMessage() override { ++sDestroyed; }
};
int ProbeMessage::sDestroyed = 0;

struct MessageDeleter
{
    void operator()(KZelMessage* message) const { message->Destroy(); }
};
typedef std::unique_ptr<KZelMessage, MessageDeleter> MessagePtr;

std::string Raw(const KZelMessage& message, const char* name)
{
    void* data = nullptr;
    int size = -1;
    if (!message.Get(KString(name), data, size))
        return "<none>";
    std::string bytes(static_cast<const char*>(data), static_cast<size_t>(size));
    // Get hands out a block the caller owns, so it is released here once the bytes are copied.
    ZelSdkFree(data);
    return bytes;
}

// One value added, and what every reader makes of it.
struct ValueCase
{
    const char* mName;
    // A plain function pointer; the lambdas in the table capture nothing and convert to it.
    void (*mAdd)(KZelMessage&);
    const char* mText;
    int mInt;
    double mDouble;
    bool mBool;
    // A std::string and not a C string, because the expected bytes contain zeros and may lack a
    // closing one.
    std::string mRaw;
};

class MessageValues : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(MessageValues, ReadBackThroughEveryForm)
{
    const ValueCase& c = GetParam();
    MessagePtr message(KZelMessage::Create("Test"));
    ASSERT_TRUE(message);
    c.mAdd(*message);

    // None of these starting values is expected by a case, and the flag starts as the opposite of
    // its expected value. A Get that answers true without writing its output is therefore caught.
    KString text("untouched");
    int integer = -999;
    double real = -999.0;
    bool flag = !c.mBool;
    ASSERT_TRUE(message->Get(KString("v"), text));
    ASSERT_TRUE(message->Get(KString("v"), integer));
    ASSERT_TRUE(message->Get(KString("v"), real));
    ASSERT_TRUE(message->Get(KString("v"), flag));
    EXPECT_STREQ(text, c.mText);
    EXPECT_EQ(integer, c.mInt);
    EXPECT_DOUBLE_EQ(real, c.mDouble);
    EXPECT_EQ(flag, c.mBool);
    EXPECT_EQ(Raw(*message, "v"), c.mRaw);
}

// The zero in second place separates the two views: read as text the value ends after the first
// byte, read raw it has all four.
const unsigned char kBytes[] = {0x01, 0x00, 0xFF, 0x7F};

// Double stores 2.5 as 2.500000, nine bytes with the zero; read as int, parsing stops at the point
// and gives 2. Exponent reads 3 as int for the same reason, but 375 as double. HugeInteger is held
// at the largest int instead of wrapping. A flag is true for the text "true" only, so -42 reads as
// false, and "true" itself reads as 0. RawWithoutZero stores three bytes with no zero after them,
// and the readers still have to stop at the third.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageValues,
    ::testing::Values(
        ValueCase{"Text", [](KZelMessage& m) { m.Add("v", "abc"); }, "abc", 0, 0.0, false, std::string("abc\0", 4)},
        ValueCase{"EmptyText", [](KZelMessage& m) { m.Add("v", ""); }, "", 0, 0.0, false, std::string(1, '\0')},
        ValueCase{"NullText", [](KZelMessage& m) { m.Add("v", static_cast<const char*>(nullptr)); }, "", 0, 0.0,
                  false, std::string(1, '\0')},
        ValueCase{"Integer", [](KZelMessage& m) { m.Add("v", -42); }, "-42", -42, -42.0, false,
                  std::string("-42\0", 4)},
        ValueCase{"Double", [](KZelMessage& m) { m.Add("v", 2.5); }, "2.500000", 2, 2.5, false,
                  std::string("2.500000\0", 9)},
        ValueCase{"SmallDouble", [](KZelMessage& m) { m.Add("v", -0.0000004); }, "-0.000000", 0, 0.0, false,
                  std::string("-0.000000\0", 10)},
        ValueCase{"True", [](KZelMessage& m) { m.Add("v", true); }, "true", 0, 0.0, true, std::string("true\0", 5)},
        ValueCase{"False", [](KZelMessage& m) { m.Add("v", false); }, "false", 0, 0.0, false,
                  std::string("false\0", 6)},
        ValueCase{"LeadingNumber", [](KZelMessage& m) { m.Add("v", " +17.5kg"); }, " +17.5kg", 17, 17.5, false,
                  std::string(" +17.5kg\0", 9)},
        ValueCase{"Exponent", [](KZelMessage& m) { m.Add("v", "3.75e2"); }, "3.75e2", 3, 375.0, false,
                  std::string("3.75e2\0", 7)},
        ValueCase{"HugeInteger", [](KZelMessage& m) { m.Add("v", "99999999999"); }, "99999999999", 2147483647,
                  99999999999.0, false, std::string("99999999999\0", 12)},
        ValueCase{"RawBytes", [](KZelMessage& m) { m.Add("v", kBytes, 4); }, "\x01", 0, 0.0, false,
                  std::string("\x01\x00\xFF\x7F", 4)},
        ValueCase{"RawWithoutZero", [](KZelMessage& m) { m.Add("v", "12ab", 3); }, "12a", 12, 12.0, false,
                  std::string("12a")},
        ValueCase{"NoRawBytes", [](KZelMessage& m) { m.Add("v", kBytes, 0); }, "", 0, 0.0, false, std::string()}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.mName); });

TEST(Message, ValuesAreStoredAsBase64OfTheirBytes)
{
    EXPECT_STREQ(ProbeMessage::Serialize(KString("abc")), "YWJjAA==") << "a text keeps its zero byte";
    // Given a size, just those bytes are encoded: two bytes make YWI=, while the text above has
    // its zero as a fourth byte.
    EXPECT_STREQ(ProbeMessage::Serialize("ab", 2), "YWI=");
    EXPECT_STREQ(ProbeMessage::Serialize(1), "AQAAAA==") << "four little-endian bytes";
    EXPECT_STREQ(ProbeMessage::Serialize(true), "AQ==");
    int integer = 0;
    double real = 0.0;
    bool flag = false;
    EXPECT_TRUE(ProbeMessage::Unserialize(ProbeMessage::Serialize(-7), integer));
    // 0.125 is exact in binary, so the round trip can be compared for equality.
    EXPECT_TRUE(ProbeMessage::Unserialize(ProbeMessage::Serialize(0.125), real));
    EXPECT_TRUE(ProbeMessage::Unserialize(ProbeMessage::Serialize(true), flag));
    EXPECT_EQ(integer, -7);
    EXPECT_EQ(real, 0.125);
    EXPECT_TRUE(flag);
    EXPECT_FALSE(ProbeMessage::Unserialize("AQ==", integer)) << "one byte is not an int";
    // Spaces and exclamation marks are not base64 characters, so decoding itself fails here,
    // before any size can be compared.
    EXPECT_FALSE(ProbeMessage::Unserialize("not base64!", integer));
}

TEST(Message, NumbersIgnoreTheProcessLocale)
{
    // Where the locale uses a decimal comma, C formatting would give 1234,500000 and C parsing
    // would read 0.25 as 0. One entry tests writing, the other reading.
    zeltest::DecimalCommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no decimal-comma locale";
    MessagePtr message(KZelMessage::Create("Test"));
    message->Add("d", 1234.5).Add("t", "0.25");
    KString text;
    double real = 0.0;
    ASSERT_TRUE(message->Get(KString("d"), text));
    EXPECT_STREQ(text, "1234.500000");
    ASSERT_TRUE(message->Get(KString("t"), real));
    EXPECT_EQ(real, 0.25);
}

TEST(Message, FirstValueOfANameWinsAndMissingNamesLeaveOutputs)
{
    MessagePtr message(KZelMessage::Create("Test"));
    // Adding a name again does not replace its value. The null name must neither fail nor disturb
    // the entries before it.
    message->Add("name", "first").Add("name", "second").Add(nullptr, "ignored");
    KString text;
    ASSERT_TRUE(message->Get(KString("name"), text));
    EXPECT_STREQ(text, "first");

    KString keptText("kept");
    int keptInt = 5;
    double keptDouble = 5.5;
    bool keptBool = true;
    // The address only serves as a mark that can be recognised later. It must not be freed, unlike
    // data from a Get that succeeds.
    void* keptData = &keptInt;
    int keptSize = 9;
    EXPECT_FALSE(message->Get(KString("absent"), keptText));
    EXPECT_FALSE(message->Get(KString("absent"), keptInt));
    EXPECT_FALSE(message->Get(KString("absent"), keptDouble));
    EXPECT_FALSE(message->Get(KString("absent"), keptBool));
    EXPECT_FALSE(message->Get(KString("absent"), keptData, keptSize));
    EXPECT_STREQ(keptText, "kept");
    EXPECT_EQ(keptInt, 5);
    EXPECT_EQ(keptDouble, 5.5);
    EXPECT_TRUE(keptBool);
    EXPECT_EQ(keptData, &keptInt);
    EXPECT_EQ(keptSize, 9);
}

struct ClassCase
{
    // With null the message has no class-text entry, which IsClass treats like an empty text.
    const char* mClassText; // null: made without a class-text entry
    const char* mName;
    bool mExpected;
};

class MessageIsClass : public ::testing::TestWithParam<ClassCase>
{
};

TEST_P(MessageIsClass, MatchesTheWholeTextOrOnePart)
{
    const ClassCase& c = GetParam();
    MessagePtr message(ProbeMessage::Make(c.mClassText));
    EXPECT_EQ(message->IsClass(c.mName), c.mExpected) << (c.mClassText ? c.mClassText : "(none)") << " / " << c.mName;
}

// Parts are separated by colons and compared whole, so Warn does not match Warning. "A::B:" has
// empty parts, yet the empty name does not match it; that name matches only when the class text is
// empty or missing. "A:" reaches across a separator and is neither a part nor the whole text.
INSTANTIATE_TEST_SUITE_P(Cases, MessageIsClass,
                         ::testing::Values(ClassCase{"KZelLogMsg:Warning", "KZelLogMsg", true},
                                           ClassCase{"KZelLogMsg:Warning", "Warning", true},
                                           ClassCase{"KZelLogMsg:Warning", "KZelLogMsg:Warning", true},
                                           ClassCase{"KZelLogMsg:Warning", "Warn", false},
                                           ClassCase{"KZelLogMsg:Warning", "", false},
                                           ClassCase{"A::B:", "B", true}, ClassCase{"A::B:", "", false},
                                           ClassCase{"A::B:", "A:", false}, ClassCase{nullptr, "", true},
                                           ClassCase{nullptr, "KZelMessage", false},
                                           ClassCase{"", "", true}));

TEST(Message, CopiesHoldTheirOwnEntries)
{
    MessagePtr original(ProbeMessage::Make("Kind"));
    original->Add("a", 1);
    // Made without a class text, so the later match on "Kind" can only come from the assignment.
    MessagePtr copy(ProbeMessage::Make());
    *copy = *original;
    // Added to each side after the assignment; if the two shared one list, each would see the
    // other's entry.
    original->Add("b", 2);
    copy->Add("c", 3);
    int value = 0;
    EXPECT_TRUE(copy->Get(KString("a"), value));
    EXPECT_FALSE(copy->Get(KString("b"), value));
    EXPECT_FALSE(original->Get(KString("c"), value));
    EXPECT_TRUE(copy->IsClass("Kind"));
    *copy = *copy;
    // The line above assigns the message to itself. An assignment that cleared its own entries
    // before copying would lose "c".
    EXPECT_TRUE(copy->Get(KString("c"), value));
}

TEST(Message, CreateAnswersNullWithoutMemory)
{
    zeltest::ScopedAllocationHooks hooks(0);
    EXPECT_EQ(KZelMessage::Create("Test"), nullptr);
}

class RecordingListener : public KZelMessageListener
{
public:
    // The listeners share one list through this reference, which puts their calls in a common
    // order. The list has to outlive them.
    RecordingListener(std::vector<std::string>& calls, std::string name) : mCalls(calls), mName(std::move(name)) {}
    void ReceiveLogMessage(KZelMessage* message) override
    {
        KString text("null");
        if (message)
            message->Get(KString("text"), text);
        // Text is copied out at once, since the message is gone after the emitter has served its
        // last listener.
        mCalls.push_back(mName + ":" + text.Buffer());
    }

private:
    std::vector<std::string>& mCalls;
    std::string mName;
};

TEST(MessageEmitter, CallsListenersInOrderAndDestroysTheMessageOnce)
{
    std::vector<std::string> calls;
    RecordingListener first(calls, "1"), second(calls, "2");
    KZelMessageEmitter emitter;
    emitter.AddListener(first);
    emitter.AddListener(second);
    // Adding a listener twice is allowed and gives it two calls for each message.
    emitter.AddListener(first);

    ProbeMessage::sDestroyed = 0;
    ProbeMessage* message = ProbeMessage::Make("Test");
    message->Add("text", "hello");
    // The emitter takes the message over. It is destroyed once, not once per listener, and the
    // pointer must not be used afterwards.
    emitter.LogMessage(message);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:hello", "2:hello", "1:hello"}));
    EXPECT_EQ(ProbeMessage::sDestroyed, 1);

    calls.clear();
    // Takes away one entry only: from first, second, first the list becomes second, first. The
    // copy made next refers to the same listeners.
    emitter.RemoveListener(first);
    KZelMessageEmitter copy(emitter);
    emitter.LogMessage(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"2:null", "1:null"})) << "the first entry of a listener goes";
    EXPECT_EQ(copy.GetListenerCount(), 2);
    EXPECT_EQ(&copy.GetListener(0), &second);

    calls.clear();
    // An index out of range still yields a reference that can be called, but the call ends in none
    // of the recorded listeners.
    copy.GetListener(2).ReceiveLogMessage(nullptr);
    copy.GetListener(-1).ReceiveLogMessage(nullptr);
    EXPECT_TRUE(calls.empty()) << "indexes outside the list reach no listener";
}

std::string Stamp(int64_t seconds)
{
    std::tm local = {};
    if (!platform::ToLocalTime(seconds, local))
        return "";
    char text[80];
    // tm_year counts from 1900 and tm_mon from zero, hence the two corrections.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(MessageListener, TimeStampIsTheLocalTime)
{
    // Nineteen characters for the stamp and one for the closing zero.
    char buffer[20];
    std::memset(buffer, 'x', sizeof buffer);
    // The clock may move to the next second during the call, so the stamp may match the time
    // before or after it.
    const int64_t before = Now();
    EXPECT_EQ(KZelMessageListener::GetTimeStamp(buffer, 20), buffer);
    const int64_t after = Now();
    const std::string stamp(buffer);
    EXPECT_EQ(stamp.size(), 19u);
    EXPECT_TRUE(stamp == Stamp(before) || stamp == Stamp(after)) << stamp;

    // One byte less than needed. The buffer must end up as an empty string, not as 18 characters
    // of a stamp.
    char small[19];
    std::memset(small, 'x', sizeof small);
    KZelMessageListener::GetTimeStamp(small, 19);
    EXPECT_STREQ(small, "") << "a stamp that does not fit is not cut";
    EXPECT_EQ(KZelMessageListener::GetTimeStamp(nullptr, 20), nullptr);
}

} // namespace
