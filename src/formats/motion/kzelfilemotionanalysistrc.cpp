/*
 * Reads and writes marker positions over time as tab-separated text. Open notes the file size,
 * which ReadHeader uses to bound the marker count; ReadAnimationHeader and then one
 * ReadAnimationFrame per frame go on from the line where the call before stopped. Header tokens
 * are split at tabs and line ends, while frame lines are read with the delimiters off so that
 * blank columns can be noticed. The fourth component of a marker is 1 where its position is
 * missing. Values are read unscaled, with a scale handed to the caller, whereas printing always
 * writes millimetres.
 */
#include "formats/motion/kzelfilemotionanalysistrc.h"

#include "core/kstring.h"
#include "math/kzelvector4.h"
#include "platform/files.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// A space is not among them, so a marker name containing spaces stays one token.
const char* const kDelimiters = "\t\r\n";
const char* const kNoDelimiters = "";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const char* a, const char* b)
{
    // The loop ends with the shorter text, so the final comparison holds only if both end
    // together: "Time" and "Timer" differ.
    for (; *a && *b; ++a, ++b) {
        if (Lower(*a) != Lower(*b))
            return false;
    }
    return *a == *b;
}

/// White space as the "C" locale classifies it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

/// Turns the delimiters back on however a frame line ends.
class DelimitersOff
{
public:
    // SetDel returns the delimiters that were set before; they are kept for the destructor to put
    // back.
    explicit DelimitersOff(KZelTextFile& file) : mFile(file), mPrevious(file.SetDel(kNoDelimiters)) {}
    ~DelimitersOff() { mFile.SetDel(mPrevious); }
    DelimitersOff(const DelimitersOff&) = delete;
    DelimitersOff& operator=(const DelimitersOff&) = delete;

private:
    KZelTextFile& mFile;
    const char* mPrevious;
};

/// Rounds halves up; int range, 0 for what is not a number.
int RoundHalfUp(double value)
{
    // 2.5 becomes 3 and -2.5 becomes -2. The negated comparison below is also true for a NaN,
    // which then fails the test for negative and gives 0.
    const double rounded = std::floor(value + 0.5);
    if (!(rounded > -2147483648.0))
        return rounded < 0.0 ? -2147483647 - 1 : 0;
    return rounded < 2147483647.0 ? static_cast<int>(rounded) : 2147483647;
}

} // namespace

KZelFileMotionAnalysisTrc::KZelFileMotionAnalysisTrc() : KZelTextFile("TRC", kDelimiters, "", true, false) {}

KZelFileMotionAnalysisTrc::~KZelFileMotionAnalysisTrc() = default;

bool KZelFileMotionAnalysisTrc::Open(const char* path, const char* mode)
{
    // Stays 0 after a failed open, in a mode other than reading, or when the status can't be had;
    // ReadHeader then accepts no marker count above 0.
    mFileSize = 0;
    if (!KZelTextFile::Open(path, mode))
        return false;
    platform::FileStatus status;
    if (mode && mode[0] == 'r' && platform::GetFileStatus(path, status))
        mFileSize = status.size;
    return true;
}

bool KZelFileMotionAnalysisTrc::Close() { return KZelTextFile::Close(); }

bool KZelFileMotionAnalysisTrc::NextToken(KString& token)
{
    const char* position = *this;
    if (!position || !*position)
        return false;
    // The token is measured up to the next delimiter before it is copied, so the buffer fits a
    // name of any length.
    size_t length = 0;
    while (position[length] && !Find(kDelimiters, position[length]))
        ++length;
    std::vector<char> buffer(length + 1);
    if (!GetString(buffer.data(), static_cast<int>(length)))
        return false;
    token = buffer.data();
    return true;
}

bool KZelFileMotionAnalysisTrc::NextTokenAcrossLines(KString& token)
{
    // The end of a line is no failure here: the search goes on in the next line and gives up only
    // when there is none.
    while (!NextToken(token)) {
        if (!NextLine())
            return false;
    }
    return true;
}

bool KZelFileMotionAnalysisTrc::Keyword(const char* keyword)
{
    KString token;
    // The token is used up even when it doesn't match, so a caller can't try a second keyword on
    // it.
    return NextToken(token) && EqualNoCase(token.Buffer(), keyword);
}

