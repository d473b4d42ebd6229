/*
 * Imports TRC marker files and can replace their start time with one from a small time-code file
 * lying beside them. The options step of the inherited reader calls SetReadOptions, which sets the
 * marker switches and then looks for that file. GetTCFileTimecode takes its three lines apart with
 * the small parsers above it and hands out a time once the checks have passed. Two class-wide
 * flags decide whether the file is looked for and whether it is loaded.
 */
#include "formats/motion/kzelreadermotionanalysistrc.h"

#include "core/kdir.h"
#include "core/kpath.h"
#include "core/ktime.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelfilemotionanalysistrc.h"
#include "formats/motion/kzelmotionoptions.h"
#include "formats/motion/kzelopticaloptions.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "platform/files.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace zelsdk_2012_0 {

namespace {

KZelReader* CreateReaderMotionAnalysisTrc(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelReaderMotionAnalysisTrc>(manager, id);
}

[[maybe_unused]] const bool kSlotFilled =
    (KZelBuiltInFormats::sReaderMotionAnalysisTrc = &CreateReaderMotionAnalysisTrc, true);

/// Longest time-code line, as the file was always read.
const int kLineLength = 255;

bool IsScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* SkipSpace(const char* p)
{
    while (IsScanSpace(*p))
        ++p;
    return p;
}

/// An integer as scanf's "%d" reads it, clamped to the int range; null when none starts there.
const char* ParseInt(const char* p, int& value)
{
    p = SkipSpace(p);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return nullptr;
    // The magnitude is capped at 2^32 after each digit, so the next multiplication by ten cannot
    // overflow 64 bits. "99999999999" ends as 4294967296 and is clamped to 2147483647 below.
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min(magnitude * 10 + (*p - '0'), 1LL << 32);
    const long long signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, signedValue)));
    return p;
}

/// A number as scanf's "%f" reads it, in the "C" form; false when none starts there.
bool ParseReal(const char* p, double& value)
{
    p = SkipSpace(p);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // from_chars does not use the locale and accepts neither leading blanks nor a plus sign, so
    // both are consumed above.
    double magnitude = 0.0;
    const std::from_chars_result result = std::from_chars(p, p + std::strlen(p), magnitude);
    if (result.ec == std::errc::invalid_argument || result.ptr == p)
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

/// "h:m:s:f", each number as "%d" reads it.
bool ParseClock(const char* line, int* parts)
{
    const char* p = line;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != ':')
                return false;
            ++p;
        }
        // ParseInt skips blanks before a number, but the colon must directly follow the digits:
        // "1: 2:3:4" parses and "1 :2:3:4" does not. Text after the fourth number is ignored.
        p = ParseInt(p, parts[i]);
        if (!p)
            return false;
    }
    return true;
}

/// The time mode of a frame rate rounded down; 0 (the default mode) for any other.
KTime::ETimeMode ModeOfRate(double rate)
{
    // Rounding down lets 29.97 match 29 and become drop-frame NTSC, while 59.94 gives 59, which is
    // not listed, and falls to the default mode.
    const double whole = std::floor(rate);
    if (whole == 24.0)
        return KTime::eTimeMode24;
    if (whole == 25.0)
        return KTime::eTimeModePal;
    if (whole == 29.0)
        return KTime::eTimeModeNtscDrop;
    if (whole == 30.0)
        return KTime::eTimeMode30;
    if (whole == 50.0)
        return KTime::eTimeMode50;
    if (whole == 60.0)
        return KTime::eTimeMode60;
    if (whole == 100.0)
        return KTime::eTimeMode100;
    if (whole == 120.0)
        return KTime::eTimeMode120;
    return KTime::eTimeModeDefault;
}

