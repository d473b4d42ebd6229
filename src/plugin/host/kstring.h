#ifndef ZEL_PLUGIN_HOST_KSTRING_H
#define ZEL_PLUGIN_HOST_KSTRING_H
// Internal: not part of the interface.

#include <cstddef>
#include <string>
#include <vector>

// The host's own text and text list. They never mix with the SDK's strings: the plug-in
// converts through plain character pointers.

/// A host text; a null pointer given to it counts as the empty text.
class KString
{
public:
    KString() = default;
    KString(const char* text) : mText(text ? text : "") {}
    KString(const char* text, size_t count) : mText(text ? std::string(text, count) : std::string()) {}
    KString(const KString&) = default;
    KString(KString&&) noexcept = default;
    KString& operator=(const KString&) = default;
    KString& operator=(KString&&) noexcept = default;
    KString& operator=(const char* text)
    {
        mText = text ? text : "";
        return *this;
    }

    const char* Buffer() const { return mText.c_str(); }
    operator const char*() const { return mText.c_str(); }
    size_t GetLen() const { return mText.size(); }
    bool IsEmpty() const { return mText.empty(); }
    void Empty() { mText.clear(); }

    KString& operator+=(const KString& other)
    {
        mText += other.mText;
        return *this;
    }
    KString& operator+=(const char* text)
    {
        mText += text ? text : "";
        return *this;
    }
    KString& operator+=(char c)
    {
        mText += c;
        return *this;
    }

    /// Byte order, as strcmp.
    int Compare(const char* text) const;
    /// ASCII letters compared without regard to case.
    int CompareNoCase(const char* text) const;

    bool operator==(const KString& other) const { return mText == other.mText; }
    bool operator!=(const KString& other) const { return mText != other.mText; }
    bool operator<(const KString& other) const { return mText < other.mText; }
    bool operator==(const char* text) const { return Compare(text) == 0; }
    bool operator!=(const char* text) const { return Compare(text) != 0; }

private:
    std::string mText;
};

inline KString operator+(KString left, const KString& right) { return left += right; }
inline KString operator+(KString left, const char* right) { return left += right; }
inline KString operator+(const char* left, const KString& right) { return KString(left) += right; }

/// An ordered list of host texts.
class KStringList
{
public:
    /// The new item's index.
    int Add(const char* text);
    int GetCount() const { return static_cast<int>(mItems.size()); }
    /// Null outside 0 to count - 1.
    const char* GetStringAt(int index) const;
    const char* operator[](int index) const { return GetStringAt(index); }
    /// The first item equal to the text (case counts); -1 when none is.
    int Find(const char* text) const;
    void RemoveAt(int index);
    void Clear() { mItems.clear(); }

private:
    std::vector<KString> mItems;
};

#endif
