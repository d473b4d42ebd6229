/*
 * Follows log messages from creation to output: the text they format, the entries the factories
 * store, the prefixes they get from a registry, and what the console, callback and file listeners
 * do with them. In the listener tests a message goes from its factory into an emitter, which
 * passes it to the listeners added before and takes over its destruction. Formatting needs no
 * emitter, only a message and an optional translation table. The prefix registry is static, so
 * tests that depend on a prefix use a fixture that registers it and removes it again.
 */
#include "object/kzellogmsg.h"

#include "assets/kzellocalization.h"
#include "core/kerror.h"
#include "core/kzelmemoryallocator.h"
#include "support/scopedallocationhooks.h"
#include "support/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

// Messages end through Destroy, not delete. std::unique_ptr calls its deleter for non-null
// pointers only, so a factory that answers null needs no check here.
struct MessageDeleter
{
    void operator()(KZelMessage* message) const { message->Destroy(); }
};
typedef std::unique_ptr<KZelLogMsg, MessageDeleter> LogPtr;
typedef std::unique_ptr<KZelMessage, MessageDeleter> MessagePtr;

struct TableDeleter
{
    // The table is ended in two steps: the destructor has to run while the memory is still there,
    // and then the SDK's own release function takes the block back.
    void operator()(KZelLocalization* table) const
    {
        table->~KZelLocalization();
        ZelSdkFree(table);
    }
};

// One formatting: the message's raw text and entries, an optional translation table, the
// buffer size, and what comes out.
struct FormatCase
{
    const char* mName;
    const char* mRaw;
    // Null gives the message no ID; with a table, a known ID decides the translation ahead of the
    // raw text.
    const char* mId;
    bool mTranslate;
    // The size told to Format, closing zero included: five bytes hold four characters.
    int mSize;
    const char* mText;
    // True only when the whole text fitted. A cut text is still written and closed with a zero,
    // but answered with false.
    bool mResult;
};

class LogFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(LogFormat, ReplacesNamesAndRespectsTheBuffer)
{
    const FormatCase& c = GetParam();
    LogPtr message(KZelLogMsg::CreateInfoLogMsg(c.mRaw, c.mId));
    ASSERT_TRUE(message);
    // The value of "long" has six digits so that a small buffer can run out in the middle of it.
    message->Add("v", "42").Add("answer", "yes").Add("long", "123456");
    std::unique_ptr<KZelLocalization, TableDeleter> table(KZelLocalization::Create("fr"));
    // This row is found by ID, the next two by their untranslated text. Its placeholder shows that
    // entries are filled in after the translation.
    table->AddLocalizedMessage("GREETING", nullptr, "Bonjour {v}");
    table->AddLocalizedMessage(nullptr, "Hello", "Salut");
    table->AddLocalizedMessage(nullptr, "yes", "oui");

    // Guard bytes follow the size told to Format, so a write past the end lands in memory the
    // vector owns and shows up as a lost '#'.
    std::vector<char> buffer(static_cast<size_t>(c.mSize) + 8, '#');
    EXPECT_EQ(message->Format(buffer.data(), c.mSize, c.mTranslate ? table.get() : nullptr), c.mResult);
    EXPECT_STREQ(buffer.data(), c.mText);
    EXPECT_EQ(buffer[static_cast<size_t>(c.mSize)], '#') << "nothing past the buffer's size";
}

