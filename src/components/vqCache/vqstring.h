#ifndef ZEL_COMPONENTS_VQCACHE_VQSTRING_H
#define ZEL_COMPONENTS_VQCACHE_VQSTRING_H

#include <cstdarg>
#include <cstdint>
#include <type_traits>

namespace zelsdk_2012_0 {

struct KDynArrayType;

namespace vqString {

/// How the narrow form of a wide text is encoded; any value other than kEncodingUTF8 reads
/// as kEncodingLocale.
enum Encoding : int32_t
{
    kEncodingLocale = 0, ///< the calling thread's locale
    kEncodingUTF8 = 1
};

/// What the cache library's strings share. Indices, lengths and counts are 32-bit; npos is
/// the answer when nothing is found and the count that means "to the end".
class String
{
public:
    static constexpr uint32_t npos = 0xFFFFFFFFu;

    virtual ~String();
    virtual bool IsEmpty() const;
    /// The same answer as IsEmpty.
    virtual bool IsNull() const;
    virtual uint32_t Length() const = 0;
    virtual uint32_t FirstIndex() const;
    /// 0 for the empty string as for a string of one character.
    virtual uint32_t LastIndex() const;
    virtual uint32_t Capacity() const = 0;
    /// Reserves room for count characters; answers the capacity afterwards.
    virtual uint32_t Reserve(uint32_t count) = 0;
    virtual uint32_t MaxLength() const = 0;
    /// Appends the other string; one of the other class is appended through its UTF-8 form.
    virtual String& Append(const String& other) = 0;

    bool IsValidIndex(uint32_t index) const { return index < Length(); }
    /// The count is compared with the whole length, not with what is left after position.
    bool IsValidRange(uint32_t position, uint32_t count) const
    {
        return position < Length() && (count == npos || count <= Length());
    }
    /// Destroys a string made on the heap; nothing for null.
    static void Delete(String* string);

protected:
    String() = default;
    String(const String&) = default;
    String& operator=(const String&) = default;
};

/// A narrow string. Positions past the end given to Insert, Replace, Substring and to Erase
/// of a non-empty string throw std::out_of_range.
class CString : public String
{
public:
    static constexpr uint32_t npos = String::npos;
    typedef bool (*Predicate)(char c);

    CString();
    CString(const char* text);
    CString(const char* text, int count);
    explicit CString(char c);
    CString(uint32_t count, char c);
    CString(const CString& other);
    ~CString() override;

    CString& operator=(const CString& other) { return Assign(other); }
    CString& operator=(const char* text) { return Assign(text); }
    CString& Assign(const CString& other);
    CString& Assign(const char* text);
    /// A CString made on the heap, released with String::Delete.
    static CString* New(const char* text);

    uint32_t Length() const override;
    uint32_t Capacity() const override;
    uint32_t Reserve(uint32_t count) override;
    uint32_t MaxLength() const override;

    const char* Data() const;
    /// The character at the index; the terminator at Length() and past it.
    char At(uint32_t index) const;
    /// The character's address for reading and writing; null past Length().
    char* Ref(uint32_t index);
    /// Bytes of the text with its terminator.
    uint32_t ByteSize() const;
    /// A malloc copy of the text with its terminator, released with free; null without memory.
    char* Duplicate() const;

    CString& Append(const String& other) override;
    CString& Append(const CString& other);
    CString& Append(const char* text);
    CString& Append(char c);
    CString& operator+=(const CString& other) { return Append(other); }
    CString& operator+=(const char* text) { return Append(text); }
    CString& operator+=(char c) { return Append(c); }
    CString& Insert(uint32_t position, const CString& other);
    CString& Insert(uint32_t position, const char* text);
    CString& Insert(uint32_t position, char c);
    CString& Prepend(const CString& other) { return Insert(0, other); }
    CString& Prepend(const char* text) { return Insert(0, text); }
    CString& Prepend(char c) { return Insert(0, c); }
    /// Nothing at all on an empty string.
    CString& Erase(uint32_t position, uint32_t count = npos);
    CString& Replace(uint32_t position, uint32_t count, const CString& other);
    CString& Replace(uint32_t position, uint32_t count, const char* text);
    CString& Replace(uint32_t position, uint32_t count, char c);
    CString& ToLower();
    CString& ToUpper();
    CString& TrimLeading(char c);
    CString& TrimTrailing(char c);
    CString& TrimLeadingSpace();
    CString& TrimTrailingSpace();
    void Swap(CString& other);

