/*
 * Builds log messages of several classes, turns them into lines of text and hands them to the
 * console, a file or a callback. A message carries its raw text, which may hold {name}
 * placeholders, and an id as attributes. The text to show is made only when a listener asks for
 * it, so one message can be shown in different languages. The console and file listeners share
 * LogLine, which joins a time stamp, the prefix registered for the message's class text and the
 * formatted text. The prefixes are shared by all messages and guarded by one lock.
 */
#include "object/kzellogmsg.h"

#include "assets/kzellocalization.h"
#include "core/kerror.h"
#include "core/kneverdestroyed.h"
#include "core/kredblacktree.h"
#include "core/kzelmemoryallocator.h"
#include "platform/files.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace zelsdk_2012_0 {

// The class texts below all begin with this one and a colon. The console and file listeners test a
// message against this one alone.
const char KZelLogMsg::sClassName[] = "KZelLogMsg";
const char KZelLogMsg::sDebugClassName[] = "KZelLogMsg:Debug";
const char KZelLogMsg::sInfoClassName[] = "KZelLogMsg:Info";
const char KZelLogMsg::sWarningClassName[] = "KZelLogMsg:Warning";
const char KZelLogMsg::sFatalClassName[] = "KZelLogMsg:Fatal";
const char KZelLogMsg::sErrorClassName[] = "KZelLogMsg:Error";
const char KZelLogMsg::sProgressClassName[] = "KZelLogMsg:Progress";
const char KZelLogMsg::sBeginOperationClassName[] = "KZelLogMsg:BeginOp";
const char KZelLogMsg::sEndOperationClassName[] = "KZelLogMsg:EndOp";
const char KZelLogMsg::sJournalInformationClassName[] = "KZelLogMsg:Journal";
const char KZelLogMsg::sInvalidImageFilesClassName[] = "KZelLogMsg:InvalidImages";
const char KZelLogMsg::sZelOOPCrashErrorClassName[] = "KZelLogMsg:ZelOOPRendererCrash";
const char KZelLogMsg::sInsufficientDiskErrorClassName[] = "KZelLogMsg:InsufficientDisk";
const char KZelLogMsg::sInsufficientMemoryErrorClassName[] = "KZelLogMsg:InsufficientMemory";
const char KZelLogMsg::sPluginErrorClassName[] = "KZelLogMsg:PluginError";

// The makers store attributes under these names. FormatMessage looks placeholders up among the
// attributes, so a raw text may name one of these too, as in {KZelLogMsgID}.
const char* KZelLogMsg::sRawMessageName = "KZelLogMsgRawMessage";
const char* KZelLogMsg::sIDName = "KZelLogMsgID";
const char* KZelLogMsg::sMessageCode = "KZelLogMsgMessageCode";