// EntryCut has five bytes for x123456: four characters and the zero fit, which gives x123 and
// false. PlaceholderCut cuts the unresolved {none} the same way, as plain text. In EscapedBrace
// the backslash goes and its {v} stays, while the second {v} becomes 42. TranslatedById turns
// GREETING into "Bonjour {v}" and then into "Bonjour 42". TranslatedRawText has an ID the table
// does not know and falls back to the row for Hello. TranslatedEntry shows that an entry's value
// is translated too, from yes to oui.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogFormat,
    ::testing::Values(FormatCase{"Plain", "Hello", nullptr, false, 64, "Hello", true},
                      FormatCase{"Entry", "Value {v}!", nullptr, false, 64, "Value 42!", true},
                      FormatCase{"MissingEntry", "{missing} and {v}", nullptr, false, 64, "{missing} and 42", true},
                      FormatCase{"EmptyName", "a{}b", nullptr, false, 64, "a{}b", true},
                      FormatCase{"EscapedBrace", "\\{v} {v}", nullptr, false, 64, "{v} 42", true},
                      FormatCase{"BackslashAlone", "a\\b\\", nullptr, false, 64, "a\\b\\", true},
                      FormatCase{"UnclosedBrace", "open { v", nullptr, false, 64, "open { v", true},
                      FormatCase{"PercentSigns", "100% %s %n {v}", nullptr, false, 64, "100% %s %n 42", true},
                      FormatCase{"SizeOne", "Hello", nullptr, false, 1, "", false},
                      FormatCase{"ExactFit", "abcd", nullptr, false, 5, "abcd", true},
                      FormatCase{"OneTooMany", "abcd", nullptr, false, 4, "abc", false},
                      FormatCase{"EntryCut", "x{long}", nullptr, false, 5, "x123", false},
                      FormatCase{"PlaceholderCut", "x{none}", nullptr, false, 5, "x{no", false},
                      FormatCase{"TranslatedById", "Greeting", "GREETING", true, 64, "Bonjour 42", true},
                      FormatCase{"TranslatedRawText", "Hello", "UNKNOWN", true, 64, "Salut", true},
                      FormatCase{"TranslatedEntry", "{answer}", nullptr, true, 64, "oui", true},
                      FormatCase{"UntranslatedText", "Plain", nullptr, true, 64, "Plain", true}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.mName); });

TEST(LogMessage, FormatWithoutBufferOrRawTextWritesNothing)
{
    // Made from a class name alone, this message has no raw text, while the next one has an empty
    // raw text. Format refuses both.
    LogPtr bare(KZelLogMsg::Create(KZelLogMsg::sWarningClassName));
    // Seven marks and the closing zero fill the eight bytes. They must survive every call below,
    // so a refusal may not even write an empty string.
    char buffer[8] = "#######";
    EXPECT_FALSE(bare->Format(buffer, sizeof buffer, nullptr));
    EXPECT_STREQ(buffer, "#######");
    LogPtr empty(KZelLogMsg::CreateWarningLogMsg(""));
    EXPECT_FALSE(empty->Format(buffer, sizeof buffer, nullptr));
    LogPtr message(KZelLogMsg::CreateWarningLogMsg("text"));
    EXPECT_FALSE(message->Format(nullptr, 8, nullptr));
    EXPECT_FALSE(message->Format(buffer, 0, nullptr));
    EXPECT_FALSE(message->Format(buffer, -1, nullptr));
    EXPECT_STREQ(buffer, "#######");
}

KString Text(const KZelMessage& message, const char* name)
{
    KString value("<none>");
    message.Get(KString(name), value);
    return value;
}

