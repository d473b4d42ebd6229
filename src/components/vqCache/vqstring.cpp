/*
 * Narrow and wide string classes that wrap the standard strings behind 32-bit lengths and
 * positions. Both forward searching, trimming, comparing and formatting to the shared templates at
 * the top, which translate between the 32-bit npos and the standard one. CString holds bytes;
 * IString holds wide text plus a narrow copy converted on request, and its edits call Changed so
 * that the copy is rebuilt. Text crosses between the two as UTF-8 when one is appended to the
 * other. Null text counts as empty, while inserting, replacing or cutting at a position past the
 * end throws std::out_of_range from the standard library.
 */
#include "components/vqCache/vqstring.h"

#include "components/vqCache/vqtextconversion.h"
#include "core/kdynarray.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace zelsdk_2012_0 {
namespace vqString {

static_assert(String::npos == static_cast<uint32_t>(std::string::npos), "npos is the standard one cut to 32 bits");

namespace {

// One below npos (0xFFFFFFFF), so that a clamped length can't be mistaken for "not found".
constexpr uint32_t kMaxLength = 0xFFFFFFFEu;
constexpr uint64_t kFormatLimit = 0xFFFFFFFEu;
constexpr int kFormatStart = 256;

// Where size_t has 64 bits, 0xFFFFFFFF would be an ordinary count of about four billion; it has to
// become the standard npos to mean "to the end".
size_t StdCount(uint32_t count) { return count == String::npos ? std::string::npos : count; }

uint32_t Index(size_t index) { return index == std::string::npos ? String::npos : static_cast<uint32_t>(index); }

uint32_t Clamp32(size_t value) { return value > kMaxLength ? kMaxLength : static_cast<uint32_t>(value); }

// The standard comparisons promise only the sign of their result. This cuts it to -1, 0 or 1: 7
// gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
int Sign(int value) { return (value > 0) - (value < 0); }

template <class Char>
size_t TextLength(const Char* text)
{
    return std::char_traits<Char>::length(text);
}

// Constructing a std::string from null is undefined, so null becomes empty here. The result is a
// copy, which also lets callers pass a pointer into the very string they are editing.
template <class Char>
std::basic_string<Char> TextOf(const Char* text)
{
    return text ? std::basic_string<Char>(text) : std::basic_string<Char>();
}

// The two overloads let FormatText pick the formatter by character type.
int FormatInto(char* buffer, uint64_t count, const char* format, std::va_list arguments)
{
    return FormatN(buffer, count, format, arguments);
}

int FormatInto(wchar_t* buffer, uint64_t count, const wchar_t* format, std::va_list arguments)
{
    return FormatWideN(buffer, count, format, arguments);
}

// Doubles the buffer until the result fits with room to spare. A formatter that fails for
// another reason than room (a character the locale cannot convert) sets errno, and a larger
// buffer would only fail again, so that ends the attempt.
template <class Char>
bool FormatText(std::basic_string<Char>& out, int size, const Char* format, std::va_list arguments)
{
    if (!format)
        return false;
    uint64_t room = size > 0 ? static_cast<uint64_t>(size) : kFormatStart;
    // From the default 256 the rooms tried are 256, 512 and so on up to 2^31; the next doubling,
    // 2^32, passes the limit and the attempt fails.
    for (; room < kFormatLimit; room *= 2) {
        const std::unique_ptr<Char[]> buffer(new Char[static_cast<size_t>(room)]);
        std::va_list attempt;
        // Formatting uses up the argument list, so each attempt needs its own copy; a second pass
        // over the same list would be undefined.
        va_copy(attempt, arguments);
        // Cleared so that an error left over from an earlier call isn't taken for a failure of
        // this one.
        errno = 0;
        const int result = FormatInto(buffer.get(), room - 1, format, attempt);
        va_end(attempt);
        if (result >= 0) {
            out.assign(buffer.get(), static_cast<size_t>(result));
            return true;
        }
        if (errno != 0)
            return false;
    }
    return false;
}

template <class Char>
uint32_t Find(const std::basic_string<Char>& text, const std::basic_string<Char>& sought, uint32_t start)
{
    // The standard find reports an empty sought text as found at the start position; here it
    // counts as not found.
    if (text.empty() || sought.empty())
        return String::npos;
    return Index(text.find(sought, start));
}

// The start is the highest index at which a match may begin: in "abab", seeking "ab" from 1 gives
// 0, and from npos gives 2.
template <class Char>
uint32_t RFind(const std::basic_string<Char>& text, const std::basic_string<Char>& sought, uint32_t start)
{
    if (text.empty() || sought.empty())
        return String::npos;
    return Index(text.rfind(sought, StdCount(start)));
}

template <class Char>
uint32_t FindIf(const std::basic_string<Char>& text, bool (*predicate)(Char), uint32_t start)
{
    if (!predicate)
        return String::npos;
    // A start at or past the end skips the loop and falls through to npos.
    for (size_t i = start; i < text.size(); ++i)
        if (predicate(text[i]))
            return static_cast<uint32_t>(i);
    return String::npos;
}

// A start past the end begins at the last character.
template <class Char>
uint32_t RFindIf(const std::basic_string<Char>& text, bool (*predicate)(Char), uint32_t start)
{
    if (text.empty() || !predicate)
        return String::npos;
    // With four characters, a start of npos becomes index 3.
    size_t i = std::min<size_t>(start, text.size() - 1);
    // The end test sits inside the loop because the index is unsigned: a condition such as i >= 0
    // would always hold, and stepping below zero would wrap.
    for (;; --i) {
        if (predicate(text[i]))
            return static_cast<uint32_t>(i);
        if (i == 0)
            return String::npos;
    }
}

// Counts the matching characters first and erases them in one go, so the rest of the text moves
// once. Text made up of matches alone ends up empty.
template <class Char>
void TrimLeading(std::basic_string<Char>& text, bool (*matches)(Char, Char), Char c)
{
    size_t count = 0;
    while (count < text.size() && matches(text[count], c))
        ++count;
    text.erase(0, count);
}

template <class Char>
void TrimTrailing(std::basic_string<Char>& text, bool (*matches)(Char, Char), Char c)
{
    size_t keep = text.size();
    while (keep > 0 && matches(text[keep - 1], c))
        --keep;
    text.erase(keep);
}

template <class Char>
bool SameChar(Char a, Char b)
{
    return a == b;
}

// Ignores its second argument; it is there so that trimming spaces and trimming a given character
// share one matcher signature.
template <class Char>
bool SpaceChar(Char a, Char)
{
    return IsSpace(a);
}

// Takes its text by value, so the case-insensitive comparisons lower a copy and leave the strings
// themselves unchanged.
template <class Char>
std::basic_string<Char> Lowered(std::basic_string<Char> text)
{
    for (Char& c : text)
        c = vqString::ToLower(c);
    return text;
}

// Empty text passes, as no character fails the test.
template <class Char>
bool AllAscii(const std::basic_string<Char>& text)
{
    return std::all_of(text.begin(), text.end(), [](Char c) { return IsAscii(c); });
}

// Copies the terminator along with the text, including NULs inside it. The caller owns the result
// and must release it with std::free, not delete; it is null when the allocation fails.
template <class Char>
Char* MallocCopy(const std::basic_string<Char>& text)
{
    Char* copy = static_cast<Char*>(std::malloc((text.size() + 1) * sizeof(Char)));
    if (copy)
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(Char));
    return copy;
}

// The order follows the current C locale. Both functions stop at the first NUL, so unlike Compare,
// collating ignores what follows one.
int Collated(const std::string& a, const std::string& b) { return Sign(std::strcoll(a.c_str(), b.c_str())); }
int Collated(const std::wstring& a, const std::wstring& b) { return Sign(std::wcscoll(a.c_str(), b.c_str())); }

// Narrow text in the locale, as wide text; empty when it does not convert.
std::wstring WideFromLocale(const char* text)
{
    const size_t bytes = std::strlen(text);
    // The converter takes its length as int32_t, so longer text is refused before the casts below
    // could cut it.
    if (bytes == 0 || bytes > static_cast<size_t>(INT32_MAX))
        return std::wstring();
    // The first call has no buffer and asks for the needed size; the second one converts.
    const int32_t needed = LocaleToWide(text, static_cast<int32_t>(bytes), nullptr, 0);
    if (needed <= 0)
        return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(needed) + 1);
    const int32_t converted = LocaleToWide(text, static_cast<int32_t>(bytes), buffer.data(), needed + 1);
    return converted > 0 ? std::wstring(buffer.data(), static_cast<size_t>(converted)) : std::wstring();
}

