/*
 * Implements a byte string on top of std::string, with number formatting, comparison, search,
 * replacement, padding and splitting into tokens. Null text is treated as empty or, in the
 * appending calls and Copy, ignored. The length is stored, so a string can hold zero bytes; the ==
 * and < family compares them too, while CompareNoCase and the results made through FromText stop
 * at the first one. Case and white space follow fixed ASCII rules, independent of the process
 * locale. Searches answer a byte position, or -1 when nothing is found.
 */
#include "core/kstring.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace zelsdk_2012_0 {

namespace {

// "%d" and "%f" without the process locale: a decimal comma must never reach a file.
std::string FormatInt(int value)
{
    // The longest int, "-2147483648", takes 11 characters.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the end pointer it returns sets the length.
    return std::string(buffer, result.ptr);
}

std::string FormatDouble(double value)
{
    // Large enough for the widest fixed form of a double (309 digits and six decimals).
    char buffer[400];
    // Six decimals are written even for whole values: 1.5 becomes "1.500000" and 2 becomes
    // "2.000000". Floats arrive here widened to double and get the same form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

// Only the ASCII letters change, so the bytes of multi-byte UTF-8 characters pass through
// untouched.
char LowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSpaceByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int CompareBytes(const char* left, size_t leftLength, const char* right, size_t rightLength)
{
    // memcmp compares bytes as unsigned and does not stop at zeros. If the common part is equal,
    // the shorter string is less: "ab" comes before "abc".
    const int common = std::memcmp(left, right, std::min(leftLength, rightLength));
    if (common != 0)
        return common;
    return leftLength < rightLength ? -1 : (leftLength > rightLength ? 1 : 0);
}

int CompareWith(const KString& left, const char* right)
{
    right = OrEmpty(right);
    // The left side counts with its full length and the right one up to its terminating zero. A
    // string holding "a", a zero and "b" is therefore greater than the text "a".
    return CompareBytes(left.Buffer(), left.GetLen(), right, std::strlen(right));
}

// Results made from a selection stop at its first zero byte.
KString FromText(const std::string& selection) { return KString(selection.c_str()); }

} // namespace

KString::KString() = default;
KString::KString(char c, size_t count) : mString(count, c) {}
// Takes exactly count bytes, zeros included, so that many must be readable. Copy and Append differ
// in stopping at the first zero.
KString::KString(const char* text, size_t count) : mString(text ? std::string(text, count) : std::string()) {}
KString::KString(const char* text) : mString(OrEmpty(text)) {}
KString::KString(const KString& other) = default;
KString::KString(KString&& other) noexcept = default;
KString::KString(int value) : mString(FormatInt(value)) {}
KString::KString(float value) : mString(FormatDouble(value)) {}
KString::KString(double value) : mString(FormatDouble(value)) {}
KString::~KString() = default;

// The object must have been created with new and must not be used afterwards.
void KString::Destroy() { delete this; }

// Clears the string; it does not test whether it is empty.
KString& KString::Empty()
{
    mString.clear();
    return *this;
}

KString& KString::operator=(const KString& other) = default;
KString& KString::operator=(KString&& other) noexcept = default;

KString& KString::operator=(char c)
{
    mString.assign(1, c);
    return *this;
}

KString& KString::operator=(const char* text)
{
    mString.assign(OrEmpty(text));
    return *this;
}

KString& KString::operator=(int value)
{
    mString = FormatInt(value);
    return *this;
}

KString& KString::operator=(float value)
{
    mString = FormatDouble(value);
    return *this;
}

KString& KString::operator=(double value)
{
    mString = FormatDouble(value);
    return *this;
}

KString& KString::Copy(const char* text, size_t count)
{
    // Null leaves the string as it is, whereas assigning null empties it. strnlen reads at most
    // count bytes, so the text needs no terminating zero within them: for "abc", a count of 2
    // gives "ab" and a count of 10 gives "abc".
    if (text)
        mString.assign(text, strnlen(text, count));
    return *this;
}

KString& KString::operator+=(const KString& other)
{
    mString += other.mString;
    return *this;
}

KString& KString::operator+=(char c)
{
    mString += c;
    return *this;
}

KString& KString::operator+=(const char* text)
{
    if (text)
        mString += text;
    return *this;
}

KString& KString::operator+=(int value)
{
    mString += FormatInt(value);
    return *this;
}

KString& KString::operator+=(float value)
{
    mString += FormatDouble(value);
    return *this;
}

KString& KString::operator+=(double value)
{
    mString += FormatDouble(value);
    return *this;
}

KString& KString::Append(const char* text, size_t count)
{
    // Same limit as in Copy: the text ends at its first zero or after count bytes, whichever comes
    // first.
    if (text)
        mString.append(text, strnlen(text, count));
    return *this;
}

int KString::Compare(const char* text) const { return CompareWith(*this, text); }

int KString::CompareNoCase(const char* text) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(mString.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(OrEmpty(text));
    for (;; ++a, ++b) {
        const int ca = static_cast<unsigned char>(LowerByte(static_cast<char>(*a)));
        const int cb = static_cast<unsigned char>(LowerByte(static_cast<char>(*b)));
        // Stops at the first difference or when both reach a zero. Unlike Compare, it therefore
        // ignores whatever this string holds after an embedded zero.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int KString::Find(char c, size_t start) const
{
    if (start >= mString.size())
        return -1;
    const size_t position = mString.find(c, start);
    return position == std::string::npos ? -1 : static_cast<int>(position);
}

int KString::Find(const char* text, size_t start) const
{
    // Empty text is found at start itself as long as start is not past the end: in "abc", start 3
    // answers 3 and start 4 answers -1.
    const size_t position = mString.find(OrEmpty(text), start);
    return position == std::string::npos ? -1 : static_cast<int>(position);
}

int KString::ReverseFind(char c) const
{
    const size_t position = mString.rfind(c);
    return position == std::string::npos ? -1 : static_cast<int>(position);
}

int KString::FindOneOf(const char* text, size_t start) const
{
    text = OrEmpty(text);
    // Looks for any single byte of text, not for text as a whole. With no bytes to look for,
    // nothing can match.
    if (!*text)
        return -1;
    const size_t position = mString.find_first_of(text, start);
    return position == std::string::npos ? -1 : static_cast<int>(position);
}

bool KString::FindAndReplace(const char* find, const char* replace, size_t start)
{
    const int position = Find(find, start);
    if (position < 0)
        return false;
    // Replaces just the first match at or after start. A null replacement deletes the match, and
    // an empty pattern inserts the replacement at start.
    mString.replace(static_cast<size_t>(position), std::strlen(OrEmpty(find)), OrEmpty(replace));
    return true;
}

bool KString::ReplaceAll(const char* find, const char* replace)
{
    find = OrEmpty(find);
    replace = OrEmpty(replace);
    const size_t findLength = std::strlen(find);
    // An empty pattern matches everywhere; replacing it would never end.
    if (findLength == 0)
        return false;
    const size_t replaceLength = std::strlen(replace);
    bool replaced = false;
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not matched again. Replacing "a" by "aa" in "aba" gives "aaba", resumes at 2, finds the last
    // "a" at 3 and ends with "aabaa". Neither argument may point into this string, because its
    // buffer changes during the loop.
    for (size_t position = mString.find(find, 0); position != std::string::npos;
         position = mString.find(find, position + replaceLength)) {
        mString.replace(position, findLength, replace, replaceLength);
        replaced = true;
    }
    return replaced;
}

bool KString::ReplaceAll(char find, char replace)
{
    bool replaced = false;
    for (char& c : mString) {
        if (c == find) {
            c = replace;
            replaced = true;
        }
    }
    return replaced;
}

// substr cuts a count that runs past the end, but throws std::out_of_range when start is greater
// than the length. A start equal to the length gives an empty string.
KString KString::Mid(size_t start, size_t count) const { return FromText(mString.substr(start, count)); }
KString KString::Mid(size_t start) const { return FromText(mString.substr(start)); }
KString KString::Left(size_t count) const { return FromText(mString.substr(0, count)); }

KString KString::Right(size_t count) const
{
    // Without the limit, the unsigned subtraction below would wrap around when count exceeds the
    // length.
    const size_t n = std::min(count, mString.size());
    return FromText(mString.substr(mString.size() - n));
}

KString KString::Upper() const
{
    std::string result(mString);
    // A byte-for-byte mapping, so the length changes only if FromText cuts the result at a zero.
    std::transform(result.begin(), result.end(), result.begin(), UpperByte);
    return FromText(result);
}

KString KString::Lower() const
{
    std::string result(mString);
    std::transform(result.begin(), result.end(), result.begin(), LowerByte);
    return FromText(result);
}

KString KString::Pad(PaddingType type, size_t length, char c) const
{
    // Text that is too long is cut to its first length bytes, so the result is not longer than
    // asked. An embedded zero ends the text here as well, and the padding then makes up for what
    // was dropped.
    KString result = Left(length);
    if (result.GetLen() >= length)
        return result;
    const size_t missing = length - result.GetLen();
    switch (type) {
    case ePadRight:
        result.mString.append(missing, c);
        break;
    case ePadLeft:
        result.mString.insert(0, missing, c);
        break;
    case ePadBoth:
        // An odd remainder goes to the right: "ab" padded with '*' to 5 lacks 3, so 1 goes in
        // front and 2 behind, giving "*ab**".
        result.mString.insert(0, missing / 2, c);
        result.mString.append(missing - missing / 2, c);
        break;
    }
    return result;
}

KString KString::UnPad(PaddingType type) const
{
    size_t first = 0;
    size_t last = mString.size();
    // The type names the side to strip, so the left end is skipped only for ePadRight and the
    // right end only for ePadLeft. From " a " ePadLeft makes "a ". In a string of nothing but
    // spaces, first reaches last and the result is empty.
    if (type != ePadRight)
        while (first < last && IsSpaceByte(mString[first]))
            ++first;
    if (type != ePadLeft)
        while (last > first && IsSpaceByte(mString[last - 1]))
            --last;
    KString result;
    // Assigned directly and not through FromText, so zero bytes inside the string are kept.
    result.mString.assign(mString, first, last - first);
    return result;
}

namespace {

// Calls visit(begin, length) for each token until it answers false.
template <typename Visit>
void VisitTokens(const std::string& s, const char* separators, Visit visit)
{
    separators = OrEmpty(separators);
    // strchr also finds the terminating zero of the separators, so a zero byte in the string has
    // to be excluded explicitly or it would split tokens.
    auto isSeparator = [separators](char c) { return c != '\0' && std::strchr(separators, c) != nullptr; };
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        // A run of separators is skipped as a whole, so no token is empty: "a,,b," split at ","
        // gives "a" and "b". With no separators, a string that is not empty is a single token.
        while (i < n && isSeparator(s[i]))
            ++i;
        // Trailing separators end here, without a visit for an empty token.
        if (i == n)
            break;
        const size_t begin = i;
        while (i < n && !isSeparator(s[i]))
            ++i;
        if (!visit(begin, i - begin))
            return;
    }
}

} // namespace

int KString::GetTokenCount(const char* separators) const
{
    int count = 0;
    VisitTokens(mString, separators, [&count](size_t, size_t) {
        ++count;
        return true;
    });
    return count;
}

KString KString::GetToken(int index, const char* separators) const
{
    KString result;
    if (index < 0)
        return result;
    int current = 0;
    VisitTokens(mString, separators, [&](size_t begin, size_t length) {
        // Tokens count from 0. Answering true moves on to the next one, and false ends the scan
        // once the wanted token is copied.
        if (current++ != index)
            return true;
        result = FromText(mString.substr(begin, length));
        return false;
    });
    // Still empty when the index is negative or past the last token. Each call scans from the
    // start, so fetching all tokens by index takes quadratic time.
    return result;
}

// Each of these appends to a copy of left, so the operands stay unchanged and the rules of +=
// apply: null text adds nothing and numbers use the formats above.
KString operator+(const KString& left, const KString& right) { return KString(left) += right; }
KString operator+(const KString& left, char right) { return KString(left) += right; }
KString operator+(const KString& left, const char* right) { return KString(left) += right; }
KString operator+(const KString& left, int right) { return KString(left) += right; }
KString operator+(const KString& left, float right) { return KString(left) += right; }
KString operator+(const KString& left, double right) { return KString(left) += right; }

bool operator==(const KString& l, const KString& r)
{
    // The lengths count too, so strings that differ only after a zero byte are not equal.
    return CompareBytes(l.Buffer(), l.GetLen(), r.Buffer(), r.GetLen()) == 0;
}
bool operator!=(const KString& l, const KString& r) { return !(l == r); }
bool operator<(const KString& l, const KString& r)
{
    return CompareBytes(l.Buffer(), l.GetLen(), r.Buffer(), r.GetLen()) < 0;
}
// The other orderings are derived from <, which keeps them consistent with each other.
bool operator<=(const KString& l, const KString& r) { return !(r < l); }
bool operator>(const KString& l, const KString& r) { return r < l; }
bool operator>=(const KString& l, const KString& r) { return !(l < r); }

bool operator==(const KString& l, const char* r) { return CompareWith(l, r) == 0; }
bool operator!=(const KString& l, const char* r) { return CompareWith(l, r) != 0; }
bool operator<(const KString& l, const char* r) { return CompareWith(l, r) < 0; }
bool operator<=(const KString& l, const char* r) { return CompareWith(l, r) <= 0; }
bool operator>(const KString& l, const char* r) { return CompareWith(l, r) > 0; }
bool operator>=(const KString& l, const char* r) { return CompareWith(l, r) >= 0; }

// CompareWith needs the KString first, so the operands are swapped and the test is mirrored: "a" <
// KString("b") compares "b" with "a", gets a positive result and is true.
bool operator==(const char* l, const KString& r) { return CompareWith(r, l) == 0; }
bool operator!=(const char* l, const KString& r) { return CompareWith(r, l) != 0; }
bool operator<(const char* l, const KString& r) { return CompareWith(r, l) > 0; }
bool operator<=(const char* l, const KString& r) { return CompareWith(r, l) >= 0; }
bool operator>(const char* l, const KString& r) { return CompareWith(r, l) < 0; }
bool operator>=(const char* l, const KString& r) { return CompareWith(r, l) <= 0; }

} // namespace zelsdk_2012_0
