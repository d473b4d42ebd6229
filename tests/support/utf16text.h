#ifndef ZEL_TESTS_SUPPORT_UTF16TEXT_H
#define ZEL_TESTS_SUPPORT_UTF16TEXT_H

#include <string>
#include <string_view>

namespace zeltest {

/// The text's bytes in UTF-16 after a byte-order mark, in either byte order: the form some
/// editors save text files in.
inline std::string Utf16WithMark(std::u16string_view text, bool littleEndian)
{
    std::string bytes;
    for (const char16_t unit : std::u16string(1, u'\xFEFF') + std::u16string(text)) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

} // namespace zeltest

#endif
