// The host's configuration files, read from any content: every entry read answers through
// Get, and writing the file back through Set answers the same entries with only the change.

#include "platform/tempfiles.h"
#include "plugin/host/klib.h"
#include "support/hostconfigchecks.h"

#include "fuzzinput.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelsdk_2012_0;
    static const std::string home = platform::MakePrivateFolder(platform::TempFolder().c_str(), "zelfuzz-host-");
    KLib_SetUserDirectory(home.c_str());
    const std::string broken = zeltest::HostConfigPromiseBroken(std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    return 0;
}
