#ifndef ZEL_CORE_KSTRING_H
#define ZEL_CORE_KSTRING_H

#include <cstddef>
#include <string>

namespace zelsdk_2012_0 {

/// The SDK's 8-bit string. Bytes are opaque; case and white-space rules look at single
/// bytes as the "C" locale sees them, and number texts never depend on the process locale.
/// A null text pointer counts as the empty text unless an operation says otherwise.
class KString
{
public:
    enum PaddingType { ePadRight = 0, ePadLeft = 1, ePadBoth = 2 };

    KString();
    KString(char c, size_t count);
    /// Exactly count bytes, zero bytes included.
    KString(const char* text, size_t count);
    KString(const char* text);
    KString(const KString& other);
    KString(KString&& other) noexcept;
    explicit KString(int value);
    explicit KString(float value);
    explicit KString(double value);
    ~KString();

    /// Deletes a KString that was made with new.
    void Destroy();

    size_t GetLen() const { return mString.size(); }
    bool IsEmpty() const { return mString.empty(); }
    KString& Empty();

    char* Buffer() { return &mString[0]; }
    const char* Buffer() const { return mString.c_str(); }
    operator const char*() const { return mString.c_str(); }

    /// Not checked: 0 <= index <= GetLen().
    char& operator[](int index) { return mString[static_cast<size_t>(index)]; }
    char operator[](int index) const { return mString[static_cast<size_t>(index)]; }

    void Swap(KString& other) noexcept { mString.swap(other.mString); }

    KString& operator=(const KString& other);
    KString& operator=(KString&& other) noexcept;
    KString& operator=(char c);
    KString& operator=(const char* text);
    KString& operator=(int value);
    KString& operator=(float value);
    KString& operator=(double value);

    /// Becomes the first min(count, strlen(text)) bytes; a null text leaves it unchanged.
    KString& Copy(const char* text, size_t count);
    KString& operator+=(const KString& other);
    KString& operator+=(char c);
    KString& operator+=(const char* text);
    KString& operator+=(int value);
    KString& operator+=(float value);
    KString& operator+=(double value);
    KString& Append(const char* text, size_t count);

    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;

    // Positions are byte offsets; -1 means not found.
    int Find(char c, size_t start = 0) const;
    int Find(const char* text, size_t start = 0) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* text, size_t start = 0) const;
    bool FindAndReplace(const char* find, const char* replace, size_t start = 0);
    /// Inserted text is never searched again. An empty search text replaces nothing.
    bool ReplaceAll(const char* find, const char* replace);
    bool ReplaceAll(char find, char replace);

    /// Throws std::out_of_range when start is past the end.
    KString Mid(size_t start, size_t count) const;
    KString Mid(size_t start) const;
    KString Left(size_t count) const;
    KString Right(size_t count) const;
    KString Upper() const;
    KString Lower() const;
    KString Pad(PaddingType type, size_t length, char c = ' ') const;
    KString UnPad(PaddingType type) const;

    /// Tokens are maximal runs of bytes outside the separator set; never empty.
    int GetTokenCount(const char* separators) const;
    KString GetToken(int index, const char* separators) const;

private:
    std::string mString;
};

KString operator+(const KString& left, const KString& right);
KString operator+(const KString& left, char right);
KString operator+(const KString& left, const char* right);
KString operator+(const KString& left, int right);
KString operator+(const KString& left, float right);
KString operator+(const KString& left, double right);

bool operator==(const KString& left, const KString& right);
bool operator!=(const KString& left, const KString& right);
bool operator<(const KString& left, const KString& right);
bool operator<=(const KString& left, const KString& right);
bool operator>(const KString& left, const KString& right);
bool operator>=(const KString& left, const KString& right);
bool operator==(const KString& left, const char* right);
bool operator!=(const KString& left, const char* right);
bool operator<(const KString& left, const char* right);
bool operator<=(const KString& left, const char* right);
bool operator>(const KString& left, const char* right);
bool operator>=(const KString& left, const char* right);
bool operator==(const char* left, const KString& right);
bool operator!=(const char* left, const KString& right);
bool operator<(const char* left, const KString& right);
bool operator<=(const char* left, const KString& right);
bool operator>(const char* left, const KString& right);
bool operator>=(const char* left, const KString& right);

} // namespace zelsdk_2012_0

#endif
