// The text forms of KTime: SMPTE timecode and frame counts.

#include "core/ktime.h"

#include "core/ktimerules.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace zelsdk_2012_0 {

using namespace ktimerules;

// The magnitude is taken in unsigned arithmetic, so the lowest 64-bit value, whose negation has no
// signed form, prints correctly. Zeros go between the sign and the digits: -5 with width 3 gives
// "-05". A number longer than the width is written whole.
void ktimerules::AppendNumber(std::string& text, int64_t value, int width)
{
    char digits[24];
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const int length = static_cast<int>(end - digits) + (value < 0 ? 1 : 0);
    if (value < 0)
        text += '-';
    if (width > length)
        text.append(static_cast<size_t>(width - length), '0');
    text.append(digits, end);
}

namespace {

constexpr size_t kLongestTimeText = 18;
// One tick above the lowest value, so both that value and the one next to it print as minus
// infinity.
constexpr int64_t kMinusInfiniteText = -std::numeric_limits<int64_t>::max(); // and below

KTime::ETimeProtocol ResolveProtocol(KTime::ETimeProtocol protocol)
{
    return protocol == KTime::eTimeProtocolDefault ? KTime::GetGlobalTimeProtocol() : protocol;
}

// At levels 1 to 4 the frame form has no sign, so both infinities read "---". None of these texts
// holds a digit, so SetTimeString leaves the time unchanged when given one.
std::string InfiniteText(bool frameProtocol, bool positive, int info)
{
    if (frameProtocol) {
        if (info <= 4)
            return "---";
        std::string text = positive ? "  ---" : "- ---";
        return info == 6 ? text + " (--)" : text;
    }
    std::string text = positive ? "---:--:--.--" : "- ---:--:--.--";
    return info == 6 ? text + " (--)" : text;
}

std::string SmpteText(const KTime& time, int info, KTime::ETimeMode mode, double rate)
{
    ModeRules rules;
    // An unresolvable mode gives empty text here, whereas FrameText still prints a zero count.
    if (!Resolve(mode, rate, rules))
        return std::string();
    TimeParts parts;
    Split(rules, time.Get(), parts);
    std::string text;
    AppendNumber(text, parts.hours, 3);
    if (info >= 2) {
        text += ':';
        AppendNumber(text, parts.minutes, 2);
    }
    if (info >= 3) {
        text += ':';
        AppendNumber(text, parts.seconds, 2);
    }
    if (info >= 4) {
        text += '.';
        AppendNumber(text, parts.frames, 2);
    }
    // Level 5 only flags that the time is off a frame boundary; level 6 prints the hundredths
    // instead.
    if (info == 5 && parts.residual != 0)
        text += '*';
    if (info == 6) {
        text += " (";
        AppendNumber(text, parts.residual, 2);
        text += ')';
    }
    // An hour part of zero is padded to "000" and carries no sign, so its first character is
    // overwritten to give "-00". A negative hour count already starts with the minus.
    if (time.Get() < 0 && !text.empty())
        text[0] = '-';
    return text;
}

// A negative time prints the frame below it and the residual above that frame, so the
// text reads back to the same time.
std::string FrameText(const KTime& time, int info, KTime::ETimeMode mode, double rate)
{
    int64_t frames = 0;
    int64_t residual = 0;
    ModeRules rules;
    if (Resolve(mode, rate, rules)) {
        // Rounding down keeps the residual positive: a time of -2.25 frames prints at level 6 as
        // "- 3 (75)", and ReadFrameText adds -3 frames and 75 hundredths back together.
        frames = FloorDiv(time.Get(), rules.frame);
        TimeParts parts;
        Split(rules, time.Get(), parts);
        residual = parts.residual;
    }
    std::string text;
    AppendNumber(text, frames);
    if (frames < 0)
        text.insert(1, " "); // "- 3"
    if (info == 5 && residual != 0)
        text += '*';
    if (info == 6) {
        text += " (";
        AppendNumber(text, residual, 2);
        text += ')';
    }
    return text;
}

// ---- Reading ----------------------------------------------------------------------

bool IsDelimiter(char c, const char* delimiters) { return c != '\0' && std::strchr(delimiters, c) != nullptr; }

// The text's tokens: maximal runs without a delimiter, as the C library's tokeniser finds them.
std::vector<std::string> Tokens(const std::string& text, const char* delimiters)
{
    // Adjacent delimiters yield no empty token, so a part left out does not hold its place:
    // "01::05" gives just "01" and "05".
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsDelimiter(text[i], delimiters))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsDelimiter(text[i], delimiters))
            ++i;
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A leading signed decimal ("- 12" too, the form negative frame counts are written in).
bool LeadingInteger(const std::string& text, int64_t& value)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
        // Blanks are skipped only after a minus, so "- 12" reads as -12 while "+ 12" is rejected.
        while (negative && i < text.size() && text[i] == ' ')
            ++i;
    }
    uint64_t magnitude = 0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), magnitude);
    // Limiting the magnitude to INT64_MAX makes the negation below overflow-free. Characters after
    // the digits are ignored, which lets "12*" read as 12.
    if (result.ec != std::errc() || magnitude > uint64_t(INT64_MAX))
        return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// As the C library's atoi reads a part, held within int.
