/*
 * Reads and prints marker positions as plain text: one header line with the counts and the rate,
 * then three numbers per line for each marker. Open notes the file size, which ReadHeader uses to
 * bound the marker count, so the calls must come in that order. ReadHeader leaves the current line
 * on the header, and ReadAnimationFrame steps to a new line before each marker. The format has no
 * names, so these are numbered.
 */
#include "formats/motion/kzelfileadaptiveoptics.h"

#include "core/kstring.h"
#include "math/kzelvector4.h"
#include "platform/files.h"

#include <vector>

namespace zelsdk_2012_0 {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (Lower(*a) != Lower(*b))
            return false;
    }
    // Equal only when both strings end together, so a mere prefix doesn't match.
    return *a == *b;
}

} // namespace

const char* const KZelFileAdaptiveOptics::smType = "AOA";
const char* const KZelFileAdaptiveOptics::smDel = " \t\r\n";
const char* const KZelFileAdaptiveOptics::smCom = "";

KZelFileAdaptiveOptics::KZelFileAdaptiveOptics() : KZelTextFile(smType, smDel, smCom, true, false) {}

KZelFileAdaptiveOptics::~KZelFileAdaptiveOptics() { KZelTextFile::Close(); }

bool KZelFileAdaptiveOptics::Open(const char* path, const char* mode)
{
    // Stays 0 unless a file is opened for reading and its status is found; ReadHeader then refuses
    // a count above 0.
    mFileSize = 0;
    if (!KZelTextFile::Open(path, mode))
        return false;
    platform::FileStatus status;
    if (mode && mode[0] == 'r' && platform::GetFileStatus(path, status))
        mFileSize = status.size;
    return true;
}

bool KZelFileAdaptiveOptics::Close() { return KZelTextFile::Close(); }

bool KZelFileAdaptiveOptics::Keyword(const char* keyword)
{
    const char* position = *this;
    if (!position || !*position)
        return false;
    // Measured first so that the buffer fits the whole word. The word is consumed even when it
    // doesn't match, so the search for the header tests the first word of a line only.
    size_t length = 0;
    while (position[length] && !Find(smDel, position[length]))
        ++length;
    std::vector<char> token(length + 1);
    return GetString(token.data(), static_cast<int>(length)) && EqualNoCase(token.data(), keyword);
}

bool KZelFileAdaptiveOptics::ReadHeader(int& markerCount, KTime& start, int& frameCount, double& frameRate,
                                        double& scale)
{
    if (!FirstLine())
        return false;
    while (!Keyword("frames")) {
        if (!NextLine())
            return false;
    }
    int frames = 0;
    int markers = 0;
    double rate = 0.0;
    // The signs need blanks around them, since "frames=10" would be a single token. The negated
    // comparison also refuses a NaN rate.
    if (!Keyword("=") || !GetInteger(frames) || frames < 0 || !Keyword("markers") || !Keyword("=") ||
        !GetInteger(markers) || markers < 0 || !Keyword("Hz") || !Keyword("=") || !GetDouble(rate) || !(rate > 0.0))
        return false;
    // Every marker of a frame takes a line of its own.
    if (static_cast<uint64_t>(markers) > mFileSize)
        return false;
    // Set only after every check, so a failed call leaves the arguments alone.
    markerCount = markers;
    frameCount = frames;
    frameRate = rate;
    start = KTime();
    scale = 1.0;
    mMarkerCount = markers;
    return true;
}

bool KZelFileAdaptiveOptics::ReadAnimationHeader(KArrayTemplate<KString*>& names, bool)
{
    for (int k = 1; k <= names.GetCount(); ++k) {
        KString name("Marker");
        name += k;
        *names[k - 1] = name;
    }
    return true;
}

bool KZelFileAdaptiveOptics::ReadAnimationFrame(KArrayTemplate<KZelVector4>& markers, int markerCount, KTime& time,
                                                int& frameNumber, KTime period, bool exactZeroAsOccluded)
{
    // On a short or bad line, markers already added stay in the array, while the time and frame
    // number are not advanced.
    for (int i = 0; i < markerCount; ++i) {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        if (!NextLine() || !GetDouble(x) || !GetDouble(y) || !GetDouble(z))
            return false;
        const bool occluded = exactZeroAsOccluded && x == 0.0 && y == 0.0 && z == 0.0;
        if (markers.Add(KZelVector4(x, y, z, occluded ? 1.0 : 0.0)) < 0)
            return false;
    }
    ++frameNumber;
    time += period;
    return true;
}

bool KZelFileAdaptiveOptics::ReadFooter() { return true; }

void KZelFileAdaptiveOptics::PrintHeader(int markerCount, KTime, int frameCount, double frameRate, double)
{
    Print(0, "frames = %d markers = %d Hz = %g\n", frameCount, markerCount, frameRate);
}

void KZelFileAdaptiveOptics::PrintAnimationHeader(KArrayTemplate<KString*>&) {}

void KZelFileAdaptiveOptics::PrintAnimationFrame(KZelVector4* markers, int count, KTime, int)
{
    for (int i = 0; markers && i < count; ++i)
        Print(0, "%g %g %g\n", markers[i][0], markers[i][1], markers[i][2]);
}

void KZelFileAdaptiveOptics::PrintFooter() {}

} // namespace zelsdk_2012_0
