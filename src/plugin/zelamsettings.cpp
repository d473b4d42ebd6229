/*
 * Turns configuration text into numbers and flags, with a defined result for null.
 */
#include "plugin/zelamsettings.h"

#include <climits>

int ZelAM_ConfigInt(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Capped one above INT_MAX, the magnitude of INT_MIN, so further digits cannot overflow
        // and "-2147483648" survives the negation.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool ZelAM_ConfigYes(const char* text)
{
    // The && chain stops at the first mismatch, so a shorter text is not read past its end.
    return text && (text[0] | 0x20) == 'y' && (text[1] | 0x20) == 'e' && (text[2] | 0x20) == 's' && text[3] == '\0';
}
