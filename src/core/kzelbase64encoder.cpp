/*
 * Turns bytes into Base64 text and back through 24-bit groups, three bytes on one side and four
 * 6-bit characters on the other. The raw-buffer overloads do the work; the KString and C-string
 * overloads prepare their arguments and forward to them. Both raw forms finish their checks before
 * the first write, so an answer of -1 leaves the buffer as it was. Neither class keeps state
 * between calls.
 */
#include "core/kzelbase64encoder.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    return c == '/' ? 63 : -1;
}

// The room the output must offer, in 64 bits so that no size can overflow it.
int64_t RequiredRoom(int size)
{
    // This is never below EncodedLength: sizes 1, 2, 3 and 4 ask for 4, 5, 6 and 8 characters,
    // while 4, 4, 4 and 8 are written.
    const int64_t room = (4 * static_cast<int64_t>(size) + 8) / 3;
    return room < 4 ? 4 : room;
}

int64_t EncodedLength(int size) { return 4 * ((static_cast<int64_t>(size) + 2) / 3); }

// The number of data characters before the padding, or -1 when the text is malformed.
int DataLength(const unsigned char* text, int length)
{
    int data = 0;
    while (data < length && text[data] != '=') {
        if (ValueOf(text[data]) < 0)
            return -1;
        ++data;
    }
    for (int i = data; i < length; ++i)
        if (text[i] != '=')
            return -1;
    // Together with Decode's multiple-of-4 test, at most two "=" means the last group has 2, 3 or
    // 4 data characters, enough for at least one byte.
    return length - data > 2 ? -1 : data;
}

} // namespace

int KZelBase64Encoder::Encode(const void* data, int size, void* out, int outSize)
{
    if (!data)
        return size != 0 ? -1 : 0;
    if (size < 1)
        return 0;
    if (!out || outSize < RequiredRoom(size) || EncodedLength(size) > INT_MAX)
        return -1;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    char* text = static_cast<char*>(out);
    int written = 0;
    for (int i = 0; i < size; i += 3) {
        const int count = size - i < 3 ? size - i : 3;
        // Missing bytes count as zero bits. The single byte 4D gives 0x4D0000, whose first two
        // indexes are 19 and 16, so the text is "TQ==".
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (count > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) |
                               (count > 2 ? uint32_t(bytes[i + 2]) : 0);
        text[written++] = kAlphabet[(group >> 18) & 63];
        text[written++] = kAlphabet[(group >> 12) & 63];
        text[written++] = count > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text[written++] = count > 2 ? kAlphabet[group & 63] : '=';
    }
    return written;
}

int KZelBase64Encoder::Encode(const void* data, int size, KString& out)
{
    if (!data && size != 0)
        return -1;
    // Cleared only after the argument check: a null input with a nonzero size leaves the old text,
    // while later failures leave it empty.
    out.Empty();
    if (size < 1)
        return 0;
    const int64_t room = RequiredRoom(size);
    if (room > INT_MAX)
        return -1;
    KString text(' ', static_cast<size_t>(room));
    const int answer = Encode(data, size, text.Buffer(), static_cast<int>(room));
    // The room can exceed the encoded text by one or two characters, so the unused tail is cut
    // off.
    if (answer > 0)
        out = text.Left(static_cast<size_t>(answer));
    return answer;
}

int KZelBase64Decoder::Decode(const void* text, int length, void* out, int outSize)
{
    if (length <= 0)
        return 0;
    // The room is asked for as if there were no padding: "TQ==" needs an outSize of 3 although one
    // byte is written.
    if (!text || !out || length % 4 != 0 || outSize < static_cast<int64_t>(length) * 3 / 4)
        return -1;
    const unsigned char* characters = static_cast<const unsigned char*>(text);
    const int data = DataLength(characters, length);
    if (data < 0)
        return -1;
    unsigned char* bytes = static_cast<unsigned char*>(out);
    int written = 0;
    for (int i = 0; i < data; i += 4) {
        const int count = data - i < 4 ? data - i : 4;
        uint32_t group = 0;
        // Absent characters shift in zeros to keep the group aligned: 19 and 16 become 0x4D0, then
        // 0x4D0000, and the top byte is 4D.
        for (int k = 0; k < 4; ++k)
            group = (group << 6) | (k < count ? uint32_t(ValueOf(characters[i + k])) : 0);
        bytes[written++] = static_cast<unsigned char>(group >> 16);
        if (count > 2)
            bytes[written++] = static_cast<unsigned char>(group >> 8);
        if (count > 3)
            bytes[written++] = static_cast<unsigned char>(group);
    }
    return written;
}

int KZelBase64Decoder::Decode(const char* text, void* out, int outSize)
{
    // A null string is an error here, although the overload with a length answers 0 for null and
    // length 0.
    if (!text)
        return -1;
    const size_t length = std::strlen(text);
    return length > INT_MAX ? -1 : Decode(text, static_cast<int>(length), out, outSize);
}

} // namespace zelsdk_2012_0