int PartValue(const std::string& text)
{
    int64_t value = 0;
    if (!LeadingInteger(text, value))
        return 0;
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value)));
}

// Hundredths from a residual token: "5" after a point means 50, "125" means 12.
int ResidualValue(const std::string& token)
{
    int residual = PartValue(token);
    // Dropping digits from the right truncates rather than rounds. Only a one-character token is
    // scaled up afterwards, so "5" becomes 50 but "05" stays 5.
    while (residual >= 100 || residual <= -100)
        residual /= 10;
    return token.size() < 2 ? residual * 10 : residual;
}

bool HasDigit(const std::string& text)
{
    for (char c : text)
        if (c >= '0' && c <= '9')
            return true;
    return false;
}

bool ReadFrameText(std::string text, const ModeRules& rules, int64_t& ticks)
{
    int64_t oneFrame;
    if (!PartsToTicks(rules, 0, 0, 0, 1, 0, 0, oneFrame))
        return false;
    int residual = 0;
    // A bracket takes precedence over a point. "12 (25)" is 12 frames and 25 hundredths, and
    // "12.5" is 12 frames and 50 hundredths.
    size_t mark = text.find('(');
    if (mark == std::string::npos)
        mark = text.find('.');
    if (mark != std::string::npos) {
        const std::vector<std::string> tokens = Tokens(text.substr(mark), "().");
        if (!tokens.empty())
            residual = ResidualValue(tokens.front());
        text.resize(mark);
        // Text that starts with the mark has no frame count, so ".5" is half a frame here, while
        // ReadSmpteText takes it as five frames.
        if (mark == 0)
            return PartsToTicks(rules, 0, 0, 0, 0, 0, residual, ticks);
    }
    int64_t frames;
    if (!LeadingInteger(text, frames))
        return false;
    // "-0.3": the residual counts from the frame boundary below zero.
    if (text[0] == '-' && frames == 0 && residual != 0)
        residual = residual > 0 ? residual - 100 : residual + 100;
    // A count of up to 18 digits times the ticks of a frame can exceed 64 bits, so the sum is
    // formed in 128 bits and range-checked before it is narrowed.
    const Wide total = Wide(frames) * oneFrame;
    int64_t fraction;
    if (!PartsToTicks(rules, 0, 0, 0, 0, 0, residual, fraction))
        return false;
    const Wide sum = total + fraction;
    if (sum < INT64_MIN || sum > INT64_MAX)
        return false;
    ticks = static_cast<int64_t>(sum);
    return true;
}

