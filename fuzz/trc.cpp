// TRC files imported into a fresh scene: the options pre-scan, then the read, with a
// time-code file beside them that the reader is told to load. The input's first field (up to
// a zero byte) is the TRC file, the rest the time-code file, which is also parsed alone.
// An import succeeds or says why (error 0 or 3); no marker curve gets more keys than the
// file has lines, and no more markers are made than the file has bytes.

#include "fuzzinput.h"
#include "fuzzsession.h"

#include "core/ktime.h"
#include "formats/motion/kzelreadermotionanalysistrc.h"
#include "support/motionchecks.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace zelsdk_2012_0;

namespace {

/// The reader's class-wide time-code flags, reached as a subclass may.
struct TimeCodeFlags : KZelReaderMotionAnalysisTrc
{
    static void LoadWithoutAsking()
    {
        smLoadTCFile = true;
        smDoNotAskForTCFile = true;
    }
};

/// One manager and one import session for the whole run, made before the first input.
using Session = zelfuzz::CheckSession<zeltest::MotionImportSession>;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TimeCodeFlags::LoadWithoutAsking();
    zelfuzz::Once<Session>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Session& session = zelfuzz::Once<Session>();
    zelfuzz::Input input(data, size);
    const std::string trc = input.Field();
    const std::string timeCode = input.Rest();

    const std::string timeCodePath = session.mFolder.Path() + "/input.tc";
    std::ofstream(timeCodePath, std::ios::binary | std::ios::trunc) << timeCode;
    if (std::FILE* file = std::fopen(timeCodePath.c_str(), "r")) {
        KTime time(1);
        const bool read = KZelReaderMotionAnalysisTrc::GetTCFileTimecode(file, time);
        std::fclose(file);
        zelfuzz::Check(read || time == KTime(1), "a time code that does not read leaves the time");
        zelfuzz::Check(!read || time != kTimeInfinite, "a time code read is a time");
    }

    const long lines = static_cast<long>(std::count(trc.begin(), trc.end(), '\n')) + 1;
    const std::string broken = session.mCheck->BrokenMarkerPromise(session.mFolder.Path(), trc, "trc", lines);
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
