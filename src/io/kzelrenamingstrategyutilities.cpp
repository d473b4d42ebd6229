#include "io/kzelrenamingstrategyutilities.h"

#include "core/kutf.h"
#include "io/kzelunicodeletter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelsdk_2012_0 {

namespace {

constexpr std::string_view kDuplicateMark = "_ncl1_";
constexpr std::string_view kCaseMark = "_ncl2_";
constexpr std::string_view kByteMark = "ZELASC";
constexpr std::string_view kUnitMark = "ZELCHR";
constexpr size_t kMarkLength = 6;
constexpr size_t kByteCodeLength = 3;
constexpr size_t kUnitCodeLength = 5;

std::string Text(const KString& s) { return std::string(s.Buffer(), s.GetLen()); }
KString FromText(const std::string& text) { return KString(text.data(), text.size()); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiLetter(unsigned c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiAlnum(unsigned c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// A number read as atoi (base 10) or strtoul (base 16) reads it: white space, a sign, for
/// base 16 an optional "0x", then digits; no digits give 0. Only the low 32 bits are kept,
/// so numbers of any length wrap rather than overflow.
uint32_t ReadNumber(std::string_view text, int base)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexValue(text[i + 2]) >= 0)
        i += 2;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    return negative ? 0u - value : value;
}

/// "%d" of a 32-bit word taken as signed: a mask with bit 31 set prints negative.
std::string SignedText(uint32_t word) { return std::to_string(static_cast<int32_t>(word)); }

std::string ByteCode(unsigned char byte)
{
    std::string code(kByteMark);
    const std::string digits = std::to_string(byte);
    code.append(kByteCodeLength - digits.size(), '0');
    return code + digits;
}

void AppendUnitCode(std::u16string& out, char16_t unit)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : kUnitMark)
        out += static_cast<char16_t>(c);
    for (int shift = 4 * (static_cast<int>(kUnitCodeLength) - 1); shift >= 0; shift -= 4)
        out += static_cast<char16_t>(kHex[(unit >> shift) & 0xF]);
}

/// The UTF-16 units of a text that may hold zero bytes: each zero byte is one zero unit,
/// and every run between them goes through the codec.
std::u16string ToUnits(const KString& s)
{
    std::u16string units;
    const char* text = s.Buffer();
    const size_t length = s.GetLen();
    for (size_t start = 0; start <= length;) {
        const size_t needed = KUtf8ToUtf16(text + start, nullptr, 0);
        std::u16string run(needed + 1, u'\0');
        KUtf8ToUtf16(text + start, run.data(), run.size());
        run.resize(needed);
        units += run;
        start += std::char_traits<char>::length(text + start) + 1;
        if (start <= length)
            units += u'\0';
    }
    return units;
}