bool KZelFileMotionAnalysisTrc::ReadHeader(int& markerCount, KTime& start, int& frameCount, double& frameRate,
                                           double& scale)
{
    static const char* const kFieldNames[] = {"DataRate",     "CameraRate",   "NumFrames",
                                              "NumMarkers",   "Units",        "OrigDataRate",
                                              "OrigDataStartFrame", "OrigNumFrames"};
    KString token;
    int version = 0;
    // Only versions 3 and 4 are accepted. A token must follow "(X/Y/Z)", but its text doesn't
    // matter.
    if (!FirstLine() || !Keyword("PathFileType") || !GetInteger(version) || (version != 3 && version != 4) ||
        !Keyword("(X/Y/Z)") || !NextToken(token))
        return false;
    // Version 3 has the first five field names, version 4 all eight, in exactly this order.
    const int fieldCount = version == 4 ? 8 : 5;
    if (!NextLine())
        return false;
    for (int i = 0; i < fieldCount; ++i) {
        if (!Keyword(kFieldNames[i]))
            return false;
    }
    double rate = 0.0;
    double cameraRate = 0.0;
    int frames = 0;
    int markers = 0;
    // Written as a negation so that a NaN is refused as well as zero and negative rates; the rate
    // is a divisor below. The last token is the unit.
    if (!NextLine() || !GetDouble(rate) || !(rate > 0.0) || !GetDouble(cameraRate) || !GetInteger(frames) ||
        frames < 0 || !GetInteger(markers) || markers < 0 || !NextToken(token))
        return false;
    // Every marker takes at least a name and three column names in the file.
    if (static_cast<uint64_t>(markers) > mFileSize)
        return false;
    // The scale is centimetres per file unit; an unknown unit fails the header.
    if (EqualNoCase(token.Buffer(), "m"))
        scale = 100.0;
    else if (EqualNoCase(token.Buffer(), "cm"))
        scale = 1.0;
    else if (EqualNoCase(token.Buffer(), "mm"))
        scale = 0.1;
    else
        return false;
    KTime first;
    if (version == 4) {
        double originalRate = 0.0;
        int startFrame = 0;
        int originalFrames = 0;
        if (!GetDouble(originalRate) || !GetInteger(startFrame) || !GetInteger(originalFrames))
            return false;
        // Frames count from 1, so start frame 61 at rate 60 means 1 second. PrintHeader does the
        // reverse. A version 3 file keeps the default time.
        first.SetSecondDouble((static_cast<double>(startFrame) - 1.0) / rate);
    }
    // These results are handed over only after the whole line was read; the scale has been set by
    // then.
    markerCount = markers;
    frameCount = frames;
    frameRate = rate;
    start = first;
    return true;
}

bool KZelFileMotionAnalysisTrc::ReadAnimationHeader(KArrayTemplate<KString*>& names, bool)
{
    if (!NextLine() || !Keyword("Frame#") || !Keyword("Time"))
        return false;
    KString token;
    // The caller supplies one allocated string per marker: the array's length decides how many
    // names are read, and each string is overwritten.
    for (int k = 1; k <= names.GetCount(); ++k) {
        if (!NextTokenAcrossLines(token))
            return false;
        token.ReplaceAll(' ', '_');
        // A name with "Unnamed" anywhere in it is replaced by one carrying the marker's number,
        // counted from 1, so that such markers stay distinct.
        if (token.Find("Unnamed") >= 0) {
            token = "*Unnamed_";
            token += k;
        }
        *names[k - 1] = token;
    }
    if (!NextLine())
        return false;
    static const char kAxes[3] = {'x', 'y', 'z'};
    // Computed as long long, since three columns per marker can exceed the int range.
    const long long columns = 3LL * names.GetCount();
    for (long long i = 0; i < columns; ++i) {
        // Only the first letter counts, in either case: "X1", "Y1", "Z1" and then X again.
        if (!NextTokenAcrossLines(token) || Lower(token[0]) != kAxes[i % 3])
            return false;
    }
    return true;
}