bool StartsWith(const char* text, const char* word, bool ignoreCase)
{
    for (; *word; ++word, ++text) {
        char a = *text;
        char b = *word;
        if (ignoreCase) {
            a = a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a;
            b = b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b;
        }
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

bool KZelReaderMotionAnalysisTrc::smLoadTCFile = true;
bool KZelReaderMotionAnalysisTrc::smDoNotAskForTCFile = false;

KZelReaderMotionAnalysisTrc::KZelReaderMotionAnalysisTrc(KZelSdkManager& manager, int id)
    : KZelReaderMotionBase(manager, id)
{
    mDescription = "Motion Analysis TRC File Importer";
    mNodePrefix = "TRC";
}

KZelReaderMotionAnalysisTrc::~KZelReaderMotionAnalysisTrc() = default;

IZelFileMotionBase* KZelReaderMotionAnalysisTrc::CreateFileObject(char* path)
{
    KZelFileMotionAnalysisTrc* file = ZelSdkAllocObject<KZelFileMotionAnalysisTrc>();
    if (file && file->Open(path, "r"))
        return file;
    ZelSdkFreeObject(file);
    return nullptr;
}

void KZelReaderMotionAnalysisTrc::SetReadOptions()
{
    if (KZelIOSettings* settings = GetIOSettings()) {
        settings->SetBoolProp(motionoption::kImportAsOpticalSegments, true);
        settings->SetBoolProp(motionoption::kImportSetOccludedToLastValidPos, true);
    }
    // Runs after the options step has stored the header's start, so a start found in the time-code
    // file replaces it.
    GetTimeOffset();
}

void KZelReaderMotionAnalysisTrc::GetTimeOffset()
{
    if (!smLoadTCFile || !GetIOSettings())
        return;
    // The path comes from mFileName, so the import file must be open by now; "walk.trc" leads to
    // "walk.tc".
    const KString path = KZelChangeFileExtension(mFileName.Buffer(), ".tc");
    if (!KZelFileExist(path.Buffer()))
        return;
    const KString name = KZelExtractFileName(path.Buffer(), true);
    if (!smDoNotAskForTCFile) {
        // The notification takes the question but gives no answer: the file stays unloaded.
        Notify(KString("Time Code File: Load ") + name + "?");
        return;
    }
    std::FILE* file = platform::OpenRegularFile(path.Buffer());
    if (!file) {
        Notify(KString("Unable to open ") + name);
        return;
    }
    KTime time;
    if (GetTCFileTimecode(file, time))
        GetIOSettings()->SetKTimeProp(motionoption::kImportStart, time);
    else
        Notify(name + " is invalid");
    std::fclose(file);
}

bool KZelReaderMotionAnalysisTrc::GetTCFileTimecode(std::FILE* file, KTime& time)
{
    if (!file)
        return false;
    char lines[3][kLineLength + 1];
    // fgets stores at most 255 characters and the terminating zero. A longer line spills over:
    // with 300 characters, the remaining 45 are taken as the next line.
    for (char* line : lines) {
        if (!std::fgets(line, kLineLength + 1, file))
            return false;
    }
    int clock[4] = {0, 0, 0, 0};
    double rate = 0.0;
    // A line that does not hold what it should makes the file unreadable, not a guess.
    if (!ParseClock(lines[0], clock) || !ParseReal(lines[2], rate))
        return false;
    const int frames = clock[3];
    KTime::ETimeMode mode = ModeOfRate(rate);
    if (StartsWith(lines[1], "SMPTE", false)) {
        // The comparison is written as a negation so that a rate of NaN is refused as well. At
        // 29.97, frame 29 passes and frame 30 does not.
        if (frames < 0 || !(frames <= rate))
            return false;
    } else if (StartsWith(lines[1], "EBU", false)) {
        // EBU counts 25 frames a second, so 0 to 24 are valid, and the PAL mode applies whatever
        // rate the third line gave. That line must still parse.
        if (frames < 0 || frames > 24)
            return false;
        mode = KTime::eTimeModePal;
    } else if (StartsWith(lines[1], "System Clock", true)) {
        // This base needs a rate with a mode of its own: 59.94 maps to the default mode and is
        // refused here, though SMPTE accepts it.
        if (!(frames <= rate) || mode == KTime::eTimeModeDefault)
            return false;
    } else {
        return false;
    }
    // SetTime leaves a time it cannot hold unchanged: such a clock reading is refused.
    KTime result = kTimeInfinite;
    result.SetTime(clock[0], clock[1], clock[2], frames, 0, mode);
    if (result == kTimeInfinite)
        return false;
    time = result;
    return true;
}

} // namespace zelsdk_2012_0