    /// printf-style formatting ("%s" narrow, "%S" wide text) into the string, starting with a
    /// buffer of 256 characters or the given size. Answers Length(), or npos when formatting
    /// fails or gives the empty text (the string then keeps its content).
    uint32_t Format(const char* format, ...);
    uint32_t Format(int size, const char* format, ...);
    /// A CString as the format.
    template <class Text, class... Arguments, typename std::enable_if<std::is_same<Text, CString>::value, int>::type = 0>
    uint32_t Format(const Text& format, Arguments... arguments)
    {
        return Format(format.Data(), arguments...);
    }
    uint32_t FormatV(const char* format, std::va_list arguments);
    uint32_t FormatV(int size, const char* format, std::va_list arguments);

    /// npos when this string or the text sought is empty.
    uint32_t Find(const CString& other, uint32_t start = 0) const;
    uint32_t Find(const char* text, uint32_t start = 0) const;
    uint32_t Find(char c, uint32_t start = 0) const;
    uint32_t RFind(const CString& other, uint32_t start = npos) const;
    uint32_t RFind(const char* text, uint32_t start = npos) const;
    uint32_t RFind(char c, uint32_t start = npos) const;
    uint32_t FindIf(Predicate predicate, uint32_t start = 0) const;
    /// Tests from start (the last index for npos) down to 0.
    uint32_t RFindIf(Predicate predicate, uint32_t start = npos) const;