void* CopyIString(void* destination, const void* source)
{
    IString* copy = new (destination) IString();
    copy->Assign(*static_cast<const IString*>(source)); // the whole text, unlike the copy constructor
    return copy;
}

// Runs the destructor without releasing the element's memory, the counterpart of the placement new
// in CopyIString.
void DestroyIString(void* element) { static_cast<IString*>(element)->~IString(); }

} // namespace

// An IString owns its storage through a pointer, so elements need these copy and destroy
// functions: copied byte by byte, two elements would delete the same storage.
const KDynArrayType IStringArrayType = {CopyIString, nullptr, DestroyIString, nullptr, nullptr,
                                        static_cast<int>(sizeof(IString))};

// ---------------------------------------------------------------------------------------------
// String

String::~String() = default;
bool String::IsEmpty() const { return Length() == 0; }
bool String::IsNull() const { return IsEmpty(); }
uint32_t String::FirstIndex() const { return 0; }
// Zero for empty text as well as for a single character, so test IsEmpty before using it as an
// index.
uint32_t String::LastIndex() const { return IsEmpty() ? 0 : Length() - 1; }

void String::Delete(String* string) { delete string; }

// ---------------------------------------------------------------------------------------------
// CString

struct CString::Text
{
    std::string text;
};

CString::CString() : mText(new Text) {}
CString::CString(const char* text) : mText(new Text{TextOf(text)}) {}
// Takes exactly count characters, NULs included, and needs no terminator; the caller must make
// sure that many are readable. A null text or a count of zero or less gives an empty string.
CString::CString(const char* text, int count)
    : mText(new Text{text && count > 0 ? std::string(text, static_cast<size_t>(count)) : std::string()})
{
}
CString::CString(char c) : mText(new Text{std::string(1, c)}) {}
CString::CString(uint32_t count, char c) : mText(new Text{std::string(count, c)}) {}
CString::CString(const CString& other) : String(other), mText(new Text{other.mText->text}) {}
CString::~CString() { delete mText; }

