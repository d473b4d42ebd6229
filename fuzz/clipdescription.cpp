// A motion clip's description record, read from any bytes of the host's field stream into a
// fresh clip: the answer is true or false, with no crash, leak, hang or read past the stream.

#include "platform/tempfiles.h"
#include "plugin/host/khost.h"
#include "plugin/host/klib.h"
#include "plugin/host/kzelobject.h"
#include "plugin/kzelmotionclip.h"
#include "plugin/zelamsdkmanager.h"

#include "fuzzinput.h"

#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelsdk_2012_0;
    static const std::string home = platform::MakePrivateFolder(platform::TempFolder().c_str(), "zelfuzz-clip-");
    // The host's logs and registries start empty for each input, as for each test.
    KHost_Reset();
    KLib_SetUserDirectory(home.c_str());
    // The stream holds its own copy of the bytes; nothing may be read beyond them.
    std::unique_ptr<IZelObject> stream(KZelObjectCreate(nullptr));
    stream->GetZel().PartialProjectOpen(data, size, true);
    {
        KZelMotionClip clip("fuzz");
        const bool answer = clip.ReadDescription(stream.get());
        zelfuzz::Check(answer || clip.GetNodeCount() == 1, "a refused record added nodes");
        clip.Destroy(0);
    }
    // The plug-in's SDK manager lives across inputs, as in the host; it goes at exit, before
    // the statics it uses (registered once it exists).
    static const int released = std::atexit([] { ZelAM_ReleaseSdkManager(); });
    (void)released;
    return 0;
}