TEST(LogMessage, FactoriesStoreTheirKindAndValues)
{
    KError error(nullptr, 0);
    error.SetLastError(3, "disk on fire");
    // All messages are created while this array is filled and are plain pointers until the loop
    // wraps each one in a LogPtr.
    const struct
    {
        KZelLogMsg* mMessage;
        const char* mClass;
        const char* mRaw;
        const char* mId;
    } cases[] = {
        {KZelLogMsg::CreateDebugLogMsg("d", "ID"), "KZelLogMsg:Debug", "d", "ID"},
        {KZelLogMsg::CreateInfoLogMsg(nullptr, nullptr), "KZelLogMsg:Info", "", ""},
        {KZelLogMsg::CreateWarningLogMsg("w"), "KZelLogMsg:Warning", "w", ""},
        {KZelLogMsg::CreateFatalLogMsg("f"), "KZelLogMsg:Fatal", "f", ""},
        {KZelLogMsg::CreateErrorLogMsg("e"), "KZelLogMsg:Error", "e", ""},
        {KZelLogMsg::CreateErrorLogMsg(error, "E3"), "KZelLogMsg:Error", "disk on fire", "E3"},
        {KZelLogMsg::CreateZelOOPCrashErrorLogMsg("c"), "KZelLogMsg:ZelOOPRendererCrash", "c", ""},
        {KZelLogMsg::CreateInsufficientDiskErrorLogMsg("s"), "KZelLogMsg:InsufficientDisk", "s", ""},
        {KZelLogMsg::CreateInsufficientMemoryErrorLogMsg("m"), "KZelLogMsg:InsufficientMemory", "m", ""},
        {KZelLogMsg::CreateEndOperationLogMsg("x"), "KZelLogMsg:EndOp", "x", ""},
        {KZelLogMsg::CreateJournalLogMsg("j"), "KZelLogMsg:Journal", "j", ""},
        {KZelLogMsg::CreateInvalidImageFilesLogMsg("i"), "KZelLogMsg:InvalidImages", "i", ""},
        {KZelLogMsg::CreateProgressLogMsg("p", 0.5), "KZelLogMsg:Progress", "p", ""},
        {KZelLogMsg::CreateBeginOperationLogMsg("b", "B", 0.25, 1.0), "KZelLogMsg:BeginOp", "b", "B"},
        {KZelLogMsg::CreatePluginErrorLogMsg("g", -3), "KZelLogMsg:PluginError", "g", ""},
    };
    for (const auto& c : cases) {
        LogPtr message(c.mMessage);
        ASSERT_TRUE(message);
        EXPECT_EQ(Text(*message, KZelMessage::sClassName), c.mClass);
        EXPECT_TRUE(message->IsClass("KZelLogMsg")) << c.mClass;
        EXPECT_EQ(Text(*message, KZelLogMsg::sRawMessageName), c.mRaw) << c.mClass;
        EXPECT_EQ(Text(*message, KZelLogMsg::sIDName), c.mId) << c.mClass;
        if (std::strcmp(c.mClass, KZelLogMsg::sProgressClassName) == 0) {
            // Numbers are kept as text with six decimals, so 0.5 reads back as 0.500000.
            EXPECT_EQ(Text(*message, "progress"), "0.500000");
        }
        if (std::strcmp(c.mClass, KZelLogMsg::sBeginOperationClassName) == 0) {
            EXPECT_EQ(Text(*message, "granularity"), "0.250000");
            EXPECT_EQ(Text(*message, "initial_completeness"), "1.000000");
        }
        if (std::strcmp(c.mClass, KZelLogMsg::sPluginErrorClassName) == 0) {
            EXPECT_EQ(Text(*message, KZelLogMsg::sMessageCode), "-3");
        }
    }
}

TEST(LogMessage, FactoriesAnswerNullWithoutMemory)
{
    zeltest::ScopedAllocationHooks hooks(0);
    EXPECT_EQ(KZelLogMsg::CreateWarningLogMsg("w"), nullptr);
    // This factory has a code to store besides the raw text, so it must also cope with having no
    // message to add it to.
    EXPECT_EQ(KZelLogMsg::CreatePluginErrorLogMsg("g", 1), nullptr);
}

// The class table registers prefixes as it registers the classes; tests stand in for it.
class LogPrefixes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KZelLogMsg::RegisterMessagePrefix(KZelLogMsg::sWarningClassName, "WARN");
        // The second registration for the same class replaces the first, which is why WARNING and
        // not WARN is expected below.
        KZelLogMsg::RegisterMessagePrefix(KZelLogMsg::sWarningClassName, "WARNING");
    }
    // The registry outlives the fixture; without this the prefix would still be there for later
    // tests in the same process.
    void TearDown() override { KZelLogMsg::UnregisterMessagePrefix(KZelLogMsg::sWarningClassName); }
};