CString& CString::Assign(const CString& other)
{
    if (this != &other)
        mText->text = other.mText->text;
    return *this;
}

CString& CString::Assign(const char* text)
{
    // Passing the string's own Data() leaves the text as it is.
    if (!text)
        mText->text.clear();
    else if (text != mText->text.c_str())
        mText->text = text;
    return *this;
}

CString* CString::New(const char* text) { return new CString(text); }

uint32_t CString::Length() const { return Clamp32(mText->text.size()); }
uint32_t CString::Capacity() const { return Clamp32(mText->text.capacity()); }

// Returns the capacity actually reached, which may exceed the request.
uint32_t CString::Reserve(uint32_t count)
{
    mText->text.reserve(count);
    return Capacity();
}

uint32_t CString::MaxLength() const { return kMaxLength; }
const char* CString::Data() const { return mText->text.c_str(); }
// An index past the end reads as NUL, which can't be told from a NUL stored in the text.
char CString::At(uint32_t index) const { return index < mText->text.size() ? mText->text[index] : '\0'; }
// Null for an index past the end. The pointer lasts until an edit makes the text move.
char* CString::Ref(uint32_t index) { return index < mText->text.size() ? &mText->text[index] : nullptr; }
// Can't overflow: the longest reported length is 0xFFFFFFFE, and adding the terminator gives
// 0xFFFFFFFF.
uint32_t CString::ByteSize() const { return Length() + 1; }
char* CString::Duplicate() const { return MallocCopy(mText->text); }

// Chooses by the object's real type. The casts yield the exact class, so the inner calls reach the
// specific overloads instead of coming back here. Any other kind of String adds nothing.
CString& CString::Append(const String& other)
{
    if (const CString* narrow = dynamic_cast<const CString*>(&other))
        return Append(*narrow);
    // Wide text arrives as a terminated UTF-8 pointer, so it is read up to its first NUL.
    if (const IString* wide = dynamic_cast<const IString*>(&other))
        return Append(wide->AsUTF8());
    return *this;
}

CString& CString::Append(const CString& other)
{
    mText->text.append(other.mText->text);
    return *this;
}

CString& CString::Append(const char* text)
{
    mText->text.append(TextOf(text));
    return *this;
}

CString& CString::Append(char c)
{
    mText->text.push_back(c);
    return *this;
}

// A position equal to the length appends; one beyond it throws.
CString& CString::Insert(uint32_t position, const CString& other)
{
    mText->text.insert(position, other.mText->text);
    return *this;
}

CString& CString::Insert(uint32_t position, const char* text)
{
    mText->text.insert(position, TextOf(text));
    return *this;
}