/// The UTF-8 form of one character given as one or two UTF-16 units; a zero unit is a zero
/// byte, and a lone surrogate U+FFFD as the codec makes it.
std::string UnitsToUtf8(char16_t first, char16_t second = 0)
{
    if (first == 0)
        return std::string(1, '\0');
    const char16_t units[3] = {first, second, 0};
    char out[8] = {};
    const size_t length = KUtf16ToUtf8(units, out, sizeof out);
    return std::string(out, length < sizeof out ? length : 0);
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

/// Decodes the codes of one marker in place. The text is the output [0, w) followed by the
/// input [r, end): the output never holds a whole marker before `from`, so the first marker
/// is found by looking at most five bytes back into the output and then forward in the
/// input. Every decode shortens the text, so the walk ends; a marker whose code is cut off
/// ends it at once.
class KCodeDecoder
{
public:
    KCodeDecoder(std::string& text, bool bytes)
        : mText(text), mBytes(bytes), mMark(bytes ? kByteMark : kUnitMark),
          mCodeLength(bytes ? kByteCodeLength : kUnitCodeLength)
    {
    }

    void Run()
    {
        while (Step()) {
        }
        mText.erase(mWrite, mRead - mWrite);
    }

private:
    /// The byte at a position of the text as it stands, or -1 past its end.
    int At(size_t position) const
    {
        if (position < mWrite)
            return static_cast<unsigned char>(mText[position]);
        position = mRead + (position - mWrite);
        return position < mText.size() ? static_cast<unsigned char>(mText[position]) : -1;
    }

    bool MarkAt(size_t position) const
    {
        for (size_t j = 0; j < kMarkLength; ++j) {
            if (At(position + j) != static_cast<unsigned char>(mMark[j]))
                return false;
        }
        return true;
    }

    /// The position of the next marker in the text as it stands, moving the input up to it.
    bool FindMark(size_t& mark)
    {
        for (mark = mFrom; mark < mWrite; ++mark) {
            if (MarkAt(mark))
                return true;
        }
        const size_t found = mText.find(mMark, mRead);
        if (found == std::string::npos)
            return false;
        std::copy(mText.begin() + static_cast<std::ptrdiff_t>(mRead), mText.begin() + static_cast<std::ptrdiff_t>(found),
                  mText.begin() + static_cast<std::ptrdiff_t>(mWrite));
        mWrite += found - mRead;
        mRead = found;
        mark = mWrite;
        return true;
    }

    /// The value of the code that starts at an input position, when it is whole.
    bool CodeAt(size_t position, uint32_t& value) const
    {
        if (position > mText.size() || mText.size() - position < mCodeLength)
            return false;
        value = ReadNumber(std::string_view(mText).substr(position, mCodeLength), mBytes ? 10 : 16);
        return true;
    }

    bool Step()
    {
        size_t mark = 0;
        if (!FindMark(mark))
            return false;
        size_t end = mRead + (kMarkLength - (mWrite - mark));
        uint32_t value = 0;
        if (!CodeAt(end, value))
            return false;
        end += mCodeLength;
        std::string decoded;
        if (mBytes) {
            decoded.assign(1, static_cast<char>(value & 0xFF));
        } else {
            const char16_t unit = static_cast<char16_t>(value & 0xFFFF);
            uint32_t next = 0;
            if (IsHighSurrogate(unit) && mText.compare(end, kMarkLength, mMark) == 0 &&
                CodeAt(end + kMarkLength, next) && IsLowSurrogate(next & 0xFFFF)) {
                decoded = UnitsToUtf8(unit, static_cast<char16_t>(next & 0xFFFF));
                end += kMarkLength + mCodeLength;
            } else {
                decoded = UnitsToUtf8(unit);
            }
        }
        // The decoded bytes are fewer than the marker and code they replace.
        mText.replace(mark, decoded.size(), decoded);
        mWrite = mark + decoded.size();
        mRead = end;
        mFrom = mark >= kMarkLength - 1 ? mark - (kMarkLength - 1) : 0;
        return true;
    }

    std::string& mText;
    const bool mBytes;
    const std::string_view mMark;
    const size_t mCodeLength;
    size_t mWrite = 0;
    size_t mRead = 0;
    size_t mFrom = 0;
};

bool EncodeBytes(KString& name, bool first, const std::string& keep)
{
    const std::string text = Text(name);
    if (text.empty()) {
        if (!first)
            return false;
        name = ByteCode(0).c_str();
        return true;
    }
    std::string out;
    bool coded = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const bool kept = keep.find(static_cast<char>(byte)) != std::string::npos ||
                          (i == 0 && first ? IsAsciiLetter(byte) : IsAsciiAlnum(byte));
        if (kept) {
            out += static_cast<char>(byte);
        } else {
            out += ByteCode(byte);
            coded = true;
        }
    }
    if (coded)
        name = FromText(out);
    return coded;
}

bool EncodeUnits(KString& name, bool first, const KString& keepText)
{
    const std::u16string units = ToUnits(name);
    const std::u16string keep = ToUnits(keepText);
    std::u16string out;
    bool coded = false;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        const bool kept = (unit != 0 && keep.find(unit) != std::u16string::npos) ||
                          (i == 0 && first ? IsUnicodeLetter(unit) : IsAsciiAlnum(unit));
        if (kept) {
            out += unit;
        } else {
            AppendUnitCode(out, unit);
            coded = true;
        }
    }
    if (!coded)
        return false;
    // Only codes and kept units remain, none of them zero.
    const size_t needed = KUtf16ToUtf8(out.c_str(), nullptr, 0);
    std::string text(needed + 1, '\0');
    KUtf16ToUtf8(out.c_str(), text.data(), text.size());
    text.resize(needed);
    name = FromText(text);
    return true;
}

} // namespace

