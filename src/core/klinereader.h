#ifndef ZEL_CORE_KLINEREADER_H
#define ZEL_CORE_KLINEREADER_H

// Internal: not part of the interface.

// The line and word rules shared by every file of the family. A Source answers Get() (the
// next byte as 0..255, or -1 at the end) and Unget(c) (gives the byte just read back).

namespace zelsdk_2012_0 {
namespace detail {

inline bool IsWordSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// At most size - 1 bytes; the line ends after "\n", "\r\n" or a lone "\r" and keeps its end.
/// When a "\r" takes the last place, a "\n" behind it is left for the next line.
template <class Source>
char* ReadLine(Source& source, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return nullptr;
    const int room = size - 1;
    int count = 0;
    bool ended = false;
    while (count < room) {
        const int c = source.Get();
        if (c < 0) {
            ended = true;
            break;
        }
        buffer[count++] = static_cast<char>(c);
        if (c == '\n')
            break;
        if (c == '\r') {
            if (count == room)
                break;
            const int next = source.Get();
            if (next == '\n')
                buffer[count++] = '\n';
            else if (next >= 0)
                source.Unget(next);
            break;
        }
    }
    buffer[count] = '\0';
    return (ended && count == 0) ? nullptr : buffer;
}

/// Skips white space, then reads at most size - 1 bytes of one word; the byte that ended the
/// word is given back. Null when no word was found or size < 2.
template <class Source>
char* ReadWord(Source& source, char* buffer, int size)
{
    if (!buffer || size < 2)
        return nullptr;
    int c = source.Get();
    while (c >= 0 && IsWordSpace(c))
        c = source.Get();
    if (c < 0)
        return nullptr;
    int count = 0;
    while (c >= 0 && !IsWordSpace(c) && count < size - 1) {
        buffer[count++] = static_cast<char>(c);
        c = source.Get();
    }
    if (c >= 0)
        source.Unget(c);
    buffer[count] = '\0';
    return buffer;
}

} // namespace detail
} // namespace zelsdk_2012_0

#endif