bool KZelFileMotionAnalysisTrc::ReadAnimationFrame(KArrayTemplate<KZelVector4>& markers, int, KTime& time,
                                                   int& frameNumber, KTime, bool)
{
    if (!NextLine())
        return false;
    // With tabs as delimiters, the empty columns of a missing marker would be passed over and
    // later values would move to the wrong marker.
    const DelimitersOff every(*this);
    int number = 0;
    double seconds = 0.0;
    char c = 0;
    if (!GetInteger(number) || !GetChar(c) || !IsSpace(c) || !GetDouble(seconds) || !GetChar(c) || !IsSpace(c))
        return false;
    // Each pass reads one marker and adds it to the end of the array, which is not emptied here.
    // After the blank that PrintAnimationFrame puts at the line's end, one more pass starts, runs
    // out of text and adds nothing.
    for (;;) {
        KZelVector4 sample(0.0, 0.0, 0.0, 0.0);
        bool complete = true;
        for (int axis = 0; axis < 3 && complete; ++axis) {
            char separator = 0;
            if (axis > 0 && (!GetChar(separator) || !IsSpace(separator))) {
                complete = false;
                break;
            }
            char next = 0;
            if (!PeakChar(next)) {
                complete = false;
            } else if (IsSpace(next)) {
                // White space where a value should be means a blank column, and one blank axis
                // marks the whole marker as missing. The character is only peeked at, because it
                // is also the separator that the next read expects.
                sample[3] = 1.0;
            } else {
                double value = 0.0;
                complete = GetDouble(value);
                sample[axis] = value;
            }
        }
        if (complete)
            markers.Add(sample);
        // Takes the separator between two markers; anything else, or the end of the text, finishes
        // the line.
        if (!GetChar(c) || !IsSpace(c))
            break;
    }
    frameNumber = number;
    time.SetSecondDouble(seconds);
    return true;
}

bool KZelFileMotionAnalysisTrc::ReadFooter() { return true; }

void KZelFileMotionAnalysisTrc::PrintHeader(int markerCount, KTime start, int frameCount, double frameRate, double)
{
    // One second at 60 frames per second gives frame 61. Rounding absorbs the small error of a
    // time turned into floating-point seconds.
    const int startFrame = RoundHalfUp(start.GetSecondDouble() * frameRate + 1.0);
    Print(0, "PathFileType\t4\t(X/Y/Z)\tQuorvel\t\n");
    Print(0, "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\t\n");
    Print(0, "%.2f\t%.2f\t%d\t%d\tmm\t%.2f\t%d\t%d\t\n", frameRate, frameRate, frameCount, markerCount, frameRate,
          startFrame, frameCount);
}

void KZelFileMotionAnalysisTrc::PrintAnimationHeader(KArrayTemplate<KString*>& names)
{
    Print(0, "Frame#\tTime\t");
    for (int i = 0; i < names.GetCount(); ++i) {
        // A null entry is treated like an empty name. Tabs and line ends inside a name are
        // replaced because they would split it into several tokens.
        KString name(names[i] ? *names[i] : KString());
        name.ReplaceAll('\t', '_');
        name.ReplaceAll('\r', '_');
        name.ReplaceAll('\n', '_');
        // An empty name would vanish between the tabs and shift every name after it.
        if (name.IsEmpty())
            name = "_";
        // Three tabs, since each name spans the X, Y and Z columns of its marker.
        Print(0, "%s\t\t\t", name.Buffer());
    }
    Print(0, "\n\t\t");
    for (int i = 1; i <= names.GetCount(); ++i)
        Print(0, "X%d\tY%d\tZ%d\t", i, i, i);
    Print(0, "\n\n");
}

void KZelFileMotionAnalysisTrc::PrintAnimationFrame(KZelVector4* markers, int count, KTime time, int frameNumber)
{
    Print(0, "%d\t%.3f", frameNumber, time.GetSecondDouble());
    for (int i = 0; markers && i < count; ++i) {
        const KZelVector4& m = markers[i];
        // The counterpart of the flag set by ReadAnimationFrame. Positions are written in
        // millimetres to match the header, so 2.5 becomes 25.00000; a missing marker still gets
        // its three columns, left blank.
        if (m[3] <= 0.5)
            Print(0, "\t%.5f\t%.5f\t%.5f", m[0] * 10.0, m[1] * 10.0, m[2] * 10.0);
        else
            Print(0, "\t\t\t");
    }
    // The blank supplies the white space that ReadAnimationFrame demands after the time, even when
    // no marker follows it.
    Print(0, " \n");
}

void KZelFileMotionAnalysisTrc::PrintFooter() {}

} // namespace zelsdk_2012_0
