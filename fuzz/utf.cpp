// The text codec: the input read as UTF-8, as UTF-16 units and as UTF-32 units, converted into
// the other encodings whole and into a small room. What comes out is always well formed, and a
// cut conversion answers what the whole one needs.

#include "fuzzinput.h"

#include "core/kutf.h"
#include "core/kzelmemoryallocator.h"

#include <cstring>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

template <typename Unit>
std::vector<Unit> Units(const std::string& bytes)
{
    std::vector<Unit> units(bytes.size() / sizeof(Unit) + 1, 0);
    std::memcpy(units.data(), bytes.data(), bytes.size() / sizeof(Unit) * sizeof(Unit));
    return units; // zero-terminated
}

void CheckUtf8(const char* text, size_t length)
{
    zelfuzz::Check(KIsValidUtf8(text, length), "the codec writes well-formed UTF-8");
}

// The same conversion into no room and into a small one: the same answer, and a cut output
// that is the start of the whole one.
template <typename From, typename To>
void Bounded(size_t (*convert)(const From*, To*, size_t), const From* text, size_t room)
{
    const size_t needed = convert(text, nullptr, 0);
    std::vector<To> whole(needed + 1, To(0x5A));
    zelfuzz::Check(convert(text, whole.data(), whole.size()) == needed, "the whole conversion answers its size");
    zelfuzz::Check(whole[needed] == 0, "the whole conversion is terminated");
    std::vector<To> cut(room + 1, To(0x5A));
    zelfuzz::Check(convert(text, cut.data(), room) == needed, "a cut conversion answers the whole size");
    zelfuzz::Check(cut[room] == To(0x5A), "a cut conversion stays within its room");
    if (room == 0)
        return;
    size_t length = 0;
    while (cut[length] != 0)
        ++length;
    zelfuzz::Check(length < room && std::equal(cut.begin(), cut.begin() + length, whole.begin()),
                   "a cut conversion is the start of the whole one");
    if constexpr (sizeof(To) == 1) {
        CheckUtf8(reinterpret_cast<const char*>(cut.data()), length);
        CheckUtf8(reinterpret_cast<const char*>(whole.data()), needed);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::Input input(data, size);
    const size_t room = input.Byte() % 16;
    const std::string bytes = input.Rest();
    const char* utf8 = bytes.c_str();
    const std::vector<char16_t> utf16 = Units<char16_t>(bytes);
    const std::vector<char32_t> utf32 = Units<char32_t>(bytes);

    Bounded(&KUtf8ToUtf16, utf8, room);
    Bounded(&KUtf8ToUtf32, utf8, room);
    Bounded(&KUtf16ToUtf8, utf16.data(), room);
    Bounded(&KUtf16ToUtf32, utf16.data(), room);
    Bounded(&KUtf32ToUtf8, utf32.data(), room);
    Bounded(&KUtf32ToUtf16, utf32.data(), room);
    KIsValidUtf8(bytes.data(), bytes.size());

    char* narrow = nullptr;
    wchar_t* wide = nullptr;
    KZelUTF8ToWidechar(utf8, wide);
    KZelWideCharToUTF8(wide, narrow);
    if (narrow)
        CheckUtf8(narrow, std::strlen(narrow));
    ZelSdkFree(narrow);
    KZelAnsiToUTF8(utf8, narrow);
    if (narrow)
        CheckUtf8(narrow, std::strlen(narrow));
    ZelSdkFree(narrow);
    ZelSdkFree(wide);
    char16_t* units = nullptr;
    KZelUTF8ToUTF16(utf8, units);
    KZelUTF16ToUTF8(units, narrow);
    ZelSdkFree(narrow);
    ZelSdkFree(units);
    KZelUTF16ToUTF8(utf16.data(), narrow);
    if (narrow)
        CheckUtf8(narrow, std::strlen(narrow));
    ZelSdkFree(narrow);
    return 0;
}