CString& CString::Insert(uint32_t position, char c)
{
    mText->text.insert(position, 1, c);
    return *this;
}

CString& CString::Erase(uint32_t position, uint32_t count)
{
    // Empty text accepts any position. Otherwise a position past the end throws, and a count
    // reaching past the end, or npos, erases the rest.
    if (!mText->text.empty())
        mText->text.erase(position, StdCount(count));
    return *this;
}

CString& CString::Replace(uint32_t position, uint32_t count, const CString& other)
{
    mText->text.replace(position, StdCount(count), other.mText->text);
    return *this;
}

CString& CString::Replace(uint32_t position, uint32_t count, const char* text)
{
    mText->text.replace(position, StdCount(count), TextOf(text));
    return *this;
}

// The whole span becomes a single character: replacing 3 characters at position 1 of "hello" with
// '-' gives "h-o".
CString& CString::Replace(uint32_t position, uint32_t count, char c)
{
    mText->text.replace(position, StdCount(count), 1, c);
    return *this;
}

CString& CString::ToLower()
{
    // The namespace qualifier is needed in these members: unqualified, the name would find the
    // member itself instead of the free function for one character.
    for (char& c : mText->text)
        c = vqString::ToLower(c);
    return *this;
}

CString& CString::ToUpper()
{
    for (char& c : mText->text)
        c = vqString::ToUpper(c);
    return *this;
}

CString& CString::TrimLeading(char c)
{
    vqString::TrimLeading(mText->text, SameChar<char>, c);
    return *this;
}

CString& CString::TrimTrailing(char c)
{
    vqString::TrimTrailing(mText->text, SameChar<char>, c);
    return *this;
}

CString& CString::TrimLeadingSpace()
{
    vqString::TrimLeading(mText->text, SpaceChar<char>, '\0');
    return *this;
}

CString& CString::TrimTrailingSpace()
{
    vqString::TrimTrailing(mText->text, SpaceChar<char>, '\0');
    return *this;
}

// Exchanges the storage pointers without copying text, so a pointer taken from Data() now belongs
// to the other string.
void CString::Swap(CString& other) { std::swap(mText, other.mText); }

uint32_t CString::Format(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    // The variadic forms end in FormatV, which returns the new length, or npos with the old text
    // kept.
    const uint32_t result = FormatV(kFormatStart, format, arguments);
    va_end(arguments);
    return result;
}

uint32_t CString::Format(int size, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const uint32_t result = FormatV(size, format, arguments);
    va_end(arguments);
    return result;
}

uint32_t CString::FormatV(const char* format, std::va_list arguments)
{
    return FormatV(kFormatStart, format, arguments);
}

// Formats into a local string first, so the arguments may point into this string's own text and a
// failure leaves it unchanged. An empty result counts as failure too: "%s" with "" returns npos
// and the old text stays.
uint32_t CString::FormatV(int size, const char* format, std::va_list arguments)
{
    std::string result;
    if (!FormatText(result, size, format, arguments) || result.empty())
        return npos;
    mText->text.swap(result);
    return Length();
}

uint32_t CString::Find(const CString& other, uint32_t start) const
{
    return vqString::Find(mText->text, other.mText->text, start);
}
uint32_t CString::Find(const char* text, uint32_t start) const { return vqString::Find(mText->text, TextOf(text), start); }
// A character is sought as a string of length one, so it follows the same rules as the text
// overloads.
uint32_t CString::Find(char c, uint32_t start) const { return vqString::Find(mText->text, std::string(1, c), start); }
uint32_t CString::RFind(const CString& other, uint32_t start) const
{
    return vqString::RFind(mText->text, other.mText->text, start);
}
uint32_t CString::RFind(const char* text, uint32_t start) const
{
    return vqString::RFind(mText->text, TextOf(text), start);
}
uint32_t CString::RFind(char c, uint32_t start) const { return vqString::RFind(mText->text, std::string(1, c), start); }
uint32_t CString::FindIf(Predicate predicate, uint32_t start) const
{
    return vqString::FindIf(mText->text, predicate, start);
}
uint32_t CString::RFindIf(Predicate predicate, uint32_t start) const
{
    return vqString::RFindIf(mText->text, predicate, start);
}

