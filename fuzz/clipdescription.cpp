// A motion clip's description record, read from any bytes of the host's field stream into a
// fresh clip: the answer is true or false, with no crash, leak, hang or read past the stream.

#include "platform/tempfiles.h"
#include "plugin/host/klib.h"
#include "plugin/host/kzelobject.h"
#include "plugin/kzelmotionclip.h"

#include "fuzzinput.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelsdk_2012_0;
    static const std::string home = platform::MakePrivateFolder(platform::TempFolder().c_str(), "zelfuzz-clip-");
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
    return 0;
}
