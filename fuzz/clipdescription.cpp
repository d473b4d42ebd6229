// A motion clip's description record, read from any bytes of the host's field stream into a
// fresh clip: the answer is true or false, with no crash, leak, hang or read past the stream.

#include "platform/tempfiles.h"
#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
#include "plugin/host/kzelobject.h"
#include "plugin/kzelmotionclip.h"
#include "plugin/zelamsdkmanager.h"

#include "fuzzinput.h"
#include "fuzzsession.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

/// The host's home for the run, a private folder.
const std::string& Home()
{
    namespace platform = zelsdk_2012_0::platform;
    static const std::string home = platform::MakePrivateFolder(platform::TempFolder().c_str(), "zelfuzz-clip-");
    return home;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KHost_Reset();
    KLib_SetUserDirectory(Home().c_str());
    // The plug-in's SDK manager lives across inputs, as in the host; made here with one object
    // of every class and a first clip, what they keep for the process is no input's memory. It
    // goes at exit, before the statics it uses (registered once it exists).
    if (zelsdk_2012_0::KZelSdkManager* manager = ZelAM_GetSdkManager())
        zelfuzz::PristineClassDefaults(*manager);
    KZelMotionClip("fuzz").Destroy(0);
    std::atexit([] { ZelAM_ReleaseSdkManager(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelsdk_2012_0;
    if (KZelSdkManager* manager = ZelAM_GetSdkManager())
        zelfuzz::PristineClassDefaults(*manager);
    // The host's logs and registries start empty for each input, as for each test.
    KHost_Reset();
    KLib_SetUserDirectory(Home().c_str());
    // The stream holds its own copy of the bytes; nothing may be read beyond them.
    std::unique_ptr<IZelObject> stream(KZelObjectCreate(nullptr));
    stream->GetZel().PartialProjectOpen(data, size, true);
    {
        KZelMotionClip clip("fuzz");
        const bool answer = clip.ReadDescription(stream.get());
        zelfuzz::Check(answer || clip.GetNodeCount() == 1, "a refused record added nodes");
        clip.Destroy(0);
    }
    return 0;
}
