// The plug-in's geometry conversion on whatever geometry a scene file holds: each geometry read
// from the bytes becomes host geometry that keeps its indices in range, and goes back to SDK
// geometry.

#include "support/hostgeometrychecks.h"
#include "support/leftbehind.h"

#include "fuzzhost.h"
#include "fuzzinput.h"
#include "fuzzsession.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zelfuzz::HostPlugin("zelfuzz-geometry-");
    zelfuzz::PristineClassDefaults(*ZelAM_GetSdkManager());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZelAM& plugin = zelfuzz::HostPlugin("zelfuzz-geometry-");
    zelfuzz::PristineClassDefaults(*ZelAM_GetSdkManager());
    const zeltest::ObjectsAtStart start(*ZelAM_GetSdkManager());
    const std::string broken =
        zeltest::HostGeometryPromiseBroken(plugin, std::string(reinterpret_cast<const char*>(data), size));
    zelfuzz::Check(broken.empty(), broken);
    const std::string left = start.Left();
    zelfuzz::Check(left.empty(), left);
    return 0;
}