namespace {

// Class text to prefix, filled and emptied by the class table as it registers and releases
// the classes.
struct KPrefixRegistry
{
    // Held for each lookup and each change of mPrefixes.
    std::mutex mLock;
    KMap<KString, KString, KZelMapKStringCompare> mPrefixes;
};

KPrefixRegistry& Prefixes()
{
    // Built on the first call, so a prefix can be registered whatever the order in which static
    // objects of other files are set up.
    static KNeverDestroyed<KPrefixRegistry> registry;
    return registry.Get();
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

// Shared by the makers that store nothing but text and id. Null when Create returns null.
KZelLogMsg* MakeLogMsg(const char* classText, const char* rawText, const char* id)
{
    KZelLogMsg* message = KZelLogMsg::Create(classText);
    if (message)
        message->Add(KZelLogMsg::sRawMessageName, OrEmpty(rawText)).Add(KZelLogMsg::sIDName, OrEmpty(id));
    return message;
}

// Fills a buffer of size bytes, the terminator included, and notes whether anything was cut.
class KBoundedText
{
public:
    // The size must be at least 1, since one byte is kept for the terminator: a size of 8 leaves
    // room for 7 characters, a size of 1 for none.
    KBoundedText(char* buffer, int size) : mBuffer(buffer), mRoom(size - 1) {}
    void Put(char c)
    {
        // Once the room is used up mLength stays put, so a later character can only set mCut and
        // never lands after a gap.
        if (mLength < mRoom)
            mBuffer[mLength++] = c;
        else
            mCut = true;
    }
    void Put(const char* text, size_t length)
    {
        // Stops at the first character that does not fit; the ones before it stay in the buffer.
        for (size_t i = 0; i < length && !mCut; ++i)
            Put(text[i]);
    }
    bool Cut() const { return mCut; }
    bool Finish()
    {
        // mLength is at most size - 1, so the terminator fits even after a cut.
        mBuffer[mLength] = '\0';
        return !mCut;
    }

private:
    char* mBuffer;
    int mRoom;
    int mLength = 0;
    bool mCut = false;
};

// The result can be the pointer passed in, so the text must stay alive as long as the result is
// used.
const char* Translate(KZelLocalization* localization, const char* text)
{
    return localization ? localization->GetLocalizedMessage(text, nullptr) : text;
}

// The message's log line: time stamp, prefix and formatted text, written as they are.
std::string LogLine(KZelMessage& message, KZelLocalization* localization)
{
    char stamp[20];
    KZelMessageListener::GetTimeStamp(stamp, sizeof stamp);
    // Starts empty because FormatMessage leaves the buffer untouched when there is no raw text;
    // the line then ends after the prefix. The result of formatting is not looked at, so a longer
    // text is logged as its first 1023 characters.
    char text[1024] = "";
    // The class text does not settle the C++ type: a message that is not a KZelLogMsg object is
    // formatted through the static function, with the same rules.
    if (KZelLogMsg* logMessage = dynamic_cast<KZelLogMsg*>(&message))
        logMessage->Format(text, sizeof text, localization);
    else
        KZelLogMsg::FormatMessage(message, text, sizeof text, localization);
    const KZelLogMsg* logMessage = dynamic_cast<const KZelLogMsg*>(&message);
    const char* prefix = logMessage ? logMessage->GetMessagePrefix() : KZelLogMsg::MessagePrefixOf(message);
    return std::string(stamp) + ": " + prefix + ": " + text + "\n";
}

// "\" followed by "n" ends a line too; every line ends with carriage return and line feed.
std::string WithFileLineEnds(const std::string& line)
{
    std::string withBreaks;
    for (size_t i = 0; i < line.size(); ++i) {
        // The bound comes before the look at the next character, so a backslash at the very end is
        // copied as it is.
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
            withBreaks += "\r\n";
            ++i;
        } else {
            withBreaks += line[i];
        }
    }
    std::string out;
    for (char c : withBreaks) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

KZelLogMsg::KZelLogMsg() = default;

KZelLogMsg::KZelLogMsg(const char* classText) : KZelMessage(classText) {}

KZelLogMsg::~KZelLogMsg() = default;

KString KZelLogMsg::GetClassName() const { return KString(sClassName); }

// The object is built in a block from ZelSdkMalloc. Null when there is no block, which is why the
// makers test the result before adding attributes.
KZelLogMsg* KZelLogMsg::Create(const char* classText)
{
    void* memory = ZelSdkMalloc(sizeof(KZelLogMsg));
    return memory ? new (memory) KZelLogMsg(classText) : nullptr;
}

KZelLogMsg* KZelLogMsg::CreateDebugLogMsg(const char* rawText, const char* id)
{
    return MakeLogMsg(sDebugClassName, rawText, id);
}

KZelLogMsg* KZelLogMsg::CreateInfoLogMsg(const char* rawText, const char* id)
{
    return MakeLogMsg(sInfoClassName, rawText, id);
}

KZelLogMsg* KZelLogMsg::CreateWarningLogMsg(const char* rawText, const char* id)
{
    return MakeLogMsg(sWarningClassName, rawText, id);
}

KZelLogMsg* KZelLogMsg::CreateFatalLogMsg(const char* rawText, const char* id)
{
    return MakeLogMsg(sFatalClassName, rawText, id);
}

KZelLogMsg* KZelLogMsg::CreateErrorLogMsg(const char* rawText, const char* id)
{
    return MakeLogMsg(sErrorClassName, rawText, id);
}

KZelLogMsg* KZelLogMsg::CreateErrorLogMsg(const KError& error, const char* id)
{
    // The raw text is the error's last error string as it reads at this moment.
    return MakeLogMsg(sErrorClassName, error.GetLastErrorString(), id);
}

KZelLogMsg* KZelLogMsg::CreateZelOOPCrashErrorLogMsg(const char* rawText, const char* id)
{
    return MakeLogMsg(sZelOOPCrashErrorClassName, rawText, id);
}

KZelLogMsg* KZelLogMsg::CreateInsufficientDiskErrorLogMsg(const char* rawText, const char* id)
{
    return MakeLogMsg(sInsufficientDiskErrorClassName, rawText, id);
}

KZelLogMsg* KZelLogMsg::CreateInsufficientMemoryErrorLogMsg(const char* rawText, const char* id)
{
    return MakeLogMsg(sInsufficientMemoryErrorClassName, rawText, id);
}

KZelLogMsg* KZelLogMsg::CreateEndOperationLogMsg(const char* rawText, const char* id)
{
    return MakeLogMsg(sEndOperationClassName, rawText, id);
}

KZelLogMsg* KZelLogMsg::CreateJournalLogMsg(const char* rawText, const char* id)
{
    return MakeLogMsg(sJournalInformationClassName, rawText, id);
}

KZelLogMsg* KZelLogMsg::CreateInvalidImageFilesLogMsg(const char* rawText, const char* id)
{
    return MakeLogMsg(sInvalidImageFilesClassName, rawText, id);
}

KZelLogMsg* KZelLogMsg::CreateProgressLogMsg(const char* rawText, double progress, const char* id)
{
    KZelLogMsg* message = Create(sProgressClassName);
    if (message)
        message->Add("progress", progress).Add(sRawMessageName, OrEmpty(rawText)).Add(sIDName, OrEmpty(id));
    return message;
}

KZelLogMsg* KZelLogMsg::CreateBeginOperationLogMsg(const char* rawText, const char* id, double granularity,
                                                   double initialCompleteness)
{
    KZelLogMsg* message = Create(sBeginOperationClassName);
    if (message)
        message->Add("granularity", granularity)
            .Add("initial_completeness", initialCompleteness)
            .Add(sRawMessageName, OrEmpty(rawText))
            .Add(sIDName, OrEmpty(id));
    return message;
}

KZelLogMsg* KZelLogMsg::CreatePluginErrorLogMsg(const char* rawText, int code, const char* id)
{
    KZelLogMsg* message = Create(sPluginErrorClassName);
    if (message)
        message->Add(sRawMessageName, OrEmpty(rawText)).Add(sMessageCode, code).Add(sIDName, OrEmpty(id));
    return message;
}

bool KZelLogMsg::Format(char* buffer, int size, KZelLocalization* localization)
{
    return FormatMessage(*this, buffer, size, localization);
}

const char* KZelLogMsg::GetMessagePrefix() const { return MessagePrefixOf(*this); }

// Returns true only when the whole text fitted. After a cut the buffer holds the terminated
// beginning; with no buffer, no room or no raw text it is not written at all, not even a
// terminator.
bool KZelLogMsg::FormatMessage(const KZelMessage& message, char* buffer, int size, KZelLocalization* localization)
{
    KString raw;
    if (!buffer || size <= 0 || !message.Get(KString(sRawMessageName), raw) || raw.IsEmpty())
        return false;
    const char* text = nullptr;
    KString id;
    // A translation found by id wins. Without one the raw text itself is looked up, and shown as
    // it is when that has no translation either.
    if (localization && message.Get(KString(sIDName), id)) {
        // The table answers the very pointer it was given when it has no translation.
        const char* idText = id;
        const char* translated = localization->GetLocalizedMessage(idText, nullptr);
        text = translated != idText ? translated : Translate(localization, raw);
    } else {
        text = Translate(localization, raw);
    }

    KBoundedText out(buffer, size);
    // With the attribute file set to "a.txt" and no localization, "Read {file}, keep \{x}" becomes
    // "Read a.txt, keep {x}": the escaped brace is written alone, and "x}" follows as ordinary
    // characters.
    for (const char* c = text; *c && !out.Cut();) {
        if (c[0] == '\\' && c[1] == '{') {
            out.Put('{');
            c += 2;
            continue;
        }
        // A brace that is never closed is an ordinary character.
        const char* close = c[0] == '{' ? std::strchr(c + 1, '}') : nullptr;
        if (!close) {
            out.Put(*c++);
            continue;
        }
        KString value;
        // The name lies between the braces: for "{file}" close - c is 5, which gives a name of 4
        // characters. An unknown name is copied with its braces, all 6 characters, so it stays
        // visible in the log.
        if (message.Get(KString(c + 1, static_cast<size_t>(close - c - 1)), value)) {
            // The value is translated too, and must be copied out here because shown may point
            // into it. It is not scanned again, so braces inside a value are written as they are.
            const char* shown = Translate(localization, value);
            out.Put(shown, std::strlen(shown));
        } else {
            out.Put(c, static_cast<size_t>(close - c + 1));
        }
        c = close + 1;
    }
    return out.Finish();
}

// Looks up the whole class text once: a prefix registered for "KZelLogMsg" does not serve
// "KZelLogMsg:Debug", which gets "LOG" until it has its own.
const char* KZelLogMsg::MessagePrefixOf(const KZelMessage& message)
{
    KString classText;
    message.Get(KString(KZelMessage::sClassName), classText);
    KPrefixRegistry& registry = Prefixes();
    std::lock_guard<std::mutex> hold(registry.mLock);
    const auto* found = registry.mPrefixes.Find(classText);
    return found ? found->GetValue().Buffer() : "LOG";
}

bool KZelLogMsg::RegisterMessagePrefix(const char* classText, const char* prefix)
{
    KPrefixRegistry& registry = Prefixes();
    std::lock_guard<std::mutex> hold(registry.mLock);
    auto* record = registry.mPrefixes.Insert(KString(classText), KString(prefix)).mFirst;
    if (!record)
        return false;
    // Assigned even after the insertion, so that the new prefix replaces one the class text
    // already had.
    record->GetValue() = KString(prefix);
    return true;
}

void KZelLogMsg::UnregisterMessagePrefix(const char* classText)
{
    KPrefixRegistry& registry = Prefixes();
    std::lock_guard<std::mutex> hold(registry.mLock);
    registry.mPrefixes.Remove(KString(classText));
}

KZelLogBase::KZelLogBase(const char*) { mLocalizationManager.SetLocalizationBaseNamePrefix("ZELLOG"); }

KZelLogBase::~KZelLogBase() = default;

KZelLogConsole::KZelLogConsole(const char* name) : KZelLogBase(name) {}

KZelLogConsole::~KZelLogConsole() = default;

void KZelLogConsole::ReceiveLogMessage(KZelMessage* message)
{
    // Other messages are dropped here, before any formatting.
    if (!message || !message->IsClass(KZelLogMsg::sClassName))
        return;
    const std::string line = LogLine(*message, GetLocalizationManager().GetCurrentLocalization());
    // Written by length and flushed at once, so the line does not wait in a buffer for the next
    // message.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

KZelLogCallback::KZelLogCallback(const char* name) : KZelLogBase(name) {}

KZelLogCallback::~KZelLogCallback() = default;

// Replaces the earlier function and its user data together; a null function turns delivery off.
void KZelLogCallback::SetCallback(KZelLogCallbackFunction function, void* userData)
{
    mFunction = function;
    mUserData = userData;
}

void KZelLogCallback::ReceiveLogMessage(KZelMessage* message)
{
    // The function gets the message itself, unformatted and without the class test of the other
    // listeners, so it has to do its own filtering and its own null test.
    if (mFunction)
        mFunction(message, mUserData);
}

KZelLogFile::KZelLogFile(const char* name) : KZelLogBase(name) {}

KZelLogFile::~KZelLogFile() { CloseFile(); }

void KZelLogFile::SetFile(const char* path, bool overwrite)
{
    // The old file is closed first, so a null or empty path simply ends logging to a file.
    CloseFile();
    mPath = path;
    // Overwriting empties an existing file; otherwise new lines go after what it holds. The path
    // is kept even when mFile ends up null.
    if (path && *path)
        mFile = platform::OpenFile(path, overwrite ? "w" : "a+");
}

void KZelLogFile::CloseFile()
{
    if (mFile)
        std::fclose(mFile);
    // Cleared so that a second call, such as the destructor's, does not close the same file twice.
    mFile = nullptr;
    mPath.Empty();
}

void KZelLogFile::ReceiveLogMessage(KZelMessage* message)
{
    // Without an open file messages are dropped, not kept for a later SetFile.
    if (!mFile || !message || !message->IsClass(KZelLogMsg::sClassName))
        return;
    // No localization is passed, so the file holds the untranslated text whatever language the
    // console shows.
    const std::string line = WithFileLineEnds(LogLine(*message, nullptr));
    std::fwrite(line.data(), 1, line.size(), mFile);
    std::fflush(mFile);
}

} // namespace zelsdk_2012_0