int CString::Compare(const CString& other) const { return Sign(mText->text.compare(other.mText->text)); }
int CString::Compare(const char* text) const { return Sign(mText->text.compare(TextOf(text))); }
int CString::Collate(const CString& other) const { return Collated(mText->text, other.mText->text); }
// Lowers character by character and then compares by character value, without regard to the
// locale's sorting order; CollateNoCase applies that order to the same lowered copies.
int CString::CompareNoCase(const CString& other) const
{
    return Sign(Lowered(mText->text).compare(Lowered(other.mText->text)));
}
int CString::CollateNoCase(const CString& other) const
{
    return Collated(Lowered(mText->text), Lowered(other.mText->text));
}
bool CString::IsAscii() const { return AllAscii(mText->text); }

// A position equal to the length gives an empty string, and a count of npos takes the rest.
CString CString::Substring(uint32_t position, uint32_t count) const
{
    CString part;
    part.mText->text = mText->text.substr(position, StdCount(count));
    return part;
}

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

CString operator+(const CString& a, const CString& b)
{
    CString sum(a);
    sum.Append(b);
    return sum;
}

// ---------------------------------------------------------------------------------------------
// IString

struct IString::Storage
{
    explicit Storage(std::wstring value = std::wstring()) : text(std::move(value)) {}

    std::wstring text;
    // Starts true, so that the first request for narrow text converts.
    bool changed = true;
    int32_t encoding = kEncodingLocale;
    std::string narrow;
};

IString::IString() : mStorage(new Storage) {}
IString::IString(const wchar_t* text) : mStorage(new Storage(TextOf(text))) {}
IString::IString(const wchar_t* text, int count)
    : mStorage(new Storage(text && count > 0 ? std::wstring(text, static_cast<size_t>(count)) : std::wstring()))
{
}
IString::IString(wchar_t c) : mStorage(new Storage(std::wstring(1, c))) {}
IString::IString(uint32_t count, wchar_t c) : mStorage(new Storage(std::wstring(count, c))) {}
// Goes through c_str() and therefore copies up to the first NUL: of the five characters a, b, NUL,
// c, d the copy keeps two. Use Assign to copy the whole text.
IString::IString(const IString& other) : String(other), mStorage(new Storage(std::wstring(other.mStorage->text.c_str())))
{
}

// Trades a new, empty storage for the other's, so the moved-from string remains usable as an empty
// one instead of being left with a null pointer.
IString::IString(IString&& other) : String(other), mStorage(new Storage)
{
    std::swap(mStorage, other.mStorage);
    Changed();
}

IString::IString(const char* text, Encoding encoding) : mStorage(new Storage)
{
    SetFromNarrow(text, encoding);
}

IString::IString(const CString& text, Encoding encoding) : mStorage(new Storage)
{
    SetFromNarrow(text.Data(), encoding);
}

IString::IString(char c, Encoding encoding) : mStorage(new Storage)
{
    // SetFromNarrow measures with strlen and needs a terminator. A NUL character therefore gives
    // an empty string, whereas the wchar_t constructor keeps it as a string of length one.
    const char text[2] = {c, '\0'};
    SetFromNarrow(text, encoding);
}

IString::IString(uint32_t count, char c, Encoding encoding) : mStorage(new Storage)
{
    SetFromNarrow(std::string(count, c).c_str(), encoding);
}

IString::~IString() { delete mStorage; }

// Must accompany an edit of the text; without it AsChar would go on returning the conversion of
// the old text.
void IString::Changed() { mStorage->changed = true; }

// Converts into a separate buffer and replaces the text only at the end, so the source may be this
// string's own cached narrow text.
void IString::SetFromNarrow(const char* text, Encoding encoding)
{
    Changed();
    const size_t bytes = text ? std::strlen(text) : 0;
    if (bytes == 0 || bytes > static_cast<size_t>(INT32_MAX)) {
        mStorage->text.clear();
        return;
    }
    const int32_t length = static_cast<int32_t>(bytes);
    const bool utf8 = encoding == kEncodingUTF8;
    const int32_t needed =
        utf8 ? UTF8ToWide(text, length, nullptr, 0, false) : LocaleToWide(text, length, nullptr, 0);
    // Text that doesn't convert leaves the previous content in place; in a constructor that
    // content is empty.
    if (needed <= 0)
        return;
    std::vector<wchar_t> buffer(static_cast<size_t>(needed) + 1);
    const int32_t converted = utf8 ? UTF8ToWide(text, length, buffer.data(), needed + 1, false)
                                   : LocaleToWide(text, length, buffer.data(), needed + 1);
    if (converted > 0)
        mStorage->text.assign(buffer.data(), static_cast<size_t>(converted));
}

