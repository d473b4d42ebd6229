/*
 * Stores named values in messages, reads them back and hands messages to listeners. Typed Add
 * calls turn a number or flag into text and keep that text, with its terminating zero, as Base64
 * in one map; the matching Get calls find the entry, decode it into a temporary buffer and parse
 * the text. Serialize and Unserialize for int, double and bool work on the value's raw bytes
 * instead, a different format from what Add stores. An emitter passes a message to its listeners
 * in turn and then destroys it, so a listener must not keep the pointer.
 */
#include "object/kzelmessage.h"

#include "core/kneverdestroyed.h"
#include "core/kzelbase64encoder.h"
#include "core/kzelmemoryallocator.h"
#include "platform/localtime.h"

#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>

namespace zelsdk_2012_0 {

const char* KZelMessage::sClassName = "KZelMessageClass";

namespace {

const char* SkipSpaceAndPlus(const char* text, const char* end)
{
    while (text < end && (*text == ' ' || (*text >= '\t' && *text <= '\r')))
        ++text;
    // std::from_chars accepts a minus but no plus, so a single plus is dropped here. "+5" then
    // reads as 5, while "+-5" keeps its plus and fails to parse.
    if (text < end && *text == '+' && text + 1 < end && text[1] != '-' && text[1] != '+')
        ++text;
    return text;
}

// The C library's atoi and atof, without their dependence on the process locale and with
// out-of-range values held at the limits.
int LeadingInt(const KString& text)
{
    const char* end = text.Buffer() + text.GetLen();
    long long value = 0;
    const auto result = std::from_chars(SkipSpaceAndPlus(text.Buffer(), end), end, value);
    // The parse leaves value unset when even long long is too small, so the sign is taken from the
    // text again: twenty nines give INT_MAX, the same with a minus INT_MIN.
    if (result.ec == std::errc::result_out_of_range)
        return *SkipSpaceAndPlus(text.Buffer(), end) == '-' ? INT_MIN : INT_MAX;
    if (result.ec != std::errc())
        return 0;
    // Numbers that fit long long but not int are clamped, so "3000000000" gives INT_MAX.
    return value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : static_cast<int>(value));
}

double LeadingDouble(const KString& text)
{
    const char* end = text.Buffer() + text.GetLen();
    double value = 0.0;
    const auto result = std::from_chars(SkipSpaceAndPlus(text.Buffer(), end), end, value);
    return result.ec == std::errc() || result.ec == std::errc::result_out_of_range ? value : 0.0;
}

// Answers messages for out-of-range listener indexes.
class KIgnoringListener : public KZelMessageListener
{
public:
    void ReceiveLogMessage(KZelMessage*) override {}
};

} // namespace

KZelMessage* KZelMessage::Create(const char* classText)
{
    void* memory = ZelSdkMalloc(sizeof(KZelMessage));
    return memory ? new (memory) KZelMessage(classText) : nullptr;
}

void KZelMessage::Destroy()
{
    // The memory came from ZelSdkMalloc, so the destructor is run by hand and the block returned
    // through the matching hook. The destructor is virtual, which tears down a derived message
    // fully. Nothing may touch the object afterwards.
    this->~KZelMessage();
    ZelSdkFree(this);
}

KZelMessage::KZelMessage() = default;

// The class text is an ordinary entry. It goes in first, and as the first value of a name is kept,
// a later Add under the same name does not change the class.
KZelMessage::KZelMessage(const char* classText) { Add(sClassName, classText); }

KZelMessage::KZelMessage(const KZelMessage& other) = default;

KZelMessage& KZelMessage::operator=(const KZelMessage& other)
{
    if (this != &other)
        mValues = other.mValues;
    return *this;
}

KZelMessage::~KZelMessage() = default;

KString KZelMessage::GetClassName() const { return KString("KZelMessage"); }

KZelMessage& KZelMessage::AddEncoded(const char* name, const KString& encoded)
{
    if (name)
        mValues.Insert(KString(name), encoded);
    return *this;
}

KZelMessage& KZelMessage::Add(const char* name, const char* text) { return AddEncoded(name, Serialize(KString(text))); }