TEST_F(LogPrefixes, ComeFromTheRegistryOrAreLog)
{
    LogPtr warning(KZelLogMsg::CreateWarningLogMsg("w"));
    LogPtr images(KZelLogMsg::CreateInvalidImageFilesLogMsg("i"));
    EXPECT_STREQ(warning->GetMessagePrefix(), "WARNING");
    EXPECT_STREQ(images->GetMessagePrefix(), "LOG");
    // One call removes the prefix altogether; the earlier WARN does not come back. TearDown
    // repeats the call after this test, so removing a class that is already gone has to be
    // accepted, like the unknown name in the next line.
    KZelLogMsg::UnregisterMessagePrefix(KZelLogMsg::sWarningClassName);
    KZelLogMsg::UnregisterMessagePrefix("never registered");
    EXPECT_STREQ(warning->GetMessagePrefix(), "LOG");
}

// Whether written is one line per expected tail, each "YYYY-MM-DD HH:MM:SS: " then the tail.
::testing::AssertionResult StampedLines(const std::string& written, const std::vector<std::string>& tails)
{
    // Each 'd' stands for one digit and every other character for itself, 21 characters in all.
    // Only the shape is checked, not whether month or hour is in range.
    const std::string shape = "dddd-dd-dd dd:dd:dd: ";
    size_t at = 0;
    for (const std::string& tail : tails) {
        // Checked before the loop below, so that indexing the stamp never runs past the end of the
        // text.
        if (written.size() < at + shape.size() + tail.size())
            return ::testing::AssertionFailure() << "too short: " << written;
        for (size_t i = 0; i < shape.size(); ++i) {
            const char c = written[at + i];
            if (shape[i] == 'd' ? (c < '0' || c > '9') : c != shape[i])
                return ::testing::AssertionFailure() << "no time stamp at " << at << ": " << written;
        }
        at += shape.size();
        if (written.compare(at, tail.size(), tail) != 0)
            return ::testing::AssertionFailure() << "expected \"" << tail << "\" at " << at << ": " << written;
        at += tail.size();
    }
    // Text left over after the last tail fails as well. This is how the callers notice a line for
    // a message that should have been skipped.
    if (at != written.size())
        return ::testing::AssertionFailure() << "more than expected: " << written;
    return ::testing::AssertionSuccess();
}

TEST_F(LogPrefixes, ConsoleWritesOneLinePerLogMessage)
{
    KZelLogConsole console;
    KZelMessageEmitter emitter;
    // The listener is declared before the emitter and so outlives it, which matters because the
    // emitter refers to listeners and does not copy them.
    emitter.AddListener(console);
    ::testing::internal::CaptureStderr();
    // The percent signs and the unknown {v} have to come out unchanged, so the text must not be
    // used as a format string on its way to the console.
    emitter.LogMessage(KZelLogMsg::CreateWarningLogMsg("disk at 95% {v} %s"));
    emitter.LogMessage(KZelMessage::Create("Other:Kind"));
    emitter.LogMessage(nullptr);
    // A plain message that only says it is a log message is written all the same.
    KZelMessage* lookalike = KZelMessage::Create("KZelLogMsg:Warning");
    // The console reads the raw text from this entry and finds the prefix through the class text,
    // without needing a real KZelLogMsg.
    lookalike->Add(KZelLogMsg::sRawMessageName, "plain");
    emitter.LogMessage(lookalike);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(StampedLines(written, {"WARNING: disk at 95% {v} %s\n", "WARNING: plain\n"}));
}

struct Captured
{
    std::vector<std::string> mClasses;
};

// The class text is copied during the call, since the emitter destroys the message afterwards. A
// null message is recorded as "null", and userData must point to a Captured.
void Capture(KZelMessage* message, void* userData)
{
    KString classText("null");
    if (message)
        message->Get(KString(KZelMessage::sClassName), classText);
    static_cast<Captured*>(userData)->mClasses.push_back(classText.Buffer());
}