void IString::RefreshNarrow(Encoding encoding) const
{
    Storage& s = *mStorage;
    // Any encoding other than UTF-8 is treated as the locale's, so the cache knows just two kinds.
    const Encoding wanted = encoding == kEncodingUTF8 ? kEncodingUTF8 : kEncodingLocale;
    // There is one cache for both encodings, so asking for them in turn converts again on each
    // call.
    if (!s.changed && s.encoding == wanted)
        return;
    s.narrow.clear();
    const bool utf8 = wanted == kEncodingUTF8;
    const wchar_t* text = s.text.c_str();
    const int32_t needed = s.text.empty() ? 0 : utf8 ? WideToUTF8(text, -1, nullptr, 0) : WideToLocale(text, -1, nullptr, 0);
    if (needed > 0) {
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        const int32_t converted =
            utf8 ? WideToUTF8(text, -1, buffer.data(), needed + 1) : WideToLocale(text, -1, buffer.data(), needed + 1);
        if (converted > 0)
            s.narrow.assign(buffer.data(), static_cast<size_t>(converted));
    }
    // Also recorded when the conversion failed: the empty result is then returned until the text
    // changes or the other encoding is asked for.
    s.encoding = wanted;
    s.changed = false;
}

IString& IString::Assign(const IString& other)
{
    if (this != &other) {
        mStorage->text = other.mStorage->text;
        Changed();
    }
    return *this;
}

// A swap rather than a release: the other string receives this one's old text, which lives on
// until that string goes or is changed.
IString& IString::operator=(IString&& other)
{
    if (this != &other) {
        std::swap(mStorage, other.mStorage);
        Changed();
        other.Changed();
    }
    return *this;
}

IString& IString::Assign(const wchar_t* text)
{
    if (!text)
        mStorage->text.clear();
    else if (text != mStorage->text.c_str())
        mStorage->text = text;
    Changed();
    return *this;
}

IString& IString::Assign(const char* text, Encoding encoding)
{
    if (!text || !*text)
        mStorage->text.clear();
    SetFromNarrow(text, encoding);
    return *this;
}

IString& IString::Assign(const CString& text, Encoding encoding) { return Assign(text.Data(), encoding); }

uint32_t IString::Length() const { return Clamp32(mStorage->text.size()); }
uint32_t IString::Capacity() const { return Clamp32(mStorage->text.capacity()); }

uint32_t IString::Reserve(uint32_t count)
{
    mStorage->text.reserve(count);
    return Capacity();
}

uint32_t IString::MaxLength() const { return kMaxLength; }
const wchar_t* IString::Data() const { return mStorage->text.c_str(); }
wchar_t IString::At(uint32_t index) const { return index < mStorage->text.size() ? mStorage->text[index] : L'\0'; }
wchar_t* IString::Ref(uint32_t index) { return index < mStorage->text.size() ? &mStorage->text[index] : nullptr; }
// The cast makes the sum and the product size_t, and the result is then clamped. Three characters
// take 16 bytes where wchar_t has 4 bytes, and 8 where it has 2.
uint32_t IString::ByteSize() const { return Clamp32((static_cast<size_t>(Length()) + 1) * sizeof(wchar_t)); }
wchar_t* IString::Duplicate() const { return MallocCopy(mStorage->text); }

// The pointer leads into the cache. It goes stale with the next conversion, be it after an edit or
// for the other encoding, so use or copy it before asking again.
const char* IString::AsChar(Encoding encoding) const
{
    RefreshNarrow(encoding);
    return mStorage->narrow.c_str();
}

// Counts bytes with the terminator, not characters, so it can't be derived from Length() when
// characters take several bytes.
uint32_t IString::CharSize(Encoding encoding) const
{
    RefreshNarrow(encoding);
    return Clamp32(mStorage->narrow.size() + 1);
}

char* IString::DuplicateChar(Encoding encoding) const
{
    RefreshNarrow(encoding);
    return MallocCopy(mStorage->narrow);
}

CString IString::ToCString() const { return CString(AsUTF8()); }

IString& IString::Append(const String& other)
{
    if (const IString* wide = dynamic_cast<const IString*>(&other))
        return Append(*wide);
    // Narrow text is taken as UTF-8 and converted through a temporary, whatever encoding this
    // string last produced.
    if (const CString* narrow = dynamic_cast<const CString*>(&other))
        return Append(IString(*narrow, kEncodingUTF8));
    return *this;
}

IString& IString::Append(const IString& other)
{
    mStorage->text.append(other.mStorage->text);
    Changed();
    return *this;
}