// Kept as text, not as four bytes: 42 becomes "42" plus its zero, so the entry can be read back as
// a string or as a number.
KZelMessage& KZelMessage::Add(const char* name, int value) { return Add(name, KString(value).Buffer()); }

KZelMessage& KZelMessage::Add(const char* name, double value) { return Add(name, KString(value).Buffer()); }

KZelMessage& KZelMessage::Add(const char* name, bool value) { return Add(name, value ? "true" : "false"); }

KZelMessage& KZelMessage::Add(const char* name, const void* data, int size)
{
    if (!data && size > 0)
        return *this;
    return AddEncoded(name, Serialize(data, size));
}

bool KZelMessage::GetText(const KString& name, KString& text) const
{
    const auto* entry = mValues.Find(name);
    return entry && Unserialize(entry->GetValue(), text);
}

bool KZelMessage::Get(const KString& name, KString& value) const { return GetText(name, value); }

bool KZelMessage::Get(const KString& name, int& value) const
{
    KString text;
    if (!GetText(name, text))
        return false;
    // An entry that exists but holds no number still succeeds: "abc" gives true with value 0.
    value = LeadingInt(text);
    return true;
}

bool KZelMessage::Get(const KString& name, double& value) const
{
    KString text;
    if (!GetText(name, text))
        return false;
    value = LeadingDouble(text);
    return true;
}

bool KZelMessage::Get(const KString& name, bool& value) const
{
    KString text;
    if (!GetText(name, text))
        return false;
    // The comparison is exact. Other text such as "1" sets value to false, yet the call returns
    // true because the entry was found.
    value = text == "true";
    return true;
}

bool KZelMessage::Get(const KString& name, void*& data, int& size) const
{
    const auto* entry = mValues.Find(name);
    return entry && Unserialize(entry->GetValue(), data, size);
}

bool KZelMessage::IsClass(const char* name) const
{
    const KString wanted(name);
    KString classText;
    GetText(KString(sClassName), classText);
    // The whole text is compared before the parts because a wanted name that itself contains a
    // colon, such as "A:B", can equal no single part.
    if (classText == wanted)
        return true;
    const int parts = classText.GetTokenCount(":");
    for (int i = 0; i < parts; ++i)
        if (classText.GetToken(i, ":") == wanted)
            return true;
    return false;
}

KString KZelMessage::Serialize(const void* data, int size)
{
    KString encoded;
    KZelBase64Encoder().Encode(data, size, encoded);
    return encoded;
}

KString KZelMessage::Serialize(const KString& text)
{
    // The length stops at the first zero byte and the 1 adds the terminator, so "ab" is stored as
    // three bytes.
    return Serialize(text.Buffer(), static_cast<int>(std::strlen(text.Buffer())) + 1);
}

KString KZelMessage::Serialize(int value) { return Serialize(&value, sizeof value); }

KString KZelMessage::Serialize(double value) { return Serialize(&value, sizeof value); }

KString KZelMessage::Serialize(bool value)
{
    const unsigned char byte = value ? 1 : 0;
    return Serialize(&byte, 1);
}

bool KZelMessage::Unserialize(const char* encoded, void*& data, int& size)
{
    const size_t length = encoded ? std::strlen(encoded) : 0;
    // Keeps the cast to int below in range.
    if (length > static_cast<size_t>(INT_MAX) - 1)
        return false;
    // Base64 turns four characters into at most three bytes, so the encoded length is ample and
    // the extra byte leaves room for the terminator: 8 characters give at most 6 bytes in a buffer
    // of 9. A null or empty input still gets a buffer, with size 0.
    char* buffer = static_cast<char*>(ZelSdkMalloc(length + 1));
    if (!buffer)
        return false;
    const int decoded = length ? KZelBase64Decoder().Decode(encoded, buffer, static_cast<int>(length)) : 0;
    if (decoded < 0) {
        ZelSdkFree(buffer);
        return false;
    }
    // Raw bytes carry no terminator of their own; text readers stop here at the latest.
    buffer[decoded] = '\0';
    // The outputs are set only on success, and from here the caller owns the buffer.
    data = buffer;
    size = decoded;
    return true;
}