TEST(LogCallback, PassesEveryMessageOn)
{
    KZelLogCallback callback;
    KZelMessageEmitter emitter;
    emitter.AddListener(callback);
    // Without a function this message is dropped, not saved up: it is absent from the list
    // expected at the end.
    emitter.LogMessage(KZelMessage::Create("Other")); // no function yet
    Captured captured;
    callback.SetCallback(&Capture, &captured);
    emitter.LogMessage(KZelLogMsg::CreateInfoLogMsg("i"));
    emitter.LogMessage(KZelMessage::Create("Other"));
    emitter.LogMessage(nullptr);
    // Unlike the console, the callback filters nothing, so the plain message and the null both
    // arrive.
    EXPECT_EQ(captured.mClasses, (std::vector<std::string>{"KZelLogMsg:Info", "Other", "null"}));
}

TEST_F(LogPrefixes, FileLinesEndWithCarriageReturnAndLineFeed)
{
    zeltest::ScratchFolder folder;
    const std::string path = folder / "log.txt";
    KZelLogFile file;
    KZelMessageEmitter emitter;
    emitter.AddListener(file);
    emitter.LogMessage(KZelLogMsg::CreateWarningLogMsg("dropped: no file yet"));

    file.SetFile(path.c_str(), true);
    // The raw text holds a backslash and the letter n, not a line feed. The file gets "\r\r\n" in
    // their place, and the part after it has no stamp of its own.
    emitter.LogMessage(KZelLogMsg::CreateWarningLogMsg("one\\ntwo"));
    emitter.LogMessage(KZelMessage::Create("Other"));
    // False keeps what is in the file and appends, so the first message is still expected below;
    // true starts the file anew.
    file.SetFile(path.c_str(), false);
    emitter.LogMessage(KZelLogMsg::CreateInvalidImageFilesLogMsg("100%"));
    // Read while the file is still set on the listener, so each line has to reach the disk before
    // LogMessage returns.
    EXPECT_TRUE(StampedLines(zeltest::ReadBytes(path), {"WARNING: one\r\r\ntwo\r\n", "LOG: 100%\r\n"}));

    file.SetFile(path.c_str(), true);
    emitter.LogMessage(KZelLogMsg::CreateWarningLogMsg("fresh"));
    file.CloseFile();
    emitter.LogMessage(KZelLogMsg::CreateWarningLogMsg("after closing"));
    EXPECT_TRUE(StampedLines(zeltest::ReadBytes(path), {"WARNING: fresh\r\n"}));
}

TEST(LogFile, UnopenableFileDropsMessages)
{
    zeltest::ScratchFolder folder;
    KZelLogFile file;
    KZelMessageEmitter emitter;
    emitter.AddListener(file);

    // The parent folder does not exist, and the listener must not create it.
    file.SetFile((folder / "missing/log.txt").c_str(), true);
    emitter.LogMessage(KZelLogMsg::CreateWarningLogMsg("lost"));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));

    file.SetFile(folder.Path().c_str(), false); // a folder
    emitter.LogMessage(KZelLogMsg::CreateWarningLogMsg("lost"));
    file.SetFile(nullptr, true);
    emitter.LogMessage(KZelLogMsg::CreateWarningLogMsg("lost"));

    const std::string locked = folder / "locked";
    std::filesystem::create_directory(locked);
    // Read and execute without write: the folder can be entered, but no file can be made in it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // A process with full rights can write here despite the permissions. The probe finds out, and
    // the last check runs only where the lock really holds.
    const bool enforced = !std::ofstream(locked + "/probe");
    file.SetFile((locked + "/log.txt").c_str(), true);
    emitter.LogMessage(KZelLogMsg::CreateWarningLogMsg("lost"));
    if (enforced) {
        EXPECT_FALSE(std::filesystem::exists(locked + "/log.txt"));
    }
}

} // namespace
