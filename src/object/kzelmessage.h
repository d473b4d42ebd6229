#ifndef ZEL_OBJECT_KZELMESSAGE_H
#define ZEL_OBJECT_KZELMESSAGE_H

#include "core/karraytemplate.h"
#include "core/kredblacktree.h"
#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KZelMessageSerializer;

/// A self-describing record of named values: a class text that says what kind of message
/// it is, and values stored as the Base64 text of their bytes (a text with its terminating
/// zero byte). Allocated through the allocation hooks by Create and released by Destroy.
class KZelMessage
{
public:
    /// The name of the class-text entry: "KZelMessageClass".
    static const char* sClassName;

    /// A message whose class text is classText (null counts as empty); null when it cannot
    /// be allocated.
    static KZelMessage* Create(const char* classText);
    virtual void Destroy();

    KZelMessage(const KZelMessage& other);
    KZelMessage& operator=(const KZelMessage& other);

    // A name already present keeps its first value. A null name adds nothing; a null text
    // counts as empty; null raw data with a size above 0 adds nothing.
    KZelMessage& Add(const char* name, const char* text);
    KZelMessage& Add(const char* name, int value);
    /// Stored as "%f" text, six decimals, whatever the process locale.
    KZelMessage& Add(const char* name, double value);
    KZelMessage& Add(const char* name, bool value);
    KZelMessage& Add(const char* name, const void* data, int size);

    // False, the output untouched, when no entry has the name.
    bool Get(const KString& name, KString& value) const;
    /// The leading decimal digits of the text, as the C library's atoi reads them.
    bool Get(const KString& name, int& value) const;
    /// The leading number of the text, as atof reads it in the "C" locale.
    bool Get(const KString& name, double& value) const;
    /// True exactly when the text is "true".
    bool Get(const KString& name, bool& value) const;
    /// A new buffer from the allocation hooks, which the caller frees with ZelSdkFree, and
    /// its byte count (a text's count includes its zero byte).
    bool Get(const KString& name, void*& data, int& size) const;

    /// Whether the class text equals name or one of its ':'-separated parts does.
    bool IsClass(const char* name) const;

protected:
    KZelMessage();
    explicit KZelMessage(const char* classText);
    virtual ~KZelMessage();
    virtual KString GetClassName() const;

    static KString Serialize(const void* data, int size);
    static KString Serialize(const KString& text);
    // The value's bytes as held in memory (little-endian).
    static KString Serialize(int value);
    static KString Serialize(double value);
    static KString Serialize(bool value);
    static bool Unserialize(const char* encoded, KString& text);
    static bool Unserialize(const char* encoded, int& value);
    static bool Unserialize(const char* encoded, double& value);
    static bool Unserialize(const char* encoded, bool& value);
    /// A buffer from the allocation hooks holding the bytes, zero-terminated past them.
    static bool Unserialize(const char* encoded, void*& data, int& size);

private:
    // Carries the stored entries between processes as they are.
    friend class KZelMessageSerializer;

    KZelMessage& AddEncoded(const char* name, const KString& encoded);
    /// The first size decoded bytes; false when fewer were stored.
    static bool UnserializeFixed(const char* encoded, void* value, int size);
    /// The entry's value up to its first zero byte.
    bool GetText(const KString& name, KString& text) const;

    KMap<KString, KString, KZelMapKStringCompare> mValues;
};

/// Receives the messages an emitter dispatches.
class KZelMessageListener
{
public:
    virtual ~KZelMessageListener();
    virtual void ReceiveLogMessage(KZelMessage* message) = 0;

    /// The local time as "YYYY-MM-DD HH:MM:SS" (20 bytes with the terminator). A smaller
    /// buffer receives the empty text.
    static char* GetTimeStamp(char* buffer, int size);
};

/// Hands each message to its listeners in the order they were added, then destroys it.
/// The listeners are not owned.
class KZelMessageEmitter
{
public:
    KZelMessageEmitter();
    KZelMessageEmitter(const KZelMessageEmitter& other);
    KZelMessageEmitter& operator=(const KZelMessageEmitter& other);
    virtual ~KZelMessageEmitter();

    /// The same listener added twice is called twice.
    virtual void AddListener(KZelMessageListener& listener);
    /// Removes the first entry of listener; nothing when absent.
    virtual void RemoveListener(KZelMessageListener& listener);
    virtual int GetListenerCount() const;
    /// Index in 0 to count - 1; outside it, a listener that ignores every message.
    virtual KZelMessageListener& GetListener(int index);
    /// Takes the message over: dispatches it, then destroys it.
    virtual void LogMessage(KZelMessage* message);

protected:
    virtual void DispatchLogMessage(KZelMessage* message);

private:
    KArrayTemplate<KZelMessageListener*> mListeners;
};

} // namespace zelsdk_2012_0

#endif