IString& IString::Append(const wchar_t* text)
{
    mStorage->text.append(TextOf(text));
    Changed();
    return *this;
}

IString& IString::Append(wchar_t c)
{
    mStorage->text.push_back(c);
    Changed();
    return *this;
}

IString& IString::Insert(uint32_t position, const IString& other)
{
    mStorage->text.insert(position, other.mStorage->text);
    Changed();
    return *this;
}

IString& IString::Insert(uint32_t position, const wchar_t* text)
{
    mStorage->text.insert(position, TextOf(text));
    Changed();
    return *this;
}

IString& IString::Insert(uint32_t position, wchar_t c)
{
    mStorage->text.insert(position, 1, c);
    Changed();
    return *this;
}

IString& IString::Erase(uint32_t position, uint32_t count)
{
    // With nothing to erase, the cached narrow text stays valid.
    if (!mStorage->text.empty()) {
        mStorage->text.erase(position, StdCount(count));
        Changed();
    }
    return *this;
}

IString& IString::Replace(uint32_t position, uint32_t count, const IString& other)
{
    mStorage->text.replace(position, StdCount(count), other.mStorage->text);
    Changed();
    return *this;
}

IString& IString::Replace(uint32_t position, uint32_t count, const wchar_t* text)
{
    mStorage->text.replace(position, StdCount(count), TextOf(text));
    Changed();
    return *this;
}

IString& IString::Replace(uint32_t position, uint32_t count, wchar_t c)
{
    mStorage->text.replace(position, StdCount(count), 1, c);
    Changed();
    return *this;
}

IString& IString::ReplaceAll(const IString& what, const IString& with)
{
    // Copies, so that either may be this string itself.
    const IString sought(what);
    const IString replacement(with);
    // An empty sought text isn't found, so the string is left alone.
    uint32_t position = Find(sought, 0);
    while (position != npos) {
        Replace(position, sought.Length(), replacement);
        // Going on behind the inserted text keeps a replacement that contains the sought text from
        // being replaced again. In "aXbX", X to XX gives "aXXbX", the search resumes at 1 + 2 = 3,
        // finds 4, and "aXXbXX" ends it because next is 6, the length. The 64-bit sum can't wrap.
        const uint64_t next = static_cast<uint64_t>(position) + replacement.Length();
        if (next >= Length() || IsEmpty() || sought.IsEmpty())
            break;
        position = Find(sought, static_cast<uint32_t>(next));
    }
    return *this;
}

IString& IString::ToLower()
{
    for (wchar_t& c : mStorage->text)
        c = vqString::ToLower(c);
    Changed();
    return *this;
}

IString& IString::ToUpper()
{
    for (wchar_t& c : mStorage->text)
        c = vqString::ToUpper(c);
    Changed();
    return *this;
}

IString& IString::TrimLeading(wchar_t c)
{
    vqString::TrimLeading(mStorage->text, SameChar<wchar_t>, c);
    Changed();
    return *this;
}

IString& IString::TrimTrailing(wchar_t c)
{
    vqString::TrimTrailing(mStorage->text, SameChar<wchar_t>, c);
    Changed();
    return *this;
}

IString& IString::TrimLeadingSpace()
{
    vqString::TrimLeading(mStorage->text, SpaceChar<wchar_t>, L'\0');
    Changed();
    return *this;
}

IString& IString::TrimTrailingSpace()
{
    vqString::TrimTrailing(mStorage->text, SpaceChar<wchar_t>, L'\0');
    Changed();
    return *this;
}

void IString::Swap(IString& other)
{
    // The cached conversions travel with the storage, and both strings are then marked to convert
    // afresh.
    std::swap(mStorage, other.mStorage);
    Changed();
    other.Changed();
}

uint32_t IString::Format(const wchar_t* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const uint32_t result = FormatV(kFormatStart, format, arguments);
    va_end(arguments);
    return result;
}

uint32_t IString::Format(int size, const wchar_t* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const uint32_t result = FormatV(size, format, arguments);
    va_end(arguments);
    return result;
}

uint32_t IString::Format(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const uint32_t result = FormatV(kFormatStart, format, arguments);
    va_end(arguments);
    return result;
}

uint32_t IString::Format(int size, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const uint32_t result = FormatV(size, format, arguments);
    va_end(arguments);
    return result;
}

uint32_t IString::FormatV(const wchar_t* format, std::va_list arguments)
{
    return FormatV(kFormatStart, format, arguments);
}