    /// Ordinal: negative, 0 or positive.
    int Compare(const CString& other) const;
    int Compare(const char* text) const;
    int Collate(const CString& other) const;
    int CompareNoCase(const CString& other) const;
    int CollateNoCase(const CString& other) const;
    bool IsAscii() const;
    CString Substring(uint32_t position, uint32_t count = npos) const;

private:
    struct Text;
    Text* mText;
};

bool operator==(const CString& a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator>=(const CString& a, const CString& b);
CString operator+(const CString& a, const CString& b);

/// The library's main string: wide text with a narrow copy, in the locale or in UTF-8, made on
/// demand and kept until the text changes. Positions past the end throw as for CString.
class IString : public String
{
public:
    static constexpr uint32_t npos = String::npos;
    typedef bool (*Predicate)(wchar_t c);

    IString();
    IString(const wchar_t* text);
    IString(const wchar_t* text, int count);
    explicit IString(wchar_t c);
    IString(uint32_t count, wchar_t c);
    /// Takes the other's text up to its first NUL character.
    IString(const IString& other);
    /// Takes the whole text; the other is left empty.
    IString(IString&& other);
    /// Narrow text in the encoding; UTF-8 loses a leading byte-order mark.
    IString(const char* text, Encoding encoding);
    IString(const CString& text, Encoding encoding);
    IString(char c, Encoding encoding);
    IString(uint32_t count, char c, Encoding encoding);
    ~IString() override;

    /// Keeps the whole text, NUL characters included.
    IString& operator=(const IString& other) { return Assign(other); }
    IString& operator=(IString&& other);
    IString& operator=(const wchar_t* text) { return Assign(text); }
    IString& Assign(const IString& other);
    IString& Assign(const wchar_t* text);
    IString& Assign(const char* text, Encoding encoding);
    IString& Assign(const CString& text, Encoding encoding);

    uint32_t Length() const override;
    uint32_t Capacity() const override;
    uint32_t Reserve(uint32_t count) override;
    uint32_t MaxLength() const override;

    const wchar_t* Data() const;
    wchar_t At(uint32_t index) const;
    /// Writing through the address does not refresh a narrow copy already made.
    wchar_t* Ref(uint32_t index);
    /// Bytes of the text with its terminator: 4 a character.
    uint32_t ByteSize() const;
    wchar_t* Duplicate() const;
    /// The narrow copy in the encoding, made first when needed. The pointer lasts until the
    /// string changes or a copy in the other encoding is asked for. Characters the locale
    /// cannot represent become '?', one byte each.
    const char* AsChar(Encoding encoding) const;
    const char* AsUTF8() const { return AsChar(kEncodingUTF8); }
    /// Bytes of the narrow copy with its terminator.
    uint32_t CharSize(Encoding encoding) const;
    uint32_t UTF8Size() const { return CharSize(kEncodingUTF8); }
    /// A malloc copy of the narrow copy, released with free; null without memory.
    char* DuplicateChar(Encoding encoding) const;
    /// The UTF-8 copy as a narrow string.
    CString ToCString() const;

    IString& Append(const String& other) override;
    IString& Append(const IString& other);
    IString& Append(const wchar_t* text);
    IString& Append(wchar_t c);
    IString& operator+=(const IString& other) { return Append(other); }
    IString& operator+=(const wchar_t* text) { return Append(text); }
    IString& operator+=(wchar_t c) { return Append(c); }
    IString& Insert(uint32_t position, const IString& other);
    IString& Insert(uint32_t position, const wchar_t* text);
    IString& Insert(uint32_t position, wchar_t c);
    IString& Prepend(const IString& other) { return Insert(0, other); }
    IString& Prepend(const wchar_t* text) { return Insert(0, text); }
    IString& Prepend(wchar_t c) { return Insert(0, c); }
    IString& Erase(uint32_t position, uint32_t count = npos);
    IString& Replace(uint32_t position, uint32_t count, const IString& other);
    IString& Replace(uint32_t position, uint32_t count, const wchar_t* text);
    IString& Replace(uint32_t position, uint32_t count, wchar_t c);
    /// Replaces every occurrence, scanning on after each inserted text.
    IString& ReplaceAll(const IString& what, const IString& with);
    IString& ToLower();
    IString& ToUpper();
    IString& TrimLeading(wchar_t c);
    IString& TrimTrailing(wchar_t c);
    IString& TrimLeadingSpace();
    IString& TrimTrailingSpace();
    void Swap(IString& other);

    /// As CString::Format, with a wide format or a narrow one (read in the locale).
    uint32_t Format(const wchar_t* format, ...);
    uint32_t Format(int size, const wchar_t* format, ...);
    uint32_t Format(const char* format, ...);
    uint32_t Format(int size, const char* format, ...);
    /// An IString as the format.
    template <class Text, class... Arguments, typename std::enable_if<std::is_same<Text, IString>::value, int>::type = 0>
    uint32_t Format(const Text& format, Arguments... arguments)
    {
        return Format(format.Data(), arguments...);
    }
    uint32_t FormatV(const wchar_t* format, std::va_list arguments);
    uint32_t FormatV(int size, const wchar_t* format, std::va_list arguments);
    uint32_t FormatV(const char* format, std::va_list arguments);
    uint32_t FormatV(int size, const char* format, std::va_list arguments);

    uint32_t Find(const IString& other, uint32_t start = 0) const;
    uint32_t Find(const wchar_t* text, uint32_t start = 0) const;
    uint32_t Find(wchar_t c, uint32_t start = 0) const;
    uint32_t RFind(const IString& other, uint32_t start = npos) const;
    uint32_t RFind(const wchar_t* text, uint32_t start = npos) const;
    uint32_t RFind(wchar_t c, uint32_t start = npos) const;
    uint32_t FindIf(Predicate predicate, uint32_t start = 0) const;
    uint32_t RFindIf(Predicate predicate, uint32_t start = npos) const;

    int Compare(const IString& other) const;
    int Collate(const IString& other) const;
    int CompareNoCase(const IString& other) const;
    int CollateNoCase(const IString& other) const;
    bool IsAscii() const;
    IString Substring(uint32_t position, uint32_t count = npos) const;

private:
    struct Storage;
    void Changed();
    void RefreshNarrow(Encoding encoding) const;
    void SetFromNarrow(const char* text, Encoding encoding);

    Storage* mStorage;
};

bool operator==(const IString& a, const IString& b);
bool operator!=(const IString& a, const IString& b);
bool operator<(const IString& a, const IString& b);
bool operator>(const IString& a, const IString& b);
bool operator<=(const IString& a, const IString& b);
bool operator>=(const IString& a, const IString& b);
bool operator==(const IString& a, const wchar_t* b);
bool operator!=(const IString& a, const wchar_t* b);
bool operator==(const IString& a, wchar_t b);
IString operator+(const IString& a, const IString& b);
IString operator+(const IString& a, const wchar_t* b);
IString operator+(const IString& a, wchar_t b);

/// The element descriptor of KDynArrays of IStrings (folder listings, file-name parts).
extern const KDynArrayType IStringArrayType;

} // namespace vqString
} // namespace zelsdk_2012_0

#endif