bool KZelMessage::Unserialize(const char* encoded, KString& text)
{
    void* data = nullptr;
    int size = 0;
    if (!Unserialize(encoded, data, size))
        return false;
    text = static_cast<const char*>(data);
    ZelSdkFree(data);
    return true;
}

bool KZelMessage::UnserializeFixed(const char* encoded, void* value, int size)
{
    void* data = nullptr;
    int decoded = 0;
    if (!Unserialize(encoded, data, decoded))
        return false;
    // Surplus bytes are ignored; too few leave value untouched.
    const bool enough = decoded >= size;
    if (enough)
        std::memcpy(value, data, static_cast<size_t>(size));
    ZelSdkFree(data);
    return enough;
}

bool KZelMessage::Unserialize(const char* encoded, int& value) { return UnserializeFixed(encoded, &value, sizeof value); }

bool KZelMessage::Unserialize(const char* encoded, double& value)
{
    return UnserializeFixed(encoded, &value, sizeof value);
}

bool KZelMessage::Unserialize(const char* encoded, bool& value)
{
    unsigned char byte = 0;
    if (!UnserializeFixed(encoded, &byte, 1))
        return false;
    value = byte != 0;
    return true;
}

KZelMessageListener::~KZelMessageListener() = default;

char* KZelMessageListener::GetTimeStamp(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return buffer;
    // Set first so that the early return below leaves a valid empty text.
    buffer[0] = '\0';
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::tm local = {};
    if (size < 20 || !platform::ToLocalTime(now, local))
        return buffer;
    const int fields[] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour,        local.tm_min,     local.tm_sec};
    // The last separator is the terminator, so the loop also ends the string: 4 + 5 * 2 digits and
    // 6 separators make the 20 bytes checked above.
    const char separators[] = {'-', '-', ' ', ':', ':', '\0'};
    char* out = buffer;
    for (int i = 0; i < 6; ++i) {
        const int width = i == 0 ? 4 : 2;
        int value = fields[i];
        // Digits are filled from the right, which pads with zeros: 7 in width 2 writes '7', then
        // '0' before it, giving "07".
        for (int digit = width - 1; digit >= 0; --digit, value /= 10)
            out[digit] = static_cast<char>('0' + value % 10);
        out += width;
        *out++ = separators[i];
    }
    return buffer;
}

KZelMessageEmitter::KZelMessageEmitter() = default;

// The copy points at the same listeners, so one that goes away must be removed from both emitters.
KZelMessageEmitter::KZelMessageEmitter(const KZelMessageEmitter& other) : mListeners(other.mListeners) {}

KZelMessageEmitter& KZelMessageEmitter::operator=(const KZelMessageEmitter& other)
{
    mListeners = other.mListeners;
    return *this;
}

KZelMessageEmitter::~KZelMessageEmitter() = default;

void KZelMessageEmitter::AddListener(KZelMessageListener& listener) { mListeners.Add(&listener); }

void KZelMessageEmitter::RemoveListener(KZelMessageListener& listener) { mListeners.RemoveIt(&listener); }

int KZelMessageEmitter::GetListenerCount() const { return mListeners.GetCount(); }

KZelMessageListener& KZelMessageEmitter::GetListener(int index)
{
    static KNeverDestroyed<KIgnoringListener> sIgnoring;
    if (index < 0 || index >= mListeners.GetCount())
        return sIgnoring.Get();
    return *mListeners.GetAt(index);
}

void KZelMessageEmitter::LogMessage(KZelMessage* message)
{
    // A null message is dispatched as well, so listeners must be ready for it; only the
    // destruction is skipped.
    DispatchLogMessage(message);
    if (message)
        message->Destroy();
}

void KZelMessageEmitter::DispatchLogMessage(KZelMessage* message)
{
    // The count is read afresh on each pass, so a listener added during dispatch receives this
    // message too.
    for (int i = 0; i < mListeners.GetCount(); ++i)
        mListeners.GetAt(i)->ReceiveLogMessage(message);
}

} // namespace zelsdk_2012_0