uint32_t IString::FormatV(int size, const wchar_t* format, std::va_list arguments)
{
    std::wstring result;
    if (!FormatText(result, size, format, arguments) || result.empty())
        return npos;
    mStorage->text.swap(result);
    Changed();
    return Length();
}

uint32_t IString::FormatV(const char* format, std::va_list arguments)
{
    return FormatV(kFormatStart, format, arguments);
}

uint32_t IString::FormatV(int size, const char* format, std::va_list arguments)
{
    if (!format)
        return npos;
    // Only the format is converted here; the arguments go on unchanged to the wide formatter. An
    // empty format, or one that doesn't convert, returns npos and keeps the text.
    const std::wstring wide = WideFromLocale(format);
    return wide.empty() ? npos : FormatV(size, wide.c_str(), arguments);
}

uint32_t IString::Find(const IString& other, uint32_t start) const
{
    return vqString::Find(mStorage->text, other.mStorage->text, start);
}
uint32_t IString::Find(const wchar_t* text, uint32_t start) const
{
    return vqString::Find(mStorage->text, TextOf(text), start);
}
uint32_t IString::Find(wchar_t c, uint32_t start) const
{
    return vqString::Find(mStorage->text, std::wstring(1, c), start);
}
uint32_t IString::RFind(const IString& other, uint32_t start) const
{
    return vqString::RFind(mStorage->text, other.mStorage->text, start);
}
uint32_t IString::RFind(const wchar_t* text, uint32_t start) const
{
    return vqString::RFind(mStorage->text, TextOf(text), start);
}
uint32_t IString::RFind(wchar_t c, uint32_t start) const
{
    return vqString::RFind(mStorage->text, std::wstring(1, c), start);
}
uint32_t IString::FindIf(Predicate predicate, uint32_t start) const
{
    return vqString::FindIf(mStorage->text, predicate, start);
}
uint32_t IString::RFindIf(Predicate predicate, uint32_t start) const
{
    return vqString::RFindIf(mStorage->text, predicate, start);
}

int IString::Compare(const IString& other) const { return Sign(mStorage->text.compare(other.mStorage->text)); }
int IString::Collate(const IString& other) const { return Collated(mStorage->text, other.mStorage->text); }
int IString::CompareNoCase(const IString& other) const
{
    return Sign(Lowered(mStorage->text).compare(Lowered(other.mStorage->text)));
}
int IString::CollateNoCase(const IString& other) const
{
    return Collated(Lowered(mStorage->text), Lowered(other.mStorage->text));
}
bool IString::IsAscii() const { return AllAscii(mStorage->text); }

IString IString::Substring(uint32_t position, uint32_t count) const
{
    IString part;
    // No Changed call is needed, as new storage starts out marked.
    part.mStorage->text = mStorage->text.substr(position, StdCount(count));
    return part;
}

bool operator==(const IString& a, const IString& b) { return a.Compare(b) == 0; }
bool operator!=(const IString& a, const IString& b) { return a.Compare(b) != 0; }
bool operator<(const IString& a, const IString& b) { return a.Compare(b) < 0; }
bool operator>(const IString& a, const IString& b) { return a.Compare(b) > 0; }
bool operator<=(const IString& a, const IString& b) { return a.Compare(b) <= 0; }
bool operator>=(const IString& a, const IString& b) { return a.Compare(b) >= 0; }
// A null pointer compares equal to an empty string. The right side ends at its terminator, so text
// with a NUL inside doesn't equal it.
bool operator==(const IString& a, const wchar_t* b) { return a.Compare(IString(b)) == 0; }
bool operator!=(const IString& a, const wchar_t* b) { return !(a == b); }
bool operator==(const IString& a, wchar_t b) { return a.Length() == 1 && a.At(0) == b; }

IString operator+(const IString& a, const IString& b)
{
    IString sum;
    // Assign instead of the copy constructor, which would drop what follows a NUL in the left
    // operand. The CString operator can copy directly, since its copy constructor keeps the whole
    // text.
    sum.Assign(a);
    sum.Append(b);
    return sum;
}

IString operator+(const IString& a, const wchar_t* b)
{
    IString sum;
    sum.Assign(a);
    sum.Append(b);
    return sum;
}

IString operator+(const IString& a, wchar_t b)
{
    IString sum;
    sum.Assign(a);
    sum.Append(b);
    return sum;
}

} // namespace vqString
} // namespace zelsdk_2012_0
