#ifndef ZEL_OBJECT_KZELLOGMSG_H
#define ZEL_OBJECT_KZELLOGMSG_H

#include "assets/kzellocalizationmanager.h"
#include "core/kstring.h"
#include "object/kzelmessage.h"

#include <cstdio>

namespace zelsdk_2012_0 {

class KError;
class KZelLocalization;

/// A log message: a message of the class family "KZelLogMsg" whose kind is the second part
/// of its class text, with a raw text that may name other entries in braces, an optional
/// message id under which a translation is found, and kind-specific values.
class KZelLogMsg : public KZelMessage
{
public:
    static const char sClassName[];
    static const char sDebugClassName[];
    static const char sInfoClassName[];
    static const char sWarningClassName[];
    static const char sFatalClassName[];
    static const char sErrorClassName[];
    static const char sProgressClassName[];
    static const char sBeginOperationClassName[];
    static const char sEndOperationClassName[];
    static const char sJournalInformationClassName[];
    static const char sInvalidImageFilesClassName[];
    static const char sZelOOPCrashErrorClassName[];
    static const char sInsufficientDiskErrorClassName[];
    static const char sInsufficientMemoryErrorClassName[];
    static const char sPluginErrorClassName[];

    static const char* sRawMessageName;
    static const char* sIDName;
    static const char* sMessageCode;

    /// A log message with only its class text; null when it cannot be allocated.
    static KZelLogMsg* Create(const char* classText);

    // Factories: null when the message cannot be allocated. A null raw text or id is stored
    // as an empty text. The caller hands the message to an emitter or destroys it.
    static KZelLogMsg* CreateDebugLogMsg(const char* rawText, const char* id = nullptr);
    static KZelLogMsg* CreateInfoLogMsg(const char* rawText, const char* id = nullptr);
    static KZelLogMsg* CreateWarningLogMsg(const char* rawText, const char* id = nullptr);
    static KZelLogMsg* CreateFatalLogMsg(const char* rawText, const char* id = nullptr);
    static KZelLogMsg* CreateErrorLogMsg(const char* rawText, const char* id = nullptr);
    /// The raw text is the error's last error text.
    static KZelLogMsg* CreateErrorLogMsg(const KError& error, const char* id = nullptr);
    static KZelLogMsg* CreateZelOOPCrashErrorLogMsg(const char* rawText, const char* id = nullptr);
    static KZelLogMsg* CreateInsufficientDiskErrorLogMsg(const char* rawText, const char* id = nullptr);
    static KZelLogMsg* CreateInsufficientMemoryErrorLogMsg(const char* rawText, const char* id = nullptr);
    static KZelLogMsg* CreateEndOperationLogMsg(const char* rawText, const char* id = nullptr);
    static KZelLogMsg* CreateJournalLogMsg(const char* rawText, const char* id = nullptr);
    static KZelLogMsg* CreateInvalidImageFilesLogMsg(const char* rawText, const char* id = nullptr);
    static KZelLogMsg* CreateProgressLogMsg(const char* rawText, double progress, const char* id = nullptr);
    static KZelLogMsg* CreateBeginOperationLogMsg(const char* rawText, const char* id, double granularity,
                                                  double initialCompleteness);
    static KZelLogMsg* CreatePluginErrorLogMsg(const char* rawText, int code, const char* id = nullptr);

    /// Writes the (translated) raw text into buffer with "{name}" replaced by the entry of
    /// that name; "\{" gives a plain brace. True when the whole text fitted; false when it was
    /// cut (the buffer still holds what fitted), and false, writing nothing, without a buffer
    /// or a raw text.
    virtual bool Format(char* buffer, int size, KZelLocalization* localization);
    /// The prefix registered for the class text, or "LOG".
    virtual const char* GetMessagePrefix() const;

    /// Replaces an earlier prefix of the class text; false, with nothing changed, when memory
    /// runs out.
    static bool RegisterMessagePrefix(const char* classText, const char* prefix);
    static void UnregisterMessagePrefix(const char* classText);

    // The same work for any message, whatever class it was made as.
    static bool FormatMessage(const KZelMessage& message, char* buffer, int size, KZelLocalization* localization);
    static const char* MessagePrefixOf(const KZelMessage& message);

protected:
    /// A log message with no entries, not even its class text.
    KZelLogMsg();
    explicit KZelLogMsg(const char* classText);
    ~KZelLogMsg() override;
    KString GetClassName() const override;

private:
    // Rebuilds log messages received from another process.
    friend class KZelMessageSerializer;
};

/// The base of the ready-made log writers: a listener with its own localization manager,
/// whose family of files is "ZELLOG".
class KZelLogBase : public KZelMessageListener
{
public:
    explicit KZelLogBase(const char* name = nullptr);
    ~KZelLogBase() override;
    KZelLocalizationManager& GetLocalizationManager() { return mLocalizationManager; }

private:
    KZelLocalizationManager mLocalizationManager;
};

/// Writes log lines "time: PREFIX: text" to the standard error stream, translated through the
/// current localization.
class KZelLogConsole : public KZelLogBase
{
public:
    explicit KZelLogConsole(const char* name = nullptr);
    ~KZelLogConsole() override;
    void ReceiveLogMessage(KZelMessage* message) override;
};

/// Passes every message, null included and not only log messages, to a function.
class KZelLogCallback : public KZelLogBase
{
public:
    typedef void (*KZelLogCallbackFunction)(KZelMessage* message, void* userData);

    explicit KZelLogCallback(const char* name = nullptr);
    ~KZelLogCallback() override;
    void SetCallback(KZelLogCallbackFunction function, void* userData);
    void ReceiveLogMessage(KZelMessage* message) override;

private:
    KZelLogCallbackFunction mFunction = nullptr;
    void* mUserData = nullptr;
};

/// Writes log lines with carriage return and line feed line ends to a file. Without an open
/// file messages are dropped.
class KZelLogFile : public KZelLogBase
{
public:
    explicit KZelLogFile(const char* name = nullptr);
    ~KZelLogFile() override;
    KZelLogFile(const KZelLogFile&) = delete;
    KZelLogFile& operator=(const KZelLogFile&) = delete;

    /// Closes the open file, then opens path from the start (overwrite) or for appending. A
    /// file that cannot be opened leaves the logger without one.
    void SetFile(const char* path, bool overwrite);
    void CloseFile();
    void ReceiveLogMessage(KZelMessage* message) override;

private:
    KString mPath;
    std::FILE* mFile = nullptr;
};

} // namespace zelsdk_2012_0

#endif