bool ReadSmpteText(const std::string& text, const ModeRules& rules, int64_t& ticks)
{
    // Wider than the parts: the bracketed residual is held within int, the one after a third
    // point is added to it.
    int64_t residual = 0;
    std::string timecode = text;
    const size_t open = text.find('(');
    if (open != std::string::npos) {
        const std::vector<std::string> tokens = Tokens(text.substr(open), "()");
        if (!tokens.empty())
            residual = PartValue(tokens.front());
        timecode.resize(open);
    }
    // Separators are counted over the whole text, a closing point included.
    int colons = 0;
    // Starting at one, the count reaches 2 with the first point, which enables the frames, and 3
    // with the second, which enables a residual.
    int points = 1;
    for (char c : text) {
        colons += (c == ':' || c == ';') ? 1 : 0;
        points += c == '.' ? 1 : 0;
    }
    // With points turned into colons, a single token list holds all parts in order. This must
    // follow the counting above, which still needs to tell the two apart.
    for (char& c : timecode)
        if (c == '.')
            c = ':';
    const std::vector<std::string> tokens = Tokens(timecode, ":;");
    size_t next = 0;
    // Each call consumes one token, so the parts below must be read from hours down to frames.
    // Parts past the last token are 0.
    const auto nextPart = [&] { return next < tokens.size() ? PartValue(tokens[next++]) : 0; };

    // The number of colons decides what the first token means: "01:02:03.04" starts with hours,
    // "02:03" with minutes, and "7" is seven seconds.
    const int hours = colons >= 2 ? nextPart() : 0;
    const int minutes = colons >= 1 ? nextPart() : 0;
    // Without any colon in the text, a leading ':' can only be a converted point.
    const bool framesOnly = !timecode.empty() && timecode[0] == ':' && colons == 0; // ".5" is five frames
    const int seconds = framesOnly ? 0 : nextPart();
    const int frames = points >= 2 ? nextPart() : 0;
    if (points >= 3 && next < tokens.size())
        residual += ResidualValue(tokens[next]);
    return PartsToTicks(rules, hours, minutes, seconds, frames, 0, residual, ticks);
}

} // namespace

char* KTime::GetTimeString(char* buffer, int info, ETimeMode mode, ETimeProtocol protocol, double rate) const
{
    if (!buffer)
        return nullptr;
    const bool frameProtocol = ResolveProtocol(protocol) != eTimeProtocolSmpte;
    const bool infinite = mTime == std::numeric_limits<int64_t>::max();
    const bool minusInfinite = mTime <= kMinusInfiniteText;
    std::string text;
    if (info >= 1 && info <= 6) {
        // In SMPTE at levels 1 to 4 an infinite time is split and printed like an ordinary one.
        if ((infinite || minusInfinite) && (frameProtocol || info >= 5))
            text = InfiniteText(frameProtocol, infinite, info);
        else
            text = frameProtocol ? FrameText(*this, info, mode, rate) : SmpteText(*this, info, mode, rate);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

void KTime::SetTimeString(const char* text, ETimeMode mode, ETimeProtocol protocol, double rate)
{
    if (!text)
        return;
    size_t length = 0;
    // Counting stops at 19 characters, enough to know the text is too long without scanning the
    // rest.
    while (length <= kLongestTimeText && text[length])
        ++length;
    if (length < 1 || length > kLongestTimeText)
        return;
    const std::string copy(text, length);
    ModeRules rules;
    if (!HasDigit(copy) || !Resolve(mode, rate, rules))
        return;
    int64_t ticks;
    const bool read = ResolveProtocol(protocol) == eTimeProtocolSmpte ? ReadSmpteText(copy, rules, ticks)
                                                                      : ReadFrameText(copy, rules, ticks);
    // The time is assigned only after a complete read, so a result outside 64 bits leaves it as it
    // was.
    if (read)
        mTime = ticks;
}

} // namespace zelsdk_2012_0