bool KZelRenamingStrategyUtilities::EncodeDuplicate(KString& name, int count)
{
    name += std::string(kDuplicateMark).c_str();
    name += std::to_string(count).c_str();
    return true;
}

bool KZelRenamingStrategyUtilities::DecodeDuplicate(KString& name)
{
    const std::string text = Text(name);
    const size_t duplicate = text.find(kDuplicateMark);
    const size_t caseMark = text.find(kCaseMark);
    size_t cut = duplicate;
    if (duplicate == std::string::npos) {
        // A closing group of digits, "(12)", as older names counted repetitions.
        const size_t close = text.rfind(')');
        const size_t open = text.rfind('(');
        if (close == std::string::npos || close <= 1 || open == std::string::npos || open > close)
            return false;
        for (size_t i = open + 1; i < close; ++i) {
            if (!IsDigit(text[i]))
                return false;
        }
        cut = open;
    }
    std::string result = text.substr(0, cut);
    if (caseMark != std::string::npos && caseMark > cut)
        result += text.substr(caseMark);
    name = FromText(result);
    return true;
}

bool KZelRenamingStrategyUtilities::EncodeCaseInsensitive(KString& name, KString reference)
{
    if (name.GetLen() != reference.GetLen())
        return false;
    uint32_t upper = 0;
    uint32_t lower = 0;
    for (size_t i = 0; i < name.GetLen(); ++i) {
        const char mine = name[static_cast<int>(i)];
        const char theirs = reference[static_cast<int>(i)];
        if (mine == theirs)
            continue;
        if (!IsAsciiLetter(static_cast<unsigned char>(mine)) || ToLower(mine) != ToLower(theirs))
            return false;
        // Positions past 31 share the bits of the first 32, as stored names have them.
        const uint32_t bit = 1u << (i % 32);
        if (IsUpper(theirs))
            upper += bit;
        else
            lower += bit;
    }
    std::string result = Text(reference);
    result += kCaseMark;
    if (upper)
        result += "ul" + SignedText(upper);
    if (lower)
        result += "lu" + SignedText(lower);
    name = FromText(result);
    return true;
}

bool KZelRenamingStrategyUtilities::DecodeCaseInsensitive(KString& name)
{
    // Most names hold no record: they are looked at without being copied.
    if (std::string_view(name.Buffer(), name.GetLen()).find(kCaseMark) == std::string_view::npos)
        return false;
    std::string text = Text(name);
    const size_t mark = text.find(kCaseMark);
    if (mark == std::string::npos)
        return false;
    const std::string_view record = std::string_view(text).substr(mark);
    const size_t ul = record.find("ul");
    const size_t lu = record.find("lu");
    const uint32_t upper = ul == std::string_view::npos ? 0 : ReadNumber(record.substr(ul + 2), 10);
    const uint32_t lower = lu == std::string_view::npos ? 0 : ReadNumber(record.substr(lu + 2), 10);
    for (size_t bit = 0; bit < 32 && bit < mark; ++bit) {
        if (upper & (1u << bit))
            text[bit] = ToLower(text[bit]);
    }
    for (size_t bit = 0; bit < 32 && bit < mark; ++bit) {
        if (lower & (1u << bit))
            text[bit] = ToUpper(text[bit]);
    }
    text.resize(mark);
    name = FromText(text);
    return true;
}

bool KZelRenamingStrategyUtilities::EncodeNonAlpha(KString& name, bool first, KString keep, bool byteForm)
{
    return byteForm ? EncodeBytes(name, first, Text(keep)) : EncodeUnits(name, first, keep);
}

bool KZelRenamingStrategyUtilities::DecodeNonAlpha(KString& name)
{
    std::string text = Text(name);
    const bool bytes = text.find(kByteMark) != std::string::npos;
    if (!bytes && text.find(kUnitMark) == std::string::npos)
        return false;
    KCodeDecoder(text, bytes).Run();
    name = FromText(text);
    return true;
}

} // namespace zelsdk_2012_0
